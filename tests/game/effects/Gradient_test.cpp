/*
 * Checks that a Gradient recolours a mesh vertex by vertex, blending from a bottom colour to a top
 * colour by height within that mesh. The tests either put the component beside an Image and read
 * the rebuilt mesh back from the image, or hand a small mesh straight to ModifyMesh. Expected
 * colours are worked out from the mesh's own lowest and highest vertex, so the panel's place and
 * pivot don't affect them. The last test sets the colours through a JSON node template.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/resources/NodeTemplate.h"
#include "engine/ui/UiTestSupport.h"
#include "game/effects/Gradient.h"
#include "game/effects/RoundCorner.h"

using namespace engine;
using namespace uitest;

namespace {

class GradientTest : public UiFixture {
protected:
    // Leaves the image in m_image, from which the tests read the mesh, and returns the gradient
    // added to the same node.
    Gradient* MakePanel(Rect r, Vec2 pivot = {0, 0}) {
        m_image = MakeImage("Panel", m_canvasNode, r, Color::FromBytes(90, 90, 90));
        m_image->GetRectTransform()->SetPivot(pivot);
        return m_image->GetNode()->AddComponent<Gradient>();
    }
    Image* m_image = nullptr;
};

// Every vertex's colour is the interpolation from bottom to top by its height in the mesh.
void ExpectColoursByHeight(const VertexHelper& vh, Color32 bottom, Color32 top) {
    // The first vertex replaces both limits. An empty mesh leaves hi below lo, which the assertion
    // catches.
    float lo = 1e9f, hi = -1e9f;
    for (const UIVertex& v : vh.Vertices()) {
        lo = std::min(lo, v.position.y);
        hi = std::max(hi, v.position.y);
    }
    // Guards the division below against a mesh without height. A failure leaves only this helper;
    // the calling test runs on.
    ASSERT_GT(hi, lo);
    for (const UIVertex& v : vh.Vertices()) {
        const float t = (v.position.y - lo) / (hi - lo);
        // The bytes are promoted to int, so b - a may be negative: 200 to 0 at t = 0.25 gives 150.
        auto lerp = [t](uint8_t a, uint8_t b) { return a + (b - a) * t; };
        // One step of tolerance accepts a blend that is either rounded or cut to a whole byte.
        EXPECT_NEAR(v.color.r, lerp(bottom.r, top.r), 1.0f) << "y " << v.position.y;
        EXPECT_NEAR(v.color.g, lerp(bottom.g, top.g), 1.0f) << "y " << v.position.y;
        EXPECT_NEAR(v.color.b, lerp(bottom.b, top.b), 1.0f) << "y " << v.position.y;
        EXPECT_NEAR(v.color.a, lerp(bottom.a, top.a), 1.0f) << "y " << v.position.y;
    }
}

}  // namespace

TEST_F(GradientTest, DefaultsRunFromBlackAtTheBottomToWhiteAtTheTop) {
    MakePanel({0, 0, 100, 200}, {0.5f, 0.5f});
    const VertexHelper& vh = m_image->GetMesh();
    // Rebuilt as a flat triangle list: three vertices per triangle.
    ASSERT_EQ(vh.GetVertexCount(), 6);
    ASSERT_EQ(vh.GetTriangleCount(), 2);
    for (const UIVertex& v : vh.Vertices()) {
        // The centred pivot puts the 200-high mesh between y = -100 and 100, so the sign of y
        // tells bottom from top.
        const Color32 expected = v.position.y < 0 ? Color32{0, 0, 0, 255} : Color32{255, 255, 255, 255};
        EXPECT_EQ(v.color, expected);
    }
}

// Over a rounded panel the arc vertices lie at many heights; each takes its share of the blend,
// alpha included, and the graphic's own colour is replaced.
TEST_F(GradientTest, IntermediateHeightsBlendPerChannel) {
    m_image = MakeImage("Panel", m_canvasNode, {0, 0, 300, 180}, Color::FromBytes(90, 90, 90));
    m_image->GetNode()->AddComponent<RoundCorner>();
    auto* gradient = m_image->GetNode()->AddComponent<Gradient>();
    const Color32 bottom{200, 10, 0, 40}, top{0, 250, 100, 255};
    gradient->SetColors(bottom, top);
    const VertexHelper& vh = m_image->GetMesh();
    // The rounded mesh has 46 triangles, 6 in the strips and 10 in each of four corners. The count
    // shows that the gradient worked on that mesh and not on the plain quad.
    EXPECT_EQ(vh.GetVertexCount(), 46 * 3);
    ExpectColoursByHeight(vh, bottom, top);
}

TEST_F(GradientTest, DisabledGradientLeavesTheMesh) {
    Gradient* gradient = MakePanel({0, 0, 100, 100});
    gradient->SetEnabled(false);
    const VertexHelper& vh = m_image->GetMesh();
    // Four shared corners are the image's own quad; an active gradient gives six vertices.
    EXPECT_EQ(vh.GetVertexCount(), 4);
    for (const UIVertex& v : vh.Vertices()) EXPECT_EQ(v.color, (Color32{90, 90, 90, 255}));
    gradient->SetEnabled(true);
    EXPECT_EQ(m_image->GetMesh().GetVertexCount(), 6);
    EXPECT_EQ(m_image->GetMesh().Vertices()[0].color, (Color32{0, 0, 0, 255}));
}

TEST_F(GradientTest, FlatOrEmptyGeometryStaysFinite) {
    Gradient* gradient = MakePanel({0, 0, 100, 100});
    // All three vertices share y = 5, so there is no height to divide by and each must take the
    // bottom colour.
    VertexHelper flat;
    flat.AddVert({0, 5}, {1, 2, 3, 4}, {0, 0});
    flat.AddVert({10, 5}, {1, 2, 3, 4}, {0, 0});
    flat.AddVert({20, 5}, {1, 2, 3, 4}, {0, 0});
    flat.AddTriangle(0, 1, 2);
    gradient->ModifyMesh(flat);
    ASSERT_EQ(flat.GetVertexCount(), 3);
    for (const UIVertex& v : flat.Vertices()) EXPECT_EQ(v.color, (Color32{0, 0, 0, 255}));
    VertexHelper empty;
    gradient->ModifyMesh(empty);
    EXPECT_EQ(empty.GetVertexCount(), 0);
}

TEST_F(GradientTest, ColoursComeFromTemplates) {
    std::string error;
    // The hex form has no alpha and gets 255, and its 80 is 128; the array form gives its four
    // bytes as they are.
    auto tpl = NodeTemplate::Parse(R"({"name": "G", "rect": {"sizeDelta": [50, 80]},
        "components": [{"type": "Image"}, {"type": "Gradient", "topColor": "#FF8000", "bottomColor": [0, 0, 255, 128]}]})",
                                   "inline", error);
    ASSERT_TRUE(tpl) << error;
    Node* node = tpl->Instantiate(m_canvasNode, error);
    ASSERT_TRUE(node) << error;
    auto* gradient = node->GetComponent<Gradient>();
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->topColor, (Color32{255, 128, 0, 255}));
    EXPECT_EQ(gradient->bottomColor, (Color32{0, 0, 255, 128}));
    ExpectColoursByHeight(node->GetComponent<Image>()->GetMesh(), gradient->bottomColor, gradient->topColor);

    EngineLog::SetEchoToStderr(false);
    // 300 doesn't fit a byte. The refusal may come from Parse or from Instantiate, as badNode is
    // null either way.
    auto bad = NodeTemplate::Parse(R"({"name": "G", "components": [{"type": "Gradient", "topColor": [300, 0, 0]}]})",
                                   "inline", error);
    Node* badNode = bad ? bad->Instantiate(m_canvasNode, error) : nullptr;
    EngineLog::SetEchoToStderr(true);
    EXPECT_EQ(badNode, nullptr);
}
