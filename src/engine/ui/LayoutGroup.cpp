/*
 * Decides when children must be placed again and gives subclasses the helpers to place them.
 * UpdateLayoutIfNeeded compares a hash of the node's state with the one saved by the last pass,
 * and calls ForceLayout if it differs or a setter marked the group dirty. ForceLayout gathers the
 * children, lets the subclass place them through ApplyLayout and saves the new hash.
 */
#include "engine/ui/LayoutGroup.h"

#include <cstring>

#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct LayoutGroupRegistration {
    static void Register(ClassBuilder<LayoutGroup>& c) {
        c.Field("padding", &LayoutGroup::m_padding).Field("childAlignment", &LayoutGroup::m_childAlignment);
    }
};
TILVANA_REGISTER_CLASS(LayoutGroup, void, LayoutGroupRegistration::Register);

void LayoutGroup::SetPadding(const RectOffset& padding) {
    if (m_padding == padding) return;
    m_padding = padding;
    SetLayoutDirty();
}

void LayoutGroup::SetChildAlignment(TextAnchor alignment) {
    if (m_childAlignment == alignment) return;
    m_childAlignment = alignment;
    SetLayoutDirty();
}

uint64_t LayoutGroup::Signature() const {
    Node* node = GetNode();
    if (!node) return 0;
    // Multiplying after each xor makes the result depend on order, so swapping two children with
    // different stamps changes it.
    auto mix = [](uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; };
    uint64_t h = mix(1469598103934665603ull, node->GetChangeStamp());
    if (RectTransform* rt = node->GetRect()) {
        Rect r = rt->GetRect();
        uint32_t w = 0, hgt = 0;
        std::memcpy(&w, &r.width, sizeof w);
        std::memcpy(&hgt, &r.height, sizeof hgt);
        h = mix(mix(h, w), hgt);
    }
    for (int i = 0; i < node->GetChildCount(); ++i) h = mix(h, node->GetChild(i)->GetChangeStamp());
    return h;
}

void LayoutGroup::UpdateLayoutIfNeeded() {
    if (!m_bDirty && Signature() == m_nSignature) return;
    ForceLayout();
}

void LayoutGroup::ForceLayout() {
    Node* node = GetNode();
    RectTransform* own = node ? node->GetRect() : nullptr;
    // Cleared before placing, so a SetLayoutDirty call made during ApplyLayout still counts for
    // the next update.
    m_bDirty = false;
    if (!own) return;
    m_listChildren.clear();
    for (int i = 0; i < node->GetChildCount(); ++i) {
        Node* child = node->GetChild(i);
        if (!child->IsActiveSelf() || child->IsDestroyRequested()) continue;
        if (RectTransform* rt = child->GetRect()) m_listChildren.push_back(rt);
    }
    ApplyLayout(m_listChildren, own->GetRect());
    // Taken after placing, so the changes made here do not call for another pass.
    m_nSignature = Signature();
}

Vec2 LayoutGroup::ChildSize(RectTransform* child) {
    child->SetAnchorMin({0, 1});
    child->SetAnchorMax({0, 1});
    return child->GetSizeDelta();
}

void LayoutGroup::PlaceChild(RectTransform* child, float x, float yDown, Vec2 size, bool setWidth, bool setHeight) {
    child->SetAnchorMin({0, 1});
    child->SetAnchorMax({0, 1});
    Vec2 sizeDelta = child->GetSizeDelta();
    if (setWidth) sizeDelta.x = size.x;
    if (setHeight) sizeDelta.y = size.y;
    child->SetSizeDelta(sizeDelta);
    Vec2 pivot = child->GetPivot();
    // The anchored position is that of the pivot, with y growing upwards, and uses the size just
    // written. A 100 x 40 child with pivot (0.5, 0.5) at x 10, yDown 20 gets (10 + 50, -(20 + 20))
    // = (60, -40).
    child->SetAnchoredPosition({x + sizeDelta.x * pivot.x, -(yDown + sizeDelta.y * (1 - pivot.y))});
}

}  // namespace engine
