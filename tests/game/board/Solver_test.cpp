/*
 * Checks the solver against the rules of the puzzle rather than against stored solutions. Boards
 * come from a seeded scramble or a seeded shuffle of the tiles, so a failure repeats with the same
 * seed. Most tests send them through one helper, which solves a board, replays the moves on a copy
 * and requires the copy to end solved. That replay trusts the move functions, so other tests pin
 * down turning, merging and counting on their own. For 3 x 3 the lengths are also compared with a
 * breadth-first search made here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <unordered_map>

#include "game/board/Solver.h"

using BoardLogic::Board;

namespace {

// The callback draws from a to b - 1, so b itself is excluded. It holds the generator by
// reference, so each draw advances the same sequence.
Board Scrambled(int32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Board board = Board::Solved(n);
    BoardLogic::UpsetCubes(board,
                           [&](int32_t a, int32_t b) { return std::uniform_int_distribution<int32_t>(a, b - 1)(rng); });
    return board;
}

// Shuffles tiles instead of turning lines, so about half the results are odd arrangements. On an
// odd size those cannot be solved, and the caller has to correct them first.
Board RandomArrangement(int32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Board board = Board::Solved(n);
    std::shuffle(board.m_listHome.begin(), board.m_listHome.end(), rng);
    return board;
}

// Solves, checks the moves really solve the board and are in merged form; returns the moves.
std::vector<LineMove> ExpectSolves(const Board& board, const std::string& what) {
    const SolveResult result = Solver::Solve(board);
    EXPECT_EQ(result.m_status, SOLVE_STATUS::SOLVED) << what;
    Board played = board;
    EXPECT_TRUE(Solver::ApplyMoves(played, result.m_listMove)) << what;
    EXPECT_TRUE(played.IsSolved()) << what;
    const int32_t n = board.m_nSize;
    // Merged form keeps each amount above -n/2 and at most n/2, never 0: -1, 1 or 2 for n = 4, and
    // -2 to 2 for n = 5. Doubling the amount avoids rounding n/2 on odd sizes.
    for (size_t i = 0; i < result.m_listMove.size(); ++i) {
        const LineMove& m = result.m_listMove[i];
        EXPECT_NE(m.m_nAmount, 0) << what;
        EXPECT_GT(2 * m.m_nAmount, -n) << what;
        EXPECT_LE(2 * m.m_nAmount, n) << what;
        if (i > 0) {
            // Two neighbouring moves of one line would have been a single drag.
            const LineMove& prev = result.m_listMove[i - 1];
            EXPECT_FALSE(prev.m_bRow == m.m_bRow && prev.m_nIndex == m.m_nIndex) << what << " move " << i;
        }
    }
    return result.m_listMove;
}

}  // namespace

TEST(Solver, MoveConventionMatchesTheDrag) {
    // Row +1: the tile of column c goes to column c + 1 (right); column +1: row r to r + 1 (up).
    Board board = Board::Solved(4);
    ASSERT_TRUE(Solver::ApplyMove(board, {true, 1, 1}));
    EXPECT_EQ(board.At(1, 1), board.Cell(1, 0));
    // The turn wraps round: the tile pushed off the last column comes back in at column 0.
    EXPECT_EQ(board.At(1, 0), board.Cell(1, 3));
    board = Board::Solved(4);
    ASSERT_TRUE(Solver::ApplyMove(board, {false, 2, 1}));
    EXPECT_EQ(board.At(1, 2), board.Cell(0, 2));
    EXPECT_EQ(board.At(0, 2), board.Cell(3, 2));

    // The same as the release rotation, and the opposite of the shuffle's rotation.
    for (int32_t amount = -5; amount <= 5; ++amount)
        for (bool bRow : {true, false}) {
            // Three copies of one scrambled board are turned by three different functions and must
            // agree.
            Board moved = Scrambled(5, 7);
            Board released = moved;
            Board sliced = moved;
            ASSERT_TRUE(Solver::ApplyMove(moved, {bRow, 3, amount}));
            // RotateLine takes the row flag in the opposite sense, hence !bRow, while
            // SliceRowOrCol takes the same flag but the negated amount.
            BoardLogic::RotateLine(released, !bRow, 3, amount);
            BoardLogic::SliceRowOrCol(sliced, bRow, 3, -amount);
            EXPECT_EQ(moved, sliced) << bRow << " " << amount;
            // A whole turn of 5 cells is compared only between ApplyMove and SliceRowOrCol.
            if (std::abs(amount) != 5) {
                EXPECT_EQ(moved, released) << bRow << " " << amount;
            }
        }
}

TEST(Solver, ApplyMoveRejectsMovesOutsideTheBoard) {
    Board board = Scrambled(4, 3);
    const Board before = board;
    EXPECT_FALSE(Solver::ApplyMove(board, {true, 4, 1}));
    EXPECT_FALSE(Solver::ApplyMove(board, {false, -1, 1}));
    // A refused move must leave the board as it was.
    EXPECT_EQ(board, before);
    Board none;
    EXPECT_FALSE(Solver::ApplyMove(none, {true, 0, 1}));
    // One bad move makes the whole list fail, even though the first move is valid.
    EXPECT_FALSE(Solver::ApplyMoves(board, {{true, 0, 1}, {true, 9, 1}}));
}

TEST(Solver, MergeMovesJoinsOneLineAcrossParallelLines) {
    struct Case {
        std::vector<LineMove> in;
        std::vector<LineMove> expected;
    };
    // Turns of parallel lines commute, so row 1 joins across row 2, but a column in between blocks
    // it. Amounts wrap modulo 4: 3 becomes -1, -2 becomes 2, and 4 becomes 0 and is dropped. In
    // the last case the row 2 turns cancel first, which brings the two column 1 turns together as
    // one turn of 2.
    const Case cases[] = {
        {{{true, 1, 1}, {true, 2, 1}, {true, 1, 1}}, {{true, 1, 2}, {true, 2, 1}}},
        {{{true, 1, 1}, {false, 0, 1}, {true, 1, -1}}, {{true, 1, 1}, {false, 0, 1}, {true, 1, -1}}},
        {{{true, 0, 3}}, {{true, 0, -1}}},
        {{{true, 0, 2}, {true, 0, -2}}, {}},
        {{{false, 3, -2}}, {{false, 3, 2}}},
        {{{true, 0, 4}, {false, 1, 0}}, {}},
        {{{false, 1, 1}, {true, 2, 1}, {true, 2, -1}, {false, 1, 1}}, {{false, 1, 2}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Solver::MergeMoves(c.in, 4), c.expected);
    // Amounts count as given, without a board size to wrap them: 3 + 2 = 5.
    EXPECT_EQ(Solver::CountCellShifts({{true, 0, -3}, {false, 2, 2}}), 5);
}

TEST(Solver, SolvedBoardNeedsNoMoves) {
    for (int32_t n = 1; n <= 8; ++n) {
        const SolveResult result = Solver::Solve(Board::Solved(n));
        EXPECT_EQ(result.m_status, SOLVE_STATUS::SOLVED) << n;
        EXPECT_TRUE(result.m_listMove.empty()) << n;
    }
}

TEST(Solver, SolvesSeededScramblesOfEverySize) {
    for (int32_t n = 3; n <= 8; ++n) {
        size_t nWorst = 0;
        for (uint32_t seed = 1; seed <= 25; ++seed) {
            const auto moves = ExpectSolves(Scrambled(n, seed * 31 + static_cast<uint32_t>(n)),
                                            "N " + std::to_string(n) + " seed " + std::to_string(seed));
            nWorst = std::max(nWorst, moves.size());
        }
        // The game plays these as drags within 30 N + 30 seconds.
        EXPECT_LT(nWorst, static_cast<size_t>(20 * n)) << n;
    }
}

// 5 x 5 is solved in stages from the views of the torus: about 36 one-cell shifts on average (the
// block solver before it took about 66).
TEST(Solver, FiveByFiveMeanOneCellShiftsOnSeededScrambles) {
    double fSum = 0;
    constexpr uint32_t SCRAMBLES = 20;
    for (uint32_t seed = 1; seed <= SCRAMBLES; ++seed)
        fSum += Solver::CountCellShifts(ExpectSolves(Scrambled(5, seed * 17 + 5), "seed " + std::to_string(seed)));
    EXPECT_LE(fSum / SCRAMBLES, 40.0);
}

TEST(Solver, ThreeByThreeIsOptimal) {
    Solver::Prepare3x3Table();
    size_t nTotal = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        const auto moves = ExpectSolves(Scrambled(3, seed), "seed " + std::to_string(seed));
        EXPECT_LE(Solver::CountCellShifts(moves), 8) << seed;
        nTotal += static_cast<size_t>(Solver::CountCellShifts(moves));
    }
    // The mean over all reachable arrangements is 6.10; a scramble sample lands near it.
    EXPECT_NEAR(static_cast<double>(nTotal) / 300.0, 6.1, 0.3);

    // One move away is solved in one move, the inverse one.
    Board board = Board::Solved(3);
    ASSERT_TRUE(Solver::ApplyMove(board, {false, 2, 1}));
    const SolveResult result = Solver::Solve(board);
    ASSERT_EQ(result.m_listMove.size(), 1u);
    EXPECT_EQ(result.m_listMove[0], (LineMove{false, 2, -1}));
}

TEST(Solver, EvenSizesSolveEveryArrangement) {
    // On even N a single turn is odd, so any arrangement, also an odd one, can be solved.
    for (int32_t n : {2, 4, 6, 8})
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            const Board board = RandomArrangement(n, seed);
            ExpectSolves(board, "N " + std::to_string(n) + " seed " + std::to_string(seed));
        }
    Board swapped = Board::Solved(6);
    // Swapping a single pair turns the even solved board into an odd one.
    std::swap(swapped.m_listHome[0], swapped.m_listHome[35]);
    ASSERT_TRUE(Solver::IsOddArrangement(swapped));
    ExpectSolves(swapped, "swapped pair");
}

TEST(Solver, OddArrangementOnOddSizeIsUnreachable) {
    for (int32_t n : {3, 5, 7}) {
        Board board = Scrambled(n, 11);
        // A line turn on odd N is a cycle of odd length, which is an even permutation, so turns
        // alone can never undo one swapped pair.
        std::swap(board.m_listHome[0], board.m_listHome[1]);
        ASSERT_TRUE(Solver::IsOddArrangement(board));
        const SolveResult result = Solver::Solve(board);
        EXPECT_EQ(result.m_status, SOLVE_STATUS::UNREACHABLE) << n;
        EXPECT_TRUE(result.m_listMove.empty()) << n;
        // Even random arrangements of odd sizes are all reachable.
        Board even = RandomArrangement(n, 5);
        if (Solver::IsOddArrangement(even)) std::swap(even.m_listHome[0], even.m_listHome[1]);
        ExpectSolves(even, "even N " + std::to_string(n));
    }
}

TEST(Solver, InvalidBoardsAreReported) {
    Board duplicate = Board::Solved(4);
    duplicate.m_listHome[3] = 0;
    Board holed = Board::Solved(4);
    holed.m_listHome[5] = Board::EMPTY;
    Board outOfRange = Board::Solved(4);
    // Homes on 4 x 4 run from 0 to 15, so 16 is the first value out of range.
    outOfRange.m_listHome[5] = 16;
    Board wrongSize = Board::Solved(4);
    wrongSize.m_listHome.pop_back();
    // Solved and well formed, so its size alone must get it refused.
    Board tooBig = Board::Solved(Solver::MAX_SIZE + 1);
    for (const Board& board : {duplicate, holed, outOfRange, wrongSize, Board{}, tooBig}) {
        const SolveResult result = Solver::Solve(board);
        EXPECT_EQ(result.m_status, SOLVE_STATUS::INVALID_BOARD);
        EXPECT_TRUE(result.m_listMove.empty());
    }
}

TEST(Solver, ThreeByThreeMatchesBreadthFirstSearch) {
    // Every reachable arrangement's distance in one-cell turns, found here with the move alone.
    std::unordered_map<uint64_t, int32_t> distance;
    // Nine homes of 0 to 8 at four bits each fill 36 bits, so different boards never share a key.
    auto key = [](const Board& board) {
        uint64_t k = 0;
        for (int32_t home : board.m_listHome) k = k << 4 | static_cast<uint64_t>(home);
        return k;
    };
    std::vector<Board> queue = {Board::Solved(3)};
    distance[key(queue[0])] = 0;
    for (size_t head = 0; head < queue.size(); ++head) {
        // A copy, because push_back below may move the queue's storage and leave a reference
        // dangling.
        const Board board = queue[head];
        const int32_t d = distance[key(board)];
        for (bool bRow : {true, false})
            for (int32_t line = 0; line < 3; ++line)
                for (int32_t amount : {1, -1}) {
                    Board moved = board;
                    Solver::ApplyMove(moved, {bRow, line, amount});
                    // emplace succeeds only the first time a board is seen, and breadth-first
                    // order makes that first distance the shortest.
                    if (distance.emplace(key(moved), d + 1).second) queue.push_back(moved);
                }
    }
    // Half of 9! = 362880, the even arrangements.
    ASSERT_EQ(queue.size(), 181440u);
    // A spread over all of them (every distance from 1 to the farthest) and game scrambles.
    std::vector<Board> listCase;
    // Starts at 1 to skip the solved board; steps of 997 give 182 boards.
    for (size_t i = 1; i < queue.size(); i += 997) listCase.push_back(queue[i]);
    // The queue is in order of distance, so its last board is one of the farthest.
    listCase.push_back(queue.back());
    for (uint32_t seed = 1; seed <= 40; ++seed) listCase.push_back(Scrambled(3, seed));
    for (const Board& board : listCase) {
        const auto moves = ExpectSolves(board, "3 x 3 case");
        EXPECT_EQ(Solver::CountCellShifts(moves), distance.at(key(board)));
    }
}

TEST(Solver, OneMoveAwayOfEverySize) {
    for (int32_t n = 3; n <= 8; ++n)
        for (const LineMove& move : {LineMove{true, 0, 1}, LineMove{false, n - 1, -1}, LineMove{true, n / 2, 2}}) {
            Board board = Board::Solved(n);
            ASSERT_TRUE(Solver::ApplyMove(board, move));
            const std::string what = "N " + std::to_string(n) + " amount " + std::to_string(move.m_nAmount);
            const auto moves = ExpectSolves(board, what);
            // The small boards are searched to the shortest: the one move undone.
            if (n <= 4) {
                ASSERT_EQ(moves.size(), 1u) << what;
                // Merging the answer with the move must leave nothing. This also accepts a wrapped
                // inverse: on N = 3 a turn of 2 is undone by 1, since 1 + 2 = 3 wraps to 0.
                EXPECT_EQ(Solver::MergeMoves({moves[0], move}, n), std::vector<LineMove>{}) << what;
            }
        }
}
