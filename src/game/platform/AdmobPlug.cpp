// Sections: configuration and hooks - schedule and requests - event handlers.
#include "game/platform/AdmobPlug.h"

#include <cmath>
#include <exception>

#include "engine/core/Guard.h"
#include "engine/core/NumberText.h"
#include "engine/core/Time.h"
#include "engine/resources/Config.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/ServiceHooks.h"
#include "game/core/MessageHelper.h"

TILVANA_REGISTER_CLASS(AdmobPlug, void, [](engine::ClassBuilder<AdmobPlug>& c) {
    c.Field("m_androidAppId", &AdmobPlug::m_androidAppId)
        .Field("m_iosAppId", &AdmobPlug::m_iosAppId)
        .Field("AndroidInterstitialId", &AdmobPlug::AndroidInterstitialId)
        .Field("IosInterstitialId", &AdmobPlug::IosInterstitialId)
        .Field("AndroidRewardVideoId", &AdmobPlug::AndroidRewardVideoId)
        .Field("IosRewardVideoId", &AdmobPlug::IosRewardVideoId)
        .Field("m_interstitialInterval", &AdmobPlug::m_interstitialInterval);
});

namespace {

using engine::AdEventArgs;
using engine::AdFailedToLoadEventArgs;
using engine::AdReward;

// A string, the sender, comes first in every ad event, so a use of this alias names just the
// argument type that follows it.
template <class... A>
using Handler = engine::Callback<std::string, A...>;

void Post(const std::string& text) { MessageHelper::Broadcast(MessageName::DEBUG_INFO, text); }

// The shortest text that reads back as the same number ("1", "0.5").
std::string NumberText(double value) { return engine::ShortestText(value); }

}  // namespace

// ---- configuration and hooks ---------------------------------------------------------------------

void AdmobPlug::OnCreate() {
    // The base class runs first because the duplicate test below depends on it. A rejected
    // duplicate leaves before it takes a client, so its OnStart attaches no handlers.
    MonoSingleton<AdmobPlug>::OnCreate();
    if (IsRejectedDuplicate()) return;
    // Each field's present value is passed as the fallback for its configuration key, so this must
    // run before OnStart and the requests read the ids.
    m_androidAppId = engine::Config::GetString("Admob.AndroidAppId", m_androidAppId);
    m_iosAppId = engine::Config::GetString("Admob.IosAppId", m_iosAppId);
    AndroidInterstitialId = engine::Config::GetString("Admob.AndroidInterstitialId", AndroidInterstitialId);
    IosInterstitialId = engine::Config::GetString("Admob.IosInterstitialId", IosInterstitialId);
    AndroidRewardVideoId = engine::Config::GetString("Admob.AndroidRewardVideoId", AndroidRewardVideoId);
    IosRewardVideoId = engine::Config::GetString("Admob.IosRewardVideoId", IosRewardVideoId);
    m_client = engine::ServiceClients::GetAdClient();
    engine::ServiceHooks::Install();
}

void AdmobPlug::OnStart() {
    // No client means no advertising at all: the request methods test for it too, so the states
    // stay at NONE.
    if (!m_client) return;
    // An empty app id skips only the initialisation; the video handlers below are still attached.
    if (!m_androidAppId.empty()) m_client->Initialize(m_androidAppId);
    engine::IRewardBasedVideoAd& video = m_client->GetRewardBasedVideo();
    // The rewarded video's handlers are attached once for the life of this component, while the
    // interstitial's are attached anew for each ad in RequestInterstitial.
    video.OnAdLoaded.Add(Handler<AdEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoLoaded));
    video.OnAdFailedToLoad.Add(Handler<AdFailedToLoadEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoFailedToLoad));
    video.OnAdOpening.Add(Handler<AdEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoOpened));
    video.OnAdStarted.Add(Handler<AdEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoStarted));
    video.OnAdRewarded.Add(Handler<AdReward>(this, &AdmobPlug::HandleRewardBasedVideoRewarded));
    video.OnAdClosed.Add(Handler<AdEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoClosed));
    video.OnAdLeavingApplication.Add(Handler<AdEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoLeftApplication));
    // Tells OnDestroy that there is something to remove, which is not so when OnStart never ran or
    // had no client.
    m_bVideoSubscribed = true;
}

