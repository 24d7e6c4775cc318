// The board dialog driven through its real templates and scripted touches.
//
// Index
//   [Fixture]     main canvas, event system, board dialog, helpers in tile-container units
//   [Set-up]      layout fitting, cutting, shuffling, clearing
//   [Drag]        the worked drag examples, clone tiles, lock-out, taps, fingers, random drags
//   [Scale]       a window whose pixels are not canvas units
//   [Picture]     a rendered mid-drag frame
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/input/Input.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "game/app/GlobalData.h"
#include "game/board/BoardTestSupport.h"

using engine::Vec2;

namespace boardtest {

// ---- [Set-up] -------------------------------------------------------------------------------------

TEST_F(BoardFixture, OpeningFitsTheFrameSquareAndThePictureIntoTheRoomAbove) {
    engine::RectTransform* frame = m_board->GetCubeParent()->GetNode()->GetParent()->GetRect();
    engine::RectTransform* picture = m_board->GetSrcImageParent();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(frame->GetRect().height, frame->GetRect().width);

    struct Case {
        float fFrameY;
        float fPictureY;
        Vec2 big;
    };
    // Frame 700 wide, canvas 1280 high: room = 1280 - 700 - frame y + 2 x picture y.
    const Case cases[] = {
        {0, 0, {580, 580}},     // room 580
        {0, -250, {300, 300}},  // room exactly 80: left at its small size
        {-600, 0, {700, 700}},  // room 1180: never wider than the frame
    };
    for (const Case& c : cases) {
        frame->SetSizeDelta({700, 700});
        frame->SetAnchoredPosition({0, c.fFrameY});
        picture->SetAnchoredPosition({0, c.fPictureY});
        picture->SetSizeDelta({300, 300});
        m_board->InitCubeRect();
        EXPECT_EQ(picture->GetSizeDelta(), c.big) << c.fFrameY << "," << c.fPictureY;
        m_board->ZoomImage(false);
        StepSeconds(0.45f);
        EXPECT_EQ(picture->GetSizeDelta(), (Vec2{300, 300}));
        m_board->ZoomImage(true);
        StepSeconds(0.45f);
        EXPECT_EQ(picture->GetSizeDelta(), c.big);
    }
}

TEST_F(BoardFixture, StartCutsTheRealPictureIntoNamedTilesAndShufflesThem) {
    for (int n = 3; n <= 8; ++n) {
        StartBoard(n, 640);
        ASSERT_EQ(N(), n);
        EXPECT_FLOAT_EQ(w(), 640.0f / n);
        EXPECT_TRUE(m_board->IsPlaying());
        EXPECT_EQ(m_board->GetTimeLeft(), 30.0f * n + 30);
        EXPECT_FALSE(m_board->GetBoard().IsSolved()) << n;
        ExpectBoardMatchesScreen("after the shuffle of " + std::to_string(n));
        Cube* tile = Home(n - 1, 0);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->GetNode()->GetName(), "Cube_" + std::to_string(n - 1) + "_0");
        EXPECT_FALSE(tile->IsClone());
        // Every tile shows a different square of the picture, taken from the bottom-left.
        auto texture = tile->GetComponent<engine::Image>()->GetSprite()->GetTexture();
        const int cell = std::min(texture->GetWidth(), texture->GetHeight()) / n;
        EXPECT_EQ(
            tile->GetComponent<engine::Image>()->GetSprite()->GetRect(),
            (engine::Rect{0, static_cast<float>((n - 1) * cell), static_cast<float>(cell), static_cast<float>(cell)}));
        Step();
    }
    // Only the last board's tiles remain.
    std::vector<Cube*> listCube;
    m_board->GetCubeParent()->GetNode()->GetComponentsInChildren<Cube>(listCube);
    EXPECT_EQ(listCube.size(), 64u);
}

