// Finds the UI graphics under a screen point on its canvas, topmost first, honouring
// raycastTarget, inactive nodes and RectMask clipping.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Graphic;
class Node;

struct RaycastResult {
    Graphic* graphic = nullptr;
    Node* node = nullptr;
    int depth = 0;  // draw index: higher is drawn later (on top)
};

class GraphicRaycaster : public Component {
public:
    void OnCreate() override;
    void OnDestroy() override;
    // Appends the hits at a screen point (pixels, bottom-left origin), topmost first.
    void Raycast(Vec2 screenPoint, std::vector<RaycastResult>& results) const;
    // Every live raycaster, for the event system.
    static const std::vector<GraphicRaycaster*>& All();
};

}  // namespace engine