void AdmobPlug::OnDestroy() {
    ReleaseInterstitial();
    if (m_client && m_bVideoSubscribed) {
        engine::IRewardBasedVideoAd& video = m_client->GetRewardBasedVideo();
        // Each Remove names the same object and method as its Add in OnStart. Keep the two lists
        // matched, since a handler left behind would point at a destroyed component.
        video.OnAdLoaded.Remove(Handler<AdEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoLoaded));
        video.OnAdFailedToLoad.Remove(
            Handler<AdFailedToLoadEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoFailedToLoad));
        video.OnAdOpening.Remove(Handler<AdEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoOpened));
        video.OnAdStarted.Remove(Handler<AdEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoStarted));
        video.OnAdRewarded.Remove(Handler<AdReward>(this, &AdmobPlug::HandleRewardBasedVideoRewarded));
        video.OnAdClosed.Remove(Handler<AdEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoClosed));
        video.OnAdLeavingApplication.Remove(
            Handler<AdEventArgs>(this, &AdmobPlug::HandleRewardBasedVideoLeftApplication));
        m_bVideoSubscribed = false;
    }
}

// ---- schedule and requests -----------------------------------------------------------------------

void AdmobPlug::StartRequestAD() {
    // OnFrame and ShowAD do nothing until this flag is set. Both states return to NONE, so an ad
    // loaded earlier can be shown only after another loaded event.
    m_bStart = true;
    m_stateInterstitial = AD_STATE::NONE;
    m_stateRewardVideo = AD_STATE::NONE;
    // The first interval is thus measured from time 0 of the game clock: with an interval of 20, a
    // call at time 50 lets the next frame request at once, while a call at time 5 waits for the
    // rest of the 20 seconds.
    m_fLastTimeInterstitial = 0;
    m_nRewardItemAmount = 0;
}

// Switching off holds back new interstitial requests and ShowAD. A load already under way goes on
// and its handlers still change the state; the rewarded video does not look at this switch.
void AdmobPlug::SetEnable(bool bEnable) { m_bEnable = bEnable; }

void AdmobPlug::OnFrame() {
    if (!m_bEnable || !m_bStart) return;
    const float now = engine::Time::GetTime();
    if (!(now - m_fLastTimeInterstitial > static_cast<float>(m_interstitialInterval))) {
        // Asks for a frame when the interval ends: after a request at 40 with an interval of 20,
        // that is time 60.
        engine::Time::RequestFrameAt(m_fLastTimeInterstitial + static_cast<float>(m_interstitialInterval));
        return;
    }
    // An ad that is loading or waiting to be shown is kept. NONE and LOAD_FAIL pass, so a failed
    // load is tried again, but no sooner than one interval after the last request.
    if (m_stateInterstitial == AD_STATE::LOADING || m_stateInterstitial == AD_STATE::LOAD_FINISH) return;
    // Stamped before the request, so an attempt that RequestInterstitial drops, for example
    // because of the marker id, also waits a full interval before the next one.
    m_fLastTimeInterstitial = now;
    RequestInterstitial();
}

void AdmobPlug::RequestInterstitial() {
    if (AndroidInterstitialId == EMPTY_AD_ID || !m_client) return;
    // The former ad is let go before the client makes another, so this component holds at most
    // one.
    ReleaseInterstitial();
    m_interstitial = m_client->CreateInterstitial(AndroidInterstitialId);
    // The state is left as it was, so OnFrame tries again after the next interval.
    if (!m_interstitial) return;
    // Handlers go on before LoadAd, so that no event of this load can arrive unheard.
    m_interstitial->OnAdLoaded.Add(Handler<AdEventArgs>(this, &AdmobPlug::HandleInterstitialLoaded));
    m_interstitial->OnAdOpening.Add(Handler<AdEventArgs>(this, &AdmobPlug::HandleInterstitialOpening));
    m_interstitial->OnAdClosed.Add(Handler<AdEventArgs>(this, &AdmobPlug::HandleInterstitialClosed));
    m_interstitial->OnAdLeavingApplication.Add(Handler<AdEventArgs>(this, &AdmobPlug::HandleInterstitialLeaveApp));
    m_interstitial->OnAdFailedToLoad.Add(Handler<AdFailedToLoadEventArgs>(this, &AdmobPlug::HandleInterstitialFailed));
    m_interstitial->LoadAd(engine::AdRequest::Builder().Build());
    m_stateInterstitial = AD_STATE::LOADING;
}

void AdmobPlug::ReleaseInterstitial() {
    if (!m_interstitial) return;
    // Its late events must not change the state of the one that replaces it.
    m_interstitial->OnAdLoaded.Clear();
    m_interstitial->OnAdOpening.Clear();
    m_interstitial->OnAdClosed.Clear();
    m_interstitial->OnAdLeavingApplication.Clear();
    m_interstitial->OnAdFailedToLoad.Clear();
    m_interstitial->Destroy();
    // With the pointer empty a further call returns at once, so both RequestInterstitial and
    // OnDestroy can call this without knowing whether an ad exists.
    m_interstitial.reset();
}

