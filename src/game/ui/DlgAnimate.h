// A dialog that enters and leaves with a zoom or a fly motion.
#pragma once

#include <functional>

#include "engine/ui/RectTransform.h"
#include "game/ui/DlgBase.h"
#include "game/ui/UIFunc.h"

namespace VarnelUI {

class DlgAnimate : public DlgBase {
public:
    enum class ANIMATE_TYPE : int32_t { ZOOM = 0, FLY = 1 };

    virtual engine::RectTransform* AnimateBackgroud();
    virtual void PlayEnterAnimate();
    virtual void PlayExitAnimate(std::function<void()> onFinish);

    ANIMATE_TYPE m_animateType = ANIMATE_TYPE::ZOOM;
    float m_animateDuration = 0.4f;
    UIFunc::DIRECTION m_startDirection = UIFunc::DIRECTION::UP;
    UIFunc::DIRECTION m_endDirection = UIFunc::DIRECTION::UP;
};

}  // namespace VarnelUI
