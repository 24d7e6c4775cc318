/*
 * Turns anchors, pivot, size delta and anchored position into a rectangle, a canvas-space pivot
 * and a combined scale. Setters store a value and mark the node changed; nothing is computed until
 * a getter asks. Resolve then brings the parent chain up to date first, compares stamps and
 * versions, and recomputes only what differs. Its kept result feeds the rectangle, world and point
 * conversion getters, so they agree with one another.
 */
#include "engine/ui/RectTransform.h"

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {

struct RectTransformRegistration {
    static void Register(ClassBuilder<RectTransform>& c) {
        c.Field("anchorMin", &RectTransform::m_anchorMin)
            .Field("anchorMax", &RectTransform::m_anchorMax)
            .Field("pivot", &RectTransform::m_pivot)
            .Field("anchoredPosition", &RectTransform::m_anchoredPosition)
            .Field("sizeDelta", &RectTransform::m_sizeDelta);
    }
};
TILVANA_REGISTER_CLASS(RectTransform, void, RectTransformRegistration::Register);

void RectTransform::Changed() {
    if (Node* node = GetNode()) node->MarkChanged();
}

void RectTransform::SetAnchorMin(Vec2 v) {
    // An equal value leaves the change stamp alone, so kept results here and below stay valid.
    if (!(m_anchorMin == v)) {
        m_anchorMin = v;
        Changed();
    }
}
void RectTransform::SetAnchorMax(Vec2 v) {
    if (!(m_anchorMax == v)) {
        m_anchorMax = v;
        Changed();
    }
}
void RectTransform::SetPivot(Vec2 v) {
    if (!(m_pivot == v)) {
        m_pivot = v;
        Changed();
    }
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
    // Only x and y are compared and written, so a z set through SetAnchoredPosition3D survives.
    if (m_anchoredPosition.x != v.x || m_anchoredPosition.y != v.y) {
        m_anchoredPosition.x = v.x;
        m_anchoredPosition.y = v.y;
        Changed();
    }
}
void RectTransform::SetAnchoredPosition3D(Vec3 v) {
    if (!(m_anchoredPosition == v)) {
        m_anchoredPosition = v;
        Changed();
    }
}
void RectTransform::SetSizeDelta(Vec2 v) {
    if (!(m_sizeDelta == v)) {
        m_sizeDelta = v;
        Changed();
    }
}

// With size delta 100, pivot 0.5 and position 10, the offsets are 10 - 50 = -40 and 10 + 50 = 60.
Vec2 RectTransform::GetOffsetMin() const { return GetAnchoredPosition() - m_sizeDelta.Scale(m_pivot); }
Vec2 RectTransform::GetOffsetMax() const {
    return GetAnchoredPosition() + m_sizeDelta.Scale(Vec2{1 - m_pivot.x, 1 - m_pivot.y});
}
void RectTransform::SetOffsetMin(Vec2 v) {
    // The difference is taken before either setter runs, since both change what GetOffsetMin
    // returns. The opposite corner stays put: with size 100, pivot 0.5 and position 0, moving the
    // minimum from -50 to -30 gives size 80 and position 10, and the maximum is still 50.
    Vec2 offset = v - GetOffsetMin();
    SetSizeDelta(m_sizeDelta - offset);
    SetAnchoredPosition(GetAnchoredPosition() + offset.Scale(Vec2{1 - m_pivot.x, 1 - m_pivot.y}));
}
void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 offset = v - GetOffsetMax();
    SetSizeDelta(m_sizeDelta + offset);
    // Growth to the right or upwards moves the pivot by its own fraction: maximum 50 to 70 with
    // pivot 0.5 gives size 120 and position 10, leaving the minimum at -50.
    SetAnchoredPosition(GetAnchoredPosition() + offset.Scale(m_pivot));
}

void RectTransform::SetRootRect(Rect rect) {
    if (!m_bRoot || !(m_rootRect == rect)) {
        m_bRoot = true;
        m_rootRect = rect;
        Changed();
    }
}

RectTransform* RectTransform::ParentRect() const {
    Node* node = GetNode();
    Node* parent = node ? node->GetParent() : nullptr;
    return parent ? parent->GetRect() : nullptr;
}

Rect RectTransform::GetParentRect() const {
    if (RectTransform* parent = ParentRect()) return parent->GetRect();
    return {};
}

namespace {
// One counter for all rectangles keeps versions unique among them; it starts at 1 because 0 means
// not computed yet.
uint64_t s_nNextWorldVersion = 1;
}

