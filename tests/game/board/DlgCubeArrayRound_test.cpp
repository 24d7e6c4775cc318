// The board's round lifecycle: winning and losing releases, the countdown label, continue, next
// level, restart and the tile outlines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/platform/HeadlessBackend.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "engine/services/OverlayBuilder.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "game/app/AppConst.h"
#include "game/app/GlobalData.h"
#include "game/board/BoardTestSupport.h"
#include "game/dialogs/DlgConfirm.h"
#include "game/dialogs/DlgGameEndShow.h"
#include "game/dialogs/DlgMenu.h"
#include "game/platform/PopShareCondition.h"
#include "game/platform/ScreenShot.h"

namespace boardtest {

namespace {

// The PNG at path decoded, or none.
std::shared_ptr<engine::Texture> LoadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return engine::Png::Decode(bytes, path);
}

// A 3 x 3 order with five tiles at home: four tiles turned round a cycle.
BoardLogic::Board FiveOfNineHome() {
    BoardLogic::Board board = BoardLogic::Board::Solved(3);
    board.m_listHome = {1, 2, 3, 0, 4, 5, 6, 7, 8};
    return board;
}

}  // namespace

class RoundFixture : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        GlobalData::bSuccess = false;
        GlobalData::Score = -1;
        std::filesystem::remove(AppConst::ScreenShotPath());
    }

    engine::Text* Label() const { return m_board->GetNode()->Find("Timer/Time")->GetComponent<engine::Text>(); }
    bool LabelIsRed() const { return Label()->GetColor() == engine::Color::Red(); }
    bool LabelIsWhite() const { return Label()->GetColor() == engine::Color::White(); }

    // The top row of TopRowTurned dragged one cell to the right: the winning release.
    void WinningDrag() { DragLine(CellCentre(N() - 1, 0), {w(), 0}); }

    // Runs the countdown out quickly.
    void RunOutOfTime() {
        engine::Time::SetTimeScale(20);
        for (int i = 0; i < 3000 && m_board->IsPlaying(); ++i) Step();
        engine::Time::SetTimeScale(1);
    }

    bool HasScreenShot() const { return std::filesystem::exists(AppConst::ScreenShotPath()); }
};

TEST_F(RoundFixture, WinningReleaseScoresAndEndsTheRoundOnceTheSlidesAreDone) {
    StartBoard(4, 400);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
    StepSeconds(2.3f);
    WinningDrag();

    EXPECT_FALSE(m_board->IsPlaying());
    EXPECT_TRUE(GlobalData::bSuccess);
    const float fLeft = m_board->GetTimeLeft();
    EXPECT_GT(fLeft, 147);
    EXPECT_LT(fLeft, 148);
    EXPECT_EQ(GlobalData::Score, 2000 + 50 * 147);
    EXPECT_EQ(UserDataMgr::GetHighestScore(), GlobalData::Score);
    // The capture waits for the slides, so that it shows every tile in place.
    EXPECT_TRUE(m_board->IsAligning());
    EXPECT_FALSE(HasScreenShot());
    EXPECT_EQ(VarnelUI::UIManager::Instance().GetDialog<DlgGameEndShow>(), nullptr);
    StepSeconds(0.15f);
    ASSERT_TRUE(HasScreenShot());
    EXPECT_NE(VarnelUI::UIManager::Instance().GetDialog<DlgGameEndShow>(), nullptr);
    auto shot = LoadPng(AppConst::ScreenShotPath());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetWidth(), 720);
    EXPECT_EQ(shot->GetHeight(), 1280);
    ExpectBoardMatchesScreen("after the win");

    // The round is over: the countdown stands and drags are not read.
    VarnelUI::UIManager::Instance().CloseDlg<DlgGameEndShow>();
    Step();
    const std::string strShown = Label()->GetText();
    const BoardLogic::Board solved = m_board->GetBoard();
    EXPECT_TRUE(solved.IsSolved());
    DragLine(CellCentre(1, 1), {130, 0});
    StepSeconds(1.0f);
    EXPECT_EQ(m_board->GetTimeLeft(), fLeft);
    EXPECT_EQ(Label()->GetText(), strShown);
    EXPECT_EQ(m_board->GetBoard(), solved);
    ExpectBoardMatchesScreen("after a drag on a finished round");

    // The end screen's continue goes on to the next size.
    DlgGameEndShow* end = VarnelUI::UIManager::Instance().OpenDialog<DlgGameEndShow>();
    ASSERT_NE(end, nullptr);
    end->OnBnContinue();
    EXPECT_EQ(N(), 5);
    EXPECT_TRUE(m_board->IsPlaying());
    EXPECT_EQ(m_board->GetTimeLeft(), 180);
}

