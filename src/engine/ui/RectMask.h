// Clips the graphics of its descendants (not its own) to its rectangle, through the renderer's
// clip rectangle; nested masks intersect. The raycaster ignores hits outside it.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Node;

class RectMask : public Component {
public:
    RectMask* AsRectMask() override { return this; }
    // The clip rectangle in canvas units (the node's world rectangle).
    Rect GetClipRect() const;

    // True when an enabled RectMask above `node` leaves the canvas point outside its rectangle
    // (for hit tests: such a point shows nothing of `node`).
    static bool IsClipping(const Node* node, Vec2 canvasPoint);
};

}  // namespace engine
