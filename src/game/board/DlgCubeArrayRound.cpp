// The round lifecycle of the board.
//
// Index
//   [Services]    the interstitial and the share bridge
//   [Hooks]       dialog hooks
//   [Start]       start, restart, next level, continue
//   [Countdown]   time left and its label
//   [Success]     success test, score, leaderboard id
//   [End]         won and lost rounds, capture, share invitation, interstitial
//   [Picture]     zoom of the reference picture, menu button, tile outlines
#include <algorithm>

#include "engine/anim/Tween.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/render/Png.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Outline.h"
#include "game/app/AppConst.h"
#include "game/app/GlobalData.h"
#include "game/board/BoardKeyboard.h"
#include "game/board/DlgCubeArray.h"
#include "game/data/SizeResults.h"
#include "game/data/StringDataMgr.h"
#include "game/data/UserDataMgr.h"
#include "game/dialogs/DlgConfirm.h"
#include "game/dialogs/DlgGameEndShow.h"
#include "game/dialogs/DlgMenu.h"
#include "game/platform/AdmobPlug.h"
#include "game/platform/AndroidFunc.h"
#include "game/platform/GPGSIds.h"
#include "game/platform/PopShareCondition.h"
#include "game/platform/ScoreRank.h"
#include "game/platform/ScreenShot.h"
#include "game/ui/UIManager.h"

// ---- [Services] -------------------------------------------------------------------------------

namespace {

void ShowAd() {
    if (AdmobPlug* ads = AdmobPlug::Instance()) ads->ShowAD();
}

void ShareContent(const std::string& strTitle, const std::string& strContent, const std::string& strImagePath) {
    if (AndroidFunc* android = AndroidFunc::Instance()) android->ShareContent(strTitle, strContent, strImagePath);
}

// The help text with the game's address, handed to the share bridge without an image.
void ShareHelp() {
    const std::string strContent = StringDataMgr::GetString(StringDataMgr::MsgShareHelp) + "\n" + AppConst::AppUrl();
    const std::string strTitle = StringDataMgr::GetString(StringDataMgr::AppName);
    ShareContent(strTitle, strContent, "");
    PopShareCondition::Instance().RecordShare();
}

}  // namespace

// ---- [Hooks] ----------------------------------------------------------------------------------

void DlgCubeArray::OnEnter() {
    DlgBase::OnEnter();
    InitCubeRect();
    if (!GetNode()->GetComponent<BoardKeyboard>()) GetNode()->AddComponent<BoardKeyboard>();
}

void DlgCubeArray::OnFrame() {
    if (!m_bPlaying) return;
    ProcessTime();
    UpdateTimeShow();
    ProcessMoveCube();
    ProcessMoves();
}

// ---- [Start] ----------------------------------------------------------------------------------

void DlgCubeArray::ResetDragState() {
    m_bSelectCube = false;
    m_cubeSelect.Reset();
    m_moveDir = MOVE_DIR::NONE;
    m_nAligningCubeCount = 0;
    m_onSlitherCubeFinish = nullptr;
}

void DlgCubeArray::StartGame(const std::string& picturePath, int gridSize) {
    const std::string strPath = picturePath;  // the caller may pass m_curtPicPath itself
    m_curtPicPath = strPath;
    m_bPlaying = true;
    m_nContinueCount = 0;
    m_nGridSize = gridSize;
    m_timeTotal = m_timeLeft = GetTotalTime(m_nGridSize);
    m_bRelaxed = GlobalData::bRelaxed;
    m_bResultRecorded = false;
    // The old tiles go, and with them any drag or slide of the last board, its moves and its hint.
    ResetDragState();
    ResetMoves();
    DestroyCubes();
    CreateCubes(strPath);
    UpsetCubes();
    PrepareSolver();
}

void DlgCubeArray::RestartGame() { StartGame(m_curtPicPath, m_nGridSize); }

void DlgCubeArray::StartNextLevel() { StartGame(m_curtPicPath, std::min(m_nGridSize + 1, 8)); }

void DlgCubeArray::ContinueGame() {
    m_nContinueCount += 1;
    m_bPlaying = true;
    m_timeTotal = m_timeLeft = GetTotalTime(m_nGridSize);
}

// ---- [Countdown] ------------------------------------------------------------------------------

float DlgCubeArray::GetTotalTime(int gridSize) const { return BoardLogic::GetTotalTime(gridSize); }

