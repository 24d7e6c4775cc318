/*
 * Follows the first touch from press to release and turns it into pointer-down, pointer-up and
 * click calls on UI components. OnFrame finds the node under the finger with TopHit, then climbs
 * to the nearest click handler and remembers its node until the release. A click is sent only when
 * the release leads to that same node. The press also sets the selection, and each handler runs
 * inside Guard::Run.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/EngineState.h"
#include "engine/core/Guard.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/KeyboardFocus.h"

namespace engine {

TILVANA_REGISTER_CLASS(EventSystem, void, [](ClassBuilder<EventSystem>&) {});

namespace {
// The running engine's event systems.
struct EventSystems {
    std::vector<EventSystem*> list;
};
std::vector<EventSystem*>& Systems() { return EngineState::Current().Get<EventSystems>().list; }

}  // namespace

RaycastResult EventSystem::TopHit(Vec2 screen) {
    // Sorted as a copy, so the shared list keeps its order. The stable sort leaves casters with
    // equal sorting orders in that order too.
    std::vector<GraphicRaycaster*> casters = GraphicRaycaster::All();
    std::stable_sort(casters.begin(), casters.end(), [](GraphicRaycaster* a, GraphicRaycaster* b) {
        Canvas* ca = a->GetNode()->GetComponent<Canvas>();
        Canvas* cb = b->GetNode()->GetComponent<Canvas>();
        return (ca ? ca->GetSortingOrder() : 0) > (cb ? cb->GetSortingOrder() : 0);
    });
    std::vector<RaycastResult> hits;
    for (auto* caster : casters) {
        hits.clear();
        caster->Raycast(screen, hits);
        // The first caster with a hit wins, so a canvas in front hides those behind it even where
        // its hit has no click handler.
        if (!hits.empty()) return hits.front();
    }
    return {};
}

namespace {
// Climbs from the node to the root and returns the first enabled component that implements H. The
// owner is written only on success, so callers set it to null beforehand.
template <class H>
H* FindHandler(Node* node, Node** owner) {
    for (Node* n = node; n; n = n->GetParent()) {
        for (auto& c : n->GetComponentList()) {
            if (!c->IsEnabled() || c->IsDestroyRequested()) continue;
            if (auto* h = dynamic_cast<H*>(c.get())) {
                if (owner) *owner = n;
                return h;
            }
        }
    }
    return nullptr;
}
}  // namespace

EventSystem* EventSystem::Current() {
    for (auto* s : Systems())
        if (s->IsActiveAndEnabled()) return s;
    return nullptr;
}

EventSystem::EventSystem() = default;
EventSystem::~EventSystem() = default;

void EventSystem::OnCreate() {
    Systems().push_back(this);
    m_keyboard = std::make_unique<KeyboardFocus>();
}
void EventSystem::OnDestroy() { std::erase(Systems(), this); }

Node* EventSystem::GetCurrentSelectedGameObject() const { return m_selected.Get(); }
void EventSystem::SetSelectedGameObject(Node* node) { m_selected = Ref<Node>(node); }
bool EventSystem::IsPointerOverGameObject() const { return m_bPointerOverUi; }

void EventSystem::OnFrame() {
    // With several event systems alive, only the current one steps, so one key press is not
    // handled twice.
    if (m_keyboard && Current() == this) m_keyboard->Step();
    if (!m_bInputEnabled || Input::GetTouchCount() == 0) {
        if (!Input::GetMouseButton(0)) m_bPointerOverUi = false;
        // Forgets a press whose touch vanished without an end phase. While input is merely
        // disabled and the finger stays down, the press is kept.
        if (Input::GetTouchCount() == 0) m_pressed.Reset();
        return;
    }
    Touch touch = Input::GetTouch(0);
    if (touch.phase == TouchPhase::Began) {
        RaycastResult hit = TopHit(touch.position);
        m_bPointerOverUi = hit.node != nullptr;
        m_pressPosition = touch.position;
        Node* owner = nullptr;
        PointerEventData data{touch.position, m_pressPosition, nullptr};
        if (hit.node && FindHandler<IPointerClickHandler>(hit.node, &owner)) {
            m_pressed = Ref<Node>(owner);
            m_selected = Ref<Node>(owner);
            data.pressTarget = owner;
            // The search starts at the click owner, not at the node hit, so a pointer-down handler
            // on a child below the owner is not called.
            if (auto* down = FindHandler<IPointerDownHandler>(owner, nullptr))
                Guard::Run("pointer-down handler", [&] { down->OnPointerDown(data); });
        } else {
            m_pressed.Reset();
            // Touching something that cannot be clicked selects it; touching empty space clears
            // the selection.
            m_selected = Ref<Node>(hit.node);
        }
    }
    if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
        Node* pressed = m_pressed.Get();
        // Cleared before any handler runs, so the press is over even if the code below returns
        // early.
        m_pressed.Reset();
        m_bPointerOverUi = false;
        if (!pressed) return;
        PointerEventData data{touch.position, m_pressPosition, pressed};
        if (auto* up = FindHandler<IPointerUpHandler>(pressed, nullptr))
            Guard::Run("pointer-up handler", [&] { up->OnPointerUp(data); });
        // A cancelled touch still gets its pointer-up, so a pressed look can be undone, but it
        // never clicks.
        if (touch.phase == TouchPhase::Canceled) return;
        RaycastResult hit = TopHit(touch.position);
        Node* owner = nullptr;
        auto* click = hit.node ? FindHandler<IPointerClickHandler>(hit.node, &owner) : nullptr;
        // Owners are compared, not hit nodes: pressing a button's label and releasing on its icon
        // still clicks, while sliding off to another button does not.
        if (!click || owner != pressed) return;
        SendClick(owner, data);
    }
}

Node* EventSystem::ClickTargetOf(Node* node) {
    Node* owner = nullptr;
    return node && FindHandler<IPointerClickHandler>(node, &owner) ? owner : nullptr;
}

void EventSystem::SendClick(Node* owner, const PointerEventData& data) {
    if (!owner) return;
    // Every click handler on the node hears the click (a button and its click sound), in
    // component order; one that closes the dialog does not silence the rest this frame.
    std::vector<Ref<Component>> handlers;
    for (auto& c : owner->GetComponentList())
        if (c->IsEnabled() && !c->IsDestroyRequested() && dynamic_cast<IPointerClickHandler*>(c.get()))
            handlers.emplace_back(c.get());
    for (auto& ref : handlers)
        if (Component* c = ref.Get())
            Guard::Run("click handler", [&] { dynamic_cast<IPointerClickHandler*>(c)->OnPointerClick(data); });
}

}  // namespace engine
