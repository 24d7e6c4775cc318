/*
 * Hands out one shared table of SDL2_image functions, filled and initialised on first use under a
 * mutex. Loading and initialising have separate flags because QuitSdlImage ends only the
 * initialisation: the table stays filled, and the next SdlImage call just runs Init again.
 */
#include "engine/render/SdlImage.h"

#include <mutex>

#ifndef __EMSCRIPTEN__
#include "engine/platform/SharedLibrary.h"
#endif

namespace engine {

namespace {

// A picture's pixels may be read again on any thread (textures decode again from their bytes).
std::mutex s_mutex;
SdlImageApi s_api;
bool s_bLoaded = false;
bool s_bInitialised = false;

#ifndef __EMSCRIPTEN__
bool LoadLibrary(std::string& error) {
    SharedLibrary lib("SDL2_image");
    if (!lib.Open({"libSDL2_image-2.0.so.0", "libSDL2_image.so"}, error)) return false;
    lib.Find(s_api.Init, "IMG_Init");
    lib.Find(s_api.Quit, "IMG_Quit");
    lib.Find(s_api.Load_RW, "IMG_Load_RW");
    if (!lib.Keep(error)) {
        // Some pointers may already be set, so the table is emptied rather than left half filled.
        s_api = {};
        return false;
    }
    return true;
}
#else
bool LoadLibrary(std::string&) {
    s_api = {&::IMG_Init, &::IMG_Quit, &::IMG_Load_RW};
    return true;
}
#endif

}  // namespace

const SdlImageApi* SdlImage(std::string& error) {
    std::lock_guard<std::mutex> lock(s_mutex);
    // A failure is not remembered: the flag stays false and the next call tries to load again.
    if (!s_bLoaded) s_bLoaded = LoadLibrary(error);
    if (!s_bLoaded) return nullptr;
    if (!s_bInitialised) {
        s_api.Init(IMG_INIT_PNG | IMG_INIT_JPG);
        s_bInitialised = true;
    }
    return &s_api;
}

void QuitSdlImage() {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_bInitialised) return;
    s_api.Quit();
    s_bInitialised = false;
}

}  // namespace engine
