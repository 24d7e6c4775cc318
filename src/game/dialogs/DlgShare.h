// A share panel with one button per social service; the texts are chosen by the device language.
#pragma once

#include <string>

#include "game/ui/DlgBase.h"

class DlgShare : public VarnelUI::DlgBase {
public:
    void OnEnter() override;
    void OnBnWeChatTimeLine() {}
    void OnBnWeChat() {}
    void OnBnFacebook() {}
    void OnBnFBMessager() {}
    void OnBnTwitter() {}
    void OnBnWhatsApp() {}

    std::string m_shareTitle;
    std::string m_shareDesc;
    std::string m_shareUrl;
};
