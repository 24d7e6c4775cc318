// Music and sound effects on the dummy audio device, and the advertising wrapper's schedule and
// states on the recording ad client.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/resources/Config.h"
#include "engine/resources/Resources.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/TestAdClient.h"
#include "game/effects/BgMusic.h"
#include "game/effects/SoundEffectMgr.h"
#include "game/platform/AdmobPlug.h"
#include "support/HeadlessFixture.h"

namespace {

using engine::AudioSource;

// A mono 16-bit WAV of `seconds` of a quiet tone.
std::string MakeWav(float seconds) {
    const int rate = 22050;
    const int samples = static_cast<int>(seconds * rate);
    std::string data(static_cast<std::size_t>(samples) * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        const int16_t v = static_cast<int16_t>((i / 20 % 2) ? 2000 : -2000);
        std::memcpy(&data[static_cast<std::size_t>(i) * 2], &v, 2);
    }
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    return "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(data.size())) + data;
}

class MusicEffectsTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        m_strOldAssets = engine::Platform::GetAssetsFolder();
        std::filesystem::create_directories(m_assets.File("SoundEffect"));
        testsupport::WriteFile(m_assets.File("SoundEffect/Blip.wav"), MakeWav(0.05f));
        testsupport::WriteFile(m_assets.File("SoundEffect/Long.wav"), MakeWav(4.0f));
        engine::Platform::SetAssetsFolder(m_assets.Path());
        engine::Resources::ClearCache();
        if (!engine::AudioDevice::IsOpen()) GTEST_SKIP() << "no audio device (the dummy driver should provide one)";
        engine::Node* node = engine::Node::Create("music");
        m_source = node->AddComponent<AudioSource>();
        m_source->SetClip(engine::Resources::LoadAudioClip("SoundEffect/Long"));
        m_music = node->AddComponent<BgMusic>();
        m_music->m_audio = engine::Ref<AudioSource>(m_source);
    }
    void TearDown() override {
        engine::Platform::SetAssetsFolder(m_strOldAssets);
        engine::Resources::ClearCache();
        HeadlessFixture::TearDown();
    }

    // Music playing and half-way through a 1 s fade-out (volume about 0.6 of the music volume).
    void PlayAndFadeHalfway() {
        m_music->Play();
        ASSERT_TRUE(m_source->IsPlaying());
        m_music->FadeOut(1.0f);
        StepSeconds(0.45f);
        ASSERT_TRUE(m_music->m_bFadeoutProcess);
        ASSERT_LT(m_source->GetVolume(), 0.8f * m_music->m_fVolume);
    }

    testsupport::TempDir m_assets;
    std::string m_strOldAssets;
    AudioSource* m_source = nullptr;
    BgMusic* m_music = nullptr;
};

}  // namespace

