/*
 * Lets an AutoPlayer play real rounds on a headless engine and checks the outcome from several
 * sides. The fixture builds a fresh title scene for each of its tests; a test then attaches a
 * player and steps frames until it reports that it is done. The player's own round records are
 * compared with the open dialogs, the global round state, the preference file on disk and the
 * pictures it wrote. The last test needs no engine and checks only how options are brought into
 * range.
 */
#include "game/app/AutoPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "engine/resources/Config.h"
#include "engine/scene/Node.h"
#include "engine/services/HouseAdClient.h"
#include "engine/services/ServiceClients.h"
#include "engine/ui/Text.h"
#include "game/app/GlobalData.h"
#include "game/app/StartScene.h"
#include "game/board/DlgCubeArray.h"
#include "game/board/Solver.h"
#include "game/dialogs/DlgGameEndShow.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/ui/UIManager.h"
#include "support/HeadlessFixture.h"
#include "support/TempDir.h"

using namespace engine;
using VarnelUI::UIManager;

namespace {

// A bound on the frames a round may take, far above what any size needs at the test pace.
constexpr int MAX_FRAMES = 40000;
// Faster than a person, still through every phase of a drag.
constexpr float TEST_SPEED = 3.0f;

// A screen of half the canvas size: drags must turn canvas units into pixels at a scale of 0.5.
constexpr int SCREEN_WIDTH = 360;
constexpr int SCREEN_HEIGHT = 640;

class AutoPlayerTest : public testsupport::HeadlessFixture {
protected:
    // The sizes and frame time go into the configuration here, because the constructor runs before
    // SetUp.
    AutoPlayerTest() {
        m_config.headlessWidth = SCREEN_WIDTH;
        m_config.headlessHeight = SCREEN_HEIGHT;
        // A phone's 30 frames a second: fewer frames to draw, and fewer for each phase of a drag.
        m_config.headlessFrameTime = 1.0f / 30.0f;
    }
    void SetUp() override {
        HeadlessFixture::SetUp();
        // Service clients (the local leaderboard's file among them) belong to this test's data folder.
        ServiceClients::Reset();
        Platform::SetLanguageTag("en");
        Config::Load();
        UIManager::Instance().Reset();
        // These are globals of the process, so a size, score or win left by an earlier test would
        // otherwise carry over into this one.
        GlobalData::nStage = 3;
        GlobalData::Score = 0;
        GlobalData::bSuccess = false;
        StartScene::Build(GetScene());
    }
    void TearDown() override {
        UIManager::Instance().Reset();
        HeadlessFixture::TearDown();
        ServiceClients::Reset();
    }

    // Everything else keeps its default. Tests that set no round count expect exactly one record,
    // so they rely on one round being the default.
    AutoPlayer::Options FastOptions(int32_t nSize) {
        AutoPlayer::Options options;
        options.m_nGridSize = nSize;
        options.m_fSpeed = TEST_SPEED;
        return options;
    }
    // Steps until the player has finished its rounds (false when the bound is reached first).
    bool PlayUntilDone(AutoPlayer& player) {
        // The bound turns a stuck player into a failed test instead of an endless one. At 30
        // frames a second, 40000 frames are about 22 minutes of game time.
        for (int i = 0; i < MAX_FRAMES; ++i) {
            Step();
            if (player.IsDone()) return true;
        }
        return false;
    }
    // "HighestScore" as written to the preference file, read back from disk.
    int StoredHighestScore() {
        const std::string path = PlayerPrefs::GetFilePath();
        // Without closing first, the value could come from memory and hide a score that was never
        // saved. The file stays open afterwards for the rest of the test.
        PlayerPrefs::Close();
        EXPECT_TRUE(PlayerPrefs::Open(path));
        // The default of -1 tells a missing key from a stored score of 0.
        return PlayerPrefs::GetInt("HighestScore", -1);
    }
    // A missing dialog, node or component gives an empty text, so the caller's check fails with a
    // message rather than on a null pointer.
    std::string ShownScore() {
        DlgGameEndShow* end = UIManager::Instance().GetDialog<DlgGameEndShow>();
        Node* node = end ? end->GetNode()->Find("Panel/Score") : nullptr;
        Text* text = node ? node->GetComponent<Text>() : nullptr;
        return text ? text->GetText() : "";
    }
};

class AutoPlayerWinTest : public AutoPlayerTest, public ::testing::WithParamInterface<int32_t> {};

}  // namespace

