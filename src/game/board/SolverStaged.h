// Staged search for 5 x 5 boards, in one-cell shifts.
//
// The 4 x 4 block at the bottom left is solved in stages (2 x 2, 2 x 3, 3 x 3, 3 x 4, 4 x 4), each by
// iterative deepening over one-cell turns with the tiles of the earlier stages counted in the bound.
// The bound is the largest of the exact counts for every group of four tiles inside the stage's
// block shaped as a 2 x 2 square, a 1 x 4 line, the corners of a 3 x 3 square or an L of three
// plus one, from four tables of all placements of four tiles (390,625 entries, one byte each). What then remains lies in the top row and the right column (nine cells): a third table
// holds the fewest one-cell shifts for each of their 181,440 arrangements, counted over turns of
// those two lines and the three-tile cycles that leave the block in place.
//
// The board is solved from all 50 views (moved round the torus, turned over its diagonal), a stage
// at a time: after each stage only the views with the fewest moves so far plus the bound of what
// follows go on. Within a stage, every shortest solution (in the last two stages also those one
// turn longer) is weighed by that bound, or by the corner's count after the last stage. A budget of
// positions per solve keeps it within a tenth of a second.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "game/board/Solver.h"

namespace SolverStaged {

// Moves solving a 5 x 5 board with an even arrangement; INVALID_BOARD for anything else, NOT_FOUND
// if a stage gave up (not expected).
SolveResult Solve5(const BoardLogic::Board& board);

// The tables' counts, for checking them: the fewest one-cell shifts that bring the four tiles of the
// bottom-left 2 x 2 square home, and for a board with its bottom-left 4 x 4 block home, the
// corner's count (-1 for anything else).
int32_t SquareCount(const BoardLogic::Board& board);
int32_t CornerCount(const BoardLogic::Board& board);

// Builds the tables now (thread-safe, once); their size in bytes.
size_t Prepare5();
// Builds the tables ahead, a step of at most nPlacements arrangements at a time; true once ready.
// Never waits: while another thread is building, returns false at once.
bool Prepare5Step(int64_t nPlacements);
// Steps until ready or bStop is set (checked between steps); true once ready.
bool Prepare5Unless(const std::atomic<bool>& bStop, int64_t nPlacements);

}  // namespace SolverStaged
