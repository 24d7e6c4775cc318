/*
 * Checks how an orthographic camera converts between world and screen points, and which camera
 * counts as the main one. A helper puts each Camera on a node of its own, so a test can switch it
 * off or destroy it through that node. The main camera is static state outside the fixture, so
 * teardown clears the choice before the base fixture's own teardown.
 */
#include "engine/render/WorldCamera.h"

#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "support/HeadlessFixture.h"

using engine::Camera;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::WorldCamera;

namespace {

class WorldCameraTest : public testsupport::HeadlessFixture {
protected:
    void TearDown() override {
        WorldCamera::SetMain(nullptr);
        HeadlessFixture::TearDown();
    }
    static Camera* MakeCamera(const char* name, Vec3 pos, float size = 5) {
        Node* node = Node::Create(name);
        node->SetLocalPosition(pos);
        auto* camera = node->AddComponent<Camera>();
        camera->SetOrthographicSize(size);
        return camera;
    }
};

void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

}  // namespace

TEST_F(WorldCameraTest, WorldAndScreenMapBothWays) {
    // 720 x 1280 pixels, orthographic size 5: 128 pixels per world unit.
    Camera* camera = MakeCamera("camera", {1, 2, -10});
    ASSERT_EQ(WorldCamera::GetScreenSize(), (Vec2{720, 1280}));
    // The view is 2 * 5 = 10 units high, and the scale follows from the height alone: 10 units
    // over 1280 pixels.
    EXPECT_FLOAT_EQ(WorldCamera::UnitsPerPixel(camera, {720, 1280}), 10.0f / 1280);
    struct Case {
        const char* what;
        Vec3 world;
        Vec3 screen;
    } cases[] = {
        {"camera centre", {1, 2, 0}, {360, 640, 10}},
        {"one unit right", {2, 2, 0}, {488, 640, 10}},
        {"lower-left corner", {1 - 360.0f / 128, 2 - 5, 0}, {0, 0, 10}},
        {"upper-right corner", {1 + 360.0f / 128, 7, 0}, {720, 1280, 10}},
        {"behind the camera", {1, 3, -12}, {360, 768, -2}},
    };
    // Screen z is the distance in front of the camera at z -10: world z 0 gives 10 and world z -12
    // gives -2. Without it the way back could not recover the world point.
    for (const Case& c : cases) {
        ExpectNear(camera->WorldToScreenPoint(c.world), c.screen, c.what);
        ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world, c.what);
        engine::Ray ray = camera->ScreenPointToRay({c.screen.x, c.screen.y, 0});
        // Rays start on the camera's own plane and run parallel to +z, so the point behind the
        // camera gives the same direction as the others.
        ExpectNear(ray.origin, {c.world.x, c.world.y, -10}, c.what);
        ExpectNear(ray.direction, {0, 0, 1}, c.what);
    }
    // A larger orthographic size shows more of the world.
    camera->SetOrthographicSize(10);
    // The view is now 20 units high, so one unit is 64 pixels and x is 360 + 64 = 424.
    ExpectNear(WorldCamera::WorldToScreenPoint(camera, {2, 2, 0}), {424, 640, 10}, "size 10");
    // A smaller target (a capture) keeps the same view.
    ExpectNear(WorldCamera::WorldToScreenPoint(camera, {2, 2, 0}, {360, 640}), {212, 320, 10}, "half target");
    // Nothing to project with.
    ExpectNear(WorldCamera::WorldToScreenPoint(nullptr, {2, 2, 0}), {}, "no camera");
    camera->SetOrthographicSize(0);
    // A view of no height gives no scale; the point falls on the screen centre and keeps its depth
    // of 10.
    ExpectNear(WorldCamera::WorldToScreenPoint(camera, {2, 2, 0}), {360, 640, 10}, "no view");
}

TEST_F(WorldCameraTest, MainCameraChoice) {
    EXPECT_EQ(WorldCamera::GetMain(), nullptr);
    // A canvas camera counts only while there is no other.
    Node* canvasNode = Node::Create("Canvas");
    canvasNode->AddComponent<engine::RectTransform>();
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    Camera* ui = MakeCamera("ui", {});
    canvas->SetWorldCamera(ui);
    EXPECT_EQ(WorldCamera::GetMain(), ui);
    Camera* world = MakeCamera("world", {0, 0, -10});
    Camera* second = MakeCamera("second", {0, 0, -10});
    EXPECT_EQ(WorldCamera::GetMain(), world);
    // An inactive camera is passed over.
    world->GetNode()->SetActive(false);
    EXPECT_EQ(WorldCamera::GetMain(), second);
    world->GetNode()->SetActive(true);
    // A chosen camera wins while it is active, and not after it is destroyed.
    WorldCamera::SetMain(second);
    EXPECT_EQ(WorldCamera::GetMain(), second);
    second->SetEnabled(false);
    EXPECT_EQ(WorldCamera::GetMain(), world);
    second->SetEnabled(true);
    Node::Destroy(second->GetNode());
    // Checked before and after the step, because a destroyed node stays until the end of the
    // frame.
    EXPECT_EQ(WorldCamera::GetMain(), world);
    Step();
    EXPECT_EQ(WorldCamera::GetMain(), world);
}
