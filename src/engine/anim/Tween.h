// Tweens: a value animated from its present value to a target over a duration with an easing
// curve, on the game clock, on the main thread. A tween holds a Ref to its target, checks it at
// every step, and ends silently once the target is gone.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

enum class Ease { Linear, OutQuad, OutCubic, InOutSine, InCubic };
constexpr Ease DEFAULT_EASE = Ease::OutQuad;

// The easing table: t in [0, 1] to eased progress.
float EaseValue(Ease ease, float t);

class Node;
class RectTransform;

class TweenHandle {
public:
    TweenHandle() = default;
    // Called after every step / once at the end (not when killed or when the target vanished).
    TweenHandle& OnUpdate(std::function<void()> fn);
    TweenHandle& OnComplete(std::function<void()> fn);
    void Kill();
    bool IsActive() const;

    struct State;

private:
    friend class Tween;
    explicit TweenHandle(std::shared_ptr<State> s) : m_state(std::move(s)) {}
    std::shared_ptr<State> m_state;
};

class Tween {
public:
    // Generic: `apply(progress)` with eased progress in [0, 1] while `target` exists.
    static TweenHandle Run(const Object* target, float duration, Ease ease, std::function<void(float)> apply);

    static TweenHandle AnchorPos(RectTransform* rect, Vec2 to, float duration, Ease ease = DEFAULT_EASE);
    static TweenHandle SizeDelta(RectTransform* rect, Vec2 to, float duration, Ease ease = DEFAULT_EASE);
    static TweenHandle Scale(Node* node, Vec3 to, float duration, Ease ease = DEFAULT_EASE);
    static TweenHandle LocalPosition(Node* node, Vec3 to, float duration, Ease ease = DEFAULT_EASE);

    // Kills every tween on that target.
    static void KillAll(const Object* target);

    // Engine, frame step 6: advances every tween by the frame time.
    static void Update();
    static std::size_t Count();
    static void Clear();
};

}  // namespace engine
