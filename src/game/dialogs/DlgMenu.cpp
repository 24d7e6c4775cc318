/*
 * Lets the player change the two settings and leave the round, and passes the leaderboard, share,
 * rate and follow buttons to the platform classes. UpdateUI copies the settings into the toggles
 * on entry, and the toggle handlers write changes back through UserDataMgr, which saves them. A
 * flag keeps these two directions apart.
 */
#include "game/dialogs/DlgMenu.h"

#include "engine/resources/Config.h"
#include "game/app/AppConst.h"
#include "game/board/DlgCubeArray.h"
#include "game/data/StringDataMgr.h"
#include "game/data/UserDataMgr.h"
#include "game/dialogs/DlgGameEndShow.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/platform/AndroidFunc.h"
#include "game/platform/ScoreRank.h"
#include "game/ui/PrefabPathAttribute.h"
#include "game/ui/UIManager.h"

TILVANA_REGISTER_CLASS(DlgMenu, VarnelUI::DlgBase, [](engine::ClassBuilder<DlgMenu>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/DlgMenu"))
        .Field("m_toggleDisableSound", &DlgMenu::m_toggleDisableSound)
        .Field("m_toggleNumbers", &DlgMenu::m_toggleNumbers)
        .Method("OnBnMainMenu", &DlgMenu::OnBnMainMenu)
        .Method("OnBnLeaderboard", &DlgMenu::OnBnLeaderboard)
        .Method("OnBnShare", &DlgMenu::OnBnShare)
        .Method("OnBnRateUs", &DlgMenu::OnBnRateUs)
        .Method("OnBnFollowUs", &DlgMenu::OnBnFollowUs)
        .Method("OnToggleSound", &DlgMenu::OnToggleSound)
        .Method("OnToggleNumbers", &DlgMenu::OnToggleNumbers);
});

void DlgMenu::OnEnter() {
    DlgBase::OnEnter();
    UpdateUI();
}

void DlgMenu::OnExit() { DlgBase::OnExit(); }

void DlgMenu::UpdateUI() {
    // While the flag is up both toggle handlers return at once, so a change made here by SetIsOn
    // is not taken for the player's choice and written back.
    m_bUpdateUI = true;
    // This toggle means sound off, so the setting is inverted here and again in OnToggleSound:
    // sound enabled shows as an unticked toggle, and ticking it stores false.
    if (engine::Toggle* toggle = m_toggleDisableSound.Get()) toggle->SetIsOn(!UserDataMgr::Instance().IsSoundEnable());
    if (engine::Toggle* toggle = m_toggleNumbers.Get()) toggle->SetIsOn(UserDataMgr::Instance().IsShowNumbers());
    m_bUpdateUI = false;
}

void DlgMenu::OnToggleSound(bool bOn) {
    if (m_bUpdateUI) return;
    UserDataMgr::Instance().SetIsSoundEnable(!bOn);
}

void DlgMenu::OnToggleNumbers(bool bOn) {
    if (m_bUpdateUI) return;
    UserDataMgr::Instance().SetShowNumbers(bOn);
    // A round under the menu shows the change at once.
    if (DlgCubeArray* board = VarnelUI::UIManager::Instance().GetDialog<DlgCubeArray>()) board->ShowCubeNumbers(bOn);
}

// Closes the board and any end screen, opens the title and closes this menu last.
void DlgMenu::OnBnMainMenu() {
    auto& ui = VarnelUI::UIManager::Instance();
    ui.CloseDlg<DlgCubeArray>();
    // The round is abandoned: the pause menu and an end screen below it go too, so a later round
    // end opens a fresh end screen with its scores.
    ui.CloseDlg<DlgGameEndShow>();
    ui.OpenDialog<DlgMainMenu>();
    CloseDialog();
}

void DlgMenu::OnBnLeaderboard() { ScoreRank::Instance().ShowRank(); }

void DlgMenu::OnBnShare() {
    std::string title = StringDataMgr::GetString(StringDataMgr::AppName);
    std::string content = StringDataMgr::GetString(StringDataMgr::MsgShareTitle) + "\n" + AppConst::AppUrl();
    AndroidFunc::Instance()->ShareContent(title, content, "");
}

void DlgMenu::OnBnRateUs() {
    // The second argument is the package name used when the configuration has no entry.
    AndroidFunc::Instance()->OpenAppMarketPage(engine::Config::GetString("PackageName", "com.varnelgame.tilvana"));
}

void DlgMenu::OnBnFollowUs() {
    AndroidFunc::Instance()->OpenFacebookPage(engine::Config::GetString("Social.FacebookPageId"),
                                              engine::Config::GetString("Social.FacebookPageUrl"));
}
