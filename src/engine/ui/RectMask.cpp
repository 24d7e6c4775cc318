/*
 * Takes a mask's clip area from its node's world rectangle and answers hit tests by climbing the
 * ancestors until one mask excludes the point.
 */
#include "engine/ui/RectMask.h"

#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace engine {

TILVANA_REGISTER_CLASS(RectMask, void, [](ClassBuilder<RectMask>&) {});

Rect RectMask::GetClipRect() const {
    Node* node = GetNode();
    RectTransform* rt = node ? node->GetRect() : nullptr;
    return rt ? rt->GetWorldRect() : Rect{};
}

bool RectMask::IsClipping(const Node* node, Vec2 canvasPoint) {
    // Starts at the parent, so a mask never clips its own node.
    for (const Node* n = node ? node->GetParent() : nullptr; n; n = n->GetParent()) {
        RectMask* mask = n->GetComponent<RectMask>();
        if (mask && mask->IsEnabled() && !mask->GetClipRect().Contains(canvasPoint)) return true;
    }
    return false;
}

}  // namespace engine
