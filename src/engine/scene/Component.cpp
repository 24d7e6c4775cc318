/*
 * Answers questions about a component through its owning node, copes with having no node, and
 * calls registered methods by name.
 */
#include "engine/scene/Component.h"

#include <typeinfo>

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/scene/Node.h"

namespace engine {

Component::~Component() = default;

const std::string& Component::GetName() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string empty;
    return m_node ? m_node->GetName() : empty;
}

bool Component::IsActiveAndEnabled() const {
    return m_bEnabled && m_node && m_node->IsActiveInHierarchy() && !IsDestroyRequested();
}

// typeid of the object gives its most derived class, not Component.
const ClassInfo* Component::GetClassInfo() const { return ClassRegistry::Find(typeid(*this)); }

bool Component::InvokeMethod(const std::string& name, const MethodArgs& args) {
    const ClassInfo* info = GetClassInfo();
    if (!info) return false;
    const MethodInfo* method = info->FindMethod(name);
    if (!method) return false;
    // The result says that the method was found, not that it succeeded.
    Guard::Run(info->name + "." + name, [&] { method->invoke(this, args); });
    return true;
}

void Component::DestroyNow() {
    // The node holds the owning pointer, so only an unattached component deletes itself.
    if (m_node) m_node->RemoveComponentNow(this);
    else delete this;
}

}  // namespace engine
