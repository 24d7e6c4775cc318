// Pulses the outline of a UI graphic between two colours while flashing is on (one period:
// m_flashColor1 -> m_flashColor2 -> m_flashColor1, on the game clock) and gives the outline its
// colour and distance back when flashing stops.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Outline.h"

class UIFlashOutline : public engine::Component {
public:
    void OnCreate() override;
    void OnFixedStep() override;

    void StartFlash();
    void StopFlash();
    bool IsFlashing() const { return m_bStartFlash; }

    // Settings.
    engine::Color m_flashColor1 = engine::Color::White();
    engine::Color m_flashColor2 = engine::Color::Black();
    float m_flashOutlineDstn = 1;
    float m_flashTime = 1;

    engine::Ref<engine::Outline> m_outline;
    engine::Color m_originalColor = engine::Color::White();
    engine::Vec2 m_originalDstn;
    bool m_bStartFlash = false;
    float m_tmStartFlash = 0;
};
