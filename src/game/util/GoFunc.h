// Creating scene nodes from node templates.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"

class GoFunc {
public:
    // A new copy of the template at `path` under `parent` (the top of the scene when null), or none.
    static engine::Node* Instantiate(const std::string& path, engine::Node* parent) {
        return engine::Resources::Instantiate(path, parent);
    }

    // The T component of a new copy of the template; the copy is destroyed when it has none.
    template <class T>
    static T* LoadNode(const std::string& path, engine::Node* parent) {
        return PickOrDestroy<T>(Instantiate(path, parent));
    }

    // The same with an already loaded template node: it is copied under `parent`.
    template <class T>
    static T* LoadNode(const engine::Node* templateNode, engine::Node* parent) {
        return templateNode ? PickOrDestroy<T>(templateNode->Clone(parent)) : nullptr;
    }

    // Destroys every child (only the active ones when bIgnoreInactive).
    static void DestroyChild(engine::Node* parent, bool bIgnoreInactive);

    // A non-empty reference whose object has already been destroyed.
    template <class T>
    static bool IsObjectDestroyedWaitGC(const engine::Ref<T>& objTarget) {
        return !objTarget.GetId().IsNone() && (!objTarget.Get() || objTarget.Get()->IsDestroyRequested());
    }

private:
    template <class T>
    static T* PickOrDestroy(engine::Node* node) {
        if (!node) return nullptr;
        if (T* component = node->GetComponent<T>()) return component;
        engine::Object::Destroy(node);
        return nullptr;
    }
};
