/*
 * Chooses between a fly and a zoom by m_animateType and leaves the motion itself to UIFunc.
 * Entering and leaving both move the rectangle given by AnimateBackgroud, which is virtual, so a
 * derived dialog can animate another part than its own node.
 */
#include "game/ui/DlgAnimate.h"

#include "engine/scene/Node.h"

namespace VarnelUI {

TILVANA_REGISTER_CLASS(DlgAnimate, VarnelUI::DlgBase, [](engine::ClassBuilder<DlgAnimate>& c) {
    c.Field("m_animateType", &DlgAnimate::m_animateType)
        .Field("m_animateDuration", &DlgAnimate::m_animateDuration)
        .Field("m_startDirection", &DlgAnimate::m_startDirection)
        .Field("m_endDirection", &DlgAnimate::m_endDirection);
});

engine::RectTransform* DlgAnimate::AnimateBackgroud() { return GetNode() ? GetNode()->GetRect() : nullptr; }

void DlgAnimate::PlayEnterAnimate() {
    engine::RectTransform* r = AnimateBackgroud();
    if (!r) return;
    if (m_animateType == ANIMATE_TYPE::FLY)
        UIFunc::FlyIn(r, m_startDirection, m_animateDuration, nullptr, engine::Ease::OutCubic, nullptr);
    else UIFunc::ZoomIn(r, m_animateDuration, nullptr, engine::Ease::InOutSine);
}

void DlgAnimate::PlayExitAnimate(std::function<void()> onFinish) {
    engine::RectTransform* r = AnimateBackgroud();
    // With no rectangle to move, onFinish runs at once; otherwise a caller that waits for the end
    // of the exit would never be told.
    if (!r) {
        if (onFinish) onFinish();
        return;
    }
    if (m_animateType == ANIMATE_TYPE::FLY)
        UIFunc::FlyOut(r, m_endDirection, m_animateDuration, std::move(onFinish), engine::Ease::InCubic);
    else UIFunc::ZoomOut(r, m_animateDuration, std::move(onFinish), engine::Ease::OutCubic);
}

}  // namespace VarnelUI
