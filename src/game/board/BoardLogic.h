// The board's pure logic: geometry, line rotation, snapping, clone-tile placement, success count,
// score and countdown. Plain functions and small value types; the board dialog calls them and tests
// call them without an engine.
//
// Index
//   [Numbers]     fraction cut, half-up rounding, safe float-to-int
//   [Geometry]    grid <-> UI positions, wrap of one coordinate, clamp into the board
//   [Board]       N x N array of home cells, line rotations, shuffle
//   [Drag]        axis decision, motion direction and its memory, snap decision, release of a line
//   [Clone]       where a tile's clone tile goes
//   [Round]       success count, score, round time, countdown label
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/app/AppConst.h"

namespace BoardLogic {

// Dead zone, in screen pixels, before a drag picks its axis.
constexpr float MIN_DRAG_DSTN = 5.0f;
// Snap threshold: moving on, a tile snaps forward once 1 - ATTRACT_DSTN of a cell past a cell.
constexpr float ATTRACT_DSTN = 0.9f;
// Score rules, taken from the application constants.
constexpr int32_t MIN_SCORE_SUCCESS = AppConst::MinScoreSuccess;
constexpr int32_t SCORE_PER_SECOND = AppConst::ScorePerSecond;
constexpr int32_t MIN_SCORE_PASS = AppConst::MinScorePass;

// ---------------------------------------------------------------------------------------------
// [Numbers]

// value minus its fraction, cut toward zero (2.7 -> 2, -2.7 -> -2).
float CutFraction(float value);
// value with its fraction cut toward zero as an int; clamped to the int range, NaN gives 0.
int32_t CutToInt(float value);
// floor(value + 0.5) done as the board does it: add 0.5, step down once below zero unless whole,
// then cut toward zero. Halves round up (0.5 -> 1, -0.5 -> 0).
float FloorHalfUp(float value);

// ---------------------------------------------------------------------------------------------
// [Geometry]

// Grid position: x is the row (0 at the bottom), y the column (0 at the left).
struct GridPos {
    float x = 0;
    float y = 0;
    constexpr bool operator==(const GridPos&) const = default;
};

// Anchored position of a tile's bottom-left corner in the tile container; z is carried, not used.
struct UIPos {
    float x = 0;
    float y = 0;
    float z = 0;
    constexpr bool operator==(const UIPos&) const = default;
};

// (column x w, row x w, 0).
UIPos GridPos2UIPos(GridPos posGrid, float cubeWidth);
// Nearest cell: row = floor(v / w + 0.5), column = floor(u / w + 0.5); (0, 0) when w is 0.
GridPos UIPos2GridPos(UIPos posUI, float cubeWidth);
// The wrap of one coordinate c of a tile of side w in a container of width W: c < 0 gives c + W,
// else c + w > W gives c - W, else c. At most one correction.
float CheckPosition(float c, float fCubeWidth, float fParentWidth);
// Each coordinate clamped to [0, N - 1].
GridPos ClampGridPos(GridPos posGrid, int32_t nGridSize);

// ---------------------------------------------------------------------------------------------
// [Board]

// Which tile sits in which cell: m_listHome[row * N + col] is the home cell (row * N + col) of the
// tile there, or EMPTY.
struct Board {
    static constexpr int32_t EMPTY = -1;

    int32_t m_nSize = 0;
    std::vector<int32_t> m_listHome;

