/*
 * Shows a notice as an overlay tree of its own and counts it down on the unscaled clock. Show
 * builds the tree and leaves the new component in s_current, where the next Show finds the one to
 * replace. OnFrame lowers the time left, asks for the next frame it needs and fades panel and
 * label together, until it destroys the root node that carries the component.
 */
#include "engine/services/NoticeOverlay.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/services/OverlayBuilder.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
Ref<NoticeOverlay> s_current;
// Just below the ad and leaderboard overlays, so a notice never covers their close controls.
constexpr int NOTICE_SORTING_ORDER = OverlayBuilder::SORTING_ORDER - 1;
}  // namespace

NoticeOverlay* NoticeOverlay::Show(const std::string& text, float seconds) {
    // The old notice goes before the new root exists, so it is given up even when CreateRoot then
    // returns null.
    if (NoticeOverlay* old = Current()) Object::Destroy(old->GetNode());
    Node* root = OverlayBuilder::CreateRoot(NODE_NAME, NOTICE_SORTING_ORDER);
    if (!root) return nullptr;
    Node* box = OverlayBuilder::AddCentered(root, "Box", {0, 0}, {600, 110});
    auto* rt = box->GetRect();
    // Moves the anchor from the parent's centre to the middle of its bottom edge. The pivot stays
    // central, so the box spans 145 to 255 units above that edge (200 plus or minus 55).
    rt->SetAnchorMin({0.5f, 0});
    rt->SetAnchorMax({0.5f, 0});
    rt->SetAnchoredPosition({0, 200});
    Image* panel = OverlayBuilder::AddImage(box, "Panel", "Textures/UI/PanelDark", {0, 0}, {600, 110});
    panel->SetRaycastTarget(false);
    Text* label = OverlayBuilder::AddText(box, "Text", text, 30, {0, 0}, {560, 96}, Color::White());
    auto* notice = root->AddComponent<NoticeOverlay>();
    notice->m_strText = text;
    // A negative time counts as zero, which ends the notice at its first OnFrame.
    notice->m_fSecondsLeft = std::max(seconds, 0.0f);
    notice->m_panel = panel;
    notice->m_label = label;
    s_current = notice;
    return notice;
}

NoticeOverlay* NoticeOverlay::Current() {
    // The reference can still lead to a notice whose destruction has been requested; that one
    // counts as gone.
    NoticeOverlay* notice = s_current.Get();
    return notice && !notice->IsDestroyRequested() ? notice : nullptr;
}

void NoticeOverlay::OnFrame() {
    m_fSecondsLeft -= Time::GetUnscaledDeltaTime();
    if (m_fSecondsLeft <= 0) {
        Object::Destroy(GetNode());
        return;
    }
    // Still until its fade begins, then a frame each step of the fade.
    if (m_fSecondsLeft > FADE_SECONDS) Time::RequestFrameInUnscaled(m_fSecondsLeft - FADE_SECONDS);
    else Time::RequestNextFrame();
    // Full until the last FADE_SECONDS, then linear: 0.15 s left of 0.3 gives 0.5.
    float alpha = std::min(1.0f, m_fSecondsLeft / FADE_SECONDS);
    if (Image* panel = m_panel.Get()) {
        Color c = panel->GetColor();
        c.a = alpha;
        panel->SetColor(c);
    }
    if (Text* label = m_label.Get()) {
        Color c = label->GetColor();
        c.a = alpha;
        label->SetColor(c);
    }
}

}  // namespace engine
