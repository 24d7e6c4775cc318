/*
 * Plays each sound on a new node with its own audio source and keeps the source in m_listSource.
 * OnFixedStep sweeps the list once m_fInterval has passed, so GetPlayingCount can still include
 * sounds that have ended.
 */
#include "game/effects/SoundEffectMgr.h"

#include "engine/core/Time.h"
#include "engine/resources/Resources.h"

TILVANA_REGISTER_CLASS(SoundEffectMgr, void, [](engine::ClassBuilder<SoundEffectMgr>& c) {
    c.Field("m_audioParent", &SoundEffectMgr::m_audioParent).Field("m_soundPath", &SoundEffectMgr::m_soundPath);
});

bool SoundEffectMgr::PlaySound(const std::string& strSound) {
    // Being switched off counts as success; false means that the clip, node or source could not be
    // had.
    if (!m_bEnable) return true;
    auto clip = engine::Resources::LoadAudioClip(m_soundPath + "/" + strSound);
    if (!clip) return false;
    engine::Node* node = engine::Node::Create(strSound, m_audioParent.Get());
    if (!node) return false;
    auto* source = node->AddComponent<engine::AudioSource>();
    if (!source) {
        engine::Object::Destroy(node);
        return false;
    }
    source->SetClip(clip);
    source->SetVolume(m_fVolume);
    source->SetLoop(false);
    source->Play();
    m_listSource.emplace_back(source);
    return true;
}

void SoundEffectMgr::OnFixedStep() {
    float now = engine::Time::GetTime();
    if (now - m_fLastTime < m_fInterval) return;
    m_fLastTime = now;
    // Finished sources are gathered first, because erasing from m_listSource while looping over it
    // would invalidate the loop's iterators.
    std::vector<engine::Ref<engine::AudioSource>> finished;
    for (auto& s : m_listSource)
        if (!s || !s->IsPlaying()) finished.push_back(s);
    for (auto& s : finished) {
        std::erase(m_listSource, s);
        if (engine::AudioSource* source = s.Get()) engine::Object::Destroy(source->GetNode());
    }
}
