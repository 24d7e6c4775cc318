// The desktop's side of Platform: SDL's per-user folder; files written there are on disk already.
#include <SDL.h>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"

namespace engine {

std::string Platform::DefaultDataFolder() {
    const AppIdentity& identity = GetIdentity();
    std::string folder;
    if (identity.application.empty()) {
        EngineLog::Error("Platform: no application name was given; the data folder is ./data");
    } else if (char* pref = SDL_GetPrefPath(identity.organisation.c_str(), identity.application.c_str())) {
        folder = pref;
        SDL_free(pref);
    }
    if (folder.empty()) folder = "./data";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void Platform::PersistData() {}

}  // namespace engine
