/*
 * Drives nodes, components and the frame loop, and checks hook order, destruction, cloning,
 * messages, class lookup, rectangle layout and exceptions thrown from hooks. Recorder writes its
 * tag and the hook's name into the shared g_events list, which the tests read back by count or
 * position. Thrower fails in one chosen hook, and FrameOnly stands for a class with a single hook.
 * Time moves through Step and StepSeconds, so effects that wait for the end of a frame are checked
 * after a step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ClassInfo.h"
#include "engine/core/EngineLog.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "support/ErrorLog.h"
#include "support/HeadlessFixture.h"

using namespace engine;

namespace {

// Belongs to no fixture and so outlives each test; SetUp empties it, and some tests empty it again
// to leave out the events of their own preparation.
std::vector<std::string> g_events;

class Recorder : public Component {
public:
    std::string m_strTag = "r";
    int m_nHits = 0;
    Ref<Node> m_target;
    void OnCreate() override { g_events.push_back(m_strTag + ".create"); }
    void OnStart() override { g_events.push_back(m_strTag + ".start"); }
    void OnFrame() override { g_events.push_back(m_strTag + ".frame"); }
    void OnLateFrame() override { g_events.push_back(m_strTag + ".late"); }
    void OnFixedStep() override { g_events.push_back(m_strTag + ".fixed"); }
    void OnDestroy() override { g_events.push_back(m_strTag + ".destroy"); }
    void Hit(int n) { m_nHits += n; }
};

// Throws from the hook named in s_strHook.
class Thrower : public Component {
public:
    // One name for all instances, compared with the text each hook passes in. It has to be set
    // before AddComponent, because OnCreate runs inside that call; an empty name matches no hook.
    static inline std::string s_strHook;
    void OnCreate() override { Maybe("OnCreate"); }
    void OnStart() override { Maybe("OnStart"); }
    void OnFrame() override { Maybe("OnFrame"); }
    void OnLateFrame() override { Maybe("OnLateFrame"); }
    void OnDestroy() override { Maybe("OnDestroy"); }

private:
    static void Maybe(const char* hook) {
        if (s_strHook == hook) throw std::runtime_error(std::string("boom in ") + hook);
    }
};
TILVANA_REGISTER_CLASS(Thrower, void, [](ClassBuilder<Thrower>&) {});

// Has a frame hook only.
class FrameOnly : public Component {
public:
    int m_nFrames = 0;
    void OnFrame() override { ++m_nFrames; }
};
TILVANA_REGISTER_CLASS(FrameOnly, void, [](ClassBuilder<FrameOnly>&) {});

// Tests reach the class as text through these names: AddComponentByName takes Recorder and
// SendMessageUpwards takes Hit.
TILVANA_REGISTER_CLASS(Recorder, void, [](ClassBuilder<Recorder>& c) {
    c.Field("m_strTag", &Recorder::m_strTag).Field("m_target", &Recorder::m_target).Method("Hit", &Recorder::Hit);
});

class SceneTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        g_events.clear();
    }
    int Count(const std::string& event) const {
        int n = 0;
        for (auto& e : g_events) n += e == event;
        return n;
    }
    // Gives the list's size for an event that never came. That is past every real position, so a
    // missing event fails when it stands on the left of a less-than check.
    std::size_t IndexOf(const std::string& event) const {
        for (std::size_t i = 0; i < g_events.size(); ++i)
            if (g_events[i] == event) return i;
        return g_events.size();
    }
};

}  // namespace

TEST_F(SceneTest, RefIsEmptyOnlyAfterTheFrameOfDestruction) {
    Node* node = Node::Create("a");
    auto* comp = node->AddComponent<Recorder>();
    Ref<Node> nodeRef(node);
    Ref<Recorder> compRef(comp);
    Node* child = Node::Create("child", node);
    Ref<Node> childRef(child);
    Object::Destroy(node);
    EXPECT_TRUE(nodeRef);  // still there until the end of the frame
    Step();
    EXPECT_FALSE(nodeRef);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(childRef);  // the subtree goes with it
    EXPECT_EQ(Count("r.destroy"), 1);

    // Destroying only a component leaves the node.
    Node* other = Node::Create("b");
    Ref<Recorder> alone(other->AddComponent<Recorder>());
    Object::Destroy(alone.Get());
    Step();
    EXPECT_FALSE(alone);
    EXPECT_EQ(other->GetComponent<Recorder>(), nullptr);
}

TEST_F(SceneTest, HooksRunInFrameOrder) {
    Node* node = Node::Create("a");
    node->AddComponent<Recorder>();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0], "r.create");  // inside AddComponent
    g_events.clear();
    StepSeconds(0.05f);  // three frames at 1/60: at least two fixed steps
    EXPECT_LT(IndexOf("r.start"), IndexOf("r.frame"));
    EXPECT_LT(IndexOf("r.frame"), IndexOf("r.late"));
    EXPECT_EQ(Count("r.start"), 1);
    EXPECT_GE(Count("r.fixed"), 2);
    // Equal counts also prove that r.late came at all, since the order check above has already
    // shown that r.frame did.
    EXPECT_EQ(Count("r.frame"), Count("r.late"));
}

// A pass leaves out the components whose class has no hook of its kind once that showed, and only
// those: the hooks a class has keep coming every frame, also after the component was switched off
// and on again.
TEST_F(SceneTest, APassLeavesOutComponentsWithoutItsHookAndOnlyThose) {
    Node* node = Node::Create("a");
    auto* frameOnly = node->AddComponent<FrameOnly>();
    auto* recorder = node->AddComponent<Recorder>();
    Step(6);
    EXPECT_EQ(frameOnly->m_nFrames, 6);
    EXPECT_TRUE(frameOnly->MayUseHook(Component::HOOK_FRAME));
    // Read after six frames, because a missing hook shows only once a pass has reached the
    // component.
    EXPECT_FALSE(frameOnly->MayUseHook(Component::HOOK_LATE_FRAME));
    EXPECT_FALSE(frameOnly->MayUseHook(Component::HOOK_FIXED_STEP));
    for (uint8_t hook : {Component::HOOK_FRAME, Component::HOOK_LATE_FRAME, Component::HOOK_FIXED_STEP})
        EXPECT_TRUE(recorder->MayUseHook(hook)) << int(hook);
    frameOnly->SetEnabled(false);
    Step(3);
    // Read after the switched-off frames, so the sum below counts the five frames since switching
    // on and nothing earlier.
    const int frames = frameOnly->m_nFrames;
    frameOnly->SetEnabled(true);
    g_events.clear();
    Step(5);
    EXPECT_EQ(frameOnly->m_nFrames, frames + 5);
    // Recorder stayed on all the time; exactly five events show that leaving out its neighbour
    // neither drops nor repeats its calls.
    EXPECT_EQ(Count("r.frame"), 5);
    EXPECT_EQ(Count("r.late"), 5);
}

TEST_F(SceneTest, InactiveNodesGetNoHooksAndCreateRunsOnFirstActivation) {
    Node* parent = Node::Create("parent");
    // The child's own active flag is not touched; the inactive parent alone holds its hooks back.
    parent->SetActive(false);
    Node* child = Node::Create("child", parent);
    child->AddComponent<Recorder>();
    Step(2);
    EXPECT_TRUE(g_events.empty());
    parent->SetActive(true);
    // OnCreate runs inside SetActive, before a frame has passed, while OnStart waits for the next
    // step and shares it with the first OnFrame.
    EXPECT_EQ(Count("r.create"), 1);
    Step();
    EXPECT_EQ(Count("r.start"), 1);
    EXPECT_EQ(Count("r.frame"), 1);
}

TEST_F(SceneTest, FindAndMessagesByName) {
    Node* root = Node::Create("Root");
    Node* mid = Node::Create("Mid", root);
    Node* leaf = Node::Create("Leaf", mid);
    auto* top = root->AddComponent<Recorder>();
    auto* midRec = mid->AddComponent<Recorder>();
    EXPECT_EQ(root->Find("Mid/Leaf"), leaf);
    EXPECT_EQ(root->Find("Mid/None"), nullptr);
    EXPECT_EQ(GetScene().FindNode("Leaf"), leaf);
    EXPECT_EQ(GetScene().FindComponent<Recorder>(), top);
    // The result is the number of receivers. Leaf has no Recorder, so the call climbs to those on
    // Mid and Root, which gives 2 and adds 3 to each.
    EXPECT_EQ(leaf->SendMessageUpwards("Hit", {3}), 2);
    EXPECT_EQ(top->m_nHits, 3);
    EXPECT_EQ(midRec->m_nHits, 3);
    // SendMessage does not climb to the parents, and Leaf itself has nothing to answer.
    EXPECT_EQ(leaf->SendMessage("Hit", {1}), 0);
    EXPECT_EQ(leaf->SendMessageUpwards("NoSuchMethod"), 0);
}

TEST_F(SceneTest, SiblingOrderAndReparenting) {
    Node* p = Node::Create("p");
    Node* a = Node::Create("a", p);
    Node* b = Node::Create("b", p);
    Node* c = Node::Create("c", p);
    // The order goes from a, b, c to b, c, a here, and to c, b, a once c moves to index 0.
    a->SetAsLastSibling();
    EXPECT_EQ(p->GetChild(0), b);
    EXPECT_EQ(p->GetChild(2), a);
    c->SetSiblingIndex(0);
    EXPECT_EQ(p->GetChild(0), c);
    // A node cannot become a child of its own descendant.
    Node* q = Node::Create("q", a);
    EngineLog::SetEchoToStderr(false);
    // p would end up below itself through a and q. The call changes nothing, and p stays at the
    // top, where GetParent gives null.
    p->SetParent(q);
    EngineLog::SetEchoToStderr(true);
    EXPECT_EQ(p->GetParent(), nullptr);
    q->SetParent(p);
    EXPECT_EQ(q->GetParent(), p);
    EXPECT_EQ(p->GetChild(3), q);
}

TEST_F(SceneTest, CloneCopiesFieldsRemapsInnerReferencesAndRunsCreate) {
    Node* src = Node::Create("item");
    Node* inner = Node::Create("inner", src);
    auto* rec = src->AddComponent<Recorder>();
    rec->m_strTag = "orig";
    rec->m_target = Ref<Node>(inner);
    Node* outside = Node::Create("outside");
    auto* rec2 = inner->AddComponent<Recorder>();
    rec2->m_strTag = "inner";
    // This target lies outside the copied subtree, unlike that of rec, so the two references cover
    // both rules.
    rec2->m_target = Ref<Node>(outside);
    g_events.clear();

    Node* copy = src->Clone(nullptr);
    ASSERT_NE(copy, nullptr);
    auto* copied = copy->GetComponent<Recorder>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, rec);
    EXPECT_EQ(copied->m_strTag, "orig");
    EXPECT_EQ(copied->m_target.Get(), copy->Find("inner"));  // points into the copy
    auto* copiedInner = copy->Find("inner")->GetComponent<Recorder>();
    EXPECT_EQ(copiedInner->m_target.Get(), outside);  // references outside stay
    // The event carries the tag, so orig.create shows that the fields were copied before OnCreate
    // ran; otherwise it would read r.create.
    EXPECT_EQ(Count("orig.create"), 1);
    EXPECT_EQ(Count("inner.create"), 1);
}

TEST_F(SceneTest, RegistryKnowsClassesFieldsAndMethods) {
    const ClassInfo* info = ClassRegistry::Find("Recorder");
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->FindField("m_strTag"), nullptr);
    EXPECT_NE(info->FindMethod("Hit"), nullptr);
    EXPECT_EQ(info->FindMethod("Nope"), nullptr);
    Node* node = Node::Create("n");
    Component* made = node->AddComponentByName("Recorder");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassInfo(), info);
    EngineLog::SetEchoToStderr(false);
    EXPECT_EQ(node->AddComponentByName("NoSuchClass"), nullptr);
    EngineLog::SetEchoToStderr(true);
}

TEST_F(SceneTest, KeptNodesSurviveUnload) {
    Node* kept = Node::Create("kept");
    Node* gone = Node::Create("gone");
    Ref<Node> keptRef(kept), goneRef(gone);
    GetScene().KeepAcrossScenes(kept);
    GetScene().Unload();
    Step();
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(goneRef);
}

struct RectCase {
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expectedWorld;
};

TEST_F(SceneTest, RectTransformAnchorModel) {
    // Size is the anchored part of the parent plus sizeDelta, and the pivot sits at the anchor
    // point plus anchoredPosition. In the second case the width is 720 - 20 = 700 and x is 360 -
    // 0.5 * 700 = 10; in the fourth, x is 720 - 10 - 100 = 610.
    const RectCase cases[] = {
        // fixed size centred
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {310, 615, 100, 50}},
        // stretched full with margins (negative size delta)
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20, 700, 1240}},
        // bottom-left anchored, bottom-left pivot, offset
        {{0, 0}, {0, 0}, {0, 0}, {30, 40}, {200, 100}, {30, 40, 200, 100}},
        // top-right anchored, pivot top-right
        {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 100}, {610, 1170, 100, 100}},
        // bottom strip stretched horizontally
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {0, 80}, {0, 20, 720, 80}},
    };
    Node* canvas = Node::Create("canvas");
    auto* root = canvas->AddComponent<RectTransform>();
    root->SetRootRect({0, 0, 720, 1280});
    for (const auto& c : cases) {
        Node* n = Node::Create("n", canvas);
        auto* r = n->AddComponent<RectTransform>();
        r->SetAnchorMin(c.anchorMin);
        r->SetAnchorMax(c.anchorMax);
        r->SetPivot(c.pivot);
        r->SetAnchoredPosition(c.anchoredPosition);
        r->SetSizeDelta(c.sizeDelta);
        Rect w = r->GetWorldRect();
        EXPECT_FLOAT_EQ(w.x, c.expectedWorld.x);
        EXPECT_FLOAT_EQ(w.y, c.expectedWorld.y);
        EXPECT_FLOAT_EQ(w.width, c.expectedWorld.width);
        EXPECT_FLOAT_EQ(w.height, c.expectedWorld.height);
        // offsets are consistent with the rectangle, and setting them back changes nothing
        Vec2 omin = r->GetOffsetMin(), omax = r->GetOffsetMax();
        // Each setter must leave the opposite edge in place; if it moved, x or width would no
        // longer match.
        r->SetOffsetMin(omin);
        r->SetOffsetMax(omax);
        EXPECT_FLOAT_EQ(r->GetWorldRect().x, c.expectedWorld.x);
        EXPECT_FLOAT_EQ(r->GetWorldRect().width, c.expectedWorld.width);
    }
    // A scaled parent scales the child about the parent's pivot.
    Node* p = Node::Create("p", canvas);
    auto* pr = p->AddComponent<RectTransform>();
    pr->SetSizeDelta({200, 200});  // centred at (360, 640)
    p->SetLocalScale({0.5f, 0.5f, 1});
    Node* ch = Node::Create("ch", p);
    auto* cr = ch->AddComponent<RectTransform>();
    // Anchor and pivot both sit at the parent's lower-left corner, which is 100 units from the
    // parent's pivot before scaling and 50 after.
    cr->SetAnchorMin({0, 0});
    cr->SetAnchorMax({0, 0});
    cr->SetPivot({0, 0});
    cr->SetSizeDelta({100, 100});
    Rect w = cr->GetWorldRect();
    EXPECT_FLOAT_EQ(w.x, 310);  // 360 - 100 * 0.5
    EXPECT_FLOAT_EQ(w.width, 50);
}

TEST_F(SceneTest, AHookThatThrowsIsLoggedAndTheFrameGoesOn) {
    struct Case {
        const char* name;
        const char* hook;  // the Thrower hook that throws, or none
        const char* expected;
    };
    const Case cases[] = {
        {"create", "OnCreate", "OnCreate failed: boom in OnCreate"},
        {"start", "OnStart", "component hook failed: boom in OnStart"},
        {"frame", "OnFrame", "component hook failed: boom in OnFrame"},
        {"late frame", "OnLateFrame", "component hook failed: boom in OnLateFrame"},
        {"destroy with its node", "OnDestroy", "OnDestroy failed: boom in OnDestroy"},
        {"destroyed on its own", "OnDestroy", "OnDestroy failed: boom in OnDestroy"},
        {"update hook", "", "update hook failed: boom in the update hook"},
        {"post-frame hook", "", "post-frame hook failed: boom in the post-frame hook"},
        {"shutdown hook", "", "shutdown hook failed: boom in the shutdown hook"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a message from an earlier case cannot satisfy a later one.
        testsupport::ErrorLog log(LogType::Exception);
        g_events.clear();
        Thrower::s_strHook = c.hook;
        // Lives through all four steps of the case; its frame events prove that a throw elsewhere
        // does not cut the other components short.
        Node* witness = Node::Create("witness");
        witness->AddComponent<Recorder>();
        Node* node = Node::Create("thrower");
        Thrower* thrower = node->AddComponent<Thrower>();
        const std::string strName = c.name;
        int nHookId = 0;
        if (strName == "update hook")
            nHookId = GetEngine().AddUpdateHook([] { throw std::runtime_error("boom in the update hook"); });
        if (strName == "post-frame hook")
            nHookId = GetEngine().AddPostFrameHook([] { throw std::runtime_error("boom in the post-frame hook"); });
        if (strName == "shutdown hook")
            GetEngine().AddShutdownHook([] { throw std::runtime_error("boom in the shutdown hook"); });
        EXPECT_NO_THROW(Step(2));
        // One case removes the whole node, the other the component alone; OnDestroy has to run,
        // throw and be logged either way.
        if (strName == "destroy with its node") Object::Destroy(node);
        if (strName == "destroyed on its own") Object::Destroy(thrower);
        EXPECT_NO_THROW(Step(2));
        if (strName == "shutdown hook") {
            EXPECT_NO_THROW(GetEngine().Shutdown());
        }
        // Two steps before and two after the destruction make four frames for the witness; fewer
        // would mean that a throw ended a frame early.
        EXPECT_GE(Count("r.frame"), 4) << "the other components' hooks still ran";
        const std::vector<std::string> texts = log.Texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.expected), texts.end())
            << (texts.empty() ? std::string("nothing logged") : texts.front());
        // Must come before the cleanup below, or destroying the thrower would throw and log once
        // more.
        Thrower::s_strHook.clear();
        // The cases share one engine, so a hook left in place would go on throwing in the
        // following ones.
        if (strName == "update hook") GetEngine().RemoveUpdateHook(nHookId);
        if (strName == "post-frame hook") GetEngine().RemovePostFrameHook(nHookId);
        if (strName == "shutdown hook") break;  // the engine is gone: the last case
        Object::Destroy(witness);
        // In that one case the node is already gone and the pointer is dead. Where only the
        // component was destroyed, the node still exists and has to be removed here.
        if (strName != "destroy with its node") Object::Destroy(node);
        Step();
    }
}
