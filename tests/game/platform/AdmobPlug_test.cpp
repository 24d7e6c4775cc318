// The advertising wrapper on the test ad client and a game clock of fixed 0.1 s frames: the
// interstitial schedule and state machine, the switch, units left unconfigured, events from
// another thread, and the rewarded video.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/resources/Config.h"
#include "engine/scene/Scene.h"
#include "engine/services/HouseAdClient.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/TestAdClient.h"
#include "game/app/StartScene.h"
#include "game/core/MessageHelper.h"
#include "game/platform/AdmobPlug.h"
#include "game/ui/UIManager.h"
#include "support/HeadlessFixture.h"

namespace {

// An ad unit id that the wrapper treats as not configured: with it in the config, neither a
// schedule tick nor a video request reaches the client.
constexpr const char* EMPTY_ID = "ca-app-pub-xxxxx/xxx";

// Drives the wrapper from both ends. Tests move the game clock with Step and raise ad events on
// the client by hand, then read the client's call record, the wrapper's state and the DEBUG_INFO
// messages collected by the listener. A load never finishes by itself here, so a request stays in
// LOADING until the test raises an event.
class AdmobPlugTest : public testsupport::HeadlessFixture {
protected:
    // Set in the constructor because gtest runs it before SetUp, so the frame time is in place
    // when the base fixture starts.
    AdmobPlugTest() { m_config.headlessFrameTime = 0.1f; }

    // The config and the client must be in place before a test calls Start, which already makes
    // the wrapper initialise the client with the app id.
    void SetUp() override {
        HeadlessFixture::SetUp();
        engine::EngineLog::SetEchoToStderr(false);
        engine::Config::SetJson(
            {{"Admob",
              {{"AndroidAppId", "app-1"}, {"AndroidInterstitialId", "unit-i"}, {"AndroidRewardVideoId", "unit-v"}}}});
        m_client = std::make_shared<engine::TestAdClient>();
        engine::ServiceClients::SetAdClient(m_client);
        MessageHelper::AddListener(MessageName::DEBUG_INFO, m_listener);
    }
    // The listener goes first: it captures this fixture and writes to its lists, so it must not
    // stay registered once the fixture is destroyed. The ad client stays installed until the base
    // teardown is over.
    void TearDown() override {
        MessageHelper::RemoveListener(MessageName::DEBUG_INFO, m_listener);
        HeadlessFixture::TearDown();
        engine::ServiceClients::Reset();
        engine::EngineLog::SetEchoToStderr(true);
    }

    // The wrapper, started (its OnStart has run) and its schedule begun at the current game time.
    AdmobPlug* Start(bool bStartSchedule = true) {
        AdmobPlug* plug = AdmobPlug::Instance();
        Step();
        if (bStartSchedule) plug->StartRequestAD();
        return plug;
    }

    // Runs frames until the game clock passes `seconds`.
    void StepTo(float seconds) {
        while (engine::Time::GetTime() < seconds) Step();
    }

    std::size_t Requests() const { return m_client->CountCalls("CreateInterstitial"); }
    // Counts the recorded calls that end in ".Show", whatever object made them, the rewarded video
    // included. The length test comes first because size() - 5 would wrap around on a shorter
    // string. For "RewardVideo.Show", 16 characters long, the comparison starts at 11.
    std::size_t ShowCalls() const {
        std::size_t n = 0;
        for (const auto& c : m_client->GetCalls())
            if (c.size() > 5 && c.compare(c.size() - 5, 5, ".Show") == 0) ++n;
        return n;
    }

    // Shared with ServiceClients, so that a test can raise events and read calls on the same
    // client the wrapper uses.
    std::shared_ptr<engine::TestAdClient> m_client;
    std::vector<std::string> m_listMessages;
    // Runs parallel to m_listMessages: entry i tells whether message i was handled on the thread
    // that built the fixture, which is also the one that steps the frames.
    std::vector<bool> m_listOnMain;
    std::thread::id m_mainThread = std::this_thread::get_id();
    MessageHandler<std::string> m_listener{[this](std::string text) {
        m_listMessages.push_back(text);
        m_listOnMain.push_back(std::this_thread::get_id() == m_mainThread);
    }};
};

// Frames of a quarter second: the game clock lands exactly on 20.0 s.
class AdScheduleTest : public AdmobPlugTest {
protected:
    // Runs after the base constructor, so it replaces the 0.1 set there. A quarter has an exact
    // binary form and adds up without rounding, 80 frames making exactly 20.0; the tests that
    // compare times for equality depend on this.
    AdScheduleTest() { m_config.headlessFrameTime = 0.25f; }
    void SetUp() override {
        AdmobPlugTest::SetUp();
        m_plug = Start();
    }
    AdmobPlug* m_plug = nullptr;
};

}  // namespace

