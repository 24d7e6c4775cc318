// Plays the click sound when its control is clicked, whatever the player's sound setting.
#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/EventSystem.h"

class UIClickEffect : public engine::Component, public engine::IPointerClickHandler {
public:
    void OnPointerClick(const engine::PointerEventData& data) override;
};