// Switching music on when it is on changes nothing (a running fade goes on at its volume); from
// off, switching on plays only when asked to.
TEST_F(MusicEffectsTest, EnableOnlyActsOnAChangeOfTheSwitch) {
    struct Case {
        const char* name;
        bool bStartOn;
        bool bAutoPlay;
        bool bPlaying;
        bool bStillFading;
    };
    const Case cases[] = {
        {"on while on: the fade goes on", true, true, true, true},
        {"on from off with auto-play", false, true, true, false},
        {"on from off without auto-play", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_music->Enable(true, false);
        m_source->Stop();
        PlayAndFadeHalfway();
        const float fFadingVolume = m_source->GetVolume();
        if (!c.bStartOn) {
            m_music->Enable(false, false);
            EXPECT_FALSE(m_source->IsPlaying());
            EXPECT_FALSE(m_source->IsEnabled());
        }
        m_music->Enable(true, c.bAutoPlay);
        EXPECT_TRUE(m_source->IsEnabled());
        EXPECT_EQ(m_source->IsPlaying(), c.bPlaying);
        if (c.bStillFading) {
            EXPECT_TRUE(m_music->m_bFadeoutProcess) << "switching on again restarted the music";
            EXPECT_FLOAT_EQ(m_source->GetVolume(), fFadingVolume);
        } else if (c.bPlaying) {
            EXPECT_FLOAT_EQ(m_source->GetVolume(), m_music->m_fVolume);
        }
        m_music->m_bFadeoutProcess = false;
    }
}

// Every volume given is multiplied by the scale, and that volume is what plays and what a fade
// restores.
TEST_F(MusicEffectsTest, VolumesAreScaledAndTheScaledVolumeIsRestoredAfterAFade) {
    m_music->m_fVolumeScale = 0.5f;
    m_music->SetVolume(0.8f);
    EXPECT_FLOAT_EQ(m_music->m_fVolume, 0.4f);
    EXPECT_FLOAT_EQ(m_source->GetVolume(), 0.4f);
    m_music->Play();
    EXPECT_FLOAT_EQ(m_source->GetVolume(), 0.4f);
    m_music->FadeOut(0.5f);
    StepSeconds(0.25f);
    EXPECT_LT(m_source->GetVolume(), 0.4f);
    StepSeconds(0.4f);
    EXPECT_FALSE(m_source->IsPlaying());
    EXPECT_FLOAT_EQ(m_source->GetVolume(), 0.4f);
}

// Play ends a running fade at once (the music plays on at its volume); Stop silences the music
// and the fade's next step ends the fade with the volume restored.
TEST_F(MusicEffectsTest, PlayAndStopEndAFade) {
    struct Case {
        const char* name;
        bool bPlay;
    };
    for (const Case c : {Case{"play", true}, Case{"stop", false}}) {
        SCOPED_TRACE(c.name);
        PlayAndFadeHalfway();
        if (c.bPlay) {
            m_music->Play();
            EXPECT_FALSE(m_music->m_bFadeoutProcess);
            EXPECT_FLOAT_EQ(m_source->GetVolume(), m_music->m_fVolume);
        } else {
            m_music->Stop();
            EXPECT_FALSE(m_source->IsPlaying());
        }
        StepSeconds(0.8f);
        EXPECT_FALSE(m_music->m_bFadeoutProcess);
        EXPECT_EQ(m_source->IsPlaying(), c.bPlay) << "a fade ended by Play must not stop the music later";
        EXPECT_FLOAT_EQ(m_source->GetVolume(), m_music->m_fVolume);
        m_music->Stop();
    }
}

// The clean-up pass once a second drops sounds that have finished and keeps those still playing;
// a sound whose node was destroyed from outside is dropped too.
TEST_F(MusicEffectsTest, CleanUpKeepsSoundsStillPlayingAndDropsFinishedOnes) {
    SoundEffectMgr* mgr = SoundEffectMgr::Instance();
    ASSERT_TRUE(mgr->PlaySound("Long"));
    ASSERT_TRUE(mgr->PlaySound("Blip"));
    ASSERT_TRUE(mgr->PlaySound("Blip"));
    EXPECT_EQ(mgr->GetPlayingCount(), 3u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the mixer finishes the 50 ms blips
    StepSeconds(1.1f);
    EXPECT_EQ(mgr->GetPlayingCount(), 1u);
    engine::Node* longNode = GetScene().FindNode("Long");
    ASSERT_NE(longNode, nullptr) << "a sound still playing lost its node";
    EXPECT_EQ(GetScene().FindNode("Blip"), nullptr);

    engine::Object::Destroy(longNode);
    StepSeconds(1.1f);
    EXPECT_EQ(mgr->GetPlayingCount(), 0u);
}

namespace {

// Frames of a quarter second: the game clock lands exactly on 20.0 s.
class AdScheduleTest : public testsupport::HeadlessFixture {
protected:
    AdScheduleTest() { m_config.headlessFrameTime = 0.25f; }
    void SetUp() override {
        HeadlessFixture::SetUp();
        engine::EngineLog::SetEchoToStderr(false);
        engine::Config::SetJson(
            {{"Admob",
              {{"AndroidAppId", "app-1"}, {"AndroidInterstitialId", "unit-i"}, {"AndroidRewardVideoId", "unit-v"}}}});
        engine::ServiceClients::SetAdClient(m_client);
        m_plug = AdmobPlug::Instance();
        Step();
        m_plug->StartRequestAD();
    }
    void TearDown() override {
        HeadlessFixture::TearDown();
        engine::ServiceClients::Reset();
        engine::EngineLog::SetEchoToStderr(true);
    }
    void StepTo(float seconds) {
        while (engine::Time::GetTime() < seconds) Step();
    }
    std::size_t Requests() const { return m_client->CountCalls("CreateInterstitial"); }

    std::shared_ptr<engine::TestAdClient> m_client = std::make_shared<engine::TestAdClient>();
    AdmobPlug* m_plug = nullptr;
};

}  // namespace

// A request goes out only once more than the interval has passed since the last one: at exactly
// 20 s it is too early, at the next frame it is not; the same after a failed load.
TEST_F(AdScheduleTest, RequestsWaitMoreThanTheIntervalSinceTheLastRequest) {
    struct Case {
        const char* name;
        float fLast;  // the last request (0: the schedule's start)
    };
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
        m_client->LastInterstitial()->RaiseFailedToLoad("no fill");
    }
}

// StartRequestAD puts the wrapper back to its start from whatever state the ads are in.
TEST_F(AdScheduleTest, StartRequestAdResetsEveryStateFromAnyState) {
    struct Case {
        const char* name;
        void (*reach)(engine::TestAdClient&, AdmobPlug&);
        AD_STATE interstitial;
        AD_STATE video;
    };
    const Case cases[] = {
        {"loading", [](engine::TestAdClient&, AdmobPlug& plug) { plug.RequestRewardBasedVideo(); }, AD_STATE::LOADING,
         AD_STATE::LOADING},
        {"loaded",
         [](engine::TestAdClient& client, AdmobPlug& plug) {
             client.LastInterstitial()->RaiseLoaded();
             plug.RequestRewardBasedVideo();
             client.GetVideo().RaiseLoaded();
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
        StepTo(engine::Time::GetTime() + 20.5f);  // a request is out
        ASSERT_EQ(m_plug->GetInterstitialState(), AD_STATE::LOADING);
        c.reach(*m_client, *m_plug);
        ASSERT_EQ(m_plug->GetInterstitialState(), c.interstitial);
        ASSERT_EQ(m_plug->GetRewardVideoState(), c.video);
        m_plug->StartRequestAD();
        EXPECT_TRUE(m_plug->IsStarted());
        EXPECT_EQ(m_plug->GetInterstitialState(), AD_STATE::NONE);
        EXPECT_EQ(m_plug->GetRewardVideoState(), AD_STATE::NONE);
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
    for (const Case c : {Case{false, 0, AD_STATE::LOAD_FINISH}, Case{true, 1, AD_STATE::NONE}}) {
        SCOPED_TRACE(c.bClientHasIt ? "loaded" : "no longer loaded");
        m_client->GetVideo().m_bLoaded = c.bClientHasIt;
        m_plug->ShowRewardVideo();
        EXPECT_EQ(m_client->CountCalls("RewardVideo.Show"), c.nShows);
        EXPECT_EQ(m_plug->GetRewardVideoState(), c.after);
    }
}
