/*
 * Each frame, mouse button changes become messages that travel from the pointer position through a
 * physics ray to components in the scene. ProcessInput builds the messages, DispatchMouseMsg has
 * RaycastAll collect the receivers, and FindHandler looks up the handler of each receiver that
 * accepts. Handlers may destroy scene objects while a message is under way, so receivers are held
 * as Refs, object handlers by id, and both are checked with IsGoing just before use.
 */
#include "game/core/MouseMsgDispatcher.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Node.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"

// A separate struct because m_camera is private: the dispatcher names it as a friend, which lets
// it take the member's address.
struct MouseMsgDispatcherRegistration {
    static void Register(engine::ClassBuilder<MouseMsgDispatcher>& c) {
        c.Field("m_camera", &MouseMsgDispatcher::m_camera);
    }
};
TILVANA_REGISTER_CLASS(MouseMsgDispatcher, void, MouseMsgDispatcherRegistration::Register);

namespace {
// Marked for destruction, itself or through its node or an ancestor: gone from this frame on.
bool IsGoing(const engine::Object* object) {
    // Null counts as going, so callers can pass the result of Ref::Get or Object::Resolve
    // unchecked.
    if (!object || object->IsDestroyRequested()) return true;
    const auto* component = dynamic_cast<const engine::Component*>(object);
    for (const engine::Node* n = component ? component->GetNode() : nullptr; n; n = n->GetParent())
        if (n->IsDestroyRequested()) return true;
    return false;
}
}  // namespace

void MouseMsgDispatcher::OnFrame() { ProcessInput(); }

void MouseMsgDispatcher::RegistHandler(std::type_index receiverClass, IMouseMsgHandler* handler) {
    if (!handler) {
        m_dictHander.erase(receiverClass);
        return;
    }
    HandlerEntry entry;
    entry.handler = handler;
    // The id is taken now, while the handler is alive. FindHandler later resolves it and so learns
    // of a destroyed handler without touching the stored pointer.
    if (auto* object = dynamic_cast<engine::Object*>(handler)) {
        entry.owner = object->GetId();
        entry.bIsObject = true;
    }
    m_dictHander[receiverClass] = entry;
}

// The event system's answer, backed by a hit test of its own: the event system sets its flag in
// its own frame hook, which may come after this one in the frame of the press.
bool MouseMsgDispatcher::IsPointerOverUi() {
    engine::EventSystem* events = engine::EventSystem::Current();
    if (!events) return false;
    if (events->IsPointerOverGameObject()) return true;
    const engine::Vec2 pointer = engine::Input::GetMousePosition();
    // The list is shared by the casters without clearing, since the first one that adds a hit ends
    // the search.
    std::vector<engine::RaycastResult> hits;
    for (const engine::GraphicRaycaster* caster : engine::GraphicRaycaster::All()) {
        if (!caster->IsActiveAndEnabled()) continue;
        caster->Raycast(pointer, hits);
        if (!hits.empty()) return true;
    }
    return false;
}

void MouseMsgDispatcher::ProcessInput() {
    using engine::Input;
    const engine::Vec2 p = Input::GetMousePosition();
    const engine::Vec3 position{p.x, p.y, 0};
    // The four tests are independent, so one frame can send several messages, a button's press
    // before its release. The UI test runs only in a frame with a press.
    if (Input::GetMouseButtonDown(0) && !IsPointerOverUi()) DispatchMouseMsg({MOUSE_MSG::LBUTTON_DOWN, position});
    if (Input::GetMouseButtonUp(0)) DispatchMouseMsg({MOUSE_MSG::LBUTTON_UP, position});
    if (Input::GetMouseButtonDown(1) && !IsPointerOverUi()) DispatchMouseMsg({MOUSE_MSG::RBUTTON_DOWN, position});
    if (Input::GetMouseButtonUp(1)) DispatchMouseMsg({MOUSE_MSG::RBUTTON_UP, position});
}

int MouseMsgDispatcher::CompareRaycastHit(const engine::RaycastHit& left, const engine::RaycastHit& right) {
    if (left.distance < right.distance) return -1;
    if (left.distance > right.distance) return 1;
    return 0;
}

std::vector<engine::Ref<engine::Component>> MouseMsgDispatcher::RaycastAll(engine::Vec3 mousePosition) const {
    std::vector<engine::Ref<engine::Component>> receivers;
    engine::Camera* camera = m_camera.Get();
    if (IsGoing(camera)) return receivers;
    std::vector<engine::RaycastHit> hits = engine::Physics::RaycastAll(camera->ScreenPointToRay(mousePosition));
    if (hits.empty()) return receivers;
    // Stable, so hits at equal distance keep the order physics gave them: distances 5, 2, 2 become
    // the first 2, the second 2, then 5.
    std::stable_sort(hits.begin(), hits.end(), [](const engine::RaycastHit& a, const engine::RaycastHit& b) {
        return CompareRaycastHit(a, b) < 0;
    });
    for (const engine::RaycastHit& hit : hits) {
        if (!hit.collider || IsGoing(hit.collider)) continue;
        for (const auto& component : hit.collider->GetNode()->GetComponentList()) {
            if (component->IsDestroyRequested()) continue;
            if (dynamic_cast<IMouseMsgReceiver*>(component.get())) {
                receivers.emplace_back(component.get());
                // The first live receiver in the node's component list stands for the hit; later
                // ones on that node are passed over.
                break;
            }
        }
    }
    return receivers;
}

IMouseMsgHandler* MouseMsgDispatcher::FindHandler(const engine::Component* receiver) {
    // typeid of the dereferenced pointer gives the dynamic class, so a handler registered for a
    // base class is not found for a derived receiver. The receiver must not be null.
    auto it = m_dictHander.find(std::type_index(typeid(*receiver)));
    if (it == m_dictHander.end()) return nullptr;
    if (it->second.bIsObject) {
        engine::Object* owner = engine::Object::Resolve(it->second.owner);
        if (IsGoing(owner)) {
            m_dictHander.erase(it);
            return nullptr;
        }
    }
    return it->second.handler;
}

void MouseMsgDispatcher::DispatchMouseMsg(MouseMsg mouseMsg) {
    // The receivers are fixed before the first call, so objects created by a handler don't get
    // this message.
    const std::vector<engine::Ref<engine::Component>> receivers = RaycastAll(mouseMsg.mousePosition);
    engine::Ref<MouseMsgDispatcher> self(this);
    for (const auto& ref : receivers) {
        // An earlier receiver or handler may have destroyed this one, or the dispatcher.
        engine::Component* component = ref.Get();
        if (IsGoing(self.Get())) return;
        if (IsGoing(component)) continue;
        auto* receiver = dynamic_cast<IMouseMsgReceiver*>(component);
        // Stays false when the receiver declines, no handler is registered or the handler returns
        // false; the next receiver then gets its turn.
        bool bHandled = false;
        engine::Guard::Run("MouseMsgDispatcher: a pointer message receiver", [&] {
            if (!receiver->ReceiveMessage(mouseMsg)) return;
            IMouseMsgHandler* handler = FindHandler(component);
            bHandled = handler && handler->HandleMessage(mouseMsg);
        });
        if (bHandled) return;
    }
}
