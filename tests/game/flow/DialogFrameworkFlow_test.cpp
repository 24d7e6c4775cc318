// The dialog framework on probe dialogs built from templates of their own: reopening, closing all,
// hiding and showing all, coming to the front on a selection, finding nodes by path or name, the
// off-screen positions of the fly motions, the zoom and fly motions with their times, and the error
// for a missing template.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/DlgAnimate.h"
#include "game/ui/PrefabPathAttribute.h"
#include "game/ui/UIFunc.h"
#include "game/ui/UIManager.h"
#include "support/ErrorLog.h"
#include "support/HeadlessFixture.h"
#include "support/TempDir.h"

using engine::Vec2;
using VarnelUI::UIFunc;
using VarnelUI::UIManager;
using DIRECTION = VarnelUI::UIFunc::DIRECTION;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// Counts the hooks the manager calls.
class ProbeDlg : public VarnelUI::DlgBase {
public:
    void OnEnter() override { ++m_nEnter; }
    void OnExit() override { ++m_nExit; }
    void OnResume() override { ++m_nResume; }
    int m_nEnter = 0, m_nExit = 0, m_nResume = 0;
};
class ProbeA : public ProbeDlg {};
class ProbeB : public ProbeDlg {};
class ProbeC : public ProbeDlg {};
class ProbeMissing : public ProbeDlg {};

// Zooms in and out (the default motion).
class ProbeZoom : public VarnelUI::DlgAnimate {};
// Flies in from the left and out through the bottom.
class ProbeFly : public VarnelUI::DlgAnimate {
public:
    void OnEnter() override {
        m_animateType = ANIMATE_TYPE::FLY;
        m_startDirection = DIRECTION::LEFT;
        m_endDirection = DIRECTION::DOWN;
    }
};

TILVANA_REGISTER_CLASS(ProbeDlg, VarnelUI::DlgBase, [](engine::ClassBuilder<ProbeDlg>&) {});
TILVANA_REGISTER_CLASS(ProbeA, ProbeDlg, [](engine::ClassBuilder<ProbeA>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/ProbeA"));
});
TILVANA_REGISTER_CLASS(ProbeB, ProbeDlg, [](engine::ClassBuilder<ProbeB>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/ProbeB"));
});
TILVANA_REGISTER_CLASS(ProbeC, ProbeDlg, [](engine::ClassBuilder<ProbeC>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/ProbeC"));
});
TILVANA_REGISTER_CLASS(ProbeMissing, ProbeDlg, [](engine::ClassBuilder<ProbeMissing>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/NoSuchTemplate"));
});
TILVANA_REGISTER_CLASS(ProbeZoom, VarnelUI::DlgAnimate, [](engine::ClassBuilder<ProbeZoom>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/ProbeZoom"));
});
TILVANA_REGISTER_CLASS(ProbeFly, VarnelUI::DlgAnimate, [](engine::ClassBuilder<ProbeFly>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/ProbeFly"));
});

nlohmann::json Rect(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    return {{"anchorMin", {anchorMin.x, anchorMin.y}},
            {"anchorMax", {anchorMax.x, anchorMax.y}},
            {"pivot", {pivot.x, pivot.y}},
            {"anchoredPosition", {pos.x, pos.y}},
            {"sizeDelta", {size.x, size.y}}};
}

nlohmann::json Child(const std::string& name, nlohmann::json children = nlohmann::json::array(), bool bActive = true) {
    return {{"name", name},
            {"active", bActive},
            {"rect", Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50})},
            {"components", {{{"type", "Image"}}}},
            {"children", children}};
}

// A 200 x 100 dialog centred at (30, 40): Panel/Inner/Leaf, Side/Leaf and an inactive
// Hidden/Buried.
nlohmann::json DialogTemplate(const std::string& type) {
    return {{"name", type},
            {"rect", Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, 40}, {200, 100})},
            {"components", {{{"type", "Image"}}, {{"type", type}}}},
            {"children",
             {Child("Panel", {Child("Inner", {Child("Leaf")})}), Child("Side", {Child("Leaf")}),
              Child("Hidden", {Child("Buried")}, false)}}};
}

class DialogFrameworkTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        m_strOldAssets = engine::Platform::GetAssetsFolder();
        std::filesystem::create_directories(m_assets.File("UIPrefabs"));
        for (const char* type : {"ProbeA", "ProbeB", "ProbeC", "ProbeZoom", "ProbeFly"})
            testsupport::WriteFile(m_assets.File(std::string("UIPrefabs/") + type + ".json"),
                                   DialogTemplate(type).dump());
        engine::Platform::SetAssetsFolder(m_assets.Path());
        engine::Resources::ClearCache();
        engine::Node* canvasNode = engine::Node::Create("MainCanvas");
        canvasNode->AddComponent<engine::RectTransform>();
        m_canvas = canvasNode->AddComponent<engine::Canvas>();
        canvasNode->AddComponent<engine::GraphicRaycaster>();
        canvasNode->AddComponent<engine::Camera>();
        engine::Node::Create("EventSystem")->AddComponent<engine::EventSystem>();
        UIManager::Instance().Reset();
        UIManager::Instance().Init();
        Step();
        ASSERT_FLOAT_EQ(m_canvas->GetScaleFactor(), 1.0f) << "the cases below are in pixels of a 720 x 1280 screen";
    }
    void TearDown() override {
        UIManager::Instance().Reset();
        HeadlessFixture::TearDown();
        engine::Platform::SetAssetsFolder(m_strOldAssets);
        engine::Resources::ClearCache();
    }

    template <class T>
    T* Open() {
        return UIManager::Instance().OpenDialog<T>();
    }
    template <class T>
    T* Get() {
        return UIManager::Instance().GetDialog<T>();
    }
    // Position among the canvas's children; the last is drawn on top.
    static int Order(VarnelUI::DlgBase* dlg) { return dlg->GetNode()->GetSiblingIndex(); }
    bool OnTop(VarnelUI::DlgBase* dlg) const { return Order(dlg) == m_canvas->GetNode()->GetChildCount() - 1; }
    static void Select(engine::Node* node) { engine::EventSystem::Current()->SetSelectedGameObject(node); }

    // A rectangle of the given layout under a full-screen parent under the canvas.
    engine::RectTransform* MakeRect(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
        engine::Node* parent = engine::Node::Create("Parent", m_canvas->GetNode());
        auto* p = parent->AddComponent<engine::RectTransform>();
        p->SetAnchorMin({0, 0});
        p->SetAnchorMax({1, 1});
        p->SetSizeDelta({0, 0});
        engine::Node* node = engine::Node::Create("Moving", parent);
        auto* r = node->AddComponent<engine::RectTransform>();
        r->SetAnchorMin(anchorMin);
        r->SetAnchorMax(anchorMax);
        r->SetPivot(pivot);
        r->SetSizeDelta(size);
        r->SetAnchoredPosition(pos);
        return r;
    }

    testsupport::TempDir m_assets;
    std::string m_strOldAssets;
    engine::Canvas* m_canvas = nullptr;
};

}  // namespace

// Opening a class that is open returns the same dialog, shows it if hidden, brings it to the front
// and calls OnResume, never OnEnter again.
TEST_F(DialogFrameworkTest, OpeningAnOpenDialogResumesItAndBringsItToTheFront) {
    ProbeA* a = Open<ProbeA>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(Open<ProbeB>(), nullptr);
    struct Case {
        const char* name;
        bool bHideFirst;
    };
    int nResumes = 0;
    for (const Case c : {Case{"shown", false}, Case{"hidden", true}}) {
        SCOPED_TRACE(c.name);
        Open<ProbeB>();
        ASSERT_FALSE(OnTop(a));
        if (c.bHideFirst) a->Show(false);
        EXPECT_EQ(Open<ProbeA>(), a);
        ++nResumes;
        EXPECT_TRUE(OnTop(a));
        EXPECT_TRUE(a->GetNode()->IsActiveSelf());
        EXPECT_EQ(a->m_nEnter, 1);
        EXPECT_EQ(a->m_nResume, nResumes);
        Step();
    }
}

