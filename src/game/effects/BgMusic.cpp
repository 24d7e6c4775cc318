/*
 * Drives one looping audio source and fades it on the game clock. FadeOut records just the start
 * and length of the fade; OnFrame then lowers the volume in steps, stops the source at the end and
 * books its own next frame. Play drops a running fade and puts back m_fVolume, the level that
 * fades start from.
 */
#include "game/effects/BgMusic.h"

#include <algorithm>

#include "engine/core/Time.h"

TILVANA_REGISTER_CLASS(BgMusic, void, [](engine::ClassBuilder<BgMusic>& c) {
    c.Field("m_audio", &BgMusic::m_audio).Field("m_fVolumeScale", &BgMusic::m_fVolumeScale);
});

void BgMusic::Play() {
    if (!m_bEnable) return;
    m_bFadeoutProcess = false;
    if (auto* audio = m_audio.Get()) {
        audio->SetVolume(m_fVolume);
        audio->SetLoop(true);
        audio->Play();
    }
}

void BgMusic::Stop() {
    if (auto* audio = m_audio.Get()) audio->Stop();
}

void BgMusic::SetVolume(float fVolume) {
    m_fVolume = m_fVolumeScale * fVolume;
    if (auto* audio = m_audio.Get()) audio->SetVolume(m_fVolume);
}

void BgMusic::Enable(bool bEnable, bool bAutoPlay) {
    auto* audio = m_audio.Get();
    if (!audio || bEnable == m_bEnable) return;
    // Set before Play is called below, because Play returns at once while m_bEnable is false.
    m_bEnable = bEnable;
    audio->SetEnabled(bEnable);
    if (!bEnable) audio->Stop();
    if (bEnable && bAutoPlay) Play();
}

void BgMusic::FadeOut(float fadeoutTime) {
    auto* audio = m_audio.Get();
    if (!audio || !audio->IsPlaying()) return;
    m_fFadeTemp = 0;
    m_bFadeoutProcess = true;
    m_fFadeoutBegin = engine::Time::GetTime();
    m_fFadeoutTime = fadeoutTime;
    // Also keeps a zero length out of the division in OnFrame.
    if (fadeoutTime < 0.01f) {
        m_bFadeoutProcess = false;
        audio->Stop();
    }
}

void BgMusic::OnFrame() {
    auto* audio = m_audio.Get();
    if (!m_bFadeoutProcess || !audio) return;
    float now = engine::Time::GetTime();
    float elapsed = now - m_fFadeoutBegin;
    if (elapsed > m_fFadeoutTime) {
        audio->SetVolume(m_fVolume);
        audio->Stop();
        m_bFadeoutProcess = false;
        return;
    }
    if (now - m_fFadeTemp >= 0.2f) {
        m_fFadeTemp = now;
        // With m_fVolume 0.8 and a 2 s fade, a step at 0.5 s sets 0.8 * (1 - 0.25) = 0.6.
        float v = m_fVolume * (1 - elapsed / m_fFadeoutTime);
        audio->SetVolume(v < 0 ? 0 : v);
    }
    // The volume steps down every 0.2 s of the fade, also while the screen is still.
    engine::Time::RequestFrameAt(std::min(m_fFadeTemp + 0.2f, m_fFadeoutBegin + m_fFadeoutTime));
}
