/*
 * Both buttons close the dialog, but only continue also sets the time scale to 1; closing leaves
 * the game at the speed it had.
 */
#include "game/dialogs/DlgContinue.h"

#include "engine/core/Time.h"
#include "game/ui/PrefabPathAttribute.h"

TILVANA_REGISTER_CLASS(DlgContinue, VarnelUI::DlgBase, [](engine::ClassBuilder<DlgContinue>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/DlgContinue"))
        .Method("OnBnContinue", &DlgContinue::OnBnContinue)
        .Method("OnBnClose", &DlgContinue::OnBnClose);
});

void DlgContinue::OnBnContinue() {
    CloseDialog();
    engine::Time::SetTimeScale(1);
}

void DlgContinue::OnBnClose() { CloseDialog(); }
