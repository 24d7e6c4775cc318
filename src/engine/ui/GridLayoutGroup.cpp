/*
 * Turns a child count and a rectangle into equally sized cell positions. ApplyLayout first finds
 * how many cells fit or are allowed on each axis, then how many the children really use, aligns
 * that block inside the padding and places each child by its index. The setters mark the layout
 * dirty only on a real change, so repeating a value costs no new layout.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ui/RectTransform.h"

namespace engine {

struct GridLayoutGroupRegistration {
    static void Register(ClassBuilder<GridLayoutGroup>& c) {
        c.Field("cellSize", &GridLayoutGroup::m_cellSize)
            .Field("spacing", &GridLayoutGroup::m_spacing)
            .Field("startCorner", &GridLayoutGroup::m_startCorner)
            .Field("startAxis", &GridLayoutGroup::m_startAxis)
            .Field("constraint", &GridLayoutGroup::m_constraint)
            .Field("constraintCount", &GridLayoutGroup::m_nConstraintCount);
    }
};
TILVANA_REGISTER_CLASS(GridLayoutGroup, LayoutGroup, GridLayoutGroupRegistration::Register);

void GridLayoutGroup::SetCellSize(Vec2 size) {
    if (!(m_cellSize == size)) {
        m_cellSize = size;
        SetLayoutDirty();
    }
}
void GridLayoutGroup::SetSpacing(Vec2 spacing) {
    if (!(m_spacing == spacing)) {
        m_spacing = spacing;
        SetLayoutDirty();
    }
}
void GridLayoutGroup::SetStartCorner(Corner corner) {
    if (m_startCorner != corner) {
        m_startCorner = corner;
        SetLayoutDirty();
    }
}
void GridLayoutGroup::SetStartAxis(Axis axis) {
    if (m_startAxis != axis) {
        m_startAxis = axis;
        SetLayoutDirty();
    }
}
void GridLayoutGroup::SetConstraint(Constraint constraint) {
    if (m_constraint != constraint) {
        m_constraint = constraint;
        SetLayoutDirty();
    }
}
void GridLayoutGroup::SetConstraintCount(int count) {
    // Clamped before the comparison, so passing 0 when the count is already 1 changes nothing.
    count = std::max(1, count);
    if (m_nConstraintCount != count) {
        m_nConstraintCount = count;
        SetLayoutDirty();
    }
}

void GridLayoutGroup::ApplyLayout(const std::vector<RectTransform*>& children, const Rect& rect) {
    const int count = static_cast<int>(children.size());
    if (count == 0) return;
    // Clamped again because the field is also registered directly, which bypasses the setter; a
    // zero would divide by zero below.
    const int fixed = std::max(1, m_nConstraintCount);
    // Division rounded up: 7 children in lines of 3 need 3 lines.
    auto ceilDiv = [](int a, int b) { return a / b + (a % b > 0 ? 1 : 0); };

    // Cells along x and y that the constraint allows.
    int cellsX = 1, cellsY = 1;
    if (m_constraint == Constraint::FixedColumnCount) {
        cellsX = fixed;
        cellsY = ceilDiv(count, cellsX);
    } else if (m_constraint == Constraint::FixedRowCount) {
        cellsY = fixed;
        cellsX = ceilDiv(count, cellsY);
    } else {
        // n cells have only n - 1 gaps, so one gap is added to the space before dividing. Width
        // 320 with cells of 100 and gaps of 10 gives 330 / 110 = 3. The 0.001 keeps float rounding
        // from losing a cell that fits exactly, and at least one cell is always returned.
        auto fit = [](float space, float cell, float gap) {
            // Cells that take no room would divide by zero or less; the huge count is cut down to
            // the number of children below.
            if (cell + gap <= 0) return INT_MAX;
            return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
        };
        cellsX = fit(rect.width - m_padding.Horizontal(), m_cellSize.x, m_spacing.x);
        cellsY = fit(rect.height - m_padding.Vertical(), m_cellSize.y, m_spacing.y);
    }

    // How many cells go along the filling axis before wrapping, and the block of cells used
    // (more children than fit the height simply run past it).
    int perLine, usedX, usedY;
    if (m_startAxis == Axis::Horizontal) {
        // Clamping to the child count keeps the block as small as its content: 2 children where 5
        // would fit make a block 2 wide, which is then aligned as such.
        perLine = std::clamp(cellsX, 1, count);
        usedX = perLine;
        usedY = ceilDiv(count, perLine);
    } else {
        perLine = std::clamp(cellsY, 1, count);
        usedY = perLine;
        usedX = ceilDiv(count, perLine);
    }

    // 3 cells of 100 with gaps of 10 make 320.
    const float blockW = usedX * m_cellSize.x + (usedX - 1) * m_spacing.x;
    const float blockH = usedY * m_cellSize.y + (usedY - 1) * m_spacing.y;
    // The space left over is shared out by the alignment fraction: 80 units left at a fraction of
    // 0.5 move the block by 40. If the block is larger than the space, the remainder is negative
    // and the block overhangs the padding instead.
    const float startX =
        m_padding.left + (rect.width - m_padding.Horizontal() - blockW) * AnchorFractionX(m_childAlignment);
    const float startY =
        m_padding.top + (rect.height - m_padding.Vertical() - blockH) * AnchorFractionFromTop(m_childAlignment);
    const bool fromRight = m_startCorner == Corner::UpperRight || m_startCorner == Corner::LowerRight;
    const bool fromBottom = m_startCorner == Corner::LowerLeft || m_startCorner == Corner::LowerRight;

    for (int i = 0; i < count; ++i) {
        int col, row;
        // With perLine 3, child 4 lands in column 1 of row 1 when rows fill first, and in row 1 of
        // column 1 when columns do.
        if (m_startAxis == Axis::Horizontal) {
            col = i % perLine;
            row = i / perLine;
        } else {
            row = i % perLine;
            col = i / perLine;
        }
        // Mirrors the index within the used block: of 3 columns, 0 becomes 2. An incomplete last
        // row therefore gathers at the right.
        if (fromRight) col = usedX - 1 - col;
        if (fromBottom) row = usedY - 1 - row;
        // Offsets run from the left and top edges, so a larger row lies further down.
        PlaceChild(children[static_cast<std::size_t>(i)], startX + col * (m_cellSize.x + m_spacing.x),
                   startY + row * (m_cellSize.y + m_spacing.y), m_cellSize, true, true);
    }
}

}  // namespace engine