TEST_P(AutoPlayerWinTest, SolvesTheBoardThroughDragsAndReachesTheEndScreen) {
    const int32_t n = GetParam();
    // Declared before the player, so the folder is removed only after the player is gone.
    testsupport::TempDir frames;
    AutoPlayer::Options options = FastOptions(n);
    options.m_nPicture = 3;
    options.m_strFramesOut = frames.Path();
    AutoPlayer player(options);
    player.Attach(GetEngine());
    ASSERT_TRUE(PlayUntilDone(player));

    // This has to stop the test on failure, since the next line reads the first entry.
    ASSERT_EQ(player.GetRounds().size(), 1u);
    const AutoPlayer::RoundRecord& round = player.GetRounds()[0];
    EXPECT_EQ(round.m_nGridSize, n);
    EXPECT_TRUE(round.m_bSuccess);
    EXPECT_GE(round.m_nScore, 2000);
    EXPECT_EQ(round.m_nScore, GlobalData::Score);
    EXPECT_GT(round.m_nDrags, 0);
    EXPECT_GT(round.m_fTimeUsed, 0);
    EXPECT_LT(round.m_fTimeUsed, round.m_fTimeTotal);

    // The board was solved by the drags, and the end screen shows what was stored.
    DlgCubeArray* board = UIManager::Instance().GetDialog<DlgCubeArray>();
    // The board dialog is still open while the end screen shows, which is what lets its final
    // layout be checked.
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetGridSize(), n);
    EXPECT_TRUE(board->GetBoard().IsSolved());
    EXPECT_FALSE(board->IsPlaying());
    EXPECT_EQ(AutoPlayer::DetectScreen(), AutoPlayer::SCREEN::END_SCREEN);
    // The label may hold more than the number, so the score is searched for within it.
    EXPECT_NE(ShownScore().find(std::to_string(round.m_nScore)), std::string::npos) << ShownScore();
    if (n >= 5) {
        EXPECT_EQ(board->m_curtPicPath, "Textures/Image/Image_3");
    }
    // This is the first round in the test's data folder, so its score is also the best one.
    EXPECT_EQ(StoredHighestScore(), round.m_nScore);

    // The frames came at the moments named, in order, each a PNG of the whole screen.
    const std::string size = std::to_string(n) + "x" + std::to_string(n);
    // For size 3 the list becomes 01-title.png, 02-stage.png, 03-board-3x3.png, 04-drag-3x3.png
    // and 05-end-3x3.png. Size 5 has 03-picture.png as well, which moves the later numbers up by
    // one.
    std::vector<std::string> expected = {"title", "stage"};
    if (n >= 5) expected.push_back("picture");
    for (const char* name : {"board-", "drag-", "end-"}) expected.push_back(name + size);
    const std::vector<std::string>& written = player.GetFramesWritten();
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%02d-", static_cast<int>(i + 1));
        EXPECT_EQ(written[i], number + expected[i] + ".png");
        const std::string bytes = testsupport::ReadFile(frames.File(written[i]));
        std::shared_ptr<Texture> image =
            Png::Decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, written[i]);
        ASSERT_NE(image, nullptr) << written[i];
        EXPECT_EQ(image->GetWidth(), SCREEN_WIDTH);
        EXPECT_EQ(image->GetHeight(), SCREEN_HEIGHT);
    }
}

// Size 3 goes from the stage list straight to the board, while 5 passes through the choice of a
// picture, so both sides of the n >= 5 checks are run.
INSTANTIATE_TEST_SUITE_P(Sizes, AutoPlayerWinTest, ::testing::Values(3, 5));

// The second round is one size larger than the first, so a start at 3 must leave records of 3 and
// 4.
TEST_F(AutoPlayerTest, GoesOnToTheNextLevelAndStaysOnTheLastEndScreen) {
    AutoPlayer::Options options = FastOptions(3);
    options.m_nRounds = 2;
    options.m_bQuitWhenDone = true;
    AutoPlayer player(options);
    player.Attach(GetEngine());
    ASSERT_TRUE(PlayUntilDone(player));
    ASSERT_EQ(player.GetRounds().size(), 2u);
    EXPECT_EQ(player.GetRounds()[0].m_nGridSize, 3);
    EXPECT_EQ(player.GetRounds()[1].m_nGridSize, 4);
    EXPECT_TRUE(player.GetRounds()[0].m_bSuccess);
    EXPECT_TRUE(player.GetRounds()[1].m_bSuccess);
    // Quitting is only requested: the test can go on stepping frames, which the next check needs.
    EXPECT_TRUE(Platform::IsQuitRequested());
    // Nothing more is played: the end screen of the second round stays.
    Step(120);
    EXPECT_EQ(player.GetRounds().size(), 2u);
    EXPECT_EQ(AutoPlayer::DetectScreen(), AutoPlayer::SCREEN::END_SCREEN);
    // Either round may have the higher score, and a lower second one must not replace the first.
    const int best = std::max(player.GetRounds()[0].m_nScore, player.GetRounds()[1].m_nScore);
    EXPECT_EQ(StoredHighestScore(), best);
}

