/*
 * Plays one clip at a time through the mixer function table, remembering the channel it was given.
 * Play, Stop and SetVolume rely on IsPlaying to tell whether that channel still carries this clip.
 */
#include "engine/audio/AudioSource.h"

#include <SDL_mixer.h>

#include <algorithm>

#include "engine/audio/Mixer.h"

namespace engine {

TILVANA_REGISTER_CLASS(AudioSource, void, [](ClassBuilder<AudioSource>&) {});

namespace {
// Adding 0.5 rounds to nearest: 0.7 gives 89.6 + 0.5, truncated to 90 of 128.
int ToMixVolume(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }
}  // namespace

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::SetVolume(float volume) {
    m_fVolume = std::clamp(volume, 0.0f, 1.0f);
    if (IsPlaying()) LoadedMixer()->Volume(m_nChannel, ToMixVolume(m_fVolume));
}

void AudioSource::Play() {
    // Stopping comes before the checks, so a Play that returns early still ends the previous
    // sound.
    Stop();
    if (!m_clip || !m_clip->GetChunk() || !AudioDevice::IsOpen() || !IsEnabled()) return;
    m_nChannel = LoadedMixer()->PlayChannel(-1, m_clip->GetChunk(), m_bLoop ? -1 : 0);
    if (m_nChannel >= 0) LoadedMixer()->Volume(m_nChannel, ToMixVolume(m_fVolume));
}

void AudioSource::Stop() {
    if (IsPlaying()) LoadedMixer()->HaltChannel(m_nChannel);
    m_nChannel = -1;
}

bool AudioSource::IsPlaying() const {
    if (m_nChannel < 0 || !AudioDevice::IsOpen() || !m_clip) return false;
    // The mixer may reuse a finished channel for another sound, so the chunk must match too.
    return LoadedMixer()->Playing(m_nChannel) != 0 && LoadedMixer()->GetChunk(m_nChannel) == m_clip->GetChunk();
}

}  // namespace engine
