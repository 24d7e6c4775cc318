#include "game/board/SolverSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

using BoardLogic::Board;
using SolverSearch::METRIC;

namespace {

uint64_t Key(const Board& board) {
    uint64_t key = 0;
    for (int32_t home : board.m_listHome) key = key << 4 | static_cast<uint64_t>(home);
    return key;
}

// Every 4 x 4 arrangement within nDepth moves of home with its distance, breadth-first over turns by
// the given amounts (one-cell turns: +-1; drags: 1, 2, -1).
std::vector<std::pair<Board, int32_t>> NearHome(const std::vector<int32_t>& listAmount, int32_t nDepth) {
    std::unordered_map<uint64_t, int32_t> seen;
    std::vector<std::pair<Board, int32_t>> queue = {{Board::Solved(4), 0}};
    seen[Key(queue[0].first)] = 0;
    for (size_t head = 0; head < queue.size(); ++head) {
        const auto [board, d] = queue[head];
        if (d == nDepth) continue;
        for (bool bRow : {true, false})
            for (int32_t line = 0; line < 4; ++line)
                for (int32_t amount : listAmount) {
                    Board moved = board;
                    Solver::ApplyMove(moved, {bRow, line, amount});
                    if (seen.emplace(Key(moved), d + 1).second) queue.emplace_back(moved, d + 1);
                }
    }
    return queue;
}

int32_t Drags(const std::vector<LineMove>& listMove) {
    return static_cast<int32_t>(Solver::MergeMoves(listMove, 4).size());
}

void ExpectSolves(const Board& board, const SolverSearch::SearchResult& found, const std::string& what) {
    ASSERT_EQ(found.m_result.m_status, SOLVE_STATUS::SOLVED) << what;
    Board played = board;
    EXPECT_TRUE(Solver::ApplyMoves(played, found.m_result.m_listMove)) << what;
    EXPECT_TRUE(played.IsSolved()) << what;
}

}  // namespace

TEST(SolverSearch, UnbudgetedSearchIsShortestNearHome) {
    struct Case {
        METRIC metric;
        std::vector<int32_t> listAmount;
        int32_t nDepth;
    };
    const Case cases[] = {
        {METRIC::CELLS, {1, -1}, 4},
        {METRIC::DRAGS, {1, 2, -1}, 3},
    };
    for (const Case& c : cases) {
        const auto listNear = NearHome(c.listAmount, c.nDepth);
        // A spread of arrangements at every distance.
        for (size_t i = 0; i < listNear.size(); i += 211) {
            const auto& [board, d] = listNear[i];
            const SolverSearch::SearchResult found = SolverSearch::Solve4(board, c.metric, -1);
            const std::string what = "metric " + std::to_string(static_cast<int>(c.metric)) + " #" + std::to_string(i);
            ExpectSolves(board, found, what);
            EXPECT_TRUE(found.m_bOptimal) << what;
            const int32_t nLength = c.metric == METRIC::CELLS ? Solver::CountCellShifts(found.m_result.m_listMove)
                                                              : Drags(found.m_result.m_listMove);
            EXPECT_EQ(nLength, d) << what;
        }
    }
}

// A table built ahead in steps (each ending mid-bucket), part of them one by one and the rest in one
// run, is the table built at once: the unbudgeted search on it still finds the shortest drags near
// home. A step of nothing only asks; a run told to stop does nothing.
TEST(SolverSearch, TableBuiltAheadInStepsGivesTheShortest) {
    // The tables live as long as the process: ctest runs each test in a process of its own.
    if (SolverSearch::Prepare4Step(METRIC::DRAGS, 0)) GTEST_SKIP() << "the table was built by an earlier test here";
    std::atomic<bool> bStop{true};
    EXPECT_FALSE(SolverSearch::Prepare4Unless(METRIC::DRAGS, bStop, 99991));
    for (int32_t nStep = 0; nStep < 20; ++nStep) ASSERT_FALSE(SolverSearch::Prepare4Step(METRIC::DRAGS, 99991));
    bStop = false;
    EXPECT_TRUE(SolverSearch::Prepare4Unless(METRIC::DRAGS, bStop, 99991));
    EXPECT_TRUE(SolverSearch::Prepare4Step(METRIC::DRAGS, 0));
    const auto listNear = NearHome({1, 2, -1}, 3);
    for (size_t i = 0; i < listNear.size(); i += 97) {
        const auto& [board, d] = listNear[i];
        const SolverSearch::SearchResult found = SolverSearch::Solve4(board, METRIC::DRAGS, -1);
        ExpectSolves(board, found, "#" + std::to_string(i));
        EXPECT_EQ(Drags(found.m_result.m_listMove), d) << i;
    }
}

