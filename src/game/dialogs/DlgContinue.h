// A small two-button dialog: continue at normal speed, or close.
#pragma once

#include "game/ui/DlgBase.h"

class DlgContinue : public VarnelUI::DlgBase {
public:
    void OnBnContinue();
    void OnBnClose();
};
