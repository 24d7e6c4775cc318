/*
 * Checks where the grid, horizontal and vertical layout groups put their children. The fixture
 * makes a 400 x 300 group with small children, and a helper turns their world rectangles into
 * offsets from the group's top-left corner. Two tests run tables of settings and compare each
 * child's corner and size with worked numbers. The other changes the children between frames and
 * uses pixels as well, to show that the layout is done again before drawing. Layout runs either on
 * an explicit ForceLayout or as part of a Step.
 */
#include <gtest/gtest.h>

#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/UiTestSupport.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace engine;
using namespace uitest;

namespace {

class LayoutGroupTest : public UiFixture {
protected:
    // A 400 x 300 group whose rectangle starts at (100, 100) of the canvas, with `count` children.
    Node* MakeGroup(int count) {
        Node* group = MakeNode("group", m_canvasNode, {100, 100, 400, 300});
        // The starting 50 x 40 size matters: the grid replaces it with the cell size, while rows
        // and columns keep it unless told to control it.
        for (int i = 0; i < count; ++i) MakeNode(std::string("c") + std::to_string(i), group, {0, 0, 50, 40});
        return group;
    }
    // Bottom-left corner of a child's rectangle, relative to the group's top-left corner, y down.
    static Vec2 TopLeftOf(Node* group, int i) {
        // World y grows upward, so the distance down is the group's top edge minus the child's.
        // The group's top is at 400; a child whose top is at 345 gives 55.
        Rect g = group->GetRect()->GetWorldRect();
        Rect c = group->GetChild(i)->GetRect()->GetWorldRect();
        return {c.x - g.x, g.yMax() - c.yMax()};
    }
};

}  // namespace