// CloseAllDlg closes every dialog except those marked to be kept, which stay registered, hidden.
TEST_F(DialogFrameworkTest, CloseAllKeepsAndHidesADialogMarkedToBeKept) {
    ProbeA* a = Open<ProbeA>();
    ProbeB* b = Open<ProbeB>();
    ProbeC* c = Open<ProbeC>();
    ASSERT_TRUE(a && b && c);
    b->m_dontDestroy = true;
    engine::Ref<engine::Node> nodeA(a->GetNode()), nodeC(c->GetNode());
    UIManager::Instance().CloseAllDlg();
    EXPECT_EQ(Get<ProbeB>(), b);
    EXPECT_FALSE(b->GetNode()->IsActiveSelf());
    EXPECT_EQ(b->m_nExit, 0);
    EXPECT_EQ(Get<ProbeA>(), nullptr);
    EXPECT_EQ(Get<ProbeC>(), nullptr);
    EXPECT_EQ(a->m_nExit, 1);
    EXPECT_EQ(c->m_nExit, 1);
    Step();
    EXPECT_EQ(nodeA.Get(), nullptr);
    EXPECT_EQ(nodeC.Get(), nullptr);
    ASSERT_NE(Get<ProbeB>(), nullptr);
    EXPECT_EQ(Open<ProbeB>(), b) << "the kept dialog comes back as it was";
    EXPECT_TRUE(b->GetNode()->IsActiveSelf());
    EXPECT_EQ(b->m_nEnter, 1);
}

