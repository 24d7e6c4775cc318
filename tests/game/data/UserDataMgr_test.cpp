/*
 * Tests the player data kept in the preference store: the sound switch and the single best score.
 * The switch is held in memory by a singleton and loaded by ReadUserData, while the best score is
 * read from the store at each call. Both are saved as soon as they change, which the last test
 * proves by killing a child process.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/data/UserDataMgr.h"
#include "support/TempDir.h"

using engine::PlayerPrefs;

namespace {

class UserDataMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineLog::SetEchoToStderr(false);
        // The preference store is static, so one left open by an earlier test is closed before the
        // new file is opened.
        PlayerPrefs::Close();
        m_strPath = m_dir.File("prefs.sqlite");
        ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
        // The singleton also outlives a test; reading again replaces the sound value left in
        // memory by the one before.
        UserDataMgr::Instance().ReadUserData();
    }
    // Runs before m_dir is destroyed, so the store is closed while its folder still exists.
    void TearDown() override { PlayerPrefs::Close(); }

    testsupport::TempDir m_dir;
    std::string m_strPath;
};

TEST_F(UserDataMgrTest, FreshStoreHasSoundOnAndNoBestScore) {
    EXPECT_TRUE(UserDataMgr::Instance().IsSoundEnable());
    EXPECT_EQ(UserDataMgr::GetHighestScore(), 0);
    // Reading a default must not write it: both keys stay absent until something is set.
    EXPECT_FALSE(PlayerPrefs::HasKey("SoundEnable"));
    EXPECT_FALSE(PlayerPrefs::HasKey("HighestScore"));
}

TEST_F(UserDataMgrTest, StoredSoundValueReadsAsOnOnlyWhenOne) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        bool bOn;
    };
    const Case cases[] = {
        {"absent", std::nullopt, true}, {"one", 1, true},        {"zero", 0, false}, {"two", 2, false},
        {"minus one", -1, false},       {"max", INT_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The opposite first, so a read that changes nothing would show.
        UserDataMgr::Instance().SetIsSoundEnable(!c.bOn);
        // SetIsSoundEnable above also stored its value, so the stored one has to be replaced or,
        // for the absent case, deleted. Memory still holds the opposite until ReadUserData runs.
        if (c.stored) {
            PlayerPrefs::SetInt(UserDataMgr::SOUND_ENABLE, *c.stored);
        } else {
            PlayerPrefs::DeleteKey(UserDataMgr::SOUND_ENABLE);
        }
        UserDataMgr::Instance().ReadUserData();
        EXPECT_EQ(UserDataMgr::Instance().IsSoundEnable(), c.bOn);
    }
}

TEST_F(UserDataMgrTest, SoundSwitchIsStoredAndSavedAtOnce) {
    UserDataMgr& data = UserDataMgr::Instance();
    data.SetIsSoundEnable(false);
    EXPECT_FALSE(data.IsSoundEnable());
    // The default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(PlayerPrefs::GetInt("SoundEnable", -1), 0);
    EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());
    data.SetIsSoundEnable(true);
    EXPECT_TRUE(data.IsSoundEnable());
    EXPECT_EQ(PlayerPrefs::GetInt("SoundEnable", -1), 1);
    EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());
}

// Each case: the stored best before (none when absent), the round scores in order, and the best after
// (none when the key must stay absent).
TEST_F(UserDataMgrTest, UpdateHighestScoreOnlyRaises) {
    struct Case {
        const char* name;
        std::optional<int> before;
        std::vector<int> scores;
        std::optional<int> after;
    };
    // With no stored best a score has to beat 0, so zero and negative scores write nothing. A
    // stored -10 is compared as it is, so -5 replaces it.
    const Case cases[] = {
        {"zero on a fresh store", std::nullopt, {0}, std::nullopt},
        {"negative on a fresh store", std::nullopt, {-5, INT_MIN}, std::nullopt},
        {"first positive", std::nullopt, {1}, 1},
        {"lower keeps the best", std::nullopt, {2500, 1200, 0, -3}, 2500},
        {"higher replaces", std::nullopt, {1200, 2500, 3100}, 3100},
        {"equal keeps", 2000, {2000}, 2000},
        {"negative never replaces", 10, {-1}, 10},
        {"stored negative is raised", -10, {-5}, -5},
        {"largest score", std::nullopt, {INT_MAX, 5}, INT_MAX},
        // One best for every grid size: a small-grid and a large-grid round share it.
        {"all grid sizes share one best", std::nullopt, {2450 /* 3x3 */, 3900 /* 8x8 */, 2600 /* 4x4 */}, 3900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::DeleteAll();
        if (c.before) PlayerPrefs::SetInt(UserDataMgr::HighestScore, *c.before);
        // Saved here so that nothing from the setup is pending; any unsaved change found at the
        // end would come from UpdateHighestScore.
        ASSERT_TRUE(PlayerPrefs::Save());
        for (int score : c.scores) UserDataMgr::Instance().UpdateHighestScore(score);
        EXPECT_EQ(PlayerPrefs::HasKey("HighestScore"), c.after.has_value());
        EXPECT_EQ(UserDataMgr::GetHighestScore(), c.after.value_or(0));
        EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());  // saved at once
    }
}

