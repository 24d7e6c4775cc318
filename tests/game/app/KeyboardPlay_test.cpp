// The game played with the keyboard alone: Tab and Enter through the title, the size screen and
// the end screen, the arrow keys and Shift on the board.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/KeyboardFocus.h"
#include "game/app/GlobalData.h"
#include "game/board/BoardKeyboard.h"
#include "game/board/DlgCubeArray.h"
#include "game/board/Solver.h"
#include "game/dialogs/DlgGameEndShow.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/dialogs/DlgMenu.h"
#include "game/dialogs/DlgSelectStage.h"
#include "game/ui/UIManager.h"
#include "support/TitleFixture.h"

using namespace engine;
using VarnelUI::UIManager;

namespace {

// Fixture for play without a pointer. The helpers queue key events and step frames, and they check
// their own result, so a test that goes wrong stops close to the key press that caused it.
class KeyboardPlayTest : public testsupport::TitleFixture {
protected:
    KeyboardFocus* Focus() {
        EventSystem* events = EventSystem::Current();
        return events ? events->GetKeyboardFocus() : nullptr;
    }
    // Only queues the event; the game sees it in a later Step. This lets ShiftPress put two keys
    // down for the same frame.
    void Key(KeyCode key, bool down) {
        InputState::Get().Enqueue({down ? InputState::ScriptKind::KeyDown : InputState::ScriptKind::KeyUp, {}, key});
    }
    void ShiftPress(KeyCode key) {
        // Shift goes down before the arrow and comes up after it, so the arrow is never seen
        // without Shift. The Step in between keeps press and release in separate frames.
        Key(KeyCode::Shift, true);
        Key(key, true);
        Step();
        Key(key, false);
        Key(KeyCode::Shift, false);
        Step();
    }
    // Tabs until `target` has the focus (at most once round every control), then presses Enter.
    void TabToAndPress(Node* target) {
        ASSERT_NE(target, nullptr);
        ASSERT_NE(Focus(), nullptr);
        // The condition is tested before each Tab, so a target that already shows the focus gets
        // none. Focus that is set but not shown does not count, and 40 presses bound the search.
        for (int i = 0; i < 40 && !(Focus()->IsShown() && Focus()->GetFocused() == target); ++i) PressKey(KeyCode::Tab);
        ASSERT_EQ(Focus()->GetFocused(), target) << "Tab never reached " << target->GetName();
        ASSERT_TRUE(Focus()->IsShown());
        PressKey(KeyCode::Return);
        Step();
    }
    void WaitForRest(DlgCubeArray& board) {
        // Returns at once when nothing is sliding; otherwise it steps until the lines rest, for
        // 300 frames at most.
        for (int i = 0; i < 300 && board.IsAligning(); ++i) Step();
        ASSERT_FALSE(board.IsAligning());
    }
    // Arrow presses until the board's cursor is on (row, col).
    void MoveCursorTo(BoardKeyboard& keys, int row, int col) {
        // Only Up and Right are pressed, relying on the cursor's wrap: on a 3 x 3 board, going
        // from row 2 to row 1 takes two presses of Up, by way of row 0.
        for (int i = 0; i < 20 && keys.GetCursor().first != row; ++i) PressKey(KeyCode::Up);
        for (int i = 0; i < 20 && keys.GetCursor().second != col; ++i) PressKey(KeyCode::Right);
        ASSERT_EQ(keys.GetCursor(), std::make_pair(row, col));
    }
};

}  // namespace

