/*
 * Checks single tiles loaded from the real template, in a 400-unit container whose bottom-left
 * corner is the origin, with no board around them. Most tests take a tile of width 100 from
 * MakeCube, call it directly and compare its anchored position, current cell and home cell. Grid
 * positions hold the row in x and the column in y, while UI positions put the column on x, so
 * expected pairs look swapped. A slide needs stepped frames before it ends.
 */
#include <gtest/gtest.h>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/board/Cube.h"
#include "game/util/GoFunc.h"
#include "support/HeadlessFixture.h"

using engine::Vec2;
using engine::Vec3;

namespace {

class CubeTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        engine::Node* canvasNode = engine::Node::Create("Canvas");
        canvasNode->AddComponent<engine::RectTransform>();
        canvasNode->AddComponent<engine::Canvas>();
        m_parent = engine::Node::Create("Cubes", canvasNode);
        auto* rect = m_parent->AddComponent<engine::RectTransform>();
        // With anchors and pivot at zero the container's corner falls on the canvas corner, so a
        // tile's world rectangle can be expected to equal its anchored position and size.
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({0, 0});
        rect->SetPivot({0, 0});
        rect->SetSizeDelta({400, 400});
        m_texture = engine::Texture::Create(64, 64);
    }

    // A tile from the real template, initialised for home cell posGrid with w = 100.
    Cube* MakeCube(Vec2 posGrid = {1, 2}) {
        Cube* cube = GoFunc::LoadNode<Cube>("UIPrefabs/Cube", m_parent);
        if (cube) cube->Init(engine::Sprite::Create(m_texture, {0, 0, 16, 16}, {0, 0}), 100, posGrid);
        return cube;
    }

    engine::Node* m_parent = nullptr;
    std::shared_ptr<engine::Texture> m_texture;
};

}  // namespace

TEST_F(CubeTest, TemplateTileIsACloneUntilInitAndAnchoredAtItsBottomLeft) {
    Cube* fresh = GoFunc::LoadNode<Cube>("UIPrefabs/Cube", m_parent);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsClone());
    EXPECT_EQ(fresh->GetFinalGridPos(), (Vec2{0, 0}));
    engine::RectTransform* rect = fresh->GetNode()->GetRect();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetAnchorMin(), (Vec2{0, 0}));
    EXPECT_EQ(rect->GetAnchorMax(), (Vec2{0, 0}));
    EXPECT_EQ(rect->GetPivot(), (Vec2{0, 0}));

    auto sprite = engine::Sprite::Create(m_texture, {16, 32, 16, 16}, {0, 0});
    fresh->Init(sprite, 100, {2, 1});
    EXPECT_FALSE(fresh->IsClone());
    EXPECT_EQ(fresh->GetFinalGridPos(), (Vec2{2, 1}));
    EXPECT_EQ(fresh->GetCubeWidth(), 100);
    // Row 2, column 1: x from the column, y from the row.
    EXPECT_EQ(fresh->GetAnchorPosition(), (Vec2{100, 200}));
    EXPECT_EQ(rect->GetSizeDelta(), (Vec2{100, 100}));
    EXPECT_EQ(rect->GetWorldRect(), (engine::Rect{100, 200, 100, 100}));
    EXPECT_EQ(fresh->GetComponent<engine::Image>()->GetSprite(), sprite);
    EXPECT_EQ(fresh->GetCurtGridPos(), (Vec2{2, 1}));
}

TEST_F(CubeTest, ACopyOfATileNodeIsACloneShowingTheSameSprite) {
    Cube* cube = MakeCube();
    ASSERT_NE(cube, nullptr);
    engine::Node* copy = cube->GetNode()->Clone(m_parent);
    ASSERT_NE(copy, nullptr);
    Cube* clone = copy->GetComponent<Cube>();
    ASSERT_NE(clone, nullptr);
    // Copying the node does not carry over what Init set here: the copy is a clone although its
    // source, initialised for cell (1, 2), is not.
    EXPECT_TRUE(clone->IsClone());
    EXPECT_FALSE(cube->IsClone());
    EXPECT_EQ(copy->GetComponent<engine::Image>()->GetSprite(), cube->GetComponent<engine::Image>()->GetSprite());
    EXPECT_EQ(copy->GetRect()->GetSizeDelta(), (Vec2{100, 100}));
}

