/*
 * Watches for presses each frame and closes the dialog on the same node when one lands outside
 * m_uiBackground. A press is first turned into a screen position, then tested against the panel in
 * canvas units, and last offered to the dialog itself if it implements IClickTarget. Only a press
 * that passes all these tests reaches UIManager.
 */
#include "game/ui/UIClickOutsideClose.h"

#include <typeindex>

#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "game/ui/DlgBase.h"
#include "game/ui/IClickTarget.h"
#include "game/ui/UIManager.h"

namespace VarnelUI {

TILVANA_REGISTER_CLASS(UIClickOutsideClose, void, [](engine::ClassBuilder<UIClickOutsideClose>& c) {
    c.Field("m_uiBackground", &UIClickOutsideClose::m_uiBackground)
        .Field("m_bLeftClose", &UIClickOutsideClose::m_bLeftClose)
        .Field("m_bRightClose", &UIClickOutsideClose::m_bRightClose);
});

namespace {
// A primary press this frame (the left button, or any finger touching down), and where.
bool PrimaryPressed(engine::Vec2& position) {
    if (engine::Input::GetMouseButtonDown(0)) {
        position = engine::Input::GetMousePosition();
        return true;
    }
    // With several fingers, the first one in the list that began this frame gives the position;
    // fingers already held down are ignored.
    for (int i = 0; i < engine::Input::GetTouchCount(); ++i) {
        engine::Touch touch = engine::Input::GetTouch(i);
        if (touch.phase == engine::TouchPhase::Began) {
            position = touch.position;
            return true;
        }
    }
    return false;
}
}  // namespace

void UIClickOutsideClose::Init(engine::RectTransform* rtBg, bool bLeftClickClose, bool bRightClickClose) {
    m_uiBackground = engine::Ref<engine::RectTransform>(rtBg);
    m_bLeftClose = bLeftClickClose;
    m_bRightClose = bRightClickClose;
}

void UIClickOutsideClose::ProcessClickClose() {
    engine::RectTransform* background = m_uiBackground.Get();
    if (!background || background->IsDestroyRequested()) return;
    engine::Vec2 position;
    // m_bLeftClose governs touches as well as the left button. The right button is looked at only
    // when no primary press was taken, so one frame handles one position.
    bool pressed = m_bLeftClose && PrimaryPressed(position);
    if (!pressed && m_bRightClose && engine::Input::GetMouseButtonDown(1)) {
        position = engine::Input::GetMousePosition();
        pressed = true;
    }
    if (!pressed) return;

    // The main canvas maps screen pixels to canvas units; a panel on another canvas uses its own.
    engine::Canvas* canvas = UIManager::Instance().GetMainCanvas();
    if (!canvas) canvas = background->GetNode()->GetComponentInParent<engine::Canvas>();
    if (!canvas) return;
    if (background->GetWorldRect().Contains(canvas->ScreenToCanvas(position))) return;

    DlgBase* dlg = GetComponent<DlgBase>();
    if (!dlg) return;
    // The dialog is asked only about presses outside the panel, and gets raw screen pixels, not
    // the canvas units used just above.
    if (auto* target = dynamic_cast<IClickTarget*>(dlg); target && target->IsClickTarget({position.x, position.y, 0}))
        return;
    // Dereferencing dlg makes typeid yield the run-time class, the key for dialogs opened by their
    // own class; the static type would give DlgBase and match none of them.
    UIManager::Instance().CloseDlg(std::type_index(typeid(*dlg)));
}

}  // namespace VarnelUI
