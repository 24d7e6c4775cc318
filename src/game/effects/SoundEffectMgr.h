// One-shot sound effects by name, each on a node of its own; a clean-up pass once a second
// removes the nodes of finished sounds.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "game/core/MonoSingleton.h"

class SoundEffectMgr : public MonoSingleton<SoundEffectMgr> {
public:
    void OnFixedStep() override;

    void Enable(bool bEnable) { m_bEnable = bEnable; }
    void SetVolume(float fVolume) { m_fVolume = fVolume; }
    bool PlaySound(const std::string& strSound);
    std::size_t GetPlayingCount() const { return m_listSource.size(); }

    engine::Ref<engine::Node> m_audioParent;
    std::string m_soundPath = "SoundEffect";
    std::vector<engine::Ref<engine::AudioSource>> m_listSource;
    bool m_bEnable = true;
    float m_fVolume = 1;
    const float m_fInterval = 1;
    float m_fLastTime = 0;
};
