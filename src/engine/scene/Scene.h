// The scene: an invisible root over the top-level nodes, lookups, the persistent set, and the
// component hook passes of one frame.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene* Active();
    static void SetActive(Scene* scene);

    Node* GetRoot() const { return m_root.get(); }

    // First active node of that name, depth-first in sibling order.
    Node* FindNode(const std::string& name) const;
    // First component of class T on an active node (or any node with includeInactive).
    template <class T>
    T* FindComponent(bool includeInactive = false) const {
        return m_root->GetComponentInChildren<T>(includeInactive);
    }

    // Nodes marked here survive Unload(); the node is moved to the top level.
    void KeepAcrossScenes(Node* node);
    bool IsKeptAcrossScenes(const Node* node) const;
    // Destroys every top-level node that is not kept (a scene change).
    void Unload();

    // Hook passes, in frame order (Engine::RunFrame calls them).
    void RunFixedStep();
    void RunStart();
    void RunFrame();
    void RunLateFrame();

    // Something in the hierarchy changed (layout and draw lists rebuild on demand).
    void MarkChanged() { ++m_nChangeStamp; }
    uint64_t GetChangeStamp() const { return m_nChangeStamp; }

private:
    // Calls `hook` on each active component of the tree that `wanted` (asked while collecting) picks.
    template <class Wanted, class F>
    void ForEachActive(const Wanted& wanted, F&& hook);

    std::unique_ptr<Node> m_root;
    std::unordered_set<ObjectId, ObjectIdHash> m_kept;
    std::vector<Ref<Component>> m_frameList;  // reused every pass
    uint64_t m_nChangeStamp = 1;
};

}  // namespace engine
