/*
 * Checks that a press outside a dialog's panel closes the dialog in the frame of the press,
 * subject to the left and right switches and to a dialog that claims the click. The fixture writes
 * dialog templates to a temporary assets folder, points the engine at it and opens dialogs through
 * the UIManager singleton. Left presses are made with touches, right presses with an injected
 * mouse click. The state is read back by asking the manager for the dialog by type.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/Platform.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/DlgBase.h"
#include "game/ui/IClickTarget.h"
#include "game/ui/PrefabPathAttribute.h"
#include "game/ui/UIClickOutsideClose.h"
#include "game/ui/UIManager.h"
#include "support/HeadlessFixture.h"
#include "support/InputInjector.h"

using namespace engine;
using VarnelUI::UIClickOutsideClose;
using VarnelUI::UIManager;

namespace {

// Dialogs are opened, found and closed by type, so having two open together takes two classes.
class OutsideDlgA : public VarnelUI::DlgBase {};
class OutsideDlgB : public VarnelUI::DlgBase {};
// Claims every click in the left third of the screen.
class ClaimingDlg : public VarnelUI::DlgBase, public VarnelUI::IClickTarget {
public:
    bool IsClickTarget(Vec3 mousePosition) override {
        ++m_nAsked;
        // 240 is a third of the 720 pixel width.
        return mousePosition.x < 240;
    }
    // Lets a test see whether, and how often, the dialog was consulted.
    int m_nAsked = 0;
};

}  // namespace

TILVANA_REGISTER_CLASS(OutsideDlgA, VarnelUI::DlgBase, [](ClassBuilder<OutsideDlgA>& c) {
    // The path has no extension; the file that SetUp writes for it is UIPrefabs/OutsideDlgA.json.
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/OutsideDlgA"));
});
TILVANA_REGISTER_CLASS(OutsideDlgB, VarnelUI::DlgBase, [](ClassBuilder<OutsideDlgB>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/OutsideDlgB"));
});
TILVANA_REGISTER_CLASS(ClaimingDlg, VarnelUI::DlgBase, [](ClassBuilder<ClaimingDlg>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/ClaimingDlg"));
});

namespace {

// A full-screen dialog whose panel is 300 x 200 at the centre of the 720 x 1280 canvas
// (x 210..510, y 540..740 in screen pixels).
std::string DialogTemplate(const std::string& type) {
    // The type goes in twice, as the node name and as the dialog component. "@Panel" refers to the
    // child of that name, and Open checks that the reference was resolved.
    return R"({"name": ")" + type + R"(",
      "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "components": [{"type": ")" +
           type + R"("}, {"type": "UIClickOutsideClose", "m_uiBackground": "@Panel"}],
      "children": [{"name": "Panel", "rect": {"sizeDelta": [300, 200]}, "components": [{"type": "Image"}]}]})";
}

class UIClickOutsideCloseTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        m_previousAssets = Platform::GetAssetsFolder();
        std::filesystem::create_directories(m_assets.File("UIPrefabs"));
        for (const char* type : {"OutsideDlgA", "OutsideDlgB", "ClaimingDlg"})
            testsupport::WriteFile(m_assets.File(std::string("UIPrefabs/") + type + ".json"), DialogTemplate(type));
        Platform::SetAssetsFolder(m_assets.Path());
        // Cleared after the folder changes, so that a template cached from another folder is not
        // used for the same path.
        Resources::ClearCache();

        m_injector = Node::Create("Injector")->AddComponent<testsupport::InputInjector>();
        Node* canvasNode = Node::Create("MainCanvas");
        canvasNode->AddComponent<RectTransform>();
        canvasNode->AddComponent<Canvas>();
        // The manager outlives a single test, so it is reset before it enters the new scene. The
        // canvas is already in place by then.
        UIManager::Instance().Reset();
        ASSERT_TRUE(UIManager::Instance().OnEnterScene());
        Step();
    }
    void TearDown() override {
        // Dialogs are dropped while their scene still exists, before the base fixture tears it
        // down.
        UIManager::Instance().Reset();
        Platform::SetAssetsFolder(m_previousAssets);
        Resources::ClearCache();
        HeadlessFixture::TearDown();
    }

    template <class T>
    T* Open(bool left = true, bool right = true) {
        T* dlg = UIManager::Instance().OpenDialog<T>();
        // An ASSERT macro cannot be used here, because it returns without a value and this
        // function returns a pointer.
        EXPECT_TRUE(dlg);
        if (!dlg) return nullptr;
        auto* close = dlg->GetNode()->template GetComponent<UIClickOutsideClose>();
        EXPECT_TRUE(close && close->m_uiBackground);
        // Set before the frame below runs, so the first press already meets the wanted switches.
        close->m_bLeftClose = left;
        close->m_bRightClose = right;
        Step();
        return dlg;
    }
    template <class T>
    bool IsOpen() {
        return UIManager::Instance().GetDialog<T>() != nullptr;
    }
    // A right-button press; the close happens in the frame of the press.
    void RightPress(Vec2 pos) {
        m_injector->Click(1, pos);
        Step();
    }

    testsupport::TempDir m_assets;
    std::string m_previousAssets;
    testsupport::InputInjector* m_injector = nullptr;
};

}  // namespace

TEST_F(UIClickOutsideCloseTest, PressesInsideKeepAndOutsideCloseInTheSameFrame) {
    struct Case {
        const char* what;
        Vec2 pos;
        bool closes;
    };
    // The near misses lie one or two pixels from an edge: 211 against 210, 739 against 740, 511
    // against 510 and 538 against 540. Positions exactly on an edge are left open.
    const Case cases[] = {
        {"centre", {360, 640}, false},
        {"just inside the left edge", {211, 640}, false},
        {"just inside the top edge", {360, 739}, false},
        {"just outside the right edge", {511, 640}, true},
        {"just outside the bottom edge", {360, 538}, true},
        {"far corner", {5, 1275}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open<OutsideDlgA>();
        TouchDown(c.pos);
        // Read between press and release, so a close that waited for the release would fail here.
        EXPECT_EQ(IsOpen<OutsideDlgA>(), !c.closes);
        TouchUp(c.pos);
        // Removes the dialog in the cases where it stayed open, so the next case starts with none.
        UIManager::Instance().CloseDlg<OutsideDlgA>();
        Step();
    }
}

TEST_F(UIClickOutsideCloseTest, LeftAndRightSwitches) {
    struct Case {
        bool left, right;
        bool rightButton;
        bool closes;
    };
    // All eight combinations of the two switches and the pressed button. The dialog closes exactly
    // when the switch of the pressed button is on; the other switch has no influence.
    const Case cases[] = {
        {true, true, false, true},    {true, true, true, true},    {false, true, false, false},
        {false, true, true, true},    {true, false, true, false},  {true, false, false, true},
        {false, false, false, false}, {false, false, true, false},
    };
    const Vec2 outside{100, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("left ") + (c.left ? "on" : "off") + ", right " + (c.right ? "on" : "off") +
                     ", pressed " + (c.rightButton ? "right" : "left"));
        Open<OutsideDlgA>(c.left, c.right);
        if (c.rightButton) {
            RightPress(outside);
        } else {
            TouchDown(outside);
        }
        EXPECT_EQ(IsOpen<OutsideDlgA>(), !c.closes);
        // A right press has no touch to release.
        if (!c.rightButton) TouchUp(outside);
        Step();
        UIManager::Instance().CloseDlg<OutsideDlgA>();
        Step();
    }
}

TEST_F(UIClickOutsideCloseTest, EveryOpenDialogClosesAlsoWhenCovered) {
    Open<OutsideDlgA>();
    Open<OutsideDlgB>();  // drawn above A
    // Both dialogs fill the screen and have the same panel area, so this one tap is outside both
    // panels. A covers nothing of B, yet A must react as well.
    Tap({100, 100});
    EXPECT_FALSE(IsOpen<OutsideDlgA>());
    EXPECT_FALSE(IsOpen<OutsideDlgB>());
}

TEST_F(UIClickOutsideCloseTest, ADialogClaimingTheClickStaysOpen) {
    ClaimingDlg* dlg = Open<ClaimingDlg>();
    ASSERT_TRUE(dlg);
    Tap({100, 100});  // claimed
    EXPECT_TRUE(IsOpen<ClaimingDlg>());
    // One tap asks once, so the release does not ask again.
    EXPECT_EQ(dlg->m_nAsked, 1);
    Tap({360, 640});  // inside the panel: not asked
    EXPECT_EQ(dlg->m_nAsked, 1);
    // x 600 is right of the panel's edge at 510 and not below 240, so the dialog is asked,
    // declines, and closes.
    Tap({600, 100});  // not claimed
    EXPECT_FALSE(IsOpen<ClaimingDlg>());
}

TEST_F(UIClickOutsideCloseTest, WithoutPanelOrDialogNothingCloses) {
    OutsideDlgA* dlg = Open<OutsideDlgA>();
    auto* close = dlg->GetNode()->GetComponent<UIClickOutsideClose>();
    // Both switches are on, so the missing panel alone must keep the dialog open.
    close->Init(nullptr, true, true);
    Tap({100, 100});
    EXPECT_TRUE(IsOpen<OutsideDlgA>());

    // On a node without a dialog it has nothing to close.
    Node* loose = Node::Create("Loose", UIManager::Instance().GetMainCanvas()->GetNode());
    auto* rt = loose->AddComponent<RectTransform>();
    auto* looseClose = loose->AddComponent<UIClickOutsideClose>();
    looseClose->Init(rt, true, true);
    // The dialog gets its panel back but with both switches off. It therefore stays out of the way
    // while the loose node, with both switches on, receives the tap.
    close->Init(dlg->GetNode()->Find("Panel")->GetRect(), false, false);
    Tap({100, 100});
    EXPECT_TRUE(IsOpen<OutsideDlgA>());
    // The component must not hide or destroy its own node when it finds no dialog there.
    EXPECT_TRUE(loose->IsActiveInHierarchy());
}