    // The solved N x N board (every tile at home); an empty board for N <= 0.
    static Board Solved(int32_t nSize);
    int32_t Cell(int32_t nRow, int32_t nCol) const { return nRow * m_nSize + nCol; }
    int32_t At(int32_t nRow, int32_t nCol) const { return m_listHome[static_cast<size_t>(Cell(nRow, nCol))]; }
    void Set(int32_t nRow, int32_t nCol, int32_t nHome) { m_listHome[static_cast<size_t>(Cell(nRow, nCol))] = nHome; }
    // N > 0 and N x N cells.
    bool HasCells() const;
    // Every tile at home and no empty cell.
    bool IsSolved() const;
    bool operator==(const Board&) const = default;
};

// Mathematical remainder in [0, n) (n > 0).
int32_t PositiveMod(int64_t value, int32_t n);

// The one line rotation: the tile at index k of row (bRow) or column nLine moves to index
// (k + nAmount) mod N, toward higher columns for a row, higher rows for a column. False (board
// unchanged) for a board without cells or a line index outside it.
bool TurnLine(Board& board, bool bRow, int32_t nLine, int64_t nAmount);
// Rotation used by the shuffle: cell k of the line receives the tile that was at (k + nMove) mod N,
// so a row turns toward lower columns and a column toward lower rows. A line index outside the
// board does nothing.
void SliceRowOrCol(Board& board, bool bSliceRow, int32_t nRowIndex, int32_t nMove);
// Rotation at a release: the tile at index k of the line moves to (k + nMoveStep) mod N (toward
// higher columns for a row, higher rows for a column). A step of 0 or of +-N leaves the array alone.
void RotateLine(Board& board, bool bVertical, int32_t nLine, int32_t nMoveStep);
// True for the line index i whose tile leaves the line at one end and re-enters at the other when
// the line turns by nMoveStep: those get the wrap correction before the slide.
bool IsWrapCandidate(int32_t i, int32_t nMoveStep, int32_t nGridSize);

// A uniform draw in [nMin, nMaxExclusive).
using RandomRange = std::function<int32_t(int32_t nMin, int32_t nMaxExclusive)>;
// Five passes; in each, for r = 0 .. N - 1, row r then column r turned by a draw in [0, N).
void UpsetCubes(Board& board, const RandomRange& random);
// UpsetCubes again while the result is solved, so that no round starts solved. A random source that
// keeps giving solved boards is given up on after nMaxTries, and one row is then turned by one cell.
// Returns the number of shuffles made.
int32_t ShuffleUntilUnsolved(Board& board, const RandomRange& random, int32_t nMaxTries = 64);

// ---------------------------------------------------------------------------------------------
// [Drag]

enum class MOVE_DIR : int32_t {
    NONE = 0,
    VERTICAL = 1,
    HORIZONTAL = 2,
};

// Axis of a drag from its travel (dx, dy) in pixels since the touch went down: vertical when
// |dy| > |dx| + MIN_DRAG_DSTN, horizontal when |dx| > |dy| + MIN_DRAG_DSTN, else none yet.
MOVE_DIR DecideMoveDir(float dx, float dy);
// Sign of a frame's motion along the drag axis: +1, -1 or 0.
int32_t SlitherDirOf(float fDelta);

// The last non-zero motion direction, kept through up to 3 frames without motion.
struct SlitherDirMemory {
    int32_t m_iLastSlitherDir = 0;
    int32_t m_iFrameCountLastSDir = 0;
    void Record(int32_t iDir, int32_t iFrameCount);
};

// The cell the selected tile snaps to, from its anchored position: the nearest cell, pushed one
// cell forward (or back) when the finger was still moving that way and the tile is at least
// 1 - ATTRACT_DSTN of a cell past the lower (or below the upper) cell. (0, 0) when w is 0.
GridPos DecideSelectCubeSlitherGrid(UIPos posAnchor, float fCubeWidth, bool bVertical, int32_t iSlitherDir);

// The snap of a released line, decided from the selected tile.
struct LineSnap {
    bool m_bSnap = false;  // false only for a board without geometry (w or N not positive)
    int32_t m_nStep = 0;   // cells the line turns by (positive: toward higher indices)
    float m_fShift = 0;    // whole board widths to add first to the axis coordinate of every tile of the line
};
// posGridTouch is the selected tile's cell when the drag began. A line dragged more than N cells
// away is first brought back by whole board widths to within half a board of where it began, so
// every release snaps.
LineSnap DecideLineSnap(UIPos posAnchor, GridPos posGridTouch, float fCubeWidth, int32_t nGridSize, bool bVertical,
                        int32_t iSlitherDir);

// A whole release of one line worked out on the coordinates along its axis.
struct LineRelease {
    LineSnap m_snap;
    // Per index of the line before the release: the coordinate the tile starts its slide from
    // (after the shift and the wrap); empty for an empty cell.
    std::vector<std::optional<float>> m_listStartPos;
    // m_listOrder[j]: index (before the release) of the tile that now sits at index j. Index j slides
    // to the coordinate j x w.
    std::vector<int32_t> m_listOrder;
};
// listAxisPos: the axis coordinate of the tile at each index of the line (empty for an empty cell);
// posAnchor: the selected tile's anchored position; posGridTouch: its cell when the drag began.
LineRelease ReleaseLine(const std::vector<std::optional<float>>& listAxisPos, UIPos posAnchor, GridPos posGridTouch,
                        float fCubeWidth, float fParentWidth, bool bVertical, int32_t iSlitherDir);

// ---------------------------------------------------------------------------------------------
// [Clone]

// Where a tile's clone tile goes, for a tile at (x, y) of side w in a container of width W.
struct ClonePlacement {
    bool m_bPark = false;  // true: park an existing clone at (x, y); never create one for that
    float x = 0;
    float y = 0;
    bool operator==(const ClonePlacement&) const = default;
};
// Tested in this order: x < 0, x + w > W, y < 0, y + w > W; otherwise parked at (W + 1, y).
ClonePlacement DecideClonePlacement(float x, float y, float fCubeWidth, float fParentWidth);

// ---------------------------------------------------------------------------------------------
// [Round]

// Tiles at home and cells in all; false (both 0) for a board without cells. Empty cells count in
// the total, never as right.
bool GetRightCubeAmount(const Board& board, int32_t& retRight, int32_t& retTotal);
bool IsGameSuccess(const Board& board);
// Won: 2000 + 50 x whole seconds left when the time used over all attempts is at most one attempt,
// else 1000 + T x 1000 / used. Lost: right x 1000 / total, 0 without cells.
int32_t CalcWonScore(float fTimeTotal, float fTimeLeft, int32_t nContinueCount);
int32_t CalcLostScore(const Board& board);
int32_t CalcFinalScore(bool bSuccess, float fTimeTotal, float fTimeLeft, int32_t nContinueCount, const Board& board);
// 30 x N + 30 seconds.
float GetTotalTime(int32_t nGridSize);

// What the countdown label shows.
struct TimeShow {
    int32_t m_nSeconds = 0;
    bool m_bRed = false;  // red from 30 down, white above
    bool operator==(const TimeShow&) const = default;
};
// Whole seconds left plus one; none when that is below 0 (the label keeps its last text).
std::optional<TimeShow> UpdateTimeShow(float fTimeLeft);
// Whole seconds as "m:ss" (59.9 -> "0:59", 754 -> "12:34"); below 0 or NaN as "0:00".
std::string FormatClock(float fSeconds);
// Seconds until the shown time changes next, a hair past the change: the countdown's label (and
// the round's end a second past 0) as the time left runs down; the clock of the time used as it
// runs up. One second for a value that is not a number.
float SecondsToNextTimeShow(float fTimeLeft);
float SecondsToNextClock(float fSecondsUsed);

}  // namespace BoardLogic