void AdmobPlug::ShowAD() {
    if (!m_bEnable || !m_bStart || m_stateInterstitial != AD_STATE::LOAD_FINISH) return;
    if (m_interstitial && m_interstitial->IsLoaded()) m_interstitial->Show();
    // Reset even when IsLoaded refused and nothing was shown. Otherwise LOAD_FINISH would keep
    // OnFrame from ever requesting a replacement.
    m_stateInterstitial = AD_STATE::NONE;
}

void AdmobPlug::RequestRewardBasedVideo() {
    // There is no schedule here and no test of m_bEnable or m_bStart: the caller decides when a
    // video is loaded.
    if (AndroidRewardVideoId == EMPTY_AD_ID || !m_client) return;
    m_client->GetRewardBasedVideo().LoadAd(engine::AdRequest::Builder().Build(), AndroidRewardVideoId);
    m_stateRewardVideo = AD_STATE::LOADING;
}

void AdmobPlug::ShowRewardVideo() {
    if (m_stateRewardVideo != AD_STATE::LOAD_FINISH || !m_client) return;
    engine::IRewardBasedVideoAd& video = m_client->GetRewardBasedVideo();
    // Leaves before the state changes, so a later call can try again.
    if (!video.IsLoaded()) return;
    video.Show();
    // One load serves one showing; the next needs RequestRewardBasedVideo and its loaded event
    // first.
    m_stateRewardVideo = AD_STATE::NONE;
}

// ---- event handlers ------------------------------------------------------------------------------

void AdmobPlug::HandleInterstitialLoaded(std::string sender, AdEventArgs args) {
    // This is the state ShowAD waits for, and it also stops OnFrame from requesting another ad.
    m_stateInterstitial = AD_STATE::LOAD_FINISH;
    Post("OnInterstitialLoaded sender=" + sender + " args=" + args.ToString() + "\n");
}

void AdmobPlug::HandleInterstitialFailed(std::string sender, AdFailedToLoadEventArgs args) {
    // LOAD_FAIL does not hold OnFrame back, so the retry comes from the normal schedule and not
    // from here.
    m_stateInterstitial = AD_STATE::LOAD_FAIL;
    Post("OnInterstitialFailed sender=" + sender + " args=" + args.Message + "\n");
}

// ShowAD moves the state on by itself, so opening and closing have nothing to change.
void AdmobPlug::HandleInterstitialOpening(std::string, AdEventArgs) {}
void AdmobPlug::HandleInterstitialClosed(std::string, AdEventArgs) {}

void AdmobPlug::HandleInterstitialLeaveApp(std::string sender, AdEventArgs args) {
    Post("OnInterstitialLeaveApp sender=" + sender + " args=" + args.ToString() + "\n");
}

void AdmobPlug::HandleRewardBasedVideoLoaded(std::string sender, AdEventArgs args) {
    // Set before the callback runs, so that a listener can call ShowRewardVideo straight away and
    // pass its state test.
    m_stateRewardVideo = AD_STATE::LOAD_FINISH;
    if (OnRewardVideoLoaded) engine::Guard::Run("AdmobPlug: OnRewardVideoLoaded", OnRewardVideoLoaded);
    Post("OnRewardBasedVideoLoaded sender=" + sender + " args=" + args.ToString() + "\n");
}

void AdmobPlug::HandleRewardBasedVideoFailedToLoad(std::string sender, AdFailedToLoadEventArgs args) {
    m_stateRewardVideo = AD_STATE::LOAD_FAIL;
    Post("OnRewardBasedVideoFailedToLoad sender=" + sender + " args=" + args.Message + "\n");
}

// ShowRewardVideo resets the state and the reward has an event of its own, so these three track
// nothing.
void AdmobPlug::HandleRewardBasedVideoOpened(std::string, AdEventArgs) {}
void AdmobPlug::HandleRewardBasedVideoStarted(std::string, AdEventArgs) {}
void AdmobPlug::HandleRewardBasedVideoClosed(std::string, AdEventArgs) {}

void AdmobPlug::HandleRewardBasedVideoRewarded(std::string sender, AdReward reward) {
    // Records that a reward was earned, not how large it is: an Amount of 10 still stores 1, and a
    // second reward does not add up. The value stays until SetRewardItemAmount or StartRequestAD
    // replaces it.
    m_nRewardItemAmount = 1;
    Post("OnRewardBasedVideoRewarded sender=" + sender + " amount=" + NumberText(reward.Amount) +
         " type=" + reward.Type + "\n");
}

void AdmobPlug::HandleRewardBasedVideoLeftApplication(std::string sender, AdEventArgs args) {
    Post("OnRewardBasedVideoLeftApplication sender=" + sender + " args=" + args.ToString() + "\n");
}