TEST_F(BoardFixture, AMissingPictureLeavesAnEmptyBoardThatLosesWithNoScore) {
    engine::EngineLog::SetEchoToStderr(false);
    StartBoard(3, 300, "Textures/Image/NoSuchPicture");
    EXPECT_EQ(m_board->GetCube(0, 0), nullptr);
    EXPECT_TRUE(m_board->IsPlaying());
    Tap(ToScreen({150, 150}));
    engine::Time::SetTimeScale(20);
    for (int i = 0; i < 2000 && m_board->IsPlaying(); ++i) Step();
    EXPECT_FALSE(m_board->IsPlaying());
    EXPECT_FALSE(GlobalData::bSuccess);
    EXPECT_EQ(GlobalData::Score, 0);
}

TEST_F(BoardFixture, ClearingTakesEveryTileAndCloneAway) {
    StartBoard(4, 400);
    m_board->SetBoard(TopRowTurned(4));
    TouchDown(ToScreen(CellCentre(1, 1)));
    TouchMove(ToScreen(CellCentre(1, 1) + Vec2{130, 0}));
    EXPECT_EQ(m_board->GetCloneCount(), 2u);
    m_board->DestroyCubes();
    Step();
    EXPECT_EQ(m_board->GetCubeParent()->GetNode()->GetChildCount(), 0);
    EXPECT_EQ(m_board->GetCloneCount(), 0u);
    EXPECT_EQ(m_board->GetCube(0, 0), nullptr);
    TouchUp(ToScreen(CellCentre(1, 1)));
    Step(2);
}

// ---- [Drag] ---------------------------------------------------------------------------------------

struct DragCase {
    const char* name;
    int nTouched;        // index along the line of the tile the finger goes down on
    float fMove;         // finger travel along the axis, in units (w = 100)
    int nRest;           // frames at rest before lifting
    int listOrder[4];    // the line after the release, as indices before it
    float listStart[4];  // where each tile of the line (index before) starts its slide from
};

const DragCase DRAG_CASES[] = {
    {"forward snap", 1, 130, 0, {2, 3, 0, 1}, {130, 230, -70, 30}},
    {"rest clears the direction", 1, 130, 5, {3, 0, 1, 2}, {130, 230, 330, 30}},
    {"back one cell", 2, -60, 0, {1, 2, 3, 0}, {340, 40, 140, 240}},
    {"negative position takes the nearest", 0, -30, 0, {0, 1, 2, 3}, {-30, 70, 170, 270}},
};

TEST_F(BoardFixture, WorkedDragExamplesOnRowsAndColumns) {
    for (bool bVertical : {false, true})
        for (const DragCase& dc : DRAG_CASES) {
            SCOPED_TRACE(std::string(dc.name) + (bVertical ? " (column)" : " (row)"));
            StartBoard(4, 400);
            ASSERT_EQ(w(), 100);
            ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
            // Line 1: row 1 (A B C D in columns 0..3) or column 1 (A B C D in rows 0..3).
            auto cell = [&](int i) { return bVertical ? std::pair{i, 1} : std::pair{1, i}; };
            Cube* tiles[4];
            for (int i = 0; i < 4; ++i) tiles[i] = m_board->GetCube(cell(i).first, cell(i).second);
            auto axis = [&](Cube* cube) {
                return bVertical ? cube->GetAnchorPosition().y : cube->GetAnchorPosition().x;
            };
            auto along = [&](float f) { return bVertical ? Vec2{0, f} : Vec2{f, 0}; };

            const Vec2 from = CellCentre(cell(dc.nTouched).first, cell(dc.nTouched).second);
            TouchDown(ToScreen(from));
            EXPECT_TRUE(m_board->IsCubeSelected());
            EXPECT_EQ(axis(tiles[0]), 0);  // nothing moves in the frame of selection
            TouchMove(ToScreen(from + along(dc.fMove)));
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(axis(tiles[i]), i * 100 + dc.fMove) << "tile " << i << " follows the finger";
            // The other lines stay.
            Cube* other = m_board->GetCube(bVertical ? 0 : 2, bVertical ? 2 : 0);
            EXPECT_EQ(other->GetAnchorPosition(), (Vec2{bVertical ? 200.f : 0.f, bVertical ? 0.f : 200.f}));
            Step(dc.nRest);
            TouchUp(ToScreen(from + along(dc.fMove)));
            const size_t nClicks = ClickCount();
            Step();  // release

            EXPECT_EQ(ClickCount(), nClicks + 1) << "Click at the release";
            EXPECT_TRUE(m_board->IsAligning());
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(m_board->GetCube(cell(j).first, cell(j).second), tiles[dc.listOrder[j]]) << "index " << j;
            for (int i = 0; i < 4; ++i) EXPECT_EQ(axis(tiles[i]), dc.listStart[i]) << "slide start of tile " << i;
            // A tile that is still partly beyond an edge shows that part at the opposite edge.
            for (int i = 0; i < 4; ++i) {
                Cube* clone = m_board->GetCloneOf(tiles[i]);
                if (dc.listStart[i] < 0) {
                    ASSERT_NE(clone, nullptr) << "tile " << i;
                    EXPECT_EQ(axis(clone), dc.listStart[i] + 400);
                    EXPECT_TRUE(clone->IsClone());
                }
            }
            StepSeconds(0.12f);
            EXPECT_FALSE(m_board->IsAligning());
            EXPECT_TRUE(m_board->IsPlaying());
            ExpectBoardMatchesScreen(dc.name);
            Step();
        }
}

