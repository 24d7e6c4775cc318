#include "game/dialogs/DlgSelectStage.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "game/app/GlobalData.h"
#include "game/board/DlgCubeArray.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/dialogs/DlgSelectImage.h"
#include "game/ui/PrefabPathAttribute.h"
#include "game/ui/UIManager.h"

TILVANA_REGISTER_CLASS(DlgSelectStage, VarnelUI::DlgBase, [](engine::ClassBuilder<DlgSelectStage>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/DlgSelectStage"))
        .Method("OnBnStartStage", &DlgSelectStage::OnBnStartStage)
        .Method("OnBnBack", &DlgSelectStage::OnBnBack)
        .Method("OnSelectStage3", &DlgSelectStage::OnSelectStage3)
        .Method("OnSelectStage4", &DlgSelectStage::OnSelectStage4)
        .Method("OnSelectStage5", &DlgSelectStage::OnSelectStage5)
        .Method("OnSelectStage6", &DlgSelectStage::OnSelectStage6)
        .Method("OnSelectStage7", &DlgSelectStage::OnSelectStage7)
        .Method("OnSelectStage8", &DlgSelectStage::OnSelectStage8);
});

std::string DlgSelectStage::GetRandomPicture() { return DlgSelectImage::GetImagePath(engine::Random::Range(1, 8)); }

void DlgSelectStage::OnBnStartStage() {
    m_nStage = std::clamp(m_nStage, 3, 8);
    GlobalData::nStage = m_nStage;
    auto& ui = VarnelUI::UIManager::Instance();
    if (m_nStage >= 5) {
        ui.OpenDialog<DlgSelectImage>();
    } else if (DlgCubeArray* board = ui.OpenDialog<DlgCubeArray>()) {
        board->StartGame(GetRandomPicture(), m_nStage);
    }
    CloseDialog();
}

void DlgSelectStage::OnBnBack() {
    VarnelUI::UIManager::Instance().OpenDialog<DlgMainMenu>();
    CloseDialog();
}
