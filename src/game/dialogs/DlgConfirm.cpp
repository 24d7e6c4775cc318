/*
 * Opens a message box, fills it and runs the caller's action once the player answers. The static
 * ShowMessage opens the dialog and hands everything to SetMessage, which lays out the buttons and
 * keeps the two actions until OnBnOK or OnBnClose uses one.
 */
#include "game/dialogs/DlgConfirm.h"

#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/PrefabPathAttribute.h"
#include "game/ui/UIManager.h"

TILVANA_REGISTER_CLASS(DlgConfirm, VarnelUI::DlgBase, [](engine::ClassBuilder<DlgConfirm>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/DlgConfirm"))
        .Field("m_text", &DlgConfirm::m_text)
        .Field("m_bnOK", &DlgConfirm::m_bnOK)
        .Field("m_bnCancel", &DlgConfirm::m_bnCancel)
        .Method("OnBnOK", &DlgConfirm::OnBnOK)
        .Method("OnBnClose", &DlgConfirm::OnBnClose);
});

void DlgConfirm::ShowMessage(const std::string& strMsg) { ShowMessage(strMsg, TYPE::OK, nullptr, nullptr); }

void DlgConfirm::ShowMessage(const std::string& strMsg, TYPE type, Action onBnOK, Action onBnCancel) {
    // When the dialog can't be opened, the message is dropped and neither action runs.
    if (DlgConfirm* dlg = VarnelUI::UIManager::Instance().OpenDialog<DlgConfirm>())
        dlg->SetMessage(strMsg, type, std::move(onBnOK), std::move(onBnCancel));
}

void DlgConfirm::SetMessage(const std::string& strMsg, TYPE type, Action onBnOK, Action onBnCancel) {
    if (engine::Text* text = m_text.Get()) text->SetText(strMsg);
    // With OK alone, Cancel is hidden and OK moves to the bottom centre of its parent. Only its
    // height y is kept from the template.
    if (type == TYPE::OK) {
        if (engine::Button* cancel = m_bnCancel.Get()) cancel->GetNode()->SetActive(false);
        if (engine::Button* ok = m_bnOK.Get())
            if (engine::RectTransform* r = ok->GetNode()->GetRect()) {
                float y = r->GetAnchoredPosition().y;
                r->SetPivot({0.5f, 0.5f});
                r->SetAnchorMin({0.5f, 0});
                r->SetAnchorMax({0.5f, 0});
                r->SetAnchoredPosition({0, y});
            }
    }
    m_onBnOK = std::move(onBnOK);
    m_onBnCancel = std::move(onBnCancel);
}

void DlgConfirm::OnBnOK() {
    Action action = m_onBnOK;  // the box is closed first; the action may open a new one
    CloseDialog();
    if (action) action();
}

void DlgConfirm::OnBnClose() {
    // Copied before closing for the same reason as in OnBnOK. An empty action just closes the box.
    Action action = m_onBnCancel;
    CloseDialog();
    if (action) action();
}
