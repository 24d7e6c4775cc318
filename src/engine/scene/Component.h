// Base of everything attached to a node. The engine calls the hooks on the main thread, only while
// the node is active in the hierarchy and the component is enabled.
#pragma once

#include <string>

#include "engine/core/ClassInfo.h"
#include "engine/core/Object.h"

namespace engine {

class Canvas;
class Graphic;
class IMeshModifier;
class LayoutGroup;
class Node;
class RectMask;

class Component : public Object {
public:
    ~Component() override;

    Node* GetNode() const { return m_node; }
    const std::string& GetName() const;

    template <class T>
    T* GetComponent() const;

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    // Enabled, and its node active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // The registered class of this instance (nullptr when the class is not registered).
    const ClassInfo* GetClassInfo() const;

    // Calls a registered method of this component by name; false when it has none.
    bool InvokeMethod(const std::string& name, const MethodArgs& args = {});

    // Lifecycle hooks.
    virtual void OnCreate() {}
    virtual void OnStart() {}
    // These three do nothing but note that the class has no hook of that kind: the scene's passes
    // leave the component out from then on (an override does not call them).
    virtual void OnFrame() { m_nUnusedHooks |= HOOK_FRAME; }
    virtual void OnLateFrame() { m_nUnusedHooks |= HOOK_LATE_FRAME; }
    virtual void OnFixedStep() { m_nUnusedHooks |= HOOK_FIXED_STEP; }
    virtual void OnDestroy() {}

    // Copies state that is not a registered field when the node is cloned (optional).
    virtual void CopyFrom(const Component&) {}

    // This component as one of the classes the UI passes look for on every node in every frame, or
    // nullptr: cheaper than a dynamic_cast, which compares type names up the class tree when it fails.
    virtual Graphic* AsGraphic() { return nullptr; }
    virtual RectMask* AsRectMask() { return nullptr; }
    virtual LayoutGroup* AsLayoutGroup() { return nullptr; }
    virtual Canvas* AsCanvas() { return nullptr; }
    virtual IMeshModifier* AsMeshModifier() { return nullptr; }

    bool IsStarted() const { return m_bStarted; }
    bool IsCreated() const { return m_bCreated; }

    static constexpr uint8_t HOOK_FRAME = 1, HOOK_LATE_FRAME = 2, HOOK_FIXED_STEP = 4;
    // False once the component's class showed it has no such hook.
    bool MayUseHook(uint8_t hook) const { return (m_nUnusedHooks & hook) == 0; }

protected:
    Component() = default;
    void DestroyNow() override;

private:
    friend class Node;
    friend class Scene;
    Node* m_node = nullptr;
    bool m_bEnabled = true;
    bool m_bCreated = false;
    bool m_bStarted = false;
    bool m_bDestroyHookRun = false;
    uint8_t m_nUnusedHooks = 0;
};

}  // namespace engine

// Component::GetComponent<T> is defined beside Node; every user of a component gets it.
#include "engine/scene/Node.h"
