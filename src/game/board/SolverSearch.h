// Iterative-deepening search (IDA*) for 4 x 4 boards, bounded below by a pattern table: the fewest
// moves that bring six tiles of a 2 x 3 block home, looked up for every place of the block on the
// torus and both orientations (32 lookups, the largest counts). The table holds the 5,765,760
// placements of the six tiles, one byte each, indexed by their cells four bits each (16 MB: an
// index is a few additions), and is built on first use or ahead in steps.
//
// Used by the solver for 4 x 4 boards with a node budget, and without a budget (optimal) by the
// solver benchmark as its reference.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "game/board/Solver.h"

namespace SolverSearch {

// What a move costs: one-cell shifts (a turn by k costs |k|), drags (any turn costs 1), or both
// added up.
enum class METRIC : int32_t {
    CELLS = 0,
    DRAGS = 1,
    BOTH = 2,
};

struct SearchResult {
    SolveResult m_result;   // NOT_FOUND when the budget ran out before a solution
    bool m_bOptimal = false;  // every shorter bound was searched to the end
    int64_t m_nNodes = 0;     // positions expanded
};

// Moves solving a 4 x 4 board, shortest in the metric when nNodeBudget is negative (no limit). With a
// budget, the plain search gets part of it and greedier passes the rest, so the result may be longer
// than the shortest (m_bOptimal false). INVALID_BOARD for anything but a valid 4 x 4 board.
SearchResult Solve4(const BoardLogic::Board& board, METRIC metric, int64_t nNodeBudget);

// Builds the metric's table now (thread-safe, once); its size in bytes.
size_t Prepare4(METRIC metric);

// Builds the metric's table ahead, a step of at most nPlacements of its 5,765,760 at a time (each
// step a few milliseconds per 10,000); true once it is ready. A step never waits: while another
// thread is building, it returns false at once. A solve needing the table finishes the build.
bool Prepare4Step(METRIC metric, int64_t nPlacements);
// Builds the metric's table in steps of nPlacements until it is ready or bStop is set (checked
// between steps); true once ready. A solve needing the table meanwhile waits for it.
bool Prepare4Unless(METRIC metric, const std::atomic<bool>& bStop, int64_t nPlacements);

}  // namespace SolverSearch