TEST_F(AdmobPlugTest, InitialisesTheClientWithTheAppIdAndWaitsTheIntervalBeforeTheFirstRequest) {
    AdmobPlug* plug = Start();
    EXPECT_EQ(m_client->GetCalls().front(), "Initialize app-1");
    plug->ShowAD();  // nothing is ready right after start-up
    // The clock stops at the first frame at or past the target, here about 19.9 s and still inside
    // the 20 s interval. The later target of 20.25 s leaves room for the rounding that builds up
    // when 0.1 is added many times.
    StepTo(19.85f);
    EXPECT_EQ(Requests(), 0u);
    StepTo(20.25f);
    ASSERT_EQ(Requests(), 1u);
    EXPECT_EQ(m_client->LastInterstitial()->GetAdUnitId(), "unit-i");
    EXPECT_EQ(m_client->CountCalls("Interstitial#1.LoadAd"), 1u);
    EXPECT_EQ(plug->GetInterstitialState(), AD_STATE::LOADING);
    EXPECT_EQ(ShowCalls(), 0u);
}

TEST_F(AdmobPlugTest, LoadedInterstitialIsShownOnceAndTheNextIsRequestedWhenTheIntervalHasPassed) {
    AdmobPlug* plug = Start();
    StepTo(20.25f);
    auto first = m_client->LastInterstitial();
    // About 25 s after the request, so the interval has passed again and only the LOADING state
    // holds back a second request.
    StepTo(45.0f);
    EXPECT_EQ(Requests(), 1u) << "no new request while one is loading";
    first->RaiseLoaded();
    EXPECT_EQ(plug->GetInterstitialState(), AD_STATE::LOAD_FINISH);
    ASSERT_EQ(m_listMessages.size(), 1u);
    EXPECT_EQ(m_listMessages[0], "OnInterstitialLoaded sender=Interstitial#1 args=loaded\n");
    StepTo(60.0f);
    EXPECT_EQ(Requests(), 1u) << "no new request while one is ready";

    plug->ShowAD();
    // The first call has already put the state back to NONE, so this one finds nothing ready and
    // makes no client call.
    plug->ShowAD();
    EXPECT_EQ(ShowCalls(), 1u);
    EXPECT_EQ(plug->GetInterstitialState(), AD_STATE::NONE);
    Step();
    EXPECT_EQ(Requests(), 2u) << "the last request was long ago: the next goes out at once";
    // Requesting the next ad releases the one before. The test's own shared pointer keeps the
    // object alive, so it can still be examined and can raise a late event.
    EXPECT_TRUE(first->IsDestroyed());

    // Late events of the released ad change nothing.
    first->RaiseLoaded();
    // LOADING belongs to the second ad here. If the first ad's event still counted, the wrapper
    // would report an ad as ready that has not loaded.
    EXPECT_EQ(plug->GetInterstitialState(), AD_STATE::LOADING);
}

TEST_F(AdmobPlugTest, FailedLoadIsRetriedAnIntervalAfterTheFailedRequest) {
    AdmobPlug* plug = Start();
    StepTo(20.25f);
    // The retry is counted from the request, not from the failure: a request at about 20.1 s that
    // fails is repeated at about 40.1 s, however late the failure came in.
    const float requestedAt = plug->GetLastTimeInterstitial();
    m_client->LastInterstitial()->RaiseFailedToLoad("no fill");
    EXPECT_EQ(plug->GetInterstitialState(), AD_STATE::LOAD_FAIL);
    EXPECT_EQ(m_listMessages.back(), "OnInterstitialFailed sender=Interstitial#1 args=no fill\n");
    plug->ShowAD();
    EXPECT_EQ(ShowCalls(), 0u);
    StepTo(requestedAt + 19.9f);
    EXPECT_EQ(Requests(), 1u);
    StepTo(requestedAt + 20.25f);
    EXPECT_EQ(Requests(), 2u);
    EXPECT_EQ(plug->GetInterstitialState(), AD_STATE::LOADING);
}

