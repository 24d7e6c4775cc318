// Both stores of the data folder, the preference store and the local leaderboard file, against a
// process killed with SIGKILL at random moments: in the middle of a save, between the two stores,
// while opening, at rest. After every kill both files must open whole and hold, for each save,
// either everything it wrote or nothing of it.
//
// The child counts generations: generation g sets eight ints and a text of random length to g in
// one save, then adds the score g to the leaderboard. It tells the parent over a pipe when a save
// begins and ends, so the parent knows which generations may and which must be in the files.
//
// Sections: protocol - child - parent checks - the test.
// TILVANA_DURABILITY_KILLS sets the number of kills (tools/monkey runs the long version).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/services/LocalLeaderboardStore.h"
#include "support/TempDir.h"

using engine::PlayerPrefs;

namespace {

// ---- protocol ------------------------------------------------------------------------------------

constexpr int INT_KEYS = 8;
constexpr const char* BOARD = "durability";
constexpr const char* PLAYER = "child";

enum class Mark : char {
    PREFS_BEGIN = 'B',  // generation g: the preference save begins
    PREFS_DONE = 'S',   // ... Save returned true
    SCORE_DONE = 'L',   // ... the score g is in the leaderboard file
    READY = 'R',        // the child has opened both stores
};

struct Record {
    char mark;
    int32_t generation;
};

std::string IntKey(int i) { return "int" + std::to_string(i); }

// The text of a generation: its number, then filler of a length that varies from save to save
// (so that saves grow and shrink the file and move its pages about).
std::string TextOf(int32_t g) {
    std::string text = "generation " + std::to_string(g) + " ";
    text.append(static_cast<std::size_t>((g * 7919) % 3000), static_cast<char>('a' + g % 26));
    return text;
}

// ---- child ---------------------------------------------------------------------------------------

void Tell(int fd, Mark mark, int32_t g) {
    Record r{static_cast<char>(mark), g};
    if (write(fd, &r, sizeof(r)) != static_cast<ssize_t>(sizeof(r))) _exit(4);
}

// Never returns: saves generation after generation until it is killed.
[[noreturn]] void RunChild(const std::string& folder, int fd) {
    if (!PlayerPrefs::Open(folder + "/prefs.sqlite")) _exit(2);
    engine::LocalLeaderboardStore scores(folder + "/leaderboard.sqlite");
    int32_t g = PlayerPrefs::GetInt("generation", 0);
    // A kill between the two stores left the last score out; it goes in before anything new.
    std::vector<engine::LeaderboardEntry> best = scores.GetTopScores(BOARD, 1);
    if (g > 0 && (best.empty() || best.front().nScore < g)) {
        if (!scores.AddScore(BOARD, PLAYER, g)) _exit(3);
        Tell(fd, Mark::SCORE_DONE, g);
    }
    Tell(fd, Mark::READY, g);
    while (true) {
        ++g;
        for (int i = 0; i < INT_KEYS; ++i) PlayerPrefs::SetInt(IntKey(i), g);
        PlayerPrefs::SetString("text", TextOf(g));
        PlayerPrefs::SetInt("generation", g);
        Tell(fd, Mark::PREFS_BEGIN, g);
        if (!PlayerPrefs::Save()) _exit(5);
        Tell(fd, Mark::PREFS_DONE, g);
        if (!scores.AddScore(BOARD, PLAYER, g)) _exit(6);
        Tell(fd, Mark::SCORE_DONE, g);
    }
}

// ---- parent checks -------------------------------------------------------------------------------

// What the child said before it died: the last generation of each mark (0 when none).
struct Heard {
    int32_t nBegun = 0, nSaved = 0, nScored = 0;
    bool bReady = false;
    void Take(const Record& r) {
        switch (static_cast<Mark>(r.mark)) {
            case Mark::PREFS_BEGIN:
                nBegun = std::max(nBegun, r.generation);
                break;
            case Mark::PREFS_DONE:
                nSaved = std::max(nSaved, r.generation);
                break;
            case Mark::SCORE_DONE:
                nScored = std::max(nScored, r.generation);
                break;
            case Mark::READY:
                bReady = true;
                break;
        }
    }
};

// Reads one record, waiting up to `timeoutMs`; false on time-out or end of the pipe.
bool ReadRecord(int fd, Record& r, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    return read(fd, &r, sizeof(r)) == static_cast<ssize_t>(sizeof(r));
}

// SQLite's own full check of a file, behind the stores' backs: "ok" or what it found.
std::string IntegrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string error = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        return error;
    }
    std::string verdict;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            verdict += text ? reinterpret_cast<const char*>(text) : "?";
        }
    } else {
        verdict = sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return verdict;
}

// Where the kills landed, for the summary.
struct KillTally {
    int nBeforeReady = 0, nInPrefsSave = 0, nBetweenStores = 0, nAfterScore = 0;
};

class StoreDurabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_nLog =
            engine::EngineLog::Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
                if (type != engine::LogType::Error && type != engine::LogType::Warning) return;
                std::lock_guard<std::mutex> lock(m_lock);
                m_listLog.push_back(text);
            });
    }
    void TearDown() override {
        engine::EngineLog::Unsubscribe(m_nLog);
        PlayerPrefs::Close();
    }

    std::vector<std::string> TakeLog() {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> out;
        out.swap(m_listLog);
        return out;
    }

    // Checks the folder after a kill; returns the generation the preference store holds, or -1
    // (with the failures reported) when something is wrong.
    int32_t CheckAfterKill(const std::string& folder, int32_t nBefore, const Heard& heard, int kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // Nothing was ever found damaged and moved aside.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".damaged-"), std::string::npos) << "a store was found damaged: " << name;
        }
        const std::string prefsPath = folder + "/prefs.sqlite";
        const std::string scoresPath = folder + "/leaderboard.sqlite";
        TakeLog();
        EXPECT_TRUE(PlayerPrefs::Open(prefsPath));
        const int32_t g = PlayerPrefs::GetInt("generation", 0);
        // Every value of the save of generation g, and none of another.
        for (int i = 0; i < INT_KEYS; ++i) EXPECT_EQ(PlayerPrefs::GetInt(IntKey(i), 0), g) << IntKey(i);
        EXPECT_EQ(PlayerPrefs::GetString("text", g == 0 ? TextOf(0) : ""), TextOf(g));
        PlayerPrefs::Close();
        // The generation is one the child had finished, or the one it was saving.
        const int32_t nMustHave = std::max(nBefore, heard.nSaved);
        const int32_t nMayHave = std::max(nMustHave, heard.nBegun);
        EXPECT_GE(g, nMustHave) << "a finished save was lost";
        EXPECT_LE(g, nMayHave) << "the file holds a save that never began";

        {
            engine::LocalLeaderboardStore scores(scoresPath);
            std::vector<engine::LeaderboardEntry> entries = scores.GetTopScores(BOARD, 1000000);
            std::set<int64_t> seen;
            for (const auto& e : entries) EXPECT_TRUE(seen.insert(e.nScore).second) << "score " << e.nScore << " twice";
            const int64_t top = seen.empty() ? 0 : *seen.rbegin();
            // 1..top, every one once; the last generation's score may be missing (killed between
            // the stores), nothing beyond it may be there.
            EXPECT_EQ(static_cast<int64_t>(seen.size()), top) << "a score in the middle is missing";
            EXPECT_TRUE(top == g || top == g - 1 || (g == 0 && top == 0))
                << "scores up to " << top << ", preferences at " << g;
            EXPECT_GE(top, heard.nScored) << "a stored score was lost";
        }
        for (const std::string& line : TakeLog()) ADD_FAILURE() << "opening after the kill logged: " << line;
        EXPECT_EQ(IntegrityOf(prefsPath), "ok");
        if (std::filesystem::exists(scoresPath)) {
            EXPECT_EQ(IntegrityOf(scoresPath), "ok");
        }
        return ::testing::Test::HasFailure() ? -1 : g;
    }

private:
    int m_nLog = 0;
    std::mutex m_lock;
    std::vector<std::string> m_listLog;
};

int KillsWanted() {
    const char* text = std::getenv("TILVANA_DURABILITY_KILLS");
    return text && *text ? std::max(1, std::atoi(text)) : 200;
}

// TILVANA_DURABILITY_SEED replays a run's choices (which kill waits for a save, how long each
// waits); the moment a kill lands still depends on the machine's timing.
uint64_t SeedWanted() {
    const char* text = std::getenv("TILVANA_DURABILITY_SEED");
    if (text && *text) return std::strtoull(text, nullptr, 10);
    return std::random_device{}();
}

}  // namespace

// ---- the test ------------------------------------------------------------------------------------

TEST_F(StoreDurabilityTest, SigkillAtRandomMomentsLeavesBothStoresWholeWithOldOrNewValues) {
    testsupport::TempDir dir;
    const int kills = KillsWanted();
    const uint64_t seed = SeedWanted();
    std::mt19937_64 rng(seed);
    std::printf("durability: %d kills, seed %llu\n", kills, static_cast<unsigned long long>(seed));
    const std::string replay = "replay: TILVANA_DURABILITY_SEED=" + std::to_string(seed) +
                               " TILVANA_DURABILITY_KILLS=" + std::to_string(kills) +
                               " test_engine_prefs --gtest_filter='StoreDurabilityTest.*'  (or tools/monkey "
                               "--no-monkey --kills " +
                               std::to_string(kills) + " --kill-seed " + std::to_string(seed) + ")";
    KillTally tally;
    int32_t generation = 0;
    int done = 0;
    for (; done < kills; ++done) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        PlayerPrefs::Close();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RunChild(dir.Path(), fds[1]);
        }
        close(fds[1]);

        Heard heard;
        Record r{};
        // Half the kills at a random moment from the start (opening included), half a random
        // few microseconds after a save has begun.
        if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(rng)));
        } else {
            const int skip = std::uniform_int_distribution<int>(0, 3)(rng);
            int begins = 0;
            while (ReadRecord(fds[0], r, 5000)) {
                heard.Take(r);
                if (static_cast<Mark>(r.mark) == Mark::PREFS_BEGIN && begins++ >= skip) break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (ReadRecord(fds[0], r, 0)) heard.Take(r);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself (exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "); "
            << replay;

        if (!heard.bReady) ++tally.nBeforeReady;
        else if (heard.nBegun > heard.nSaved) ++tally.nInPrefsSave;
        else if (heard.nSaved > heard.nScored) ++tally.nBetweenStores;
        else ++tally.nAfterScore;

        const int32_t now = CheckAfterKill(dir.Path(), generation, heard, done);
        ASSERT_GE(now, 0) << "after kill " << done << "; " << replay;
        generation = now;
    }
    std::printf(
        "durability: %d kills survived, %d generations saved; killed while opening %d, in a preference "
        "save %d, after it and before its score was stored %d, after both %d\n",
        done, generation, tally.nBeforeReady, tally.nInPrefsSave, tally.nBetweenStores, tally.nAfterScore);
    EXPECT_EQ(done, kills);
    EXPECT_GT(generation, 0) << "no save ever finished: the kills came too early to test anything";
}