TEST_F(BoardFixture, CloneTilesShowTheOverhangAtTheOppositeEdgeAndParkAfterwards) {
    StartBoard(4, 400);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
    Cube* c = m_board->GetCube(1, 2);
    Cube* d = m_board->GetCube(1, 3);
    Cube* a = m_board->GetCube(1, 0);
    TouchDown(ToScreen(CellCentre(1, 1)));
    EXPECT_EQ(m_board->GetCloneCount(), 0u);
    TouchMove(ToScreen(CellCentre(1, 1) + Vec2{130, 0}));
    ASSERT_NE(m_board->GetCloneOf(c), nullptr);
    ASSERT_NE(m_board->GetCloneOf(d), nullptr);
    EXPECT_EQ(m_board->GetCloneOf(a), nullptr);
    EXPECT_EQ(m_board->GetCloneOf(c)->GetAnchorPosition(), (Vec2{-70, 100}));
    EXPECT_EQ(m_board->GetCloneOf(d)->GetAnchorPosition(), (Vec2{30, 100}));
    // Clones are drawn above the tiles and never hit: a touch on one finds no tile.
    EXPECT_GT(m_board->GetCloneOf(d)->GetNode()->GetSiblingIndex(), d->GetNode()->GetSiblingIndex());
    EXPECT_FALSE(m_board->GetCloneOf(d)->GetComponent<engine::Image>()->GetRaycastTarget());
    // Moving back inside parks the clone just beyond the right edge, and it is reused later.
    Cube* dClone = m_board->GetCloneOf(d);
    TouchMove(ToScreen(CellCentre(1, 1) + Vec2{0, 0}));
    EXPECT_EQ(dClone->GetAnchorPosition(), (Vec2{401, 100}));
    TouchMove(ToScreen(CellCentre(1, 1) + Vec2{20, 0}));
    EXPECT_EQ(m_board->GetCloneOf(d), dClone);
    EXPECT_EQ(dClone->GetAnchorPosition(), (Vec2{-80, 100}));
    EXPECT_EQ(m_board->GetCloneCount(), 2u);
    TouchUp(ToScreen(CellCentre(1, 1) + Vec2{20, 0}));
    Step();
    StepSeconds(0.12f);
    ExpectBoardMatchesScreen("after the wiggle");

    // During a slide the clone keeps showing the part still beyond the edge.
    DragLine(CellCentre(1, 1), {130, 0});
    Cube* first = m_board->GetCube(1, 0);
    ASSERT_EQ(first->GetAnchorPosition().x, -70);
    Step(2);
    ASSERT_LT(first->GetAnchorPosition().x, 0);
    ASSERT_GT(first->GetAnchorPosition().x, -70);
    EXPECT_EQ(m_board->GetCloneOf(first)->GetAnchorPosition().x, first->GetAnchorPosition().x + 400);
    StepSeconds(0.12f);
    EXPECT_EQ(m_board->GetCloneOf(first)->GetAnchorPosition(), (Vec2{401, 100}));
}

