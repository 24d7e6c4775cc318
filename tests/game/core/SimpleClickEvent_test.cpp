/*
 * Tests that a press fires a node's click callback when it lands within a pixel radius of the
 * node's place on screen. SetUp builds a camera and one clickable node whose callback raises
 * m_nClicks; the tests send touches through the headless fixture and read that counter.
 */
#include "game/core/SimpleClickEvent.h"

#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "support/HeadlessFixture.h"

using engine::Node;
using engine::Vec2;

namespace {

// The camera looks at (0, 0) from z = -10 with 128 pixels per world unit; the clickable node at
// world (1, 0.5) is at screen (488, 704).
class SimpleClickEventTest : public testsupport::HeadlessFixture {
protected:
    // The world origin falls on screen (360, 640), so x is 360 + 1 * 128 and y is 640 + 0.5 * 128.
    static constexpr Vec2 ON_SCREEN{488, 704};

    void SetUp() override {
        HeadlessFixture::SetUp();
        Node* cameraNode = Node::Create("camera");
        cameraNode->SetLocalPosition({0, 0, -10});
        m_camera = cameraNode->AddComponent<engine::Camera>();
        Node* node = Node::Create("clickable");
        node->SetLocalPosition({1, 0.5f, 0});
        m_click = node->AddComponent<SimpleClickEvent>();
        m_click->onClickEvent = engine::Callback<>([this] { ++m_nClicks; });
    }

    engine::Camera* m_camera = nullptr;
    SimpleClickEvent* m_click = nullptr;
    int m_nClicks = 0;
};

}  // namespace

TEST_F(SimpleClickEventTest, FiresWithinTheRadius) {
    // The default has to be checked first, because the loop below overwrites the radius.
    EXPECT_FLOAT_EQ(m_click->m_radius, 100);
    struct Case {
        const char* what;
        float radius;
        // Pixels from ON_SCREEN. The edge belongs to the circle: {-60, 80} is exactly 100 away
        // (3600 + 6400 = 100 * 100) and fires at radius 100.
        Vec2 offset;
        bool fires;
    } cases[] = {
        {"on the node", 100, {0, 0}, true},
        {"100 pixels right", 100, {100, 0}, true},
        {"100 pixels away on a slant", 100, {-60, 80}, true},
        {"101 pixels right", 100, {101, 0}, false},
        {"101 pixels down", 100, {0, -101}, false},
        {"smaller radius", 20, {-60, 80}, false},
        {"smaller radius, inside", 20, {12, -16}, true},
    };
    for (const Case& c : cases) {
        m_click->m_radius = c.radius;
        m_nClicks = 0;
        Tap(ON_SCREEN + c.offset);
        EXPECT_EQ(m_nClicks, c.fires ? 1 : 0) << c.what;
    }
}

TEST_F(SimpleClickEventTest, OnlyThePressCountsAndNothingWithoutACamera) {
    TouchDown(ON_SCREEN);
    Step(3);  // held
    TouchUp(ON_SCREEN);
    EXPECT_EQ(m_nClicks, 1);
    // Pressed away and slid onto the node: no click.
    Drag(ON_SCREEN + Vec2{300, 0}, ON_SCREEN, 4);
    EXPECT_EQ(m_nClicks, 1);

    m_camera->GetNode()->SetActive(false);
    Tap(ON_SCREEN);
    EXPECT_EQ(m_nClicks, 1);
    // With the camera back, the missing callback is the only reason left for the last tap not to
    // count.
    m_camera->GetNode()->SetActive(true);
    // No callback set: nothing happens.
    m_click->onClickEvent = engine::Callback<>();
    Tap(ON_SCREEN);
    EXPECT_EQ(m_nClicks, 1);
}
