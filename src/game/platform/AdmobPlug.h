// The game's advertising: one interstitial kept loaded in the background on a fixed schedule and
// shown between rounds, and a rewarded video offered as a public facility. Loads, failures,
// rewards and departures are posted as DEBUG_INFO texts on the message bus. The ad client's
// events reach the handlers on the main thread.
//
// The identifiers come from the configuration ("Admob.*"); a unit whose id is the empty-id marker
// is never requested.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/services/IAdClient.h"
#include "game/core/MonoSingleton.h"

enum class AD_STATE : int32_t {
    NONE = 0,
    LOADING = 1,
    LOAD_FINISH = 2,
    LOAD_FAIL = 3,
};

class AdmobPlug : public MonoSingleton<AdmobPlug> {
public:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

    void StartRequestAD();
    void SetEnable(bool bEnable);
    void ShowAD();
    void RequestRewardBasedVideo();
    void ShowRewardVideo();

    int32_t GetRewardItemAmount() const { return m_nRewardItemAmount; }
    void SetRewardItemAmount(int32_t nAmount) { m_nRewardItemAmount = nAmount; }

    AD_STATE GetInterstitialState() const { return m_stateInterstitial; }
    AD_STATE GetRewardVideoState() const { return m_stateRewardVideo; }
    bool IsEnabled() const { return m_bEnable; }
    bool IsStarted() const { return m_bStart; }
    float GetLastTimeInterstitial() const { return m_fLastTimeInterstitial; }

    std::string m_androidAppId;
    std::string m_iosAppId;
    std::string AndroidInterstitialId = EMPTY_AD_ID;
    std::string IosInterstitialId = EMPTY_AD_ID;
    std::string AndroidRewardVideoId = EMPTY_AD_ID;
    std::string IosRewardVideoId = EMPTY_AD_ID;
    int32_t m_interstitialInterval = 20;
    // Called when a rewarded video has loaded; may be empty.
    std::function<void()> OnRewardVideoLoaded;

private:
    static constexpr const char* EMPTY_AD_ID = "ca-app-pub-xxxxx/xxx";

    void RequestInterstitial();
    void ReleaseInterstitial();

    void HandleInterstitialLoaded(std::string sender, engine::AdEventArgs args);
    void HandleInterstitialFailed(std::string sender, engine::AdFailedToLoadEventArgs args);
    void HandleInterstitialOpening(std::string sender, engine::AdEventArgs args);
    void HandleInterstitialClosed(std::string sender, engine::AdEventArgs args);
    void HandleInterstitialLeaveApp(std::string sender, engine::AdEventArgs args);

    void HandleRewardBasedVideoLoaded(std::string sender, engine::AdEventArgs args);
    void HandleRewardBasedVideoFailedToLoad(std::string sender, engine::AdFailedToLoadEventArgs args);
    void HandleRewardBasedVideoOpened(std::string sender, engine::AdEventArgs args);
    void HandleRewardBasedVideoStarted(std::string sender, engine::AdEventArgs args);
    void HandleRewardBasedVideoRewarded(std::string sender, engine::AdReward reward);
    void HandleRewardBasedVideoClosed(std::string sender, engine::AdEventArgs args);
    void HandleRewardBasedVideoLeftApplication(std::string sender, engine::AdEventArgs args);

    std::shared_ptr<engine::IAdClient> m_client;
    std::shared_ptr<engine::IInterstitialAd> m_interstitial;
    bool m_bEnable = true;
    bool m_bStart = false;
    bool m_bVideoSubscribed = false;
    AD_STATE m_stateInterstitial = AD_STATE::NONE;
    AD_STATE m_stateRewardVideo = AD_STATE::NONE;
    float m_fLastTimeInterstitial = 0;
    int32_t m_nRewardItemAmount = 0;
};
