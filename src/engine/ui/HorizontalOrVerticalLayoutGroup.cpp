/*
 * Places children one after another along a chosen axis and aligns each one across it. The setters
 * only mark the layout dirty when a value really changes; placing happens later, when the base
 * class calls ApplyLayout and a subclass such as HorizontalLayoutGroup passes the call on to
 * LayoutAlong with its axis. LayoutAlong makes two passes: the first settles each child's size and
 * sums the lengths, the second moves a position along the axis and hands it to PlaceChild.
 * m_listSizes carries the sizes from the first pass to the second.
 */
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"

namespace engine {

struct HorizontalOrVerticalLayoutGroupRegistration {
    static void Register(ClassBuilder<HorizontalOrVerticalLayoutGroup>& c) {
        c.Field("spacing", &HorizontalOrVerticalLayoutGroup::m_fSpacing)
            .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::m_bChildControlWidth)
            .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::m_bChildControlHeight)
            .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::m_bChildForceExpandWidth)
            .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::m_bChildForceExpandHeight);
    }
};
TILVANA_REGISTER_CLASS(HorizontalOrVerticalLayoutGroup, LayoutGroup,
                       HorizontalOrVerticalLayoutGroupRegistration::Register);

void HorizontalOrVerticalLayoutGroup::SetSpacing(float spacing) {
    if (m_fSpacing != spacing) {
        m_fSpacing = spacing;
        SetLayoutDirty();
    }
}
void HorizontalOrVerticalLayoutGroup::SetChildControlWidth(bool on) {
    if (m_bChildControlWidth != on) {
        m_bChildControlWidth = on;
        SetLayoutDirty();
    }
}
void HorizontalOrVerticalLayoutGroup::SetChildControlHeight(bool on) {
    if (m_bChildControlHeight != on) {
        m_bChildControlHeight = on;
        SetLayoutDirty();
    }
}
void HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth(bool on) {
    if (m_bChildForceExpandWidth != on) {
        m_bChildForceExpandWidth = on;
        SetLayoutDirty();
    }
}
void HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight(bool on) {
    if (m_bChildForceExpandHeight != on) {
        m_bChildForceExpandHeight = on;
        SetLayoutDirty();
    }
}

void HorizontalOrVerticalLayoutGroup::LayoutAlong(int axis, const std::vector<RectTransform*>& children,
                                                  const Rect& rect) {
    const int count = static_cast<int>(children.size());
    if (count == 0) return;
    const int cross = 1 - axis;
    auto comp = [](Vec2 v, int a) { return a == 0 ? v.x : v.y; };
    auto set = [](Vec2& v, int a, float value) { (a == 0 ? v.x : v.y) = value; };

    const Vec2 inner{rect.width - m_padding.Horizontal(), rect.height - m_padding.Vertical()};
    const Vec2 padStart{static_cast<float>(m_padding.left), static_cast<float>(m_padding.top)};
    const Vec2 align{AnchorFractionX(m_childAlignment), AnchorFractionFromTop(m_childAlignment)};
    const bool control[2] = {m_bChildControlWidth, m_bChildControlHeight};
    const bool expand[2] = {m_bChildForceExpandWidth, m_bChildForceExpandHeight};

    // The early return above keeps count at 1 or more, so this is never a negative number of gaps
    // and the divisions by count below cannot divide by zero.
    const float gaps = m_fSpacing * (count - 1);
    m_listSizes.resize(children.size());
    float used = 0;
    for (int i = 0; i < count; ++i) {
        Vec2 size = ChildSize(children[static_cast<std::size_t>(i)]);
        // An inner width of 320 with spacing 10 and 3 children gives (320 - 20) / 3 = 100 each.
        // The clamp gives zero when the gaps alone exceed the inner length.
        if (control[axis]) set(size, axis, std::max(0.0f, (comp(inner, axis) - gaps) / count));
        if (control[cross]) set(size, cross, std::max(0.0f, comp(inner, cross)));
        m_listSizes[static_cast<std::size_t>(i)] = size;
        used += comp(size, axis);
    }
    // Negative when the children overflow: no slot is widened then, and an alignment fraction of
    // 0.5 lets the row stick out equally at both ends.
    float free = comp(inner, axis) - gaps - used;
    float extraPerSlot = 0;
    // With 60 left over and 3 children each slot grows by 20. The slots have then used up the free
    // length, so it is zeroed; otherwise the start of the row would be shifted by it as well.
    if (!control[axis] && expand[axis] && free > 0) {
        extraPerSlot = free / count;
        free = 0;
    }

    float pos = comp(padStart, axis) + free * comp(align, axis);
    for (int i = 0; i < count; ++i) {
        const Vec2 size = m_listSizes[static_cast<std::size_t>(i)];
        const float slot = comp(size, axis) + extraPerSlot;
        Vec2 at;
        set(at, axis, pos + (slot - comp(size, axis)) * comp(align, axis));
        set(at, cross, comp(padStart, cross) + (comp(inner, cross) - comp(size, cross)) * comp(align, cross));
        // The flags go in width, height order whatever the axis, and an axis that is not
        // controlled keeps the child's own size.
        PlaceChild(children[static_cast<std::size_t>(i)], at.x, at.y, size, control[0], control[1]);
        pos += slot + m_fSpacing;
    }
}

}  // namespace engine
