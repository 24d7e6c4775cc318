/*
 * Turns template text into a live node tree in two stages. Parse checks the nesting depth, the
 * JSON and then the structure, and keeps the document only if all of it passes. Instantiate can be
 * called repeatedly on that document: BuildNodes creates the nodes and components and lists them,
 * then a second pass sets the component fields, and the root is activated last. The build reads
 * keys, types and array sizes without checking them again, so it depends on what Validate has
 * refused.
 */
#include "engine/resources/NodeTemplate.h"

#include <vector>

#include "engine/core/ClassInfo.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/resources/JsonText.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// Keys outside these two lists are refused by Validate. A new key has to be added here and also be
// read in BuildNodes to have an effect.
const char* const NODE_KEYS[] = {"name", "active", "rect", "scale", "position", "rotation", "components", "children"};
const char* const RECT_KEYS[] = {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"};

// The names from the root down to a node; its path text is only made for an error, so that a deep
// tree costs no path strings on the way.
using NamePath = std::vector<std::string_view>;

std::string PathText(const NamePath& names) {
    if (names.empty()) return "<root>";
    std::string out;
    for (std::string_view name : names) {
        if (!out.empty()) out += '/';
        out += name;
    }
    return out;
}

// Structural check of one node and its subtree; returns "<node path>: <reason>" or "".
std::string Validate(const nlohmann::json& j, NamePath& names) {
    if (!j.is_object()) return PathText(names) + ": a node must be an object";
    // Stands in for the name in error paths only; BuildNodes names such a node "Node".
    std::string_view name = "<unnamed>";
    if (j.contains("name")) {
        if (!j["name"].is_string()) return PathText(names) + ": \"name\" must be a text";
        name = j["name"].get_ref<const std::string&>();
    }
    // The view points into the JSON document, which outlives the walk.
    names.push_back(name);
    // Takes the name off again at whichever return is reached. The error text is built before this
    // runs, so it still includes the current node.
    struct Pop {
        NamePath& names;
        ~Pop() { names.pop_back(); }
    } pop{names};
    auto here = [&names] { return PathText(names); };
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : NODE_KEYS) known = known || it.key() == k;
        if (!known) return here() + ": unknown key \"" + it.key() + "\"";
    }
    if (j.contains("active") && !j["active"].is_boolean()) return here() + ": \"active\" must be true or false";
    for (const char* key : {"scale", "position"}) {
        if (!j.contains(key)) continue;
        const auto& v = j[key];
        // The third number is optional; ReadVec3 fills it in when it is missing.
        if (!v.is_array() || v.size() < 2 || v.size() > 3) return here() + ": \"" + key + "\" must be 2 or 3 numbers";
        for (auto& n : v)
            if (!n.is_number()) return here() + ": \"" + key + "\" must be numbers";
    }
    if (j.contains("rotation") && !j["rotation"].is_number()) return here() + ": \"rotation\" must be a number";
    if (j.contains("rect")) {
        const auto& r = j["rect"];
        if (!r.is_object()) return here() + ": \"rect\" must be an object";
        for (auto it = r.begin(); it != r.end(); ++it) {
            bool known = false;
            for (const char* k : RECT_KEYS) known = known || it.key() == k;
            if (!known) return here() + ": unknown rect key \"" + it.key() + "\"";
            const auto& v = it.value();
            if (!v.is_array() || v.size() < 2 || v.size() > 3)
                return here() + ": rect \"" + it.key() + "\" must be 2 numbers";
            for (auto& n : v)
                if (!n.is_number()) return here() + ": rect \"" + it.key() + "\" must be numbers";
        }
    }
    if (j.contains("components")) {
        const auto& cs = j["components"];
        if (!cs.is_array()) return here() + ": \"components\" must be an array";
        for (const auto& c : cs) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                return here() + ": every component needs a \"type\" text";
            std::string type = c["type"].get<std::string>();
            const ClassInfo* info = ClassRegistry::Find(type);
            if (!info) return here() + ": unknown component type \"" + type + "\"";
            // BuildNodes calls the factory without a check, so a class that has none must be
            // refused here.
            if (!info->factory) return here() + ": component type \"" + type + "\" cannot be created";
            for (auto it = c.begin(); it != c.end(); ++it) {
                if (it.key() == "type" || it.key() == "enabled") continue;
                // Only the field's name is checked here. Whether its value fits is found out by
                // setFromJson during Instantiate.
                if (!info->FindField(it.key()))
                    return here() + ": component \"" + type + "\" has no field \"" + it.key() + "\"";
            }
            if (c.contains("enabled") && !c["enabled"].is_boolean())
                return here() + ": \"enabled\" must be true or false";
        }
    }
    if (j.contains("children")) {
        const auto& ch = j["children"];
        if (!ch.is_array()) return here() + ": \"children\" must be an array";
        for (const auto& child : ch) {
            // The recursion goes no deeper than the text's nesting, which Parse has already
            // limited to MAX_DEPTH.
            std::string err = Validate(child, names);
            // The child's message already carries the full path from the root, so it is passed up
            // unchanged.
            if (!err.empty()) return err;
        }
    }
    return {};
}