TEST(SolverSearch, BothCountsAddedUpAreNeverWorseThanEitherShortest) {
    std::mt19937 rng(404);
    for (int32_t i = 0; i < 4; ++i) {
        Board board = Board::Solved(4);
        // 12 random one-cell turns: far enough to be interesting, near enough to search quickly.
        for (int32_t k = 0; k < 12; ++k)
            Solver::ApplyMove(board, {rng() % 2 == 0, static_cast<int32_t>(rng() % 4), rng() % 2 == 0 ? 1 : -1});
        if (board.IsSolved()) continue;
        auto total = [](const SolverSearch::SearchResult& r) {
            return Solver::CountCellShifts(r.m_result.m_listMove) + Drags(r.m_result.m_listMove);
        };
        const auto both = SolverSearch::Solve4(board, METRIC::BOTH, -1);
        const auto cells = SolverSearch::Solve4(board, METRIC::CELLS, -1);
        const auto drags = SolverSearch::Solve4(board, METRIC::DRAGS, -1);
        ExpectSolves(board, both, "both " + std::to_string(i));
        EXPECT_LE(total(both), total(cells)) << i;
        EXPECT_LE(total(both), total(drags)) << i;
        EXPECT_LE(Solver::CountCellShifts(cells.m_result.m_listMove), Solver::CountCellShifts(both.m_result.m_listMove));
        EXPECT_LE(Drags(drags.m_result.m_listMove), Drags(both.m_result.m_listMove));
    }
}

TEST(SolverSearch, BudgetAndBoardLimits) {
    std::mt19937 rng(9);
    Board board = Board::Solved(4);
    BoardLogic::UpsetCubes(board,
                           [&](int32_t a, int32_t b) { return std::uniform_int_distribution<int32_t>(a, b - 1)(rng); });
    ASSERT_FALSE(board.IsSolved());
    // No budget: nothing found, nothing claimed.
    const auto none = SolverSearch::Solve4(board, METRIC::BOTH, 0);
    EXPECT_EQ(none.m_result.m_status, SOLVE_STATUS::NOT_FOUND);
    EXPECT_TRUE(none.m_result.m_listMove.empty());
    EXPECT_FALSE(none.m_bOptimal);
    // A small budget: whatever it returns solves the board, and spends no more than it was given.
    const auto some = SolverSearch::Solve4(board, METRIC::BOTH, 2000);
    EXPECT_LE(some.m_nNodes, 2000);
    if (some.m_result.IsSolved()) ExpectSolves(board, some, "small budget");
    // Solved already: no moves.
    const auto home = SolverSearch::Solve4(Board::Solved(4), METRIC::BOTH, 10);
    EXPECT_EQ(home.m_result.m_status, SOLVE_STATUS::SOLVED);
    EXPECT_TRUE(home.m_result.m_listMove.empty());
    // Only valid 4 x 4 boards.
    Board duplicate = Board::Solved(4);
    duplicate.m_listHome[1] = 0;
    for (const Board& bad : {Board::Solved(3), Board::Solved(5), duplicate, Board{}})
        EXPECT_EQ(SolverSearch::Solve4(bad, METRIC::CELLS, -1).m_result.m_status, SOLVE_STATUS::INVALID_BOARD);
}
