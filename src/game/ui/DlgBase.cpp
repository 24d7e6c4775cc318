/*
 * Gives dialogs their shared behaviour: moving in front of their siblings when something inside
 * them is selected, finding a child node by name, and passing show and close requests to
 * UIManager. The requests carry the dialog's type, not the object.
 */
#include "game/ui/DlgBase.h"

#include <typeindex>

#include "engine/ui/EventSystem.h"
#include "game/ui/UIManager.h"

namespace VarnelUI {

TILVANA_REGISTER_CLASS(DlgBase, void, [](engine::ClassBuilder<DlgBase>& c) {
    c.Field("m_dontDestroy", &DlgBase::m_dontDestroy)
        .Field("IsSetTopWhenClicked", &DlgBase::IsSetTopWhenClicked)
        .Method("CloseDialog", &DlgBase::CloseDialog);
});

void DlgBase::OnFrame() {
    if (IsSetTopWhenClicked) CheckSetTop();
}

void DlgBase::CheckSetTop() {
    engine::EventSystem* events = engine::EventSystem::Current();
    engine::Node* selected = events ? events->GetCurrentSelectedGameObject() : nullptr;
    // Only a change of selection counts. The new node is remembered even when it lies outside this
    // dialog, so selecting a node here, then one elsewhere, then the first again raises the dialog
    // twice; an empty selection leaves the remembered node as it is.
    if (!selected || selected == m_objLastSelected.Get()) return;
    m_objLastSelected = engine::Ref<engine::Node>(selected);
    engine::Node* self = GetNode();
    if (self && (selected == self || self->IsAncestorOf(selected))) self->SetAsLastSibling();
}

engine::Node* DlgBase::GetTransformByInfo(const std::string& info) {
    engine::Node* self = GetNode();
    if (!self) return nullptr;
    if (engine::Node* found = self->Find(info); found && found != self) return found;
    if (self->GetName() == info) return self;
    struct Walk {
        static engine::Node* Find(engine::Node* node, const std::string& name) {
            for (int i = 0; i < node->GetChildCount(); ++i) {
                engine::Node* child = node->GetChild(i);
                // An inactive child is passed over with its whole subtree. The walk goes depth
                // first, so a match deep inside the first child wins over a later sibling of that
                // child.
                if (!child->IsActiveSelf()) continue;
                if (child->GetName() == name) return child;
                if (engine::Node* deeper = Find(child, name)) return deeper;
            }
            return nullptr;
        }
    };
    return Walk::Find(self, info);
}

void DlgBase::Show(bool bShow) { UIManager::Instance().ShowDlg(typeid(*this), bShow); }

void DlgBase::CloseDialog() { UIManager::Instance().CloseDlg(typeid(*this)); }

}  // namespace VarnelUI
