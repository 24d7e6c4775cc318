// The desktop house-ad client in a headless engine: loading on a worker thread with the events
// delivered on the main thread, the overlay drawn above everything with its close button, taps
// kept from the game below, the picture opening the configured address, and a missing picture.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/HouseAdClient.h"
#include "engine/services/OverlayBuilder.h"
#include "engine/services/ServiceTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

using engine::AdEventArgs;
using engine::HouseAdClient;

namespace {

// Screen pixels of the close button's centre and of the picture's centre (canvas = screen here).
constexpr engine::Vec2 CLOSE_AT{360 + 285, 640 + 555};
// This is (360, 620), the same spot as the centre of the game button placed at {0, -20} in the tap
// test, so one tap position serves for both the button and the picture.
constexpr engine::Vec2 PICTURE_AT{360, 640 - 20};

// Watch writes into the two shared members, the event list and the thread flag, and the tests then
// compare the list with the exact order they expect. All ads watched in one test add to the same
// list.
class HouseAdTest : public servicetest::ServiceFixture {
protected:
    HouseAdClient::Options FastOptions() {
        HouseAdClient::Options options;
        // No added delay, but the load still finishes on a worker thread, so tests must step
        // frames until the result arrives.
        options.nLoadDelayMs = 0;
        options.strClickUrl = "https://example.org/store";
        return options;
    }

    // Records every interstitial event as "<event> on <thread is main>".
    void Watch(engine::IInterstitialAd& ad) {
        auto record = [this](const char* name) {
            // The name is captured as a pointer, which is fine for the string literals passed
            // below because they live as long as the program.
            return engine::Callback<std::string, AdEventArgs>([this, name](std::string, AdEventArgs) {
                m_listEvents.push_back(name);
                // The flag is only ever narrowed: one event on another thread turns it false, and
                // later events on the main thread can't turn it back.
                m_bAllOnMain = m_bAllOnMain && std::this_thread::get_id() == m_mainThread;
            });
        };
        ad.OnAdLoaded.Add(record("loaded"));
        ad.OnAdOpening.Add(record("opening"));
        ad.OnAdClosed.Add(record("closed"));
        ad.OnAdLeavingApplication.Add(record("leaving"));
        // The failure event has its own argument type, so the shared recorder does not fit. Adding
        // the message to the entry lets a test check the reason as well as the event.
        ad.OnAdFailedToLoad.Add(engine::Callback<std::string, engine::AdFailedToLoadEventArgs>(
            [this](std::string, engine::AdFailedToLoadEventArgs e) {
                m_listEvents.push_back("failed: " + e.Message);
            }));
    }

    // Counts over a box of 90 by 96 pixels centred on the button, x from 600 and y from 1147, 8640
    // pixels in all. The tests expect 0 without an overlay and more than 1500 with one.
    int BlueAtClose() {
        return CountPixels(static_cast<int>(CLOSE_AT.x) - 45, static_cast<int>(CLOSE_AT.y) - 48, 90, 96,
                           servicetest::IsBlueish);
    }

    std::vector<std::string> m_listEvents;
    bool m_bAllOnMain = true;
    // Taken while the fixture is being built, on the thread that then runs the test and its
    // frames.
    std::thread::id m_mainThread = std::this_thread::get_id();
};

}  // namespace

TEST_F(HouseAdTest, LoadsOffTheMainThreadShowsAnOverlayAndClosesFromItsButton) {
    HouseAdClient client(FastOptions());
    auto ad = client.CreateInterstitial("house-interstitial");
    Watch(*ad);
    ad->Show();  // not loaded yet: nothing
    EXPECT_EQ(FindTop(HouseAdClient::OVERLAY_NODE_NAME), nullptr);

    ad->LoadAd(engine::AdRequest::Builder().Build());
    // The event reaches the list only while frames are stepped, so a plain wait here would never
    // see it.
    ASSERT_TRUE(StepUntil([&] { return !m_listEvents.empty(); }));
    EXPECT_EQ(m_listEvents, (std::vector<std::string>{"loaded"}));
    EXPECT_TRUE(ad->IsLoaded());
    // One more frame is drawn before counting, to show that loading alone puts nothing on the
    // screen.
    Step();
    EXPECT_EQ(BlueAtClose(), 0);

    ad->Show();
    // No frame is stepped between Show and this check, so the opening event must be raised inside
    // Show itself.
    EXPECT_EQ(m_listEvents, (std::vector<std::string>{"loaded", "opening"}));
    EXPECT_FALSE(ad->IsLoaded());  // shown once
    Step();
    engine::Node* overlay = FindTop(HouseAdClient::OVERLAY_NODE_NAME);
    ASSERT_NE(overlay, nullptr);
    EXPECT_GT(BlueAtClose(), 1500) << "the close button is drawn";
    EXPECT_GT(CountPixels(200, 300, 320, 600, [](engine::Color32 c) { return !servicetest::IsDark(c); }), 100000)
        << "the house-ad picture is drawn";

    Tap(CLOSE_AT);
    Step();
    EXPECT_EQ(m_listEvents, (std::vector<std::string>{"loaded", "opening", "closed"}));
    EXPECT_EQ(FindTop(HouseAdClient::OVERLAY_NODE_NAME), nullptr);
    EXPECT_EQ(BlueAtClose(), 0);
    EXPECT_TRUE(m_bAllOnMain);
}

