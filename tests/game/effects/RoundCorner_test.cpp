#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/render/Camera.h"
#include "engine/render/Png.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"
#include "game/effects/Gradient.h"
#include "game/effects/RoundCorner.h"
#include "game/platform/ScreenShot.h"

using namespace engine;
using namespace uitest;

namespace {

class RoundCornerTest : public UiFixture {
protected:
    // An image of w x h with the given pivot, a RoundCorner beside it, and its rebuilt mesh.
    RoundCorner* MakePanel(float w, float h, Vec2 pivot = {0, 0}) {
        m_image = MakeImage("Panel", m_canvasNode, {100, 100, w, h}, Color::FromBytes(200, 150, 100));
        m_image->GetRectTransform()->SetPivot(pivot);
        return m_image->GetNode()->AddComponent<RoundCorner>();
    }
    const VertexHelper& Mesh() { return m_image->GetMesh(); }

    Image* m_image = nullptr;
};

// Arc vertices of each corner (upper-right, upper-left, lower-left, lower-right), read from the
// fans: every corner triangle starts at its corner's centre vertex.
std::vector<int> ArcCounts(const VertexHelper& vh) {
    std::map<int, int> perCentre;
    const auto& idx = vh.Indices();
    for (std::size_t t = 6 * 3; t + 2 < idx.size(); t += 3) ++perCentre[idx[t]];
    std::vector<int> counts;
    for (auto& [centre, n] : perCentre) counts.push_back(n);
    return counts;
}

float SignedArea(const VertexHelper& vh, int t) {
    const auto& v = vh.Vertices();
    const auto& i = vh.Indices();
    Vec2 a = v[i[t * 3]].position, b = v[i[t * 3 + 1]].position, c = v[i[t * 3 + 2]].position;
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
}

}  // namespace

// The arc loop accumulates the angle in single precision, so some segment counts give one more arc
// vertex on some corners. Expected counts follow from that rule.
TEST_F(RoundCornerTest, MeshCountsFollowTheSegmentRule) {
    struct Case {
        int segments;
        std::vector<int> arcs;
    };
    const Case cases[] = {
        {10, {10, 10, 10, 10}}, {3, {3, 4, 3, 4}}, {1, {1, 1, 1, 1}}, {2, {2, 2, 2, 3}}, {4, {4, 5, 4, 4}},
    };
    RoundCorner* rc = MakePanel(200, 120);
    for (const Case& c : cases) {
        SCOPED_TRACE("segments " + std::to_string(c.segments));
        rc->SetSegements(c.segments);
        const VertexHelper& vh = Mesh();
        int arcTotal = 0;
        for (int n : c.arcs) arcTotal += n;
        EXPECT_EQ(vh.GetVertexCount(), 12 + arcTotal + 2 * 4);
        EXPECT_EQ(vh.GetTriangleCount(), 6 + arcTotal);
        EXPECT_EQ(ArcCounts(vh), c.arcs);
    }
    rc->SetSegements(10);
    EXPECT_EQ(Mesh().GetVertexCount(), 60);
    EXPECT_EQ(Mesh().GetTriangleCount(), 46);
}

TEST_F(RoundCornerTest, NoSegmentsKeepsTheGraphicsOwnMesh) {
    RoundCorner* rc = MakePanel(200, 120);
    for (int segments : {0, -3}) {
        rc->SetSegements(segments);
        EXPECT_EQ(Mesh().GetVertexCount(), 4) << segments;
        EXPECT_EQ(Mesh().GetTriangleCount(), 2) << segments;
    }
}