TEST_F(AutoPlayerTest, SolvesAgainWhenTheBoardDiffersFromThePlan) {
    AutoPlayer player(FastOptions(3));
    player.Attach(GetEngine());
    // One counter serves both waiting loops, so together they stay within MAX_FRAMES.
    int guard = 0;
    while (player.GetDragCount() < 1 && guard++ < MAX_FRAMES) Step();
    DlgCubeArray* board = UIManager::Instance().GetDialog<DlgCubeArray>();
    ASSERT_NE(board, nullptr);
    while ((board->IsAligning() || board->IsCubeSelected()) && guard++ < MAX_FRAMES) Step();
    // Something else turns a row: the plan no longer fits the board.
    BoardLogic::Board changed = board->GetBoard();
    ASSERT_TRUE(Solver::ApplyMove(changed, {true, 1, 1}));
    ASSERT_TRUE(Solver::ApplyMove(changed, {false, 2, 1}));
    // The two turns could happen to solve the board, which would leave nothing to solve again; a
    // third turn then breaks it up.
    if (changed.IsSolved()) {
        ASSERT_TRUE(Solver::ApplyMove(changed, {true, 0, 1}));
    }
    // The swap waits until no tile is held or sliding. It must succeed, because on the old layout
    // the plan would still fit and the count of new solutions could stay at 0.
    ASSERT_TRUE(board->SetBoard(changed));

    ASSERT_TRUE(PlayUntilDone(player));
    ASSERT_EQ(player.GetRounds().size(), 1u);
    EXPECT_TRUE(player.GetRounds()[0].m_bSuccess);
    EXPECT_GE(player.GetRounds()[0].m_nResolves, 1);
    EXPECT_TRUE(board->GetBoard().IsSolved());
}

TEST_F(AutoPlayerTest, ClosesAnInterstitialFromItsButtonAndPlaysOn) {
    HouseAdClient::Options adOptions;
    // No artificial delay, so the wait below stays short.
    adOptions.nLoadDelayMs = 0;
    HouseAdClient client(adOptions);
    std::shared_ptr<IInterstitialAd> ad = client.CreateInterstitial("house-interstitial");
    int nClosed = 0;
    ad->OnAdClosed.Add(Callback<std::string, AdEventArgs>([&nClosed](std::string, AdEventArgs) { ++nClosed; }));
    ad->LoadAd(AdRequest::Builder().Build());
    // Each try gives the loader both a frame and a millisecond of real time, as game frames alone
    // may pass too quickly for it.
    for (int i = 0; i < 600 && !ad->IsLoaded(); ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ad->IsLoaded());

    AutoPlayer player(FastOptions(3));
    player.Attach(GetEngine());
    ad->Show();  // over the title
    Step();
    // One frame must be enough for the player to notice the ad lying over the title.
    EXPECT_EQ(player.GetScreen(), AutoPlayer::SCREEN::AD);
    ASSERT_TRUE(PlayUntilDone(player));
    // Exactly one: the ad was closed, and no second close was reported.
    EXPECT_EQ(nClosed, 1);
    EXPECT_EQ(GetScene().FindNode(HouseAdClient::OVERLAY_NODE_NAME), nullptr);
    ASSERT_EQ(player.GetRounds().size(), 1u);
    EXPECT_TRUE(player.GetRounds()[0].m_bSuccess);
}

