// Base of every dialog: the hooks the dialog manager calls, the per-frame rule that brings a
// dialog to the front when a control inside it is selected, and close/show shortcuts.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace VarnelUI {

class DlgBase : public engine::Component {
public:
    // Per-frame hook; the base brings the dialog to the front on a new selection inside it.
    void OnFrame() override;
    virtual void OnEnter() {}
    virtual void OnExit() {}
    virtual void OnResume() {}
    // A node of this dialog by child path, else the first active node of that name.
    virtual engine::Node* GetTransformByInfo(const std::string& info);

    void Show(bool bShow);
    void CloseDialog();
    void CheckSetTop();
    bool IsDontDestroy() const { return m_dontDestroy; }

    bool m_dontDestroy = false;
    bool IsSetTopWhenClicked = true;

protected:
    engine::Ref<engine::Node> m_objLastSelected;
};

}  // namespace VarnelUI
