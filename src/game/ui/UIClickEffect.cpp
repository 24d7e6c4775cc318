/*
 * Asks the shared sound manager for the "Click" sound on a pointer click, doing nothing without a
 * manager.
 */
#include "game/ui/UIClickEffect.h"

#include "game/effects/SoundEffectMgr.h"

TILVANA_REGISTER_CLASS(UIClickEffect, void, [](engine::ClassBuilder<UIClickEffect>&) {});

void UIClickEffect::OnPointerClick(const engine::PointerEventData&) {
    if (SoundEffectMgr* sound = SoundEffectMgr::Instance()) sound->PlaySound("Click");
}