TEST_F(AutoPlayerTest, WatchOnlyWritesTheTitleAndTouchesNothing) {
    testsupport::TempDir frames;
    AutoPlayer::Options options = FastOptions(3);
    options.m_bDriveInput = false;
    // Neither of these two folders exists yet, so the player has to make the whole path.
    options.m_strFramesOut = frames.Path() + "/nested/out";
    AutoPlayer player(options);
    player.Attach(GetEngine());
    // At 30 frames a second this is 8 seconds of game time, during which an undriven game must
    // stay on the title.
    Step(240);
    EXPECT_EQ(AutoPlayer::DetectScreen(), AutoPlayer::SCREEN::TITLE);
    EXPECT_NE(UIManager::Instance().GetDialog<DlgMainMenu>(), nullptr);
    // The whole list is compared, so writing the title again on a later frame would fail too.
    ASSERT_EQ(player.GetFramesWritten(), std::vector<std::string>{"01-title.png"});
    const std::string bytes = testsupport::ReadFile(options.m_strFramesOut + "/01-title.png");
    EXPECT_TRUE(Png::IsPng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
    EXPECT_EQ(player.GetDragCount(), 0);
}

TEST_F(AutoPlayerTest, AnUnwritableFrameFolderLeavesThePlayGoingOn) {
    EngineLog::SetEchoToStderr(false);
    testsupport::TempDir place;
    // A regular file stands where a folder is needed, so making the path fails whatever rights the
    // process has.
    testsupport::WriteFile(place.File("file"), "not a folder");
    AutoPlayer::Options options = FastOptions(3);
    options.m_strFramesOut = place.File("file") + "/frames";
    AutoPlayer player(options);
    player.Attach(GetEngine());
    // The result is kept until the echo is back on; a failed ASSERT here would leave the function
    // with the log still quiet.
    const bool bDone = PlayUntilDone(player);
    EngineLog::SetEchoToStderr(true);
    ASSERT_TRUE(bDone);
    EXPECT_TRUE(player.GetFramesWritten().empty());
    ASSERT_EQ(player.GetRounds().size(), 1u);
    EXPECT_TRUE(player.GetRounds()[0].m_bSuccess);
}

TEST_F(AutoPlayerTest, DetachedPlayerNoLongerDrives) {
    AutoPlayer player(FastOptions(3));
    player.Attach(GetEngine());
    player.Detach();
    Step(240);
    EXPECT_EQ(AutoPlayer::DetectScreen(), AutoPlayer::SCREEN::TITLE);
    // DetectScreen looks at the game itself, while GetScreen gives what this player last saw. It
    // was detached before its first frame, so it has seen nothing.
    EXPECT_EQ(player.GetScreen(), AutoPlayer::SCREEN::NONE);
}

TEST(AutoPlayerOptions, OutOfRangeValuesAreBroughtIntoRange) {
    EngineLog::SetEchoToStderr(false);
    struct Case {
        int32_t nSize;
        float fSpeed;
        int32_t nRounds;
        int32_t nPicture;
        int32_t nSizeOut;
        float fSpeedOut;
        int32_t nRoundsOut;
        int32_t nPictureOut;
    };
    // The rows fix the ranges: size 3 to 8, speed 0.1 to 20, at least one round, picture 0 to 7.
    // Size, speed and rounds move to the nearest limit, so size 9 becomes 8, but a picture out of
    // range falls back to 0: 8 gives 0, not 7.
    const Case cases[] = {
        {5, 1.5f, 3, 7, 5, 1.5f, 3, 7},             // within range: unchanged
        {2, 0.0f, 0, -1, 3, 0.1f, 1, 0},            // below
        {9, 100.0f, -4, 8, 8, 20.0f, 1, 0},         // above
        {3, std::nanf(""), 1, 0, 3, 1.0f, 1, 0},    // not a number: the default pace
        {-2147483647, -1.0f, 1, 0, 3, 0.1f, 1, 0},  // far below
    };
    for (const Case& c : cases) {
        AutoPlayer::Options options;
        options.m_nGridSize = c.nSize;
        options.m_fSpeed = c.fSpeed;
        options.m_nRounds = c.nRounds;
        options.m_nPicture = c.nPicture;
        const AutoPlayer::Options out = AutoPlayer::Sanitize(options);
        // The input value is printed on failure to tell which row it was. EXPECT lets the
        // remaining rows run and the echo be restored at the end.
        EXPECT_EQ(out.m_nGridSize, c.nSizeOut) << c.nSize;
        EXPECT_FLOAT_EQ(out.m_fSpeed, c.fSpeedOut) << c.fSpeed;
        EXPECT_EQ(out.m_nRounds, c.nRoundsOut) << c.nRounds;
        EXPECT_EQ(out.m_nPicture, c.nPictureOut) << c.nPicture;
    }
    EngineLog::SetEchoToStderr(true);
}
