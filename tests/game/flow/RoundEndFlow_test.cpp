// The end of a round as the player meets it: the capture, the end screen, the invitation or the
// interstitial and their timing, the answers to the invitation, the leaderboard of each size; and
// the motions around the board (picture zoom, tile slides) and the full shuffle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/platform/Platform.h"
#include "game/flow/FlowTestSupport.h"
#include "game/data/UserDataMgr.h"
#include "game/dialogs/DlgConfirm.h"
#include "game/dialogs/DlgGameEndShow.h"

namespace flowtest {

namespace {

using engine::Vec2;

constexpr float FRAME = 1.0f / 60.0f;

std::shared_ptr<engine::Texture> LoadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return engine::Png::Decode(bytes, path);
}

float OutCubic(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }
float OutQuad(float t) { return 1 - (1 - t) * (1 - t); }

class RoundEndTest : public FlowBoardFixture {
protected:
    // Mean difference per colour channel between the capture on disk and the screen as it is now.
    double CaptureDifferenceFromScreen() {
        auto shot = LoadPng(AppConst::ScreenShotPath());
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        if (!shot || !ReadScreen(rgba, width, height) || shot->GetWidth() != width || shot->GetHeight() != height)
            return 1e9;
        double sum = 0;
        int count = 0;
        for (int y = 0; y < height; y += 8)
            for (int x = 0; x < width; x += 8) {
                const engine::Color32 a = shot->GetPixel(x, y);
                const uint8_t* b = rgba.data() + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
                sum += std::abs(a.r - b[0]) + std::abs(a.g - b[1]) + std::abs(a.b - b[2]);
                count += 3;
            }
        return sum / count;
    }

    // Wins a 4 x 4 round; the game clock when its end screen opened.
    float WinAndWaitForTheEndScreen() {
        StartBoard(4, 400);
        EXPECT_TRUE(m_board->SetBoard(TopRowTurned(4)));
        Step();
        WinningDrag();
        EXPECT_EQ(Dialog<DlgGameEndShow>(), nullptr) << "the end screen waits for the slides";
        return StepUntil([&] { return Dialog<DlgGameEndShow>() != nullptr; }, 1.0f);
    }
};

}  // namespace

