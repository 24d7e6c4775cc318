/*
 * Animates values by calling a function with eased progress once per frame. Run puts a shared
 * state into a list kept in the current EngineState, and the returned TweenHandle points to the
 * same state, so callbacks and kills set through the handle reach the next Update. Ending a tween
 * only sets a flag; Update skips flagged states and erases them after its loop. The typed tweens
 * go through ValueTween, which wraps a getter and a setter into such a function.
 */
#include "engine/anim/Tween.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/Guard.h"
#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The curves start at 0 and end at 1. At t = 0.5 OutQuad gives 1 - 0.25 = 0.75, OutCubic 0.875,
// InOutSine 0.5 and InCubic 0.125.
float EaseValue(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutSine:
            return -(std::cos(std::numbers::pi_v<float> * t) - 1) / 2;
        case Ease::InCubic:
            return t * t * t;
    }
    return t;
}

// Held by both the list and the handles, so a handle kept after the tween has ended can still read
// the flags.
struct TweenHandle::State {
    ObjectId target;
    float duration = 0;
    float elapsed = 0;
    Ease ease = DEFAULT_EASE;
    int startFrame = 0;
    bool killed = false;
    bool finished = false;
    std::function<void(float)> apply;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
};

namespace {
struct ActiveTweens {
    std::vector<std::shared_ptr<TweenHandle::State>> list;
};
std::vector<std::shared_ptr<TweenHandle::State>>& Active() { return EngineState::Current().Get<ActiveTweens>().list; }
}  // namespace

TweenHandle& TweenHandle::OnUpdate(std::function<void()> fn) {
    if (m_state) m_state->onUpdate = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (m_state) m_state->onComplete = std::move(fn);
    return *this;
}
void TweenHandle::Kill() {
    // The list is left alone, so a callback may kill tweens while Update walks it. The animated
    // value stays where the last step put it.
    if (m_state) m_state->killed = true;
}
bool TweenHandle::IsActive() const { return m_state && !m_state->killed && !m_state->finished; }

TweenHandle Tween::Run(const Object* target, float duration, Ease ease, std::function<void(float)> apply) {
    auto s = std::make_shared<TweenHandle::State>();
    s->target = target ? target->GetId() : ObjectId{};
    s->duration = duration;
    s->ease = ease;
    s->apply = std::move(apply);
    s->startFrame = Time::GetFrameCount();
    if (!target) {
        // Killed from the start and not listed: the caller gets a handle on which OnUpdate and
        // OnComplete can be chained, but neither callback will run.
        s->killed = true;
    } else {
        Active().push_back(s);
        Time::RequestNextFrame();
    }
    return TweenHandle(s);
}

namespace {
// A tween of one value of `target`: from its present value (read now) to `to`, written through
// `set` at every step while the target exists.
template <class T, class V, class Get, class Set>
TweenHandle ValueTween(T* target, V to, float duration, Ease ease, Get get, Set set) {
    if (!target) return Tween::Run(nullptr, duration, ease, nullptr);
    // Read once at creation, not at the first step. Steps are computed from this start value, so a
    // change made to the value meanwhile is overwritten by the next step.
    V from = get(target);
    Ref<T> ref(target);
    return Tween::Run(target, duration, ease, [ref, from, to, set](float p) {
        if (T* t = ref.Get()) set(t, Lerp(from, to, p));
    });
}
}  // namespace

TweenHandle Tween::AnchorPos(RectTransform* rect, Vec2 to, float duration, Ease ease) {
    return ValueTween(
        rect, to, duration, ease, [](RectTransform* r) { return r->GetAnchoredPosition(); },
        [](RectTransform* r, Vec2 v) { r->SetAnchoredPosition(v); });
}

TweenHandle Tween::SizeDelta(RectTransform* rect, Vec2 to, float duration, Ease ease) {
    return ValueTween(
        rect, to, duration, ease, [](RectTransform* r) { return r->GetSizeDelta(); },
        [](RectTransform* r, Vec2 v) { r->SetSizeDelta(v); });
}

TweenHandle Tween::Scale(Node* node, Vec3 to, float duration, Ease ease) {
    return ValueTween(
        node, to, duration, ease, [](Node* n) { return n->GetLocalScale(); },
        [](Node* n, Vec3 v) { n->SetLocalScale(v); });
}

TweenHandle Tween::LocalPosition(Node* node, Vec3 to, float duration, Ease ease) {
    return ValueTween(
        node, to, duration, ease, [](Node* n) { return n->GetLocalPosition(); },
        [](Node* n, Vec3 v) { n->SetLocalPosition(v); });
}

void Tween::KillAll(const Object* target) {
    if (!target) return;
    for (auto& s : Active())
        if (s->target == target->GetId()) s->killed = true;
}

void Tween::Update() {
    auto& list = Active();
    float dt = Time::GetDeltaTime();
    int frame = Time::GetFrameCount();
    std::size_t count = list.size();  // tweens started by callbacks wait for the next frame
    for (std::size_t i = 0; i < count; ++i) {
        // A copy of the shared pointer, not a reference: a callback that starts a tween may
        // reallocate the list while this state is in use.
        auto s = list[i];
        if (s->killed || s->finished) continue;
        // A tween started in frame 10 takes its first step in frame 11, so it is not charged with
        // a frame time that began before it.
        if (s->startFrame >= frame) continue;  // started during this frame
        Object* target = Object::Resolve(s->target);
        if (!target || target->IsDestroyRequested()) {
            s->killed = true;
            continue;
        }
        s->elapsed += dt;
        // The last step uses exactly 1 even if the time overshoots: with duration 0.5 and frames
        // of 0.2, t is 0.4, 0.8 and then 1, not 1.2. A zero or negative duration completes at the
        // first step and is not divided by.
        bool done = s->duration <= 0 || s->elapsed >= s->duration;
        float t = done ? 1.0f : s->elapsed / s->duration;
        if (s->apply) Guard::Run("tween step", [&] { s->apply(EaseValue(s->ease, t)); });
        if (s->onUpdate) Guard::Run("tween update callback", [&] { s->onUpdate(); });
        if (done) {
            // Set before the completion callback, so IsActive is already false inside it. The
            // killed test matters because the step or the update callback may have killed the
            // tween just now.
            s->finished = true;
            if (s->onComplete && !s->killed) Guard::Run("tween completion callback", [&] { s->onComplete(); });
        }
    }
    std::erase_if(list, [](const auto& s) { return s->killed || s->finished; });
    if (!list.empty()) Time::RequestNextFrame();
}

// Includes tweens killed since the last Update, as they are still listed.
std::size_t Tween::Count() { return Active().size(); }
void Tween::Clear() { Active().clear(); }

}  // namespace engine
