/*
 * Shows the result of a finished round and leads on from it. On entry the texts are filled from
 * GlobalData, the stored best score and the board dialog, which is still looked up as the source
 * of moves, hints and the relaxed mode. The screenshot is then loaded in the background and its
 * thumbnail appears only when a texture arrives. Restart and continue close this screen and act on
 * the board, while menu opens on top of it.
 */
#include "game/dialogs/DlgGameEndShow.h"

#include <filesystem>

#include "engine/render/Sprite.h"
#include "engine/ui/Outline.h"
#include "game/app/AppConst.h"
#include "game/app/GlobalData.h"
#include "game/board/BoardLogic.h"
#include "game/board/DlgCubeArray.h"
#include "game/data/StringDataMgr.h"
#include "game/data/UserDataMgr.h"
#include "game/dialogs/DlgMenu.h"
#include "game/platform/AndroidFunc.h"
#include "game/platform/TextureFunc.h"
#include "game/ui/PrefabPathAttribute.h"
#include "game/ui/UIManager.h"
#include "game/util/StringFormat.h"

TILVANA_REGISTER_CLASS(DlgGameEndShow, VarnelUI::DlgBase, [](engine::ClassBuilder<DlgGameEndShow>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/DlgGameEndShow"))
        .Field("m_textScore", &DlgGameEndShow::m_textScore)
        .Field("m_textHighestScore", &DlgGameEndShow::m_textHighestScore)
        .Field("m_textStats", &DlgGameEndShow::m_textStats)
        .Field("m_trSucessImage", &DlgGameEndShow::m_trSucessImage)
        .Field("m_imageShare", &DlgGameEndShow::m_imageShare)
        .Method("OnBnRestart", &DlgGameEndShow::OnBnRestart)
        .Method("OnBnMenu", &DlgGameEndShow::OnBnMenu)
        .Method("OnBnContinue", &DlgGameEndShow::OnBnContinue)
        .Method("OnBnShare", &DlgGameEndShow::OnBnShare);
});

namespace {
// The frame is the parent node of the thumbnail image, so hiding it hides the picture as well.
// Null when the image reference is empty.
engine::Node* ThumbFrame(const engine::Ref<engine::Image>& thumb) {
    engine::Image* image = thumb.Get();
    return image ? image->GetNode()->GetParent() : nullptr;
}
}  // namespace

void DlgGameEndShow::OnEnter() {
    DlgBase::OnEnter();
    // The scores come first because UpdateScore hides the thumbnail frame, which
    // OnScreenShotLoaded shows again.
    UpdateScore();
    LoadScreenShotImage();
}

void DlgGameEndShow::UpdateScore() {
    engine::Text* score = m_textScore.Get();
    engine::Text* best = m_textHighestScore.Get();
    // Both labels are needed; without either one the badge, the frame and the statistics are left
    // as they are too.
    if (!score || !best) return;
    if (engine::Node* badge = m_trSucessImage.Get()) badge->SetActive(GlobalData::bSuccess);
    if (engine::Node* frame = ThumbFrame(m_imageShare)) frame->SetActive(false);
    const DlgCubeArray* board = VarnelUI::UIManager::Instance().GetDialog<DlgCubeArray>();
    if (engine::Text* stats = m_textStats.Get())
        stats->SetText(board ? StringFormat(StringDataMgr::GetString(StringDataMgr::DlgGameOverMoves),
                                            board->GetMoveCount(), board->GetHintCount())
                             : std::string());
    // A relaxed round shows the time used in place of the score and a fixed text in place of the
    // best score. Without a board the code falls through to the ordinary score texts.
    if (board && board->IsRelaxed()) {
        score->SetText(StringFormat(StringDataMgr::GetString(StringDataMgr::DlgGameOverTime),
                                    BoardLogic::FormatClock(board->GetTimeUsed())));
        best->SetText(StringDataMgr::GetString(StringDataMgr::DlgGameOverRelaxed));
        return;
    }
    score->SetText(StringFormat(StringDataMgr::GetString(StringDataMgr::DlgGameOverScore), GlobalData::Score));
    best->SetText(
        StringFormat(StringDataMgr::GetString(StringDataMgr::DlgGameOverHighScore), UserDataMgr::GetHighestScore()));
}

