/*
 * Runs whole frames of a headless scene and probes single screen pixels to see where sprites land
 * and what covers what. Each test places nodes with solid-colour sprites in front of the fixture's
 * camera, steps a frame, then compares colours at world points. A change to a node, a sprite
 * renderer or the camera shows only after another step, so each group of changes is followed by
 * one before it is probed. Grey is the camera's background and stands for "no sprite here".
 */
#include "engine/render/SpriteRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RenderTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/HeadlessFixture.h"

using engine::Camera;
using engine::Color;
using engine::Color32;
using engine::Node;
using engine::Sprite;
using engine::SpriteRenderer;
using engine::Texture;
using engine::Vec2;
using engine::Vec3;
using rendertest::Show;

namespace {

constexpr Color32 RED{255, 0, 0, 255};
constexpr Color32 BLUE{0, 0, 255, 255};
constexpr Color32 GREEN{0, 255, 0, 255};
constexpr Color32 GREY{51, 51, 51, 255};

// At 720 x 1280 with orthographic size 5 a world unit is 128 pixels, and a sprite pixel (100 per
// unit) is 1.28 screen pixels. The camera looks at (0, 0) from z = -10.
class SpriteRendererTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        Node* node = Node::Create("camera");
        node->SetLocalPosition({0, 0, -10});
        m_camera = node->AddComponent<Camera>();
        m_camera->SetBackgroundColor(Color::FromBytes(GREY.r, GREY.g, GREY.b));
    }

    static std::shared_ptr<Sprite> Solid(Color32 color, int w, int h, Vec2 pivot = {0.5f, 0.5f}) {
        auto texture = Texture::Create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) texture->SetPixel(x, y, color);
        // The rectangle takes in the whole texture. The pivot is a fraction of it, so the default
        // puts the sprite's centre on the node and {0, 0} its bottom-left corner.
        return Sprite::Create(texture, {0, 0, static_cast<float>(w), static_cast<float>(h)}, pivot);
    }

    static SpriteRenderer* Place(const std::string& name, std::shared_ptr<Sprite> sprite, Vec3 pos) {
        Node* node = Node::Create(name);
        node->SetLocalPosition(pos);
        auto* renderer = node->AddComponent<SpriteRenderer>();
        renderer->SetSprite(std::move(sprite));
        return renderer;
    }

    // Screen pixel of a world point (x, y).
    Color32 At(float x, float y) {
        // World (0, 0) is the screen centre (360, 640) and rows grow upwards, so (1, 1) reads
        // pixel (488, 768). This holds for a camera at the origin; once it has moved, the
        // arguments are offsets from the camera's position.
        return ScreenPixel(static_cast<int>(360 + x * 128), static_cast<int>(640 + y * 128));
    }

    Camera* m_camera = nullptr;
};

bool Same(Color32 a, Color32 b) {
    // Alpha is not compared. The tolerance lets a tint of 0.5 on 255 pass as either 127 or 128.
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

// A macro rather than a function, so that a failure is reported at the line of the probe. The
// message, with its second read of the pixel, is evaluated only when the check fails.
#define EXPECT_COLOR(actual, expected, what) \
    EXPECT_TRUE(Same((actual), (expected))) << (what) << ": " << Show(actual) << " vs " << Show(expected)

}  // namespace

