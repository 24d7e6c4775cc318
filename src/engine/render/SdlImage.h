// SDL2_image's functions that the engine calls, for the pictures spng does not read (JPEG and the
// other formats). On the desktop the library (and the some 10 it brings) is opened with the first
// such picture instead of being linked: the game's own pictures are PNGs. The browser build links it.
#pragma once

#include <SDL_image.h>

#include <string>

namespace engine {

struct SdlImageApi {
    decltype(&::IMG_Init) Init = nullptr;
    decltype(&::IMG_Quit) Quit = nullptr;
    decltype(&::IMG_Load_RW) Load_RW = nullptr;
};

// The functions, the library opened (and initialised) the first time; nullptr, with the reason in
// `error`, when it cannot be opened (then such pictures are not shown).
const SdlImageApi* SdlImage(std::string& error);
// Shuts the library down if it was opened; the next SdlImage initialises it again.
void QuitSdlImage();

}  // namespace engine