TEST_F(HouseAdTest, OverlayKeepsTapsFromTheGameAndThePictureOpensTheStore) {
    // A game button right under the picture, on an ordinary canvas.
    engine::Node* gameRoot = engine::OverlayBuilder::CreateRoot("GameCanvas", 0);
    int gameClicks = 0;
    // The button covers 300 by 300 pixels around PICTURE_AT, so a tap there reaches it whenever
    // nothing lies above.
    engine::OverlayBuilder::AddButton(gameRoot, "GameButton", "", "", {0, -20}, {300, 300}, [&] { ++gameClicks; });
    Step();
    Tap(PICTURE_AT);
    // Proves that the tap does reach the game button. Without this, the unchanged count after the
    // overlay opens would prove nothing.
    ASSERT_EQ(gameClicks, 1);

    HouseAdClient client(FastOptions());
    auto ad = client.CreateInterstitial("unit");
    Watch(*ad);
    ad->LoadAd({});
    ASSERT_TRUE(StepUntil([&] { return ad->IsLoaded(); }));
    Step();
    ad->Show();
    Step();
    Tap(PICTURE_AT);
    EXPECT_EQ(gameClicks, 1);
    EXPECT_EQ(m_listOpened, (std::vector<std::string>{"https://example.org/store"}));
    // There is no "closed" entry: a tap on the picture opens the address and reports leaving, but
    // the overlay stays up until its own button is tapped.
    EXPECT_EQ(m_listEvents, (std::vector<std::string>{"loaded", "opening", "leaving"}));
    EXPECT_NE(FindTop(HouseAdClient::OVERLAY_NODE_NAME), nullptr);
}

TEST_F(HouseAdTest, MissingPictureFailsTheLoadAndAReleasedAdStaysOnScreenUntilClosedSilently) {
    HouseAdClient::Options options = FastOptions();
    options.strPicturePath = "Textures/Ads/NoSuchPicture";
    HouseAdClient broken(options);
    auto failing = broken.CreateInterstitial("unit");
    Watch(*failing);
    failing->LoadAd({});
    // Waits for any event and not for IsLoaded, which stays false when the load fails.
    ASSERT_TRUE(StepUntil([&] { return !m_listEvents.empty(); }));
    EXPECT_EQ(m_listEvents, (std::vector<std::string>{"failed: the house-ad picture is missing"}));
    EXPECT_FALSE(failing->IsLoaded());

    // The second ad records into the same list, so the failure entry has to go first.
    m_listEvents.clear();
    HouseAdClient client(FastOptions());
    auto ad = client.CreateInterstitial("unit");
    Watch(*ad);
    ad->LoadAd({});
    ASSERT_TRUE(StepUntil([&] { return ad->IsLoaded(); }));
    Step();
    ad->Show();
    Step();
    ASSERT_NE(FindTop(HouseAdClient::OVERLAY_NODE_NAME), nullptr);
    // Destroy and the release together end the caller's hold on the ad, and the overlay must not
    // depend on either.
    ad->Destroy();
    ad.reset();
    // Several frames, so that a removal put off to a later frame would show up too.
    Step(3);
    EXPECT_NE(FindTop(HouseAdClient::OVERLAY_NODE_NAME), nullptr) << "a shown ad stays until the player closes it";
    EXPECT_GT(BlueAtClose(), 1500);
    Tap(CLOSE_AT);
    Step();
    EXPECT_EQ(FindTop(HouseAdClient::OVERLAY_NODE_NAME), nullptr);
    // The overlay was closed after Destroy, so no "closed" entry follows "opening": a destroyed ad
    // reports nothing more.
    EXPECT_EQ(m_listEvents, (std::vector<std::string>{"loaded", "opening"}));
}

TEST_F(HouseAdTest, AdReleasedWhileLoadingReportsNothing) {
    HouseAdClient::Options options = FastOptions();
    // A minute's delay guarantees that the worker is still waiting when the ad is destroyed.
    options.nLoadDelayMs = 60000;
    HouseAdClient client(options);
    auto ad = client.CreateInterstitial("unit");
    Watch(*ad);
    ad->LoadAd({});
    ad->Destroy();  // ends the worker's wait at once
    ad.reset();
    Step(3);
    EXPECT_TRUE(m_listEvents.empty());
}

TEST_F(HouseAdTest, RewardedVideoRewardsOnceItsOverlayIsClosed) {
    HouseAdClient client(FastOptions());
    // The video is handed out by reference from the client, not as an object of its own, so the
    // client stays in scope for the whole test.
    engine::IRewardBasedVideoAd& video = client.GetRewardBasedVideo();
    // Watch accepts only interstitial ads, so this test records into a list of its own.
    std::vector<std::string> events;
    auto note = [&](const char* name) {
        return engine::Callback<std::string, AdEventArgs>(
            [&events, name](std::string, AdEventArgs) { events.push_back(name); });
    };
    video.OnAdLoaded.Add(note("loaded"));
    video.OnAdOpening.Add(note("opening"));
    video.OnAdStarted.Add(note("started"));
    video.OnAdClosed.Add(note("closed"));
    video.OnAdRewarded.Add(engine::Callback<std::string, engine::AdReward>([&](std::string, engine::AdReward r) {
        // The cast makes the amount read as a whole number, which gives "rewarded HouseReward 1".
        events.push_back("rewarded " + r.Type + " " + std::to_string(static_cast<int>(r.Amount)));
    }));
    video.LoadAd({}, "video-unit");
    ASSERT_TRUE(StepUntil([&] { return video.IsLoaded(); }));
    Step();
    video.Show();
    Step();
    Tap(CLOSE_AT);
    Step();
    // The reward comes before the closed event although one tap causes both, so a game that reacts
    // to closing already has its reward.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "started", "rewarded HouseReward 1", "closed"}));
}