// Every vertex lies in the rectangle, takes the graphic's colour and texture coordinates that
// span 0..1 over the rectangle; arc vertices lie on their circle; every triangle winds clockwise.
TEST_F(RoundCornerTest, GeometryColoursAndWinding) {
    MakePanel(240, 160, {0.25f, 0.75f});
    const VertexHelper& vh = Mesh();
    const Vec2 o{-240 * 0.25f, -160 * 0.75f};
    const float r = 160 * 0.5f * 0.5f;
    for (const UIVertex& v : vh.Vertices()) {
        EXPECT_GE(v.position.x, o.x - 1e-3f);
        EXPECT_LE(v.position.x, o.x + 240 + 1e-3f);
        EXPECT_GE(v.position.y, o.y - 1e-3f);
        EXPECT_LE(v.position.y, o.y + 160 + 1e-3f);
        EXPECT_NEAR(v.uv.x, (v.position.x - o.x) / 240, 1e-5f);
        EXPECT_NEAR(v.uv.y, (v.position.y - o.y) / 160, 1e-5f);
        EXPECT_EQ(v.color, (Color32{200, 150, 100, 255}));
    }
    const auto& idx = vh.Indices();
    for (std::size_t t = 18; t < idx.size(); t += 3) {
        Vec2 centre = vh.Vertices()[idx[t]].position;
        for (int k : {idx[t + 1], idx[t + 2]}) {
            Vec2 p = vh.Vertices()[k].position;
            EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), r, 1e-3f);
        }
    }
    for (int t = 0; t < vh.GetTriangleCount(); ++t) EXPECT_LE(SignedArea(vh, t), 1e-3f) << "triangle " << t;
}

TEST_F(RoundCornerTest, CentredPivotPlacesTheFirstVertex) {
    MakePanel(100, 100, {0.5f, 0.5f});
    const UIVertex& first = Mesh().Vertices()[0];
    const float r = 25;  // 100 x 0.5 x the default ratio 0.5
    EXPECT_NEAR(first.position.x, -50, 1e-4f);
    EXPECT_NEAR(first.position.y, -50 + r, 1e-4f);
    EXPECT_NEAR(first.uv.x, 0, 1e-6f);
    EXPECT_NEAR(first.uv.y, r / 100, 1e-6f);
}

TEST_F(RoundCornerTest, FullRatioMakesACapsule) {
    RoundCorner* rc = MakePanel(200, 100);
    rc->SetRadiusRatio(1);
    const auto& v = Mesh().Vertices();
    // Side strips have no height: their four vertices lie at y = r = 50.
    for (int i : {0, 1, 2, 3, 8, 9, 10, 11}) EXPECT_NEAR(v[i].position.y, 50, 1e-4f) << i;
    // The middle column spans x 50..150 over the full height.
    EXPECT_NEAR(v[4].position.x, 50, 1e-4f);
    EXPECT_NEAR(v[6].position.x, 150, 1e-4f);
    EXPECT_NEAR(v[5].position.y, 100, 1e-4f);
    // The two fans at each end share a centre: a half-disc.
    const auto& idx = Mesh().Indices();
    std::vector<Vec2> centres;
    int lastCentre = -1;
    for (std::size_t t = 18; t < idx.size(); t += 3) {
        if (idx[t] == lastCentre) continue;
        lastCentre = idx[t];
        centres.push_back(v[idx[t]].position);
    }
    ASSERT_EQ(centres.size(), 4u);
    EXPECT_EQ(centres[0], (Vec2{150, 50}));
    EXPECT_EQ(centres[1], (Vec2{50, 50}));
    EXPECT_EQ(centres[2], (Vec2{50, 50}));
    EXPECT_EQ(centres[3], (Vec2{150, 50}));
}

TEST_F(RoundCornerTest, ZeroRatioIsAPlainRectangle) {
    RoundCorner* rc = MakePanel(200, 100);
    rc->SetRadiusRatio(0);
    const VertexHelper& vh = Mesh();
    auto isCorner = [](Vec2 p) { return (p.x == 0 || p.x == 200) && (p.y == 0 || p.y == 100); };
    for (int i = 12; i < vh.GetVertexCount(); ++i) EXPECT_TRUE(isCorner(vh.Vertices()[i].position)) << i;
    // The strips have no width; only the middle column has area.
    for (int t = 0; t < vh.GetTriangleCount(); ++t) {
        if (t != 2 && t != 3) {
            EXPECT_NEAR(SignedArea(vh, t), 0, 1e-4f) << t;
        }
    }
    EXPECT_NEAR(SignedArea(vh, 2) + SignedArea(vh, 3), -200 * 100, 1e-2f);
}