TEST_F(RoundFixture, ATapOnABoardAlreadyWholeStillEndsTheRound) {
    StartBoard(3, 300);
    ASSERT_TRUE(m_board->SetBoard(BoardLogic::Board::Solved(3)));
    EXPECT_TRUE(m_board->IsPlaying());  // nothing is tested until a release
    Tap(ToScreen(CellCentre(1, 1)));
    Step();
    EXPECT_FALSE(m_board->IsPlaying());
    EXPECT_TRUE(GlobalData::bSuccess);
    EXPECT_GE(GlobalData::Score, 2000 + 50 * 119);
    EXPECT_TRUE(HasScreenShot());  // no slide to wait for
    EXPECT_NE(VarnelUI::UIManager::Instance().GetDialog<DlgGameEndShow>(), nullptr);
}

TEST_F(RoundFixture, TheMenuOpensOverTheBoardAndTheCountdownRunsOn) {
    StartBoard(3, 300);
    Step();
    const float fBefore = m_board->GetTimeLeft();
    m_board->OnBnMenu();
    EXPECT_NE(VarnelUI::UIManager::Instance().GetDialog<DlgMenu>(), nullptr);
    StepSeconds(1.0f);
    EXPECT_TRUE(m_board->IsPlaying());
    EXPECT_LT(m_board->GetTimeLeft(), fBefore - 0.9f);
}

TEST_F(RoundFixture, TimeOutScoresTheTilesAtHomeAndContinueGivesTheSameBoardAFreshCountdown) {
    StartBoard(3, 300);
    ASSERT_TRUE(m_board->SetBoard(FiveOfNineHome()));
    const int nFailedBefore = PopShareCondition::Instance().GetRecord().nTotalFailedCount;
    RunOutOfTime();
    ASSERT_FALSE(m_board->IsPlaying());
    EXPECT_LT(m_board->GetTimeLeft(), -1);
    EXPECT_FALSE(GlobalData::bSuccess);
    EXPECT_EQ(GlobalData::Score, 555);
    EXPECT_EQ(UserDataMgr::GetHighestScore(), 555);
    EXPECT_TRUE(HasScreenShot());
    DlgGameEndShow* end = VarnelUI::UIManager::Instance().GetDialog<DlgGameEndShow>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(PopShareCondition::Instance().GetRecord().nTotalFailedCount, nFailedBefore + 1);
    EXPECT_EQ(Label()->GetText(), "0");
    EXPECT_TRUE(LabelIsRed());

    // Continue: same tiles, same places, full time again.
    const BoardLogic::Board before = m_board->GetBoard();
    Cube* corner = m_board->GetCube(0, 0);
    end->OnBnContinue();
    EXPECT_TRUE(m_board->IsPlaying());
    EXPECT_EQ(m_board->GetContinueCount(), 1);
    EXPECT_EQ(m_board->GetTimeLeft(), 120);
    Step();  // the label follows in the next frame: 119.98 s left shows 120
    EXPECT_EQ(Label()->GetText(), "120");
    EXPECT_TRUE(LabelIsWhite());
    EXPECT_EQ(m_board->GetBoard(), before);
    EXPECT_EQ(m_board->GetCube(0, 0), corner);
    ExpectBoardMatchesScreen("after continue");

    // A win after a continue took longer than one attempt: between 1000 and 1999.
    VarnelUI::UIManager::Instance().CloseDlg<DlgConfirm>();  // a share invitation, if the policy allowed one
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(3)));
    WinningDrag();
    ASSERT_TRUE(GlobalData::bSuccess);
    const float fLeft = m_board->GetTimeLeft();
    const float fUsed = 120 + (120 - fLeft);
    EXPECT_EQ(GlobalData::Score, 1000 + static_cast<int>(120 * 1000 / fUsed));
    EXPECT_GE(GlobalData::Score, 1000);
    EXPECT_LT(GlobalData::Score, 2000);
    // The best score is what this round scored: higher than the lost one.
    EXPECT_EQ(UserDataMgr::GetHighestScore(), GlobalData::Score);
}

