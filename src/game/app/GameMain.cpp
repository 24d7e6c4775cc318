/*
 * Loads the user data and initialises the UI manager before opening the main menu, then starts the
 * score rank, the ad requests and the share record. After that, each frame only watches for the
 * release of Escape, which opens a confirm dialog whose OK leads to the quit request. Texts given
 * to OnIosMsg take a separate path, straight to a DEBUG_INFO broadcast.
 */
#include "game/app/GameMain.h"

#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "game/app/AppConst.h"
#include "game/core/MessageHelper.h"
#include "game/core/MessageName.h"
#include "game/data/StringDataMgr.h"
#include "game/data/UserDataMgr.h"
#include "game/dialogs/DlgConfirm.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/platform/AdmobPlug.h"
#include "game/platform/PopShareCondition.h"
#include "game/platform/ScoreRank.h"
#include "game/ui/UIManager.h"

TILVANA_REGISTER_CLASS(GameMain, void, [](engine::ClassBuilder<GameMain>& c) {
    c.Method("OnOkExit", &GameMain::OnOkExit).Method("OnIosMsg", &GameMain::OnIosMsg);
});

void GameMain::OnCreate() {
    AppConst::IsUseOfficialUrl = false;
    UserDataMgr::Instance().ReadUserData();
    VarnelUI::UIManager::Instance().Init();
    VarnelUI::UIManager::Instance().OpenDialog<DlgMainMenu>();
    ScoreRank::Instance().Init();
    AdmobPlug::Instance()->StartRequestAD();
    PopShareCondition::Instance().LoadRecord();
}

void GameMain::OnFrame() {
    if (!engine::Input::GetKeyUp(engine::KeyCode::Escape)) return;
    std::string text = StringDataMgr::GetString(StringDataMgr::MsgExitGameConfirm);
    // The dialog's callback may run after this component is gone, so it holds a Ref and checks it
    // instead of capturing this.
    engine::Ref<GameMain> self(this);
    DlgConfirm::ShowMessage(
        text, DlgConfirm::TYPE::OK_CANCEL,
        [self] {
            if (GameMain* main = self.Get()) main->OnOkExit();
        },
        nullptr);
}

void GameMain::OnOkExit() { engine::Platform::RequestQuit(0); }

void GameMain::OnIosMsg(std::string msg) { MessageHelper::Broadcast(MessageName::DEBUG_INFO, std::move(msg)); }
