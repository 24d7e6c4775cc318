/*
 * Opens the SDL_mixer device and ties the lifetime of decoded chunks to clip objects. Both classes
 * share the flags and format values below: a clip loads only while the device is open, and
 * GetLength relies on the format that Open reads back.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/audio/Mixer.h"
#include "engine/core/EngineLog.h"

namespace engine {

namespace {
bool s_open = false;
bool s_bFailed = false;    // opening failed: not tried again until Close
bool s_bLeftOpen = false;  // closed without waiting: the mixer still runs, silent
int s_frequency = 44100;
Uint16 s_format = AUDIO_S16SYS;
int s_channels = 2;
}  // namespace

bool AudioDevice::Open() {
    if (s_open) return true;
    if (s_bFailed) return false;
    // The mixer was not shut down, so taking it up again needs only the flags.
    if (s_bLeftOpen) {
        s_bLeftOpen = false;
        s_open = true;
        return true;
    }
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        EngineLog::Warning(std::string("Audio: no audio device, sound is off: ") + SDL_GetError());
        s_bFailed = true;
        return false;
    }
    std::string why;
    const MixerApi* mix = Mixer(why);
    if (!mix) {
        EngineLog::Warning("Audio: cannot open the mixer, sound is off: " + why);
        s_bFailed = true;
        return false;
    }
    if (mix->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        EngineLog::Warning(std::string("Audio: cannot open the mixer, sound is off: ") + Mix_GetError());
        s_bFailed = true;
        return false;
    }
    LoadedMixer()->Init(MIX_INIT_OGG);
    LoadedMixer()->AllocateChannels(32);
    // The actual output format may differ from the requested one.
    LoadedMixer()->QuerySpec(&s_frequency, &s_format, &s_channels);
    s_open = true;
    return true;
}

void AudioDevice::Close(bool wait) {
    // Comes before the early return: after a failed Open s_open is false, and this reset is what
    // lets the next Open try again.
    s_bFailed = false;
    if (!s_open) return;
    LoadedMixer()->HaltChannel(-1);
    s_open = false;
    if (!wait) {
        s_bLeftOpen = true;
        return;
    }
    LoadedMixer()->CloseAudio();
    LoadedMixer()->Quit();
}

bool AudioDevice::IsOpen() { return s_open; }

AudioClip::~AudioClip() {
    // AllocateChannels(-1) changes nothing and returns the channel count, which bounds the loop.
    if (m_chunk) {
        // A chunk must not be freed while a channel plays it.
        if (s_open)
            for (int ch = 0; ch < LoadedMixer()->AllocateChannels(-1); ++ch)
                if (LoadedMixer()->GetChunk(ch) == m_chunk) LoadedMixer()->HaltChannel(ch);
        LoadedMixer()->FreeChunk(m_chunk);
    }
}

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(const std::string& file) {
    if (!s_open) return nullptr;
    Mix_Chunk* chunk = LoadedMixer()->LoadWAV(file.c_str());
    if (!chunk) {
        EngineLog::Error("Audio: cannot load " + file + ": " + Mix_GetError());
        return nullptr;
    }
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->m_chunk = chunk;
    clip->m_strName = file;
    return clip;
}

float AudioClip::GetLength() const {
    if (!m_chunk) return 0;
    // SDL_mixer converts a chunk to the device format on loading, so alen counts bytes of that
    // format. With 16-bit stereo at 44100 Hz this is 4, and 176400 bytes last 176400 / 4 / 44100 =
    // 1 second.
    int bytesPerSample = (SDL_AUDIO_BITSIZE(s_format) / 8) * s_channels;
    return bytesPerSample > 0 ? static_cast<float>(m_chunk->alen) / bytesPerSample / s_frequency : 0;
}

}  // namespace engine
