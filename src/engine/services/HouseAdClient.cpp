// Sections: delayed load (worker thread) - overlay - interstitial - rewarded video - client.
#include "engine/services/HouseAdClient.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/platform/Worker.h"
#include "engine/resources/Config.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "engine/services/OverlayBuilder.h"
#include "engine/services/ServiceHooks.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// Gives each interstitial its own name, the first being "HouseInterstitialAd#1", so handlers can
// tell senders apart.
std::atomic<int> s_nNextAdNumber{1};

// ---- delayed load (worker thread) -----------------------------------------------------------------

// One load at a time on the platform's worker: waits the delay (ended early by Stop), then runs
// `done` there. Stop and the destructor wait for it to finish.
class DelayedLoad {
public:
    void Start(int delayMs, std::function<void()> done) {
        // A negative delay counts as zero.
        m_worker.StartDelayed(std::chrono::milliseconds(std::max(delayMs, 0)), std::move(done));
    }
    void Stop() { m_worker.Stop(); }

private:
    Worker m_worker;
};

// The picture file of a resource path, found on the main thread (the worker only checks it).
std::string PictureFile(const std::string& resourcePath) { return Resources::FindFile(resourcePath, {".png", ".jpg"}); }

bool PictureReadable(const std::string& file) {
    std::error_code ec;
    // The error_code forms report failure without throwing on the worker thread. An empty file
    // counts as missing.
    return !file.empty() && std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0;
}

constexpr Color DIM = Color::FromBytes(0, 0, 0, 0xd8);

// ---- overlay --------------------------------------------------------------------------------------

// The root of a shown house ad. Close (the close button) ends it once and reports it.
class HouseAdOverlay : public Component {
public:
    static HouseAdOverlay* Show(const std::string& picturePath, const std::string& caption,
                                std::function<void()> onPictureTapped, std::function<void()> onClosed) {
        Node* root = OverlayBuilder::CreateRoot(HouseAdClient::OVERLAY_NODE_NAME);
        // On failure nothing has been built and neither callback will run, so callers must test
        // for null.
        if (!root) return nullptr;
        auto* overlay = root->AddComponent<HouseAdOverlay>();
        overlay->m_onClosed = std::move(onClosed);
        // The close button holds a Ref and not a raw pointer, so a click that arrives after the
        // overlay is gone finds null.
        Ref<HouseAdOverlay> self(overlay);
        OverlayBuilder::AddBlocker(root, DIM);
        Image* picture =
            OverlayBuilder::AddImage(root, "Picture", picturePath, {0, -20}, {640, 1080}, Color::White(), true);
        auto* pictureButton = picture->GetNode()->AddComponent<Button>();
        // Without a tap callback, as for the rewarded video, the button is there but does nothing.
        if (onPictureTapped) pictureButton->AddOnClick(std::move(onPictureTapped));
        OverlayBuilder::AddText(root, "Caption", caption, 24, {-250, 545}, {140, 36}, Color::White(),
                                TextAnchor::MiddleLeft);
        OverlayBuilder::AddButton(root, "Close", "Textures/UI/RoundButtonBlue", "Textures/UI/IconClose", {285, 555},
                                  {99, 105}, [self] {
                                      if (HouseAdOverlay* o = self.Get()) o->Close();
                                  });
        return overlay;
    }

    void Close() {
        // A second click must not report again: for the rewarded video that would grant a second
        // reward.
        if (m_bClosed) return;
        m_bClosed = true;
        Object::Destroy(GetNode());
        // The callback is moved into a local, which keeps it alive for the length of the call
        // whatever happens to the overlay.
        if (auto onClosed = std::move(m_onClosed)) onClosed();
    }
    // Ends the overlay without reporting (the ad was released).
    void Dismiss() {
        // Cleared first, so Close finds nothing to call.
        m_onClosed = nullptr;
        Close();
    }

private:
    std::function<void()> m_onClosed;
    bool m_bClosed = false;
};

// ---- interstitial ---------------------------------------------------------------------------------

