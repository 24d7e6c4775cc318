/*
 * Keeps a tree in which each node owns its children and components, while m_parent and m_scene are
 * plain back pointers that must change together with the owning lists. Top-level nodes hang under
 * the scene's root node, which GetParent hides from callers. Changes go through MarkChanged, which
 * raises the node's stamp and tells the scene. OnCreate waits until a node is active in the
 * hierarchy, and OnDestroy runs before the subtree is freed; a flag on the component keeps each
 * from running twice.
 */
#include "engine/scene/Node.h"

#include <algorithm>

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// ---- creation and destruction

Node::Node(std::string name) : m_name(std::move(name)) {}

Node::~Node() {
    // Children and components go with the node; their hooks ran in DestroyNow.
    m_children.clear();
    // Components go after the children, so a parent's components still exist while its children
    // are being destroyed.
    m_components.clear();
}

Node* Node::Create(const std::string& name, Node* parent) {
    if (!parent) {
        Scene* scene = Scene::Active();
        if (!scene) {
            EngineLog::Error("Node::Create: no active scene for " + name);
            return nullptr;
        }
        parent = scene->GetRoot();
    }
    // The constructor is private, which rules out std::make_unique.
    auto owned = std::unique_ptr<Node>(new Node(name));
    Node* raw = owned.get();
    raw->m_parent = parent;
    raw->m_scene = parent->m_scene;
    parent->m_children.push_back(std::move(owned));
    parent->MarkChanged();
    return raw;
}

void Node::RunDestroyHooks() {
    // Children come first, so a component's OnDestroy runs after those of the nodes below it.
    for (auto& child : m_children) child->RunDestroyHooks();
    for (auto& c : m_components) {
        if (c->m_bDestroyHookRun) continue;
        // Set before the call, so a hook that leads back here does not run twice.
        c->m_bDestroyHookRun = true;
        // A component whose node was never active had no OnCreate and therefore gets no OnDestroy.
        if (c->m_bCreated) Guard::Run("OnDestroy", [&] { c->OnDestroy(); });
    }
}

void Node::DestroyNow() {
    if (m_bIsSceneRoot) return;
    // The hooks run while the subtree is still whole and attached, so they can still reach parents
    // and siblings.
    RunDestroyHooks();
    Node* parent = m_parent;
    if (!parent) {
        delete this;
        return;
    }
    auto& siblings = parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
    if (it != siblings.end()) {
        // Ownership moves to a local first, so that the list is already consistent and the parent
        // marked when the destructor runs. After the reset, `this` is gone and no member may be
        // touched.
        std::unique_ptr<Node> self = std::move(*it);
        siblings.erase(it);
        parent->MarkChanged();
        self.reset();
    }
}

// ---- hierarchy

Node* Node::GetParent() const { return (m_parent && !m_parent->m_bIsSceneRoot) ? m_parent : nullptr; }

void Node::SetParent(Node* parent) {
    if (m_bIsSceneRoot) return;
    if (!parent) {
        Scene* scene = m_scene ? m_scene : Scene::Active();
        if (!scene) return;
        parent = scene->GetRoot();
    }
    // Setting the same parent again returns here, so the node keeps its place among its siblings.
    if (parent == m_parent) return;
    // A loop would cut the subtree off from the root and leave it owning itself. IsAncestorOf does
    // not count the node itself, hence the separate test.
    if (parent == this || IsAncestorOf(parent)) {
        EngineLog::Error("Node::SetParent: " + m_name + " cannot become a child of its own descendant");
        return;
    }
    std::unique_ptr<Node> self;
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
        if (it != siblings.end()) {
            self = std::move(*it);
            siblings.erase(it);
        }
        m_parent->MarkChanged();
    }
    // Without the owning pointer from the old parent's list there is nothing to hand over, so the
    // node stays as it was.
    if (!self) return;
    m_parent = parent;
    // The node becomes the last child. Its local position is kept, so its world position shifts:
    // local x 5 under a parent at 10 is at 15, and under a parent at 100 it is at 105, with scale
    // 1.
    parent->m_children.push_back(std::move(self));
    // Descendants hold their own scene pointer, so the whole subtree has to be updated.
    SetSceneRecursive(parent->m_scene);
    parent->MarkChanged();
    MarkChanged();
}

void Node::SetSceneRecursive(Scene* scene) {
    m_scene = scene;
    for (auto& child : m_children) child->SetSceneRecursive(scene);
}

Node* Node::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(m_children.size())) return nullptr;
    return m_children[index].get();
}