// A rounded gradient panel with an outline and a label, drawn and captured; written to the build
// folder so that a person can look at it.
TEST_F(RoundCornerTest, SamplePanelRendersRoundedWithGradientOutlineAndLabel) {
    auto* camera = m_canvasNode->AddComponent<Camera>();
    camera->SetBackgroundColor(Color::FromBytes(30, 30, 40));
    m_canvas->SetWorldCamera(camera);

    Image* panel = MakeImage("Panel", m_canvasNode, {110, 490, 500, 300}, Color::White());
    Node* node = panel->GetNode();
    node->AddComponent<RoundCorner>();  // r = 300 x 0.5 x 0.5 = 75
    auto* gradient = node->AddComponent<Gradient>();
    gradient->SetColors({20, 60, 160, 255}, {120, 220, 255, 255});
    auto* outline = node->AddComponent<Outline>();
    outline->SetEffectColor(Color::FromBytes(255, 200, 0));
    outline->SetEffectDistance({4, -4});
    Node* labelNode = MakeNode("Label", node, {0, 0, 500, 300});
    auto* label = labelNode->AddComponent<Text>();
    label->SetText("Tilvana 拼图");
    label->SetFontSize(56);
    label->SetAlignment(TextAnchor::MiddleCenter);
    Step(2);
    std::vector<uint8_t> rgba;
    int sw = 0, sh = 0;
    ASSERT_TRUE(ReadScreen(rgba, sw, sh));
    auto ScreenPixel = [&](int x, int y) {
        const uint8_t* p = rgba.data() + (static_cast<std::size_t>(sh - 1 - y) * sw + x) * 4;
        return Color32{p[0], p[1], p[2], p[3]};
    };

    // Inside the panel: the gradient runs from the bottom colour to the top colour.
    Color32 low = ScreenPixel(360, 520), high = ScreenPixel(360, 760);
    EXPECT_LT(low.g, high.g);
    EXPECT_LT(low.r, high.r);
    EXPECT_TRUE(Near(ScreenPixel(360, 495), {20, 60, 160, 255}, 12)) << Show(ScreenPixel(360, 495));
    EXPECT_TRUE(Near(ScreenPixel(360, 785), {120, 220, 255, 255}, 12)) << Show(ScreenPixel(360, 785));
    // The rectangle's corners are cut away (outline copies included); the background shows.
    EXPECT_PIXEL(ScreenPixel(111, 491), (Color32{30, 30, 40, 255}));
    EXPECT_PIXEL(ScreenPixel(608, 788), (Color32{30, 30, 40, 255}));
    // The outline shows just outside the straight edges.
    EXPECT_PIXEL(ScreenPixel(107, 640), (Color32{255, 200, 0, 255}));
    EXPECT_PIXEL(ScreenPixel(613, 640), (Color32{255, 200, 0, 255}));
    // The label is drawn in white over the middle of the panel.
    int bright = 0;
    for (int x = 200; x < 520; ++x)
        if (Near(ScreenPixel(x, 640), WHITE, 40)) ++bright;
    EXPECT_GT(bright, 5);

    const std::string path = std::string(TILVANA_BINARY_DIR) + "/fx-sample.png";
    ASSERT_TRUE(ScreenShot::SaveScreenShot(camera, path));
    auto written = Texture::LoadFromFile(path);
    ASSERT_TRUE(written);
    EXPECT_PIXEL(written->GetPixel(107, 640), (Color32{255, 200, 0, 255}));
    EXPECT_PIXEL(written->GetPixel(111, 491), (Color32{30, 30, 40, 255}));
}
