// The title screen: the game title (English or Chinese) and a pulsing start prompt.
#pragma once

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/DlgBase.h"

class DlgMainMenu : public VarnelUI::DlgBase {
public:
    static constexpr float MAX_VALUE = 1.4f;
    static constexpr float HALF_VALUE = 0.7f;
    static constexpr float MIN_ALPHA = 0.3f;

    void OnEnter() override;
    void OnFrame() override;
    void OnBnStart();
    void UpdateUI();
    void UpdateAlpha();
    static float CalcAlphaValue(float value);

    engine::Ref<engine::Image> m_englishTitle;
    engine::Ref<engine::Image> m_chineseTitle;
    engine::Ref<engine::Text> m_startText;
    float m_timeTemp = 0;
};
