#include "engine/audio/Mixer.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <type_traits>

namespace engine {

namespace {

MixerApi s_api;
bool s_bLoaded = false;

#ifndef __EMSCRIPTEN__
bool LoadLibrary(std::string& error) {
    void* lib = nullptr;
    for (const char* name : {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"})
        if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!lib) {
        error = std::string("cannot load SDL2_mixer: ") + dlerror();
        return false;
    }
    bool bAll = true;
    auto find = [&](auto& fn, const char* symbol) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, symbol));
        bAll = bAll && fn;
    };
    find(s_api.OpenAudio, "Mix_OpenAudio");
    find(s_api.CloseAudio, "Mix_CloseAudio");
    find(s_api.Init, "Mix_Init");
    find(s_api.Quit, "Mix_Quit");
    find(s_api.AllocateChannels, "Mix_AllocateChannels");
    find(s_api.QuerySpec, "Mix_QuerySpec");
    find(s_api.HaltChannel, "Mix_HaltChannel");
    find(s_api.GetChunk, "Mix_GetChunk");
    find(s_api.FreeChunk, "Mix_FreeChunk");
    find(s_api.LoadWAV, "Mix_LoadWAV");
    find(s_api.PlayChannel, "Mix_PlayChannel");
    find(s_api.Volume, "Mix_Volume");
    find(s_api.Playing, "Mix_Playing");
    if (!bAll) {
        s_api = {};
        dlclose(lib);
        error = "SDL2_mixer lacks a function this game uses";
        return false;
    }
    return true;  // stays loaded for the process
}
#else
bool LoadLibrary(std::string&) {
    s_api = {&::Mix_OpenAudio, &::Mix_CloseAudio,   &::Mix_Init,  &::Mix_Quit,        &::Mix_AllocateChannels,
             &::Mix_QuerySpec, &::Mix_HaltChannel,  &::Mix_GetChunk, &::Mix_FreeChunk, &::Mix_LoadWAV,
             &::Mix_PlayChannel, &::Mix_Volume, &::Mix_Playing};
    return true;
}
#endif

}  // namespace

const MixerApi* Mixer(std::string& error) {
    if (!s_bLoaded) s_bLoaded = LoadLibrary(error);
    return s_bLoaded ? &s_api : nullptr;
}

const MixerApi* LoadedMixer() { return s_bLoaded ? &s_api : nullptr; }

}  // namespace engine
