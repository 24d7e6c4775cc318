// A registry of template paths by dialog kind, with a cache of the loaded templates.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/resources/NodeTemplate.h"
#include "engine/scene/Node.h"

namespace VarnelUI {

class UIResourceMgr {
public:
    static UIResourceMgr& Instance();

    // False (and nothing changes) when the kind already has a path.
    bool AddPrefabPath(const std::string& kind, const std::string& path);
    std::shared_ptr<const engine::NodeTemplate> LoadPrefab(const std::string& kind);
    engine::Node* Instantiate(const std::string& kind);
    void Reset();

private:
    std::map<std::string, std::shared_ptr<const engine::NodeTemplate>> m_dictPrefab;
    std::map<std::string, std::string> m_dictPrefabsPath;
};

}  // namespace VarnelUI
