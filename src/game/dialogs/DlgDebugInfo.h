// An overlay that prints the diagnostic texts sent over the message bus while it is open.
#pragma once

#include <string>

#include "engine/ui/Text.h"
#include "game/ui/DlgBase.h"

class DlgDebugInfo : public VarnelUI::DlgBase {
public:
    void OnEnter() override;
    void OnExit() override;
    void OnFrame() override;
    void OnRecvDebugInfo(std::string strInfo);

    engine::Ref<engine::Text> m_textShow;
    std::string m_strInfo;
    float m_tmUpdate = 0;
};
