/*
 * Draws a frame around a screen rectangle with four thin image nodes under one canvas node. Show
 * builds that node when it is missing or being destroyed, switches it on, then converts the pixel
 * rectangle to canvas units and places the bars. Hide only switches the node off, so the next Show
 * reuses it. ScreenRectOf goes the other way, from a UI node to the pixel rectangle that Show
 * takes.
 */
#include "engine/ui/FocusRing.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Same order as the `bars` array in Show, which finds each bar by its child index.
constexpr const char* BAR_NAMES[4] = {"Left", "Right", "Bottom", "Top"};

// Keeps climbing after a match, so the outermost canvas wins over nested ones.
const Canvas* RootCanvasOf(const Node* node) {
    const Canvas* found = nullptr;
    for (const Node* n = node; n; n = n->GetParent())
        if (const Canvas* c = n->GetComponent<Canvas>()) found = c;
    return found;
}
}  // namespace

Rect ScreenRectOf(const Node* node) {
    const RectTransform* rect = node ? node->GetRect() : nullptr;
    const Canvas* canvas = RootCanvasOf(node);
    if (!rect || !canvas) return {};
    const Rect r = rect->GetWorldRect();
    // Two opposite corners are mapped, then min and abs keep the size positive whichever way the
    // mapping orders them.
    const Vec2 a = canvas->CanvasToScreen({r.x, r.y});
    const Vec2 b = canvas->CanvasToScreen({r.x + r.width, r.y + r.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

FocusRing::~FocusRing() {
    // At shutdown the scene takes its nodes with it.
    Node* root = Scene::Active() ? m_root.Get() : nullptr;
    if (root && !root->IsDestroyRequested()) Object::Destroy(root);
}

bool FocusRing::IsShown() const {
    const Node* root = m_root.Get();
    return root && root->IsActiveSelf() && !root->IsDestroyRequested();
}

void FocusRing::Hide() {
    if (Node* root = m_root.Get()) root->SetActive(false);
}

void FocusRing::Show(Rect screenRect) {
    Engine* engine = Engine::Get();
    if (!engine || !Scene::Active()) return;
    Node* root = m_root.Get();
    if (!root || root->IsDestroyRequested()) {
        root = Node::Create(m_strName);
        if (!root) return;
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>()->SetSortingOrder(m_nSortingOrder);
        for (const char* name : BAR_NAMES) {
            Node* bar = Node::Create(name, root);
            auto* rt = bar->AddComponent<RectTransform>();
            rt->SetAnchorMin({0, 0});
            rt->SetAnchorMax({0, 0});
            rt->SetPivot({0, 0});
            auto* image = bar->AddComponent<Image>();
            image->SetColor(m_color);
            image->SetRaycastTarget(false);
        }
        // The ring outlives a scene switch this way; m_root is checked again on each Show in case
        // the node went anyway.
        Scene::Active()->KeepAcrossScenes(root);
        m_root = Ref<Node>(root);
    }
    root->SetActive(true);
    Canvas* canvas = root->GetComponent<Canvas>();
    // The layout is brought up to the current screen size first, because the scale factor and the
    // conversions below are read from it.
    canvas->UpdateLayout(engine->GetScreenSize());
    // Bars 6 canvas units thick and never thinner than 4 pixels, just outside the rectangle.
    const float scale = std::max(0.01f, canvas->GetScaleFactor());
    // At scale 0.5, 4 pixels are 8 units, so t is 8; at scale 1 the 6 units win. The floor of 0.01
    // on the scale prevents a division by zero.
    const float t = std::max(4.0f / scale, 6.0f);
    Vec2 lo = canvas->ScreenToCanvas({screenRect.x, screenRect.y});
    Vec2 hi = canvas->ScreenToCanvas({screenRect.x + screenRect.width, screenRect.y + screenRect.height});
    // A control as large as the screen gets its frame just inside the edges.
    const Vec2 size = canvas->GetCanvasSize();
    // With t = 6, a control starting at x = 0 is framed from 6, so its left bar covers 0 to 6 and
    // stays on screen.
    lo = {std::max(lo.x, t), std::max(lo.y, t)};
    hi = {std::min(hi.x, size.x - t), std::min(hi.y, size.y - t)};
    // Left and right bars are longer by 2 * t and fill the corners; bottom and top span only the
    // width between them.
    const Rect bars[4] = {{lo.x - t, lo.y - t, t, hi.y - lo.y + 2 * t},
                          {hi.x, lo.y - t, t, hi.y - lo.y + 2 * t},
                          {lo.x, lo.y - t, hi.x - lo.x, t},
                          {lo.x, hi.y, hi.x - lo.x, t}};
    for (int i = 0; i < 4; ++i) {
        Node* bar = root->GetChild(i);
        RectTransform* rt = bar ? bar->GetRect() : nullptr;
        if (!rt) continue;
        rt->SetAnchoredPosition({bars[i].x, bars[i].y});
        rt->SetSizeDelta({bars[i].width, bars[i].height});
    }
}

}  // namespace engine
