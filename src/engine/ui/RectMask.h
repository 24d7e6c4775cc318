// Clips the graphics of its children (not its own) to its rectangle, through the renderer's clip
// rectangle; the raycaster ignores hits outside it.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class RectMask : public Component {
public:
    // The clip rectangle in canvas units (the node's world rectangle).
    Rect GetClipRect() const;
};

}  // namespace engine
