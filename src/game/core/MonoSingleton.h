// Base of the component classes that exist once per process, reached through Instance(). The
// first access finds an active component of the class in the scene or makes one on a new node
// named after the class; that node survives scene changes.
#pragma once

#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/core/ClassInfo.h"
#include "engine/core/EngineLog.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

template <class T>
class MonoSingleton : public engine::Component {
public:
    static T* Instance() {
        T* current = s_instance.Get();
        if (current && !current->IsDestroyRequested()) return current;
        std::lock_guard<std::mutex> guard(s_lock);
        current = s_instance.Get();
        if (current && !current->IsDestroyRequested()) return current;
        engine::Scene* scene = engine::Scene::Active();
        if (!scene) return nullptr;
        current = scene->FindComponent<T>();
        if (current && !current->IsDestroyRequested()) {
            s_instance = engine::Ref<T>(current);
            return current;
        }
        std::string name = ClassName();
        engine::EngineLog::Log("Create " + name + " Singleton");
        engine::Node* node = engine::Node::Create(name);
        if (!node) return nullptr;
        current = node->AddComponent<T>();  // OnCreate registers it
        s_instance = engine::Ref<T>(current);
        return current;
    }

    // True when the instance exists (without creating it).
    static bool HasInstance() { return static_cast<bool>(s_instance) && !s_instance->IsDestroyRequested(); }

    void OnCreate() override {
        T* self = static_cast<T*>(this);
        T* current = s_instance.Get();
        if (!current || current->IsDestroyRequested()) {
            s_instance = engine::Ref<T>(self);
        } else if (current != self) {
            engine::Object::Destroy(this);
            return;
        }
        if (engine::Scene* scene = GetNode()->GetScene()) scene->KeepAcrossScenes(GetNode());
    }

protected:
    // Whether OnCreate rejected this component as a second instance.
    bool IsRejectedDuplicate() const { return IsDestroyRequested(); }

private:
    static std::string ClassName() {
        if (const engine::ClassInfo* info = engine::ClassRegistry::Of<T>()) return info->name;
        return typeid(T).name();
    }
    static inline engine::Ref<T> s_instance;
    static inline std::mutex s_lock;
};
