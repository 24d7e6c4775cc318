// UI motions (zoom and fly) and the off-screen position of a UI rectangle.
#pragma once

#include <functional>
#include <map>

#include "engine/anim/Tween.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace VarnelUI {

class UIFunc {
public:
    enum class DIRECTION : int32_t { NONE = 0, UP = 1, DOWN = 2, LEFT = 3, RIGHT = 4, END = 5 };
    using Action = std::function<void()>;

    static void ZoomIn(engine::RectTransform* r, float duration, Action onFinish, engine::Ease ease);
    static void ZoomOut(engine::RectTransform* r, float duration, Action onFinish, engine::Ease ease);
    // True when a tween was started. On false, onFinish has already run before the return, so the
    // caller must not run it again.
    static bool FlyIn(engine::RectTransform* r, DIRECTION direction, float flyTime, Action onFinish, engine::Ease ease,
                      Action onUpdate);
    // anchorPos is the final anchored position; the rectangle jumps to its outside start at once,
    // whatever its present place.
    static bool FlyIn(engine::RectTransform* r, engine::Vec2 anchorPos, DIRECTION direction, float flyTime,
                      Action onFinish, engine::Ease ease, Action onUpdate);
    static bool FlyOut(engine::RectTransform* r, DIRECTION direction, float flyTime, Action onFinish,
                       engine::Ease ease);
    // Writes the anchored position that puts r just past the given edge. On false anchorPos is (0,
    // 0), which must not be taken for a real result.
    static bool GetOutsideScreenPos(engine::RectTransform* r, DIRECTION direction, engine::Vec2& anchorPos);
    static void SetAnchorPosition(engine::RectTransform* r, engine::Vec2 position);

    static inline std::map<int32_t, engine::Vec2> m_dictUIPos;
};

}  // namespace VarnelUI