TEST_F(RoundFixture, AWinningReleaseInTheFrameTheTimeRunsOutDoesNotEndTheRoundAgain) {
    StartBoard(3, 300);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(3)));  // six of nine at home: a loss scores 666
    const int nFailedBefore = PopShareCondition::Instance().GetRecord().nTotalFailedCount;
    const Vec2 from = CellCentre(N() - 1, 0);
    TouchDown(ToScreen(from));
    TouchMove(ToScreen(from + Vec2{w(), 0}));
    engine::Time::SetTimeScale(20);
    for (int i = 0; i < 3000 && m_board->GetTimeLeft() > 3; ++i) Step();
    engine::Time::SetTimeScale(1);
    Step();
    const float dt = engine::Time::GetDeltaTime();
    ASSERT_GT(dt, 0);
    // Held until the lift's frame leaves less than one frame before the round ends by time.
    for (int i = 0; i < 3000 && m_board->GetTimeLeft() > -1 + 2 * dt; ++i) Step();
    TouchUp(ToScreen(from + Vec2{w(), 0}));
    ASSERT_TRUE(m_board->IsPlaying());
    Step();  // the countdown ends the round, then the release is read

    EXPECT_FALSE(m_board->IsPlaying());
    EXPECT_TRUE(m_board->GetBoard().IsSolved()) << "the release still snaps its line";
    StepSeconds(1.0f);  // past the slides and the end screen's delays
    EXPECT_FALSE(GlobalData::bSuccess);
    EXPECT_EQ(GlobalData::Score, 666);
    EXPECT_EQ(UserDataMgr::GetHighestScore(), 666);
    EXPECT_EQ(PopShareCondition::Instance().GetRecord().nTotalFailedCount, nFailedBefore + 1);
    EXPECT_NE(VarnelUI::UIManager::Instance().GetDialog<DlgGameEndShow>(), nullptr);
}

TEST_F(RoundFixture, ARoundEndingUnderAnythingCapturesTheBoardAloneAndClosesTheMenu) {
    struct Case {
        const char* name;
        void (*cover)(DlgCubeArray* board);
    };
    const Case cases[] = {
        {"the menu", [](DlgCubeArray* board) { board->OnBnMenu(); }},
        {"the exit question",
         [](DlgCubeArray*) { DlgConfirm::ShowMessage("Quit?", DlgConfirm::TYPE::OK_CANCEL, nullptr, nullptr); }},
        {"an overlay (an ad, the leaderboard)",
         [](DlgCubeArray*) {
             engine::OverlayBuilder::AddBlocker(engine::OverlayBuilder::CreateRoot("TestCover"), engine::Color::Red());
         }},
    };
    auto& ui = VarnelUI::UIManager::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(AppConst::ScreenShotPath());
        StartBoard(3, 300);
        ASSERT_TRUE(m_board->SetBoard(FiveOfNineHome()));
        c.cover(m_board);
        Step(30);  // the cover has flown in
        RunOutOfTime();
        ASSERT_FALSE(m_board->IsPlaying());
        EXPECT_EQ(ui.GetDialog<DlgMenu>(), nullptr);
        EXPECT_NE(ui.GetDialog<DlgGameEndShow>(), nullptr);

        // The saved picture equals the board drawn alone.
        auto shot = LoadPng(AppConst::ScreenShotPath());
        ASSERT_NE(shot, nullptr);
        ui.CloseDlg<DlgGameEndShow>();
        ui.CloseDlg<DlgMenu>();
        ui.CloseDlg<DlgConfirm>();
        if (engine::Node* cover = GetScene().FindNode("TestCover")) engine::Object::Destroy(cover);
        Step();
        auto alone = ScreenShot::GetScreenShot(m_canvas->GetWorldCamera());
        ASSERT_NE(alone, nullptr);
        ASSERT_EQ(alone->GetPixels().size(), shot->GetPixels().size());
        size_t nDiffer = 0;
        for (size_t i = 0; i < shot->GetPixels().size(); ++i) {
            const engine::Color32 x = shot->GetPixels()[i], y = alone->GetPixels()[i];
            nDiffer += x.r != y.r || x.g != y.g || x.b != y.b;
        }
        EXPECT_LT(nDiffer, shot->GetPixels().size() / 200) << "the capture shows more than the board";
    }
}

