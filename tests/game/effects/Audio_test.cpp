#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/resources/Resources.h"
#include "game/effects/BgMusic.h"
#include "game/effects/SoundEffectMgr.h"
#include "support/HeadlessFixture.h"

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
