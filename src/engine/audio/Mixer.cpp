/*
 * Fills one table of SDL_mixer functions, from a shared library on the desktop and from linked
 * symbols in the browser build. Mixer loads the table on demand, while LoadedMixer only hands out
 * what an earlier Mixer call loaded.
 */
#include "engine/audio/Mixer.h"

#ifndef __EMSCRIPTEN__
#include "engine/platform/SharedLibrary.h"
#endif

namespace engine {

namespace {

MixerApi s_api;
bool s_bLoaded = false;

#ifndef __EMSCRIPTEN__
bool LoadLibrary(std::string& error) {
    SharedLibrary lib("SDL2_mixer");
    if (!lib.Open({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}, error)) return false;
    lib.Find(s_api.OpenAudio, "Mix_OpenAudio");
    lib.Find(s_api.CloseAudio, "Mix_CloseAudio");
    lib.Find(s_api.Init, "Mix_Init");
    lib.Find(s_api.Quit, "Mix_Quit");
    lib.Find(s_api.AllocateChannels, "Mix_AllocateChannels");
    lib.Find(s_api.QuerySpec, "Mix_QuerySpec");
    lib.Find(s_api.HaltChannel, "Mix_HaltChannel");
    lib.Find(s_api.GetChunk, "Mix_GetChunk");
    lib.Find(s_api.FreeChunk, "Mix_FreeChunk");
    lib.Find(s_api.LoadWAV, "Mix_LoadWAV");
    lib.Find(s_api.PlayChannel, "Mix_PlayChannel");
    lib.Find(s_api.Volume, "Mix_Volume");
    lib.Find(s_api.Playing, "Mix_Playing");
    // Some pointers may be filled in by now, so a failure clears the whole table.
    if (!lib.Keep(error)) {
        s_api = {};
        return false;
    }
    return true;
}
#else
bool LoadLibrary(std::string&) {
    // The initialiser is positional and must follow the member order of MixerApi; swapping
    // Mix_HaltChannel and Mix_Playing would still compile, as their types match.
    s_api = {&::Mix_OpenAudio, &::Mix_CloseAudio,   &::Mix_Init,  &::Mix_Quit,        &::Mix_AllocateChannels,
             &::Mix_QuerySpec, &::Mix_HaltChannel,  &::Mix_GetChunk, &::Mix_FreeChunk, &::Mix_LoadWAV,
             &::Mix_PlayChannel, &::Mix_Volume, &::Mix_Playing};
    return true;
}
#endif

}  // namespace

const MixerApi* Mixer(std::string& error) {
    // A failed load leaves the flag false, so the next call tries again.
    if (!s_bLoaded) s_bLoaded = LoadLibrary(error);
    return s_bLoaded ? &s_api : nullptr;
}

const MixerApi* LoadedMixer() { return s_bLoaded ? &s_api : nullptr; }

}  // namespace engine
