// Finds line moves that bring every tile of a board home.
//
// A move turns one whole row or column cyclically: a row move of +k carries every tile of the row k
// columns toward higher column numbers (to the right), a column move of +k carries every tile of the
// column k rows toward higher row numbers (upwards, row 0 being the bottom row). These are the
// directions of the game's drags.
//
// 3 x 3 boards are solved optimally in one-cell moves from a table of all 181,440 reachable
// arrangements, built on first use (or ahead, PrepareTablesStep). 4 x 4 boards by iterative deepening on one-cell shifts plus
// drags, bounded by a pattern table (SolverSearch.h) and a node budget. Larger boards are solved by growing a solved block from the
// bottom-left corner one tile at a time, each tile brought in by the shortest sequence of moves that
// keeps the block in place, and finishing the last rows and columns with three-tile cycles (a row
// move, a column move and both moves back move exactly three tiles); the board is solved that way
// from a few views (turned over its diagonal, moved round) and the shortest solution is kept.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/board/BoardLogic.h"

struct LineMove {
    bool m_bRow = true;     // a row (else a column)
    int32_t m_nIndex = 0;   // which row or column
    int32_t m_nAmount = 0;  // cells; positive toward higher column (row) numbers
    bool operator==(const LineMove&) const = default;
};

enum class SOLVE_STATUS : int32_t {
    SOLVED = 0,         // the moves solve the board
    INVALID_BOARD = 1,  // not an N x N arrangement of every tile exactly once
    UNREACHABLE = 2,    // no sequence of row and column turns solves it (odd arrangement on odd N)
    NOT_FOUND = 3,      // the search gave up; not expected for N from 2 to 8
};

struct SolveResult {
    SOLVE_STATUS m_status = SOLVE_STATUS::INVALID_BOARD;
    std::vector<LineMove> m_listMove;
    bool IsSolved() const { return m_status == SOLVE_STATUS::SOLVED; }
};

class Solver {
public:
    static constexpr int32_t MAX_SIZE = 16;

    // Moves that solve the board (empty for a solved board), consecutive moves of one line merged
    // and each amount within (-N/2, N/2].
    static SolveResult Solve(const BoardLogic::Board& board);
    // Turns one line of the board; false (board unchanged) for a board without cells or an index
    // outside it.
    static bool ApplyMove(BoardLogic::Board& board, const LineMove& move);
    // Applies every move in order; false if one of them does not fit the board.
    static bool ApplyMoves(BoardLogic::Board& board, const std::vector<LineMove>& listMove);
    // True for an N x N board holding every home cell exactly once.
    static bool IsValidBoard(const BoardLogic::Board& board);
    // True when the arrangement is an odd permutation of the tiles.
    static bool IsOddArrangement(const BoardLogic::Board& board);
    // Drops zero moves, merges moves of one line that are separated only by moves of parallel lines
    // (they commute), and brings each amount into (-N/2, N/2].
    static std::vector<LineMove> MergeMoves(const std::vector<LineMove>& listMove, int32_t nGridSize);
    // The moves counted as one-cell shifts: the sum of |amount|.
    static int32_t CountCellShifts(const std::vector<LineMove>& listMove);
    // Builds the 3 x 3 table now rather than at the first 3 x 3 solve (thread-safe, once).
    static void Prepare3x3Table();
    // Builds every table now (3 x 3, 4 x 4 and 5 x 5; thread-safe, once); their size in bytes.
    static size_t PrepareTables();
    // Builds ahead, a step at a time, the table that solving a board of this size needs (the 4 x 4
    // table in steps of at most nPlacements, the 3 x 3 one whole): true once it is ready or when
    // none is needed. Never waits for another thread; 0 only asks.
    static bool PrepareTablesStep(int32_t nGridSize, int64_t nPlacements);
    // The same, step after step, until ready or bStop is set (for a thread of its own).
    static bool PrepareTablesUnless(int32_t nGridSize, const std::atomic<bool>& bStop, int64_t nPlacements);
};
