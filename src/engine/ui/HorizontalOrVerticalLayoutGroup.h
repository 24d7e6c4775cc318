// Shared part of the horizontal and vertical layout groups: children in a row (or column) in
// sibling order, `spacing` apart, inside the padded rectangle.
//   childControlWidth/Height      the group sets the child's size on that axis: along the row an
//                                 even share of the free length, across it the full padded size.
//   childForceExpandWidth/Height  (size not controlled) the free length along the row is shared
//                                 out between the children's slots; each child sits in its slot
//                                 by the child alignment.
// Otherwise children keep their sizes and the whole row is aligned by the child alignment.
#pragma once

#include "engine/ui/LayoutGroup.h"

namespace engine {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float GetSpacing() const { return m_fSpacing; }
    void SetSpacing(float spacing);
    bool GetChildControlWidth() const { return m_bChildControlWidth; }
    void SetChildControlWidth(bool on);
    bool GetChildControlHeight() const { return m_bChildControlHeight; }
    void SetChildControlHeight(bool on);
    bool GetChildForceExpandWidth() const { return m_bChildForceExpandWidth; }
    void SetChildForceExpandWidth(bool on);
    bool GetChildForceExpandHeight() const { return m_bChildForceExpandHeight; }
    void SetChildForceExpandHeight(bool on);

protected:
    HorizontalOrVerticalLayoutGroup() = default;
    // axis 0 lays out along x (left to right), axis 1 along y (top to bottom).
    void LayoutAlong(int axis, const std::vector<RectTransform*>& children, const Rect& rect);

    float m_fSpacing = 0;
    bool m_bChildControlWidth = false;
    bool m_bChildControlHeight = false;
    bool m_bChildForceExpandWidth = false;
    bool m_bChildForceExpandHeight = false;

private:
    template <class T>
    friend class ClassBuilder;
    friend struct HorizontalOrVerticalLayoutGroupRegistration;
    std::vector<Vec2> m_listSizes;  // reused between passes
};

}  // namespace engine