TEST_F(RoundFixture, CountdownLabelShowsWholeSecondsPlusOneAndTurnsRedAtThirty) {
    StartBoard(3, 300);
    Step();
    EXPECT_EQ(Label()->GetText(), "120");
    EXPECT_TRUE(LabelIsWhite());
    engine::Time::SetTimeScale(10);
    while (m_board->GetTimeLeft() > 33) Step();
    engine::Time::SetTimeScale(1);
    for (int i = 0; i < 400 && Label()->GetText() != "31"; ++i) Step();
    ASSERT_EQ(Label()->GetText(), "31");
    EXPECT_TRUE(LabelIsWhite());
    for (int i = 0; i < 100 && Label()->GetText() != "30"; ++i) Step();
    ASSERT_EQ(Label()->GetText(), "30");
    EXPECT_TRUE(LabelIsRed());
    EXPECT_GT(m_board->GetTimeLeft(), 29);
    EXPECT_LT(m_board->GetTimeLeft(), 30);

    m_board->StartGame(PICTURE, 3);
    Step();
    EXPECT_EQ(Label()->GetText(), "120");
    EXPECT_TRUE(LabelIsWhite());
}

// A still board asks for its next frame by the time its label changes, whatever the kind of round:
// a window resting between frames shows every second of the countdown and of the time used.
TEST_F(RoundFixture, TheTimeLabelAsksForAFrameByItsNextChange) {
    for (const bool bRelaxed : {false, true}) {
        GlobalData::bRelaxed = bRelaxed;
        StartBoard(3, 300);
        StepSeconds(1.5f);  // the board has come in: nothing else moves
        ASSERT_EQ(m_board->IsRelaxed(), bRelaxed);
        const auto& backend = dynamic_cast<engine::HeadlessBackend&>(GetEngine().GetBackend());
        for (int i = 0; i < 90; ++i) {
            Step();
            const float fToChange = bRelaxed ? BoardLogic::SecondsToNextClock(m_board->GetTimeUsed())
                                             : BoardLogic::SecondsToNextTimeShow(m_board->GetTimeLeft());
            ASSERT_NEAR(backend.GetNextFrameDue(), fToChange, 1e-4) << (bRelaxed ? "relaxed" : "timed") << " frame " << i;
        }
    }
    GlobalData::bRelaxed = false;
}

