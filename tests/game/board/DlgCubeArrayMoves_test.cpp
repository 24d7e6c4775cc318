// Moves beyond the drag: the move counter, undo, the solver's hint, tile numbers and relaxed rounds,
// driven through scripted touches on the board and its buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/services/MainThreadQueue.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/TestLeaderboardClient.h"
#include "engine/ui/Toggle.h"
#include "game/app/GlobalData.h"
#include "game/board/BoardTestSupport.h"
#include "game/board/Solver.h"
#include "game/data/SizeResults.h"
#include "game/dialogs/DlgConfirm.h"
#include "game/dialogs/DlgGameEndShow.h"
#include "game/dialogs/DlgMenu.h"
#include "game/platform/ScoreRank.h"

namespace boardtest {

namespace {

// Solved, then turned by the given moves.
BoardLogic::Board Scrambled(int n, const std::vector<LineMove>& listMove) {
    BoardLogic::Board board = BoardLogic::Board::Solved(n);
    EXPECT_TRUE(Solver::ApplyMoves(board, listMove));
    return board;
}

size_t RemainingMoves(const BoardLogic::Board& board) {
    const SolveResult result = Solver::Solve(board);
    EXPECT_TRUE(result.IsSolved());
    return result.m_listMove.size();
}

}  // namespace

class MovesFixture : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        GlobalData::bRelaxed = false;
        GlobalData::bSuccess = false;
    }
    void TearDown() override {
        GlobalData::bRelaxed = false;
        BoardFixture::TearDown();
    }

    Vec2 ScreenOf(const std::string& path) const {
        engine::Node* node = m_board->GetNode()->Find(path);
        EXPECT_NE(node, nullptr) << path;
        return node ? m_canvas->CanvasToScreen(node->GetRect()->GetWorldRect().Center()) : Vec2{};
    }
    void TapButton(const std::string& path) {
        Tap(ScreenOf(path));
        Step();
    }
    // Steps until the hint's arrow shows (the solver works on a thread of its own).
    bool WaitForHint() {
        for (int i = 0; i < 2000 && !m_board->GetShownHint(); ++i) {
            Step();
            if (m_board->IsHintPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return m_board->GetShownHint().has_value();
    }
    // Lets the last slides end (and the lock-out after them).
    void Settle() { StepSeconds(0.2f); }
    std::string MovesShown() const {
        return m_board->GetNode()->Find("Moves/Count")->GetComponent<engine::Text>()->GetText();
    }
};

// Each action changes the move counter, the hint count and the countdown by what it is worth: the
// countdown only ever loses the game time that passed, plus 10 s for a hint.
TEST_F(MovesFixture, EachActionChangesTheCounterAndTheClockAsDescribed) {
    StartBoard(4, 400);
    ASSERT_TRUE(m_board->SetBoard(Scrambled(4, {{true, 1, 1}, {false, 2, -1}, {true, 3, 2}})));
    Step();
    struct Case {
        const char* what;
        std::function<void()> act;
        int nMoves;
        int nHints;
        float fCost;
    };
    const Case cases[] = {
        {"a drag that turns a row by one cell", [&] { DragLine(CellCentre(0, 1), {w(), 0}, 5); }, 1, 0, 0},
        {"a drag that turns a column down", [&] { DragLine(CellCentre(1, 2), {0, -w()}, 5); }, 1, 0, 0},
        {"a tap", [&] { Tap(ToScreen(CellCentre(2, 2))); }, 0, 0, 0},
        {"a drag that snaps back", [&] { DragLine(CellCentre(2, 0), {0.3f * w(), 0}, 5); }, 0, 0, 0},
        {"a drag of a whole turn", [&] { DragLine(CellCentre(3, 0), {4 * w(), 0}, 5); }, 0, 0, 0},
        {"the undo button", [&] { TapButton("Undo"); }, 1, 0, 0},
        {"the hint button", [&] { TapButton("Hint"); ASSERT_TRUE(WaitForHint()); }, 0, 1, DlgCubeArray::HINT_COST},
        {"the undo button again", [&] { TapButton("Undo"); }, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const int nMoves = m_board->GetMoveCount();
        const int nHints = m_board->GetHintCount();
        const float fLeft = m_board->GetTimeLeft();
        const float fStart = engine::Time::GetTime();
        c.act();
        Settle();
        const float fPassed = engine::Time::GetTime() - fStart;
        EXPECT_EQ(m_board->GetMoveCount(), nMoves + c.nMoves) << c.what;
        EXPECT_EQ(m_board->GetHintCount(), nHints + c.nHints) << c.what;
        EXPECT_NEAR(m_board->GetTimeLeft(), fLeft - fPassed - c.fCost, 0.05f) << c.what;
        EXPECT_EQ(MovesShown(), std::to_string(m_board->GetMoveCount())) << c.what;
        EXPECT_TRUE(m_board->IsPlaying()) << c.what;
        ExpectBoardMatchesScreen(c.what);
    }
}

TEST_F(MovesFixture, UndoRestoresEachEarlierArrangementBackToTheStartAndIsNotItselfUndone) {
    StartBoard(5, 500);
    Settle();
    std::vector<BoardLogic::Board> listBefore;
    // Turns by drag and by TurnLine, both directions, with wrap-around.
    const std::function<void()> moves[] = {
        [&] { DragLine(CellCentre(0, 0), {2 * w(), 0}, 5); },
        [&] { ASSERT_TRUE(m_board->TurnLine(true, 3, -1)); },
        [&] { DragLine(CellCentre(4, 4), {0, -w()}, 5); },
        [&] { ASSERT_TRUE(m_board->TurnLine(false, 4, 3)); },
        [&] { DragLine(CellCentre(2, 1), {0, 2 * w()}, 5); },
    };
    for (const auto& move : moves) {
        listBefore.push_back(m_board->GetBoard());
        move();
        Settle();
        ASSERT_NE(m_board->GetBoard(), listBefore.back()) << "move " << listBefore.size() << " turned nothing";
    }
    ASSERT_EQ(m_board->GetMoveCount(), 5);
    ASSERT_EQ(m_board->GetMoveHistory().size(), 5u);
    int nMoves = 5;
    while (!listBefore.empty()) {
        ASSERT_TRUE(m_board->CanUndo());
        ASSERT_TRUE(m_board->Undo());
        Settle();
        EXPECT_EQ(m_board->GetBoard(), listBefore.back()) << "undo back to before move " << listBefore.size();
        ExpectBoardMatchesScreen("after an undo");
        EXPECT_EQ(m_board->GetMoveCount(), ++nMoves);
        listBefore.pop_back();
    }
    // Back at the start: the undos themselves are not undone.
    EXPECT_FALSE(m_board->CanUndo());
    EXPECT_FALSE(m_board->Undo());
    EXPECT_EQ(m_board->GetMoveCount(), 10);
    Step();
    EXPECT_FALSE(m_board->GetNode()->Find("Undo")->GetComponent<engine::Button>()->IsInteractable());
}

TEST_F(MovesFixture, ContinueKeepsTheRoundsMovesAndANewRoundStartsWithNone) {
    StartBoard(3, 300);
    Settle();
    ASSERT_TRUE(m_board->TurnLine(false, 0, 1));
    Settle();
    m_board->ContinueGame();
    EXPECT_EQ(m_board->GetMoveCount(), 1);
    EXPECT_TRUE(m_board->CanUndo());
    m_board->RestartGame();
    EXPECT_EQ(m_board->GetMoveCount(), 0);
    EXPECT_FALSE(m_board->CanUndo());
    EXPECT_EQ(MovesShown(), "0");
}

// A new round starts building the solver's table for its size before any hint is asked for.
TEST_F(MovesFixture, ARoundBuildsTheSolversTableAheadOfTheFirstHint) {
    // The tables live as long as the process: ctest runs each test in a process of its own.
    if (Solver::PrepareTablesStep(3, 0)) GTEST_SKIP() << "the table was built by an earlier test here";
    StartBoard(3, 560);
    for (int i = 0; i < 30000 && !Solver::PrepareTablesStep(3, 0); ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(Solver::PrepareTablesStep(3, 0));
    EXPECT_FALSE(m_board->IsHintPending());
}

TEST_F(MovesFixture, TheHintIsTheSolversNextMoveAndLeavesItsPlanOneMoveShorter) {
    struct Case {
        int n;
        std::vector<LineMove> listScramble;  // empty: the seeded shuffle
    };
    const Case cases[] = {
        {3, {}},
        {3, {{true, 0, 1}, {false, 1, 1}, {true, 2, -1}}},
        {4, {{true, 1, 1}, {false, 2, -1}}},
        {6, {{false, 0, 2}, {true, 5, 1}}},
        {8, {{true, 7, -3}, {false, 3, 1}}},
    };
    for (const Case& c : cases) {
        StartBoard(c.n, 560);
        if (!c.listScramble.empty()) {
            ASSERT_TRUE(m_board->SetBoard(Scrambled(c.n, c.listScramble)));
        }
        Settle();
        const SolveResult plan = Solver::Solve(m_board->GetBoard());
        ASSERT_TRUE(plan.IsSolved());
        ASSERT_FALSE(plan.m_listMove.empty());
        ASSERT_TRUE(m_board->RequestHint());
        EXPECT_FALSE(m_board->RequestHint()) << "a second hint while the first is worked out";
        ASSERT_TRUE(WaitForHint()) << c.n;
        const LineMove hint = *m_board->GetShownHint();
        // The arrow shows over the board with the number of cells.
        engine::Node* arrow = m_board->GetNode()->Find("Board/HintArrow");
        ASSERT_NE(arrow, nullptr);
        EXPECT_TRUE(arrow->IsActiveInHierarchy());
        EXPECT_EQ(arrow->Find("Arrow/Count")->GetComponent<engine::Text>()->GetText(),
                  std::to_string(std::abs(hint.m_nAmount)));
        EXPECT_EQ(hint, plan.m_listMove.front()) << c.n << " x " << c.n;
        ASSERT_TRUE(m_board->TurnLine(!hint.m_bRow, hint.m_nIndex, hint.m_nAmount));
        Settle();
        // The rest of the solver's plan, one move shorter, solves the board from here.
        BoardLogic::Board after = m_board->GetBoard();
        ASSERT_TRUE(Solver::ApplyMoves(after, {plan.m_listMove.begin() + 1, plan.m_listMove.end()}));
        EXPECT_TRUE(after.IsSolved()) << c.n << " x " << c.n;
        // On 3 x 3 the solver is optimal, so solving again finds exactly one move less.
        if (c.n == 3) {
            EXPECT_EQ(RemainingMoves(m_board->GetBoard()), plan.m_listMove.size() - 1);
        }
        // A move takes the arrow away.
        EXPECT_FALSE(m_board->GetShownHint().has_value());
    }
}

// The self-playing mode's solve runs off the main thread: taking the answer without waiting gives
// nothing while the solver works; an answer for a board that changed meanwhile, or for a round
// that ended, is dropped; an answer for the board as it is solves it.
TEST_F(MovesFixture, ASolveOffTheMainThreadIsDroppedWhenTheBoardOrTheRoundChanges) {
    // The 4 x 4 table is built on first use, seconds of work: the first solve is still in flight
    // when it is first looked at. ctest runs each test in a process of its own.
    if (Solver::PrepareTablesStep(4, 0)) GTEST_SKIP() << "the table was built by an earlier test here";
    StartBoard(4, 560);
    Settle();
    ASSERT_TRUE(m_board->RequestSolve());
    EXPECT_TRUE(m_board->IsSolvePending());
    EXPECT_FALSE(m_board->TakeSolve(false).has_value()) << "the table alone takes seconds to build";
    EXPECT_TRUE(m_board->IsSolvePending());
    // The board changes while the solver works: its answer is for another board.
    const BoardLogic::Board asked = m_board->GetBoard();
    BoardLogic::Board changed = asked;
    ASSERT_TRUE(Solver::ApplyMove(changed, {true, 1, 1}));
    ASSERT_TRUE(m_board->SetBoard(changed));
    EXPECT_FALSE(m_board->TakeSolve(true).has_value());
    EXPECT_FALSE(m_board->IsSolvePending());
    EXPECT_FALSE(m_board->TakeSolve(true).has_value()) << "nothing asked";

    // Asked again: the answer solves the board as it is now.
    ASSERT_TRUE(m_board->RequestSolve());
    const std::optional<SolveResult> answer = m_board->TakeSolve(true);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->IsSolved());
    BoardLogic::Board played = m_board->GetBoard();
    ASSERT_TRUE(Solver::ApplyMoves(played, answer->m_listMove));
    EXPECT_TRUE(played.IsSolved());
    EXPECT_FALSE(m_board->IsSolvePending());

    // A solve in flight when a new round starts is dropped with the old round; the thread ends on
    // its own.
    ASSERT_TRUE(m_board->RequestSolve());
    m_board->RestartGame();
    EXPECT_FALSE(m_board->IsSolvePending());
    EXPECT_FALSE(m_board->TakeSolve(true).has_value());
    // And one asked for before the round runs out of time is dropped when it is taken, the board
    // as it was.
    Settle();
    ASSERT_TRUE(m_board->RequestSolve());
    const BoardLogic::Board last = m_board->GetBoard();
    for (int i = 0; i < 20000 && m_board->IsPlaying(); ++i) Step();
    ASSERT_FALSE(m_board->IsPlaying());
    ASSERT_EQ(m_board->GetBoard(), last);
    EXPECT_FALSE(m_board->TakeSolve(true).has_value());
    EXPECT_FALSE(m_board->IsSolvePending());
    EXPECT_FALSE(m_board->RequestSolve()) << "no round is played";
}

TEST_F(MovesFixture, TheArrowGoesAfterTwoSecondsAndNoHintIsLeftWithTenSecondsOrLess) {
    StartBoard(3, 300);
    ASSERT_TRUE(m_board->SetBoard(Scrambled(3, {{true, 0, 1}, {false, 1, 1}})));
    ASSERT_TRUE(m_board->RequestHint());
    ASSERT_TRUE(WaitForHint());
    StepSeconds(1.8f);
    EXPECT_TRUE(m_board->GetShownHint().has_value());
    StepSeconds(0.3f);
    EXPECT_FALSE(m_board->GetShownHint().has_value());
    EXPECT_FALSE(m_board->GetNode()->Find("Board/HintArrow")->IsActiveSelf());

    engine::Time::SetTimeScale(20);
    while (m_board->GetTimeLeft() > DlgCubeArray::HINT_COST + 5) Step();
    engine::Time::SetTimeScale(1);
    while (m_board->GetTimeLeft() > DlgCubeArray::HINT_COST + 0.1f) Step();
    EXPECT_TRUE(m_board->CanHint());
    while (m_board->GetTimeLeft() > DlgCubeArray::HINT_COST) Step();
    EXPECT_FALSE(m_board->CanHint());
    EXPECT_FALSE(m_board->RequestHint());
    Step();
    EXPECT_FALSE(m_board->GetNode()->Find("Hint")->GetComponent<engine::Button>()->IsInteractable());
    EXPECT_EQ(m_board->GetHintCount(), 1);
}

TEST_F(MovesFixture, TheNumbersSwitchIsOffByDefaultStoredAndShownOnEveryTile) {
    UserDataMgr::Instance().ReadUserData();
    EXPECT_FALSE(UserDataMgr::Instance().IsShowNumbers());
    StartBoard(4, 400);
    DragLine(CellCentre(0, 0), {0.5f * w(), 0});  // leaves clone tiles about
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FALSE(m_board->GetCube(r, c)->IsNumberShown());

    DlgMenu* menu = VarnelUI::UIManager::Instance().OpenDialog<DlgMenu>();
    ASSERT_NE(menu, nullptr);
    engine::Toggle* toggle = menu->GetNode()->Find("Panel/Numbers")->GetComponent<engine::Toggle>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->IsOn());
    Tap(m_canvas->CanvasToScreen(toggle->GetNode()->GetRect()->GetWorldRect().Center()));
    Step();
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ(engine::PlayerPrefs::GetInt(UserDataMgr::SHOW_NUMBERS, -1), 1);
    EXPECT_FALSE(engine::PlayerPrefs::HasUnsavedChanges());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            Cube* cube = m_board->GetCube(r, c);
            ASSERT_TRUE(cube->IsNumberShown());
            // Reading order from the top-left cell.
            const Vec2 home = cube->GetFinalGridPos();
            const int nNumber = (3 - static_cast<int>(home.x)) * 4 + static_cast<int>(home.y) + 1;
            EXPECT_EQ(cube->GetNumberText()->GetText(), std::to_string(nNumber));
            if (Cube* clone = m_board->GetCloneOf(cube)) {
                EXPECT_TRUE(clone->IsNumberShown());
            }
        }
    menu->CloseDialog();
    // A new round has them from the start.
    m_board->RestartGame();
    EXPECT_TRUE(m_board->GetCube(2, 1)->IsNumberShown());
}

