// Closes its dialog when a press lands outside the dialog's panel. Placed on a dialog's root node;
// the panel is m_uiBackground. Runs in every active dialog that carries it, also under later ones.
#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace VarnelUI {

class UIClickOutsideClose : public engine::Component {
public:
    void Init(engine::RectTransform* rtBg, bool bLeftClickClose, bool bRightClickClose);
    void OnFrame() override { ProcessClickClose(); }

    engine::Ref<engine::RectTransform> m_uiBackground;
    bool m_bLeftClose = true;
    bool m_bRightClose = true;

private:
    void ProcessClickClose();
};

}  // namespace VarnelUI
