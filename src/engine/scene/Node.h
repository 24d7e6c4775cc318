// A scene node: name, active flag, parent, ordered children (the last child is drawn on top),
// a transform, and components. Nodes own their children and components.
//
// Index
//   creation and destruction     Create, Destroy (through Object::Destroy), Clone
//   hierarchy                    parent, children, sibling order, Find
//   activity                     SetActive, IsActiveInHierarchy (runs deferred OnCreate)
//   transform                    local position / scale / rotation, world position
//   components                   AddComponent, GetComponent..., calls by name
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {

class RectTransform;
class Scene;

class Node : public Object {
public:
    ~Node() override;

    // A new node under `parent`, or at the top level of the active scene when parent is null.
    static Node* Create(const std::string& name, Node* parent = nullptr);

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // ---- hierarchy
    Node* GetParent() const;  // nullptr at the top level
    void SetParent(Node* parent);
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    Node* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Path of child names relative to this node, "A/B/C".
    Node* Find(const std::string& path) const;
    // Depth-first search below this node for a node of that name.
    Node* FindInDescendants(const std::string& name) const;
    bool IsAncestorOf(const Node* other) const;
    Scene* GetScene() const { return m_scene; }

    // ---- activity
    bool IsActiveSelf() const { return m_bActive; }
    bool IsActiveInHierarchy() const;
    void SetActive(bool active);

    // ---- transform (rotation is about z, in degrees)
    Vec3 GetLocalPosition() const { return m_localPosition; }
    void SetLocalPosition(Vec3 p) {
        m_localPosition = p;
        MarkChanged();
    }
    Vec3 GetLocalScale() const { return m_localScale; }
    void SetLocalScale(Vec3 s) {
        m_localScale = s;
        MarkChanged();
    }
    float GetLocalRotation() const { return m_fLocalRotation; }
    void SetLocalRotation(float degrees) {
        m_fLocalRotation = degrees;
        MarkChanged();
    }
    Vec3 GetPosition() const;  // world position (scale of ancestors applies, rotation ignored)
    void SetPosition(Vec3 world);
    Vec3 GetLossyScale() const;

    // Bumped whenever this node's transform, rectangle, activity or children change; layout and
    // renderers cache against it.
    uint64_t GetChangeStamp() const { return m_nChangeStamp; }
    void MarkChanged();

    // ---- components
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto owned = std::unique_ptr<T>(new T(std::forward<A>(args)...));
        T* raw = owned.get();
        AttachComponent(std::move(owned), true);
        return raw;
    }
    // By registered class name; nullptr (and a log line) when unknown.
    Component* AddComponentByName(const std::string& className, bool runCreate = true);
    void AttachComponent(std::unique_ptr<Component> component, bool runCreate);

    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (T* t = GetComponent<T>()) return t;
        for (auto& child : m_children) {
            if (!includeInactive && !child->m_bActive) continue;
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        GetComponents<T>(out);
        for (auto& child : m_children)
            if (includeInactive || child->m_bActive) child->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->GetParent())
            if (T* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& GetComponentList() const { return m_components; }

    // The node's rectangle, when it has one.
    RectTransform* GetRect() const;

    // Calls a registered method on every component of this node that has it. Returns the number of calls.
    int SendMessage(const std::string& method, const MethodArgs& args = {});
    // The same on this node and then each ancestor in turn.
    int SendMessageUpwards(const std::string& method, const MethodArgs& args = {});

    // Copies this node with its subtree and components under `parent` (fields copied, references
    // inside the subtree pointed at the copies, OnCreate run on the copies).
    Node* Clone(Node* parent) const;

    // Runs the pending OnCreate hooks of this subtree (template instantiation calls this last).
    void RunPendingCreate();

protected:
    void DestroyNow() override;

private:
    friend class Scene;
    friend class Component;
    explicit Node(std::string name);
    void RemoveComponentNow(Component* component);
    void SetSceneRecursive(Scene* scene);
    void RunDestroyHooks();
    Node* CloneInto(Node* parent, std::vector<std::pair<Object*, Object*>>& map) const;

    std::string m_name;
    bool m_bActive = true;
    Node* m_parent = nullptr;  // the scene root for top-level nodes
    Scene* m_scene = nullptr;
    std::vector<std::unique_ptr<Node>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    Vec3 m_localPosition;
    Vec3 m_localScale = Vec3::One();
    float m_fLocalRotation = 0;
    uint64_t m_nChangeStamp = 1;
    mutable RectTransform* m_rectCache = nullptr;
    bool m_bIsSceneRoot = false;
};

template <class T>
T* Component::GetComponent() const {
    return m_node ? m_node->GetComponent<T>() : nullptr;
}

template <class T>
Object* PickFromNode(Node* node) {
    if constexpr (std::is_same_v<T, Node>) return node;
    else return node->GetComponent<T>();
}

}  // namespace engine
