/*
 * Collects debug texts from the message bus into one growing string and shows it in a label. It
 * listens from OnEnter to OnExit, and once a second OnFrame moves the overlay in front of its
 * siblings.
 */
#include "game/dialogs/DlgDebugInfo.h"

#include "engine/core/Time.h"
#include "game/core/MessageHelper.h"
#include "game/core/MessageName.h"
#include "game/ui/PrefabPathAttribute.h"

TILVANA_REGISTER_CLASS(DlgDebugInfo, VarnelUI::DlgBase, [](engine::ClassBuilder<DlgDebugInfo>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/DlgDebugInfo")).Field("m_textShow", &DlgDebugInfo::m_textShow);
});

void DlgDebugInfo::OnEnter() {
    MessageHelper::AddListener(MessageName::DEBUG_INFO,
                               MessageHandler<std::string>(this, &DlgDebugInfo::OnRecvDebugInfo));
}

void DlgDebugInfo::OnExit() {
    // Names the same object and method as OnEnter; change the two together.
    MessageHelper::RemoveListener(MessageName::DEBUG_INFO,
                                  MessageHandler<std::string>(this, &DlgDebugInfo::OnRecvDebugInfo));
}

void DlgDebugInfo::OnRecvDebugInfo(std::string strInfo) {
    engine::Text* label = m_textShow.Get();
    if (!label || strInfo.empty()) return;
    // Texts are joined without a separator, so a sender that wants a new line must include it.
    m_strInfo += strInfo;
    label->SetText(m_strInfo);
}

void DlgDebugInfo::OnFrame() {
    DlgBase::OnFrame();
    float now = engine::Time::GetTime();
    if (now - m_tmUpdate >= 1.0f) {
        m_tmUpdate = now;
        GetNode()->SetAsLastSibling();
    }
}
