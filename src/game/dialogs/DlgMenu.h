// The pause menu: sound switch, tile numbers switch, leaderboard, share, rate, follow, back to the title.
#pragma once

#include "engine/ui/Toggle.h"
#include "game/ui/DlgBase.h"

class DlgMenu : public VarnelUI::DlgBase {
public:
    void OnEnter() override;
    void OnExit() override;
    void UpdateUI();
    void OnBnMainMenu();
    void OnBnLeaderboard();
    void OnBnShare();
    void OnBnRateUs();
    void OnBnFollowUs();
    void OnToggleSound(bool bOn);
    void OnToggleNumbers(bool bOn);

    engine::Ref<engine::Toggle> m_toggleDisableSound;
    engine::Ref<engine::Toggle> m_toggleNumbers;
    bool m_bUpdateUI = false;
};
