#include "game/ui/UIResourceMgr.h"

#include "engine/core/EngineLog.h"
#include "engine/resources/Resources.h"

namespace VarnelUI {

UIResourceMgr& UIResourceMgr::Instance() {
    static UIResourceMgr instance;
    return instance;
}

bool UIResourceMgr::AddPrefabPath(const std::string& kind, const std::string& path) {
    return m_dictPrefabsPath.emplace(kind, path).second;
}

std::shared_ptr<const engine::NodeTemplate> UIResourceMgr::LoadPrefab(const std::string& kind) {
    if (auto it = m_dictPrefab.find(kind); it != m_dictPrefab.end()) return it->second;
    auto path = m_dictPrefabsPath.find(kind);
    if (path == m_dictPrefabsPath.end()) {
        engine::EngineLog::Error(kind + " get asset failed!");
        return nullptr;
    }
    // Cached also when missing, so a missing resource is not looked for again until Reset. The
    // caller tells a missing template in its own words.
    std::string error;
    auto loaded = engine::Resources::FindTemplate(path->second, error);
    m_dictPrefab[kind] = loaded;
    return loaded;
}

engine::Node* UIResourceMgr::Instantiate(const std::string& kind) {
    auto prefab = LoadPrefab(kind);
    if (!prefab) return nullptr;
    std::string error;
    return prefab->Instantiate(nullptr, error);
}

void UIResourceMgr::Reset() {
    m_dictPrefab.clear();
    m_dictPrefabsPath.clear();
}

}  // namespace VarnelUI
