// The game's small dialogs in the running game, driven by taps: the pause menu's share texts, its
// sound switch and its way back to the title; the message box with one or two buttons; the debug
// panel and the iOS entry point that feeds it; and the title's pulsing prompt.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Config.h"
#include "engine/scene/Scene.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/TestAdClient.h"
#include "engine/services/TestJavaBridge.h"
#include "engine/services/TestLeaderboardClient.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/app/AppConst.h"
#include "game/app/GameMain.h"
#include "game/app/StartScene.h"
#include "game/board/DlgCubeArray.h"
#include "game/core/MessageHelper.h"
#include "game/data/UserDataMgr.h"
#include "game/dialogs/DlgConfirm.h"
#include "game/dialogs/DlgDebugInfo.h"
#include "game/dialogs/DlgGameEndShow.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/dialogs/DlgMenu.h"
#include "game/flow/FlowTestSupport.h"
#include "game/ui/UIManager.h"
#include "support/HeadlessFixture.h"

namespace flowtest {

namespace {

using engine::Vec2;
using VarnelUI::UIManager;

constexpr float FRAME = 1.0f / 60.0f;

class MenuDialogsTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        engine::ServiceClients::SetAdClient(std::make_shared<engine::TestAdClient>());
        engine::ServiceClients::SetLeaderboardClient(std::make_shared<engine::TestLeaderboardClient>());
        engine::ServiceClients::SetJavaBridge(m_bridge);
        HeadlessFixture::SetUp();
        engine::EngineLog::SetEchoToStderr(false);
        engine::Platform::SetLanguageTag("en");
        engine::Config::Load();
        engine::Config::Set("ServerConfigUrl", "");
        UIManager::Instance().Reset();
        StartScene::Build(GetScene());
        Step(2);
    }
    void TearDown() override {
        UIManager::Instance().Reset();
        HeadlessFixture::TearDown();
        engine::ServiceClients::Reset();
        engine::Platform::SetLanguageTag("en");
        engine::EngineLog::SetEchoToStderr(true);
    }

    Vec2 ScreenOf(engine::Node* node) {
        return UIManager::Instance().GetMainCanvas()->CanvasToScreen(node->GetRect()->GetWorldRect().Center());
    }
    // Taps the centre of the node at `path` below the dialog's node.
    void TapAt(VarnelUI::DlgBase* dlg, const std::string& path) {
        ASSERT_NE(dlg, nullptr);
        engine::Node* node = dlg->GetNode()->Find(path);
        ASSERT_NE(node, nullptr) << path;
        Tap(ScreenOf(node));
        Step();
    }
    template <class T>
    T* Open() {
        T* dlg = UIManager::Instance().OpenDialog<T>();
        Step();
        return dlg;
    }
    template <class T>
    T* Dialog() {
        return UIManager::Instance().GetDialog<T>();
    }

    std::shared_ptr<engine::TestJavaBridge> m_bridge = std::make_shared<engine::TestJavaBridge>();
};

}  // namespace

TEST_F(MenuDialogsTest, MenuShareSendsTheTitleTextWithTheAddressInTheDevicesLanguage) {
    struct Case {
        const char* language;
        const char* title;
    };
    const Case cases[] = {
        {"en", "Tilvana: challenging jigsaw game"},
        {"zh-Hans", "Tilvana：高难度拼图游戏，挑战你的智商！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        engine::Platform::SetLanguageTag(c.language);
        m_bridge->ClearRecords();
        TapAt(Open<DlgMenu>(), "Panel/Share");
        const auto shares = BridgeCalls(*m_bridge, "ShareContent");
        ASSERT_EQ(shares.size(), 1u);
        EXPECT_EQ(shares[0], (std::vector<std::string>{"Tilvana", std::string(c.title) + "\n" + AppConst::AppUrl(), ""}));
        EXPECT_FALSE(AppConst::AppUrl().empty());
        UIManager::Instance().CloseDlg<DlgMenu>();
        Step();
    }
}

// Filling the menu sets the switch from the stored setting without writing the setting; the
// player's own tap on it does write it.
TEST_F(MenuDialogsTest, SoundSwitchFollowsTheSettingWithoutRewritingItAndATapStoresIt) {
    struct Case {
        bool bSoundOn;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.bSoundOn ? "sound on" : "sound off");
        UserDataMgr::Instance().SetIsSoundEnable(c.bSoundOn);
        engine::PlayerPrefs::DeleteKey(UserDataMgr::SOUND_ENABLE);
        DlgMenu* menu = Open<DlgMenu>();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->m_toggleDisableSound.Get(), nullptr);
        EXPECT_EQ(menu->m_toggleDisableSound->IsOn(), !c.bSoundOn);
        EXPECT_FALSE(engine::PlayerPrefs::HasKey(UserDataMgr::SOUND_ENABLE)) << "opening the menu wrote the setting";

        TapAt(menu, "Panel/Sound");
        EXPECT_EQ(UserDataMgr::Instance().IsSoundEnable(), !c.bSoundOn);
        EXPECT_EQ(engine::PlayerPrefs::GetInt(UserDataMgr::SOUND_ENABLE, -1), c.bSoundOn ? 0 : 1);
        UIManager::Instance().CloseDlg<DlgMenu>();
        Step();
    }
}

