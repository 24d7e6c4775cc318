/*
 * Runs component hooks over a tree of nodes that hangs under one internal root. Each pass collects
 * matching components into the shared m_frameList, then checks each again just before its call, so
 * a hook may deactivate or destroy others meanwhile. RunStart sets the started flag that the
 * fixed, frame and late passes ask for. The active scene is kept in the current engine's state,
 * not in a plain global.
 */
#include "engine/scene/Scene.h"

#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/Guard.h"

namespace engine {

namespace {
// The running engine's active scene.
struct ActiveScene {
    Scene* scene = nullptr;
};
Scene*& ActivePointer() { return EngineState::Current().Get<ActiveScene>().scene; }

// `wanted` tells the components a pass has something to call on.
template <class Wanted>
void CollectInto(Node* node, std::vector<Ref<Component>>& out, const Wanted& wanted) {
    // An inactive or dying node cuts off its whole subtree: its children are not visited.
    if (!node->IsActiveSelf() || node->IsDestroyRequested()) return;
    for (auto& c : node->GetComponentList())
        if (c->IsEnabled() && !c->IsDestroyRequested() && wanted(*c)) out.emplace_back(c.get());
    for (int i = 0; i < node->GetChildCount(); ++i) CollectInto(node->GetChild(i), out, wanted);
}
}  // namespace

Scene::Scene() : m_root(std::unique_ptr<Node>(new Node("<root>"))) {
    m_root->m_bIsSceneRoot = true;
    m_root->m_scene = this;
    m_frameList.reserve(1024);
    // The first scene built becomes active; a later one needs SetActive.
    if (!ActivePointer()) ActivePointer() = this;
}

Scene::~Scene() {
    // The destroy hooks run while the tree is whole and the active pointer is still set, so they
    // can still reach this scene.
    m_root->RunDestroyHooks();
    m_root.reset();
    if (ActivePointer() == this) ActivePointer() = nullptr;
}

Scene* Scene::Active() { return ActivePointer(); }
void Scene::SetActive(Scene* scene) { ActivePointer() = scene; }

// A skipped node also hides its descendants: with B under an inactive A, looking for B gives null.
// The root itself is not compared.
Node* Scene::FindNode(const std::string& name) const {
    struct Walker {
        static Node* Find(Node* node, const std::string& name) {
            for (int i = 0; i < node->GetChildCount(); ++i) {
                Node* child = node->GetChild(i);
                if (!child->IsActiveSelf() || child->IsDestroyRequested()) continue;
                if (child->GetName() == name) return child;
                if (Node* found = Find(child, name)) return found;
            }
            return nullptr;
        }
    };
    return Walker::Find(m_root.get(), name);
}

void Scene::KeepAcrossScenes(Node* node) {
    if (!node) return;
    // Unload looks only at the root's direct children, so a kept node left deeper would go with
    // its parent.
    node->SetParent(nullptr);
    m_kept.insert(node->GetId());
}

bool Scene::IsKeptAcrossScenes(const Node* node) const { return node && m_kept.count(node->GetId()) > 0; }

void Scene::Unload() {
    for (int i = 0; i < m_root->GetChildCount(); ++i) {
        Node* child = m_root->GetChild(i);
        if (!m_kept.count(child->GetId())) Object::Destroy(child);
    }
}

template <class Wanted, class F>
void Scene::ForEachActive(const Wanted& wanted, F&& hook) {
    // The list is shared, so a hook must not start another pass. Components added during a pass
    // wait for the next one.
    m_frameList.clear();
    CollectInto(m_root.get(), m_frameList, wanted);
    for (std::size_t i = 0; i < m_frameList.size(); ++i) {
        Component* c = m_frameList[i].Get();
        // A node deactivated or a component destroyed earlier in this pass is skipped.
        if (!c || !c->IsCreated() || !c->IsActiveAndEnabled()) continue;
        Guard::Run("component hook", [&] { hook(c); });
    }
}

void Scene::RunFixedStep() {
    ForEachActive([](const Component& c) { return c.IsStarted() && c.MayUseHook(Component::HOOK_FIXED_STEP); },
                  [](Component* c) { c->OnFixedStep(); });
}

void Scene::RunStart() {
    ForEachActive([](const Component& c) { return !c.IsStarted(); },
                  [](Component* c) {
                      if (!c->m_bStarted) {
                          // Set before OnStart, so an OnStart that fails partway is not run again.
                          c->m_bStarted = true;
                          c->OnStart();
                      }
                  });
}

void Scene::RunFrame() {
    ForEachActive([](const Component& c) { return c.IsStarted() && c.MayUseHook(Component::HOOK_FRAME); },
                  [](Component* c) { c->OnFrame(); });
}

void Scene::RunLateFrame() {
    ForEachActive([](const Component& c) { return c.IsStarted() && c.MayUseHook(Component::HOOK_LATE_FRAME); },
                  [](Component* c) { c->OnLateFrame(); });
}

}  // namespace engine
