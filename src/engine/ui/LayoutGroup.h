// Base of the layout groups: components that place the active children of their node (those with
// a rectangle) inside the node's rectangle, minus a padding. Children are anchored at the top-left
// corner of the group; their anchored positions (and, where the group says so, sizes) are set.
//
// A group lays out again only when something it depends on changed: its own node (children
// added, removed, re-ordered, switched on or off; its rectangle), a child's rectangle, or one of
// its settings. The canvas runs this top-down before drawing; ForceLayout runs it at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/FieldTraits.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int Horizontal() const { return left + right; }
    int Vertical() const { return top + bottom; }
    bool operator==(const RectOffset&) const = default;
};

// [left, right, top, bottom] or { "left": .., "right": .., "top": .., "bottom": .. }.
template <>
struct FieldTraits<RectOffset> {
    static constexpr bool IS_REFERENCE = false;
    static std::string FromJson(RectOffset& out, const nlohmann::json& j, const FieldContext&) {
        RectOffset r;
        if (j.is_array()) {
            if (j.size() != 4) return "expected [left, right, top, bottom]";
            for (const auto& v : j)
                if (!v.is_number()) return "expected [left, right, top, bottom]";
            r = {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
        } else if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!it.value().is_number()) return "padding values are numbers";
                int v = it.value().get<int>();
                if (it.key() == "left") r.left = v;
                else if (it.key() == "right") r.right = v;
                else if (it.key() == "top") r.top = v;
                else if (it.key() == "bottom") r.bottom = v;
                else return "unknown padding side \"" + it.key() + "\"";
            }
        } else {
            return "expected [left, right, top, bottom]";
        }
        out = r;
        return {};
    }
};

class LayoutGroup : public Component {
public:
    LayoutGroup* AsLayoutGroup() override { return this; }
    const RectOffset& GetPadding() const { return m_padding; }
    void SetPadding(const RectOffset& padding);
    TextAnchor GetChildAlignment() const { return m_childAlignment; }
    void SetChildAlignment(TextAnchor alignment);

    // Lays the children out if anything they depend on changed since the last time.
    void UpdateLayoutIfNeeded();
    // Lays the children out now.
    void ForceLayout();
    void SetLayoutDirty() { m_bDirty = true; }

    void OnCreate() override { SetLayoutDirty(); }

protected:
    LayoutGroup() = default;

    // Places `children` (active, with rectangles, in sibling order) inside `rect`, this node's
    // local rectangle.
    virtual void ApplyLayout(const std::vector<RectTransform*>& children, const Rect& rect) = 0;

    // Anchors `child` at the group's top-left corner and puts its rectangle's top-left corner at
    // (x, yDown) from there (yDown measured downwards). Sizes are set only along the axes asked.
    static void PlaceChild(RectTransform* child, float x, float yDown, Vec2 size, bool setWidth, bool setHeight);
    // The size of a child as it stands (after its anchors are moved to a point).
    static Vec2 ChildSize(RectTransform* child);

    RectOffset m_padding;
    TextAnchor m_childAlignment = TextAnchor::UpperLeft;

private:
    template <class T>
    friend class ClassBuilder;
    friend struct LayoutGroupRegistration;

    uint64_t Signature() const;

    std::vector<RectTransform*> m_listChildren;  // reused between passes
    uint64_t m_nSignature = 0;
    bool m_bDirty = true;
};

}  // namespace engine
