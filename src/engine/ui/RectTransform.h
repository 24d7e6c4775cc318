// The rectangle of a UI node, in the usual anchor model: the parent's rectangle, anchors as
// fractions of it, a size delta and an anchored position relative to the anchor reference point
// through the pivot. Coordinates are canvas units, y up. The node's local scale scales the
// rectangle about its pivot (and everything below it).
//
// The rectangle, world pivot and world scale are kept between calls: they are computed again
// only when this node's change stamp moved (its fields, scale, parent or children changed) or
// when the parent's kept result did, so that a still tree costs a walk up the chain of stamps
// and a moved node recomputes itself and what lies below it, nothing else.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Scene;

class RectTransform : public Component {
public:
    Vec2 GetAnchorMin() const { return m_anchorMin; }
    Vec2 GetAnchorMax() const { return m_anchorMax; }
    Vec2 GetPivot() const { return m_pivot; }
    Vec2 GetAnchoredPosition() const { return {m_anchoredPosition.x, m_anchoredPosition.y}; }
    Vec3 GetAnchoredPosition3D() const { return m_anchoredPosition; }
    Vec2 GetSizeDelta() const { return m_sizeDelta; }

    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetPivot(Vec2 v);
    void SetAnchoredPosition(Vec2 v);
    void SetAnchoredPosition3D(Vec3 v);
    void SetSizeDelta(Vec2 v);

    Vec2 GetOffsetMin() const;
    Vec2 GetOffsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);

    // The rectangle relative to the pivot, in this node's own units (like a local rect).
    Rect GetRect() const;
    // The rectangle in canvas units, with the scale of this node and its ancestors applied.
    Rect GetWorldRect() const;
    // Canvas-space position of this node's pivot and the combined scale of the chain.
    Vec2 GetWorldPivot() const;
    Vec2 GetWorldScale() const;
    // A canvas-space point to this node's pivot-relative coordinates.
    Vec2 WorldToLocal(Vec2 world) const;
    // Changes whenever the rectangle, world pivot or world scale may have (never 0; unique across
    // rectangles): what is derived from them can be kept while it stays the same.
    uint64_t GetWorldVersion() const { return Resolve().version; }

    // The rectangle of the parent node (relative to its pivot); the root rectangle for a top-level node.
    Rect GetParentRect() const;

    // Set by a canvas on its own node: the top of a rectangle chain (no parent rectangle above it).
    void SetRootRect(Rect rect);
    bool IsRoot() const { return m_bRoot; }

private:
    struct Resolved {
        uint64_t version = 0;  // 0: not computed yet
        uint64_t nodeStamp = 0;
        const RectTransform* parent = nullptr;
        uint64_t parentVersion = 0;
        const Scene* checkedScene = nullptr;  // the scene and its change stamp at the last check
        uint64_t checkedSceneStamp = 0;
        Rect rect;
        Vec2 pivot;
        Vec2 scale{1, 1};
    };
    // The kept results, computed again when they may be out of date.
    const Resolved& Resolve() const;
    Vec2 LocalPivotPosition(const Rect& parentRect) const;  // relative to the parent's pivot
    RectTransform* ParentRect() const;
    void Changed();

    Vec2 m_anchorMin{0.5f, 0.5f};
    Vec2 m_anchorMax{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    Vec3 m_anchoredPosition;
    Vec2 m_sizeDelta{100, 100};
    bool m_bRoot = false;
    Rect m_rootRect;
    mutable Resolved m_resolved;

    template <class T>
    friend class ClassBuilder;
    friend struct RectTransformRegistration;
};

}  // namespace engine
