// The board screen laid out on the screens of phones, tall and short: the board and the controls
// around it each keep a place of their own, inside the screen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/ui/FocusRing.h"
#include "engine/ui/Text.h"
#include "game/board/DlgCubeArray.h"
#include "game/dialogs/DlgSelectStage.h"
#include "game/ui/UIManager.h"
#include "support/TitleFixture.h"

using namespace engine;
using VarnelUI::UIManager;

namespace {

struct Screen {
    int width, height;
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.width << " x " << s.height; }

class BoardLayoutTest : public testsupport::TitleFixture, public ::testing::WithParamInterface<Screen> {
protected:
    BoardLayoutTest() {
        m_config.headlessWidth = GetParam().width;
        m_config.headlessHeight = GetParam().height;
    }
    // From the title through the size list to a 3 x 3 board, one second in.
    DlgCubeArray* OpenBoard() {
        Tap({GetParam().width / 2.0f, GetParam().height / 2.0f});
        Step();
        TapNode(Find(UIManager::Instance().GetDialog<DlgSelectStage>(), "Panel/Start"));
        auto* board = UIManager::Instance().GetDialog<DlgCubeArray>();
        if (board) StepSeconds(1.0f);
        return board;
    }
};

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

TEST_P(BoardLayoutTest, TheBoardAndItsControlsKeepApartInsideTheScreen) {
    const Screen screen = GetParam();
    DlgCubeArray* board = OpenBoard();
    ASSERT_NE(board, nullptr);
    SaveFrame("layout-" + std::to_string(screen.width) + "x" + std::to_string(screen.height) + ".png");
    const std::vector<std::string> names = {"Picture", "Board", "Board/Cubes", "Timer",
                                            "Moves",   "Undo",  "Hint",        "Menu"};
    std::vector<Rect> rects;
    for (const std::string& name : names) {
        Node* node = Find(board, name);
        ASSERT_NE(node, nullptr) << name;
        rects.push_back(ScreenRectOf(node));
        const Rect& r = rects.back();
        const float slack = 0.5f;
        EXPECT_TRUE(r.width > 0 && r.x >= -slack && r.y >= -slack && r.x + r.width <= screen.width + slack &&
                    r.y + r.height <= screen.height + slack)
            << name << " is not inside the screen: " << r.x << ", " << r.y << ", " << r.width << " x " << r.height;
    }
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j) {
            // The tiles lie inside the board; the boxes of the round buttons under the board reach
            // into its rim by design, not to its tiles. Every other pair keeps apart, the picture
            // included: on a tall screen it fills the room above the board.
            if (names[i] == "Board" &&
                (names[j] == "Board/Cubes" || names[j] == "Undo" || names[j] == "Hint" || names[j] == "Menu"))
                continue;
            EXPECT_FALSE(Overlap(rects[i], rects[j])) << names[i] << " and " << names[j] << " overlap";
        }
}

// The labels of the row under the board at their widest (a relaxed round of just under an hour,
// a thousand moves less one) stay within their own rectangles: they spill neither over the icons
// beside them nor out of their backings.
TEST_P(BoardLayoutTest, TheWidestLabelsFitTheirBoxes) {
    DlgCubeArray* board = OpenBoard();
    ASSERT_NE(board, nullptr);
    struct Label {
        const char* path;
        const char* text;  // null: as the template has it
    };
    for (const Label& label :
         {Label{"Timer/Time", "59:59"}, Label{"Moves/Count", "999"}, Label{"Moves/Caption", nullptr},
          Label{"Undo/Label", nullptr}, Label{"Hint/Label", nullptr}}) {
        Node* node = Find(board, label.path);
        ASSERT_NE(node, nullptr) << label.path;
        auto* text = node->GetComponent<Text>();
        ASSERT_NE(text, nullptr) << label.path;
        if (label.text) text->SetText(label.text);
        const Vec2 size = text->GetRenderedSize();
        const Rect box = node->GetRect()->GetRect();
        EXPECT_GT(size.x, 0) << label.path;
        EXPECT_LE(size.x, box.width) << label.path << " \"" << text->GetText() << "\" is wider than its box";
    }
}

// Tall phones (19.5 : 9 and 20 : 9), a short one, the 9 : 16 sizes of the desktop window and the
// README pictures, and a window wider than 9 : 16.
INSTANTIATE_TEST_SUITE_P(Phones, BoardLayoutTest,
                         ::testing::Values(Screen{720, 1280}, Screen{540, 960}, Screen{360, 640}, Screen{390, 844},
                                           Screen{360, 800}, Screen{412, 915}, Screen{400, 700}, Screen{800, 600}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
