/*
 * Moves and scales UI rectangles with tweens. The fly motions ask GetOutsideScreenPos for a spot
 * just beyond a screen edge and tween the anchored position from or to it. When no such spot can
 * be worked out they run onFinish at once and return false, so a sequence chained on it still goes
 * on. The zoom motions work on the node's local scale instead and do nothing at all for a null
 * rectangle.
 */
#include "game/ui/UIFunc.h"

#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"

namespace VarnelUI {

using engine::Vec2;
using engine::Vec3;

namespace {
engine::Node* RootOf(engine::Node* node) {
    while (node && node->GetParent()) node = node->GetParent();
    return node;
}
// Calling an empty std::function throws, so an optional callback goes through here.
void Run(const UIFunc::Action& a) {
    if (a) a();
}
}  // namespace

// The scale at the time of the call is the target, so it must hold its final value. After ZoomOut
// it is a hundredth of that: from 0.01 this would grow from 0.0001 to 0.01 unless the scale is set
// back first.
void UIFunc::ZoomIn(engine::RectTransform* r, float duration, Action onFinish, engine::Ease ease) {
    if (!r) return;
    engine::Node* node = r->GetNode();
    Vec3 s = node->GetLocalScale();
    node->SetLocalScale(s * 0.01f);
    engine::Tween::Scale(node, s, duration, ease).OnComplete([onFinish] { Run(onFinish); });
}

void UIFunc::ZoomOut(engine::RectTransform* r, float duration, Action onFinish, engine::Ease ease) {
    if (!r) return;
    engine::Node* node = r->GetNode();
    Vec3 s = node->GetLocalScale();
    engine::Tween::Scale(node, s * 0.01f, duration, ease).OnComplete([onFinish] { Run(onFinish); });
}

bool UIFunc::FlyIn(engine::RectTransform* r, DIRECTION direction, float flyTime, Action onFinish, engine::Ease ease,
                   Action onUpdate) {
    if (!r) {
        Run(onFinish);
        return false;
    }
    // The resting position is read here, before the other overload moves the rectangle to its
    // start.
    return FlyIn(r, r->GetAnchoredPosition(), direction, flyTime, std::move(onFinish), ease, std::move(onUpdate));
}

bool UIFunc::FlyIn(engine::RectTransform* r, Vec2 anchorPos, DIRECTION direction, float flyTime, Action onFinish,
                   engine::Ease ease, Action onUpdate) {
    Vec2 start;
    if (!GetOutsideScreenPos(r, direction, start)) {
        Run(onFinish);
        return false;
    }
    r->SetAnchoredPosition(start);
    auto tween = engine::Tween::AnchorPos(r, anchorPos, flyTime, ease);
    tween.OnComplete([onFinish] { Run(onFinish); });
    if (onUpdate) tween.OnUpdate(onUpdate);
    return true;
}

// Leaves the rectangle outside the screen and does not keep its old position. To bring it back,
// use the FlyIn overload with an explicit anchorPos, as the other would take the outside spot as
// its target.
bool UIFunc::FlyOut(engine::RectTransform* r, DIRECTION direction, float flyTime, Action onFinish, engine::Ease ease) {
    Vec2 end;
    if (!GetOutsideScreenPos(r, direction, end)) {
        Run(onFinish);
        return false;
    }
    engine::Tween::AnchorPos(r, end, flyTime, ease).OnComplete([onFinish] { Run(onFinish); });
    return true;
}

// Finds a screen point s and the fraction c of the rectangle that must lie on it. With scale 1,
// screen height 1080, height 100 and UP, s.y is 1180 and c.y is 1, so the rectangle spans 1080 to
// 1180.
bool UIFunc::GetOutsideScreenPos(engine::RectTransform* r, DIRECTION direction, Vec2& anchorPos) {
    anchorPos = {0, 0};
    if (!r || !r->GetNode() || !r->GetNode()->GetParent()) return false;
    // The canvas must sit on the topmost node; one further down the tree is not found and gives
    // false.
    engine::Node* root = RootOf(r->GetNode());
    engine::Canvas* canvas = root ? root->GetComponent<engine::Canvas>() : nullptr;
    if (!canvas) return false;
    engine::RectTransform* p = r->GetNode()->GetParent()->GetRect();
    if (!p) return false;
    engine::Rect own = r->GetRect();
    float scale = canvas->GetScaleFactor();
    // The size is scaled to screen pixels because s is built in pixels; the unscaled size serves
    // again below for the anchored position.
    float w = own.width * scale, h = own.height * scale;
    Vec2 screen = engine::Engine::Get() ? engine::Engine::Get()->GetScreenSize() : Vec2{};
    Vec2 s, c;
    switch (direction) {
        case DIRECTION::UP:
            s = {0, screen.y + h};
            c = {0, 1};
            break;
        case DIRECTION::DOWN:
            s = {0, -h};
            c = {0, 0};
            break;
        case DIRECTION::LEFT:
            s = {-w, 0};
            c = {0, 0};
            break;
        case DIRECTION::RIGHT:
            s = {screen.x + w, 0};
            c = {1, 0};
            break;
        default:
            break;
    }
    Vec2 l = p->WorldToLocal(canvas->ScreenToCanvas(s));
    engine::Rect pr = p->GetRect();
    // Turns the parent's local point into an offset from the rectangle's lower anchor, both
    // measured from the parent's pivot.
    Vec2 a = l - (r->GetAnchorMin() - p->GetPivot()).Scale(pr.Size());
    Vec2 size = own.Size();
    if (r->GetAnchorMin() == r->GetAnchorMax()) a = a + (r->GetPivot() - c).Scale(size);
    else a = a - c.Scale(size);
    // The axis across the motion keeps its present value, so the rectangle moves in a straight
    // line.
    if (direction == DIRECTION::UP || direction == DIRECTION::DOWN) a.x = r->GetAnchoredPosition().x;
    if (direction == DIRECTION::LEFT || direction == DIRECTION::RIGHT) a.y = r->GetAnchoredPosition().y;
    anchorPos = a;
    return true;
}

// Takes a position in screen pixels and divides it by the canvas scale: (200, 100) at scale 2
// becomes (100, 50). Without a canvas, or at scale 0, it is used unchanged, which avoids a
// division by zero.
void UIFunc::SetAnchorPosition(engine::RectTransform* r, Vec2 position) {
    if (!r) return;
    engine::Canvas* canvas = r->GetNode()->GetComponentInParent<engine::Canvas>();
    if (!canvas || canvas->GetScaleFactor() == 0) r->SetAnchoredPosition(position);
    else r->SetAnchoredPosition(position / canvas->GetScaleFactor());
}

}  // namespace VarnelUI
