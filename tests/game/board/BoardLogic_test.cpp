/*
 * Checks the rules of a sliding-row tile board as plain function calls with no game running: pixel
 * and cell conversion, turning lines, shuffling, dragging and releasing a line, the wrap-around
 * clone, scoring and the countdown label. Most tests walk a table of hand-worked cases and stream
 * the inputs into the failure text, so a failing row can be identified. The drag tests build a row
 * of pixel positions, pass it to ReleaseLine and check the step, start positions and tile order it
 * returns. Line-turning tests start from a solved or seeded shuffled board and compare cell by
 * cell. The tests share only constants and two row builders, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <string>

#include "game/board/BoardLogic.h"

using namespace BoardLogic;

namespace {

// 4 x 4 board of the drag examples: w = 100, W = 400; row 1 holds A B C D at x = 0, 100, 200, 300.
constexpr float W4 = 400;
// The row examples rely on W4 being exactly 4 * w4; changing one of the two alone invalidates the
// expected wrap positions.
constexpr float w4 = 100;

// Entries are optional because a line may have empty cells. The index in the list is the tile's
// column before the drag, whatever its position is now.
std::vector<std::optional<float>> RowAt(std::initializer_list<float> listX) {
    std::vector<std::optional<float>> list;
    for (float x : listX) list.emplace_back(x);
    return list;
}

// Row 1 of a solved 4 x 4 board dragged by fMove pixels.
std::vector<std::optional<float>> DraggedRow(float fMove) {
    // The positions are left unwrapped, as they are during a drag: fMove = 130 gives 130, 230,
    // 330, 430, the last one past the board's right edge at 400. Wrapping is left to ReleaseLine.
    return RowAt({0 + fMove, 100 + fMove, 200 + fMove, 300 + fMove});
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

TEST(BoardLogicGeometry, UIPos2GridPosRoundsHalvesUpAndFloorsNegatives) {
    // The expected GridPos lists the row first and the column second, the reverse of the pixel
    // order: x = 330, y = 430 gives {4, 3}. The third pixel coordinate has no influence.
    struct Case {
        UIPos pos;
        float w;
        GridPos expected;
    };
    // Halves round up on both sides of zero: 50 gives floor(0.5 + 0.5) = 1, -50 gives floor(-0.5 +
    // 0.5) = 0 and -60 gives floor(-0.1) = -1. Results are not limited to the board, and a cell
    // width of 0 yields {0, 0} instead of a division by zero.
    const Case cases[] = {
        {{50, 0, 0}, 100, {0, 1}},        {{49.9f, 0, 0}, 100, {0, 0}}, {{-50, 0, 0}, 100, {0, 0}},
        {{-60, -160, 0}, 100, {-2, -1}},  {{0, 50, 0}, 100, {1, 0}},    {{0, -50, 0}, 100, {0, 0}},
        {{0, -60, 0}, 100, {-1, 0}},      {{330, 430, 7}, 100, {4, 3}}, {{123, -456, 0}, 0, {0, 0}},
        {{-100, -200, 0}, 100, {-2, -1}}, {{-150, 0, 0}, 100, {0, -1}},
    };
    for (const Case& c : cases) {
        const GridPos g = UIPos2GridPos(c.pos, c.w);
        EXPECT_EQ(g, c.expected) << c.pos.x << "," << c.pos.y << " w " << c.w << " -> " << g.x << "," << g.y;
    }
}

TEST(BoardLogicGeometry, GridPos2UIPosPutsColumnOnXAndRowOnY) {
    EXPECT_EQ(GridPos2UIPos({2, 1}, 100), (UIPos{100, 200, 0}));
    EXPECT_EQ(GridPos2UIPos({0, 3}, 62.5f), (UIPos{187.5f, 0, 0}));
    // The round trip also covers cells one step outside the board. A width of 87.5 is exact in
    // binary, so these products and quotients are exact and can be compared with EXPECT_EQ.
    for (int r = -1; r <= 8; ++r)
        for (int c = -1; c <= 8; ++c) {
            const GridPos g{static_cast<float>(r), static_cast<float>(c)};
            EXPECT_EQ(UIPos2GridPos(GridPos2UIPos(g, 87.5f), 87.5f), g);
        }
}

TEST(BoardLogicGeometry, CheckPositionWrapsAtMostOnce) {
    struct Case {
        float c;
        float expected;
    };
    // A tile that sticks out at either end moves by one board width: -30 + 400 = 370, and 330 -
    // 400 = -70 because 330 + 100 passes 400. At 300 the tile just fits and stays. Only one width
    // is ever applied, so -430 becomes -30, which is still outside.
    const Case cases[] = {{-30, 370}, {330, -70}, {300, 300}, {0, 0}, {-430, -30}, {750, 350}, {299.5f, 299.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CheckPosition(c.c, w4, W4), c.expected) << c.c;
}

TEST(BoardLogicGeometry, ClampGridPosKeepsCellsInsideTheBoard) {
    // Pixel -70 rounds to column -1 and 360 to column 4, so both ends need the clamp after the
    // conversion. Row and column are clamped separately, as {-3, 9} shows.
    EXPECT_EQ(ClampGridPos(UIPos2GridPos({-70, 100, 0}, 100), 4), (GridPos{1, 0}));
    EXPECT_EQ(ClampGridPos(UIPos2GridPos({360, 100, 0}, 100), 4), (GridPos{1, 3}));
    EXPECT_EQ(ClampGridPos({-3, 9}, 4), (GridPos{0, 3}));
    EXPECT_EQ(ClampGridPos({2, 1}, 4), (GridPos{2, 1}));
}

TEST(BoardLogicNumbers, CutsTowardZeroAndFloorsHalfUp) {
    EXPECT_EQ(CutToInt(2.7f), 2);
    EXPECT_EQ(CutToInt(-2.7f), -2);
    // Converting a float outside the int range is undefined behaviour in C++, so these cases pin
    // the defined results: the nearest int limit for huge values and 0 for NaN.
    EXPECT_EQ(CutToInt(1e20f), INT32_MAX);
    EXPECT_EQ(CutToInt(-1e20f), INT32_MIN);
    EXPECT_EQ(CutToInt(std::nanf("")), 0);
    EXPECT_FLOAT_EQ(FloorHalfUp(0.5f), 1);
    // Halves go up, not away from zero as with std::round, which would give -1 here and -2 for
    // -1.5.
    EXPECT_FLOAT_EQ(FloorHalfUp(-0.5f), 0);
    EXPECT_FLOAT_EQ(FloorHalfUp(-0.6f), -1);
    EXPECT_FLOAT_EQ(FloorHalfUp(-1.5f), -1);
    EXPECT_FLOAT_EQ(FloorHalfUp(2.49f), 2);
}

// ---------------------------------------------------------------------------------------------
// Board

TEST(BoardLogicBoard, SliceRowOrColTurnsTowardLowerIndices) {
    // Labels: the home index of each cell of a solved 4 x 4 board. Row 1 is A B C D = 4 5 6 7,
    // column 0 is A B C D = 0 4 8 12 (rows 0 to 3).
    Board board = Board::Solved(4);
    // A move of 1 takes each tile one index down and the first one to the end: 4 5 6 7 becomes 5 6
    // 7 4. The flag is true for a row and false for a column.
    SliceRowOrCol(board, true, 1, 1);
    EXPECT_EQ((std::vector<int32_t>{board.At(1, 0), board.At(1, 1), board.At(1, 2), board.At(1, 3)}),
              (std::vector<int32_t>{5, 6, 7, 4}));
    // The rows next to the turned one must keep their home indices, row * 4 + column.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(board.At(0, c), c);
        EXPECT_EQ(board.At(2, c), 8 + c);
    }

    board = Board::Solved(4);
    // Three steps toward lower indices equal one step toward higher ones, so the last tile, 12,
    // arrives at the top.
    SliceRowOrCol(board, false, 0, 3);
    EXPECT_EQ((std::vector<int32_t>{board.At(0, 0), board.At(1, 0), board.At(2, 0), board.At(3, 0)}),
              (std::vector<int32_t>{12, 0, 4, 8}));
    EXPECT_EQ(board.At(0, 1), 1);

    // A move of 0 and a line outside the board leave the board alone; negative moves stay inside.
    board = Board::Solved(4);
    SliceRowOrCol(board, true, 2, 0);
    SliceRowOrCol(board, true, 4, 1);
    SliceRowOrCol(board, false, -1, 1);
    EXPECT_TRUE(board.IsSolved());
    // Modulo 4, a move of -1 is a move of 3; both turn row 2 from 8 9 10 11 into 11 8 9 10.
    SliceRowOrCol(board, true, 2, -1);
    Board expected = Board::Solved(4);
    SliceRowOrCol(expected, true, 2, 3);
    EXPECT_EQ(board, expected);
}

// RotateLine runs opposite to SliceRowOrCol in two ways: a positive step moves tiles toward higher
// indices, and a true flag selects a column, not a row. Steps are taken modulo the size, so -3
// gives the same line as 1, and 4 or -4 change nothing.
TEST(BoardLogicBoard, RotateLineMovesTilesTowardHigherIndicesWithPositiveRemainder) {
    struct Case {
        bool bVertical;
        int32_t nStep;
        std::vector<int32_t> expected;  // the line after the turn, by index
    };
    // Row 1 (A B C D = 4 5 6 7) and column 2 (2 6 10 14).
    const Case cases[] = {
        {false, 2, {6, 7, 4, 5}},  {false, 1, {7, 4, 5, 6}},  {false, -1, {5, 6, 7, 4}},
        {false, 0, {4, 5, 6, 7}},  {false, 4, {4, 5, 6, 7}},  {false, -4, {4, 5, 6, 7}},
        {false, -3, {7, 4, 5, 6}}, {true, 1, {14, 2, 6, 10}}, {true, -2, {10, 14, 2, 6}},
    };
    for (const Case& c : cases) {
        Board board = Board::Solved(4);
        const int32_t nLine = c.bVertical ? 2 : 1;
        RotateLine(board, c.bVertical, nLine, c.nStep);
        std::vector<int32_t> line;
        for (int k = 0; k < 4; ++k) line.push_back(c.bVertical ? board.At(k, nLine) : board.At(nLine, k));
        EXPECT_EQ(line, c.expected) << c.bVertical << " " << c.nStep;
    }
}

TEST(BoardLogicBoard, TurnLineMovesEachTileOfTheLineByTheAmount) {
    struct Case {
        int32_t n;
        bool bRow;
        int32_t nLine;
        int64_t nAmount;
    };
    // The amounts include full turns (3 on size 3, -12 on size 6), which must still return true,
    // and 2147483648, which no longer fits in 32 bits and is a full turn on size 8.
    const Case cases[] = {
        {4, true, 1, 1},  {4, true, 3, -1}, {4, false, 0, 2},  {5, false, 4, 7},
        {5, true, 2, -6}, {3, true, 0, 3},  {6, false, 5, -12}, {8, true, 7, 2147483648LL},
    };
    for (const Case& c : cases) {
        // The seed depends only on the case, so a failing board comes back on the next run.
        // Shuffling also keeps tile values from matching their positions, which a solved board
        // could not rule out.
        std::mt19937 rng(static_cast<uint32_t>(c.n * 100 + c.nLine));
        Board board = Board::Solved(c.n);
        std::shuffle(board.m_listHome.begin(), board.m_listHome.end(), rng);
        const Board before = board;
        ASSERT_TRUE(TurnLine(board, c.bRow, c.nLine, c.nAmount));
        // The C++ remainder keeps the sign of the dividend, hence the second step: -6 % 5 = -1,
        // then (-1 + 5) % 5 = 4.
        const int32_t nShift = static_cast<int32_t>(((c.nAmount % c.n) + c.n) % c.n);
        for (int32_t r = 0; r < c.n; ++r)
            for (int32_t k = 0; k < c.n; ++k) {
                // Every cell is visited, not just the turned line, so a tile disturbed elsewhere
                // also fails the test.
                const bool bOnLine = c.bRow ? r == c.nLine : k == c.nLine;
                // The tile at (r, k) before sits one amount further along its line, or stays put.
                const int32_t nToRow = bOnLine && !c.bRow ? (r + nShift) % c.n : r;
                const int32_t nToCol = bOnLine && c.bRow ? (k + nShift) % c.n : k;
                EXPECT_EQ(board.At(nToRow, nToCol), before.At(r, k))
                    << c.n << " " << c.bRow << " " << c.nLine << " " << c.nAmount << " at " << r << "," << k;
            }
    }
    // Outside the board or without cells: false, nothing changes.
    Board board = Board::Solved(4);
    for (int32_t nLine : {-1, 4}) {
        EXPECT_FALSE(TurnLine(board, true, nLine, 1));
        EXPECT_FALSE(TurnLine(board, false, nLine, 1));
    }
    EXPECT_TRUE(board.IsSolved());
    Board none;
    EXPECT_FALSE(TurnLine(none, true, 0, 1));
    // A board whose list is shorter than size * size, here 15 entries for 16 cells, must be
    // refused before any cell is moved.
    Board holed = Board::Solved(4);
    holed.m_listHome.pop_back();
    EXPECT_FALSE(TurnLine(holed, true, 0, 1));
}

TEST(BoardLogicBoard, WrapCandidatesAreTheTilesCrossingAnEnd) {
    // The arguments are index, step and size. A tile wraps when index + step leaves 0 to size - 1:
    // 1 + 2 = 3 stays, 2 + 2 = 4 passes the end, and 0 - 1 = -1 passes the start.
    EXPECT_FALSE(IsWrapCandidate(1, 2, 4));
    EXPECT_TRUE(IsWrapCandidate(2, 2, 4));
    EXPECT_TRUE(IsWrapCandidate(3, 2, 4));
    EXPECT_TRUE(IsWrapCandidate(0, -1, 4));
    EXPECT_FALSE(IsWrapCandidate(1, -1, 4));
    EXPECT_FALSE(IsWrapCandidate(3, 0, 4));
}

TEST(BoardLogicBoard, UpsetCubesDrawsRowThenColumnForEveryLineFivePasses) {
    std::vector<std::pair<int32_t, int32_t>> listDraw;
    int32_t nCall = 0;
    RandomRange random = [&](int32_t a, int32_t b) {
        listDraw.emplace_back(a, b);
        // The second draw belongs to column 0 only if row 0 drew first and its column follows at
        // once. If all rows drew before the columns, this draw would turn row 1 and the final
        // comparison would fail.
        return nCall++ == 1 ? 1 : 0;  // only column 0 of the first pass turns
    };
    Board board = Board::Solved(4);
    UpsetCubes(board, random);
    // 5 passes * 4 lines * 2 draws (row, then column) = 40.
    EXPECT_EQ(listDraw.size(), 40u);
    for (const auto& draw : listDraw) EXPECT_EQ(draw, (std::pair<int32_t, int32_t>{0, 4}));
    Board expected = Board::Solved(4);
    SliceRowOrCol(expected, false, 0, 1);
    EXPECT_EQ(board, expected);
}

TEST(BoardLogicBoard, ShuffleUntilUnsolvedNeverLeavesTheBoardSolved) {
    // A source that first gives a full pass of zeros (a solved result), then turns.
    std::deque<int32_t> queue(30, 0);
    int32_t nCalls = 0;
    RandomRange scripted = [&](int32_t, int32_t) {
        ++nCalls;
        if (queue.empty()) return 2;
        const int32_t v = queue.front();
        queue.pop_front();
        return v;
    };
    Board board = Board::Solved(3);
    EXPECT_EQ(ShuffleUntilUnsolved(board, scripted), 2);
    EXPECT_EQ(nCalls, 60);
    EXPECT_FALSE(board.IsSolved());

    // A source that only ever gives 0 is given up on; the board still starts unsolved.
    Board stuck = Board::Solved(5);
    // The last argument caps the attempts at 3. All of them leave the board solved, so the
    // unsolved board checked below cannot come from the draws.
    EXPECT_EQ(ShuffleUntilUnsolved(
                  stuck, [](int32_t, int32_t) { return 0; }, 3),
              3);
    EXPECT_FALSE(stuck.IsSolved());

    Board none;
    // A board without cells can never become unsolved, so it must return after 0 attempts instead
    // of retrying.
    EXPECT_EQ(ShuffleUntilUnsolved(none, scripted), 0);
}

// ---------------------------------------------------------------------------------------------
// Drag

TEST(BoardLogicDrag, AxisNeedsTravelBeyondTheDeadZone) {
    struct Case {
        float dx, dy;
        MOVE_DIR expected;
    };
    // The larger travel must lead the smaller by more than 5: 8 - 2 = 6 is horizontal, 7 - 1.9 =
    // 5.1 still is, and 7 - 2 = 5 is not. Equal travel on both axes never decides, and the sign of
    // the travel does not matter.
    const Case cases[] = {
        {4, -2, MOVE_DIR::NONE},        {8, -2, MOVE_DIR::HORIZONTAL},    {6, -6, MOVE_DIR::NONE},
        {0, 0, MOVE_DIR::NONE},         {-2, 8, MOVE_DIR::VERTICAL},      {0, -5, MOVE_DIR::NONE},
        {0, -5.5f, MOVE_DIR::VERTICAL}, {-7, 1.9f, MOVE_DIR::HORIZONTAL}, {-7, 2, MOVE_DIR::NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideMoveDir(c.dx, c.dy), c.expected) << c.dx << "," << c.dy;
}

TEST(BoardLogicDrag, DirectionMemoryKeepsThreeStillFrames) {
    EXPECT_EQ(SlitherDirOf(3.5f), 1);
    EXPECT_EQ(SlitherDirOf(-0.1f), -1);
    EXPECT_EQ(SlitherDirOf(0), 0);
    SlitherDirMemory memory;
    // The age of the direction counts from frame 10, its last motion. Still frames do not renew
    // it: 13 - 10 = 3 keeps it, and 14 - 10 = 4 clears it and stores frame 14.
    memory.Record(1, 10);
    for (int32_t frame = 11; frame <= 13; ++frame) {
        memory.Record(0, frame);
        EXPECT_EQ(memory.m_iLastSlitherDir, 1) << frame;
    }
    memory.Record(0, 14);
    EXPECT_EQ(memory.m_iLastSlitherDir, 0);
    EXPECT_EQ(memory.m_iFrameCountLastSDir, 14);
    memory.Record(-1, 15);
    EXPECT_EQ(memory.m_iLastSlitherDir, -1);
    EXPECT_EQ(memory.m_iFrameCountLastSDir, 15);
}

TEST(BoardLogicDrag, SnapCellFollowsTheLastMotion) {
    struct Case {
        float x;
        int32_t iDir;
        float expectedCol;
    };
    // With motion forward, a tile more than 0.1 of a cell past a cell goes on to the next: 215
    // gives 3, 205 stays at 2. With motion backward, 160 rounds to 2 but is pulled back to 1,
    // while 195 is beyond 0.9 and stays at 2. Without motion the nearest cell wins.
    const Case cases[] = {
        {230, 1, 3},  {230, 0, 2},  {230, -1, 2},  // 0.3 past cell 2: forward only while moving on
        {205, 1, 2},  {215, 1, 3},                 // the pull starts 0.1 of a cell past the cell
        {140, -1, 1}, {160, -1, 1}, {185, -1, 1},  // f >= 0.5 and f <= 0.9: snapped back
        {195, -1, 2}, {160, 0, 2},  {160, 1, 2},
        {-30, -1, 0}, {-30, 1, 0},  {-70, 1, -1},  // negative: nearest cell only
    };
    for (const Case& c : cases) {
        const GridPos g = DecideSelectCubeSlitherGrid({c.x, 100, 0}, w4, false, c.iDir);
        EXPECT_EQ(g, (GridPos{1, c.expectedCol})) << c.x << " dir " << c.iDir;
    }
    // Vertically the row coordinate moves and the column stays.
    EXPECT_EQ(DecideSelectCubeSlitherGrid({200, 130, 0}, w4, true, 1), (GridPos{2, 2}));
    // A cell width of 0 gives cell {0, 0}, so no division by zero reaches the snap.
    EXPECT_EQ(DecideSelectCubeSlitherGrid({200, 130, 0}, 0, true, 1), (GridPos{0, 0}));
}

TEST(BoardLogicDrag, ReleaseOfTheWorkedRowExamples) {
    struct Case {
        const char* name;
        float fMove;
        int32_t nSelect;  // index of the selected tile in row 1
        int32_t iDir;
        int32_t nStep;
        std::vector<float> startPos;     // per tile A B C D after the wrap
        std::vector<int32_t> listOrder;  // tile (0 = A) now at each column
    };
    // The step is the snapped column minus the starting one. For the first case B is at 230 and
    // moving right, so it snaps to 3 and the step is 3 - 1 = 2. C and D then cross the end and
    // start one board width lower, at 330 - 400 = -70 and 430 - 400 = 30. At rest B snaps to 2,
    // the step is 1 and only D wraps.
    const Case cases[] = {
        {"B right 130, moving", 130, 1, 1, 2, {130, 230, -70, 30}, {2, 3, 0, 1}},
        {"B right 130, resting", 130, 1, 0, 1, {130, 230, 330, 30}, {3, 0, 1, 2}},
        {"C left 60, moving", -60, 2, -1, -1, {340, 40, 140, 240}, {1, 2, 3, 0}},
        {"A left 30, moving", -30, 0, -1, 0, {-30, 70, 170, 270}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const auto row = DraggedRow(c.fMove);
        const UIPos select{*row[static_cast<size_t>(c.nSelect)], 100, 0};
        const LineRelease release = ReleaseLine(row, select, {1, static_cast<float>(c.nSelect)}, w4, W4, false, c.iDir);
        ASSERT_TRUE(release.m_snap.m_bSnap) << c.name;
        EXPECT_EQ(release.m_snap.m_nStep, c.nStep) << c.name;
        EXPECT_FLOAT_EQ(release.m_snap.m_fShift, 0) << c.name;
        // This stops the test before the loops below index the list and dereference its entries.
        ASSERT_EQ(release.m_listStartPos.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(*release.m_listStartPos[i], c.startPos[i]) << c.name << " tile " << i;
        EXPECT_EQ(release.m_listOrder, c.listOrder) << c.name;
        // Every tile then slides less than one cell to its new column.
        for (size_t j = 0; j < 4; ++j)
            EXPECT_LT(std::fabs(*release.m_listStartPos[static_cast<size_t>(release.m_listOrder[j])] - j * w4), w4)
                << c.name << " column " << j;
    }
}

// The selected tile starts in column 0, so the snap to column 3 makes a step of 3, a full turn
// that leaves the order unchanged. Every tile would count as crossing the end, yet none is moved
// by a board width: the first starts at 220 and slides back to 0.
TEST(BoardLogicDrag, FullCircleReleaseSlidesBack) {
    // 3 x 3, w = 100: a row dragged 2.2 cells forward while moving snaps to step 3 = N.
    const auto row = RowAt({220, 320, 420});
    const LineRelease release = ReleaseLine(row, {220, 0, 0}, {0, 0}, 100, 300, false, 1);
    ASSERT_TRUE(release.m_snap.m_bSnap);
    EXPECT_EQ(release.m_snap.m_nStep, 3);
    EXPECT_EQ(release.m_listOrder, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(*release.m_listStartPos[0], 220);
    EXPECT_FLOAT_EQ(*release.m_listStartPos[2], 420);
}

TEST(BoardLogicDrag, ReleaseFarAwayStillSnapsToTheNearbyCell) {
    // B dragged 5.3 cells right: brought back one board width, then snapped like a drag of 1.3.
    const auto row = DraggedRow(530);
    const LineRelease release = ReleaseLine(row, {630, 100, 0}, {1, 1}, w4, W4, false, 0);
    ASSERT_TRUE(release.m_snap.m_bSnap);
    // The shift applies to the whole line first: B goes from 630 to 230 and D from 830 to 430.
    // With a step of 1, D then wraps once more, to 30.
    EXPECT_FLOAT_EQ(release.m_snap.m_fShift, -400);
    EXPECT_EQ(release.m_snap.m_nStep, 1);
    EXPECT_EQ(release.m_listOrder, (std::vector<int32_t>{3, 0, 1, 2}));
    EXPECT_FLOAT_EQ(*release.m_listStartPos[3], 30);

    // Any drag length, either way, on every size: each tile ends less than a cell from its target
    // and the step stays a true turn of the line.
    for (int32_t n = 3; n <= 8; ++n) {
        const float w = 90;
        const float fBoard = w * static_cast<float>(n);
        // The sweep covers more than three board widths each way. A stride of 17 does not divide
        // the cell width of 90, so the samples fall on many different fractions of a cell.
        for (float fMove = -3.3f * fBoard; fMove <= 3.3f * fBoard; fMove += 17.0f)
            for (int32_t iDir : {-1, 0, 1}) {
                std::vector<std::optional<float>> line;
                for (int32_t i = 0; i < n; ++i) line.emplace_back(static_cast<float>(i) * w + fMove);
                const int32_t nSelect = n / 2;
                const LineRelease r = ReleaseLine(line, {*line[static_cast<size_t>(nSelect)], 0, 0},
                                                  {0, static_cast<float>(nSelect)}, w, fBoard, false, iDir);
                ASSERT_TRUE(r.m_snap.m_bSnap);
                EXPECT_LE(std::abs(r.m_snap.m_nStep), n) << n << " " << fMove;
                for (int32_t j = 0; j < n; ++j) {
                    // The order maps a column to a tile, while start positions are stored per
                    // tile, so the lookup goes through the order.
                    const float fStart = *r.m_listStartPos[static_cast<size_t>(r.m_listOrder[static_cast<size_t>(j)])];
                    EXPECT_LT(std::fabs(fStart - static_cast<float>(j) * w),
                              std::abs(r.m_snap.m_nStep) == n ? fBoard + w : w)
                        << "N " << n << " move " << fMove << " dir " << iDir << " column " << j;
                }
            }
    }
}

TEST(BoardLogicDrag, ReleaseAFloatShortOfHalfACellPullsOneCellAtMost) {
    // Positions one float either side of a half cell, on the real board widths of every size: the
    // nearest cell and the pull are decided alike, so the step is 0 or 1 towards the motion and no
    // tile slides a cell or more.
    struct Case {
        int32_t n;
        float w;
    };
    // Widths such as 106.666664 and 91.42857 are rounded floats, so products and quotients near a
    // half cell can round to either side.
    const Case cases[] = {{3, 200}, {4, 100}, {5, 128}, {6, 106.666664f}, {7, 91.42857f}, {8, 80}};
    for (const Case& c : cases) {
        const float fBoard = c.w * static_cast<float>(c.n);
        for (int32_t iDir : {-1, 1})
            for (int32_t nCell = 0; nCell < c.n; ++nCell) {
                const float fHalf = (static_cast<float>(nCell) + 0.5f) * c.w;
                for (float x : {std::nextafter(fHalf, 0.0f), fHalf, std::nextafter(fHalf, fBoard)}) {
                    const int32_t nSelect = 1;
                    std::vector<std::optional<float>> line;
                    // Tile 1 sits exactly at x and the others keep whole-cell distances from it,
                    // so the line stays rigid as in a real drag.
                    for (int32_t i = 0; i < c.n; ++i) line.emplace_back(x + static_cast<float>(i - nSelect) * c.w);
                    const LineRelease r =
                        ReleaseLine(line, {x, 0, 0}, {0, static_cast<float>(nSelect)}, c.w, fBoard, false, iDir);
                    ASSERT_TRUE(r.m_snap.m_bSnap);
                    const std::string what =
                        "N " + std::to_string(c.n) + " x " + std::to_string(x) + " dir " + std::to_string(iDir);
                    // The target is deliberately not wrapped: rounding up to the next cell and
                    // then pulling one further would show as a distance above one cell.
                    const float fTarget = static_cast<float>(nSelect + r.m_snap.m_nStep) * c.w;
                    EXPECT_LE(std::fabs(fTarget - x), c.w) << what;
                    for (int32_t j = 0; j < c.n; ++j) {
                        const float fStart =
                            *r.m_listStartPos[static_cast<size_t>(r.m_listOrder[static_cast<size_t>(j)])];
                        EXPECT_LT(std::fabs(fStart - static_cast<float>(j) * c.w), c.w) << what << " column " << j;
                    }
                }
            }
    }
    // The reported release: B (column 1) left to x = 49.999996 while moving right stays in column 1.
    const LineRelease r = ReleaseLine(DraggedRow(49.999996f - 100), {49.999996f, 100, 0}, {1, 1}, w4, W4, false, 1);
    // Moving right from just under 0.5 of a cell leads to column 1, the starting column, so the
    // step is 0. Counting 1 as the nearest cell and then adding the pull would land in column 2,
    // about 150 pixels away.
    EXPECT_EQ(r.m_snap.m_nStep, 0);
    EXPECT_EQ(r.m_listOrder, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(BoardLogicDrag, ReleaseSkipsEmptyCellsAndNeedsGeometry) {
    std::vector<std::optional<float>> row = DraggedRow(130);
    // D is removed but keeps its place in the list, so the indices of the other tiles still mean
    // their starting columns.
    row[3].reset();
    const LineRelease release = ReleaseLine(row, {230, 100, 0}, {1, 1}, w4, W4, false, 1);
    EXPECT_EQ(release.m_snap.m_nStep, 2);
    // An empty cell gets no start position, so callers must test an entry before dereferencing it.
    EXPECT_FALSE(release.m_listStartPos[3].has_value());
    EXPECT_FLOAT_EQ(*release.m_listStartPos[2], -70);

    const LineRelease none = ReleaseLine(row, {230, 100, 0}, {1, 1}, 0, W4, false, 1);
    EXPECT_FALSE(none.m_snap.m_bSnap);
    // Without a cell width there is no snap, but the order is still filled with the unchanged
    // line, so it can be used as it is.
    EXPECT_EQ(none.m_listOrder, (std::vector<int32_t>{0, 1, 2, 3}));
}

// ---------------------------------------------------------------------------------------------
// Clone

TEST(BoardLogicClone, PlacementTestsHorizontalOverhangFirst) {
    struct Case {
        float x, y;
        ClonePlacement expected;
    };
    // A tile overhanging one edge puts its clone one board width away: -30 gives 370 and 350 gives
    // -50. At -30, -20 only x is shifted. Positions 0 and 300 fit exactly; there the flag is true
    // and the clone waits at 401, one pixel beyond the board.
    const Case cases[] = {
        {-30, 100, {false, 370, 100}}, {330, 100, {false, -70, 100}}, {100, -20, {false, 100, 380}},
        {100, 350, {false, 100, -50}}, {100, 100, {true, 401, 100}},  {-30, -20, {false, 370, -20}},
        {0, 300, {true, 401, 300}},    {300, 0, {true, 401, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideClonePlacement(c.x, c.y, w4, W4), c.expected) << c.x << "," << c.y;
}

// ---------------------------------------------------------------------------------------------
// Round

TEST(BoardLogicRound, RightCubeAmountCountsTheArray) {
    // Starting from -1 shows that the call really writes both outputs. On the board without cells
    // below, they must be reset to 0 although the call returns false.
    int32_t nRight = -1;
    int32_t nTotal = -1;
    Board board = Board::Solved(3);
    EXPECT_TRUE(GetRightCubeAmount(board, nRight, nTotal));
    EXPECT_EQ(nRight, 9);
    EXPECT_EQ(nTotal, 9);
    EXPECT_TRUE(IsGameSuccess(board));

    SliceRowOrCol(board, true, 0, 1);
    EXPECT_TRUE(GetRightCubeAmount(board, nRight, nTotal));
    // One turn of a 3-tile row takes all three of its tiles from home, leaving 9 - 3 = 6.
    EXPECT_EQ(nRight, 6);
    EXPECT_FALSE(IsGameSuccess(board));

    // An empty cell counts in the total and never as right.
    Board holed = Board::Solved(3);
    holed.Set(2, 2, Board::EMPTY);
    EXPECT_TRUE(GetRightCubeAmount(holed, nRight, nTotal));
    EXPECT_EQ(nRight, 8);
    EXPECT_EQ(nTotal, 9);
    EXPECT_FALSE(IsGameSuccess(holed));

    Board none;
    EXPECT_FALSE(GetRightCubeAmount(none, nRight, nTotal));
    EXPECT_EQ(nRight, 0);
    EXPECT_EQ(nTotal, 0);
    EXPECT_FALSE(IsGameSuccess(none));
}

TEST(BoardLogicRound, WonScores) {
    struct Case {
        float T, L;
        int32_t k;
        int32_t expected;
    };
    // Within the first 120 s a win earns 2000 plus 50 per whole second left. Later wins earn 1000
    // plus 1000 times the total time over the time used, cut to an integer: after one continue 120
    // + 120 - 100.2 = 139.8 s are used, and 120000 / 139.8 adds 858.
    const Case cases[] = {
        {120, 75.4f, 0, 5750},                           // 2000 + 50 x 75
        {120, 100.2f, 1, 1858},                          // used 139.8 > 120
        {120, -0.5f, 0, 1995},                           // won in the last extra second
        {270, 270, 0, 15500},                            // 8 x 8 at once
        {120, 0.9f, 0, 2000},   {150, 149.0f, 1, 1993},  // after a continue: 1000 + 150000 / 151
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalcWonScore(c.T, c.L, c.k), c.expected) << c.T << " " << c.L << " " << c.k;
        // The board passed here has no cells, so a won round must be scored from the times alone.
        EXPECT_EQ(CalcFinalScore(true, c.T, c.L, c.k, Board{}), c.expected);
    }
}

TEST(BoardLogicRound, LostScoresByTheShareOfTilesAtHome) {
    // 3 x 3 with 5 of 9 at home: two pairs swapped.
    Board board = Board::Solved(3);
    board.Set(0, 0, 1);
    board.Set(0, 1, 0);
    board.Set(1, 0, 4);
    board.Set(1, 1, 3);
    // 5 * 1000 / 9 = 555.55, cut to 555.
    EXPECT_EQ(CalcLostScore(board), 555);
    EXPECT_EQ(CalcFinalScore(false, 120, -1.01f, 0, board), 555);

    Board none = Board::Solved(3);
    // Turning each row by one leaves no tile at home, which marks the lower end of the scale; the
    // solved 8 x 8 board marks the upper end at 1000.
    SliceRowOrCol(none, true, 0, 1);
    SliceRowOrCol(none, true, 1, 1);
    SliceRowOrCol(none, true, 2, 1);
    EXPECT_EQ(CalcLostScore(none), 0);
    // Without cells the share would be 0 / 0, so 0 is the required result.
    EXPECT_EQ(CalcLostScore(Board{}), 0);
    EXPECT_EQ(CalcLostScore(Board::Solved(8)), 1000);
}

TEST(BoardLogicRound, TotalTimePerSize) {
    // The time grows by 30 s per size step: 120 + 30 * (n - 3).
    const float expected[] = {120, 150, 180, 210, 240, 270};
    for (int32_t n = 3; n <= 8; ++n) EXPECT_FLOAT_EQ(GetTotalTime(n), expected[n - 3]) << n;
}

TEST(BoardLogicRound, CountdownLabel) {
    struct Case {
        float fTimeLeft;
        std::optional<TimeShow> expected;
    };
    // The label fits the time cut toward zero plus one: 119.98 gives 119 + 1 = 120, and -0.5 gives
    // 0 + 1 = 1, where a plain ceiling would give 0. So 1 stays visible for two seconds, down to
    // -1. At -2.5 there is no label at all. The flag turns true between 30.2 and 29.5.
    const Case cases[] = {
        {119.98f, TimeShow{120, false}}, {30.2f, TimeShow{31, false}}, {29.5f, TimeShow{30, true}},
        {0.5f, TimeShow{1, true}},       {-0.5f, TimeShow{1, true}},   {-0.99f, TimeShow{1, true}},
        {-1.02f, TimeShow{0, true}},     {-2.5f, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateTimeShow(c.fTimeLeft), c.expected) << c.fTimeLeft;
}

// How long a still board may sleep before its time label changes: to a hair past the next whole
// second of the countdown (which shows 1 from below 1 s down to -1 s, its end), or of the time used.
TEST(BoardLogicRound, SecondsToTheNextChangeOfTheShownTime) {
    struct Case {
        float fTime;
        float fCountdown;  // SecondsToNextTimeShow
        float fClock;      // SecondsToNextClock
    };
    // The countdown falls and the clock rises, so the same time gives different waits: 119.75 is
    // 0.75 s above 119 but 0.25 s below 120. From 0.4 the countdown waits 1.4 s, because its label
    // does not change at 0.
    const Case cases[] = {
        {119.75f, 0.75f, 0.25f}, {30.0f, 0, 1},         {1.0f, 0, 1},
        {0.4f, 1.4f, 0.6f},      {0, 1, 1},             {-0.25f, 0.75f, 0.25f}, {-0.99f, 0.01f, 0.99f},
    };
    for (const Case& c : cases) {
        // The extra 1e-3 carries the wait past the boundary. Without it, a wake-up exactly on the
        // second could still show the old label.
        EXPECT_NEAR(SecondsToNextTimeShow(c.fTime), c.fCountdown + 1e-3f, 1e-4f) << c.fTime;
        EXPECT_NEAR(SecondsToNextClock(c.fTime), c.fClock + 1e-3f, 1e-4f) << c.fTime;
        // Just before that the label is unchanged; at that time it has moved on.
        if (c.fTime > -1) {
            const float d = SecondsToNextTimeShow(c.fTime);
            // The wait ends 1 ms past the boundary, so 2 ms less lies 1 ms before it, where the
            // label must still be the old one.
            EXPECT_EQ(UpdateTimeShow(c.fTime - d + 2e-3f), UpdateTimeShow(c.fTime)) << c.fTime;
            EXPECT_NE(UpdateTimeShow(c.fTime - d), UpdateTimeShow(c.fTime)) << c.fTime;
        }
        if (c.fTime >= 0) {
            const float d = SecondsToNextClock(c.fTime);
            EXPECT_EQ(FormatClock(c.fTime + d - 2e-3f), FormatClock(c.fTime)) << c.fTime;
            EXPECT_NE(FormatClock(c.fTime + d), FormatClock(c.fTime)) << c.fTime;
        }
    }
    // A wait computed from NaN or infinity would not be finite either; a fixed 1 s keeps the
    // result usable as a sleep time.
    EXPECT_EQ(SecondsToNextTimeShow(std::nanf("")), 1);
    EXPECT_EQ(SecondsToNextClock(std::numeric_limits<float>::infinity()), 1);
}
