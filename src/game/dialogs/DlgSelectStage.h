// Grid size selection, 3 x 3 to 8 x 8.
#pragma once

#include <string>

#include "game/ui/DlgBase.h"

class DlgSelectStage : public VarnelUI::DlgBase {
public:
    void OnBnStartStage();
    void OnBnBack();
    void OnSelectStage3(bool bSelect) { Select(bSelect, 3); }
    void OnSelectStage4(bool bSelect) { Select(bSelect, 4); }
    void OnSelectStage5(bool bSelect) { Select(bSelect, 5); }
    void OnSelectStage6(bool bSelect) { Select(bSelect, 6); }
    void OnSelectStage7(bool bSelect) { Select(bSelect, 7); }
    void OnSelectStage8(bool bSelect) { Select(bSelect, 8); }
    static std::string GetRandomPicture();

    int32_t m_nStage = 0;

private:
    void Select(bool bSelect, int n) {
        if (bSelect) m_nStage = n;
    }
};