TEST_F(KeyboardPlayTest, TitleToAWonRoundAndBackWithoutAPointer) {
    auto& ui = UIManager::Instance();
    auto* title = ui.GetDialog<DlgMainMenu>();
    ASSERT_NE(title, nullptr);
    // The title's one control: the whole screen starts the game.
    const std::vector<Node*> titleControls = KeyboardFocus::Focusables();
    ASSERT_FALSE(titleControls.empty());
    TabToAndPress(titleControls.front());
    StepSeconds(0.6f);

    auto* stage = ui.GetDialog<DlgSelectStage>();
    ASSERT_NE(stage, nullptr);
    // Controls of the dialog below are not reachable, those of the size screen are.
    for (Node* n : KeyboardFocus::Focusables()) {
        bool inStage = false;
        // Climbs from the control to the root; it belongs to the size screen if that dialog's node
        // is met on the way, the control itself included.
        for (Node* p = n; p; p = p->GetParent()) inStage |= p == stage->GetNode();
        EXPECT_TRUE(inStage) << n->GetName() << " is not on the size screen";
    }
    PressKey(KeyCode::Tab);
    Step();
    SaveFrame("keyboard-stage.png");
    TabToAndPress(stage->GetNode()->Find("Panel/Start"));
    StepSeconds(0.8f);

    auto* board = ui.GetDialog<DlgCubeArray>();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->GetGridSize(), 3);
    ASSERT_TRUE(board->IsPlaying());
    auto* keys = board->GetNode()->GetComponent<BoardKeyboard>();
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->IsCursorShown());
    PressKey(KeyCode::Right);  // the first arrow shows the cursor where it is
    EXPECT_TRUE(keys->IsCursorShown());
    EXPECT_EQ(keys->GetCursor(), std::make_pair(0, 0));
    Step();
    SaveFrame("keyboard-board.png");

    // Solved once, from the board as dealt. The turns below must follow the plan exactly, since
    // each later move assumes the order left by the one before.
    const SolveResult plan = Solver::Solve(board->GetBoard());
    ASSERT_TRUE(plan.IsSolved());
    ASSERT_FALSE(plan.m_listMove.empty());
    int turns = 0;
    for (const LineMove& move : plan.m_listMove) {
        ASSERT_TRUE(board->IsPlaying());
        // Only the coordinate that selects the line changes. With the cursor on (0, 1), a move of
        // row 2 goes to (2, 1), while a move of column 2 goes to (0, 2).
        const auto [row, col] = keys->GetCursor();
        MoveCursorTo(*keys, move.m_bRow ? move.m_nIndex : row, move.m_bRow ? col : move.m_nIndex);
        // One key press turns a line by one cell, so an amount of -2 on a row becomes two presses
        // of Shift+Left, each checked as a move of -1.
        for (int k = 0; k < std::abs(move.m_nAmount); ++k) {
            const BoardLogic::Board before = board->GetBoard();
            ShiftPress(move.m_bRow ? (move.m_nAmount > 0 ? KeyCode::Right : KeyCode::Left)
                                   : (move.m_nAmount > 0 ? KeyCode::Up : KeyCode::Down));
            WaitForRest(*board);
            // One cell of the line, exactly as the solver's own move would turn it.
            BoardLogic::Board expected = before;
            ASSERT_TRUE(Solver::ApplyMove(expected, {move.m_bRow, move.m_nIndex, move.m_nAmount > 0 ? 1 : -1}));
            // The winning turn ends the round, and the order is no longer compared after that; the
            // end screen and bSuccess are the proof instead.
            if (board->IsPlaying()) {
                ASSERT_EQ(board->GetBoard(), expected);
            }
            ++turns;
        }
    }
    // Each press counts as a move of its own, so the total is the sum of the absolute amounts and
    // not the length of the plan.
    EXPECT_EQ(board->GetMoveCount(), turns);
    StepSeconds(1.5f);
    auto* end = ui.GetDialog<DlgGameEndShow>();
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(GlobalData::bSuccess);
    SaveFrame("keyboard-end.png");

    TabToAndPress(end->GetNode()->Find("Panel/Menu"));
    StepSeconds(0.6f);
    auto* menu = ui.GetDialog<DlgMenu>();
    ASSERT_NE(menu, nullptr);
    Node* mainMenu = nullptr;
    // Stays null if no control has this name, which TabToAndPress reports as a failure.
    for (Node* n : KeyboardFocus::Focusables())
        if (n->GetName() == "MainMenu") mainMenu = n;
    TabToAndPress(mainMenu);
    StepSeconds(1.0f);
    EXPECT_NE(ui.GetDialog<DlgMainMenu>(), nullptr);
    EXPECT_EQ(ui.GetDialog<DlgCubeArray>(), nullptr);
}

TEST_F(KeyboardPlayTest, ArrowsMoveTheCursorWithWrapAndShiftTurnsOnlyTheCursorsLine) {
    auto& ui = UIManager::Instance();
    GlobalData::nStage = 4;
    TabToAndPress(KeyboardFocus::Focusables().front());
    StepSeconds(0.6f);
    auto* stage = ui.GetDialog<DlgSelectStage>();
    ASSERT_NE(stage, nullptr);
    TabToAndPress(stage->GetNode()->Find("Panel/Start"));
    StepSeconds(0.8f);
    auto* board = ui.GetDialog<DlgCubeArray>();
    ASSERT_NE(board, nullptr);
    const int n = board->GetGridSize();
    auto* keys = board->GetNode()->GetComponent<BoardKeyboard>();
    ASSERT_NE(keys, nullptr);
    // The first arrow only shows the cursor and does not move it, so the table below really starts
    // at (0, 0).
    PressKey(KeyCode::Up);
    // Arrow, expected cursor after it (row, column), starting at (0, 0) on an n x n board.
    struct Case {
        KeyCode key;
        std::pair<int, int> cursor;
    };
    const Case cases[] = {{KeyCode::Left, {0, n - 1}}, {KeyCode::Right, {0, 0}}, {KeyCode::Down, {n - 1, 0}},
                          {KeyCode::Up, {0, 0}},       {KeyCode::Up, {1, 0}},    {KeyCode::Right, {1, 1}}};
    // Each case starts where the previous one ended, so the order of the table matters.
    for (const Case& c : cases) {
        PressKey(c.key);
        EXPECT_EQ(keys->GetCursor(), c.cursor);
    }
    // Shift+Left on (1, 1): row 1 one cell toward lower columns; Shift+Down: column 1 one row down.
    const struct {
        KeyCode key;
        LineMove move;
    } turns[] = {{KeyCode::Left, {true, 1, -1}}, {KeyCode::Down, {false, 1, -1}}, {KeyCode::Up, {false, 1, 1}}};
    // The expected order is worked out from the current board before the key press, so the turns
    // build on each other; the last one, Up, undoes the Down before it.
    for (const auto& t : turns) {
        BoardLogic::Board expected = board->GetBoard();
        ASSERT_TRUE(Solver::ApplyMove(expected, t.move));
        ShiftPress(t.key);
        WaitForRest(*board);
        EXPECT_EQ(board->GetBoard(), expected);
        EXPECT_EQ(keys->GetCursor(), std::make_pair(1, 1)) << "a turn leaves the cursor where it is";
    }
    // Three turns, three moves: walking the cursor about is not counted.
    EXPECT_EQ(board->GetMoveCount(), 3);
    // Under the menu the board does not listen.
    TabToAndPress(board->GetNode()->Find("Menu"));
    StepSeconds(0.6f);
    const BoardLogic::Board underMenu = board->GetBoard();
    ShiftPress(KeyCode::Right);
    StepSeconds(0.5f);
    EXPECT_EQ(board->GetBoard(), underMenu);
    EXPECT_FALSE(keys->IsCursorShown());
}