void DlgGameEndShow::LoadScreenShotImage() {
    // The callback may run after this dialog is gone, so it holds a Ref and asks it for the dialog
    // again instead of capturing this.
    engine::Ref<DlgGameEndShow> self(this);
    TextureFunc::LoadExternTextureAsync(
        AppConst::ScreenShotPath(),
        [self](std::shared_ptr<engine::Texture> texture) {
            if (DlgGameEndShow* dlg = self.Get()) dlg->OnScreenShotLoaded(std::move(texture));
        },
        5);
}

void DlgGameEndShow::OnScreenShotLoaded(std::shared_ptr<engine::Texture> texture) {
    engine::Image* thumb = m_imageShare.Get();
    engine::Node* frame = ThumbFrame(m_imageShare);
    // A failed load arrives as a null texture and leaves the frame hidden.
    if (!thumb || !frame || !texture) return;
    float width = static_cast<float>(texture->GetWidth());
    // The thumbnail shows the bottom of the portrait capture, 1.33 times as high as wide; a
    // shorter capture is cut to its own height.
    float height = std::min(width * 1.33f, static_cast<float>(texture->GetHeight()));
    // A 1080 x 1920 capture gives a rectangle 1080 wide and 1436.4 high, while a 1080 x 1200 one
    // keeps its full height of 1200.
    auto sprite = engine::Sprite::Create(texture, engine::Rect{0, 0, width, height}, {0, 0});
    if (!sprite) return;
    frame->SetActive(true);
    thumb->SetSprite(sprite);
    ShowShareIconEdgeEffect(true);
}

// The outline on the thumbnail and the image on its frame are switched in opposite ways: true
// turns the frame image on and the outline off. A missing component is skipped without affecting
// the other.
void DlgGameEndShow::ShowShareIconEdgeEffect(bool bShow) {
    engine::Image* thumb = m_imageShare.Get();
    engine::Node* frame = ThumbFrame(m_imageShare);
    if (!thumb || !frame) return;
    if (auto* outline = thumb->GetNode()->GetComponent<engine::Outline>()) outline->SetEnabled(!bShow);
    if (auto* edge = frame->GetComponent<engine::Image>()) edge->SetEnabled(bShow);
}

void DlgGameEndShow::OnBnRestart() {
    CloseDialog();
    auto& ui = VarnelUI::UIManager::Instance();
    DlgCubeArray* board = ui.GetDialog<DlgCubeArray>();
    if (!board) return;  // nothing to restart
    // Picture and size are copied out before the old board is closed, because the new board needs
    // them and the old pointer must not be used after that.
    std::string picture = board->m_curtPicPath;
    int size = board->GetGridSize();
    ui.CloseDlg<DlgCubeArray>();
    if (DlgCubeArray* fresh = ui.OpenDialog<DlgCubeArray>()) fresh->StartGame(picture, size);
}

// This screen stays open beneath the menu; DlgMenu::OnBnMainMenu closes it if the player goes back
// to the title.
void DlgGameEndShow::OnBnMenu() { VarnelUI::UIManager::Instance().OpenDialog<DlgMenu>(); }

void DlgGameEndShow::OnBnContinue() {
    CloseDialog();
    DlgCubeArray* board = VarnelUI::UIManager::Instance().GetDialog<DlgCubeArray>();
    if (!board) return;
    // After a success the same board moves on to its next level; otherwise the round goes on where
    // it stopped.
    if (GlobalData::bSuccess) board->StartNextLevel();
    else board->ContinueGame();
}

void DlgGameEndShow::OnBnShare() {
    std::error_code ec;
    // Nothing is shared until a screenshot exists on disk. With the error code a failed file check
    // counts as false instead of throwing.
    if (!std::filesystem::exists(AppConst::ScreenShotPath(), ec)) return;
    std::string content = StringFormat(StringDataMgr::GetString(StringDataMgr::MsgShareScore), GlobalData::Score) +
                          "\n" + AppConst::AppUrl();
    AndroidFunc::Instance()->ShareContent(StringDataMgr::GetString(StringDataMgr::AppName), content, "");
}