// HideAllDlg hides every open dialog without closing it; ResumeHideDlg shows them all again, also
// one that was hidden before; neither calls a hook or changes the drawing order.
TEST_F(DialogFrameworkTest, HideAllAndResumeShowEveryDialogAgainInTheSameOrder) {
    ProbeA* a = Open<ProbeA>();
    ProbeB* b = Open<ProbeB>();
    ProbeC* c = Open<ProbeC>();
    ASSERT_TRUE(a && b && c);
    a->Show(false);
    const int orderA = Order(a), orderB = Order(b), orderC = Order(c);
    struct Case {
        const char* name;
        void (UIManager::*call)();
        bool bShown;
    };
    const Case cases[] = {{"hide all", &UIManager::HideAllDlg, false}, {"resume", &UIManager::ResumeHideDlg, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        (UIManager::Instance().*k.call)();
        for (ProbeDlg* d : std::initializer_list<ProbeDlg*>{a, b, c}) {
            EXPECT_EQ(d->GetNode()->IsActiveSelf(), k.bShown);
            EXPECT_EQ(d->m_nExit + d->m_nResume, 0);
        }
        EXPECT_EQ(Get<ProbeA>(), a);
        EXPECT_EQ(Get<ProbeC>(), c);
        EXPECT_EQ(Order(a), orderA);
        EXPECT_EQ(Order(b), orderB);
        EXPECT_EQ(Order(c), orderC);
        Step();
    }
}

// A new selection inside a dialog brings it to the front, once: a selection that stays does not
// raise it again after another dialog came over it.
TEST_F(DialogFrameworkTest, SelectingAControlInsideADialogBringsItToTheFrontOnce) {
    ProbeA* a = Open<ProbeA>();
    ProbeB* b = Open<ProbeB>();
    ASSERT_TRUE(a && b);
    Step();
    struct Case {
        const char* name;
        engine::Node* select;  // none: leave the selection as it is
        VarnelUI::DlgBase* reopen;
        VarnelUI::DlgBase* top;
    };
    const Case cases[] = {
        {"a control of the lower dialog", a->GetNode()->Find("Panel/Inner/Leaf"), nullptr, a},
        {"the same selection, the other dialog reopened", nullptr, b, b},
        {"a control of the other dialog", b->GetNode()->Find("Side"), nullptr, b},
        {"the first dialog's own node", a->GetNode(), nullptr, a},
        {"a node outside every dialog", m_canvas->GetNode(), b, b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.select) Select(c.select);
        if (c.reopen == b) Open<ProbeB>();
        Step(3);
        EXPECT_TRUE(OnTop(c.top));
    }
}

// The same for a dialog that is not to come to the front when clicked.
TEST_F(DialogFrameworkTest, ADialogThatStaysInPlaceIgnoresSelections) {
    ProbeA* a = Open<ProbeA>();
    ASSERT_NE(Open<ProbeB>(), nullptr);
    a->IsSetTopWhenClicked = false;
    Select(a->GetNode()->Find("Panel"));
    Step(2);
    EXPECT_FALSE(OnTop(a));
}

TEST_F(DialogFrameworkTest, GetTransformByInfoFindsByPathThenByNameInHierarchyOrder) {
    ProbeA* a = Open<ProbeA>();
    ASSERT_NE(a, nullptr);
    engine::Node* root = a->GetNode();
    struct Case {
        const char* info;
        engine::Node* expected;
    };
    const Case cases[] = {
        {"Panel/Inner", root->Find("Panel/Inner")},
        {"Side/Leaf", root->Find("Side/Leaf")},
        {"Leaf", root->Find("Panel/Inner/Leaf")},  // depth first: the Panel branch comes before Side
        {"Inner", root->Find("Panel/Inner")},
        {"ProbeA", root},
        {"Hidden", root->Find("Hidden")},  // a path finds an inactive child
        {"Buried", nullptr},               // a name search skips inactive branches
        {"Missing", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(a->GetTransformByInfo(c.info), c.expected) << c.info;
}

// Just outside the screen on each side, keeping the position along that side: a centred,
// point-anchored 200 x 100 rectangle at (30, 40) under a full-screen parent on 720 x 1280 pixels.
TEST_F(DialogFrameworkTest, OutsideScreenPositionsForEachDirection) {
    struct Case {
        const char* name;
        DIRECTION direction;
        Vec2 pivot;
        Vec2 expected;
    };
    const Case cases[] = {
        {"up: bottom edge on the top of the screen", DIRECTION::UP, {0.5f, 0.5f}, {30, 690}},
        {"down: top edge on the bottom", DIRECTION::DOWN, {0.5f, 0.5f}, {30, -690}},
        {"left: right edge on the left", DIRECTION::LEFT, {0.5f, 0.5f}, {-460, 40}},
        {"right: left edge on the right", DIRECTION::RIGHT, {0.5f, 0.5f}, {460, 40}},
        {"up with the pivot top-left: that corner one height above the top", DIRECTION::UP, {0, 1}, {30, 740}},
        {"right with the pivot bottom-left", DIRECTION::RIGHT, {0, 0}, {360, 40}},
        {"none: the screen's bottom-left corner", DIRECTION::NONE, {0.5f, 0.5f}, {-260, -590}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::RectTransform* r = MakeRect({0.5f, 0.5f}, {0.5f, 0.5f}, c.pivot, {30, 40}, {200, 100});
        Vec2 pos{1, 1};
        ASSERT_TRUE(UIFunc::GetOutsideScreenPos(r, c.direction, pos));
        EXPECT_NEAR(pos.x, c.expected.x, 0.01f);
        EXPECT_NEAR(pos.y, c.expected.y, 0.01f);
        EXPECT_EQ(r->GetAnchoredPosition(), (Vec2{30, 40})) << "the rectangle itself stays";
    }

    // A parent that is no UI rectangle: no position, and a fly finishes at once without moving.
    engine::Node* plain = engine::Node::Create("Plain", m_canvas->GetNode());
    engine::Node* node = engine::Node::Create("Orphan", plain);
    auto* r = node->AddComponent<engine::RectTransform>();
    r->SetAnchoredPosition({5, 6});
    Vec2 pos{1, 1};
    EXPECT_FALSE(UIFunc::GetOutsideScreenPos(r, DIRECTION::UP, pos));
    EXPECT_EQ(pos, (Vec2{0, 0}));
    int nDone = 0;
    EXPECT_FALSE(UIFunc::FlyOut(r, DIRECTION::LEFT, 0.4f, [&] { ++nDone; }, engine::Ease::InCubic));
    EXPECT_EQ(nDone, 1);
    EXPECT_EQ(r->GetAnchoredPosition(), (Vec2{5, 6}));
}

// A zoom dialog grows from a hundredth of its scale to full in 0.4 s (InOutSine) and, closed,
// shrinks back in 0.4 s (OutCubic) before its node goes; a fly dialog comes in from the left edge
// (OutCubic) and leaves through the bottom (InCubic), 0.4 s each.
TEST_F(DialogFrameworkTest, ZoomAndFlyDialogsMoveForFourTenthsOfASecondEachWay) {
    auto inOutSine = [](float t) { return 0.5f * (1 - std::cos(3.14159265f * t)); };
    auto outCubic = [](float t) { return 1 - (1 - t) * (1 - t) * (1 - t); };
    auto inCubic = [](float t) { return t * t * t; };
    struct Case {
        const char* name;
        bool bFly;
        float (*ease)(float);
        Vec2 from, to;  // scale (x, y) for the zoom, anchored position for the fly
    };
    const Case cases[] = {
        {"zoom in", false, +inOutSine, {0.01f, 0.01f}, {1, 1}},
        {"zoom out", false, +outCubic, {1, 1}, {0.01f, 0.01f}},
        {"fly in from the left", true, +outCubic, {-460, 40}, {30, 40}},
        {"fly out through the bottom", true, +inCubic, {30, 40}, {30, -690}},
    };
    VarnelUI::DlgAnimate* dlg = nullptr;
    engine::Ref<engine::Node> node;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool bEnter = c.from == Vec2{0.01f, 0.01f} || c.from == Vec2{-460, 40};
        if (bEnter) {
            dlg = c.bFly ? static_cast<VarnelUI::DlgAnimate*>(Open<ProbeFly>()) : Open<ProbeZoom>();
            ASSERT_NE(dlg, nullptr);
            node = engine::Ref<engine::Node>(dlg->GetNode());
        } else if (c.bFly) {
            UIManager::Instance().CloseDlg<ProbeFly>();
        } else {
            UIManager::Instance().CloseDlg<ProbeZoom>();
        }
        auto value = [&] {
            return c.bFly ? node->GetRect()->GetAnchoredPosition()
                          : Vec2{node->GetLocalScale().x, node->GetLocalScale().y};
        };
        EXPECT_NEAR(value().x, c.from.x, 1e-3f);
        EXPECT_NEAR(value().y, c.from.y, 1e-3f);
        for (int frame = 1; frame <= 23; ++frame) {
            Step();
            ASSERT_NE(node.Get(), nullptr) << "gone before the motion ended, frame " << frame;
            const Vec2 want = c.from + (c.to - c.from) * c.ease(frame * FRAME / 0.4f);
            const float tolerance = 0.01f * std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y)) + 1e-3f;
            ASSERT_NEAR(value().x, want.x, tolerance) << "frame " << frame;
            ASSERT_NEAR(value().y, want.y, tolerance) << "frame " << frame;
        }
        Step(3);
        if (bEnter) {
            EXPECT_NEAR(value().x, c.to.x, 1e-3f);
            EXPECT_NEAR(value().y, c.to.y, 1e-3f);
        } else {
            EXPECT_EQ(node.Get(), nullptr) << "the node goes when the exit motion ends";
        }
    }
}

TEST_F(DialogFrameworkTest, AMissingTemplateGivesTheOneErrorTextWithTheClassName) {
    testsupport::ErrorLog errors;
    EXPECT_EQ(Open<ProbeMissing>(), nullptr);
    EXPECT_EQ(Get<ProbeMissing>(), nullptr);
    const auto texts = errors.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "加载窗口prefab失败！请确认ProbeMissing指定的prefab路径是否正确!"),
              texts.end());
}