TEST_F(AdmobPlugTest, ReadyAdThatTheClientNoLongerHasIsNotShownButTheStateStillResets) {
    AdmobPlug* plug = Start();
    StepTo(20.25f);
    auto ad = m_client->LastInterstitial();
    ad->RaiseLoaded();
    // Makes the two sides disagree: the wrapper's state still says LOAD_FINISH while the client
    // reports no loaded ad.
    ad->m_bLoaded = false;
    plug->ShowAD();
    EXPECT_EQ(ShowCalls(), 0u);
    EXPECT_EQ(plug->GetInterstitialState(), AD_STATE::NONE);
    // ShowAD leaves the time of the last request alone, so the replacement waits for the rest of
    // that interval.
    StepTo(plug->GetLastTimeInterstitial() + 20.25f);
    EXPECT_EQ(Requests(), 2u) << "a fresh one once the interval has passed";
}

TEST_F(AdmobPlugTest, SwitchedOffNothingIsRequestedOrShownAndSwitchingOnResumesAtTheNextFrame) {
    AdmobPlug* plug = Start();
    plug->SetEnable(false);
    // The interval runs out at 20 s while the switch is off. The clock is not held back by the
    // switch, which is why a single frame after switching on is enough for the request.
    StepTo(30.0f);
    EXPECT_EQ(Requests(), 0u);
    plug->SetEnable(true);
    Step();
    ASSERT_EQ(Requests(), 1u);
    m_client->LastInterstitial()->RaiseLoaded();
    plug->SetEnable(false);
    plug->ShowAD();
    EXPECT_EQ(ShowCalls(), 0u);
    EXPECT_EQ(plug->GetInterstitialState(), AD_STATE::LOAD_FINISH) << "a ready ad stays ready while off";
    plug->SetEnable(true);
    plug->ShowAD();
    EXPECT_EQ(ShowCalls(), 1u);
}

TEST_F(AdmobPlugTest, WithoutStartRequestAdTheScheduleStaysIdle) {
    AdmobPlug* plug = Start(false);
    // Past the 20 s interval, so only the missing StartRequestAD call keeps the schedule idle.
    StepTo(25.0f);
    EXPECT_EQ(Requests(), 0u);
    EXPECT_FALSE(plug->IsStarted());
}

TEST_F(AdmobPlugTest, UnconfiguredUnitsAndAppIdAreNeverUsed) {
    // Must come before Start, during which the wrapper reads the app id and initialises the
    // client.
    engine::Config::SetJson(
        {{"Admob", {{"AndroidAppId", ""}, {"AndroidInterstitialId", EMPTY_ID}, {"AndroidRewardVideoId", EMPTY_ID}}}});
    AdmobPlug* plug = Start();
    // Long enough for three intervals to run out, so a request that was merely late would show up.
    StepTo(65.0f);
    plug->RequestRewardBasedVideo();
    // An empty record also rules out the Initialize call, which the empty app id suppresses.
    EXPECT_TRUE(m_client->GetCalls().empty());
    EXPECT_EQ(plug->GetInterstitialState(), AD_STATE::NONE);
    EXPECT_EQ(plug->GetRewardVideoState(), AD_STATE::NONE);
}

TEST_F(AdmobPlugTest, EventsRaisedOnAnotherThreadAreHandledOnTheMainThreadAtTheNextFrame) {
    AdmobPlug* plug = Start();
    StepTo(20.25f);
    // The argument raises the event on another thread. The wrapper only queues it there: state and
    // messages stay as they were until the next Step handles it on the main thread.
    m_client->LastInterstitial()->RaiseLoaded(true);
    EXPECT_EQ(plug->GetInterstitialState(), AD_STATE::LOADING);
    EXPECT_TRUE(m_listMessages.empty());
    Step();
    EXPECT_EQ(plug->GetInterstitialState(), AD_STATE::LOAD_FINISH);
    ASSERT_EQ(m_listOnMain.size(), 1u);
    EXPECT_TRUE(m_listOnMain[0]);
}

