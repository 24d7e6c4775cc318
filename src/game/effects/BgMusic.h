// One looping music track: play, stop, volume, an on/off switch and a stepped fade-out.
#pragma once

#include "engine/audio/AudioSource.h"
#include "game/core/MonoSingleton.h"

class BgMusic : public MonoSingleton<BgMusic> {
public:
    void OnFrame() override;

    void Enable(bool bEnable, bool bAutoPlay);
    void SetVolume(float fVolume);
    void Play();
    void FadeOut(float fadeoutTime);
    void Stop();

    engine::Ref<engine::AudioSource> m_audio;
    bool m_bFadeoutProcess = false;
    float m_fFadeoutTime = 0;
    float m_fFadeoutBegin = 0;
    float m_fVolume = 1;
    bool m_bEnable = true;
    float m_fVolumeScale = 1;
    float m_fFadeTemp = 0;
};