int Node::GetSiblingIndex() const {
    if (!m_parent) return 0;
    auto& siblings = m_parent->m_children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    int current = GetSiblingIndex();
    // Out-of-range values go to the nearest end: 99 among four children becomes 3.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    if (index == current) return;
    std::unique_ptr<Node> self = std::move(siblings[current]);
    siblings.erase(siblings.begin() + current);
    // The index counts in the list without this node, which makes it the final position. Moving A
    // to 2 in A, B, C, D leaves B, C, D, and the insert gives B, C, A, D.
    siblings.insert(siblings.begin() + index, std::move(self));
    m_parent->MarkChanged();
}

void Node::SetAsLastSibling() {
    if (m_parent) SetSiblingIndex(static_cast<int>(m_parent->m_children.size()) - 1);
}

Node* Node::Find(const std::string& path) const {
    const Node* node = this;
    std::size_t start = 0;
    // Equality is allowed so that a trailing slash works: "A/" ends with start 2 and size 2, an
    // empty part, and A as the result. Empty parts are skipped, so an empty path gives this node.
    while (node && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            const Node* next = nullptr;
            for (auto& child : node->m_children)
                if (child->m_name == part && !child->IsDestroyRequested()) {
                    next = child.get();
                    break;
                }
            // The first live child of that name is final: if it lacks the rest of the path, a
            // later sibling with the same name is not tried.
            node = next;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Node*>(node);
}

// Each child's whole subtree is searched before its next sibling, and a child due for destruction
// is skipped with everything below it.
Node* Node::FindInDescendants(const std::string& name) const {
    for (auto& child : m_children) {
        if (child->IsDestroyRequested()) continue;
        if (child->m_name == name) return child.get();
        if (Node* found = child->FindInDescendants(name)) return found;
    }
    return nullptr;
}

bool Node::IsAncestorOf(const Node* other) const {
    for (const Node* n = other ? other->m_parent : nullptr; n; n = n->m_parent)
        if (n == this) return true;
    return false;
}

// ---- activity

bool Node::IsActiveInHierarchy() const {
    // Follows m_parent rather than GetParent, so the scene root's own flag counts too.
    for (const Node* n = this; n; n = n->m_parent)
        if (!n->m_bActive) return false;
    return true;
}

void Node::SetActive(bool active) {
    if (m_bActive == active) return;
    m_bActive = active;
    MarkChanged();
    // The parent is marked as well, so that whatever caches against its stamp notices a child
    // appearing or vanishing.
    if (m_parent) m_parent->MarkChanged();
    // Under an inactive ancestor the hooks stay pending; activating that ancestor walks down to
    // them later.
    if (active && IsActiveInHierarchy()) RunPendingCreate();
}

void Node::RunPendingCreate() {
    if (!IsActiveInHierarchy()) return;
    // Components first, then children, each created once.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        if (c->m_bCreated || c->IsDestroyRequested()) continue;
        // Set before the hook, so a nested walk over this node does not create the component
        // again.
        c->m_bCreated = true;
        Guard::Run("OnCreate", [c] { c->OnCreate(); });
    }
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->m_bActive) m_children[i]->RunPendingCreate();
}

// ---- transform

void Node::MarkChanged() {
    ++m_nChangeStamp;
    if (m_scene) m_scene->MarkChanged();
}

Vec3 Node::GetPosition() const {
    const Node* parent = GetParent();
    if (!parent) return m_localPosition;
    // A parent at x 10 with scale 2 puts a child with local x 3 at 10 + 3 * 2 = 16. A top-level
    // node returns above, so the scene root's transform is not applied.
    return parent->GetPosition() + m_localPosition.Scale(parent->GetLossyScale());
}

void Node::SetPosition(Vec3 world) {
    const Node* parent = GetParent();
    if (!parent) {
        SetLocalPosition(world);
        return;
    }
    Vec3 origin = parent->GetPosition();
    Vec3 scale = parent->GetLossyScale();
    // A zero scale is replaced by 1 to avoid dividing by zero. Otherwise this inverts GetPosition:
    // world 16, origin 10 and scale 2 give local 3.
    auto safe = [](float v) { return v == 0 ? 1.0f : v; };
    SetLocalPosition({(world.x - origin.x) / safe(scale.x), (world.y - origin.y) / safe(scale.y),
                      (world.z - origin.z) / safe(scale.z)});
}

Vec3 Node::GetLossyScale() const {
    const Node* parent = GetParent();
    return parent ? parent->GetLossyScale().Scale(m_localScale) : m_localScale;
}

// ---- components

void Node::AttachComponent(std::unique_ptr<Component> component, bool runCreate) {
    Component* raw = component.get();
    raw->m_node = this;
    if (auto* rect = dynamic_cast<RectTransform*>(raw)) m_rectCache = rect;
    m_components.push_back(std::move(component));
    MarkChanged();
    // With runCreate false, or on an inactive node, OnCreate is left to RunPendingCreate.
    if (runCreate && IsActiveInHierarchy() && !raw->m_bCreated) {
        raw->m_bCreated = true;
        Guard::Run("OnCreate", [raw] { raw->OnCreate(); });
    }
}