TEST_F(CubeTest, ConversionsPutTheColumnOnXAndTheRowOnY) {
    EXPECT_EQ(Cube::GridPos2UIPos({2, 1}, 100), (Vec3{100, 200, 0}));
    struct Case {
        Vec3 ui;
        float w;
        Vec2 grid;
    };
    // Rounds to the nearest cell with halves going up, as floor(x / w + 0.5): 49.9 gives column 0,
    // 50 gives 1 and -50 gives 0. For -160 that is floor(-1.1), row -2. A width of zero yields
    // cell (0, 0).
    const Case cases[] = {
        {{50, 0, 0}, 100, {0, 1}},       {{49.9f, 0, 0}, 100, {0, 0}}, {{-50, 0, 0}, 100, {0, 0}},
        {{-60, -160, 0}, 100, {-2, -1}}, {{300, 700, 5}, 0, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cube::UIPos2GridPos(c.ui, c.w), c.grid) << c.ui.x << "," << c.ui.y << " w " << c.w;
}

TEST_F(CubeTest, MovePixelAndWrapChangeOnlyTheAxisOfTheSlide) {
    Cube* cube = MakeCube({0, 0});
    ASSERT_NE(cube, nullptr);
    engine::RectTransform* rect = cube->GetNode()->GetRect();

    cube->MovePixel({7, 9}, true);
    EXPECT_EQ(cube->GetAnchorPosition(), (Vec2{0, 9}));
    cube->MovePixel({7, 9}, false);
    EXPECT_EQ(cube->GetAnchorPosition(), (Vec2{7, 9}));

    struct Case {
        float from;
        float to;
    };
    // W = 400, w = 100.
    const Case cases[] = {{-30, 370}, {330, -70}, {300, 300}, {0, 0}, {-400, 0}, {650, 250}};
    for (bool bVertical : {false, true})
        for (const Case& c : cases) {
            // The other axis rests at 55, off the grid, so snapping or shifting there would show.
            rect->SetAnchoredPosition(bVertical ? Vec2{55, c.from} : Vec2{c.from, 55});
            cube->CheckPosition(bVertical, 400);
            EXPECT_EQ(cube->GetAnchorPosition(), bVertical ? (Vec2{55, c.to}) : (Vec2{c.to, 55}))
                << c.from << (bVertical ? " vertical" : " horizontal");
        }

    rect->SetAnchoredPosition({-60, -160});
    EXPECT_EQ(cube->GetCurtGridPos(), (Vec2{-2, -1}));
    cube->MoveToGridPos({3, 2});
    EXPECT_EQ(cube->GetAnchorPosition(), (Vec2{200, 300}));
    // Moving changes where the tile is, not the home cell given to Init.
    EXPECT_EQ(cube->GetFinalGridPos(), (Vec2{0, 0}));
}

TEST_F(CubeTest, SlideTakesAlignTimeAndEndsExactlyOnItsTarget) {
    Cube* cube = MakeCube({0, 0});
    ASSERT_NE(cube, nullptr);
    cube->GetNode()->GetRect()->SetAnchoredPosition({-70.3f, 0});
    int nUpdates = 0, nFinished = 0;
    // 300 / 7 has no exact float value, so the exact comparison at the end would catch a slide
    // that stops at a rounded sum of steps.
    const Vec2 target{300.0f / 7.0f, 0};
    cube->SlitherToPos(
        target, [&] { ++nUpdates; }, [&] { ++nFinished; });
    EXPECT_EQ(nFinished, 0);
    Step(3);  // 0.05 s
    EXPECT_EQ(nFinished, 0);
    EXPECT_GT(nUpdates, 0);
    const float fMid = cube->GetAnchorPosition().x;
    EXPECT_GT(fMid, -70.3f);
    EXPECT_LT(fMid, target.x);
    // About 0.15 s have passed in all after this, enough for the slide to end; the further 0.2 s
    // check that the finish callback does not run again.
    StepSeconds(0.1f);
    EXPECT_EQ(nFinished, 1);
    EXPECT_EQ(cube->GetAnchorPosition(), target);
    StepSeconds(0.2f);
    EXPECT_EQ(nFinished, 1);

    // Without callbacks the slide still runs.
    cube->SlitherToPos({0, 100}, nullptr, nullptr);
    StepSeconds(0.15f);
    EXPECT_EQ(cube->GetAnchorPosition(), (Vec2{0, 100}));
}

// Without the image the calls leave the tile alone, and the getters answer (0, 0) although its
// rectangle still sits at (100, 100), so a zero position does not prove that the tile is in the
// corner.
TEST_F(CubeTest, WithoutItsImageATileNeitherMovesNorCallsBack) {
    Cube* cube = MakeCube({1, 1});
    ASSERT_NE(cube, nullptr);
    engine::Object::Destroy(cube->GetComponent<engine::Image>());
    Step();
    int nCalls = 0;
    cube->SlitherToPos(
        {300, 300}, [&] { ++nCalls; }, [&] { ++nCalls; });
    cube->MovePixel({10, 10}, false);
    cube->CheckPosition(false, 400);
    cube->MoveToGridPos({3, 3});
    StepSeconds(0.3f);
    EXPECT_EQ(nCalls, 0);
    EXPECT_EQ(cube->GetAnchorPosition(), (Vec2{0, 0}));
    EXPECT_EQ(cube->GetCurtGridPos(), (Vec2{0, 0}));
    // The tile itself has not moved.
    EXPECT_EQ(cube->GetNode()->GetRect()->GetAnchoredPosition(), (Vec2{100, 100}));
}