void DlgCubeArray::ProcessTime() {
    m_fTimeUsed += engine::Time::GetDeltaTime();
    // A relaxed round has no countdown.
    if (m_bRelaxed) {
        engine::Time::RequestFrameIn(BoardLogic::SecondsToNextClock(m_fTimeUsed));
        return;
    }
    m_timeLeft -= engine::Time::GetDeltaTime();
    if (m_timeLeft < -1) {
        OnGameOver();
        m_bPlaying = false;
        return;
    }
    engine::Time::RequestFrameIn(BoardLogic::SecondsToNextTimeShow(m_timeLeft));
}

void DlgCubeArray::UpdateTimeShow() {
    engine::Text* text = m_textTime.Get();
    if (!text) return;
    if (m_bRelaxed) {
        // The time used, as minutes and seconds.
        const std::string strShown = BoardLogic::FormatClock(m_fTimeUsed);
        if (text->GetText() != strShown) text->SetText(strShown);
        text->SetColor(engine::Color::White());
        return;
    }
    const std::optional<BoardLogic::TimeShow> show = BoardLogic::UpdateTimeShow(m_timeLeft);
    if (!show) return;
    text->SetText(std::to_string(show->m_nSeconds));
    text->SetColor(show->m_bRed ? engine::Color::Red() : engine::Color::White());
}

// ---- [Success] --------------------------------------------------------------------------------

bool DlgCubeArray::GetRightCubeAmount(int& retRight, int& retTotal) const {
    return BoardLogic::GetRightCubeAmount(GetBoard(), retRight, retTotal);
}

bool DlgCubeArray::IsGameSuccess() const { return BoardLogic::IsGameSuccess(GetBoard()); }

int DlgCubeArray::CalcFinalScore() const {
    return BoardLogic::CalcFinalScore(GlobalData::bSuccess, m_timeTotal, m_timeLeft, m_nContinueCount, GetBoard());
}

std::string DlgCubeArray::GetLeaderboardId() const {
    if (m_nGridSize >= GPGSIds::MIN_GRID_SIZE && m_nGridSize <= GPGSIds::MAX_GRID_SIZE)
        return GPGSIds::ForGridSize(m_nGridSize);
    return AppConst::LeaderboardId3;
}

void DlgCubeArray::CheckSuccess() {
    m_onSlitherCubeFinish = nullptr;
    // One outcome per round: a release in the frame in which the countdown ended the round still
    // snaps its line, but does not end the round a second time.
    if (!m_bPlaying) return;
    if (!IsGameSuccess()) return;
    m_bPlaying = false;
    GlobalData::bSuccess = true;
    HideHint();
    if (m_bRelaxed) {
        // Without a clock there is no score: neither the best score nor the leaderboards hear of it.
        GlobalData::Score = 0;
    } else {
        GlobalData::Score = CalcFinalScore();
        UserDataMgr::Instance().UpdateHighestScore(GlobalData::Score);
        ScoreRank::Instance().ReportScore(GetLeaderboardId(), GlobalData::Score);
    }
    RecordResult(true);
    const engine::Ref<DlgCubeArray> self(this);
    m_onSlitherCubeFinish = [self] {
        if (DlgCubeArray* board = self.Get()) board->DoSucessDelay();
    };
    // A release that started no slide (a tap on a board already whole) ends the round at once.
    if (m_nAligningCubeCount <= 0) {
        auto onFinish = std::move(m_onSlitherCubeFinish);
        m_onSlitherCubeFinish = nullptr;
        onFinish();
    }
}

// ---- [End] ------------------------------------------------------------------------------------

void DlgCubeArray::DoSucessDelay() {
    CaptureScreen();
    OpenEndScreen();
    engine::StartSequence(this, WaitToShowAD(0.6f));
}

// The end screen stands alone: the menu, if the round ran out under it, goes.
void DlgCubeArray::OpenEndScreen() {
    auto& ui = VarnelUI::UIManager::Instance();
    ui.CloseDlg<DlgMenu>();
    ui.OpenDialog<DlgGameEndShow>();
}

void DlgCubeArray::OnGameOver() {
    GlobalData::bSuccess = false;
    GlobalData::Score = CalcFinalScore();
    UserDataMgr::Instance().UpdateHighestScore(GlobalData::Score);
    ScoreRank::Instance().ReportScore(GetLeaderboardId(), GlobalData::Score);
    HideHint();
    RecordResult(false);
    CaptureScreen();
    OpenEndScreen();
    PopShareCondition::Instance().RecordFailed();
    if (PopShareCondition::Instance().CanPopShare()) engine::StartSequence(this, WaitToShowShareConfirm(0.6f));
    else engine::StartSequence(this, WaitToShowAD(0.6f));
}

