// Keeps its node (a camera's) on a target's world x and y, clamped to [m_minPos, m_maxPos], with
// no smoothing; the node keeps its own z. A minimum above its maximum wins.
#pragma once

#include <limits>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

class CameraFollow : public engine::Component {
public:
    void OnFrame() override;

    void SetTarget(engine::Node* node) { m_target = engine::Ref<engine::Node>(node); }
    void SetMinPos(engine::Vec2 pos) { m_minPos = pos; }
    void SetMaxPos(engine::Vec2 pos) { m_maxPos = pos; }

    engine::Ref<engine::Node> m_target;
    engine::Vec2 m_minPos{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    engine::Vec2 m_maxPos{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
};