// The fallback matters for z alone: a scale of [2,2] read with Vec3::One() gives (2,2,1), a
// position of [5,6] read with Vec3::Zero() gives (5,6,0). The array must hold at least two
// numbers, which Validate ensures.
Vec3 ReadVec3(const nlohmann::json& v, Vec3 fallback) {
    Vec3 out = fallback;
    out.x = v[0].get<float>();
    out.y = v[1].get<float>();
    if (v.size() > 2) out.z = v[2].get<float>();
    return out;
}

// A third number passes Validate but is ignored here.
Vec2 ReadVec2(const nlohmann::json& v) { return {v[0].get<float>(), v[1].get<float>()}; }

// Links a created node to the JSON it came from, so that the field pass can find both again. The
// JSON pointer refers into the template's own document.
struct Built {
    const nlohmann::json* json;
    Node* node;
    std::size_t parent;                  // index in the list of built nodes; NO_PARENT for the root
    std::vector<Component*> components;  // in template order (the RectTransform not included)
};
// The largest size_t value, which no index in the list can reach.
constexpr std::size_t NO_PARENT = static_cast<std::size_t>(-1);

// The path of a built node, for an error.
std::string PathOf(const std::vector<Built>& built, std::size_t index) {
    NamePath names;
    // Climbs from the node to the root, so the names come out in reverse and are turned round
    // below.
    for (std::size_t i = index; i != NO_PARENT; i = built[i].parent) names.push_back(built[i].node->GetName());
    return PathText(NamePath(names.rbegin(), names.rend()));
}

// Resolves node references in field values against the root of the tree being built, so each
// instance refers to its own nodes.
class TemplateContext : public FieldContext {
public:
    explicit TemplateContext(Node* root) : m_root(root) {}
    Node* ResolveNode(const std::string& path) const override {
        if (path == "@") return m_root;
        // Text without a leading "@", the empty text included, names no node.
        if (path.size() < 2 || path[0] != '@') return nullptr;
        // "@Body/Sound" searches from the root for "Body/Sound".
        return m_root->Find(path.substr(1));
    }

private:
    Node* m_root;
};