TEST_F(AdmobPlugTest, RewardedVideoLoadsShowsAndRewards) {
    AdmobPlug* plug = Start();
    int loadedCalls = 0;
    plug->OnRewardVideoLoaded = [&] { ++loadedCalls; };
    plug->ShowRewardVideo();
    // With no video loaded, the show request must not reach the client at all.
    EXPECT_EQ(m_client->CountCalls("RewardVideo"), 0u);

    plug->RequestRewardBasedVideo();
    EXPECT_EQ(m_client->GetCalls().back(), "RewardVideo.LoadAd unit-v");
    EXPECT_EQ(plug->GetRewardVideoState(), AD_STATE::LOADING);
    m_client->GetVideo().RaiseFailedToLoad("offline");
    EXPECT_EQ(plug->GetRewardVideoState(), AD_STATE::LOAD_FAIL);
    EXPECT_EQ(m_listMessages.back(), "OnRewardBasedVideoFailedToLoad sender=RewardVideo args=offline\n");

    // A failed video can be requested again at once; the 20 s interval applies to interstitials
    // only.
    plug->RequestRewardBasedVideo();
    m_client->GetVideo().RaiseLoaded();
    EXPECT_EQ(plug->GetRewardVideoState(), AD_STATE::LOAD_FINISH);
    EXPECT_EQ(loadedCalls, 1);
    EXPECT_EQ(m_listMessages.back(), "OnRewardBasedVideoLoaded sender=RewardVideo args=loaded\n");
    plug->ShowRewardVideo();
    EXPECT_EQ(m_client->GetCalls().back(), "RewardVideo.Show");
    EXPECT_EQ(plug->GetRewardVideoState(), AD_STATE::NONE);

    EXPECT_EQ(plug->GetRewardItemAmount(), 0);
    m_client->GetVideo().RaiseRewarded(2.5, "coins");
    // The counter goes up by one for a reward event and ignores its amount, so 2.5 coins still
    // count as 1. The amount itself appears only in the posted message.
    EXPECT_EQ(plug->GetRewardItemAmount(), 1);
    EXPECT_EQ(m_listMessages.back(), "OnRewardBasedVideoRewarded sender=RewardVideo amount=2.5 type=coins\n");
    m_client->GetVideo().RaiseLeftApplication();
    EXPECT_EQ(m_listMessages.back(), "OnRewardBasedVideoLeftApplication sender=RewardVideo args=left\n");

    plug->StartRequestAD();
    EXPECT_EQ(plug->GetRewardItemAmount(), 0);
}

TEST_F(AdmobPlugTest, LeavingTheAppFromAnInterstitialIsPosted) {
    Start();
    StepTo(20.25f);
    auto ad = m_client->LastInterstitial();
    ad->RaiseOpening();
    ad->RaiseClosed();
    // Checked before the leaving event is raised, so that the single message found afterwards can
    // only come from that event.
    EXPECT_TRUE(m_listMessages.empty()) << "opening and closed post nothing";
    ad->RaiseLeavingApplication();
    ASSERT_EQ(m_listMessages.size(), 1u);
    EXPECT_EQ(m_listMessages[0], "OnInterstitialLeaveApp sender=Interstitial#1 args=left\n");
}

// A request goes out only once more than the interval has passed since the last one: at exactly
// 20 s it is too early, at the next frame it is not; the same after a failed load.
TEST_F(AdScheduleTest, RequestsWaitMoreThanTheIntervalSinceTheLastRequest) {
    struct Case {
        const char* name;
        float fLast;  // the last request (0: the schedule's start)
    };
    // The rows share one clock and must stay in this order. The first finds no request at 20.0 s
    // and one at 20.25 s; that time is the second row's fLast, which gives none at 40.25 s and one
    // at 40.5 s.
    const Case cases[] = {{"first request", 0}, {"retry after a failed load", 20.25f}};
    std::size_t nRequests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepTo(c.fLast + 20.0f);
        ASSERT_EQ(engine::Time::GetTime(), c.fLast + 20.0f);
        EXPECT_EQ(Requests(), nRequests);
        Step();
        ++nRequests;
        ASSERT_EQ(Requests(), nRequests);
        EXPECT_EQ(m_plug->GetLastTimeInterstitial(), c.fLast + 20.25f);
        // Moves the state from LOADING to LOAD_FAIL; left in LOADING, the wrapper would send no
        // request in the next row.
        m_client->LastInterstitial()->RaiseFailedToLoad("no fill");
    }
}

