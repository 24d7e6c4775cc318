/*
 * StartFlash saves the outline's look and notes the game time; each fixed step then works out the
 * colour from the time passed since, and StopFlash puts the saved look back. The outline is looked
 * up once, in OnCreate.
 */
#include "game/effects/UIFlashOutline.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"

TILVANA_REGISTER_CLASS(UIFlashOutline, void, [](engine::ClassBuilder<UIFlashOutline>& c) {
    c.Field("m_flashColor1", &UIFlashOutline::m_flashColor1)
        .Field("m_flashColor2", &UIFlashOutline::m_flashColor2)
        .Field("m_flashOutlineDstn", &UIFlashOutline::m_flashOutlineDstn)
        .Field("m_flashTime", &UIFlashOutline::m_flashTime)
        .Method("StartFlash", &UIFlashOutline::StartFlash)
        .Method("StopFlash", &UIFlashOutline::StopFlash);
});

void UIFlashOutline::OnCreate() { m_outline = engine::Ref<engine::Outline>(GetComponent<engine::Outline>()); }

void UIFlashOutline::StartFlash() {
    engine::Outline* outline = m_outline.Get();
    if (!outline) return;
    m_originalColor = outline->GetEffectColor();
    m_originalDstn = outline->GetEffectDistance();
    m_bStartFlash = true;
    m_tmStartFlash = engine::Time::GetTime();
    outline->SetEffectDistance({m_flashOutlineDstn, m_flashOutlineDstn});
}

void UIFlashOutline::StopFlash() {
    m_bStartFlash = false;
    if (engine::Outline* outline = m_outline.Get()) {
        outline->SetEffectColor(m_originalColor);
        outline->SetEffectDistance(m_originalDstn);
    }
}

void UIFlashOutline::OnFixedStep() {
    engine::Outline* outline = m_outline.Get();
    // A zero period must stop here, since fmod and the divisions below would give no usable
    // number.
    if (!m_bStartFlash || !outline || m_flashTime == 0) return;
    const float a = std::fmod(engine::Time::GetTime() - m_tmStartFlash, m_flashTime);
    const float half = m_flashTime * 0.5f;
    // A triangle wave: with m_flashTime 1, half is 0.5, so a = 0.25 gives t = 0.5, a = 0.5 gives 1
    // and a = 0.75 gives 0.5 again.
    const float t = a <= half ? a / half : (m_flashTime - a) / half;
    outline->SetEffectColor(engine::Lerp(m_flashColor1, m_flashColor2, t));
}
