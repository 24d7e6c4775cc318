#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/render/RenderQueue.h"
#include "engine/scene/Scene.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;
using namespace uitest;

namespace {

struct LayoutCase {
    int width, height;
    Vec2 canvasSize;
    float scale;
    Vec2 offset;
};

}  // namespace

// The reference rule, with a 720 x 1280 reference: as wide as 9:16 or taller grows the canvas
// upwards; wider shows 720 x 1280 between bars.
TEST(CanvasLayout, ScaleRuleAtScreenSizes) {
    const LayoutCase cases[] = {
        {720, 1280, {720, 1280}, 1.0f, {0, 0}},
        {1080, 1920, {720, 1280}, 1.5f, {0, 0}},
        {1080, 2400, {720, 1600}, 1.5f, {0, 0}},  // taller phone: taller canvas
        {540, 960, {720, 1280}, 0.75f, {0, 0}},
        {1280, 720, {720, 1280}, 0.5625f, {437.5f, 0}},  // wider: bars left and right
        {960, 960, {720, 1280}, 0.75f, {210, 0}},
    };
    for (const auto& c : cases) {
        Canvas canvasOnly;
        canvasOnly.SetReferenceSize({720, 1280});
        canvasOnly.UpdateLayout({static_cast<float>(c.width), static_cast<float>(c.height)});
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_NEAR(canvasOnly.GetCanvasSize().x, c.canvasSize.x, 1e-3);
        EXPECT_NEAR(canvasOnly.GetCanvasSize().y, c.canvasSize.y, 1e-3);
        EXPECT_NEAR(canvasOnly.GetScaleFactor(), c.scale, 1e-5);
        EXPECT_NEAR(canvasOnly.GetScreenOffset().x, c.offset.x, 1e-3);
        EXPECT_NEAR(canvasOnly.GetScreenOffset().y, c.offset.y, 1e-3);
        // Screen and canvas points convert back and forth.
        for (Vec2 p : {Vec2{0, 0}, Vec2{360, 640}, Vec2{719, 1279}, Vec2{12.5f, 1000}}) {
            Vec2 back = canvasOnly.ScreenToCanvas(canvasOnly.CanvasToScreen(p));
            EXPECT_NEAR(back.x, p.x, 1e-3);
            EXPECT_NEAR(back.y, p.y, 1e-3);
        }
        // The canvas's top-right corner is the screen's (or the right bar's inner edge).
        Vec2 corner = canvasOnly.CanvasToScreen(canvasOnly.GetCanvasSize());
        EXPECT_NEAR(corner.y, c.height, 1e-2);
        EXPECT_NEAR(corner.x, c.width - c.offset.x, 1e-2);
    }
}

namespace {

// A headless engine at a given screen size, one canvas and a full-canvas child stretched by anchors.
class CanvasScreenTest : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {
public:
    CanvasScreenTest() {
        m_config.headlessWidth = GetParam().width;
        m_config.headlessHeight = GetParam().height;
    }
};

}  // namespace

