/*
 * Runs the follow component on a headless camera and checks where the camera stands afterwards.
 * The tests move the target or the camera, step a frame and read the camera's position back, so
 * the component is seen only through its per-frame work. The fixture keeps camera and target as
 * separate nodes and leaves them unconnected; a test has to call SetTarget before anything
 * follows.
 */
#include "game/effects/CameraFollow.h"

#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "support/HeadlessFixture.h"

using engine::Node;
using engine::Vec2;
using engine::Vec3;

namespace {

class CameraFollowTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        m_cameraNode = Node::Create("camera");
        m_cameraNode->SetLocalPosition({0, 0, -10});
        m_follow = m_cameraNode->AddComponent<CameraFollow>();
        m_target = Node::Create("target");
    }
    Node* m_cameraNode = nullptr;
    Node* m_target = nullptr;
    CameraFollow* m_follow = nullptr;
};

}  // namespace

TEST_F(CameraFollowTest, FollowsTheTargetWithinItsBounds) {
    m_follow->SetTarget(m_target);
    struct Case {
        const char* what;
        Vec2 min, max;
        Vec3 target;
        Vec3 expected;
    } cases[] = {
        {"default bounds, far away",
         CameraFollow().m_minPos,
         CameraFollow().m_maxPos,
         {1e30f, -1e30f, 7},
         {1e30f, -1e30f, -10}},
        {"default bounds, near", CameraFollow().m_minPos, CameraFollow().m_maxPos, {0.25f, 3, 0}, {0.25f, 3, -10}},
        {"inside", {-1, -2}, {3, 4}, {0.5f, -1.5f, 0}, {0.5f, -1.5f, -10}},
        {"past both maxima", {-1, -2}, {3, 4}, {5, 9, 0}, {3, 4, -10}},
        {"below both minima", {-1, -2}, {3, 4}, {-5, -9, 0}, {-1, -2, -10}},
        {"minimum above maximum, target above", {2, 2}, {1, 1}, {5, 5, 0}, {2, 2, -10}},
        {"minimum above maximum, target between", {2, 2}, {1, 1}, {1.5f, 1.5f, 0}, {2, 2, -10}},
        {"minimum above maximum, target below", {2, 2}, {1, 1}, {0, 0, 0}, {2, 2, -10}},
    };
    // The camera keeps its own z of -10 even when the target is at z 7. With minimum 2 above
    // maximum 1, a target at 5 must give 2: cut to 1 first, then raised to 2. The opposite order
    // would give 1.
    for (const Case& c : cases) {
        m_follow->SetMinPos(c.min);
        m_follow->SetMaxPos(c.max);
        m_target->SetLocalPosition(c.target);
        Step();
        EXPECT_EQ(m_cameraNode->GetPosition(), c.expected) << c.what;
    }
}

TEST_F(CameraFollowTest, WithoutATargetTheCameraStays) {
    m_target->SetLocalPosition({4, 4, 0});
    Step();
    EXPECT_EQ(m_cameraNode->GetPosition(), (Vec3{0, 0, -10}));
    m_follow->SetTarget(m_target);
    Step();
    EXPECT_EQ(m_cameraNode->GetPosition(), (Vec3{4, 4, -10}));
    // Once the target is gone, the camera is moved by hand and must stay there, which shows that
    // the component no longer writes a position.
    Node::Destroy(m_target);
    Step();
    m_cameraNode->SetLocalPosition({1, 1, -10});
    Step();
    EXPECT_EQ(m_cameraNode->GetPosition(), (Vec3{1, 1, -10}));
}
