/*
 * Shows the title that fits the language and makes the start prompt pulse. The language is read on
 * entry, and each frame UpdateAlpha advances a counter that CalcAlphaValue turns into the prompt's
 * opacity. Start opens the size selection and closes this screen.
 */
#include "game/dialogs/DlgMainMenu.h"

#include <cmath>

#include "engine/core/Time.h"
#include "game/data/StringDataBase.h"
#include "game/dialogs/DlgSelectStage.h"
#include "game/ui/PrefabPathAttribute.h"
#include "game/ui/UIManager.h"

TILVANA_REGISTER_CLASS(DlgMainMenu, VarnelUI::DlgBase, [](engine::ClassBuilder<DlgMainMenu>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/DlgMainMenu"))
        .Field("m_englishTitle", &DlgMainMenu::m_englishTitle)
        .Field("m_chineseTitle", &DlgMainMenu::m_chineseTitle)
        .Field("m_startText", &DlgMainMenu::m_startText)
        .Method("OnBnStart", &DlgMainMenu::OnBnStart);
});

void DlgMainMenu::OnEnter() { UpdateUI(); }

void DlgMainMenu::OnFrame() {
    DlgBase::OnFrame();
    UpdateAlpha();
}

void DlgMainMenu::UpdateUI() {
    engine::Image* english = m_englishTitle.Get();
    engine::Image* chinese = m_chineseTitle.Get();
    if (!english || !chinese) return;
    bool bChinese = StringDataBase::IsChineseLanguage();
    chinese->GetNode()->SetActive(bChinese);
    english->GetNode()->SetActive(!bChinese);
}

// Folds a growing value into a triangle wave from 0.3 up to 1.0 and back. For example 0.35 gives
// 0.65, 0.7 gives the peak of 1.0, and 1.0 gives 0.7 - 0.3 + 0.3 = 0.7.
float DlgMainMenu::CalcAlphaValue(float value) {
    float p = std::fmod(value, MAX_VALUE);
    float v = p <= HALF_VALUE ? p : HALF_VALUE - (p - HALF_VALUE);
    float alpha = v + MIN_ALPHA;
    return alpha < MIN_ALPHA ? MIN_ALPHA : alpha;
}

void DlgMainMenu::UpdateAlpha() {
    engine::Text* text = m_startText.Get();
    if (!text) return;
    // At 0.8 per second, one full pulse of 1.4 takes 1.75 seconds.
    m_timeTemp += engine::Time::GetDeltaTime() * 0.8f;
    text->SetColor(text->GetColor().WithAlpha(CalcAlphaValue(m_timeTemp)));
}

void DlgMainMenu::OnBnStart() {
    VarnelUI::UIManager::Instance().OpenDialog<DlgSelectStage>();
    CloseDialog();
}