// "Main menu" from the menu opened on the end screen: the board, the end screen and the menu all
// go, and the title stands alone.
TEST_F(MenuDialogsTest, MainMenuClosesTheBoardTheEndScreenAndTheMenu) {
    UIManager::Instance().CloseDlg<DlgMainMenu>();
    Step();
    DlgCubeArray* board = Open<DlgCubeArray>();
    ASSERT_NE(board, nullptr);
    board->StartGame("Textures/Image/Image_1", 3);
    Step();
    DlgGameEndShow* end = Open<DlgGameEndShow>();
    ASSERT_NE(end, nullptr);
    TapAt(end, "Panel/Menu");
    DlgMenu* menu = Dialog<DlgMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(Dialog<DlgGameEndShow>(), nullptr) << "the end screen stays below the menu";
    TapAt(menu, "Panel/MainMenu");
    EXPECT_EQ(Dialog<DlgCubeArray>(), nullptr);
    EXPECT_EQ(Dialog<DlgGameEndShow>(), nullptr);
    EXPECT_EQ(Dialog<DlgMenu>(), nullptr);
    ASSERT_NE(Dialog<DlgMainMenu>(), nullptr);
    Step();
    engine::Node* canvas = UIManager::Instance().GetMainCanvas()->GetNode();
    int nDialogs = 0;
    for (int i = 0; i < canvas->GetChildCount(); ++i)
        nDialogs += canvas->GetChild(i)->GetComponent<VarnelUI::DlgBase>() != nullptr;
    EXPECT_EQ(nDialogs, 1);
}

// A box with only OK hides Cancel and centres OK at the bottom of its panel; with both buttons the
// template layout stands. OK closes the box and runs its action once.
TEST_F(MenuDialogsTest, MessageBoxWithOnlyOkHidesCancelAndCentresOk) {
    struct Case {
        DlgConfirm::TYPE type;
        bool bCancelShown;
    };
    for (const Case c : {Case{DlgConfirm::TYPE::OK_CANCEL, true}, Case{DlgConfirm::TYPE::OK, false}}) {
        SCOPED_TRACE(c.bCancelShown ? "OK_CANCEL" : "OK");
        int nOk = 0, nCancel = 0;
        DlgConfirm::ShowMessage("Message text", c.type, [&] { ++nOk; }, [&] { ++nCancel; });
        Step();
        DlgConfirm* box = Dialog<DlgConfirm>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->m_text->GetText(), "Message text");
        engine::Node* ok = box->GetNode()->Find("Panel/OK");
        engine::Node* cancel = box->GetNode()->Find("Panel/Cancel");
        engine::Node* panel = box->GetNode()->Find("Panel");
        ASSERT_TRUE(ok && cancel && panel);
        EXPECT_EQ(cancel->IsActiveInHierarchy(), c.bCancelShown);
        const float fOkX = ScreenOf(ok).x, fPanelX = ScreenOf(panel).x;
        if (c.bCancelShown) {
            EXPECT_GT(std::abs(fOkX - fPanelX), 20.0f) << "two buttons keep their places beside each other";
        } else {
            EXPECT_NEAR(fOkX, fPanelX, 0.5f);
            engine::RectTransform* r = ok->GetRect();
            EXPECT_EQ(r->GetPivot(), (Vec2{0.5f, 0.5f}));
            EXPECT_EQ(r->GetAnchorMin(), (Vec2{0.5f, 0}));
            EXPECT_EQ(r->GetAnchorMax(), (Vec2{0.5f, 0}));
            EXPECT_EQ(r->GetAnchoredPosition().x, 0);
        }
        TapAt(box, "Panel/OK");
        EXPECT_EQ(Dialog<DlgConfirm>(), nullptr);
        EXPECT_EQ(nOk, 1);
        EXPECT_EQ(nCancel, 0);
    }
}