TEST_F(BoardFixture, AxisLocksAtTheFirstDecisionBeyondTheDeadZone) {
    StartBoard(4, 400);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
    const Vec2 from = CellCentre(1, 1);
    Cube* b = m_board->GetCube(1, 1);
    TouchDown(ToScreen(from));
    TouchMove(ToScreen(from + Vec2{4, -2}));  // 4 is not more than 2 + 5
    TouchMove(ToScreen(from + Vec2{6, -6}));
    EXPECT_EQ(b->GetAnchorPosition(), (Vec2{100, 100}));
    TouchMove(ToScreen(from + Vec2{8, -2}));  // horizontal from here on; the dead-zone travel is not applied
    EXPECT_EQ(b->GetAnchorPosition(), (Vec2{102, 100}));
    TouchMove(ToScreen(from + Vec2{10, 60}));  // diagonal travel moves only the row
    EXPECT_EQ(b->GetAnchorPosition(), (Vec2{104, 100}));
    EXPECT_EQ(m_board->GetCube(2, 1)->GetAnchorPosition(), (Vec2{100, 200}));
    TouchUp(ToScreen(from + Vec2{10, 60}));
    Step();
    StepSeconds(0.12f);
    ExpectBoardMatchesScreen("after the locked drag");
}

TEST_F(BoardFixture, TapMovesNothingSetsNoLockOutAndClicksWhenSoundIsOn) {
    StartBoard(4, 400);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
    const BoardLogic::Board before = m_board->GetBoard();
    size_t nClicks = ClickCount();
    Tap(ToScreen(CellCentre(2, 2)));
    Step();
    EXPECT_EQ(ClickCount(), nClicks + 1);
    EXPECT_FALSE(m_board->IsAligning());
    EXPECT_EQ(m_board->GetBoard(), before);
    ExpectBoardMatchesScreen("after a tap");
    // A touch straight after a tap is taken.
    TouchDown(ToScreen(CellCentre(0, 0)));
    EXPECT_TRUE(m_board->IsCubeSelected());
    TouchUp(ToScreen(CellCentre(0, 0)));
    Step();

    UserDataMgr::Instance().SetIsSoundEnable(false);
    nClicks = ClickCount();
    DragLine(CellCentre(1, 1), {130, 0});
    EXPECT_EQ(ClickCount(), nClicks);
    EXPECT_TRUE(m_board->IsAligning());
}

TEST_F(BoardFixture, ATouchDuringTheSlidesOfASnappedReleaseIsIgnored) {
    StartBoard(4, 400);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
    DragLine(CellCentre(1, 1), {130, 0});
    ASSERT_TRUE(m_board->IsAligning());
    StepSeconds(0.04f);
    TouchDown(ToScreen(CellCentre(2, 2)));  // about 0.05 s after the release
    EXPECT_FALSE(m_board->IsCubeSelected());
    TouchUp(ToScreen(CellCentre(2, 2)));
    Step();
    StepSeconds(0.05f);
    TouchDown(ToScreen(CellCentre(2, 2)));  // about 0.15 s after
    EXPECT_TRUE(m_board->IsCubeSelected());
    TouchUp(ToScreen(CellCentre(2, 2)));
    Step();
}

TEST_F(BoardFixture, AFingerLeavingTheBoardReleasesTheLineAtOnce) {
    StartBoard(4, 400);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
    Cube* b = m_board->GetCube(1, 1);
    TouchDown(ToScreen(CellCentre(1, 1)));
    TouchMove(ToScreen(CellCentre(1, 1) + Vec2{130, 0}));
    TouchMove(ToScreen({280, 460}));  // above the board, finger still down
    EXPECT_FALSE(m_board->IsCubeSelected());
    EXPECT_TRUE(m_board->IsAligning());
    EXPECT_EQ(m_board->GetCube(1, 3), b);
    StepSeconds(0.12f);
    ExpectBoardMatchesScreen("after leaving the board");
    TouchUp(ToScreen({280, 460}));
    Step();
}

