// The keyboard focus as the player sees it: where its ring is drawn (always on the screen), and
// a touch putting it away until the next Tab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;
using namespace uitest;

namespace {

// The ring's colour as drawn.
constexpr Color32 RING{255, 217, 26, 255};
constexpr Color BUTTON_BLUE{0, 0, 1, 1};

class KeyboardFocusTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        m_canvasNode->AddComponent<GraphicRaycaster>();
        Node::Create("EventSystem")->AddComponent<EventSystem>();
    }

    Button* MakeButton(const std::string& name, Rect r) {
        Image* image = MakeImage(name, m_canvasNode, r, BUTTON_BLUE);
        auto* button = image->GetNode()->AddComponent<Button>();
        button->AddOnClick([this, name] { m_listClicks.push_back(name); });
        return button;
    }
    KeyboardFocus& Focus() { return *EventSystem::Current()->GetKeyboardFocus(); }
    bool RingAt(int x, int y) { return Near(ScreenPixel(x, y), RING, 8); }

    std::vector<std::string> m_listClicks;
};

}  // namespace

// The ring lies just outside its control where there is room, and just inside the screen's edges
// where the control reaches them: a control as large as the screen still shows a whole frame.
TEST_F(KeyboardFocusTest, TheRingIsDrawnInsideTheScreenWhateverTheControlsSize) {
    struct Point {
        int x, y;
    };
    struct Case {
        const char* what;
        Rect control;
        std::vector<Point> ring;    // on the ring's bars
        std::vector<Point> clear;   // not on them
    };
    const Case cases[] = {
        {"the whole screen",
         {0, 0, 720, 1280},
         {{2, 640}, {717, 640}, {360, 2}, {360, 1277}},
         {{10, 640}, {709, 640}, {360, 10}, {360, 1269}, {360, 640}}},
        {"a control in the middle",
         {200, 500, 300, 200},
         {{197, 600}, {502, 600}, {350, 497}, {350, 702}},
         {{203, 600}, {497, 600}, {350, 503}, {350, 697}, {2, 640}, {717, 640}}},
        {"a control along the left and bottom edges",
         {0, 0, 300, 200},
         {{2, 100}, {302, 100}, {150, 2}, {150, 202}},
         {{10, 100}, {150, 10}, {150, 190}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Button* button = MakeButton("Control", c.control);
        Step();
        PressKey(KeyCode::Tab);
        ASSERT_EQ(Focus().GetFocused(), button->GetNode());
        ASSERT_TRUE(Focus().IsShown());
        for (const Point& p : c.ring) EXPECT_TRUE(RingAt(p.x, p.y)) << "no ring at " << p.x << ", " << p.y;
        for (const Point& p : c.clear) EXPECT_FALSE(RingAt(p.x, p.y)) << "ring at " << p.x << ", " << p.y;
        Object::Destroy(button->GetNode());
        Step();
        EXPECT_FALSE(Focus().IsShown()) << "the ring outlived its control";
    }
}

// A touch hides the ring and keeps the focused control: Enter then presses nothing, and the next
// Tab shows the ring again on the same control before moving on.
TEST_F(KeyboardFocusTest, ATouchHidesTheFocusUntilTheNextTab) {
    MakeButton("First", {100, 900, 200, 100});
    Button* second = MakeButton("Second", {400, 900, 200, 100});
    Step();
    PressKey(KeyCode::Tab);
    PressKey(KeyCode::Tab);
    ASSERT_EQ(Focus().GetFocused(), second->GetNode());
    ASSERT_TRUE(RingAt(398, 950));

    // A touch on empty ground, held over several frames, then let go.
    TouchDown({360, 300});
    EXPECT_FALSE(Focus().IsShown());
    EXPECT_FALSE(RingAt(398, 950)) << "the ring is still drawn under a touch";
    TouchUp({360, 300});
    EXPECT_FALSE(Focus().IsShown());
    EXPECT_EQ(Focus().GetFocused(), second->GetNode());
    PressKey(KeyCode::Return);
    PressKey(KeyCode::Space);
    EXPECT_TRUE(m_listClicks.empty()) << "a hidden focus pressed " << m_listClicks.front();

    PressKey(KeyCode::Tab);
    EXPECT_TRUE(Focus().IsShown());
    EXPECT_EQ(Focus().GetFocused(), second->GetNode()) << "the first Tab after a touch moved the focus on";
    EXPECT_TRUE(RingAt(398, 950));
    PressKey(KeyCode::Return);
    EXPECT_EQ(m_listClicks, std::vector<std::string>{"Second"});
}
