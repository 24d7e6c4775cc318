// Grid size selection, 3 x 3 to 8 x 8, with each size's results and the relaxed switch.
#pragma once

#include <string>

#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/ui/DlgBase.h"

class DlgSelectStage : public VarnelUI::DlgBase {
public:
    void OnEnter() override;
    void OnBnStartStage();
    // Rounds started from here on go without the countdown (kept while the game runs).
    void OnToggleRelaxed(bool bOn);
    // The results of the chosen size under the sizes, and each size's best on its button.
    void UpdateResults();
    void OnBnBack();
    void OnSelectStage3(bool bSelect) { Select(bSelect, 3); }
    void OnSelectStage4(bool bSelect) { Select(bSelect, 4); }
    void OnSelectStage5(bool bSelect) { Select(bSelect, 5); }
    void OnSelectStage6(bool bSelect) { Select(bSelect, 6); }
    void OnSelectStage7(bool bSelect) { Select(bSelect, 7); }
    void OnSelectStage8(bool bSelect) { Select(bSelect, 8); }
    static std::string GetRandomPicture();

    int32_t m_nStage = 0;
    engine::Ref<engine::Text> m_textResults;
    engine::Ref<engine::Toggle> m_toggleRelaxed;
    engine::Ref<engine::Text> m_textRelaxed;

private:
    void Select(bool bSelect, int n) {
        if (!bSelect) return;
        m_nStage = n;
        UpdateResults();
    }
    bool m_bUpdateUI = false;
};