TEST_F(BoardFixture, OnlyThePrimaryFingerDrags) {
    using engine::InputState;
    StartBoard(4, 400);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
    Cube* b = m_board->GetCube(1, 1);
    TouchDown(ToScreen(CellCentre(1, 1)));
    InputState::Get().Enqueue(
        {InputState::ScriptKind::FingerDown, ToScreen(CellCentre(2, 0)), engine::KeyCode::None, 1});
    Step();
    InputState::Get().Enqueue(
        {InputState::ScriptKind::FingerMove, ToScreen(CellCentre(2, 0) + Vec2{0, 90}), engine::KeyCode::None, 1});
    TouchMove(ToScreen(CellCentre(1, 1) + Vec2{40, 0}));
    EXPECT_EQ(b->GetAnchorPosition(), (Vec2{140, 100}));
    EXPECT_EQ(m_board->GetCube(2, 0)->GetAnchorPosition(), (Vec2{0, 200}));
    // The primary finger lifts while the second stays: the drag ends, the second finger does not take over.
    TouchUp(ToScreen(CellCentre(1, 1) + Vec2{40, 0}));
    Step();
    EXPECT_FALSE(m_board->IsCubeSelected());
    InputState::Get().Enqueue(
        {InputState::ScriptKind::FingerMove, ToScreen(CellCentre(2, 0) + Vec2{0, 10}), engine::KeyCode::None, 1});
    Step(10);
    EXPECT_FALSE(m_board->IsCubeSelected());
    ExpectBoardMatchesScreen("after two fingers");
    InputState::Get().Enqueue({InputState::ScriptKind::FingerUp, ToScreen(CellCentre(2, 0)), engine::KeyCode::None, 1});
    Step();
}

TEST_F(BoardFixture, AFullCircleReleaseSlidesTheLineBackUnchanged) {
    StartBoard(3, 300);
    ASSERT_EQ(w(), 100);
    BoardLogic::Board board = BoardLogic::Board::Solved(3);
    BoardLogic::SliceRowOrCol(board, false, 2, 1);  // row 0 keeps its tiles apart from the column
    ASSERT_TRUE(m_board->SetBoard(board));
    const BoardLogic::Board before = m_board->GetBoard();
    Cube* a = m_board->GetCube(0, 0);
    TouchDown(ToScreen(CellCentre(0, 0)));
    TouchMove(ToScreen(CellCentre(0, 0) + Vec2{220, 0}));
    TouchUp(ToScreen(CellCentre(0, 0) + Vec2{220, 0}));
    Step();
    EXPECT_EQ(m_board->GetBoard(), before);
    EXPECT_EQ(a->GetAnchorPosition().x, 220);  // slides back 2.2 cells from where the finger left it
    StepSeconds(0.12f);
    ExpectBoardMatchesScreen("after a full circle");
}

TEST_F(BoardFixture, ALinePushedMoreThanABoardAwayStillSnapsToCells) {
    StartBoard(4, 400);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
    Cube* tiles[4];
    for (int i = 0; i < 4; ++i) tiles[i] = m_board->GetCube(1, i);
    TouchDown(ToScreen(CellCentre(1, 1)));
    TouchMove(ToScreen(CellCentre(1, 1) + Vec2{30, 0}));
    // As on a display whose pixels outrun the canvas: the line ends up a whole board further on.
    for (Cube* cube : tiles) cube->MovePixel({500, 0}, false);
    TouchUp(ToScreen(CellCentre(1, 1) + Vec2{30, 0}));
    Step();
    // B at 630, less one board: 230, as in the forward snap: C D A B.
    EXPECT_EQ(m_board->GetCube(1, 0), tiles[2]);
    EXPECT_EQ(m_board->GetCube(1, 3), tiles[1]);
    StepSeconds(0.12f);
    ExpectBoardMatchesScreen("after a release more than a board away");
}

// A small screen keeps the many frames of the random drags cheap to draw.
class SmallScreenBoard : public BoardFixture {
public:
    SmallScreenBoard() {
        m_config.headlessWidth = 180;
        m_config.headlessHeight = 320;
    }
};