class HouseInterstitialAd : public IInterstitialAd, public std::enable_shared_from_this<HouseInterstitialAd> {
public:
    explicit HouseInterstitialAd(HouseAdClient::Options options)
        : m_options(std::move(options)), m_strName("HouseInterstitialAd#" + std::to_string(s_nNextAdNumber++)) {}
    // Destroy waits for the worker before any member goes away, also when the ad was already
    // released by hand.
    ~HouseInterstitialAd() override { Destroy(); }

    void LoadAd(const AdRequest&) override {
        if (m_bDestroyed) return;
        ServiceHooks::Install();
        // An earlier load no longer counts once a new one begins; IsLoaded stays false until the
        // worker has checked the picture.
        m_bLoaded = false;
        std::string file = PictureFile(m_options.strPicturePath);
        // The raw `this` holds only because Destroy, which the destructor also runs, stops the
        // loader and waits for it. Code that frees the ad must keep that order.
        m_loader.Start(m_options.nLoadDelayMs, [this, file] {
            if (PictureReadable(file)) {
                // Set before the event, so a handler that asks IsLoaded or calls Show at once
                // finds the ad ready.
                m_bLoaded = true;
                OnAdLoaded.Raise(m_strName, AdEventArgs{"house ad ready"});
            } else {
                OnAdFailedToLoad.Raise(m_strName, AdFailedToLoadEventArgs{"the house-ad picture is missing"});
            }
        });
    }
    bool IsLoaded() const override { return m_bLoaded; }

    void Show() override {
        // Show does nothing after release, before a finished load, or while an earlier overlay is
        // still up.
        if (m_bDestroyed || !m_bLoaded || m_overlay) return;
        m_bLoaded = false;  // an interstitial is shown once
        // The overlay can outlive the ad, so its callbacks hold a weak pointer and do nothing once
        // the ad is gone. This needs an ad owned by a shared_ptr, as CreateInterstitial makes it;
        // otherwise weak_from_this is empty and no tap or close would be reported.
        std::weak_ptr<HouseInterstitialAd> weak = weak_from_this();
        HouseAdOverlay* overlay = HouseAdOverlay::Show(
            m_options.strPicturePath, "Ad",
            [weak] {
                if (auto self = weak.lock()) self->OnPictureTapped();
            },
            [weak] {
                if (auto self = weak.lock()) self->OnAdClosed.Raise(self->m_strName, AdEventArgs{});
            });
        if (!overlay) return;
        m_overlay = overlay;
        OnAdOpening.Raise(m_strName, AdEventArgs{});
    }

    void Destroy() override {
        // Stopped before the flags and events are cleared; a load still running could otherwise
        // set m_bLoaded again or raise an event afterwards. A repeated call stops here too and
        // then returns.
        m_loader.Stop();
        if (m_bDestroyed) return;
        m_bDestroyed = true;
        m_bLoaded = false;
        OnAdLoaded.Clear();
        OnAdFailedToLoad.Clear();
        OnAdOpening.Clear();
        OnAdClosed.Clear();
        OnAdLeavingApplication.Clear();
        // An ad on screen stays until the player closes it, as a full-screen ad does on a phone:
        // releasing the ad object only silences its events (the overlay's close finds it gone).
    }

    std::string ToString() const override { return m_strName; }

private:
    void OnPictureTapped() {
        // With no address configured a tap has no effect, and no leaving event is raised either.
        if (m_options.strClickUrl.empty()) return;
        OnAdLeavingApplication.Raise(m_strName, AdEventArgs{});
        UrlOpener::Open(m_options.strClickUrl);
    }

    HouseAdClient::Options m_options;
    std::string m_strName;
    // Atomic because the worker sets it while the main thread reads it.
    std::atomic<bool> m_bLoaded{false};
    bool m_bDestroyed = false;
    Ref<HouseAdOverlay> m_overlay;
    DelayedLoad m_loader;  // last member: stopped first when the ad goes away
};

// ---- rewarded video -------------------------------------------------------------------------------