// The debug panel shows everything received while it is open, in order, each sender's line feeds
// kept; empty texts are ignored; the iOS entry point of the main component reaches it; and it keeps
// itself above dialogs opened after it.
TEST_F(MenuDialogsTest, DebugPanelShowsTheTextsReceivedIncludingThoseFromTheIosEntryPoint) {
    const std::size_t nListeners = MessageHelper::GetHandlerCount(MessageName::DEBUG_INFO);
    DlgDebugInfo* panel = Open<DlgDebugInfo>();
    ASSERT_NE(panel, nullptr);
    engine::Text* label = panel->m_textShow.Get();
    ASSERT_NE(label, nullptr);
    engine::Node* main = GetScene().FindNode("GameMain");
    ASSERT_NE(main, nullptr);
    struct Case {
        const char* from;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"bus", "first\n", "first\n"},
        {"bus", "", "first\n"},
        {"ios", "from ios\n", "first\nfrom ios\n"},
        {"bus", "third\n", "first\nfrom ios\nthird\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (std::string(c.from) == "ios") EXPECT_EQ(main->SendMessage("OnIosMsg", {c.text}), 1);
        else MessageHelper::Broadcast(MessageName::DEBUG_INFO, c.text);
        EXPECT_EQ(label->GetText(), c.shown);
    }

    DlgMenu* menu = Open<DlgMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_GT(menu->GetNode()->GetSiblingIndex(), panel->GetNode()->GetSiblingIndex());
    StepSeconds(1.05f);
    EXPECT_GT(panel->GetNode()->GetSiblingIndex(), menu->GetNode()->GetSiblingIndex()) << "the panel came back on top";

    UIManager::Instance().CloseDlg<DlgDebugInfo>();
    EXPECT_EQ(MessageHelper::GetHandlerCount(MessageName::DEBUG_INFO), nListeners) << "the closed panel still listens";
}

// The title's prompt fades from 0.3 up to full opacity and back, one cycle every 1.75 s, starting
// at 0.3 when the title opens.
TEST_F(MenuDialogsTest, TitlePromptPulsesBetweenThreeTenthsAndFullOpacity) {
    UIManager::Instance().CloseDlg<DlgMainMenu>();
    Step();
    DlgMainMenu* title = UIManager::Instance().OpenDialog<DlgMainMenu>();
    ASSERT_NE(title, nullptr);
    engine::Text* prompt = title->m_startText.Get();
    ASSERT_NE(prompt, nullptr);
    struct Case {
        int nFrames;  // frames since the title opened
        float fAlpha;
    };
    // 0.8 clock units a second: full at 0.875 s, back at 0.3 at 1.75 s.
    const Case cases[] = {{1, 0.3f + 0.8f * FRAME}, {21, 0.3f + 0.8f * 21 * FRAME}, {52, 0.3f + 0.8f * 52 * FRAME},
                          {60, 1.0f - (0.8f * 60 * FRAME - 0.7f)},  {105, 0.3f},
                          {131, 0.3f + (0.8f * 131 * FRAME - 1.4f)}};
    int nDone = 0;
    for (const Case& c : cases) {
        Step(c.nFrames - nDone);
        nDone = c.nFrames;
        EXPECT_NEAR(prompt->GetColor().a, c.fAlpha, 0.01f) << "after " << c.nFrames << " frames";
    }
}

}  // namespace flowtest