void DlgCubeArray::RecordResult(bool bWon) {
    SizeResults::RoundResult result;
    result.m_nGridSize = m_nGridSize;
    result.m_bRelaxed = m_bRelaxed;
    result.m_bWon = bWon;
    // A round continued after a loss was counted as played at that loss.
    result.m_bCountPlayed = !m_bResultRecorded;
    result.m_nScore = GlobalData::Score;
    result.m_nMoves = m_nMoves;
    result.m_fSeconds = m_fTimeUsed;
    m_bResultRecorded = true;
    SizeResults::Instance().Record(result);
}

void DlgCubeArray::CaptureScreen() {
    engine::Canvas* canvas = VarnelUI::UIManager::Instance().GetMainCanvas();
    engine::Camera* camera = canvas ? canvas->GetWorldCamera() : nullptr;
    if (!camera) return;
    // The picture shows the board alone: dialogs above it (the menu, a question) are left out.
    std::vector<engine::Node*> listCovering;
    if (engine::Node* parent = GetNode()->GetParent()) {
        bool bAbove = false;
        for (int i = 0; i < parent->GetChildCount(); ++i) {
            engine::Node* child = parent->GetChild(i);
            if (child == GetNode()) bAbove = true;
            else if (bAbove && child && child->IsActiveSelf()) listCovering.push_back(child);
        }
    }
    for (engine::Node* node : listCovering) node->SetActive(false);
    std::shared_ptr<engine::Texture> texture = ScreenShot::GetScreenShot(camera);
    for (engine::Node* node : listCovering) node->SetActive(true);
    if (!texture) return;
    const std::vector<uint8_t> bytes = engine::Png::Encode(*texture);
    if (!bytes.empty()) engine::Png::WriteFile(AppConst::ScreenShotPath(), bytes);
}

engine::Sequence DlgCubeArray::WaitToShowShareConfirm(float fSeconds) {
    co_await engine::WaitSeconds{fSeconds};
    PopShareCondition::Instance().RecordPopShare();
    // The answers do not need the board: they still work when it has been closed meanwhile.
    DlgConfirm::ShowMessage(
        StringDataMgr::GetString(StringDataMgr::MsgConfirmShare), DlgConfirm::TYPE::OK_CANCEL, [] { ShareHelp(); },
        [] { ShowAd(); });
}

engine::Sequence DlgCubeArray::WaitToShowAD(float fSecond) {
    co_await engine::WaitSeconds{fSecond};
    ShowAd();
}

void DlgCubeArray::OnOkShare() { ShareHelp(); }

void DlgCubeArray::OnCancelShare() { ShowAd(); }

// ---- [Picture] --------------------------------------------------------------------------------

void DlgCubeArray::ZoomImage(bool bZoomIn) {
    engine::RectTransform* rect = m_srcImageParent.Get();
    if (!rect) return;
    engine::Tween::SizeDelta(rect, bZoomIn ? m_imageBigSize : m_imageSmallSize, 0.4f, engine::Ease::OutCubic);
}

// The round goes on under the menu: the countdown keeps running.
void DlgCubeArray::OnBnMenu() { VarnelUI::UIManager::Instance().OpenDialog<DlgMenu>(); }

void DlgCubeArray::SetAllCubeOutlineAlpha(float fAlpha) {
    for (auto& row : m_cubes)
        for (auto& ref : row) {
            Cube* cube = ref.Get();
            engine::Outline* outline = cube ? cube->GetComponent<engine::Outline>() : nullptr;
            if (!outline) continue;
            engine::Color color = outline->GetEffectColor();
            color.a = fAlpha;
            outline->SetEffectColor(color);
        }
}

engine::Sequence DlgCubeArray::FadeOutOutline(float fFadeTime, float fStayTime, std::function<void()> onFinish) {
    const float fStart = engine::Time::GetTime();
    while (true) {
        const float p = engine::Time::GetTime() - fStart;
        if (p > fFadeTime + fStayTime) {
            if (onFinish) onFinish();
            co_return;
        }
        SetAllCubeOutlineAlpha(p >= fFadeTime ? 0.0f : 1.0f - p / fFadeTime);
        co_await engine::NextFrame{};
    }
}