// The capture shows the board alone: taken before the end screen is opened over it, and without a
// message box that was open over the board when the round ended.
TEST_F(RoundEndTest, TheCaptureIsTakenBeforeTheEndScreenOpens) {
    struct Case {
        const char* name;
        bool bWin;
        bool bUnderMessageBox;
    };
    const Case cases[] = {{"won", true, false}, {"lost", false, false}, {"lost under a message box", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(AppConst::ScreenShotPath());
        if (c.bWin) {
            WinAndWaitForTheEndScreen();
        } else {
            StartBoard(3, 300);
            if (c.bUnderMessageBox) DlgConfirm::ShowMessage("Are you sure to quit the game?");
            RunOutOfTime();
        }
        ASSERT_NE(Dialog<DlgGameEndShow>(), nullptr);
        ASSERT_TRUE(std::filesystem::exists(AppConst::ScreenShotPath()));
        Step();
        const double withEndScreen = CaptureDifferenceFromScreen();
        VarnelUI::UIManager::Instance().CloseDlg<DlgGameEndShow>();
        VarnelUI::UIManager::Instance().CloseDlg<DlgConfirm>();
        Step();
        const double boardAlone = CaptureDifferenceFromScreen();
        EXPECT_LT(boardAlone, 1.0) << "the capture differs from the board it should show";
        EXPECT_GT(withEndScreen, boardAlone + 5) << "the end screen should not be in the capture";
    }
}

TEST_F(RoundEndTest, TheInterstitialFollowsAWinsEndScreenAfterSixTenthsOfASecond) {
    MakeAdReady();
    const float fEndScreen = WinAndWaitForTheEndScreen();
    ASSERT_NE(Dialog<DlgGameEndShow>(), nullptr);
    EXPECT_EQ(AdsShown(*m_ads), 0u);
    const float fShown = StepUntil([&] { return AdsShown(*m_ads) > 0; }, 3.0f);
    ASSERT_EQ(AdsShown(*m_ads), 1u);
    EXPECT_NEAR(fShown - fEndScreen, 0.6f, 1.5f * FRAME);
    EXPECT_EQ(Dialog<DlgConfirm>(), nullptr) << "a won round never invites";
    StepSeconds(1.0f);
    EXPECT_EQ(AdsShown(*m_ads), 1u);
}

// After a loss the policy chooses: the invitation 0.6 s after the end screen (recorded as shown
// when it shows), or else the interstitial at that time.
TEST_F(RoundEndTest, ALossInvitesOrShowsTheInterstitialAfterSixTenthsOfASecondAsThePolicySays) {
    struct Case {
        const char* name;
        bool bInvite;
    };
    for (const Case c : {Case{"policy invites", true}, Case{"policy declines", false}}) {
        SCOPED_TRACE(c.name);
        MakeAdReady();
        const std::size_t nAdsBefore = AdsShown(*m_ads);
        SetSharePolicy(c.bInvite);
        const int nPopsBefore = PopShareCondition::Instance().GetRecord().nLastPopTimesCount;
        StartBoard(3, 300);
        RunOutOfTime();
        ASSERT_NE(Dialog<DlgGameEndShow>(), nullptr);
        const float fEndScreen = engine::Time::GetTime();
        EXPECT_EQ(PopShareCondition::Instance().GetRecord().nLastPopTimesCount, nPopsBefore);
        const float fNext =
            StepUntil([&] { return Dialog<DlgConfirm>() != nullptr || AdsShown(*m_ads) > nAdsBefore; }, 3.0f);
        EXPECT_NEAR(fNext - fEndScreen, 0.6f, 1.5f * FRAME);
        DlgConfirm* invitation = Dialog<DlgConfirm>();
        EXPECT_EQ(invitation != nullptr, c.bInvite);
        EXPECT_EQ(AdsShown(*m_ads), nAdsBefore + (c.bInvite ? 0u : 1u));
        EXPECT_EQ(PopShareCondition::Instance().GetRecord().nLastPopTimesCount, nPopsBefore + (c.bInvite ? 1 : 0));
        if (invitation) {
            EXPECT_EQ(invitation->m_text->GetText(), "Do you want to share this game and ask friends for help?");
            EXPECT_TRUE(invitation->m_bnCancel->GetNode()->IsActiveInHierarchy());
        }
        StepSeconds(1.0f);
        EXPECT_EQ(AdsShown(*m_ads), nAdsBefore + (c.bInvite ? 0u : 1u)) << "one of the two, never both";
        VarnelUI::UIManager::Instance().CloseDlg<DlgConfirm>();
        VarnelUI::UIManager::Instance().CloseDlg<DlgGameEndShow>();
        Step();
    }
}

// The invitation's answers, tapped: Cancel brings the interstitial at once; OK shares the help
// text with the address and no picture, and counts the share.
TEST_F(RoundEndTest, TheInvitationsCancelShowsTheInterstitialAndOkSharesTheHelpText) {
    struct Case {
        const char* name;
        const char* button;
    };
    for (const Case c : {Case{"cancel", "Panel/Cancel"}, Case{"ok", "Panel/OK"}}) {
        SCOPED_TRACE(c.name);
        MakeAdReady();
        const std::size_t nAdsBefore = AdsShown(*m_ads);
        SetSharePolicy(true);
        m_bridge->ClearRecords();
        StartBoard(3, 300);
        RunOutOfTime();
        StepUntil([&] { return Dialog<DlgConfirm>() != nullptr; }, 2.0f);
        DlgConfirm* invitation = Dialog<DlgConfirm>();
        ASSERT_NE(invitation, nullptr);
        Step();
        engine::Node* button = invitation->GetNode()->Find(c.button);
        ASSERT_NE(button, nullptr);
        const int nSharesBefore = PopShareCondition::Instance().GetRecord().nShareTimesCount;
        Tap(m_canvas->CanvasToScreen(button->GetRect()->GetWorldRect().Center()));
        EXPECT_EQ(Dialog<DlgConfirm>(), nullptr);
        const bool bOk = std::string(c.name) == "ok";
        EXPECT_EQ(AdsShown(*m_ads), nAdsBefore + (bOk ? 0u : 1u));
        const auto shares = BridgeCalls(*m_bridge, "ShareContent");
        if (bOk) {
            ASSERT_EQ(shares.size(), 1u);
            EXPECT_EQ(shares[0], (std::vector<std::string>{"Tilvana",
                                                           "This jigsaw game is too difficult. Can anyone help me "
                                                           "with the jigsaw game?\n" +
                                                               AppConst::AppUrl(),
                                                           ""}));
            EXPECT_FALSE(AppConst::AppUrl().empty());
        } else {
            EXPECT_TRUE(shares.empty());
        }
        EXPECT_EQ(PopShareCondition::Instance().GetRecord().nShareTimesCount, nSharesBefore + (bOk ? 1 : 0));
        VarnelUI::UIManager::Instance().CloseDlg<DlgGameEndShow>();
        Step();
    }
}

// Every finished round is reported once, to the leaderboard of its own size.
TEST_F(RoundEndTest, EachGridSizeReportsToItsOwnLeaderboard) {
    for (int n = 3; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const std::size_t nBefore = m_ranks->GetReports().size();
        StartBoard(n, 60.0f * n);  // whole-unit cells: the one-cell drag lands exactly
        ASSERT_TRUE(m_board->SetBoard(TopRowTurned(n)));
        Step();
        WinningDrag();
        ASSERT_TRUE(GlobalData::bSuccess);
        ASSERT_EQ(m_ranks->GetReports().size(), nBefore + 1);
        EXPECT_EQ(m_ranks->GetReports().back().strLeaderboardId, "board-" + std::to_string(n));
        EXPECT_EQ(m_ranks->GetReports().back().nScore, GlobalData::Score);
        StepSeconds(0.2f);
        VarnelUI::UIManager::Instance().CloseDlg<DlgGameEndShow>();
        Step();
    }
    // A lost round goes to its size's board too.
    StartBoard(5, 480);
    RunOutOfTime();
    EXPECT_EQ(m_ranks->GetReports().back().strLeaderboardId, "board-5");
    EXPECT_EQ(m_ranks->GetReports().back().nScore, GlobalData::Score);
}

// The end screen as it opens after a win and after a loss: the badge, the score line and the
// best-score line in both languages.
TEST_F(RoundEndTest, EndScreenShowsTheBadgeOnlyAfterAWinAndTheScoreLines) {
    struct Case {
        const char* language;
        bool bWin;
        int nBestBefore;
        const char* scoreFormat;
        const char* bestPrefix;
    };
    const Case cases[] = {
        {"en", true, 0, "{0}", "Highest Score:"},
        {"en", false, 3000, "{0}", "Highest Score:"},
        {"zh-Hans", true, 0, "{0} 分", "最高分："},
        {"zh-Hans", false, 0, "{0} 分", "最高分："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.bWin ? " won" : " lost"));
        engine::Platform::SetLanguageTag(c.language);
        engine::PlayerPrefs::SetInt(UserDataMgr::HighestScore, c.nBestBefore);
        if (c.bWin) {
            WinAndWaitForTheEndScreen();
        } else {
            StartBoard(3, 300);
            RunOutOfTime();
        }
        DlgGameEndShow* end = Dialog<DlgGameEndShow>();
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(GlobalData::bSuccess, c.bWin);
        EXPECT_EQ(end->m_trSucessImage->IsActiveSelf(), c.bWin);
        std::string score = c.scoreFormat;
        score.replace(score.find("{0}"), 3, std::to_string(GlobalData::Score));
        EXPECT_EQ(end->m_textScore->GetText(), score);
        const int nBest = std::max(c.nBestBefore, GlobalData::Score);
        EXPECT_EQ(end->m_textHighestScore->GetText(), c.bestPrefix + std::to_string(nBest));
        VarnelUI::UIManager::Instance().CloseDlg<DlgGameEndShow>();
        VarnelUI::UIManager::Instance().CloseDlg<DlgConfirm>();
        Step();
    }
    engine::Platform::SetLanguageTag("en");
}

