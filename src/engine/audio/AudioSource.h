// Plays one clip on a mixer channel: volume, loop, play, stop, is playing.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    void OnDestroy() override;
    void SetClip(std::shared_ptr<AudioClip> clip) { m_clip = std::move(clip); }
    const std::shared_ptr<AudioClip>& GetClip() const { return m_clip; }
    void SetVolume(float volume);
    float GetVolume() const { return m_fVolume; }
    void SetLoop(bool loop) { m_bLoop = loop; }
    bool GetLoop() const { return m_bLoop; }
    void Play();  // from the beginning
    void Stop();
    bool IsPlaying() const;

private:
    std::shared_ptr<AudioClip> m_clip;
    float m_fVolume = 1;
    bool m_bLoop = false;
    int m_nChannel = -1;
};

}  // namespace engine
