/*
 * Checks that UIClickEffect starts one more sound for each completed tap on its node, whether or
 * not that node has a button. Taps go in through the canvas raycaster and the event system, and
 * the result is read as a change in the playing count of SoundEffectMgr. Without an audio device
 * the tests are skipped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/audio/AudioClip.h"
#include "engine/platform/Platform.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/UiTestSupport.h"
#include "game/data/UserDataMgr.h"
#include "game/effects/SoundEffectMgr.h"
#include "game/ui/UIClickEffect.h"

using namespace engine;
using namespace uitest;

namespace {

class UIClickEffectTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        if (!AudioDevice::Open()) GTEST_SKIP() << "no audio device (the dummy driver should provide one)";
        m_canvasNode->AddComponent<GraphicRaycaster>();
        Node::Create("EventSystem")->AddComponent<EventSystem>();
        ASSERT_TRUE(SoundEffectMgr::Instance());
    }
};

}  // namespace

// The sound plays for a click on a button that also runs its own handler, with the player's sound
// setting switched off.
TEST_F(UIClickEffectTest, ClickPlaysTheClickSoundWhateverTheSoundSetting) {
    // UserDataMgr is a singleton, so the setting is switched on again at the end of the test.
    UserDataMgr::Instance().SetIsSoundEnable(false);
    Image* image = MakeImage("Start", m_canvasNode, {100, 100, 200, 100}, Color::White());
    auto* button = image->GetNode()->AddComponent<Button>();
    int clicks = 0;
    button->AddOnClick([&clicks] { ++clicks; });
    image->GetNode()->AddComponent<UIClickEffect>();
    Step();

    // Taken as a base, because the shared manager may already be playing something.
    const std::size_t before = SoundEffectMgr::Instance()->GetPlayingCount();
    // Inside the image, which spans x 100..300 and y 100..200.
    Tap({200, 150});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(SoundEffectMgr::Instance()->GetPlayingCount(), before + 1);

    // A press that leaves the control before release is no click: no sound.
    TouchDown({200, 150});
    TouchUp({600, 900});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(SoundEffectMgr::Instance()->GetPlayingCount(), before + 1);
    UserDataMgr::Instance().SetIsSoundEnable(true);
}

TEST_F(UIClickEffectTest, WorksOnAPlainGraphicToo) {
    Image* image = MakeImage("Tile", m_canvasNode, {300, 300, 100, 100}, Color::White());
    image->GetNode()->AddComponent<UIClickEffect>();
    Step();
    const std::size_t before = SoundEffectMgr::Instance()->GetPlayingCount();
    Tap({350, 350});
    // The second tap comes while the first sound still counts as playing, so the effect must add a
    // sound and not restart one: before + 2.
    Tap({350, 350});
    EXPECT_EQ(SoundEffectMgr::Instance()->GetPlayingCount(), before + 2);
}
