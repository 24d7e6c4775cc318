/*
 * Casts rays into small scenes and checks which colliders they meet and how far away. Each test
 * places nodes, adds box or sphere colliders and calls Physics::RaycastAll straight away, since
 * new shapes count without a frame passing in between. Most rays start at z = -10 and run along
 * +z, so a default shape at the origin, which reaches 0.5 from its centre, is hit at 9.5. Scene
 * and log are shared between steps of a test, so nodes are destroyed and subscribers removed where
 * they would disturb what follows.
 */
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/EngineLog.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Node.h"
#include "support/HeadlessFixture.h"

using engine::BoxCollider;
using engine::Collider;
using engine::Node;
using engine::Physics;
using engine::Ray;
using engine::RaycastHit;
using engine::SphereCollider;
using engine::Vec3;

namespace {

class PhysicsTest : public testsupport::HeadlessFixture {};

// A ray straight along +z from z = -10 through (x, y).
Ray Down(float x, float y) { return {{x, y, -10}, {0, 0, 1}}; }

}  // namespace

TEST_F(PhysicsTest, ShapesFollowTheirNodes) {
    enum Shape { BOX, SPHERE };
    // The distance follows from where the ray enters the shape. For the sphere off centre, a ray
    // at x = 0.3 meets a radius of 0.5 at a depth of sqrt(0.25 - 0.09) = 0.4, so 10 - 0.4 = 9.6. A
    // ray that starts inside a box hits at distance 0.
    struct Case {
        const char* what;
        Shape shape;
        Vec3 nodePos;
        Vec3 nodeScale;
        // In degrees. At 45 the unit box reaches about 0.707 along x, so x = 0.6 now hits, while
        // (0.45, 0.45) lies outside the turned edge.
        float rotation;
        // The node's scale applies to this too: a centre of x = 1 under scale 2 puts the box from
        // x = 1 to 3, so 2.9 hits and 0.5 misses.
        Vec3 center;  // shape centre in node space
        float x, y;   // where the ray passes
        bool hit;
        float distance;
    } cases[] = {
        {"box straight on", BOX, {0, 0, 0}, {1, 1, 1}, 0, {}, 0, 0, true, 9.5f},
        {"box edge inside", BOX, {0, 0, 0}, {1, 1, 1}, 0, {}, 0.49f, -0.49f, true, 9.5f},
        {"box just beside", BOX, {0, 0, 0}, {1, 1, 1}, 0, {}, 0.51f, 0, false, 0},
        {"box moved", BOX, {3, -2, 4}, {1, 1, 1}, 0, {}, 3.2f, -2.2f, true, 13.5f},
        {"box scaled", BOX, {0, 0, 0}, {2, 2, 2}, 0, {}, 0.9f, 0, true, 9},
        {"box mirrored", BOX, {0, 0, 0}, {-2, 2, 2}, 0, {}, -0.9f, 0, true, 9},
        {"box centre scaled with the node", BOX, {0, 0, 0}, {2, 2, 2}, 0, {1, 0, 0}, 2.9f, 0, true, 9},
        {"box centre not where unscaled", BOX, {0, 0, 0}, {2, 2, 2}, 0, {1, 0, 0}, 0.5f, 0, false, 0},
        {"box turned reaches its corner", BOX, {0, 0, 0}, {1, 1, 1}, 45, {}, 0.6f, 0, true, 9.5f},
        {"box turned leaves its old corner", BOX, {0, 0, 0}, {1, 1, 1}, 45, {}, 0.45f, 0.45f, false, 0},
        {"box behind the origin", BOX, {0, 0, -20}, {1, 1, 1}, 0, {}, 0, 0, false, 0},
        {"box around the origin", BOX, {0, 0, -10}, {1, 1, 1}, 0, {}, 0, 0, true, 0},
        {"sphere straight on", SPHERE, {0, 0, 0}, {1, 1, 1}, 0, {}, 0, 0, true, 9.5f},
        {"sphere off centre", SPHERE, {0, 0, 0}, {1, 1, 1}, 0, {}, 0.3f, 0, true, 9.6f},
        {"sphere beside", SPHERE, {0, 0, 0}, {1, 1, 1}, 0, {}, 0.4f, 0.4f, false, 0},
        {"sphere takes the largest scale", SPHERE, {0, 0, 0}, {1, 3, 1}, 0, {}, 1.2f, 0, true, 10 - 0.9f},
        {"sphere centre offset", SPHERE, {1, 1, 0}, {1, 1, 1}, 0, {0, 2, 0}, 1, 3, true, 9.5f},
        {"sphere behind the origin", SPHERE, {0, 0, -12}, {1, 1, 1}, 0, {}, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        Node* node = Node::Create(c.what);
        node->SetLocalPosition(c.nodePos);
        node->SetLocalScale(c.nodeScale);
        node->SetLocalRotation(c.rotation);
        if (c.shape == BOX) node->AddComponent<BoxCollider>()->SetCenter(c.center);
        else node->AddComponent<SphereCollider>()->SetCenter(c.center);
        auto hits = Physics::RaycastAll(Down(c.x, c.y));
        // This has to be an ASSERT, because the checks below read hits[0].
        ASSERT_EQ(hits.size(), c.hit ? 1u : 0u) << c.what;
        if (c.hit) {
            EXPECT_NEAR(hits[0].distance, c.distance, 1e-4f) << c.what;
            EXPECT_EQ(hits[0].collider->GetNode(), node) << c.what;
            EXPECT_NEAR(hits[0].point.z, -10 + c.distance, 1e-4f) << c.what;
        }
        Node::Destroy(node);
        // Lets the destroyed node go before the next case, so that each row meets a scene with its
        // own shape only.
        Step();
    }
}

TEST_F(PhysicsTest, EveryHitAlongTheRayWithinTheDistance) {
    Node* near = Node::Create("near");
    near->SetLocalPosition({0, 0, 1});
    near->AddComponent<BoxCollider>();
    Node* far = Node::Create("far");
    far->SetLocalPosition({0, 0, 5});
    far->AddComponent<SphereCollider>();
    Node* twice = Node::Create("twice");
    twice->SetLocalPosition({0, 0, 3});
    twice->AddComponent<BoxCollider>();
    // With radius 2 around z = 3 this sphere starts at z = 1, in front of the box on the same
    // node, which starts at 2.5.
    twice->AddComponent<SphereCollider>()->SetRadius(2);
    Node* aside = Node::Create("aside");
    aside->SetLocalPosition({5, 0, 0});
    aside->AddComponent<BoxCollider>();

    auto hits = Physics::RaycastAll(Down(0, 0));
    // One hit each from near and far and two from twice, because hits count per collider and not
    // per node.
    ASSERT_EQ(hits.size(), 4u);
    // Looks hits up by node, so the test does not depend on the order in which they are returned.
    auto distanceTo = [&](Node* node, float& out) {
        int found = 0;
        for (const RaycastHit& h : hits)
            if (h.collider->GetNode() == node) {
                out = h.distance;
                ++found;
            }
        return found;
    };
    float d = 0;
    EXPECT_EQ(distanceTo(near, d), 1);
    EXPECT_NEAR(d, 10.5f, 1e-4f);
    EXPECT_EQ(distanceTo(far, d), 1);
    EXPECT_NEAR(d, 14.5f, 1e-4f);
    EXPECT_EQ(distanceTo(twice, d), 2);

    // Limited distance, and a direction that is not unit length.
    hits = Physics::RaycastAll({{0, 0, -10}, {0, 0, 4}}, 12);
    EXPECT_EQ(hits.size(), 2u);  // near (10.5) and the sphere of "twice" (11); its box starts at 12.5
    for (const RaycastHit& h : hits) EXPECT_LE(h.distance, 12.0f);
}

TEST_F(PhysicsTest, InactiveDisabledAndDestroyedCollidersAreNotHit) {
    Node* inactive = Node::Create("inactive");
    inactive->AddComponent<BoxCollider>();
    inactive->SetActive(false);
    Node* parentOff = Node::Create("parent");
    Node* child = Node::Create("child", parentOff);
    child->AddComponent<BoxCollider>();
    parentOff->SetActive(false);
    Node* disabled = Node::Create("disabled");
    disabled->AddComponent<SphereCollider>()->SetEnabled(false);
    Node* doomed = Node::Create("doomed");
    doomed->AddComponent<BoxCollider>();
    // No Step follows, so the check below demands that a destroyed collider stops being hit at
    // once.
    Node::Destroy(doomed);
    EXPECT_TRUE(Physics::RaycastAll(Down(0, 0)).empty());

    inactive->SetActive(true);
    EXPECT_EQ(Physics::RaycastAll(Down(0, 0)).size(), 1u);
    Step();  // the destroyed node is gone, and no stale collider is left behind
    EXPECT_EQ(Physics::RaycastAll(Down(0, 0)).size(), 1u);
}

TEST_F(PhysicsTest, UnusableRaysHitNothing) {
    Node* node = Node::Create("box");
    node->AddComponent<BoxCollider>();
    engine::EngineLog::SetEchoToStderr(false);
    int warnings = 0;
    // Counts warnings only, so other log entries cannot change the result.
    int id = engine::EngineLog::Subscribe([&](const std::string&, const std::string&, engine::LogType type) {
        if (type == engine::LogType::Warning) ++warnings;
    });
    // The box stands right in the path of this ray's origin along z, so an empty result comes from
    // the zero direction and not from a miss.
    EXPECT_TRUE(Physics::RaycastAll({{0, 0, -10}, {0, 0, 0}}).empty());
    EXPECT_TRUE(Physics::RaycastAll({{NAN, 0, -10}, {0, 0, 1}}).empty());
    EXPECT_TRUE(Physics::RaycastAll({{0, 0, -10}, {0, INFINITY, 1}}).empty());
    engine::EngineLog::Unsubscribe(id);
    engine::EngineLog::SetEchoToStderr(true);
    // One warning for each of the three rejected rays: none is dropped silently and none is
    // reported twice.
    EXPECT_EQ(warnings, 3);
}