TEST_P(CanvasScreenTest, StretchedPanelFillsTheCanvasAndBarsStayBlack) {
    const LayoutCase& c = GetParam();
    Node* panel = Node::Create("Panel", m_canvasNode);
    auto* rt = panel->AddComponent<RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({0, 0});
    panel->AddComponent<Image>()->SetColor(Color::FromBytes(30, 200, 90));
    // A 100-unit square at the canvas's top-right corner.
    Node* corner = Node::Create("Corner", m_canvasNode);
    auto* crt = corner->AddComponent<RectTransform>();
    crt->SetAnchorMin({1, 1});
    crt->SetAnchorMax({1, 1});
    crt->SetPivot({1, 1});
    crt->SetSizeDelta({100, 100});
    corner->AddComponent<Image>()->SetColor(Color::Red());
    Step();

    EXPECT_NEAR(m_canvas->GetCanvasSize().y, c.canvasSize.y, 1e-2);
    EXPECT_NEAR(rt->GetWorldRect().height, c.canvasSize.y, 1e-2);
    const Color32 panelColor{30, 200, 90, 255};
    const int left = static_cast<int>(c.offset.x);
    const int right = c.width - left;
    EXPECT_PIXEL(ScreenPixel(left + 2, 2), panelColor);
    EXPECT_PIXEL(ScreenPixel(c.width / 2, c.height / 2), panelColor);
    EXPECT_PIXEL(ScreenPixel(right - 3, c.height - 3), RED);
    // 100 units below the top-right corner the panel shows again.
    int below = c.height - static_cast<int>(100 * c.scale) - 3;
    EXPECT_PIXEL(ScreenPixel(right - 3, below), panelColor);
    if (left > 2) {
        EXPECT_PIXEL(ScreenPixel(left - 2, c.height / 2), BLACK);
        EXPECT_PIXEL(ScreenPixel(c.width - 1, 5), BLACK);
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, CanvasScreenTest,
                         ::testing::Values(LayoutCase{720, 1280, {720, 1280}, 1.0f, {0, 0}},
                                           LayoutCase{1080, 1920, {720, 1280}, 1.5f, {0, 0}},
                                           LayoutCase{1080, 2400, {720, 1600}, 1.5f, {0, 0}},
                                           LayoutCase{1280, 720, {720, 1280}, 0.5625f, {437.5f, 0}},
                                           LayoutCase{540, 960, {720, 1280}, 0.75f, {0, 0}}));

namespace {
class CanvasDrawTest : public UiFixture {};
}  // namespace

TEST_F(CanvasDrawTest, RegistersWithTheRenderQueueWhileItLives) {
    std::size_t before = RenderQueue::Count();
    Node* other = Node::Create("Other");
    other->AddComponent<RectTransform>();
    other->AddComponent<Canvas>();
    EXPECT_EQ(RenderQueue::Count(), before + 1);
    Object::Destroy(other);
    Step();
    EXPECT_EQ(RenderQueue::Count(), before);
}

TEST_F(CanvasDrawTest, ImageDrawsItsColourAtItsRectangle) {
    MakeImage("a", m_canvasNode, {100, 200, 50, 40}, Color::Red());
    Step();
    EXPECT_PIXEL(ScreenPixel(101, 201), RED);
    EXPECT_PIXEL(ScreenPixel(148, 238), RED);
    EXPECT_PIXEL(ScreenPixel(125, 220), RED);
    EXPECT_PIXEL(ScreenPixel(98, 220), BLACK);   // left of it
    EXPECT_PIXEL(ScreenPixel(152, 220), BLACK);  // right of it
    EXPECT_PIXEL(ScreenPixel(125, 198), BLACK);  // below
    EXPECT_PIXEL(ScreenPixel(125, 242), BLACK);  // above
}

TEST_F(CanvasDrawTest, SpriteShowsItsSubRectangleTheRightWayUp) {
    auto texture = QuadrantTexture(64);
    // The whole texture: red bottom-left, yellow top-right on screen too.
    auto whole = Sprite::CreateWhole(texture);
    MakeImage("whole", m_canvasNode, {0, 0, 200, 200}, Color::White())->SetSprite(whole);
    // Only the top-left quadrant (blue) stretched over the image.
    auto blue = Sprite::Create(texture, Rect{0, 32, 32, 32});
    MakeImage("blue", m_canvasNode, {300, 0, 100, 100}, Color::White())->SetSprite(blue);
    // The right half: green below, yellow above.
    auto rightHalf = Sprite::Create(texture, Rect{32, 0, 32, 64});
    MakeImage("right", m_canvasNode, {500, 0, 100, 200}, Color::White())->SetSprite(rightHalf);
    Step();
    EXPECT_PIXEL(ScreenPixel(20, 20), RED);
    EXPECT_PIXEL(ScreenPixel(180, 20), GREEN);
    EXPECT_PIXEL(ScreenPixel(20, 180), BLUE);
    EXPECT_PIXEL(ScreenPixel(180, 180), YELLOW);
    for (Vec2 p : {Vec2{305, 5}, Vec2{395, 95}, Vec2{350, 50}}) EXPECT_PIXEL(ScreenPixel(int(p.x), int(p.y)), BLUE);
    EXPECT_PIXEL(ScreenPixel(510, 20), GREEN);
    EXPECT_PIXEL(ScreenPixel(590, 180), YELLOW);
}

TEST_F(CanvasDrawTest, ColourTintsTheSprite) {
    auto texture = engine::Texture::Create(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, WHITE);
    MakeImage("tinted", m_canvasNode, {0, 0, 40, 40}, Color(1, 0.5f, 0, 1))->SetSprite(Sprite::CreateWhole(texture));
    Step();
    EXPECT_PIXEL(ScreenPixel(20, 20), (Color32{255, 128, 0, 255}));
}

TEST_F(CanvasDrawTest, LastChildIsOnTopAndSiblingOrderCanChange) {
    Image* a = MakeImage("a", m_canvasNode, {0, 0, 100, 100}, Color::Red());
    MakeImage("b", m_canvasNode, {50, 50, 100, 100}, Color(0, 0, 1, 1));
    Step();
    EXPECT_PIXEL(ScreenPixel(75, 75), BLUE);
    EXPECT_PIXEL(ScreenPixel(25, 25), RED);
    a->GetNode()->SetAsLastSibling();
    Step();
    EXPECT_PIXEL(ScreenPixel(75, 75), RED);
    // A child draws over its parent, and a later sibling of the parent over both.
    Image* child = MakeImage("child", a->GetNode(), {10, 10, 20, 20}, Color(0, 1, 0, 1));
    Step();
    EXPECT_PIXEL(ScreenPixel(20, 20), GREEN);
    (void)child;
}

TEST_F(CanvasDrawTest, RectMaskClipsDescendantsAndNestedMasksIntersect) {
    Node* maskNode = MakeNode("mask", m_canvasNode, {100, 100, 200, 200});
    maskNode->AddComponent<RectMask>();
    maskNode->AddComponent<Image>()->SetColor(Color(0, 0, 1, 1));  // the mask's own graphic is not clipped by itself
    // A child that reaches out beyond the mask on every side.
    MakeImage("big", maskNode, {-50, -50, 300, 300}, Color::Red());
    Step();
    EXPECT_PIXEL(ScreenPixel(150, 150), RED);
    EXPECT_PIXEL(ScreenPixel(298, 298), RED);
    EXPECT_PIXEL(ScreenPixel(90, 150), BLACK);
    EXPECT_PIXEL(ScreenPixel(310, 150), BLACK);
    EXPECT_PIXEL(ScreenPixel(150, 310), BLACK);
    EXPECT_PIXEL(ScreenPixel(150, 90), BLACK);

    // An inner mask overlapping the right half of the outer one: only the overlap shows.
    Node* inner = MakeNode("inner", maskNode, {100, 50, 200, 100});
    inner->AddComponent<RectMask>();
    MakeImage("green", inner, {-150, -100, 400, 400}, Color(0, 1, 0, 1));
    Step();
    EXPECT_PIXEL(ScreenPixel(250, 200), GREEN);  // inside both
    EXPECT_PIXEL(ScreenPixel(150, 200), RED);    // outside the inner mask
    EXPECT_PIXEL(ScreenPixel(320, 200), BLACK);  // inside the inner mask only

    // A disabled mask clips nothing.
    maskNode->GetComponent<RectMask>()->SetEnabled(false);
    Step();
    EXPECT_PIXEL(ScreenPixel(90, 150), RED);
}

TEST_F(CanvasDrawTest, MaskOutsideTheScreenHidesItsChildren) {
    Node* maskNode = MakeNode("mask", m_canvasNode, {2000, 100, 100, 100});
    maskNode->AddComponent<RectMask>();
    MakeImage("child", maskNode, {-2000, 0, 300, 100}, Color::Red());
    Step();
    EXPECT_PIXEL(ScreenPixel(50, 150), BLACK);
}

TEST_F(CanvasDrawTest, InactiveNodesAndDisabledGraphicsAreNotDrawn) {
    Image* parent = MakeImage("parent", m_canvasNode, {0, 0, 100, 100}, Color::Red());
    Image* child = MakeImage("child", parent->GetNode(), {200, 0, 100, 100}, Color(0, 1, 0, 1));
    Step();
    EXPECT_PIXEL(ScreenPixel(50, 50), RED);
    EXPECT_PIXEL(ScreenPixel(250, 50), GREEN);

    parent->GetNode()->SetActive(false);  // the whole subtree goes
    Step();
    EXPECT_PIXEL(ScreenPixel(50, 50), BLACK);
    EXPECT_PIXEL(ScreenPixel(250, 50), BLACK);

    parent->GetNode()->SetActive(true);
    parent->SetEnabled(false);  // only the parent's own graphic goes
    Step();
    EXPECT_PIXEL(ScreenPixel(50, 50), BLACK);
    EXPECT_PIXEL(ScreenPixel(250, 50), GREEN);

    m_canvasNode->SetActive(false);  // the whole canvas
    Step();
    EXPECT_PIXEL(ScreenPixel(250, 50), BLACK);
    (void)child;
}

TEST_F(CanvasDrawTest, NodeScaleAndMovesShowOnTheNextFrame) {
    Image* image = MakeImage("img", m_canvasNode, {100, 100, 100, 100}, Color::Red());
    Step();
    EXPECT_PIXEL(ScreenPixel(250, 150), BLACK);
    // Scale 2 about the pivot at the bottom-left corner: 200 units wide now.
    image->GetNode()->SetLocalScale({2, 2, 1});
    Step();
    EXPECT_PIXEL(ScreenPixel(250, 250), RED);
    EXPECT_PIXEL(ScreenPixel(310, 150), BLACK);
    // A scaled parent scales its children's position and size.
    image->GetNode()->SetLocalScale({1, 1, 1});
    Node* group = MakeNode("group", m_canvasNode, {0, 0, 10, 10});
    group->SetLocalScale({0.5f, 0.5f, 1});
    MakeImage("inner", group, {400, 400, 200, 200}, Color(0, 1, 0, 1));
    Step();
    EXPECT_PIXEL(ScreenPixel(250, 250), GREEN);
    EXPECT_PIXEL(ScreenPixel(305, 250), BLACK);
    EXPECT_PIXEL(ScreenPixel(150, 150), RED);

    image->GetRectTransform()->SetAnchoredPosition({400, 600});
    Step();
    EXPECT_PIXEL(ScreenPixel(150, 150), BLACK);
    EXPECT_PIXEL(ScreenPixel(450, 650), RED);
}

// The world rectangles of a child and a grandchild, read once so that they are kept, then read
// again after a change above them: each kind of change reaches the kept results below it.
TEST_F(CanvasDrawTest, AKeptWorldRectFollowsEveryChangeAboveIt) {
    struct Case {
        const char* name;
        std::function<void(Node* parent, Node* child, Node* other)> change;
        Rect child, grandchild;
    };
    const std::vector<Case> cases{
        {"nothing", [](Node*, Node*, Node*) {}, {110, 210, 180, 80}, {120, 220, 30, 20}},
        {"parent moves", [](Node* p, Node*, Node*) { p->GetRect()->SetAnchoredPosition({150, 200}); },
         {160, 210, 180, 80}, {170, 220, 30, 20}},
        {"parent scales", [](Node* p, Node*, Node*) { p->SetLocalScale({2, 2, 1}); }, {120, 220, 360, 160},
         {140, 240, 60, 40}},
        {"parent's anchors move",
         [](Node* p, Node*, Node*) {
             p->GetRect()->SetAnchorMin({0.5f, 0.5f});
             p->GetRect()->SetAnchorMax({0.5f, 0.5f});
         },
         {470, 850, 180, 80}, {480, 860, 30, 20}},
        {"parent resizes", [](Node* p, Node*, Node*) { p->GetRect()->SetSizeDelta({300, 100}); },
         {110, 210, 280, 80}, {120, 220, 30, 20}},
        {"parent's pivot moves", [](Node* p, Node*, Node*) { p->GetRect()->SetPivot({1, 1}); },
         {-90, 110, 180, 80}, {-80, 120, 30, 20}},
        {"child re-parented", [](Node*, Node* c, Node* o) { c->SetParent(o); }, {410, 610, 80, 80},
         {420, 620, 30, 20}},
        {"parent moves while hidden, then shown",
         [](Node* p, Node*, Node*) {
             p->SetActive(false);
             p->GetRect()->SetAnchoredPosition({150, 200});
             p->SetActive(true);
         },
         {160, 210, 180, 80}, {170, 220, 30, 20}},
    };
    for (const Case& c : cases) {
        Node* parent = MakeNode("parent", m_canvasNode, {100, 200, 200, 100});
        Node* other = MakeNode("other", m_canvasNode, {400, 600, 100, 100});
        Node* child = Node::Create("child", parent);
        auto* rt = child->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({-20, -20});
        Node* grandchild = MakeNode("grandchild", child, {10, 10, 30, 20});
        (void)grandchild->GetRect()->GetWorldRect();
        c.change(parent, child, other);
        EXPECT_EQ(child->GetRect()->GetWorldRect(), c.child) << c.name;
        EXPECT_EQ(grandchild->GetRect()->GetWorldRect(), c.grandchild) << c.name;
        Object::Destroy(parent);
        Object::Destroy(other);
        Step();
    }
}

// Moving one node leaves what its siblings keep as it was: only the moved subtree is computed again.
TEST_F(CanvasDrawTest, AMoveLeavesTheSiblingsKeptResults) {
    Node* moved = MakeNode("moved", m_canvasNode, {0, 0, 50, 50});
    Node* inner = MakeNode("inner", moved, {5, 5, 10, 10});
    Node* still = MakeNode("still", m_canvasNode, {100, 0, 50, 50});
    const uint64_t stillVersion = still->GetRect()->GetWorldVersion();
    const uint64_t innerVersion = inner->GetRect()->GetWorldVersion();
    moved->GetRect()->SetAnchoredPosition({10, 0});
    EXPECT_EQ(still->GetRect()->GetWorldVersion(), stillVersion);
    EXPECT_NE(inner->GetRect()->GetWorldVersion(), innerVersion);
    EXPECT_EQ(inner->GetRect()->GetWorldRect(), (Rect{15, 5, 10, 10}));
}

// The screen copy of a graphic's mesh follows a change above it: a moved parent, a parent moved
// while hidden and shown again, a graphic moved to another parent.
TEST_F(CanvasDrawTest, AGraphicIsDrawnWhereAChangeAboveItPutsIt) {
    Node* parent = MakeNode("parent", m_canvasNode, {100, 100, 100, 100});
    Node* other = MakeNode("other", m_canvasNode, {400, 400, 100, 100});
    Image* image = MakeImage("img", parent, {0, 0, 50, 50}, Color::Red());
    Step();
    EXPECT_PIXEL(ScreenPixel(125, 125), RED);
    parent->GetRect()->SetAnchoredPosition({200, 100});
    Step();
    EXPECT_PIXEL(ScreenPixel(125, 125), BLACK);
    EXPECT_PIXEL(ScreenPixel(225, 125), RED);
    parent->SetActive(false);
    Step();
    EXPECT_PIXEL(ScreenPixel(225, 125), BLACK);
    parent->GetRect()->SetAnchoredPosition({300, 100});
    Step();
    parent->SetActive(true);
    Step();
    EXPECT_PIXEL(ScreenPixel(325, 125), RED);
    EXPECT_PIXEL(ScreenPixel(225, 125), BLACK);
    image->GetNode()->SetParent(other);
    Step();
    EXPECT_PIXEL(ScreenPixel(325, 125), BLACK);
    EXPECT_PIXEL(ScreenPixel(425, 425), RED);
    other->SetLocalScale({2, 2, 1});
    Step();
    EXPECT_PIXEL(ScreenPixel(490, 490), RED);
}

TEST_F(CanvasDrawTest, MeshIsRebuiltOnlyWhenSomethingItDependsOnChanged) {
    Image* image = MakeImage("img", m_canvasNode, {0, 0, 100, 100}, Color::Red());
    Step();
    uint64_t version = image->GetMeshVersion();
    Step(3);
    EXPECT_EQ(image->GetMeshVersion(), version);
    image->GetRectTransform()->SetAnchoredPosition({10, 10});  // a move keeps the local mesh
    Step();
    EXPECT_EQ(image->GetMeshVersion(), version);
    image->GetRectTransform()->SetSizeDelta({120, 100});
    Step();
    EXPECT_EQ(image->GetMeshVersion(), version + 1);
    image->SetColor(Color(0, 0, 1, 1));
    Step();
    EXPECT_EQ(image->GetMeshVersion(), version + 2);
    EXPECT_PIXEL(ScreenPixel(125, 50), BLUE);
}

TEST_F(CanvasDrawTest, NestedCanvasIsDrawnAsPartOfTheOuterOne) {
    EXPECT_EQ(m_canvas->GetWorldCamera(), nullptr);
    EXPECT_TRUE(m_canvas->IsRootCanvas());
    Node* nested = Node::Create("nested", m_canvasNode);
    auto* nrt = nested->AddComponent<RectTransform>();
    nrt->SetAnchorMin({0, 0});
    nrt->SetAnchorMax({1, 1});
    nrt->SetSizeDelta({0, 0});
    auto* inner = nested->AddComponent<Canvas>();
    EXPECT_FALSE(inner->IsRootCanvas());
    EXPECT_FALSE(inner->IsRenderActive());  // drawn as part of the outer canvas
    MakeImage("in", nested, {0, 0, 50, 50}, Color::Red());
    Step();
    EXPECT_PIXEL(ScreenPixel(25, 25), RED);
}

// A hit test finds the raycast targets under a point, topmost first; a mask (the node's first
// enabled one) hides what lies below it outside its rectangle, its own graphic included only as
// drawing does; a graphic that is not a raycast target is passed over.
TEST_F(CanvasDrawTest, AHitTestFollowsMasksAndTheDrawingOrder) {
    auto* raycaster = m_canvasNode->AddComponent<GraphicRaycaster>();
    Node* maskNode = MakeNode("mask", m_canvasNode, {100, 100, 200, 200});
    maskNode->AddComponent<RectMask>();
    Image* frame = maskNode->AddComponent<Image>();
    Image* big = MakeImage("big", maskNode, {-50, -50, 300, 300}, Color::Red());
    Image* over = MakeImage("over", m_canvasNode, {0, 0, 400, 400}, Color(0, 0, 1, 0.5f));
    over->SetRaycastTarget(false);
    Step();
    const auto hits = [&](Vec2 at) {
        std::vector<RaycastResult> results;
        raycaster->Raycast(m_canvas->CanvasToScreen(at), results);
        std::vector<const Graphic*> graphics;
        for (const RaycastResult& r : results) graphics.push_back(r.graphic);
        return graphics;
    };
    struct Case {
        Vec2 at;
        std::vector<const Graphic*> expected;
    };
    const std::vector<Case> inside{{{150, 150}, {big, frame}}, {{90, 150}, {}}, {{320, 320}, {}}};
    for (const Case& c : inside) EXPECT_EQ(hits(c.at), c.expected) << c.at.x << ", " << c.at.y;
    maskNode->GetComponent<RectMask>()->SetEnabled(false);
    EXPECT_EQ(hits({90, 150}), (std::vector<const Graphic*>{big}));
}