TEST_F(SpriteRendererTest, DrawsAtItsNodesWorldPositionThroughThePivot) {
    // 50 x 50 sprite pixels = 0.5 x 0.5 world units.
    auto* centred = Place("centred", Solid(RED, 50, 50), {1, 1, 0});
    auto* cornered = Place("cornered", Solid(BLUE, 50, 50, {0, 0}), {-1, -1, 0});
    EXPECT_EQ(centred->GetSize(), (Vec2{0.5f, 0.5f}));
    Step();
    struct Probe {
        const char* what;
        float x, y;
        Color32 color;
    } probes[] = {
        {"centred sprite, its middle", 1, 1, RED},
        {"centred sprite, inside its left edge", 0.8f, 1, RED},
        {"centred sprite, past its left edge", 0.7f, 1, GREY},
        {"centred sprite, past its top", 1, 1.3f, GREY},
        {"cornered sprite, up and right of the node", -0.8f, -0.8f, BLUE},
        {"cornered sprite, not below the node", -1.1f, -1.1f, GREY},
        {"cornered sprite, its far corner", -0.55f, -0.55f, BLUE},
    };
    for (const Probe& p : probes) EXPECT_COLOR(At(p.x, p.y), p.color, p.what);

    // Scale, flips and tint.
    centred->GetNode()->SetLocalScale({2, 2, 1});
    // With the pivot at the left edge, the span in x goes from -1..-0.5 to -1.5..-1.
    cornered->GetNode()->SetLocalScale({-1, 1, 1});  // mirrored about its pivot: now left of the node
    centred->SetColor(Color(0.5f, 1, 1, 1));
    Step();
    // Doubling the scale widens the sprite from 0.75..1.25 to 0.5..1.5, so 0.6 is now inside. The
    // parentheses around the colour keep the commas in its braces from splitting the macro's
    // arguments.
    EXPECT_COLOR(At(0.6f, 1), (Color32{128, 0, 0, 255}), "scaled and tinted");
    EXPECT_COLOR(At(-1.2f, -0.8f), BLUE, "mirrored to the left");
    EXPECT_COLOR(At(-0.8f, -0.8f), GREY, "mirrored, nothing on the right");

    // Moving the camera moves the view.
    m_camera->GetNode()->SetLocalPosition({1, 1, -10});
    Step();
    EXPECT_COLOR(At(0, 0), (Color32{128, 0, 0, 255}), "camera moved onto the sprite");
}

TEST_F(SpriteRendererTest, DrawingOrderAndVisibility) {
    // The camera looks from z = -10, so z = 1 is farther away than z = 0. This sprite spans
    // -0.5..0.5 and the front one -0.25..0.25, which leaves only blue at 0.4.
    auto* back = Place("back", Solid(BLUE, 100, 100), {0, 0, 1});
    auto* front = Place("front", Solid(RED, 50, 50), {0, 0, 0});
    Step();
    EXPECT_COLOR(At(0, 0), RED, "nearer on top");
    EXPECT_COLOR(At(0.4f, 0), BLUE, "farther around it");
    back->SetSortingOrder(1);
    Step();
    EXPECT_COLOR(At(0, 0), BLUE, "higher sorting order on top");
    front->GetNode()->SetActive(false);
    // Back to equal orders, so that blue on top can only come from the front node being inactive.
    back->SetSortingOrder(0);
    Step();
    EXPECT_COLOR(At(0, 0), BLUE, "inactive not drawn");
    back->SetEnabled(false);
    Step();
    EXPECT_COLOR(At(0, 0), GREY, "disabled not drawn");
    // Enabled again first, so that grey afterwards is due to the destroyed node and not to the
    // disabled renderer.
    back->SetEnabled(true);
    Node::Destroy(back->GetNode());
    Step();
    Step();
    EXPECT_COLOR(At(0, 0), GREY, "destroyed not drawn");
    // No main camera: nothing drawn, nothing breaks.
    front->GetNode()->SetActive(true);
    m_camera->GetNode()->SetActive(false);
    Step();
    // Black rather than grey, because the grey background belongs to the camera.
    EXPECT_COLOR(At(0, 0), (Color32{0, 0, 0, 255}), "no camera");
}

TEST_F(SpriteRendererTest, CanvasesDrawOverSprites) {
    Place("sprite", Solid(RED, 200, 200), {0, 0, 0});
    Node* canvasNode = Node::Create("Canvas");
    canvasNode->AddComponent<engine::RectTransform>();
    canvasNode->AddComponent<engine::Canvas>();
    Node* panel = Node::Create("Panel", canvasNode);
    auto* rect = panel->AddComponent<engine::RectTransform>();
    rect->SetAnchorMin({0.5f, 0.5f});
    rect->SetAnchorMax({0.5f, 0.5f});
    // A pivot on the left edge, anchored at the screen centre, makes the panel cover only the
    // right side. The sprite spans -1..1, so it still shows at -0.3.
    rect->SetPivot({0, 0.5f});
    rect->SetAnchoredPosition({0, 0});
    rect->SetSizeDelta({300, 300});
    panel->AddComponent<engine::Image>()->SetColor(Color(0, 1, 0, 1));
    Step();
    EXPECT_COLOR(At(0.3f, 0), GREEN, "canvas over the sprite");
    EXPECT_COLOR(At(-0.3f, 0), RED, "sprite beside the panel");
}