// A relaxed round has no countdown and no score: it reaches the end screen like a won round but
// neither the leaderboard nor the best score hears of it, and it counts apart in the results.
TEST_F(MovesFixture, ARelaxedRoundEndsWithoutTouchingTheLeaderboardOrTheBestScore) {
    auto client = std::make_shared<engine::TestLeaderboardClient>();
    engine::ServiceClients::SetLeaderboardClient(client);
    ASSERT_TRUE(ScoreRank::Instance().Init());
    ASSERT_TRUE(client->CompleteAuthentication(true));
    engine::MainThreadQueue::Drain();
    UserDataMgr::Instance().UpdateHighestScore(1234);

    struct Case {
        bool bRelaxed;
        size_t nReports;
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        VarnelUI::UIManager::Instance().CloseDlg<DlgGameEndShow>();
        GlobalData::bRelaxed = c.bRelaxed;
        const size_t nReportsBefore = client->GetReports().size();
        const SizeResults::Totals before = SizeResults::Instance().Get(3, c.bRelaxed);
        const SizeResults::Totals other = SizeResults::Instance().Get(3, !c.bRelaxed);
        StartBoard(3, 300);
        ASSERT_TRUE(m_board->SetBoard(TopRowTurned(3)));
        StepSeconds(3);
        EXPECT_EQ(m_board->IsRelaxed(), c.bRelaxed);
        if (c.bRelaxed) {
            EXPECT_EQ(m_board->GetTimeLeft(), 120) << "a relaxed round has no countdown";
            EXPECT_EQ(m_board->GetNode()->Find("Timer/Time")->GetComponent<engine::Text>()->GetText(), "0:03");
            // Hints cost nothing.
            ASSERT_TRUE(m_board->RequestHint());
            ASSERT_TRUE(WaitForHint());
            EXPECT_EQ(m_board->GetTimeLeft(), 120);
            EXPECT_LT(m_board->GetTimeUsed(), 4);
        }
        DragLine(CellCentre(2, 0), {w(), 0});
        ASSERT_FALSE(m_board->IsPlaying());
        ASSERT_TRUE(GlobalData::bSuccess);
        StepSeconds(0.3f);
        DlgGameEndShow* end = VarnelUI::UIManager::Instance().GetDialog<DlgGameEndShow>();
        ASSERT_NE(end, nullptr) << "relaxed " << c.bRelaxed;
        EXPECT_EQ(client->GetReports().size(), nReportsBefore + c.nReports) << "relaxed " << c.bRelaxed;
        if (c.bRelaxed) {
            EXPECT_EQ(UserDataMgr::GetHighestScore(), 1234);
            EXPECT_EQ(end->m_textScore->GetText(), "Time: 0:03");
        } else {
            EXPECT_GT(UserDataMgr::GetHighestScore(), 1234);
            EXPECT_EQ(end->m_textScore->GetText(), std::to_string(GlobalData::Score));
        }
        EXPECT_EQ(end->m_textStats->GetText(), c.bRelaxed ? "Moves: 1   Hints: 1" : "Moves: 1   Hints: 0");
        const SizeResults::Totals after = SizeResults::Instance().Get(3, c.bRelaxed);
        EXPECT_EQ(after.m_nPlayed, before.m_nPlayed + 1);
        EXPECT_EQ(after.m_nWon, before.m_nWon + 1);
        EXPECT_EQ(after.m_nFewestMoves, 1);
        EXPECT_EQ(after.m_nBestScore.has_value(), !c.bRelaxed);
        EXPECT_EQ(SizeResults::Instance().Get(3, !c.bRelaxed), other) << "the other kind of round is apart";
    }
    engine::ServiceClients::SetLeaderboardClient(nullptr);
    ScoreRank::Instance().Init();
}

}  // namespace boardtest
