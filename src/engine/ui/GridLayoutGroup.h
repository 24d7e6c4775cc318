// Places the children in a grid of equal cells, filling rows (or columns) from a start corner.
// The number of columns comes from the constraint: fixed, derived from a fixed row count, or as
// many as fit the width. The block of cells is aligned inside the padded rectangle by the child
// alignment.
#pragma once

#include "engine/ui/LayoutGroup.h"

namespace engine {

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner : int { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis : int { Horizontal = 0, Vertical = 1 };
    enum class Constraint : int { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Vec2 GetCellSize() const { return m_cellSize; }
    void SetCellSize(Vec2 size);
    Vec2 GetSpacing() const { return m_spacing; }
    void SetSpacing(Vec2 spacing);
    Corner GetStartCorner() const { return m_startCorner; }
    void SetStartCorner(Corner corner);
    Axis GetStartAxis() const { return m_startAxis; }
    void SetStartAxis(Axis axis);
    Constraint GetConstraint() const { return m_constraint; }
    void SetConstraint(Constraint constraint);
    int GetConstraintCount() const { return m_nConstraintCount; }
    void SetConstraintCount(int count);

protected:
    void ApplyLayout(const std::vector<RectTransform*>& children, const Rect& rect) override;

private:
    template <class T>
    friend class ClassBuilder;
    friend struct GridLayoutGroupRegistration;

    Vec2 m_cellSize{100, 100};
    Vec2 m_spacing;
    Corner m_startCorner = Corner::UpperLeft;
    Axis m_startAxis = Axis::Horizontal;
    Constraint m_constraint = Constraint::Flexible;
    int m_nConstraintCount = 2;
};

}  // namespace engine
