// Node templates: a stored node hierarchy in JSON, validated as a whole before anything is built.
//
//   { "name": "Panel", "active": true,
//     "rect": { "anchorMin": [0,0], "anchorMax": [1,1], "pivot": [0.5,0.5],
//               "anchoredPosition": [0,0], "sizeDelta": [0,0] },
//     "scale": [1,1,1],
//     "components": [ { "type": "Image", "color": "#203040" },
//                     { "type": "DlgMenu", "m_toggleDisableSound": "@Body/Sound" } ],
//     "children": [ ... ] }
//
// References to other nodes of the template are paths from its root: "@" is the root itself,
// "@Body/Sound" a node below it. Component fields are the registered fields of each class.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Node;

class NodeTemplate {
public:
    // Deepest nesting of objects and arrays a template's text may have (a node below its parent
    // takes two: the "children" array and the node's object).
    static constexpr int MAX_DEPTH = 256;

    // Parses and validates; nullptr with `error` = "<source>: <node path>: <reason>" on the first fault.
    static std::shared_ptr<const NodeTemplate> Parse(const std::string& text, const std::string& source,
                                                     std::string& error);

    // Builds the hierarchy under `parent` (the scene's top level when null): nodes and components
    // first, then fields (so references resolve), then OnCreate. nullptr with `error` when a field
    // cannot be set; nothing of a failed build stays in the scene.
    Node* Instantiate(Node* parent, std::string& error) const;

    const std::string& GetSource() const { return m_source; }
    const nlohmann::json& GetJson() const { return m_json; }

private:
    nlohmann::json m_json;
    std::string m_source;
};

}  // namespace engine