TEST_F(LayoutGroupTest, GridPlacesCellsFromTheStartCorner) {
    struct Case {
        const char* name;
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        GridLayoutGroup::Constraint constraint;
        // Zero means the setter is not called, as in the flexible case. There the 400 width
        // decides: three cells take 3 x 100 + 2 x 10 = 320, while a fourth would need 430.
        int constraintCount;
        TextAnchor align;
        // Sides come in the order left, right, top, bottom, so {7, 0, 9, 0} moves the first cell
        // to (7, 9).
        RectOffset padding;
        // Listed by child index, not by place in the grid. Neighbouring cells are 110 apart across
        // and 55 down, which is cell size plus spacing.
        std::vector<Vec2> expected;  // top-left corners of children 0..4
    };
    // Cells 100 x 50 with spacing (10, 5); five children.
    const Case cases[] = {
        {"flexible fills three columns",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::Flexible,
         0,
         TextAnchor::UpperLeft,
         {},
         {{0, 0}, {110, 0}, {220, 0}, {0, 55}, {110, 55}}},
        {"two fixed columns",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::FixedColumnCount,
         2,
         TextAnchor::UpperLeft,
         {},
         {{0, 0}, {110, 0}, {0, 55}, {110, 55}, {0, 110}}},
        {"padding",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::FixedColumnCount,
         2,
         TextAnchor::UpperLeft,
         {7, 0, 9, 0},
         {{7, 9}, {117, 9}, {7, 64}, {117, 64}, {7, 119}}},
        {"centred block",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::FixedColumnCount,
         2,
         TextAnchor::MiddleCenter,
         {},
         // block 210 x 160 inside 400 x 300
         {{95, 70}, {205, 70}, {95, 125}, {205, 125}, {95, 180}}},
        {"from the upper right",
         GridLayoutGroup::Corner::UpperRight,
         GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::FixedColumnCount,
         2,
         TextAnchor::UpperLeft,
         {},
         {{110, 0}, {0, 0}, {110, 55}, {0, 55}, {110, 110}}},
        {"columns first",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Vertical,
         GridLayoutGroup::Constraint::FixedRowCount,
         2,
         TextAnchor::UpperLeft,
         {},
         {{0, 0}, {0, 55}, {110, 0}, {110, 55}, {220, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* group = MakeGroup(5);
        auto* grid = group->AddComponent<GridLayoutGroup>();
        grid->SetCellSize({100, 50});
        grid->SetSpacing({10, 5});
        // The start corner changes the filling order inside the block, not where the block sits:
        // from the upper right, child 0 takes the right column at x 110 and child 1 the left one
        // at 0.
        grid->SetStartCorner(c.corner);
        // A vertical axis fills downwards first: with two rows, children 0 and 1 share the first
        // column and child 2 opens the next at x 110.
        grid->SetStartAxis(c.axis);
        grid->SetConstraint(c.constraint);
        if (c.constraintCount > 0) grid->SetConstraintCount(c.constraintCount);
        // Alignment moves the block as a whole. Centred, the 210 x 160 block starts at ((400 -
        // 210) / 2, (300 - 160) / 2) = (95, 70).
        grid->SetChildAlignment(c.align);
        grid->SetPadding(c.padding);
        // Places the children at once, so their rectangles can be read without running a frame.
        grid->ForceLayout();
        for (int i = 0; i < 5; ++i) {
            Vec2 at = TopLeftOf(group, i);
            EXPECT_NEAR(at.x, c.expected[i].x, 1e-3) << "child " << i;
            EXPECT_NEAR(at.y, c.expected[i].y, 1e-3) << "child " << i;
            EXPECT_EQ(group->GetChild(i)->GetRect()->GetSizeDelta(), (Vec2{100, 50}));
        }
        Object::Destroy(group);
        Step();
    }
}

TEST_F(LayoutGroupTest, GridLaysOutAgainWhenChildrenChangeBeforeDrawing) {
    Node* group = MakeGroup(3);
    auto* grid = group->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({100, 50});
    grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    grid->SetConstraintCount(2);
    // Kept by pointer because its cell changes during the test. It is the only child with an image
    // at this point, so red shows where it is and black means it has left.
    Node* drawn = group->GetChild(2);
    drawn->AddComponent<Image>()->SetColor(Color::Red());
    Step();
    // Third child: second row, first column -> canvas x 100..200, y 300..350.
    EXPECT_PIXEL(ScreenPixel(150, 325), RED);
    // Switching the first child off moves the others up one place.
    group->GetChild(0)->SetActive(false);
    Step();
    EXPECT_PIXEL(ScreenPixel(150, 325), BLACK);
    // With the first child off, this one takes the second cell of the top row: canvas x 200 to
    // 300, y 350 to 400.
    EXPECT_PIXEL(ScreenPixel(250, 375), RED);
    // A child added later is placed too (and a moved child is put back in its cell).
    Node* extra = MakeNode("extra", group, {0, 0, 10, 10});
    drawn->GetRect()->SetAnchoredPosition({999, 999});
    Step();
    // An inactive child keeps its index but takes no cell, so index 2 sits in the second cell and
    // index 3 in the third, at the start of the next row.
    EXPECT_NEAR(TopLeftOf(group, 2).x, 100, 1e-3);
    EXPECT_NEAR(TopLeftOf(group, 2).y, 0, 1e-3);
    EXPECT_NEAR(TopLeftOf(group, 3).y, 50, 1e-3);  // the new child: second row
    EXPECT_PIXEL(ScreenPixel(250, 375), RED);
    (void)extra;
}

TEST_F(LayoutGroupTest, HorizontalAndVerticalRows) {
    struct Case {
        const char* name;
        bool vertical;
        TextAnchor align;
        // Control lets the group set a child's size on that axis. Expand alone widens only the
        // slot and leaves the child's size as it was.
        bool controlWidth, controlHeight, expandWidth;
        std::vector<Vec2> at;  // top-left corners of three children
        std::vector<Vec2> size;
    };
    // Children 50 x 40, spacing 10, padding left 5 / top 3 / right 15 / bottom 7: inner 380 x 290.
    const Case cases[] = {
        {"row, upper left",
         false,
         TextAnchor::UpperLeft,
         false,
         false,
         false,
         {{5, 3}, {65, 3}, {125, 3}},
         {{50, 40}, {50, 40}, {50, 40}}},
        {"row, middle right",
         false,
         TextAnchor::MiddleRight,
         false,
         false,
         false,
         // used 170 of 380: start at 5 + 210; middle: 3 + (290 - 40) / 2
         {{215, 128}, {275, 128}, {335, 128}},
         {{50, 40}, {50, 40}, {50, 40}}},
        {"row, widths controlled",
         false,
         TextAnchor::UpperLeft,
         true,
         true,
         false,
         // (380 - 20) / 3 = 120 each, full inner height
         {{5, 3}, {135, 3}, {265, 3}},
         {{120, 290}, {120, 290}, {120, 290}}},
        {"row, slots expanded, centred in slots",
         false,
         TextAnchor::UpperCenter,
         false,
         false,
         true,
         // slots 120 wide, children centred in them
         {{40, 3}, {170, 3}, {300, 3}},
         {{50, 40}, {50, 40}, {50, 40}}},
        {"column, upper centre",
         true,
         TextAnchor::UpperCenter,
         false,
         false,
         false,
         {{170, 3}, {170, 53}, {170, 103}},
         {{50, 40}, {50, 40}, {50, 40}}},
        {"column, lower left",
         true,
         TextAnchor::LowerLeft,
         false,
         false,
         false,
         // used 140 of 290: start at 3 + 150
         {{5, 153}, {5, 203}, {5, 253}},
         {{50, 40}, {50, 40}, {50, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* group = MakeGroup(3);
        // Both groups share this base class, so one sequence of setters serves rows and columns.
        HorizontalOrVerticalLayoutGroup* layout = nullptr;
        if (c.vertical) layout = group->AddComponent<VerticalLayoutGroup>();
        else layout = group->AddComponent<HorizontalLayoutGroup>();
        layout->SetSpacing(10);
        layout->SetPadding({5, 15, 3, 7});
        // Alignment works on the inner area. The centred column starts at 5 + (380 - 50) / 2 =
        // 170; the lower-left one at 3 + (290 - 140) = 153, where 140 is three heights of 40 plus
        // two gaps.
        layout->SetChildAlignment(c.align);
        layout->SetChildControlWidth(c.controlWidth);
        layout->SetChildControlHeight(c.controlHeight);
        // Expanded slots are (380 - 20) / 3 = 120 wide and start at 5, 135 and 265. A 50 wide
        // child centred in one is 35 further in, which gives 40, 170 and 300.
        layout->SetChildForceExpandWidth(c.expandWidth);
        Step();  // laid out by the canvas pass
        for (int i = 0; i < 3; ++i) {
            Vec2 at = TopLeftOf(group, i);
            EXPECT_NEAR(at.x, c.at[i].x, 1e-3) << "child " << i;
            EXPECT_NEAR(at.y, c.at[i].y, 1e-3) << "child " << i;
            Rect r = group->GetChild(i)->GetRect()->GetWorldRect();
            // Sizes are read from the world rectangle, so this covers both children resized by the
            // group and those that must keep 50 x 40.
            EXPECT_NEAR(r.width, c.size[i].x, 1e-3) << "child " << i;
            EXPECT_NEAR(r.height, c.size[i].y, 1e-3) << "child " << i;
        }
        // The group is removed and a frame run before the next case builds its own in the same
        // place.
        Object::Destroy(group);
        Step();
    }
}
