/*
 * Holds the board's rules as plain functions without nodes or input. A Board lists the home index
 * of the tile in each cell, and shuffles and moves all go through TurnLine, which shifts one row
 * or column cyclically. While dragging, DecideMoveDir picks the axis and SlitherDirMemory keeps
 * the latest direction; on release, ReleaseLine uses DecideLineSnap to choose the target cell and
 * returns the start positions and new order of the line. The remaining functions derive the score
 * and the clock texts from the board and the times.
 */
#include "game/board/BoardLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace BoardLogic {

// ---------------------------------------------------------------------------------------------
// [Numbers]

float CutFraction(float value) { return std::trunc(value); }

int32_t CutToInt(float value) {
    // Casting NaN or an out-of-range float to int32_t is undefined behaviour, so NaN becomes 0 and
    // large values stop at the nearest limit.
    if (std::isnan(value)) return 0;
    const float fTruncated = std::trunc(value);
    // 2^31 is exactly representable; anything at or beyond it does not fit.
    if (fTruncated >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (fTruncated <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(fTruncated);
}

float FloorHalfUp(float value) {
    float a = value + 0.5f;
    // Truncation goes towards zero, so a negative fraction is lowered by one first: -0.7 becomes
    // -0.2, then -1.2, then -1. A half goes up: -0.5 gives 0.
    if (a < 0 && a != CutFraction(a)) a = a - 1.0f;
    return CutFraction(a);
}

// ---------------------------------------------------------------------------------------------
// [Geometry]

UIPos GridPos2UIPos(GridPos posGrid, float cubeWidth) { return {posGrid.y * cubeWidth, posGrid.x * cubeWidth, 0}; }

// The axes swap here: a grid position's x is the row, taken from the UI's y, and its y is the
// column.
GridPos UIPos2GridPos(UIPos posUI, float cubeWidth) {
    if (cubeWidth == 0) return {0, 0};
    return {FloorHalfUp(posUI.y / cubeWidth), FloorHalfUp(posUI.x / cubeWidth)};
}

// Takes off or adds one board width at most, so the position must already be within a board of its
// place.
float CheckPosition(float c, float fCubeWidth, float fParentWidth) {
    if (c < 0) return c + fParentWidth;
    if (c + fCubeWidth > fParentWidth) return c - fParentWidth;
    return c;
}

GridPos ClampGridPos(GridPos posGrid, int32_t nGridSize) {
    const float fMax = static_cast<float>(nGridSize - 1);
    auto clamp = [fMax](float v) { return v < 0 ? 0.0f : (v > fMax ? fMax : v); };
    return {clamp(posGrid.x), clamp(posGrid.y)};
}

// ---------------------------------------------------------------------------------------------
// [Board]

Board Board::Solved(int32_t nSize) {
    Board board;
    if (nSize <= 0) return board;
    board.m_nSize = nSize;
    board.m_listHome.resize(static_cast<size_t>(nSize) * static_cast<size_t>(nSize));
    for (size_t i = 0; i < board.m_listHome.size(); ++i) board.m_listHome[i] = static_cast<int32_t>(i);
    return board;
}

// Guards the cell access in the other functions: a board whose list does not match its size counts
// as having no cells, and is then neither solved nor turned.
bool Board::HasCells() const {
    return m_nSize > 0 && m_listHome.size() == static_cast<size_t>(m_nSize) * static_cast<size_t>(m_nSize);
}

bool Board::IsSolved() const {
    if (!HasCells()) return false;
    for (size_t i = 0; i < m_listHome.size(); ++i)
        if (m_listHome[i] != static_cast<int32_t>(i)) return false;
    return true;
}

// The remainder in C++ takes the sign of the value, so -1 % 3 is -1 and becomes 2 here. n must be
// positive.
int32_t PositiveMod(int64_t value, int32_t n) {
    const int64_t r = value % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}

// Positive amounts move tiles towards higher indices. The line is copied first because writing in
// place would overwrite tiles still to be read: a, b, c turned by 1 becomes c, a, b. Whole turns
// change nothing but still return true; false means no cells or a line outside the board.
bool TurnLine(Board& board, bool bRow, int32_t nLine, int64_t nAmount) {
    if (!board.HasCells() || nLine < 0 || nLine >= board.m_nSize) return false;
    const int32_t n = board.m_nSize;
    const int32_t nShift = PositiveMod(nAmount, n);
    if (nShift == 0) return true;
    std::vector<int32_t> line(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) line[static_cast<size_t>(k)] = bRow ? board.At(nLine, k) : board.At(k, nLine);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t nHome = line[static_cast<size_t>(PositiveMod(static_cast<int64_t>(k) - nShift, n))];
        if (bRow) board.Set(nLine, k, nHome);
        else board.Set(k, nLine, nHome);
    }
    return true;
}

void SliceRowOrCol(Board& board, bool bSliceRow, int32_t nRowIndex, int32_t nMove) {
    // Cell k receives the tile from k + nMove: the tiles move by -nMove.
    TurnLine(board, bSliceRow, nRowIndex, -static_cast<int64_t>(nMove));
}

// A vertical line is a column, hence the negated flag; unlike SliceRowOrCol, the step keeps its
// sign.
void RotateLine(Board& board, bool bVertical, int32_t nLine, int32_t nMoveStep) {
    TurnLine(board, !bVertical, nLine, nMoveStep);
}

// Tells whether tile i would leave the board after the step: on size 3, tile 2 for step 1 and tile
// 0 for step -1. The 64-bit step keeps the negation from overflowing.
bool IsWrapCandidate(int32_t i, int32_t nMoveStep, int32_t nGridSize) {
    const int64_t step = nMoveStep;
    return (step > 0 && i + step >= nGridSize) || (step < 0 && i < -step);
}

void UpsetCubes(Board& board, const RandomRange& random) {
    if (!board.HasCells() || !random) return;
    const int32_t n = board.m_nSize;
    for (int32_t pass = 0; pass < 5; ++pass) {
        for (int32_t r = 0; r < n; ++r) {
            // Only legal turns are used, so the shuffled board can always be solved. TurnLine
            // reduces the amount, so a draw equal to n would count as no turn.
            SliceRowOrCol(board, true, r, random(0, n));
            SliceRowOrCol(board, false, r, random(0, n));
        }
    }
}

int32_t ShuffleUntilUnsolved(Board& board, const RandomRange& random, int32_t nMaxTries) {
    if (!board.HasCells()) return 0;
    int32_t nShuffles = 0;
    do {
        UpsetCubes(board, random);
        ++nShuffles;
    } while (board.IsSolved() && nShuffles < nMaxTries);
    // If all tries ended solved, one row turn breaks the order on any board larger than one cell.
    if (board.IsSolved()) SliceRowOrCol(board, true, 0, 1);
    return nShuffles;
}

// ---------------------------------------------------------------------------------------------
// [Drag]

MOVE_DIR DecideMoveDir(float dx, float dy) {
    if (dx == 0 && dy == 0) return MOVE_DIR::NONE;
    const float ax = std::fabs(dx);
    const float ay = std::fabs(dy);
    // One axis must lead the other by more than MIN_DRAG_DSTN, so a near-diagonal drag stays
    // undecided however long it is.
    if (ay > ax + MIN_DRAG_DSTN) return MOVE_DIR::VERTICAL;
    if (ax > ay + MIN_DRAG_DSTN) return MOVE_DIR::HORIZONTAL;
    return MOVE_DIR::NONE;
}

int32_t SlitherDirOf(float fDelta) { return fDelta > 0 ? 1 : (fDelta < 0 ? -1 : 0); }

void SlitherDirMemory::Record(int32_t iDir, int32_t iFrameCount) {
    if (iDir != 0) {
        m_iLastSlitherDir = iDir;
        // A direction outlives short stops: after motion on frame 10, a still frame 13 keeps it
        // and a still frame 14 clears it.
        m_iFrameCountLastSDir = iFrameCount;
    } else if (iFrameCount - m_iFrameCountLastSDir > 3) {
        m_iFrameCountLastSDir = iFrameCount;
        m_iLastSlitherDir = 0;
    }
}

GridPos DecideSelectCubeSlitherGrid(UIPos posAnchor, float fCubeWidth, bool bVertical, int32_t iSlitherDir) {
    if (fCubeWidth == 0) return {0, 0};
    GridPos g = UIPos2GridPos(posAnchor, fCubeWidth);
    const float c = (bVertical ? posAnchor.y : posAnchor.x) / fCubeWidth;
    const float f = c - CutFraction(c);
    float& fAxis = bVertical ? g.x : g.y;
    // The nearest cell from the same quotient as the pull below (c + 0.5 may round up to the next
    // cell while f is still short of a half, and the pull would add one more cell).
    const float fFloor = std::floor(c);
    fAxis = fFloor + (c - fFloor >= 0.5f ? 1.0f : 0.0f);
    // Motion pulls the line on to the next cell before it is halfway, once that cell is within
    // ATTRACT_DSTN: at c = 2.4 the nearest cell is 2, but the pull gives 3 if ATTRACT_DSTN is
    // above 0.6. The next line mirrors this for motion the other way.
    if (iSlitherDir > 0 && f < 0.5f && f + ATTRACT_DSTN >= 1.0f) fAxis += 1.0f;
    if (iSlitherDir < 0 && f >= 0.5f && f - ATTRACT_DSTN <= 0.0f) fAxis -= 1.0f;
    return g;
}

namespace {
int32_t SnapStep(UIPos posAnchor, GridPos posGridTouch, float fCubeWidth, bool bVertical, int32_t iSlitherDir) {
    const GridPos t = DecideSelectCubeSlitherGrid(posAnchor, fCubeWidth, bVertical, iSlitherDir);
    return bVertical ? CutToInt(t.x - posGridTouch.x) : CutToInt(t.y - posGridTouch.y);
}
}  // namespace

LineSnap DecideLineSnap(UIPos posAnchor, GridPos posGridTouch, float fCubeWidth, int32_t nGridSize, bool bVertical,
                        int32_t iSlitherDir) {
    LineSnap snap;
    // Written as a negated comparison so that a NaN width is refused too.
    if (!(fCubeWidth > 0) || nGridSize <= 0) return snap;
    snap.m_bSnap = true;
    snap.m_nStep = SnapStep(posAnchor, posGridTouch, fCubeWidth, bVertical, iSlitherDir);
    if (std::llabs(static_cast<int64_t>(snap.m_nStep)) <= nGridSize) return snap;
    // Dragged round the board more than once: take whole board widths off so the line lies within
    // half a board of where the drag began, then decide again from there.
    const float fBoard = fCubeWidth * static_cast<float>(nGridSize);
    const float fStart = (bVertical ? posGridTouch.x : posGridTouch.y) * fCubeWidth;
    float& fAxis = bVertical ? posAnchor.y : posAnchor.x;
    // With cells 100 wide on size 3, a line begun at cell 0 and dragged to 700 has step 7. 700 /
    // 300 rounds to 2 turns, the shift is -600, and the second decision at 100 gives step 1.
    const float fTurns = FloorHalfUp((fAxis - fStart) / fBoard);
    snap.m_fShift = -fTurns * fBoard;
    fAxis += snap.m_fShift;
    snap.m_nStep = SnapStep(posAnchor, posGridTouch, fCubeWidth, bVertical, iSlitherDir);
    if (std::llabs(static_cast<int64_t>(snap.m_nStep)) > nGridSize)
        snap.m_bSnap = false;  // only for positions beyond float precision
    return snap;
}

// Each entry of listAxisPos is the current position of one tile along the drag axis, in line
// order; an empty entry keeps its slot. Without a snap, positions and order come back unchanged.
LineRelease ReleaseLine(const std::vector<std::optional<float>>& listAxisPos, UIPos posAnchor, GridPos posGridTouch,
                        float fCubeWidth, float fParentWidth, bool bVertical, int32_t iSlitherDir) {
    const int32_t n = static_cast<int32_t>(listAxisPos.size());
    LineRelease release;
    release.m_listStartPos = listAxisPos;
    release.m_listOrder.resize(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) release.m_listOrder[static_cast<size_t>(j)] = j;
    release.m_snap = DecideLineSnap(posAnchor, posGridTouch, fCubeWidth, n, bVertical, iSlitherDir);
    if (!release.m_snap.m_bSnap) return release;
    const int32_t nStep = release.m_snap.m_nStep;
    // Whole turns come off before the wrap below, because CheckPosition corrects by a single board
    // width.
    for (auto& pos : release.m_listStartPos)
        if (pos) *pos += release.m_snap.m_fShift;
    if (nStep == 0 || std::llabs(static_cast<int64_t>(nStep)) == n) return release;
    for (int32_t i = 0; i < n; ++i) {
        auto& pos = release.m_listStartPos[static_cast<size_t>(i)];
        // A tile leaving the board starts its slide from the opposite side: on a board 300 wide
        // with cells of 100, one at 280 moving up by a cell starts at -20 and slides into cell 0.
        if (pos && IsWrapCandidate(i, nStep, n)) *pos = CheckPosition(*pos, fCubeWidth, fParentWidth);
    }
    // Slot j names the old index of the tile that ends there, the same shift as TurnLine: size 3
    // and step 1 give 2, 0, 1.
    for (int32_t j = 0; j < n; ++j)
        release.m_listOrder[static_cast<size_t>(j)] = PositiveMod(j - PositiveMod(nStep, n), n);
    return release;
}

// ---------------------------------------------------------------------------------------------
// [Clone]

ClonePlacement DecideClonePlacement(float x, float y, float fCubeWidth, float fParentWidth) {
    if (x < 0) return {false, x + fParentWidth, y};
    if (x + fCubeWidth > fParentWidth) return {false, x - fParentWidth, y};
    if (y < 0) return {false, x, y + fParentWidth};
    if (y + fCubeWidth > fParentWidth) return {false, x, y - fParentWidth};
    return {true, fParentWidth + 1, y};
}

// ---------------------------------------------------------------------------------------------
// [Round]

bool GetRightCubeAmount(const Board& board, int32_t& retRight, int32_t& retTotal) {
    retRight = 0;
    retTotal = 0;
    if (!board.HasCells()) return false;
    retTotal = board.m_nSize * board.m_nSize;
    for (size_t i = 0; i < board.m_listHome.size(); ++i)
        if (board.m_listHome[i] == static_cast<int32_t>(i)) ++retRight;
    return true;
}

bool IsGameSuccess(const Board& board) {
    int32_t nRight = 0;
    int32_t nTotal = 0;
    return GetRightCubeAmount(board, nRight, nTotal) && nRight == nTotal;
}

// Within one countdown's worth of time, each whole second left earns points. Beyond it the bonus
// shrinks with the time used: a total of 120 with one continue and 60 left uses 180, adding 666 to
// MIN_SCORE_PASS.
int32_t CalcWonScore(float fTimeTotal, float fTimeLeft, int32_t nContinueCount) {
    const float fUsed = static_cast<float>(nContinueCount) * fTimeTotal + (fTimeTotal - fTimeLeft);
    if (fUsed <= fTimeTotal)
        return CutToInt(static_cast<float>(MIN_SCORE_SUCCESS) +
                        static_cast<float>(SCORE_PER_SECOND) * CutFraction(fTimeLeft));
    if (!(fUsed > 0)) return MIN_SCORE_PASS;  // only with a negative round time: no division by zero
    return CutToInt(static_cast<float>(MIN_SCORE_PASS) + CutFraction(fTimeTotal * 1000.0f / fUsed));
}

int32_t CalcLostScore(const Board& board) {
    int32_t nRight = 0;
    int32_t nTotal = 0;
    if (!GetRightCubeAmount(board, nRight, nTotal) || nTotal == 0) return 0;
    // Thousandths of the tiles in place, rounded down: 4 of 9 give 444.
    return nRight * 1000 / nTotal;
}

int32_t CalcFinalScore(bool bSuccess, float fTimeTotal, float fTimeLeft, int32_t nContinueCount, const Board& board) {
    return bSuccess ? CalcWonScore(fTimeTotal, fTimeLeft, nContinueCount) : CalcLostScore(board);
}

float GetTotalTime(int32_t nGridSize) { return 30.0f * static_cast<float>(nGridSize) + 30.0f; }

std::optional<TimeShow> UpdateTimeShow(float fTimeLeft) {
    // Added in 64 bits because CutToInt can return the largest int32_t. The label runs one ahead
    // of the whole seconds: 29.5 shows 30 and sets the flag, 30.0 shows 31 without it, and from -2
    // down nothing is shown.
    const int64_t n = static_cast<int64_t>(CutToInt(fTimeLeft)) + 1;
    if (n < 0) return std::nullopt;
    const int32_t nSeconds =
        n > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(n);
    return TimeShow{nSeconds, nSeconds <= 30};
}

std::string FormatClock(float fSeconds) {
    // Negative times and NaN read "0:00", and minutes are not capped: 3600 gives "60:00".
    const int32_t nSeconds = std::max(CutToInt(fSeconds), 0);
    const int32_t nRest = nSeconds % 60;
    return std::to_string(nSeconds / 60) + (nRest < 10 ? ":0" : ":") + std::to_string(nRest);
}

namespace {
// At exactly 29.0 the countdown label still shows 30, so a wait ending on the whole second would
// find it unchanged; this small extra carries it past.
constexpr float PAST_THE_CHANGE = 1e-3f;
}

float SecondsToNextTimeShow(float fTimeLeft) {
    if (!std::isfinite(fTimeLeft)) return 1;
    // Whole seconds plus one: the label shows 1 from just below 1 s down to -1 s.
    if (fTimeLeft < 1) return fTimeLeft + 1 + PAST_THE_CHANGE;
    return fTimeLeft - std::floor(fTimeLeft) + PAST_THE_CHANGE;
}

float SecondsToNextClock(float fSecondsUsed) {
    if (!std::isfinite(fSecondsUsed)) return 1;
    if (fSecondsUsed < 0) return -fSecondsUsed + PAST_THE_CHANGE;  // "0:00" until it reaches 0
    // The used time counts up, so the wait runs to the next whole second: 12.25 gives 0.751.
    return std::floor(fSecondsUsed) + 1 - fSecondsUsed + PAST_THE_CHANGE;
}

}  // namespace BoardLogic