// Appends each node before its children, so a parent's index is known when they are built. The
// first call, made with a null root, creates the root; the recursive calls share it by reference.
void BuildNodes(const nlohmann::json& j, Node* parent, std::size_t parentIndex, std::vector<Built>& out, Node*& root) {
    std::string name = j.value("name", std::string("Node"));
    Node* node = Node::Create(name, parent);
    if (!root) {
        // The root's own "active" value is left for Instantiate to apply at the end, while nodes
        // below it get theirs at once.
        root = node;
        node->SetActive(false);  // nothing is created while the tree is incomplete
    } else if (j.contains("active")) {
        node->SetActive(j["active"].get<bool>());
    }
    if (j.contains("scale")) node->SetLocalScale(ReadVec3(j["scale"], Vec3::One()));
    if (j.contains("position")) node->SetLocalPosition(ReadVec3(j["position"], Vec3::Zero()));
    if (j.contains("rotation")) node->SetLocalRotation(j["rotation"].get<float>());
    if (j.contains("rect")) {
        auto rect = std::make_unique<RectTransform>();
        const auto& r = j["rect"];
        if (r.contains("anchorMin")) rect->SetAnchorMin(ReadVec2(r["anchorMin"]));
        if (r.contains("anchorMax")) rect->SetAnchorMax(ReadVec2(r["anchorMax"]));
        if (r.contains("pivot")) rect->SetPivot(ReadVec2(r["pivot"]));
        if (r.contains("anchoredPosition")) rect->SetAnchoredPosition3D(ReadVec3(r["anchoredPosition"], Vec3::Zero()));
        if (r.contains("sizeDelta")) rect->SetSizeDelta(ReadVec2(r["sizeDelta"]));
        // Left out of built.components, whose indexes must match the template's "components"
        // array.
        node->AttachComponent(std::move(rect), false);
    }
    Built built{&j, node, parentIndex, {}};
    if (j.contains("components"))
        for (const auto& c : j["components"]) {
            const ClassInfo* info = ClassRegistry::Find(c["type"].get<std::string>());
            auto component = info->factory();
            if (c.contains("enabled")) component->SetEnabled(c["enabled"].get<bool>());
            // The raw pointer is taken before the move below empties the owning one.
            built.components.push_back(component.get());
            node->AttachComponent(std::move(component), false);
        }
    out.push_back(std::move(built));
    // An index stays valid while the children are appended, whereas a reference to the entry could
    // dangle once the vector grows.
    const std::size_t index = out.size() - 1;
    if (j.contains("children"))
        for (const auto& child : j["children"]) BuildNodes(child, node, index, out, root);
}

}  // namespace

std::shared_ptr<const NodeTemplate> NodeTemplate::Parse(const std::string& text, const std::string& source,
                                                        std::string& error) {
    auto result = std::shared_ptr<NodeTemplate>(new NodeTemplate());
    result->m_source = source;
    std::string parseError;
    // Covers both the depth refusal and syntax errors, which reach the caller as an error text
    // instead of an exception.
    if (!Guard::Try([&] { result->m_json = ParseJsonWithDepthLimit(text, MAX_DEPTH); }, parseError)) {
        error = source + ": <root>: not valid JSON: " + parseError;
        return nullptr;
    }
    NamePath names;
    std::string err = Validate(result->m_json, names);
    if (!err.empty()) {
        error = source + ": " + err;
        return nullptr;
    }
    return result;
}

Node* NodeTemplate::Instantiate(Node* parent, std::string& error) const {
    std::vector<Built> built;
    Node* root = nullptr;
    BuildNodes(m_json, parent, NO_PARENT, built, root);
    if (!root) {
        error = m_source + ": <root>: could not create the root node";
        return nullptr;
    }
    TemplateContext context(root);
    // Runs only once every node exists, so a field may refer to a node that comes later in the
    // template.
    for (std::size_t index = 0; index < built.size(); ++index) {
        const Built& b = built[index];
        // Mixing a stored array with a temporary makes the conditional yield a copy, which the
        // const reference keeps alive for this pass of the loop.
        const auto& comps = (*b.json).contains("components") ? (*b.json)["components"] : nlohmann::json::array();
        for (std::size_t i = 0; i < b.components.size(); ++i) {
            Component* component = b.components[i];
            const ClassInfo* info = component->GetClassInfo();
            // The same index fits both lists, because BuildNodes adds one component per array
            // entry, in order.
            const auto& cj = comps[i];
            for (auto it = cj.begin(); it != cj.end(); ++it) {
                if (it.key() == "type" || it.key() == "enabled") continue;
                // Used without a null check because Validate has refused names that the class does
                // not have.
                const FieldInfo* field = info->FindField(it.key());
                std::string err = field->setFromJson(component, it.value(), context);
                // An empty text means the field was set; the first failure ends the whole build.
                if (!err.empty()) {
                    error = m_source + ": " + PathOf(built, index) + ": " + info->name + "." + it.key() + ": " + err;
                    // No hook has run yet and the root is inactive: the half-built tree is
                    // invisible until it is gone at the end of the frame.
                    Object::Destroy(root);
                    return nullptr;
                }
            }
        }
        // Fields are written directly: what was derived from the node's state is out of date.
        b.node->MarkChanged();
    }
    // A root without an "active" key starts active.
    bool active = m_json.value("active", true);
    root->SetActive(active);  // runs OnCreate of the subtree when it is active in the hierarchy
    return root;
}

}  // namespace engine
