/*
 * Settles the height first, derives the width from the aspect ratio, then shrinks both if the
 * width overshoots the bound.
 */
#include "game/util/MathFunc.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/EngineLog.h"

engine::Vec2 MathFunc::CalcScaleSize(engine::Vec2 boundSize, engine::Vec2 itemSize, float height) {
    // An item without height has no aspect ratio; the sizes would come out infinite.
    if (!(itemSize.y > 0.0f) || !std::isfinite(itemSize.x)) {
        engine::EngineLog::Warning("MathFunc.CalcScaleSize: item size without height (" + std::to_string(itemSize.x) +
                                   ", " + std::to_string(itemSize.y) + ")");
        return {0.0f, 0.0f};
    }
    float r = itemSize.x / itemSize.y;
    float h = std::min(boundSize.y, height);
    float w = r * h;
    // A 200x100 item in a 100x100 bound with height 80 has r = 2 and w = 160, so it ends as
    // 100x50.
    if (r > boundSize.x / boundSize.y && w > boundSize.x) {
        w = boundSize.x;
        h = boundSize.x / r;
    }
    return {w, h};
}
