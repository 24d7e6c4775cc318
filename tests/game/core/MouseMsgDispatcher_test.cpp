/*
 * Checks how pointer presses and releases travel to objects in the scene. The dispatcher casts a
 * ray from the camera through the pointer, goes through the hits from near to far and offers the
 * message to a receiver on each hit node. If the receiver accepts, the handler registered for its
 * exact class runs, and a handler that returns true ends the walk. Receivers and handlers append
 * to one shared text log, which the tests compare with the expected sequence. Input comes either
 * from simulated touches and frames or from direct calls to DispatchMouseMsg.
 */
#include "game/core/MouseMsgDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/HeadlessFixture.h"

using engine::Node;
using engine::Vec2;
using engine::Vec3;

namespace {

// Shared by the receivers and handlers so that their calls appear in one sequence. SetUp empties
// it, and a test clears it between its steps.
std::vector<std::string> s_listLog;

// Short names for the log. The switch has no default, so a compiler warning can point out an
// enumerator added later; a value outside the list gives "?".
const char* Name(MOUSE_MSG type) {
    switch (type) {
        case MOUSE_MSG::LBUTTON_DOWN:
            return "LDOWN";
        case MOUSE_MSG::LBUTTON_UP:
            return "LUP";
        case MOUSE_MSG::RBUTTON_DOWN:
            return "RDOWN";
        case MOUSE_MSG::RBUTTON_UP:
            return "RUP";
    }
    return "?";
}

// Receivers of two classes that write what they get to the log and accept as told.
class ReceiverA : public engine::Component, public IMouseMsgReceiver {
public:
    // Logs before it answers, so a receiver that declines still leaves its line and the tests can
    // see that it was asked.
    bool ReceiveMessage(MouseMsg msg) override {
        s_listLog.push_back(std::string("receive ") + GetNode()->GetName() + " " + Name(msg.msgType));
        return m_bAccept;
    }
    bool m_bAccept = true;
};
// Adds nothing to ReceiverA but a class of its own, which is what lets the tests tell a match on
// the exact class from one on a base.
class ReceiverB : public ReceiverA {};
// Lacks the receiver interface, so a hit on it must be passed over.
class NotAReceiver : public engine::Component {};

// Logs under its own name and returns m_bConsume: true stops the message here, false lets it go on
// to the next hit.
class Handler : public IMouseMsgHandler {
public:
    Handler(std::string name, bool consume) : m_strName(std::move(name)), m_bConsume(consume) {}
    bool HandleMessage(MouseMsg msg) override {
        s_listLog.push_back("handle " + m_strName + " " + Name(msg.msgType));
        m_lastPosition = msg.mousePosition;
        return m_bConsume;
    }
    std::string m_strName;
    bool m_bConsume;
    Vec3 m_lastPosition;
};

// A handler that is a component: forgotten once destroyed.
class ComponentHandler : public engine::Component, public IMouseMsgHandler {
public:
    bool HandleMessage(MouseMsg) override {
        s_listLog.push_back("handle component");
        return true;
    }
};

// Presses the secondary button in its frame hook (it runs before the dispatcher's, being created
// first): scripted input only drives the primary button.
class SecondaryButton : public engine::Component {
public:
    // Carries out the pending action once and resets it, so a test sets m_nAction and then runs
    // one frame with Step().
    void OnFrame() override {
        if (m_nAction == 1) engine::InputState::Get().PointerDown(1, m_pos);
        if (m_nAction == 2) engine::InputState::Get().PointerUp(1, m_pos);
        m_nAction = 0;
    }
    // 0 does nothing, 1 presses and 2 releases the button at m_pos.
    int m_nAction = 0;
    Vec2 m_pos;
};

// The camera looks at (0, 0) from z = -10; screen centre (360, 640) is world (0, 0), and a world
// unit is 128 pixels.
class MouseMsgDispatcherTest : public testsupport::HeadlessFixture {
protected:
    static constexpr Vec2 CENTRE{360, 640};

    void SetUp() override {
        HeadlessFixture::SetUp();
        s_listLog.clear();
        // Has to stand before the call to Instance(), so that the button's frame hook runs ahead
        // of the dispatcher's and the press is seen in the same frame.
        m_secondary = Node::Create("secondary")->AddComponent<SecondaryButton>();
        Node* cameraNode = Node::Create("camera");
        cameraNode->SetLocalPosition({0, 0, -10});
        m_camera = cameraNode->AddComponent<engine::Camera>();
        m_dispatcher = MouseMsgDispatcher::Instance();
        ASSERT_NE(m_dispatcher, nullptr);
        m_dispatcher->SetCamera(m_camera);
    }

