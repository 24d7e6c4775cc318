/*
 * Builds a fresh title scene for each test and drives it with taps. The UI manager and service
 * clients are shared by the whole process, so both are reset before and after each test.
 */
#include "support/TitleFixture.h"

#include "engine/platform/Platform.h"
#include "engine/platform/ScreenCapture.h"
#include "engine/resources/Config.h"
#include "engine/services/ServiceClients.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/app/GlobalData.h"
#include "game/app/StartScene.h"
#include "game/ui/UIManager.h"

namespace testsupport {

using VarnelUI::UIManager;

void TitleFixture::SetUp() {
    HeadlessFixture::SetUp();
    // Service clients (the local leaderboard's file among them) belong to this test's data folder.
    engine::ServiceClients::Reset();
    engine::Platform::SetLanguageTag("en");
    engine::Config::Load();
    UIManager::Instance().Reset();
    // Set before the scene is built, so the size is already chosen when its code first runs.
    GlobalData::nStage = 3;
    StartScene::Build(GetScene());
    Step(2);
}

void TitleFixture::TearDown() {
    UIManager::Instance().Reset();
    HeadlessFixture::TearDown();
    engine::ServiceClients::Reset();
}

engine::Vec2 TitleFixture::ScreenOf(engine::Node* node) {
    engine::Canvas* canvas = UIManager::Instance().GetMainCanvas();
    return canvas->CanvasToScreen(node->GetRect()->GetWorldRect().Center());
}

engine::Node* TitleFixture::Find(VarnelUI::DlgBase* dlg, const std::string& path) {
    return dlg ? dlg->GetNode()->Find(path) : nullptr;
}

void TitleFixture::TapNode(engine::Node* node) {
    // A failed ASSERT leaves only this function: the test is marked failed, but its body carries
    // on after the call. A null from Find ends here.
    ASSERT_NE(node, nullptr);
    Tap(ScreenOf(node));
    Step();
}

void TitleFixture::SaveFrame(const std::string& name) {
    engine::ScreenCapture::SaveLastFrame(std::string(TILVANA_BINARY_DIR) + "/" + name);
}

}  // namespace testsupport