TEST_F(UserDataMgrTest, BestScoreIsReadFromTheStoreEachTime) {
    UserDataMgr::Instance().UpdateHighestScore(1500);
    EXPECT_EQ(UserDataMgr::GetHighestScore(), 1500);
    PlayerPrefs::SetInt("HighestScore", 2750);  // written by someone else
    EXPECT_EQ(UserDataMgr::GetHighestScore(), 2750);
    // Compared with the 2750 now in the store. A comparison with the 1500 set earlier would let
    // 2000 overwrite the better score.
    UserDataMgr::Instance().UpdateHighestScore(2000);
    EXPECT_EQ(UserDataMgr::GetHighestScore(), 2750);
}

TEST_F(UserDataMgrTest, WorksInMemoryWhenTheStoreCannotBeSaved) {
    PlayerPrefs::Close();
    // A regular file takes the place of a folder, so no store can be created below it and Open
    // fails. The values must still be kept for as long as the process runs.
    const std::string blocker = m_dir.File("afile");
    testsupport::WriteFile(blocker, "x");
    EXPECT_FALSE(PlayerPrefs::Open(blocker + "/prefs.sqlite"));
    UserDataMgr::Instance().ReadUserData();
    EXPECT_TRUE(UserDataMgr::Instance().IsSoundEnable());
    UserDataMgr::Instance().SetIsSoundEnable(false);
    UserDataMgr::Instance().UpdateHighestScore(900);
    EXPECT_FALSE(UserDataMgr::Instance().IsSoundEnable());
    EXPECT_EQ(UserDataMgr::GetHighestScore(), 900);
}

// The child changes the sound switch and offers a score, tells the parent, and waits to be killed
// without any clean shutdown. In odd rounds the score is lower than the best, so nothing but the
// switch itself saves the switch.
TEST_F(UserDataMgrTest, SoundSwitchAndBestScoreSurviveAKilledProcess) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Alternates, so each child changes the switch from what the round before stored; round 0
        // turns off the default.
        const bool bSound = round % 2 == 1;
        const int nScore = round % 2 == 0 ? 1000 + round * 250 : 10;
        // Odd rounds keep the best of the round before. Rounds 0 to 5 expect 1000, 1000, 1500,
        // 1500, 2000, 2000.
        const int nBest = 1000 + (round - round % 2) * 250;
        // Closed before the fork so that no open store is shared with the child, which opens the
        // file itself.
        PlayerPrefs::Close();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            bool bOk = PlayerPrefs::Open(m_strPath);
            UserDataMgr::Instance().ReadUserData();
            UserDataMgr::Instance().SetIsSoundEnable(bSound);
            UserDataMgr::Instance().UpdateHighestScore(nScore);
            char byte = bOk ? 'S' : 'F';
            // Sent after both setters have returned, so the kill can come at any moment from here
            // on.
            if (write(fds[1], &byte, 1) != 1) _exit(3);
            for (;;) pause();
        }
        // With the parent's write end closed, the read returns 0 if the child ends without
        // writing.
        close(fds[1]);
        char byte = 0;
        ssize_t got = read(fds[0], &byte, 1);
        close(fds[0]);
        // The child is killed and reaped before the checks, so a failing one leaves no process
        // behind.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        ASSERT_EQ(got, 1);
        ASSERT_EQ(byte, 'S');

        ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
        // The parent's singleton does not see what the child changed, so the switch has to be
        // loaded from the file.
        UserDataMgr::Instance().ReadUserData();
        EXPECT_EQ(UserDataMgr::Instance().IsSoundEnable(), bSound);
        EXPECT_EQ(UserDataMgr::GetHighestScore(), nBest);
    }
}

}  // namespace