// StartRequestAD puts the wrapper back to its start from whatever state the ads are in.
TEST_F(AdScheduleTest, StartRequestAdResetsEveryStateFromAnyState) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and
        // receive the client and the wrapper as arguments.
        void (*reach)(engine::TestAdClient&, AdmobPlug&);
        AD_STATE interstitial;
        AD_STATE video;
    };
    // The loop has an interstitial request out before it calls reach, so the "loading" row only
    // has to add the video.
    const Case cases[] = {
        {"loading", [](engine::TestAdClient&, AdmobPlug& plug) { plug.RequestRewardBasedVideo(); }, AD_STATE::LOADING,
         AD_STATE::LOADING},
        {"loaded",
         [](engine::TestAdClient& client, AdmobPlug& plug) {
             client.LastInterstitial()->RaiseLoaded();
             plug.RequestRewardBasedVideo();
             client.GetVideo().RaiseLoaded();
             // Brings the reward counter to 1, so that the check for 0 after the reset has
             // something to prove; the video stays in LOAD_FINISH.
             client.GetVideo().RaiseRewarded(1, "coins");
         },
         AD_STATE::LOAD_FINISH, AD_STATE::LOAD_FINISH},
        {"failed",
         [](engine::TestAdClient& client, AdmobPlug& plug) {
             client.LastInterstitial()->RaiseFailedToLoad("no fill");
             plug.RequestRewardBasedVideo();
             client.GetVideo().RaiseFailedToLoad("offline");
         },
         AD_STATE::LOAD_FAIL, AD_STATE::LOAD_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On the first pass this wait brings the first request. On later passes the ad requested
        // by the last Step of the pass before is still loading, so the state is LOADING there too.
        StepTo(engine::Time::GetTime() + 20.5f);  // a request is out
        ASSERT_EQ(m_plug->GetInterstitialState(), AD_STATE::LOADING);
        c.reach(*m_client, *m_plug);
        ASSERT_EQ(m_plug->GetInterstitialState(), c.interstitial);
        ASSERT_EQ(m_plug->GetRewardVideoState(), c.video);
        m_plug->StartRequestAD();
        EXPECT_TRUE(m_plug->IsStarted());
        EXPECT_EQ(m_plug->GetInterstitialState(), AD_STATE::NONE);
        EXPECT_EQ(m_plug->GetRewardVideoState(), AD_STATE::NONE);
        // The time goes back to 0, not to the present moment. On the first pass this is what lets
        // the next frame send a request although the real last one is less than an interval old.
        EXPECT_EQ(m_plug->GetLastTimeInterstitial(), 0);
        EXPECT_EQ(m_plug->GetRewardItemAmount(), 0);
        // The clock is long past the interval counted from 0: a fresh request at the next frame.
        const std::size_t nBefore = Requests();
        Step();
        EXPECT_EQ(Requests(), nBefore + 1);
    }
}

// A ready rewarded video is shown only while the client still reports it loaded; otherwise nothing
// changes and it can still be shown later.
TEST_F(AdScheduleTest, RewardVideoIsShownOnlyWhileTheClientReportsItLoaded) {
    m_plug->RequestRewardBasedVideo();
    m_client->GetVideo().RaiseLoaded();
    ASSERT_EQ(m_plug->GetRewardVideoState(), AD_STATE::LOAD_FINISH);
    struct Case {
        bool bClientHasIt;
        std::size_t nShows;
        AD_STATE after;
    };
    // Both rows use the same loaded video, so the order matters: the refused show must leave
    // LOAD_FINISH behind for the second row to succeed. ShowAD differs here, as it resets the
    // interstitial's state to NONE even when the client no longer has the ad.
    for (const Case c : {Case{false, 0, AD_STATE::LOAD_FINISH}, Case{true, 1, AD_STATE::NONE}}) {
        SCOPED_TRACE(c.bClientHasIt ? "loaded" : "no longer loaded");
        m_client->GetVideo().m_bLoaded = c.bClientHasIt;
        m_plug->ShowRewardVideo();
        EXPECT_EQ(m_client->CountCalls("RewardVideo.Show"), c.nShows);
        EXPECT_EQ(m_plug->GetRewardVideoState(), c.after);
    }
}

