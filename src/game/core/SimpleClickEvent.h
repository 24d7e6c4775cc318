// Fires a callback when the primary button goes down within `m_radius` screen pixels of the
// node's position on screen, as the main camera projects it. There is no UI test and no ray, so
// anything drawn over the node does not block the click.
#pragma once

#include "engine/core/Callback.h"
#include "engine/scene/Component.h"

class SimpleClickEvent : public engine::Component {
public:
    void OnFrame() override;
    void OnLButtonDown();

    float m_radius = 100;
    engine::Callback<> onClickEvent;
};
