// The desktop ad client: "house" advertisements for the game itself. An interstitial loads the
// house-ad picture from the assets after a short delay on a worker thread (its events come back
// through the main-thread queue, as a phone SDK's would) and shows it as a full-screen overlay
// above every dialog, with a visible close button; tapping the picture opens the configured
// address. The rewarded video is the same overlay; closing it grants one reward.
//
// Configuration: "HouseAd.Picture" (resource path), "HouseAd.LoadDelayMs", "HouseAd.ClickUrl"
// (empty: the picture opens nothing).
#pragma once

#include <memory>
#include <string>

#include "engine/services/IAdClient.h"

namespace engine {

class HouseAdClient : public IAdClient {
public:
    struct Options {
        std::string strPicturePath = "Textures/Ads/HouseAd";
        int nLoadDelayMs = 1500;
        std::string strClickUrl;
    };
    static constexpr const char* OVERLAY_NODE_NAME = "HouseAdOverlay";
    static constexpr const char* REWARD_TYPE = "HouseReward";

    HouseAdClient();
    explicit HouseAdClient(Options options);
    ~HouseAdClient() override;

    void Initialize(const std::string& appId) override;
    std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    IRewardBasedVideoAd& GetRewardBasedVideo() override;

    bool IsInitialized() const { return m_bInitialized; }
    const Options& GetOptions() const { return m_options; }
    static Options OptionsFromConfig();

private:
    Options m_options;
    std::shared_ptr<IRewardBasedVideoAd> m_rewardVideo;
    bool m_bInitialized = false;
};

}  // namespace engine
