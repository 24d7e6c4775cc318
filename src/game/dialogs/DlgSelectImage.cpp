/*
 * Fills a list with picture entries and starts a round with the one chosen. Each entry is a copy
 * of a template node carrying a UIItemImage, which reports its index upwards to OnSelectImage when
 * it is switched on. Starting turns that index into a resource path and hands it to a new board
 * with the grid size that DlgSelectStage left in GlobalData.
 */
#include "game/dialogs/DlgSelectImage.h"

#include "engine/core/Random.h"
#include "game/app/AppConst.h"
#include "game/app/GlobalData.h"
#include "game/board/DlgCubeArray.h"
#include "game/dialogs/DlgSelectStage.h"
#include "game/dialogs/UIItemImage.h"
#include "game/ui/PrefabPathAttribute.h"
#include "game/ui/UIManager.h"
#include "game/util/GoFunc.h"

TILVANA_REGISTER_CLASS(DlgSelectImage, VarnelUI::DlgBase, [](engine::ClassBuilder<DlgSelectImage>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/DlgSelectImage"))
        .Field("m_perfabImageItem", &DlgSelectImage::m_perfabImageItem)
        .Field("m_groupParent", &DlgSelectImage::m_groupParent)
        .Method("OnBnStartStage", &DlgSelectImage::OnBnStartStage)
        .Method("OnBnBack", &DlgSelectImage::OnBnBack)
        .Method("OnSelectImage", &DlgSelectImage::OnSelectImage);
});

// Index 3 gives "Textures/Image/Image_3"; UIItemImage loads its preview from the same path.
std::string DlgSelectImage::GetImagePath(int index) { return "Textures/Image/Image_" + std::to_string(index); }

std::string DlgSelectImage::GetImagePath() const {
    // Index 0 stands for the random entry and is also the initial choice. Each call then draws
    // again, so two calls may name different pictures.
    if (m_nImageIndex != 0) return GetImagePath(m_nImageIndex);
    return GetImagePath(engine::Random::Range(1, 8));
}

void DlgSelectImage::OnEnter() {
    DlgBase::OnEnter();
    UpdateImageList();
}

void DlgSelectImage::UpdateImageList() {
    engine::Node* item = m_perfabImageItem.Get();
    if (!item) return;
    for (int index = 0; index < AppConst::IMAGE_AMOUNT; ++index) {
        UIItemImage* copy = GoFunc::LoadNode<UIItemImage>(item, m_groupParent.Get());
        if (!copy) continue;
        engine::Node* node = copy->GetNode();
        node->SetLocalPosition({0, 0, 0});
        node->SetLocalScale({1, 1, 1});
        node->SetLocalRotation(0);
        // Makes the copy visible even when the template itself is kept inactive.
        node->SetActive(true);
        copy->SetImageIndex(index);
        // The random entry has no picture of its own and shows a question mark.
        if (index == 0) copy->SetText("?");
    }
}

void DlgSelectImage::OnBnStartStage() {
    if (DlgCubeArray* board = VarnelUI::UIManager::Instance().OpenDialog<DlgCubeArray>())
        board->StartGame(GetImagePath(), GlobalData::nStage);
    CloseDialog();
}

void DlgSelectImage::OnBnBack() {
    VarnelUI::UIManager::Instance().OpenDialog<DlgSelectStage>();
    CloseDialog();
}
