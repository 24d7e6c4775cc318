// An ad client for tests: records every call in order in one log shared by the client and its
// ads ("Initialize <app id>", "CreateInterstitial <unit id>", "Interstitial#1.LoadAd",
// "Interstitial#1.Show", "Interstitial#1.Destroy", "RewardVideo.LoadAd <unit id>",
// "RewardVideo.Show"), lets the test say whether an ad reports itself loaded, and raises any
// event, on the calling thread or on a worker thread of its own.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/IAdClient.h"

namespace engine {

using TestAdCallLog = std::shared_ptr<std::vector<std::string>>;

class TestInterstitialAd : public IInterstitialAd {
public:
    TestInterstitialAd(TestAdCallLog log, std::string adUnitId, int nNumber);
    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return m_bLoaded; }
    void Show() override;
    void Destroy() override;
    std::string ToString() const override { return m_strName; }

    const std::string& GetAdUnitId() const { return m_strAdUnitId; }
    bool IsDestroyed() const { return m_bDestroyed; }
    // Loaded also sets IsLoaded; the others leave it alone.
    void RaiseLoaded(bool bFromWorkerThread = false);
    void RaiseFailedToLoad(const std::string& message, bool bFromWorkerThread = false);
    void RaiseOpening();
    void RaiseClosed();
    void RaiseLeavingApplication();

    std::atomic<bool> m_bLoaded{false};

private:
    TestAdCallLog m_log;
    std::string m_strAdUnitId;
    std::string m_strName;
    bool m_bDestroyed = false;
};

class TestRewardBasedVideoAd : public IRewardBasedVideoAd {
public:
    explicit TestRewardBasedVideoAd(TestAdCallLog log) : m_log(std::move(log)) {}
    void LoadAd(const AdRequest& request, const std::string& adUnitId) override;
    bool IsLoaded() const override { return m_bLoaded; }
    void Show() override;
    std::string ToString() const override { return "RewardVideo"; }

    void RaiseLoaded(bool bFromWorkerThread = false);
    void RaiseFailedToLoad(const std::string& message);
    void RaiseRewarded(double amount, const std::string& type);
    void RaiseLeftApplication();

    std::atomic<bool> m_bLoaded{false};

private:
    TestAdCallLog m_log;
};

class TestAdClient : public IAdClient {
public:
    TestAdClient();
    void Initialize(const std::string& appId) override;
    std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    IRewardBasedVideoAd& GetRewardBasedVideo() override { return m_video; }

    const std::vector<std::string>& GetCalls() const { return *m_log; }
    std::size_t CountCalls(const std::string& prefix) const;
    // The interstitials made so far, oldest first.
    const std::vector<std::shared_ptr<TestInterstitialAd>>& GetInterstitials() const { return m_listInterstitials; }
    std::shared_ptr<TestInterstitialAd> LastInterstitial() const;
    TestRewardBasedVideoAd& GetVideo() { return m_video; }

private:
    TestAdCallLog m_log;
    std::vector<std::shared_ptr<TestInterstitialAd>> m_listInterstitials;
    TestRewardBasedVideoAd m_video;
};

}  // namespace engine
