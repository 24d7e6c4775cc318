#include "engine/ui/KeyboardFocus.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"

namespace engine {

KeyboardFocus::KeyboardFocus() : m_ring("KeyboardFocus", SORTING_ORDER, Color{1.0f, 0.85f, 0.1f, 1}) {}

std::vector<Node*> KeyboardFocus::Focusables() {
    std::vector<Node*> out;
    Scene* scene = Scene::Active();
    if (!scene) return out;
    std::vector<Selectable*> all;
    scene->GetRoot()->GetComponentsInChildren<Selectable>(all);
    std::vector<std::pair<Rect, Node*>> found;
    for (Selectable* s : all) {
        Node* node = s->GetNode();
        if (!s->IsInteractable() || !s->IsActiveAndEnabled() || !node->IsActiveInHierarchy()) continue;
        const Rect r = ScreenRectOf(node);
        if (r.width <= 0 || r.height <= 0) continue;
        // Reachable: a tap at its centre would land on it, not on something drawn over it.
        const RaycastResult hit = EventSystem::TopHit({r.x + r.width / 2, r.y + r.height / 2});
        if (EventSystem::ClickTargetOf(hit.node) != node) continue;
        found.emplace_back(r, node);
    }
    // Reading order: rows from the top (screen y grows upwards), a row being controls whose
    // vertical centres lie within half the smaller height of each other.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        const float ca = a.first.y + a.first.height / 2, cb = b.first.y + b.first.height / 2;
        const float tol = std::min(a.first.height, b.first.height) / 2;
        if (std::fabs(ca - cb) > tol) return ca > cb;
        return a.first.x < b.first.x;
    });
    for (auto& [rect, node] : found) out.push_back(node);
    return out;
}

void KeyboardFocus::Move(int step) {
    const std::vector<Node*> list = Focusables();
    if (list.empty()) {
        m_focused.Reset();
        return;
    }
    const auto it = std::find(list.begin(), list.end(), m_focused.Get());
    const int n = static_cast<int>(list.size());
    int index;
    if (it == list.end()) index = step > 0 ? 0 : n - 1;
    else if (!m_ring.IsShown()) index = static_cast<int>(it - list.begin());  // show again where it was
    else index = ((static_cast<int>(it - list.begin()) + step) % n + n) % n;
    m_focused = Ref<Node>(list[static_cast<size_t>(index)]);
}

void KeyboardFocus::Step() {
    if (Input::GetTouchCount() > 0) m_ring.Hide();
    if (Input::GetKeyDown(KeyCode::Tab)) Move(Input::GetKeyDownShifted(KeyCode::Tab) ? -1 : 1);
    else if (m_ring.IsShown() && (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::Space))) {
        Node* node = m_focused.Get();
        const std::vector<Node*> list = Focusables();
        if (node && std::find(list.begin(), list.end(), node) != list.end()) {
            const Rect r = ScreenRectOf(node);
            const Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
            EventSystem::SendClick(node, PointerEventData{centre, centre, node});
        }
    }
    // The focus follows its control; a control that went away (a dialog closed) leaves none.
    Node* node = m_focused.Get();
    if (node && (node->IsDestroyRequested() || !node->IsActiveInHierarchy())) {
        m_focused.Reset();
        node = nullptr;
    }
    if (!node) m_ring.Hide();
    else if (Input::GetKeyDown(KeyCode::Tab) || m_ring.IsShown()) m_ring.Show(ScreenRectOf(node));
}

}  // namespace engine
