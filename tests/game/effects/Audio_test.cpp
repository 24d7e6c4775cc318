#include <gtest/gtest.h>


#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/resources/Resources.h"
#include "game/effects/BgMusic.h"
#include "game/effects/SoundEffectMgr.h"
#include "support/HeadlessFixture.h"
#include "support/OwnProcess.h"

using namespace engine;

namespace {

// A mono 16-bit WAV of `seconds` of a quiet tone.
std::string MakeWav(float seconds) {
    const int rate = 22050;
    int samples = static_cast<int>(seconds * rate);
    std::string data(static_cast<std::size_t>(samples) * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        int16_t v = static_cast<int16_t>((i / 20 % 2) ? 2000 : -2000);
        std::memcpy(&data[static_cast<std::size_t>(i) * 2], &v, 2);
    }
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    std::string wav = "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
                      u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(data.size())) +
                      data;
    return wav;
}

class AudioTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        m_previousAssets = Platform::GetAssetsFolder();
        std::filesystem::create_directories(m_assets.File("SoundEffect"));
        testsupport::WriteFile(m_assets.File("SoundEffect/Blip.wav"), MakeWav(0.05f));
        testsupport::WriteFile(m_assets.File("SoundEffect/Long.wav"), MakeWav(3.0f));
        Platform::SetAssetsFolder(m_assets.Path());
        Resources::ClearCache();
        m_bOpenAtStart = AudioDevice::IsOpen();
        if (!AudioDevice::Open()) GTEST_SKIP() << "no audio device (the dummy driver should provide one)";
    }
    void TearDown() override {
        Platform::SetAssetsFolder(m_previousAssets);
        Resources::ClearCache();
        HeadlessFixture::TearDown();
    }
    testsupport::TempDir m_assets;
    std::string m_previousAssets;
    bool m_bOpenAtStart = false;
};

// Music on a source of its own playing a long clip.
class MusicTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        if (IsSkipped()) return;
        Node* node = Node::Create("music");
        m_source = node->AddComponent<AudioSource>();
        m_source->SetClip(Resources::LoadAudioClip("SoundEffect/Long"));
        m_music = node->AddComponent<BgMusic>();
        m_music->m_audio = Ref<AudioSource>(m_source);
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

    AudioSource* m_source = nullptr;
    BgMusic* m_music = nullptr;
};

}  // namespace

TEST_F(AudioTest, EffectsPlayOnNodesThatTheCleanUpRemoves) {
    auto* mgr = SoundEffectMgr::Instance();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(mgr->PlaySound("Blip"));
    EXPECT_EQ(mgr->GetPlayingCount(), 10u);
    // The clips are 50 ms long; let real time pass so the mixer finishes them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    StepSeconds(1.1f);
    EXPECT_EQ(mgr->GetPlayingCount(), 0u);
    int blips = 0;
    for (int i = 0; i < GetScene().GetRoot()->GetChildCount(); ++i)
        blips += GetScene().GetRoot()->GetChild(i)->GetName() == "Blip";
    EXPECT_EQ(blips, 0);

    EngineLog::SetEchoToStderr(false);
    EXPECT_FALSE(mgr->PlaySound("Missing"));
    EngineLog::SetEchoToStderr(true);
    mgr->Enable(false);
    int before = GetScene().GetRoot()->GetChildCount();
    EXPECT_TRUE(mgr->PlaySound("Blip"));  // switched off: true, nothing created
    EXPECT_EQ(GetScene().GetRoot()->GetChildCount(), before);
}

TEST_F(AudioTest, MusicFadesOutInStepsAndRestoresItsVolume) {
    Node* node = Node::Create("music");
    auto* source = node->AddComponent<AudioSource>();
    source->SetClip(Resources::LoadAudioClip("SoundEffect/Long"));
    auto* music = node->AddComponent<BgMusic>();
    music->m_audio = Ref<AudioSource>(source);
    music->Play();
    ASSERT_TRUE(source->IsPlaying());
    music->FadeOut(1.0f);
    Step();
    EXPECT_NEAR(source->GetVolume(), 1.0f, 0.05f);
    StepSeconds(0.21f);
    EXPECT_NEAR(source->GetVolume(), 0.8f, 0.06f);
    StepSeconds(0.2f);
    EXPECT_NEAR(source->GetVolume(), 0.6f, 0.06f);
    StepSeconds(0.7f);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->GetVolume(), 1.0f);

    // FadeOut(0) on playing music stops it at its current volume; on silent music nothing changes.
    music->Play();
    music->SetVolume(0.5f);
    music->FadeOut(0);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->GetVolume(), 0.5f);
    music->FadeOut(1.0f);
    EXPECT_FALSE(music->m_bFadeoutProcess);
    // Enable(true, true) while already on does not restart the music.
    music->Play();
    music->Enable(true, true);
    EXPECT_TRUE(source->IsPlaying());
}

// The mixer library is loaded when the device opens (with the first sound), not at start.
TEST(AudioDevice, TheMixerLibraryIsLoadedWhenTheDeviceOpens) {
    if (!testsupport::InOwnProcess()) return;
    auto loaded = [] { return testsupport::LibraryIsLoaded("libSDL2_mixer-2.0.so.0"); };
    EXPECT_FALSE(loaded());
    ASSERT_TRUE(AudioDevice::Open());
    EXPECT_TRUE(loaded());
    AudioDevice::Close(true);
}

TEST_F(AudioTest, TheDeviceOpensWithTheFirstSoundAndCanBeLeftToTheSystem) {
    EXPECT_FALSE(m_bOpenAtStart) << "a started engine has not opened the audio device yet";
    struct Step {
        const char* what;
        std::function<void()> act;
        bool open;
    };
    const Step steps[] = {
        {"closed", [] { AudioDevice::Close(); }, false},
        {"the first sound opens it", [] { EXPECT_TRUE(Resources::LoadAudioClip("SoundEffect/Blip")); }, true},
        {"left to the system without waiting", [] { AudioDevice::Close(false); }, false},
        {"a sound after that takes it up again",
         [] {
             Resources::ClearCache();
             EXPECT_TRUE(Resources::LoadAudioClip("SoundEffect/Blip"));
         },
         true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(AudioDevice::IsOpen(), step.open) << step.what;
    }
}

// Switching music on when it is on changes nothing (a running fade goes on at its volume); from
// off, switching on plays only when asked to.
TEST_F(MusicTest, EnableOnlyActsOnAChangeOfTheSwitch) {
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
TEST_F(MusicTest, VolumesAreScaledAndTheScaledVolumeIsRestoredAfterAFade) {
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
TEST_F(MusicTest, PlayAndStopEndAFade) {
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
TEST_F(AudioTest, CleanUpKeepsSoundsStillPlayingAndDropsFinishedOnes) {
    auto* mgr = SoundEffectMgr::Instance();
    ASSERT_TRUE(mgr->PlaySound("Long"));
    ASSERT_TRUE(mgr->PlaySound("Blip"));
    ASSERT_TRUE(mgr->PlaySound("Blip"));
    EXPECT_EQ(mgr->GetPlayingCount(), 3u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the mixer finishes the 50 ms blips
    StepSeconds(1.1f);
    EXPECT_EQ(mgr->GetPlayingCount(), 1u);
    Node* longNode = GetScene().FindNode("Long");
    ASSERT_NE(longNode, nullptr) << "a sound still playing lost its node";
    EXPECT_EQ(GetScene().FindNode("Blip"), nullptr);

    Object::Destroy(longNode);
    StepSeconds(1.1f);
    EXPECT_EQ(mgr->GetPlayingCount(), 0u);
}
