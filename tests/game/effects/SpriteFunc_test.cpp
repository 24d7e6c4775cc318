/*
 * Checks the conversion between a reference point of a sprite or camera view, such as its top-left
 * corner, and the position of the node that carries it, as well as the conversion between pixels
 * and world units. Positions are set by one reference point, read back by the same one, and
 * compared with a place worked out separately from the node or the screen. Expected numbers follow
 * from the fixture's screen, camera and sprite sizes. Null and incomplete inputs must give zeros
 * and move nothing.
 */
#include "game/effects/SpriteFunc.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/WorldCamera.h"
#include "engine/scene/Node.h"
#include "support/HeadlessFixture.h"

using engine::Node;
using engine::SpriteRenderer;
using engine::Vec2;
using engine::Vec3;

namespace {

// Pairs a reference point with a label for failure messages. A pivot is a fraction of the extent
// counted from the lower-left corner, so scaling it by a size gives the offset from that corner.
const struct NamedPivot {
    const char* name;
    Vec2 pivot;
} PIVOTS[] = {
    {"CENTER", SpriteFunc::CENTER},
    {"TOP", SpriteFunc::TOP},
    {"BOTTOM", SpriteFunc::BOTTOM},
    {"LEFT", SpriteFunc::LEFT},
    {"LEFT_TOP", SpriteFunc::LEFT_TOP},
    {"LEFT_BOTTOM", SpriteFunc::LEFT_BOTTOM},
    {"RIGHT", SpriteFunc::RIGHT},
    {"RIGHT_TOP", SpriteFunc::RIGHT_TOP},
    {"RIGHT_BOTTOM", SpriteFunc::RIGHT_BOTTOM},
};

// A 720 x 1280 screen and a camera of orthographic size 5 at (0, 0, -10): a view of
// 5.625 x 10 world units, 128 pixels per unit.
class SpriteFuncTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        Node* cameraNode = Node::Create("camera");
        cameraNode->SetLocalPosition({0, 0, -10});
        m_camera = cameraNode->AddComponent<engine::Camera>();
    }

    // A 60 x 40 pixel sprite (0.6 x 0.4 world units) with its own pivot.
    static std::shared_ptr<engine::Sprite> MakeSprite(Vec2 pivot) {
        return engine::Sprite::Create(engine::Texture::Create(60, 40), {0, 0, 60, 40}, pivot);
    }

    // Also the main camera for the calls that take no camera, such as Pixel2World.
    engine::Camera* m_camera = nullptr;
};

// The tolerance is for offsets that are scaled, added and subtracted in single precision and need
// not cancel exactly.
void ExpectNear(Vec2 actual, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

}  // namespace

TEST_F(SpriteFuncTest, SpritePositionsRoundTripOverEveryReferencePoint) {
    Node* parent = Node::Create("parent");
    parent->SetLocalPosition({-1, 2, 0});
    // Parent and node scales multiply to 0.5 x 4 = 2 across and 2 x 1.5 = 3 upward, so an extent
    // taken from the local scale alone would fail.
    parent->SetLocalScale({0.5f, 2, 1});
    Node* node = Node::Create("sprite", parent);
    node->SetLocalPosition({0, 0, 4});
    node->SetLocalScale({4, 1.5f, 1});
    auto* renderer = node->AddComponent<SpriteRenderer>();
    renderer->SetSprite(MakeSprite({0.25f, 0.75f}));
    const Vec2 drawn{0.6f * 2, 0.4f * 3};  // the sprite's extent in the world (0.6 x 0.4 times the lossy scale)
    for (const NamedPivot& p : PIVOTS) {
        const Vec2 target{1.5f, -0.5f};
        // For CENTER the node must end at (1.2, -0.2): the drawn extent is 1.2 x 1.2, and the
        // sprite's pivot lies a quarter of it left of and above the centre, which is 0.3 each way
        // from the target.
        SpriteFunc::SetSpritePos(renderer, target, p.pivot);
        // Where that point of the sprite now is: its lower-left corner plus the fraction.
        const Vec2 corner = node->GetPosition().XY() - Vec2{0.25f, 0.75f}.Scale(drawn);
        ExpectNear(corner + p.pivot.Scale(drawn), target, p.name);
        // Only x and y are set; the depth has to survive.
        EXPECT_FLOAT_EQ(node->GetPosition().z, 4) << p.name;
        ExpectNear(SpriteFunc::GetSpritePos(renderer, p.pivot), target, p.name);
        // Any component of the node reaches the renderer.
        auto* other = node->GetComponent<engine::BoxCollider>();
        if (!other) other = node->AddComponent<engine::BoxCollider>();
        // Moving the sprite to the origin also gives the next pass a real move to make, so a
        // setter that did nothing would be noticed.
        SpriteFunc::SetSpritePos(other, {0, 0}, p.pivot);
        ExpectNear(SpriteFunc::GetSpritePos(other, p.pivot), {0, 0}, p.name);
    }
}