    // Builds a node with a box collider, which the ray can hit, and an R that receives. Returns
    // the component so that a test can change its answer later.
    template <class R>
    static R* Target(const std::string& name, Vec3 pos) {
        Node* node = Node::Create(name);
        node->SetLocalPosition(pos);
        node->AddComponent<engine::BoxCollider>();
        return node->AddComponent<R>();
    }

    engine::Camera* m_camera = nullptr;
    MouseMsgDispatcher* m_dispatcher = nullptr;
    SecondaryButton* m_secondary = nullptr;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(MouseMsgDispatcherTest, NearestFirstAndOnlyUnderThePointer) {
    // Made far first, so that the order is the distance's and not the creation's.
    Target<ReceiverB>("far", {0, 0, 3});
    // The camera is at z = -10, so this target's centre is 10 units away and that of "far" is 13.
    // Both lie on the same line of sight.
    Target<ReceiverA>("near", {0, 0, 0});
    Target<ReceiverA>("aside", {2, 0, 0});
    Handler a("A", false), b("B", false);
    m_dispatcher->RegistHandler<ReceiverA>(&a);
    m_dispatcher->RegistHandler<ReceiverB>(&b);

    Tap(CENTRE + Vec2{10, -20});
    // Both handlers return false, so press and release each run through the two targets, nearest
    // first.
    EXPECT_EQ(s_listLog, (Log{"receive near LDOWN", "handle A LDOWN", "receive far LDOWN", "handle B LDOWN",
                              "receive near LUP", "handle A LUP", "receive far LUP", "handle B LUP"}));
    // The handler gets the pointer position in pixels: 360 + 10 = 370 and 640 - 20 = 620, with z
    // at 0.
    EXPECT_EQ(a.m_lastPosition, (Vec3{370, 620, 0}));

    s_listLog.clear();
    // 256 pixels at 128 per unit is 2 units to the right, where "aside" stands.
    Tap(CENTRE + Vec2{256, 0});
    EXPECT_EQ(s_listLog, (Log{"receive aside LDOWN", "handle A LDOWN", "receive aside LUP", "handle A LUP"}));

    s_listLog.clear();
    // 128 pixels is 1 unit, halfway between the targets at x = 0 and x = 2.
    Tap(CENTRE + Vec2{128, 0});  // between them: nothing
    EXPECT_TRUE(s_listLog.empty());
}

TEST_F(MouseMsgDispatcherTest, HandlersConsumeOrPass) {
    // The flags set up the nearer target; the farther one always accepts and has a consuming
    // handler, so it appears in the log just when the message gets past the nearer one.
    struct Case {
        const char* what;
        bool nearAccepts;
        bool nearConsumes;
        bool nearHasHandler;
        Log expected;
    } cases[] = {
        {"nearer consumes", true, true, true, {"receive near LDOWN", "handle A LDOWN"}},
        {"nearer passes",
         true,
         false,
         true,
         {"receive near LDOWN", "handle A LDOWN", "receive far LDOWN", "handle B LDOWN"}},
        {"nearer declines", false, true, true, {"receive near LDOWN", "receive far LDOWN", "handle B LDOWN"}},
        {"nearer has no handler", true, true, false, {"receive near LDOWN", "receive far LDOWN", "handle B LDOWN"}},
    };
    auto* nearReceiver = Target<ReceiverA>("near", {0, 0, 0});
    Target<ReceiverB>("far", {0, 0, 3});
    for (const Case& c : cases) {
        nearReceiver->m_bAccept = c.nearAccepts;
        // These handlers live for one pass of the loop. The next pass registers new ones before it
        // dispatches, so the old pointers are not used again.
        Handler a("A", c.nearConsumes), b("B", true);
        // Registering nullptr takes the handler for this class away.
        m_dispatcher->RegistHandler<ReceiverA>(c.nearHasHandler ? &a : nullptr);
        m_dispatcher->RegistHandler<ReceiverB>(&b);
        s_listLog.clear();
        // Called directly to send a single press; Tap would add a release to the log.
        m_dispatcher->DispatchMouseMsg({MOUSE_MSG::LBUTTON_DOWN, {CENTRE.x, CENTRE.y, 0}});
        EXPECT_EQ(s_listLog, c.expected) << c.what;
    }
    // The handlers of the last pass are gone, so the dispatcher must not keep their pointers.
    m_dispatcher->RegistHandler<ReceiverA>(nullptr);
    m_dispatcher->RegistHandler<ReceiverB>(nullptr);
}

TEST_F(MouseMsgDispatcherTest, HandlersGoByExactClassAndTheLastRegistrationWins) {
    Target<ReceiverB>("derived", {0, 0, 0});
    Handler first("first", true), second("second", true);
    m_dispatcher->RegistHandler<ReceiverA>(&first);  // the base class does not match
    m_dispatcher->DispatchMouseMsg({MOUSE_MSG::LBUTTON_DOWN, {CENTRE.x, CENTRE.y, 0}});
    // The receiver is asked even though no handler fits its class; the lookup comes after it
    // accepts.
    EXPECT_EQ(s_listLog, (Log{"receive derived LDOWN"}));

    m_dispatcher->RegistHandler<ReceiverB>(&first);
    m_dispatcher->RegistHandler<ReceiverB>(&second);
    s_listLog.clear();
    m_dispatcher->DispatchMouseMsg({MOUSE_MSG::LBUTTON_DOWN, {CENTRE.x, CENTRE.y, 0}});
    // The second registration replaced the first for this class; the two do not run side by side.
    EXPECT_EQ(s_listLog, (Log{"receive derived LDOWN", "handle second LDOWN"}));

    // A handler that is a component is dropped once it is destroyed.
    auto* handlerComponent = Node::Create("handler")->AddComponent<ComponentHandler>();
    m_dispatcher->RegistHandler<ReceiverB>(handlerComponent);
    s_listLog.clear();
    m_dispatcher->DispatchMouseMsg({MOUSE_MSG::LBUTTON_DOWN, {CENTRE.x, CENTRE.y, 0}});
    EXPECT_EQ(s_listLog, (Log{"receive derived LDOWN", "handle component"}));
    Node::Destroy(handlerComponent->GetNode());
    // A frame passes so that the destruction is complete before the next message.
    Step();
    s_listLog.clear();
    m_dispatcher->DispatchMouseMsg({MOUSE_MSG::LBUTTON_DOWN, {CENTRE.x, CENTRE.y, 0}});
    EXPECT_EQ(s_listLog, (Log{"receive derived LDOWN"}));
    // Still registered for ReceiverA is the local handler "first", which ends with this test.
    m_dispatcher->RegistHandler<ReceiverA>(nullptr);
}

TEST_F(MouseMsgDispatcherTest, OneReceiverPerHitTheFirstOnItsNode) {
    Node* node = Node::Create("node");
    node->AddComponent<NotAReceiver>();
    node->AddComponent<engine::BoxCollider>();
    // Comes before ReceiverA on the node and is therefore the receiver chosen; the NotAReceiver
    // ahead of it is skipped.
    node->AddComponent<ReceiverB>();
    node->AddComponent<ReceiverA>();
    // Hit twice (a second collider on the same node): its receiver twice.
    node->AddComponent<engine::SphereCollider>();
    Target<NotAReceiver>("silent", {0, 0, 5});
    Handler a("A", true), b("B", false);
    m_dispatcher->RegistHandler<ReceiverA>(&a);
    m_dispatcher->RegistHandler<ReceiverB>(&b);
    auto receivers = m_dispatcher->RaycastAll({CENTRE.x, CENTRE.y, 0});
    // The ray meets three colliders: the box and the sphere of "node" and the box of "silent". The
    // last has no receiver and adds nothing, which leaves two.
    ASSERT_EQ(receivers.size(), 2u);
    m_dispatcher->DispatchMouseMsg({MOUSE_MSG::LBUTTON_DOWN, {CENTRE.x, CENTRE.y, 0}});
    // Handler B returns false, so the second hit on the same node delivers the message again.
    // Handler A never runs, as ReceiverA is not the first receiver there.
    EXPECT_EQ(s_listLog, (Log{"receive node LDOWN", "handle B LDOWN", "receive node LDOWN", "handle B LDOWN"}));
    m_dispatcher->RegistHandler<ReceiverA>(nullptr);
    m_dispatcher->RegistHandler<ReceiverB>(nullptr);
}

TEST_F(MouseMsgDispatcherTest, PressesOverTheUiAreHeldBackButReleasesAreNot) {
    Target<ReceiverA>("target", {0, 0, 0});
    // One unit to the left, 128 pixels from the centre and clear of the panel.
    Target<ReceiverA>("target2", {-1, 0, 0});
    Handler a("A", true);
    m_dispatcher->RegistHandler<ReceiverA>(&a);
    // A UI panel over the right half of the centre target.
    Node::Create("EventSystem")->AddComponent<engine::EventSystem>();
    Node* canvasNode = Node::Create("Canvas");
    canvasNode->AddComponent<engine::RectTransform>();
    canvasNode->AddComponent<engine::Canvas>();
    canvasNode->AddComponent<engine::GraphicRaycaster>();
    Node* panel = Node::Create("Panel", canvasNode);
    auto* rect = panel->AddComponent<engine::RectTransform>();
    rect->SetAnchorMin({0.5f, 0.5f});
    rect->SetAnchorMax({0.5f, 0.5f});
    // A pivot at the left edge, anchored to the middle of the canvas, makes the panel reach from
    // the centre 200 units to the right and 100 up and down.
    rect->SetPivot({0, 0.5f});
    rect->SetSizeDelta({200, 200});
    panel->AddComponent<engine::Image>();
    Step();

    Tap(CENTRE + Vec2{30, 0});
    // The press lands on the panel and is held back, while the release still reaches the target
    // beneath.
    EXPECT_EQ(s_listLog, (Log{"receive target LUP", "handle A LUP"}));
    s_listLog.clear();
    Tap(CENTRE + Vec2{-30, 0});
    EXPECT_EQ(s_listLog, (Log{"receive target LDOWN", "handle A LDOWN", "receive target LUP", "handle A LUP"}));
    // Pressed beside the panel, released over it: both go out.
    s_listLog.clear();
    TouchDown(CENTRE + Vec2{-30, 0});
    TouchMove(CENTRE + Vec2{30, 0});
    TouchUp(CENTRE + Vec2{30, 0});
    EXPECT_EQ(s_listLog, (Log{"receive target LDOWN", "handle A LDOWN", "receive target LUP", "handle A LUP"}));

    // The secondary button obeys the same rule.
    s_listLog.clear();
    m_secondary->m_pos = CENTRE + Vec2{30, 0};
    // Press and release take a frame each, because SecondaryButton carries out one action per
    // frame.
    m_secondary->m_nAction = 1;
    Step();
    m_secondary->m_nAction = 2;
    Step();
    EXPECT_EQ(s_listLog, (Log{"receive target RUP", "handle A RUP"}));
    s_listLog.clear();
    m_secondary->m_pos = CENTRE + Vec2{-128, 0};
    m_secondary->m_nAction = 1;
    Step();
    m_secondary->m_nAction = 2;
    Step();
    EXPECT_EQ(s_listLog, (Log{"receive target2 RDOWN", "handle A RDOWN", "receive target2 RUP", "handle A RUP"}));
    m_dispatcher->RegistHandler<ReceiverA>(nullptr);
}

TEST_F(MouseMsgDispatcherTest, NoCameraNoMessages) {
    Target<ReceiverA>("target", {0, 0, 0});
    Handler a("A", true);
    m_dispatcher->RegistHandler<ReceiverA>(&a);
    // Covers a camera that was taken away; the lines below cover one that was set but whose node
    // has been destroyed. In both cases nothing is sent.
    m_dispatcher->SetCamera(nullptr);
    Tap(CENTRE);
    EXPECT_TRUE(s_listLog.empty());
    m_dispatcher->SetCamera(m_camera);
    Node::Destroy(m_camera->GetNode());
    Tap(CENTRE);
    EXPECT_TRUE(s_listLog.empty());
    m_dispatcher->RegistHandler<ReceiverA>(nullptr);
}

TEST(MouseMsgDispatcherCompare, OrdersByDistance) {
    // Just the distances are filled in, as the comparison is expected to depend on nothing else.
    engine::RaycastHit nearHit, farHit;
    nearHit.distance = 1;
    farHit.distance = 2;
    EXPECT_EQ(MouseMsgDispatcher::CompareRaycastHit(nearHit, farHit), -1);
    EXPECT_EQ(MouseMsgDispatcher::CompareRaycastHit(farHit, nearHit), 1);
    EXPECT_EQ(MouseMsgDispatcher::CompareRaycastHit(nearHit, nearHit), 0);
}
