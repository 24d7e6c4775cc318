// SDL2_mixer's functions that the engine calls. On the desktop the library (and the some 17 it
// brings) is opened with the first sound instead of being linked: most frames of a start never play
// one. The browser build links it in.
#pragma once

#include <SDL_mixer.h>

#include <string>

namespace engine {

struct MixerApi {
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_GetChunk) GetChunk = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_LoadWAV) LoadWAV = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
};

// The functions, the library loaded the first time; nullptr, with the reason in `error`, when it
// cannot be loaded (then there is no sound).
const MixerApi* Mixer(std::string& error);
// The functions once loaded (every call after a successful Mixer); nullptr before.
const MixerApi* LoadedMixer();

}  // namespace engine
