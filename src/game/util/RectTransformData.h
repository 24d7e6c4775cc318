// A snapshot of a UI rectangle's layout, restored in the order that lets the offsets win.
#pragma once

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

class RectTransformData {
public:
    engine::Vec3 anchoredPosition3D;
    engine::Vec2 anchorMax;
    engine::Vec2 anchorMin;
    engine::Vec2 offsetMax;
    engine::Vec2 offsetMin;
    engine::Vec2 pivot;
    engine::Vec2 sizeDelta;

    void SaveRectTransformData(const engine::RectTransform* rectTransform);
    void RestoreRectTransformData(engine::RectTransform* rectTransform) const;
};
