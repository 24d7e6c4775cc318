// The desktop's side of Platform: SDL's per-user folder; files written there are on disk already.
#include <SDL.h>

#include "engine/platform/Platform.h"

namespace engine {

std::string Platform::DefaultDataFolder() {
    std::string folder;
    if (char* pref = SDL_GetPrefPath("Varnel", "Tilvana")) {
        folder = pref;
        SDL_free(pref);
    }
    if (folder.empty()) folder = "./tilvana-data";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void Platform::PersistData() {}

}  // namespace engine