Component* Node::AddComponentByName(const std::string& className, bool runCreate) {
    const ClassInfo* info = ClassRegistry::Find(className);
    if (!info || !info->factory) {
        EngineLog::Error("Node::AddComponentByName: unknown component class " + className);
        return nullptr;
    }
    auto component = info->factory();
    Component* raw = component.get();
    AttachComponent(std::move(component), runCreate);
    return raw;
}

void Node::RemoveComponentNow(Component* component) {
    auto it =
        std::find_if(m_components.begin(), m_components.end(), [component](auto& p) { return p.get() == component; });
    if (it == m_components.end()) return;
    // OnDestroy runs while the component is still attached, so it can use its node and the other
    // components.
    if (!component->m_bDestroyHookRun) {
        component->m_bDestroyHookRun = true;
        if (component->m_bCreated) Guard::Run("OnDestroy", [component] { component->OnDestroy(); });
    }
    // Must happen before the component is freed, or GetRect would read a dead object.
    if (m_rectCache == component) m_rectCache = nullptr;
    // The component dies with this local at the end of the function, after the list and the stamp
    // are up to date.
    std::unique_ptr<Component> owned = std::move(*it);
    m_components.erase(it);
    MarkChanged();
}

RectTransform* Node::GetRect() const {
    // A rectangle due for destruction is not returned; the search below skips it and may find
    // another or none.
    if (m_rectCache && !m_rectCache->IsDestroyRequested()) return m_rectCache;
    m_rectCache = GetComponent<RectTransform>();
    return m_rectCache;
}

int Node::SendMessage(const std::string& method, const MethodArgs& args) {
    int calls = 0;
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        if (c->IsDestroyRequested()) continue;
        if (c->InvokeMethod(method, args)) ++calls;
    }
    return calls;
}

int Node::SendMessageUpwards(const std::string& method, const MethodArgs& args) {
    int calls = 0;
    for (Node* n = this; n; n = n->GetParent()) calls += n->SendMessage(method, args);
    return calls;
}

Node* Node::CloneInto(Node* parent, std::vector<std::pair<Object*, Object*>>& map) const {
    Node* copy = Node::Create(m_name, parent);
    if (!copy) return nullptr;
    copy->m_bActive = m_bActive;
    copy->m_localPosition = m_localPosition;
    copy->m_localScale = m_localScale;
    copy->m_fLocalRotation = m_fLocalRotation;
    // Pairs each original with its copy, for nodes here and components below; Clone uses the pairs
    // to redirect references.
    map.emplace_back(const_cast<Node*>(this), copy);
    for (auto& c : m_components) {
        if (c->IsDestroyRequested()) continue;
        const ClassInfo* info = c->GetClassInfo();
        if (!info || !info->factory) {
            EngineLog::Error("Node::Clone: component class of " + m_name + " is not registered; not copied");
            continue;
        }
        auto fresh = info->factory();
        // Walks up the base classes so that inherited registered fields are copied too.
        for (const ClassInfo* ci = info; ci; ci = ci->base)
            for (auto& f : ci->fields)
                if (f.copy) f.copy(fresh.get(), c.get());
        fresh->m_bEnabled = c->m_bEnabled;
        fresh->CopyFrom(*c);
        Component* raw = fresh.get();
        // OnCreate must wait: at this point the copied references have not been redirected yet.
        copy->AttachComponent(std::move(fresh), false);
        map.emplace_back(c.get(), raw);
    }
    for (auto& child : m_children)
        if (!child->IsDestroyRequested()) child->CloneInto(copy, map);
    return copy;
}

Node* Node::Clone(Node* parent) const {
    std::vector<std::pair<Object*, Object*>> map;
    Node* copy = CloneInto(parent, map);
    if (!copy) return nullptr;
    auto lookup = [&map](Object* old) -> Object* {
        for (auto& [from, to] : map)
            if (from == old) return to;
        return nullptr;
    };
    // A second pass over the finished copy, because a reference may point to a node or component
    // that was copied later than its holder. The lookup gives nullptr for objects outside the
    // cloned subtree.
    for (auto& [from, to] : map) {
        auto* component = dynamic_cast<Component*>(to);
        if (!component) continue;
        for (const ClassInfo* ci = component->GetClassInfo(); ci; ci = ci->base)
            for (auto& f : ci->fields)
                if (f.remap) f.remap(component, lookup);
    }
    // Comes last, so that OnCreate sees the complete subtree with its references redirected.
    copy->RunPendingCreate();
    return copy;
}

}  // namespace engine
