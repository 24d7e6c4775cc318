#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "game/board/SolverStaged.h"

using BoardLogic::Board;

namespace {

Board Scrambled(uint32_t seed) {
    std::mt19937 rng(seed);
    Board board = Board::Solved(5);
    BoardLogic::UpsetCubes(board,
                           [&](int32_t a, int32_t b) { return std::uniform_int_distribution<int32_t>(a, b - 1)(rng); });
    return board;
}

// A random even arrangement of all 25 tiles (an odd one is unreachable on 5 x 5).
Board RandomEvenArrangement(uint32_t seed) {
    std::mt19937 rng(seed);
    Board board = Board::Solved(5);
    std::shuffle(board.m_listHome.begin(), board.m_listHome.end(), rng);
    if (Solver::IsOddArrangement(board)) std::swap(board.m_listHome[0], board.m_listHome[1]);
    return board;
}

// Solves, checks the moves bring the board home; returns the one-cell shifts.
int32_t ExpectSolves(const Board& board, const std::string& what) {
    const SolveResult result = SolverStaged::Solve5(board);
    EXPECT_EQ(result.m_status, SOLVE_STATUS::SOLVED) << what;
    Board played = board;
    EXPECT_TRUE(Solver::ApplyMoves(played, result.m_listMove)) << what;
    EXPECT_TRUE(played.IsSolved()) << what;
    EXPECT_EQ(Solver::MergeMoves(result.m_listMove, 5), result.m_listMove) << what;
    return Solver::CountCellShifts(result.m_listMove);
}

// Fewest one-cell turns to every board reachable within nDepth of the solved one by the given
// turns, by breadth-first search.
std::map<std::vector<int32_t>, int32_t> Near(const std::vector<LineMove>& listTurn, int32_t nDepth) {
    std::map<std::vector<int32_t>, int32_t> distance = {{Board::Solved(5).m_listHome, 0}};
    std::vector<Board> layer = {Board::Solved(5)};
    for (int32_t d = 1; d <= nDepth; ++d) {
        std::vector<Board> next;
        for (const Board& board : layer)
            for (const LineMove& turn : listTurn) {
                Board moved = board;
                Solver::ApplyMove(moved, turn);
                if (distance.emplace(moved.m_listHome, d).second) next.push_back(moved);
            }
        layer = std::move(next);
    }
    return distance;
}

std::vector<LineMove> UnitTurns(bool bCornerOnly) {
    std::vector<LineMove> list;
    for (bool bRow : {true, false})
        for (int32_t line = bCornerOnly ? 4 : 0; line < 5; ++line)
            for (int32_t amount : {1, -1}) list.push_back({bRow, line, amount});
    return list;
}

}  // namespace

TEST(SolverStaged, SolvesScramblesAndArrangements) {
    double fSum = 0;
    constexpr uint32_t SCRAMBLES = 12;
    for (uint32_t seed = 1; seed <= SCRAMBLES; ++seed)
        fSum += ExpectSolves(Scrambled(seed * 101 + 7), "scramble " + std::to_string(seed));
    // About 36 on average over many scrambles; the block solver before took about 66.
    EXPECT_LE(fSum / SCRAMBLES, 40.0);
    for (uint32_t seed = 1; seed <= 6; ++seed) ExpectSolves(RandomEvenArrangement(seed), "arrangement " + std::to_string(seed));
}

TEST(SolverStaged, OneTurnAwayIsUndone) {
    for (const LineMove& move : {LineMove{true, 0, 1}, LineMove{false, 4, -1}, LineMove{true, 2, 2}, LineMove{false, 1, -2}}) {
        Board board = Board::Solved(5);
        ASSERT_TRUE(Solver::ApplyMove(board, move));
        const SolveResult result = SolverStaged::Solve5(board);
        ASSERT_EQ(result.m_status, SOLVE_STATUS::SOLVED);
        EXPECT_EQ(result.m_listMove.size(), 1u);
        EXPECT_EQ(Solver::CountCellShifts(result.m_listMove), std::abs(move.m_nAmount));
    }
}

TEST(SolverStaged, SameBoardSameMoves) {
    const Board board = Scrambled(99);
    EXPECT_EQ(SolverStaged::Solve5(board).m_listMove, SolverStaged::Solve5(board).m_listMove);
}

// Every board within three one-cell turns: the square's count is the exact fewest turns for its four
// tiles, found here by brute force over the same turns.
TEST(SolverStaged, SquareTableIsExactNearHome) {
    const auto near = Near(UnitTurns(false), 3);
    const auto squareCells = [](const std::vector<int32_t>& listHome) {
        std::vector<int32_t> cells;
        for (int32_t home : {0, 1, 5, 6})
            cells.push_back(static_cast<int32_t>(std::find(listHome.begin(), listHome.end(), home) - listHome.begin()));
        return cells;
    };
    std::map<std::vector<int32_t>, int32_t> fewest;  // the square's four cells -> fewest turns
    for (const auto& [listHome, d] : near) {
        auto [it, bNew] = fewest.emplace(squareCells(listHome), d);
        if (!bNew) it->second = std::min(it->second, d);
    }
    EXPECT_GT(fewest.size(), 500u);
    for (const auto& [listHome, d] : near) ASSERT_EQ(SolverStaged::SquareCount(Board{5, listHome}), fewest.at(squareCells(listHome)));
}

// The corner's table: for boards a few turns of the top row and right column away (no three-tile
// cycle costs less than four), its count is the fewest turns; and the solve follows it.
TEST(SolverStaged, CornerTableNearHome) {
    for (const auto& [listHome, d] : Near(UnitTurns(true), 3)) {
        const Board board{5, listHome};
        ASSERT_EQ(SolverStaged::CornerCount(board), d);
        EXPECT_EQ(ExpectSolves(board, "corner"), d);
    }
    // A three-tile cycle: the commutator of the two lines, four one-cell turns.
    Board cycle = Board::Solved(5);
    ASSERT_TRUE(Solver::ApplyMoves(cycle, {{true, 4, 1}, {false, 4, 1}, {true, 4, -1}, {false, 4, -1}}));
    EXPECT_EQ(SolverStaged::CornerCount(cycle), 4);
    // A block tile out of place has no corner count.
    Board off = Board::Solved(5);
    ASSERT_TRUE(Solver::ApplyMove(off, {true, 0, 1}));
    EXPECT_EQ(SolverStaged::CornerCount(off), -1);
}

TEST(SolverStaged, OtherBoardsAreInvalid) {
    EXPECT_EQ(SolverStaged::Solve5(Board::Solved(4)).m_status, SOLVE_STATUS::INVALID_BOARD);
    Board twice = Board::Solved(5);
    twice.m_listHome[3] = 4;
    EXPECT_EQ(SolverStaged::Solve5(twice).m_status, SOLVE_STATUS::INVALID_BOARD);
    EXPECT_EQ(SolverStaged::CornerCount(twice), -1);
    EXPECT_EQ(SolverStaged::SquareCount(twice), -1);
}

TEST(SolverStaged, TablesBuiltAheadInSteps) {
    if (SolverStaged::Prepare5Step(0)) GTEST_SKIP() << "the tables were built by an earlier test here";
    int32_t nSteps = 0;
    while (!SolverStaged::Prepare5Step(50000)) ++nSteps;
    EXPECT_GT(nSteps, 5);
    EXPECT_TRUE(SolverStaged::Prepare5Step(0));
    ExpectSolves(Scrambled(5), "after the stepped build");
}