TEST_F(SpriteFuncTest, ACentredSpriteSetByItsCentreSitsExactlyThere) {
    auto* renderer = Node::Create("sprite")->AddComponent<SpriteRenderer>();
    renderer->SetSprite(MakeSprite({0.5f, 0.5f}));
    renderer->GetNode()->SetLocalScale({1.7f, 0.3f, 1});
    SpriteFunc::SetSpritePos(renderer, {3.25f, -7.5f}, SpriteFunc::CENTER);
    // The reference point is the sprite's own pivot, so the offset is zero at any scale and the
    // comparison can be exact.
    EXPECT_EQ(renderer->GetNode()->GetPosition(), (Vec3{3.25f, -7.5f, 0}));
}

TEST_F(SpriteFuncTest, MissingRenderersOrSpritesAreLeftAlone) {
    Node* bare = Node::Create("bare");
    bare->SetLocalPosition({1, 1, 0});
    auto* collider = bare->AddComponent<engine::BoxCollider>();
    // Three steps towards a usable sprite are tried: a node without a renderer, a renderer without
    // a sprite, then null pointers.
    SpriteFunc::SetSpritePos(collider, {5, 5}, SpriteFunc::CENTER);
    EXPECT_EQ(bare->GetPosition(), (Vec3{1, 1, 0}));
    EXPECT_EQ(SpriteFunc::GetSpritePos(collider, SpriteFunc::CENTER), Vec2{});
    auto* empty = bare->AddComponent<SpriteRenderer>();
    SpriteFunc::SetSpritePos(empty, {5, 5}, SpriteFunc::CENTER);
    EXPECT_EQ(bare->GetPosition(), (Vec3{1, 1, 0}));
    EXPECT_EQ(SpriteFunc::GetSpritePos(empty, SpriteFunc::TOP), Vec2{});
    // The casts give each null a pointer type, one a renderer and one a plain component.
    SpriteFunc::SetSpritePos(static_cast<SpriteRenderer*>(nullptr), {5, 5}, SpriteFunc::CENTER);
    EXPECT_EQ(SpriteFunc::GetSpritePos(static_cast<const engine::Component*>(nullptr), SpriteFunc::CENTER), Vec2{});
}

TEST_F(SpriteFuncTest, CameraPositionsRoundTripAndMatchTheScreenCorners) {
    // An orthographic size of 5 is half the height, so the view is 10 high and 10 x 720 / 1280 =
    // 5.625 wide.
    ExpectNear(SpriteFunc::GetCameraSize(m_camera), {5.625f, 10}, "view size");
    for (const NamedPivot& p : PIVOTS) {
        // For LEFT_BOTTOM the camera node lands half a view further right and up, at (6.8125, 2).
        SpriteFunc::SetCameraPos(m_camera, {4, -3}, p.pivot);
        ExpectNear(SpriteFunc::GetCameraPos(m_camera, p.pivot), {4, -3}, p.name);
        EXPECT_FLOAT_EQ(m_camera->GetNode()->GetPosition().z, -10) << p.name;
        // The same point of the view, as the screen sees it.
        const Vec2 screen = p.pivot.Scale({720, 1280});
        // An error shared by setter and getter would cancel out in the round trip above, but not
        // here.
        ExpectNear(engine::WorldCamera::ScreenToWorldPoint(m_camera, {screen.x, screen.y, 0}).XY(), {4, -3}, p.name);
    }
    EXPECT_EQ(SpriteFunc::GetCameraPos(nullptr, SpriteFunc::CENTER), Vec2{});
    EXPECT_EQ(SpriteFunc::GetCameraSize(nullptr), Vec2{});
    SpriteFunc::SetCameraPos(nullptr, {1, 1}, SpriteFunc::CENTER);  // nothing to move
}

TEST_F(SpriteFuncTest, PixelsAndWorldUnitsThroughTheMainCamera) {
    Node* parent = Node::Create("parent");
    parent->SetLocalScale({4, 1, 1});
    auto* renderer = Node::Create("sprite", parent)->AddComponent<SpriteRenderer>();
    renderer->SetSprite(MakeSprite({0.5f, 0.5f}));
    renderer->GetNode()->SetLocalScale({0.5f, 3, 1});
    // The world scale is 2 x 3 and 1280 / 10 gives 128 pixels per unit, so the sprite covers 153.6
    // pixels each way.
    ExpectNear(SpriteFunc::GetSpriteSize(renderer), {0.6f * 2 * 128, 0.4f * 3 * 128}, "sprite on screen");
    EXPECT_FLOAT_EQ(SpriteFunc::Pixel2World(128), 1);
    // The view is now 20 high, which leaves 64 pixels per unit: 128 pixels span 2 units and the
    // sprite shrinks to half.
    m_camera->SetOrthographicSize(10);
    EXPECT_FLOAT_EQ(SpriteFunc::Pixel2World(128), 2);
    ExpectNear(SpriteFunc::GetSpriteSize(renderer), {0.6f * 2 * 64, 0.4f * 3 * 64}, "wider view");
    // With its node inactive the camera no longer counts as the main one, and both calls answer
    // zero.
    m_camera->GetNode()->SetActive(false);
    EXPECT_EQ(SpriteFunc::GetSpriteSize(renderer), Vec2{});
    EXPECT_EQ(SpriteFunc::Pixel2World(128), 0);
}
