#include "game/effects/CameraFollow.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

TILVANA_REGISTER_CLASS(CameraFollow, void, [](engine::ClassBuilder<CameraFollow>& c) {
    c.Field("m_target", &CameraFollow::m_target)
        .Field("m_minPos", &CameraFollow::m_minPos)
        .Field("m_maxPos", &CameraFollow::m_maxPos);
});

void CameraFollow::OnFrame() {
    engine::Node* target = m_target.Get();
    engine::Node* self = GetNode();
    if (!target || target->IsDestroyRequested() || !self) return;
    const engine::Vec3 at = target->GetPosition();
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    // Lowered to the maximum first, then raised to the minimum, so the minimum has the last word.
    const float x = std::max(std::min(at.x, m_maxPos.x), m_minPos.x);
    const float y = std::max(std::min(at.y, m_maxPos.y), m_minPos.y);
    self->SetPosition({x, y, self->GetPosition().z});
}
