// The ad client the game's advertising wrapper talks to, shaped like a phone ad SDK: initialise
// with an app id; interstitials per ad-unit id (load with a plain request, loaded, show; events
// loaded, failed with a message, opening, closed, leaving the application); one rewarded video
// for the whole app (load with a request and an ad-unit id, loaded, show; events loaded, failed,
// opening, started, rewarded with amount and type, closed, leaving the application).
//
// Every event carries the text form of the sending object and its event data. Handlers run on
// the main thread (ServiceEvent), whichever thread the client raises them on.
#pragma once

#include <memory>
#include <string>

#include "engine/services/ServiceEvent.h"

namespace engine {

// A plain ad request: no targeting, no extras.
struct AdRequest {
    class Builder {
    public:
        AdRequest Build() const { return {}; }
    };
};

struct AdEventArgs {
    std::string strInfo;
    std::string ToString() const { return strInfo.empty() ? "EventArgs" : strInfo; }
};

struct AdFailedToLoadEventArgs {
    std::string Message;
};

struct AdReward {
    std::string Type;
    double Amount = 0;
};

class IInterstitialAd {
public:
    virtual ~IInterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    // Releases the ad (an overlay still showing is closed); later events of it are dropped.
    virtual void Destroy() = 0;
    virtual std::string ToString() const = 0;

    ServiceEvent<std::string, AdEventArgs> OnAdLoaded;
    ServiceEvent<std::string, AdFailedToLoadEventArgs> OnAdFailedToLoad;
    ServiceEvent<std::string, AdEventArgs> OnAdOpening;
    ServiceEvent<std::string, AdEventArgs> OnAdClosed;
    ServiceEvent<std::string, AdEventArgs> OnAdLeavingApplication;
};

class IRewardBasedVideoAd {
public:
    virtual ~IRewardBasedVideoAd() = default;
    virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual std::string ToString() const = 0;

    ServiceEvent<std::string, AdEventArgs> OnAdLoaded;
    ServiceEvent<std::string, AdFailedToLoadEventArgs> OnAdFailedToLoad;
    ServiceEvent<std::string, AdEventArgs> OnAdOpening;
    ServiceEvent<std::string, AdEventArgs> OnAdStarted;
    ServiceEvent<std::string, AdReward> OnAdRewarded;
    ServiceEvent<std::string, AdEventArgs> OnAdClosed;
    ServiceEvent<std::string, AdEventArgs> OnAdLeavingApplication;
};

class IAdClient {
public:
    virtual ~IAdClient() = default;
    virtual void Initialize(const std::string& appId) = 0;
    virtual std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
    // The app's one rewarded-video object (the same object on every call).
    virtual IRewardBasedVideoAd& GetRewardBasedVideo() = 0;
};

}  // namespace engine
