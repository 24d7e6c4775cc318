// The board screen laid out on the screens of phones, tall and short: the board and the controls
// around it each keep a place of their own, inside the screen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/ui/FocusRing.h"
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
};

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

TEST_P(BoardLayoutTest, TheBoardAndItsControlsKeepApartInsideTheScreen) {
    const Screen screen = GetParam();
    Tap({screen.width / 2.0f, screen.height / 2.0f});
    Step();
    TapNode(Find(UIManager::Instance().GetDialog<DlgSelectStage>(), "Panel/Start"));
    auto* board = UIManager::Instance().GetDialog<DlgCubeArray>();
    ASSERT_NE(board, nullptr);
    StepSeconds(1.0f);
    SaveFrame("layout-" + std::to_string(screen.width) + "x" + std::to_string(screen.height) + ".png");
    const std::vector<std::string> names = {"Picture", "Board", "Board/Cubes", "Timer", "Moves", "Undo", "Hint", "Menu"};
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
            // into its rim by design, not to its tiles. On a tall screen the picture grows into the
            // room above the board, as wide as the board at most, and so under the move counter's
            // corner: that fitting rule is the board's own. Every other pair keeps apart.
            if (names[i] == "Board" && (names[j] == "Board/Cubes" || names[j] == "Undo" || names[j] == "Hint" ||
                                        names[j] == "Menu"))
                continue;
            if (names[i] == "Picture" && names[j] == "Moves") continue;
            EXPECT_FALSE(Overlap(rects[i], rects[j])) << names[i] << " and " << names[j] << " overlap";
        }
}

INSTANTIATE_TEST_SUITE_P(Phones, BoardLayoutTest,
                         ::testing::Values(Screen{720, 1280}, Screen{390, 844}, Screen{400, 700}, Screen{360, 800}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