const RectTransform::Resolved& RectTransform::Resolve() const {
    Node* node = GetNode();
    // Nothing in the scene changed since the last check: the kept results hold (asked several
    // times a frame per graphic: the mesh, the screen copy, the hit test).
    const Scene* scene = node ? node->GetScene() : nullptr;
    if (scene && m_resolved.version != 0 && m_resolved.checkedScene == scene &&
        m_resolved.checkedSceneStamp == scene->GetChangeStamp())
        return m_resolved;
    const RectTransform* parent = m_bRoot ? nullptr : ParentRect();
    // The parent is resolved before its version is read, so a change anywhere above shows up in
    // the comparison below.
    const Resolved* above = parent ? &parent->Resolve() : nullptr;
    const uint64_t stamp = node ? node->GetChangeStamp() : 0;
    const uint64_t parentVersion = above ? above->version : 0;
    // Something else in the scene changed, but nothing this rectangle depends on. Only the scene
    // stamp is refreshed, for the early return next time; the version stays, so whatever was
    // derived from it remains valid.
    if (m_resolved.version != 0 && node && m_resolved.nodeStamp == stamp && m_resolved.parent == parent &&
        m_resolved.parentVersion == parentVersion) {
        m_resolved.checkedScene = scene;
        m_resolved.checkedSceneStamp = scene ? scene->GetChangeStamp() : 0;
        return m_resolved;
    }
    Resolved r;
    r.nodeStamp = stamp;
    r.parent = parent;
    r.parentVersion = parentVersion;
    const Vec3 own = node ? node->GetLocalScale() : Vec3::One();
    const Rect parentRect = above ? above->rect : Rect{};
    if (m_bRoot) {
        // The rectangle is stored relative to its pivot: 400 x 200 with pivot 0.5 becomes (-200,
        // -100, 400, 200).
        r.rect = {-m_pivot.x * m_rootRect.width, -m_pivot.y * m_rootRect.height, m_rootRect.width, m_rootRect.height};
    } else {
        // Anchors 0 and 1 in a parent 400 wide with size delta -20 give 380; equal anchors give
        // the size delta itself.
        const Vec2 size{(m_anchorMax.x - m_anchorMin.x) * parentRect.width + m_sizeDelta.x,
                        (m_anchorMax.y - m_anchorMin.y) * parentRect.height + m_sizeDelta.y};
        r.rect = {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
    }
    const Vec2 local = LocalPivotPosition(parentRect);
    if (above) {
        r.scale = {above->scale.x * own.x, above->scale.y * own.y};
        // The parent's scale moves this pivot, the node's own does not, as it acts about the
        // pivot. Parent pivot 100, parent scale 2 and local 30 give 160.
        r.pivot = above->pivot + local.Scale(above->scale);
    } else {
        r.scale = {own.x, own.y};
        r.pivot = local;
    }
    r.version = s_nNextWorldVersion++;
    r.checkedScene = scene;
    r.checkedSceneStamp = scene ? scene->GetChangeStamp() : 0;
    m_resolved = r;
    return m_resolved;
}

Rect RectTransform::GetRect() const { return Resolve().rect; }

Vec2 RectTransform::LocalPivotPosition(const Rect& parent) const {
    if (m_bRoot) return {m_rootRect.x + m_pivot.x * m_rootRect.width, m_rootRect.y + m_pivot.y * m_rootRect.height};
    // The reference point lies between the anchors at the pivot's fraction: anchors 0.2 and 0.6
    // with pivot 0.5 give 0.4. In a parent from x -200, 400 wide, that is -40 before the anchored
    // position is added.
    Vec2 anchor{m_anchorMin.x + (m_anchorMax.x - m_anchorMin.x) * m_pivot.x,
                m_anchorMin.y + (m_anchorMax.y - m_anchorMin.y) * m_pivot.y};
    return {parent.x + anchor.x * parent.width + m_anchoredPosition.x,
            parent.y + anchor.y * parent.height + m_anchoredPosition.y};
}

Vec2 RectTransform::GetWorldScale() const { return Resolve().scale; }

Vec2 RectTransform::GetWorldPivot() const { return Resolve().pivot; }

Rect RectTransform::GetWorldRect() const {
    Rect local = GetRect();
    Vec2 origin = GetWorldPivot();
    Vec2 scale = GetWorldScale();
    Rect world{origin.x + local.x * scale.x, origin.y + local.y * scale.y, local.width * scale.x,
               local.height * scale.y};
    // A negative scale mirrors the rectangle; the origin moves so that width and height stay
    // positive: x 50, width -20 becomes x 30, width 20.
    if (world.width < 0) {
        world.x += world.width;
        world.width = -world.width;
    }
    if (world.height < 0) {
        world.y += world.height;
        world.height = -world.height;
    }
    return world;
}

Vec2 RectTransform::WorldToLocal(Vec2 world) const {
    Vec2 origin = GetWorldPivot();
    Vec2 scale = GetWorldScale();
    // An axis scaled to zero is divided by 1 instead, which yields the plain distance from the
    // pivot rather than infinity or NaN.
    auto safe = [](float v) { return v == 0 ? 1.0f : v; };
    return {(world.x - origin.x) / safe(scale.x), (world.y - origin.y) / safe(scale.y)};
}

}  // namespace engine