class HouseRewardBasedVideoAd : public IRewardBasedVideoAd,
                                public std::enable_shared_from_this<HouseRewardBasedVideoAd> {
public:
    explicit HouseRewardBasedVideoAd(HouseAdClient::Options options) : m_options(std::move(options)) {}
    // Unlike the interstitial, this ad takes its overlay down with it, and Dismiss means neither a
    // reward nor a closed event. The loader is stopped first because its callback uses this
    // object. Without a running engine the overlay is left alone.
    ~HouseRewardBasedVideoAd() override {
        m_loader.Stop();
        if (!Engine::Get()) return;
        if (HouseAdOverlay* overlay = m_overlay.Get()) overlay->Dismiss();
    }

    // The request and the ad-unit id are ignored: each load checks the one configured picture.
    void LoadAd(const AdRequest&, const std::string&) override {
        ServiceHooks::Install();
        m_bLoaded = false;
        std::string file = PictureFile(m_options.strPicturePath);
        m_loader.Start(m_options.nLoadDelayMs, [this, file] {
            if (PictureReadable(file)) {
                m_bLoaded = true;
                OnAdLoaded.Raise(ToString(), AdEventArgs{"house video ready"});
            } else {
                OnAdFailedToLoad.Raise(ToString(), AdFailedToLoadEventArgs{"the house-ad picture is missing"});
            }
        });
    }
    bool IsLoaded() const override { return m_bLoaded; }

    void Show() override {
        if (!m_bLoaded || m_overlay) return;
        // One load pays for one showing; another needs a new LoadAd.
        m_bLoaded = false;
        std::weak_ptr<HouseRewardBasedVideoAd> weak = weak_from_this();
        HouseAdOverlay* overlay = HouseAdOverlay::Show(m_options.strPicturePath, "Reward", nullptr, [weak] {
            if (auto self = weak.lock()) {
                // The reward goes out before the closed event, so a handler that acts on closing
                // can already count it. Both come from the close button, whatever time has passed.
                self->OnAdRewarded.Raise(self->ToString(), AdReward{HouseAdClient::REWARD_TYPE, 1.0});
                self->OnAdClosed.Raise(self->ToString(), AdEventArgs{});
            }
        });
        if (!overlay) return;
        m_overlay = overlay;
        OnAdOpening.Raise(ToString(), AdEventArgs{});
        OnAdStarted.Raise(ToString(), AdEventArgs{});
    }

    // A fixed name is enough, as a client holds just one of these.
    std::string ToString() const override { return "HouseRewardBasedVideoAd"; }

private:
    HouseAdClient::Options m_options;
    std::atomic<bool> m_bLoaded{false};
    Ref<HouseAdOverlay> m_overlay;
    DelayedLoad m_loader;
};

}  // namespace

// ---- client ---------------------------------------------------------------------------------------

HouseAdClient::HouseAdClient() : HouseAdClient(OptionsFromConfig()) {}

// The video is built from m_options because `options` has been moved from by then. This relies on
// m_options being declared before m_rewardVideo, since members are initialised in declaration
// order.
HouseAdClient::HouseAdClient(Options options)
    : m_options(std::move(options)), m_rewardVideo(std::make_shared<HouseRewardBasedVideoAd>(m_options)) {}

HouseAdClient::~HouseAdClient() = default;

HouseAdClient::Options HouseAdClient::OptionsFromConfig() {
    Options options;
    // The struct's own values serve as fallbacks, so the delay stays at 1500 ms unless configured.
    options.strPicturePath = Config::GetString("HouseAd.Picture", options.strPicturePath);
    options.nLoadDelayMs = Config::GetInt("HouseAd.LoadDelayMs", options.nLoadDelayMs);
    options.strClickUrl = Config::GetString("HouseAd.ClickUrl");
    return options;
}

// The app id is unused, and the flag is only for IsInitialized: the other methods do not ask for
// it.
void HouseAdClient::Initialize(const std::string&) {
    m_bInitialized = true;
    EngineLog::Log("HouseAdClient: ready");
}

std::shared_ptr<IInterstitialAd> HouseAdClient::CreateInterstitial(const std::string&) {
    // Each call gives a new ad with its own copy of the options; the ad-unit id plays no part.
    return std::make_shared<HouseInterstitialAd>(m_options);
}

// The object is created with the client and not replaced, so the reference holds as long as the
// client lives.
IRewardBasedVideoAd& HouseAdClient::GetRewardBasedVideo() { return *m_rewardVideo; }

}  // namespace engine