TEST_F(SmallScreenBoard, RandomDragsAlwaysEndWithEveryTileOnItsCell) {
    std::mt19937 random(77);
    for (int n : {3, 5, 8}) {
        StartBoard(n, 640);
        for (int k = 0; k < 25 && m_board->IsPlaying(); ++k) {
            std::uniform_int_distribution<int> pickCell(0, n - 1);
            std::uniform_real_distribution<float> pickMove(-1.0f, 1.0f);
            const Vec2 from = CellCentre(pickCell(random), pickCell(random));
            const bool bVertical = random() % 2 == 0;
            const int nSteps = 1 + static_cast<int>(random() % 4);
            TouchDown(ToScreen(from));
            Vec2 pos = from;
            for (int s = 0; s < nSteps; ++s) {
                const float f = pickMove(random) * W() * 0.45f;
                pos = pos + (bVertical ? Vec2{0, f} : Vec2{f, 0});
                TouchMove(ToScreen(pos));
                Step(static_cast<int>(random() % 3));
            }
            Step(static_cast<int>(random() % 6));
            TouchUp(ToScreen(pos));
            Step();
            StepSeconds(0.12f);
            ExpectBoardMatchesScreen("random drag " + std::to_string(k) + " on " + std::to_string(n));
            if (HasFatalFailure()) return;
        }
    }
}

// ---- [Scale] --------------------------------------------------------------------------------------

class HalfScaleBoard : public BoardFixture {
public:
    HalfScaleBoard() {
        m_config.headlessWidth = 360;
        m_config.headlessHeight = 640;
    }
};

TEST_F(HalfScaleBoard, TheLineStaysUnderTheFinger) {
    StartBoard(4, 400);
    ASSERT_EQ(m_canvas->GetScaleFactor(), 0.5f);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
    Cube* b = m_board->GetCube(1, 1);
    const Vec2 from = ToScreen(CellCentre(1, 1));
    TouchDown(from);
    TouchMove(from + Vec2{65, 0});  // 65 pixels are 130 canvas units here
    EXPECT_EQ(b->GetAnchorPosition(), (Vec2{230, 100}));
    TouchUp(from + Vec2{65, 0});
    Step();
    EXPECT_EQ(m_board->GetCube(1, 3), b);
    StepSeconds(0.12f);
    ExpectBoardMatchesScreen("at half scale");
}

// ---- [Picture] ------------------------------------------------------------------------------------

TEST_F(BoardFixture, MidDragFrameShowsTheWrappedPartAtTheOppositeEdge) {
    StartBoard(4, 640);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
    const Vec2 from = CellCentre(2, 1);
    TouchDown(ToScreen(from));
    TouchMove(ToScreen(from + Vec2{0.45f * w(), 0}));  // rendered at the end of this frame

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadScreen(rgba, width, height));
    auto texture = engine::Texture::Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            texture->SetPixel(x, height - 1 - y, engine::Color32{p[0], p[1], p[2], 255});
        }
    const std::vector<uint8_t> png = engine::Png::Encode(*texture);
    ASSERT_FALSE(png.empty());
    EXPECT_TRUE(engine::Png::WriteFile(std::string(TILVANA_BINARY_DIR) + "/board-middrag.png", png));

    // The left strip of the dragged row shows the clone of the tile beyond the right edge, not the
    // empty container; outside the container nothing of the row is drawn.
    const Vec2 inStrip = ToScreen({0.2f * w(), 2.5f * w()});
    const engine::Color32 strip = ScreenPixel(static_cast<int>(inStrip.x), static_cast<int>(inStrip.y));
    EXPECT_FALSE(strip.r == 0x0B && strip.g == 0x13 && strip.b == 0x30);
    Cube* d = m_board->GetCube(2, 3);
    ASSERT_NE(m_board->GetCloneOf(d), nullptr);
    EXPECT_FLOAT_EQ(m_board->GetCloneOf(d)->GetAnchorPosition().x, 3.45f * w() - W());
    TouchUp(ToScreen(from + Vec2{0.45f * w(), 0}));
    Step();
}

}  // namespace boardtest
