// Turns pointer presses and releases into MouseMsg records each frame, casts a ray from a camera
// through the pointer, and offers the message to the receivers of the hit objects, nearest first.
// A receiver that accepts it passes it to the handler registered for its exact class; a handler
// that consumes it ends the propagation. Presses over a UI element are not dispatched; releases
// always are.
#pragma once

#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/core/IMouseMsgHandler.h"
#include "game/core/IMouseMsgReceiver.h"
#include "game/core/MonoSingleton.h"

class MouseMsgDispatcher : public MonoSingleton<MouseMsgDispatcher> {
public:
    void OnFrame() override;

    void SetCamera(engine::Camera* camera) { m_camera = engine::Ref<engine::Camera>(camera); }
    engine::Camera* GetCamera() const { return m_camera.Get(); }

    // Registers `handler` for receivers whose exact class is T, replacing an earlier one; null
    // removes it. A handler that is an engine object is dropped once it is destroyed; any other
    // must outlive its registration.
    template <class T>
    void RegistHandler(IMouseMsgHandler* handler) {
        RegistHandler(std::type_index(typeid(T)), handler);
    }
    void RegistHandler(std::type_index receiverClass, IMouseMsgHandler* handler);

    void ProcessInput();
    void DispatchMouseMsg(MouseMsg mouseMsg);
    // The receiving components along the ray through a screen point, nearest first (at most one
    // per hit; a node hit twice gives its receiver twice).
    std::vector<engine::Ref<engine::Component>> RaycastAll(engine::Vec3 mousePosition) const;
    // −1 when left is nearer, 1 when farther, 0 otherwise.
    static int CompareRaycastHit(const engine::RaycastHit& left, const engine::RaycastHit& right);

private:
    friend struct MouseMsgDispatcherRegistration;

    struct HandlerEntry {
        IMouseMsgHandler* handler = nullptr;
        engine::ObjectId owner;  // the handler as an engine object, when it is one
        bool bIsObject = false;
    };
    // The handler for a receiver's exact class, or nullptr (a destroyed handler is forgotten).
    IMouseMsgHandler* FindHandler(const engine::Component* receiver);
    static bool IsPointerOverUi();

    engine::Ref<engine::Camera> m_camera;
    std::unordered_map<std::type_index, HandlerEntry> m_dictHander;
};