// The thumbnail: the bottom of the capture, as wide as it and 1.33 times as high, pivot at its
// bottom-left corner; its frame appears once it has loaded, with the highlight edge on.
TEST_F(RoundEndTest, ThumbnailIsTheBottomOfTheCaptureInPortraitProportions) {
    WinAndWaitForTheEndScreen();
    DlgGameEndShow* end = Dialog<DlgGameEndShow>();
    ASSERT_NE(end, nullptr);
    engine::Image* thumb = end->m_imageShare.Get();
    ASSERT_NE(thumb, nullptr);
    engine::Node* frame = thumb->GetNode()->GetParent();
    StepUntil([&] { return frame->IsActiveSelf(); }, 2.0f);
    ASSERT_TRUE(frame->IsActiveSelf());
    ASSERT_NE(thumb->GetSprite(), nullptr);
    const engine::Rect rect = thumb->GetSprite()->GetRect();
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, 720);
    EXPECT_FLOAT_EQ(rect.height, 720 * 1.33f);
    EXPECT_EQ(thumb->GetSprite()->GetPivot(), (Vec2{0, 0}));
    EXPECT_TRUE(frame->GetComponent<engine::Image>()->IsEnabled());
    if (auto* outline = thumb->GetNode()->GetComponent<engine::Outline>()) {
        EXPECT_FALSE(outline->IsEnabled());
    }
}

// Share on the end screen: the score text with the address once a capture exists; nothing at all
// while there is none on disk.
TEST_F(RoundEndTest, EndScreenShareSendsTheScoreTextOnlyWhenACaptureExists) {
    WinAndWaitForTheEndScreen();
    DlgGameEndShow* end = Dialog<DlgGameEndShow>();
    ASSERT_NE(end, nullptr);
    Step();
    engine::Node* share = end->GetNode()->Find("Panel/Share");
    ASSERT_NE(share, nullptr);
    const Vec2 at = m_canvas->CanvasToScreen(share->GetRect()->GetWorldRect().Center());

    std::filesystem::remove(AppConst::ScreenShotPath());
    m_bridge->ClearRecords();
    Tap(at);
    EXPECT_TRUE(BridgeCalls(*m_bridge, "ShareContent").empty());

    std::ofstream(AppConst::ScreenShotPath()) << "x";
    Tap(at);
    const auto shares = BridgeCalls(*m_bridge, "ShareContent");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0], (std::vector<std::string>{"Tilvana",
                                                   "OMG! I scored " + std::to_string(GlobalData::Score) +
                                                       " points in Tilvana! Can you beat my score?\n" +
                                                       AppConst::AppUrl(),
                                                   ""}));
}

