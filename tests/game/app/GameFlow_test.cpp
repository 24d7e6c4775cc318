/*
 * Walks the game's dialogs with scripted taps and key presses and checks, step by step, which ones
 * UIManager reports as open. GetDialog is the probe throughout: null means the dialog is closed,
 * so a pointer is fetched only after the tap that should open it. Two tests follow the way from
 * title to board, one straight and one through the picture list. The others cover the quit
 * question and the board's menu. Input comes from the fixture's helpers, and saved frames record
 * the screens on the way.
 */
#include <gtest/gtest.h>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"
#include "engine/services/Clipboard.h"
#include "engine/services/LeaderboardScreen.h"
#include "game/app/GlobalData.h"
#include "game/board/DlgCubeArray.h"
#include "game/dialogs/DlgConfirm.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/dialogs/DlgMenu.h"
#include "game/dialogs/DlgSelectImage.h"
#include "game/dialogs/DlgSelectStage.h"
#include "game/ui/UIManager.h"
#include "support/TitleFixture.h"

using namespace engine;
using VarnelUI::UIManager;

namespace {

using GameFlowTest = testsupport::TitleFixture;

}  // namespace

TEST_F(GameFlowTest, TitleToStageToBoardForSmallGrids) {
    auto& ui = UIManager::Instance();
    auto* title = ui.GetDialog<DlgMainMenu>();
    ASSERT_NE(title, nullptr);
    SaveFrame("flow-title.png");
    Tap({360, 640});
    Step();
    EXPECT_EQ(ui.GetDialog<DlgMainMenu>(), nullptr);
    auto* stage = ui.GetDialog<DlgSelectStage>();
    ASSERT_NE(stage, nullptr);
    SaveFrame("flow-stage.png");
    // Start without touching a toggle: a 3 x 3 round with a random picture.
    TapNode(Find(stage, "Panel/Start"));
    auto* board = ui.GetDialog<DlgCubeArray>();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetGridSize(), 3);
    EXPECT_EQ(GlobalData::nStage, 3);
    // rfind with start 0 can match only at the very beginning, so a result of 0 means "starts with
    // this prefix". The picture number stays open because it is random here.
    EXPECT_EQ(board->m_curtPicPath.rfind("Textures/Image/Image_", 0), 0u);
    EXPECT_EQ(ui.GetDialog<DlgSelectImage>(), nullptr);
    StepSeconds(0.5f);
    SaveFrame("flow-board3.png");
}

TEST_F(GameFlowTest, LargerGridsGoThroughThePictureList) {
    auto& ui = UIManager::Instance();
    Tap({360, 640});
    Step();
    auto* stage = ui.GetDialog<DlgSelectStage>();
    ASSERT_NE(stage, nullptr);
    TapNode(Find(stage, "Panel/Sizes/Stage6"));
    EXPECT_EQ(stage->m_nStage, 6);
    TapNode(Find(stage, "Panel/Start"));
    auto* pictures = ui.GetDialog<DlgSelectImage>();
    ASSERT_NE(pictures, nullptr);
    Step(2);
    SaveFrame("flow-pictures.png");
    Node* list = Find(pictures, "Panel/List");
    ASSERT_NE(list, nullptr);
    // Fatal on purpose: the child at index 4 is used next. Indexes count from 0, so the fifth
    // entry must give m_nImageIndex 4 and the path ending in Image_4.
    ASSERT_EQ(list->GetChildCount(), 8);
    TapNode(list->GetChild(4));
    EXPECT_EQ(pictures->m_nImageIndex, 4);
    TapNode(Find(pictures, "Panel/Start"));
    auto* board = ui.GetDialog<DlgCubeArray>();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetGridSize(), 6);
    EXPECT_EQ(board->m_curtPicPath, "Textures/Image/Image_4");
}

TEST_F(GameFlowTest, BackKeyAsksOnceAndCancelKeepsEverything) {
    auto& ui = UIManager::Instance();
    PressKey(KeyCode::Escape);
    PressKey(KeyCode::Escape);
    auto* confirm = ui.GetDialog<DlgConfirm>();
    ASSERT_NE(confirm, nullptr);
    int confirms = 0;
    // GetDialog hands back one dialog and cannot show a duplicate, so the canvas children are
    // counted: two Escape presses must leave one question.
    Node* canvas = ui.GetMainCanvas()->GetNode();
    for (int i = 0; i < canvas->GetChildCount(); ++i)
        confirms += canvas->GetChild(i)->GetComponent<DlgConfirm>() != nullptr;
    EXPECT_EQ(confirms, 1);
    SaveFrame("flow-exit.png");
    TapNode(Find(confirm, "Panel/Cancel"));
    EXPECT_EQ(ui.GetDialog<DlgConfirm>(), nullptr);
    EXPECT_FALSE(Platform::IsQuitRequested());
    EXPECT_NE(ui.GetDialog<DlgMainMenu>(), nullptr);
    // Asking again after Cancel shows that the earlier answer left nothing behind; only OK may
    // request the quit.
    PressKey(KeyCode::Escape);
    TapNode(Find(ui.GetDialog<DlgConfirm>(), "Panel/OK"));
    EXPECT_TRUE(Platform::IsQuitRequested());
}

// From the board's menu: the leaderboard screen opens over everything, and a share puts the text on
// the clipboard.
TEST_F(GameFlowTest, PauseMenuShowsTheLeaderboardAndSharesToTheClipboard) {
    auto& ui = UIManager::Instance();
    Tap({360, 640});
    Step();
    TapNode(Find(ui.GetDialog<DlgSelectStage>(), "Panel/Start"));
    auto* board = ui.GetDialog<DlgCubeArray>();
    ASSERT_NE(board, nullptr);
    StepSeconds(0.3f);
    TapNode(Find(board, "Menu"));
    auto* menu = ui.GetDialog<DlgMenu>();
    ASSERT_NE(menu, nullptr);
    StepSeconds(0.3f);
    TapNode(Find(menu, "Panel/Leaderboard"));
    StepSeconds(0.3f);
    EXPECT_NE(LeaderboardScreen::Current(), nullptr);
    SaveFrame("flow-leaderboard.png");
    // The leaderboard lies over the menu, so it has to go before Share can be tapped.
    if (LeaderboardScreen* screen = LeaderboardScreen::Current()) Object::Destroy(screen->GetNode());
    Step();
    // Overwritten first, so that the text read below can only come from this share.
    engine::Clipboard::SetText("");
    TapNode(Find(menu, "Panel/Share"));
    StepSeconds(0.2f);
    std::string shared = engine::Clipboard::GetText();
    EXPECT_NE(shared.find("Tilvana"), std::string::npos) << shared;
    EXPECT_NE(shared.find("play.google.com"), std::string::npos) << shared;
    SaveFrame("flow-share.png");
}
