/*
 * Prepares the title, description and address for sharing each time the panel is entered. The
 * device language decides: simplified Chinese gets its own description and address, and any other
 * language gets an empty description and the English address.
 */
#include "game/dialogs/DlgShare.h"

#include "engine/platform/Platform.h"
#include "engine/resources/Config.h"
#include "game/ui/PrefabPathAttribute.h"

TILVANA_REGISTER_CLASS(DlgShare, VarnelUI::DlgBase, [](engine::ClassBuilder<DlgShare>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/DlgShare"))
        .Method("OnBnWeChatTimeLine", &DlgShare::OnBnWeChatTimeLine)
        .Method("OnBnWeChat", &DlgShare::OnBnWeChat)
        .Method("OnBnFacebook", &DlgShare::OnBnFacebook)
        .Method("OnBnFBMessager", &DlgShare::OnBnFBMessager)
        .Method("OnBnTwitter", &DlgShare::OnBnTwitter)
        .Method("OnBnWhatsApp", &DlgShare::OnBnWhatsApp);
});

void DlgShare::OnEnter() {
    DlgBase::OnEnter();
    m_shareTitle = "Tilvana";
    if (engine::Platform::GetLanguage() == engine::SystemLanguage::ChineseSimplified) {
        m_shareDesc = "滑动格子完成拼图，跟我一起来吧！";
        m_shareUrl = engine::Config::GetString("Social.ShareUrlChinese");
    } else {
        // Cleared rather than skipped, so a description set on an earlier entry can't remain.
        m_shareDesc.clear();
        m_shareUrl = engine::Config::GetString("Social.ShareUrlEnglish");
    }
}
