// Size fitting for drawing items inside a bound.
#pragma once

#include "engine/core/Math.h"

class MathFunc {
public:
    // The size at which to draw an item of itemSize inside boundSize: the item keeps its aspect
    // ratio, its height is limited by the bound's height and by `height`, and a result wider than
    // the bound is narrowed to the bound's width. (0, 0) for an item without height.
    static engine::Vec2 CalcScaleSize(engine::Vec2 boundSize, engine::Vec2 itemSize, float height);
};