TEST_F(RoundFixture, NextLevelGrowsTheBoardUpToEightAndRestartKeepsSizeAndPicture) {
    struct Case {
        int n;
        int nNext;
        float fTime;
    };
    const Case cases[] = {{3, 4, 150}, {5, 6, 210}, {8, 8, 270}};
    for (const Case& c : cases) {
        StartBoard(c.n, 640, "Textures/Image/Image_3");
        m_board->ContinueGame();
        m_board->StartNextLevel();
        EXPECT_EQ(N(), c.nNext);
        EXPECT_EQ(m_board->GetTimeTotal(), c.fTime);
        EXPECT_EQ(m_board->GetTimeLeft(), c.fTime);
        EXPECT_EQ(m_board->GetContinueCount(), 0);
        EXPECT_EQ(m_board->m_curtPicPath, "Textures/Image/Image_3");
        EXPECT_FALSE(m_board->GetBoard().IsSolved());
        ExpectBoardMatchesScreen("next level from " + std::to_string(c.n));
        Step();
        std::vector<Cube*> listCube;
        m_board->GetCubeParent()->GetNode()->GetComponentsInChildren<Cube>(listCube);
        EXPECT_EQ(listCube.size(), static_cast<size_t>(c.nNext * c.nNext));
    }

    Cube* old = m_board->GetCube(0, 0);
    engine::Ref<Cube> oldRef(old);  // taken while the tile lives; it must read empty once it is gone
    m_board->ContinueGame();
    StepSeconds(0.5f);
    m_board->RestartGame();
    EXPECT_EQ(N(), 8);
    EXPECT_EQ(m_board->m_curtPicPath, "Textures/Image/Image_3");
    EXPECT_EQ(m_board->GetContinueCount(), 0);
    EXPECT_EQ(m_board->GetTimeLeft(), 270);
    EXPECT_TRUE(m_board->IsPlaying());
    EXPECT_NE(m_board->GetCube(0, 0), old);
    Step();
    EXPECT_EQ(oldRef.Get(), nullptr);

    // Restart from the end screen: a fresh board with the same picture and size.
    DlgGameEndShow* end = VarnelUI::UIManager::Instance().OpenDialog<DlgGameEndShow>();
    ASSERT_NE(end, nullptr);
    end->OnBnRestart();
    Step();
    m_board = VarnelUI::UIManager::Instance().GetDialog<DlgCubeArray>();
    ASSERT_NE(m_board, nullptr);
    EXPECT_EQ(N(), 8);
    EXPECT_EQ(m_board->m_curtPicPath, "Textures/Image/Image_3");
    EXPECT_TRUE(m_board->IsPlaying());
    ExpectBoardMatchesScreen("after a restart from the end screen");
}

TEST_F(RoundFixture, OutlinesFadeOnTheTilesOnly) {
    StartBoard(4, 400);
    ASSERT_TRUE(m_board->SetBoard(TopRowTurned(4)));
    TouchDown(ToScreen(CellCentre(1, 1)));
    TouchMove(ToScreen(CellCentre(1, 1) + Vec2{130, 0}));
    Cube* d = m_board->GetCube(1, 3);
    Cube* clone = m_board->GetCloneOf(d);
    ASSERT_NE(clone, nullptr);
    const float fCloneAlpha = clone->GetComponent<engine::Outline>()->GetEffectColor().a;
    const engine::Color rgb = d->GetComponent<engine::Outline>()->GetEffectColor();
    int nFinished = 0;
    engine::StartSequence(m_board, m_board->FadeOutOutline(0.2f, 0.1f, [&] { ++nFinished; }));
    StepSeconds(0.1f);
    const float fMid = d->GetComponent<engine::Outline>()->GetEffectColor().a;
    EXPECT_GT(fMid, 0.2f);
    EXPECT_LT(fMid, 0.8f);
    StepSeconds(0.15f);
    EXPECT_EQ(d->GetComponent<engine::Outline>()->GetEffectColor().a, 0);
    EXPECT_EQ(nFinished, 0);
    StepSeconds(0.1f);
    EXPECT_EQ(nFinished, 1);
    const engine::Color after = d->GetComponent<engine::Outline>()->GetEffectColor();
    EXPECT_EQ(after.r, rgb.r);
    EXPECT_EQ(after.g, rgb.g);
    EXPECT_EQ(after.b, rgb.b);
    EXPECT_EQ(clone->GetComponent<engine::Outline>()->GetEffectColor().a, fCloneAlpha);
    TouchUp(ToScreen(CellCentre(1, 1) + Vec2{130, 0}));
    Step();
}

}  // namespace boardtest
