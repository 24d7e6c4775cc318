/*
 * Plays the ad service by writing calls to a log and raising events only when the test asks. The
 * client creates the log and shares it with its video ad and each interstitial, so calls on
 * different ads keep their relative order. LoadAd and Show do nothing but log; a test follows them
 * with the Raise methods to act out what the ad would report.
 */
#include "engine/services/TestAdClient.h"

#include <thread>

namespace engine {

namespace {
// Runs the raise on the chosen thread and returns only when it has finished. The join is what lets
// the callers capture `this`: the worker never outlives the call.
void OnWorkerIf(bool bFromWorkerThread, const std::function<void()>& raise) {
    if (!bFromWorkerThread) {
        raise();
        return;
    }
    std::thread worker(raise);
    worker.join();
}
}  // namespace

// The number makes the name, 1 giving "Interstitial#1", which prefixes the log entries and is also
// the sender in the events.
TestInterstitialAd::TestInterstitialAd(TestAdCallLog log, std::string adUnitId, int nNumber)
    : m_log(std::move(log)), m_strAdUnitId(std::move(adUnitId)), m_strName("Interstitial#" + std::to_string(nNumber)) {}

void TestInterstitialAd::LoadAd(const AdRequest&) { m_log->push_back(m_strName + ".LoadAd"); }
void TestInterstitialAd::Show() { m_log->push_back(m_strName + ".Show"); }
// Only logs and sets the flag; the loaded state stays, and the object lives as long as someone
// holds it.
void TestInterstitialAd::Destroy() {
    m_log->push_back(m_strName + ".Destroy");
    m_bDestroyed = true;
}

void TestInterstitialAd::RaiseLoaded(bool bFromWorkerThread) {
    // Set before the event, so a handler that asks IsLoaded already gets true. Show does not reset
    // it.
    m_bLoaded = true;
    OnWorkerIf(bFromWorkerThread, [this] { OnAdLoaded.Raise(m_strName, AdEventArgs{"loaded"}); });
}
void TestInterstitialAd::RaiseFailedToLoad(const std::string& message, bool bFromWorkerThread) {
    OnWorkerIf(bFromWorkerThread,
               [this, message] { OnAdFailedToLoad.Raise(m_strName, AdFailedToLoadEventArgs{message}); });
}
void TestInterstitialAd::RaiseOpening() { OnAdOpening.Raise(m_strName, AdEventArgs{}); }
void TestInterstitialAd::RaiseClosed() { OnAdClosed.Raise(m_strName, AdEventArgs{}); }
void TestInterstitialAd::RaiseLeavingApplication() { OnAdLeavingApplication.Raise(m_strName, AdEventArgs{"left"}); }

void TestRewardBasedVideoAd::LoadAd(const AdRequest&, const std::string& adUnitId) {
    m_log->push_back("RewardVideo.LoadAd " + adUnitId);
}
void TestRewardBasedVideoAd::Show() { m_log->push_back("RewardVideo.Show"); }
void TestRewardBasedVideoAd::RaiseLoaded(bool bFromWorkerThread) {
    m_bLoaded = true;
    OnWorkerIf(bFromWorkerThread, [this] { OnAdLoaded.Raise(ToString(), AdEventArgs{"loaded"}); });
}
void TestRewardBasedVideoAd::RaiseFailedToLoad(const std::string& message) {
    OnAdFailedToLoad.Raise(ToString(), AdFailedToLoadEventArgs{message});
}
// The amount comes first here but second in AdReward.
void TestRewardBasedVideoAd::RaiseRewarded(double amount, const std::string& type) {
    OnAdRewarded.Raise(ToString(), AdReward{type, amount});
}
void TestRewardBasedVideoAd::RaiseLeftApplication() { OnAdLeavingApplication.Raise(ToString(), AdEventArgs{"left"}); }

// m_video copies the log pointer, so m_log must stay declared before it in the class: members are
// initialised in declaration order.
TestAdClient::TestAdClient() : m_log(std::make_shared<std::vector<std::string>>()), m_video(m_log) {}

void TestAdClient::Initialize(const std::string& appId) { m_log->push_back("Initialize " + appId); }

std::shared_ptr<IInterstitialAd> TestAdClient::CreateInterstitial(const std::string& adUnitId) {
    m_log->push_back("CreateInterstitial " + adUnitId);
    // Numbered from the list size before the push, so the first ad is 1.
    auto ad = std::make_shared<TestInterstitialAd>(m_log, adUnitId, static_cast<int>(m_listInterstitials.size()) + 1);
    m_listInterstitials.push_back(ad);
    return ad;
}

// Matches at the start of an entry only. "Interstitial#1" also counts the calls of
// "Interstitial#10"; add the dot to tell them apart. An empty prefix counts every call.
std::size_t TestAdClient::CountCalls(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& call : *m_log)
        if (call.rfind(prefix, 0) == 0) ++n;
    return n;
}

std::shared_ptr<TestInterstitialAd> TestAdClient::LastInterstitial() const {
    return m_listInterstitials.empty() ? nullptr : m_listInterstitials.back();
}

}  // namespace engine