// The wrapper over the desktop house-ad client in the running game: an interstitial on screen
// stays there when the schedule requests the next one and releases it.
namespace {

// Replaces the hand-driven client with one that loads on its own thread and draws its ad as a node
// in the scene. Requests and ShowCalls still read m_client, which is no longer installed, so these
// tests look at the overlay and the wrapper's state instead.
class AdmobPlugHouseAdTest : public AdmobPlugTest {
protected:
    void SetUp() override {
        AdmobPlugTest::SetUp();
        engine::HouseAdClient::Options options;
        options.nLoadDelayMs = 0;
        // Installed after the base SetUp, which sets the test client, and before the scene is
        // built and stepped, so that the running game meets only this client.
        engine::ServiceClients::SetAdClient(std::make_shared<engine::HouseAdClient>(options));
        engine::Platform::SetLanguageTag("en");
        VarnelUI::UIManager::Instance().Reset();
        StartScene::Build(GetScene());
        Step(2);
    }
    void TearDown() override {
        // The UI manager outlives a single test, so it is reset while the scene and the engine are
        // still up.
        VarnelUI::UIManager::Instance().Reset();
        AdmobPlugTest::TearDown();
    }
    static engine::Node* Overlay() {
        engine::Node* node = engine::Scene::Active()->FindNode(engine::HouseAdClient::OVERLAY_NODE_NAME);
        // A node whose destruction has been requested can still be found in the scene, so it is
        // counted as gone here.
        return node && !node->IsDestroyRequested() ? node : nullptr;
    }
    // Frames (with a little sleep for the loading thread) until the wrapper has an ad ready.
    bool StepUntilLoaded(AdmobPlug* plug) {
        // The frame limit turns a load that never finishes into a failed assertion instead of a
        // hang. Game time moves by a fixed step and not with real time, so without the sleep the
        // frames could run out before the loading thread is done.
        for (int i = 0; i < 2000 && plug->GetInterstitialState() != AD_STATE::LOAD_FINISH; ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return plug->GetInterstitialState() == AD_STATE::LOAD_FINISH;
    }
};

}  // namespace

TEST_F(AdmobPlugHouseAdTest, AShownInterstitialStaysUntilClosedWhenTheNextOneIsRequested) {
    AdmobPlug* plug = AdmobPlug::Instance();
    ASSERT_NE(plug, nullptr);
    // The test does not call StartRequestAD: the scene built in SetUp starts the schedule itself.
    StepTo(20.5f);
    ASSERT_TRUE(StepUntilLoaded(plug));
    plug->ShowAD();
    Step();
    engine::Node* shown = Overlay();
    ASSERT_NE(shown, nullptr);

    // Twenty seconds on, the schedule requests (and loads) the next interstitial.
    const float fSecondRequest = engine::Time::GetTime() + 21;
    // The last request was made no later than now, so 21 s more is sure to exceed the 20 s
    // interval.
    StepTo(fSecondRequest);
    // ShowAD left the state at NONE, so reaching LOAD_FINISH again proves that a second ad was
    // requested and loaded, and with it that the first was released.
    ASSERT_TRUE(StepUntilLoaded(plug));
    // Comparing node pointers shows that it is the same overlay, not a new one put up by the
    // second ad.
    EXPECT_EQ(Overlay(), shown) << "releasing the shown ad took it off the screen";

    // Only the player's close ends it.
    Tap({360 + 285, 640 + 555});
    Step();
    // The second ad is ready by now but must not take the closed one's place, since ShowAD has not
    // been called for it.
    EXPECT_EQ(Overlay(), nullptr);
}