// The reference picture zooms over 0.4 s on the OutCubic curve, from wherever it is.
TEST_F(RoundEndTest, PictureZoomTakesFourTenthsOfASecondOnOutCubic) {
    StartBoard(4, 400);
    engine::RectTransform* picture = m_board->GetSrcImageParent();
    ASSERT_NE(picture, nullptr);
    const Vec2 big = picture->GetSizeDelta();
    m_board->ZoomImage(false);
    StepSeconds(1.0f);
    const Vec2 small = picture->GetSizeDelta();
    ASSERT_NE(small, big);
    struct Case {
        bool bZoomIn;
        Vec2 from, to;
    };
    for (const Case& c : {Case{true, small, big}, Case{false, big, small}}) {
        SCOPED_TRACE(c.bZoomIn ? "in" : "out");
        m_board->ZoomImage(c.bZoomIn);
        for (int frame = 1; frame <= 26; ++frame) {
            Step();
            const float t = std::min(1.0f, frame * FRAME / 0.4f);
            const Vec2 want = c.from + (c.to - c.from) * OutCubic(t);
            ASSERT_NEAR(picture->GetSizeDelta().x, want.x, 0.02f * std::abs(c.to.x - c.from.x) + 0.01f) << frame;
            ASSERT_NEAR(picture->GetSizeDelta().y, want.y, 0.02f * std::abs(c.to.y - c.from.y) + 0.01f) << frame;
        }
        EXPECT_EQ(picture->GetSizeDelta(), c.to);
    }
}

// After a release every tile of the line slides into its cell in 0.1 s on the default (OutQuad)
// curve.
TEST_F(RoundEndTest, TilesSlideIntoTheirCellsInATenthOfASecondOnOutQuad) {
    StartBoard(4, 400);
    Step();
    const Vec2 from = CellCentre(1, 1);
    Cube* tile = m_board->GetCube(1, 1);
    ASSERT_NE(tile, nullptr);
    TouchDown(ToScreen(from));
    TouchMove(ToScreen(from + Vec2{30, 0}));  // 0.3 cell to the right, still moving right at release
    TouchUp(ToScreen(from + Vec2{30, 0}));
    if (!m_board->IsAligning()) Step();  // the frame in which the board sees the finger gone
    ASSERT_TRUE(m_board->IsAligning());
    const Vec2 start = tile->GetAnchorPosition();
    // 0.3 cell with the finger still moving right: pulled on to the next cell.
    const engine::Vec3 cell = Cube::GridPos2UIPos({1, 2}, w());
    const Vec2 end{cell.x, cell.y};
    ASSERT_GT(std::abs(end.x - start.x), 10.0f);
    for (int frame = 1; frame <= 7; ++frame) {
        Step();
        const float t = std::min(1.0f, frame * FRAME / 0.1f);
        const float want = start.x + (end.x - start.x) * OutQuad(t);
        EXPECT_NEAR(tile->GetAnchorPosition().x, want, 0.02f * std::abs(end.x - start.x)) << frame;
    }
    EXPECT_EQ(tile->GetAnchorPosition(), end);
    ExpectBoardMatchesScreen("after the slide");
}

// The full random rearrangement really mixes the tiles: a permutation, far from the order it
// started from, with every tile on its cell.
TEST_F(RoundEndTest, IntermingleCubesMixesTheTiles) {
    for (int n : {3, 5, 8}) {
        SCOPED_TRACE(n);
        StartBoard(n, 480);
        ASSERT_TRUE(m_board->SetBoard(BoardLogic::Board::Solved(n)));
        int nAtHomeBefore = 0, nTotal = 0;
        ASSERT_TRUE(BoardLogic::GetRightCubeAmount(m_board->GetBoard(), nAtHomeBefore, nTotal));
        ASSERT_EQ(nAtHomeBefore, n * n);
        m_board->IntermingleCubes();
        int nAtHome = 0;
        ASSERT_TRUE(BoardLogic::GetRightCubeAmount(m_board->GetBoard(), nAtHome, nTotal));
        EXPECT_LE(nAtHome, n * n / 2) << "the tiles barely moved";
        ExpectBoardMatchesScreen("after mixing");
    }
}

}  // namespace flowtest
