/*
 * Polls the primary button each frame and, on a press, measures the pointer's distance from the
 * node's projected position before running the callback through the guard.
 */
#include "game/core/SimpleClickEvent.h"

#include <exception>
#include <string>

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/Node.h"

TILVANA_REGISTER_CLASS(SimpleClickEvent, void, [](engine::ClassBuilder<SimpleClickEvent>& c) {
    c.Field("m_radius", &SimpleClickEvent::m_radius);
});

void SimpleClickEvent::OnFrame() {
    if (engine::Input::GetMouseButtonDown(0)) OnLButtonDown();
}

void SimpleClickEvent::OnLButtonDown() {
    engine::Camera* camera = engine::Camera::GetMain();
    if (!camera || !GetNode()) return;
    const engine::Vec3 onScreen = camera->WorldToScreenPoint(GetNode()->GetPosition());
    const engine::Vec2 pointer = engine::Input::GetMousePosition();
    // A distance equal to the radius still counts: an offset of (60, 80) is 100 long and fires at
    // the default.
    if ((onScreen.XY() - pointer).Length() > m_radius) return;
    if (!onClickEvent.IsValid()) return;
    engine::Guard::Run("SimpleClickEvent: the click callback", [&] { onClickEvent(); });
}
