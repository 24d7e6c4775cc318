// The whole game against broken surroundings: a data folder that cannot be made, a disk that
// fills up, missing and damaged pictures, damaged node templates, a damaged preference file, a
// configuration server that hangs or answers with garbage. In every case the game keeps running
// (frames go on, a round can still be played to its end), says what went wrong in one clear log
// line, and loses no score that was stored before.
//
// Sections: the game session - data folder - full disk - pictures - templates - preference file -
// configuration server.
// Each test runs in a process of its own (support/OwnProcess.h).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Config.h"
#include "engine/services/LocalLeaderboardStore.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/TestAdClient.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/app/GlobalData.h"
#include "game/app/StartScene.h"
#include "game/board/DlgCubeArray.h"
#include "game/core/LogMgr.h"
#include "game/data/UserDataMgr.h"
#include "game/dialogs/DlgConfirm.h"
#include "game/dialogs/DlgGameEndShow.h"
#include "game/dialogs/DlgMenu.h"
#include "game/platform/PopShareCondition.h"
#include "game/ui/UIManager.h"
#include "support/OwnProcess.h"
#include "support/TempDir.h"
#include "game/app/GameConfig.h"

namespace fs = std::filesystem;
using engine::InputState;
using engine::Vec2;
using VarnelUI::UIManager;

namespace {

// ---- the game session ------------------------------------------------------------------------------

struct LogLine {
    engine::LogType type;
    std::string text;
};

// One run of the game on a data folder (and optionally an assets folder), with a record of what it
// logged. Stop is the clean end of the process; a new session on the same folder is its next start.
class GameSession {
public:
    GameSession(const std::string& dataFolder, const std::string& assetsFolder = TILVANA_ASSETS_DIR,
                std::function<void()> beforeScene = nullptr) {
        m_nLog =
            engine::EngineLog::Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_listLog.push_back({type, text});
            });
        engine::Random::Seed(4242);
        engine::Platform::SetLanguageTag("en");
        engine::Platform::SetDataFolder(dataFolder);
        engine::Platform::SetAssetsFolder(assetsFolder);
        engine::Platform::ClearQuit();
        engine::Config::Load();
        engine::ServiceClients::Reset();
        engine::ServiceClients::SetAdClient(std::make_shared<engine::TestAdClient>());
        engine::EngineConfig config = GameConfig::MakeEngineConfig();
        config.headless = true;
        config.headlessWidth = 360;
        config.headlessHeight = 640;
        m_engine = std::make_unique<engine::Engine>(config);
        UIManager::Instance().Reset();
        GlobalData::nStage = 3;
        if (beforeScene) beforeScene();
        StartScene::Build(m_engine->GetScene());
        Step(2);
    }
    ~GameSession() { Stop(); }

    void Stop() {
        if (!m_engine) return;
        UIManager::Instance().Reset();
        m_engine->Shutdown();
        m_engine.reset();
        engine::ServiceClients::Reset();
        engine::Time::SetTimeScale(1);
        engine::Platform::SetAssetsFolder(TILVANA_ASSETS_DIR);
        engine::EngineLog::Unsubscribe(m_nLog);
    }

    bool IsReady() const { return m_engine && m_engine->IsReady(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) m_engine->RunFrame();
    }

    // Lines of at least that severity (Error and Exception are the worst) whose text holds `part`.
    int Count(engine::LogType type, const std::string& part) {
        std::lock_guard<std::mutex> lock(m_lock);
        int n = 0;
        for (const LogLine& line : m_listLog)
            if (line.type == type && line.text.find(part) != std::string::npos) ++n;
        return n;
    }
    std::string Dump() {
        std::lock_guard<std::mutex> lock(m_lock);
        std::string out;
        for (const LogLine& line : m_listLog)
            if (line.type != engine::LogType::Log)
                out += std::string(engine::LogTypeName(line.type)) + ": " + line.text + "\n";
        return out;
    }

    // Opens a board of n x n on the picture, as the stage and picture dialogs do.
    DlgCubeArray* OpenBoard(const std::string& picture, int n) {
        UIManager::Instance().CloseAllDlg();
        Step();
        DlgCubeArray* board = UIManager::Instance().OpenDialog<DlgCubeArray>();
        if (board) board->StartGame(picture, n);
        Step(2);
        return board;
    }

    // Wins the open round: the board is laid whole and a tile tapped, as a last drag would.
    bool WinRound() {
        DlgCubeArray* board = UIManager::Instance().GetDialog<DlgCubeArray>();
        if (!board || !board->GetCube(0, 0) || !board->SetBoard(BoardLogic::Board::Solved(board->GetGridSize())))
            return false;
        Cube* cube = board->GetCube(0, 0);
        engine::Canvas* canvas = UIManager::Instance().GetMainCanvas();
        Vec2 pos = canvas->CanvasToScreen(cube->GetNode()->GetRect()->GetWorldRect().Center());
        InputState::Get().Enqueue({InputState::ScriptKind::Down, pos, engine::KeyCode::None, 0});
        Step();
        InputState::Get().Enqueue({InputState::ScriptKind::Up, pos, engine::KeyCode::None, 0});
        Step(60);
        return !board->IsPlaying();
    }

    // Lets the countdown of the open round run out (game time runs fast).
    bool LoseRound() {
        DlgCubeArray* board = UIManager::Instance().GetDialog<DlgCubeArray>();
        if (!board) return false;
        engine::Time::SetTimeScale(60);
        for (int i = 0; i < 2000 && board->IsPlaying(); ++i) Step();
        engine::Time::SetTimeScale(1);
        Step(60);
        return !board->IsPlaying();
    }

    // The back key works and asks before leaving: the game still answers the player.
    bool AnswersTheBackKey() {
        InputState::Get().Enqueue({InputState::ScriptKind::KeyDown, {}, engine::KeyCode::Escape, 0});
        Step();
        InputState::Get().Enqueue({InputState::ScriptKind::KeyUp, {}, engine::KeyCode::Escape, 0});
        Step(3);
        return UIManager::Instance().GetDialog<DlgConfirm>() != nullptr;
    }

private:
    std::unique_ptr<engine::Engine> m_engine;
    int m_nLog = 0;
    std::mutex m_lock;
    std::vector<LogLine> m_listLog;
};

// The best score and the leaderboard entries stored in a data folder, read behind the game's back.
int StoredBest(const std::string& folder) {
    engine::PlayerPrefs::Close();
    if (!engine::PlayerPrefs::Open(folder + "/prefs.sqlite")) return -1;
    int best = engine::PlayerPrefs::GetInt(UserDataMgr::HighestScore, 0);
    engine::PlayerPrefs::Close();
    return best;
}
std::size_t StoredEntries(const std::string& folder) {
    engine::LocalLeaderboardStore store(folder + "/leaderboard.sqlite");
    std::size_t n = 0;
    for (const std::string& board : store.GetBoards()) n += store.GetTopScores(board, 100000).size();
    return n;
}

class FaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_bHere = testsupport::InOwnProcess();
        engine::EngineLog::SetEchoLevel(engine::LogType::Exception);  // errors are expected here
    }
    void TearDown() override { engine::EngineLog::SetEchoLevel(engine::LogType::Log); }
    bool m_bHere = false;
};

// A copy of the assets with some files damaged or removed.
class DamagedAssets {
public:
    DamagedAssets() { fs::copy(TILVANA_ASSETS_DIR, Path(), fs::copy_options::recursive); }
    std::string Path() const { return m_dir.File("assets"); }
    void Write(const std::string& file, const std::string& content) {
        testsupport::WriteFile(Path() + "/" + file, content);
    }
    void Truncate(const std::string& file) {
        const std::string path = Path() + "/" + file;
        fs::resize_file(path, fs::file_size(path) / 2);
    }
    void Remove(const std::string& file) { fs::remove(Path() + "/" + file); }

private:
    testsupport::TempDir m_dir;
};

}  // namespace

// ---- data folder ------------------------------------------------------------------------------------

// The data folder's path runs through a regular file, so nothing can be made there (root included).
TEST_F(FaultTest, ADataFolderThatCannotBeMadeLeavesAPlayableGameThatSaysSo) {
    if (!m_bHere) return;
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("file"), "not a folder");
    const std::string data = dir.File("file") + "/data";
    GameSession game(data);
    ASSERT_TRUE(game.IsReady());
    LogMgr::InitInstance();  // the log files cannot be written either
    EXPECT_EQ(game.Count(engine::LogType::Error, "PlayerPrefs: cannot open " + data), 1) << game.Dump();

    ASSERT_NE(game.OpenBoard("Textures/Image/Image_1", 3), nullptr);
    ASSERT_TRUE(game.WinRound());
    EXPECT_TRUE(GlobalData::bSuccess);
    EXPECT_NE(UIManager::Instance().GetDialog<DlgGameEndShow>(), nullptr) << game.Dump();
    // The score lives on in memory for this run.
    EXPECT_EQ(UserDataMgr::GetHighestScore(), GlobalData::Score);
    EXPECT_GE(game.Count(engine::LogType::Error, "LocalLeaderboard"), 1) << game.Dump();
    EXPECT_GE(game.Count(engine::LogType::Error, "ScreenShot.png"), 1) << game.Dump();
    game.Step(120);
    EXPECT_TRUE(game.AnswersTheBackKey());
    EXPECT_FALSE(fs::exists(data));
}

// ---- full disk ----------------------------------------------------------------------------------------

// The file-size limit makes every write that would grow a file fail (EFBIG), as a full disk does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { Lift(); }
    void Lift() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};

TEST_F(FaultTest, AFullDiskKeepsTheBestScoreInMemoryAndStoresItOnceThereIsRoom) {
    if (!m_bHere) return;
    testsupport::TempDir data;
    int lost = 0;
    {
        GameSession game(data.Path());
        ASSERT_NE(game.OpenBoard("Textures/Image/Image_2", 3), nullptr);
        ASSERT_TRUE(game.LoseRound());
        lost = GlobalData::Score;
    }
    ASSERT_EQ(StoredBest(data.Path()), lost);
    ASSERT_EQ(StoredEntries(data.Path()), 1u);
    {
        GameSession game(data.Path());
        ASSERT_NE(game.OpenBoard("Textures/Image/Image_2", 3), nullptr);
        FileSizeLimit full(0);
        ASSERT_TRUE(game.WinRound());
        const int won = GlobalData::Score;
        ASSERT_GT(won, lost);
        EXPECT_GE(game.Count(engine::LogType::Error, "PlayerPrefs: saving"), 1) << game.Dump();
        EXPECT_GE(game.Count(engine::LogType::Error, "LocalLeaderboard"), 1) << game.Dump();
        EXPECT_NE(UIManager::Instance().GetDialog<DlgGameEndShow>(), nullptr);
        EXPECT_EQ(UserDataMgr::GetHighestScore(), won);
        game.Step(60);
        EXPECT_TRUE(game.AnswersTheBackKey());
        // Room again: the clean stop saves what was pending.
        full.Lift();
        game.Stop();
        EXPECT_EQ(StoredBest(data.Path()), won);
    }
    EXPECT_EQ(StoredEntries(data.Path()), 1u) << "the score stored before the disk filled up is kept";
    for (const auto& entry : fs::directory_iterator(data.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << entry.path();
}

// The log file is /dev/full: the pass fails, keeps its entries, and writes them once it can.
TEST_F(FaultTest, ALogFileOnAFullDeviceKeepsItsEntriesForTheNextPass) {
    if (!m_bHere) return;
    testsupport::TempDir data;
    LogMgr::Options options;
    options.strDataFolder = data.Path();
    options.bStartWriter = false;
    LogMgr log(options);
    const std::string path = log.GetLogPath(log.GetDefaultLogFile());
    fs::create_directories(fs::path(path).parent_path());
    fs::create_symlink("/dev/full", path);
    engine::EngineLog::Error("FaultTest: an entry for the log file");
    EXPECT_FALSE(log.DumpLogToFile());
    EXPECT_GE(log.GetPendingCount(), 1u);
    fs::remove(path);
    EXPECT_TRUE(log.DumpLogToFile());
    EXPECT_EQ(log.GetPendingCount(), 0u);
    EXPECT_NE(testsupport::ReadFile(path).find("FaultTest: an entry for the log file"), std::string::npos);
}

// ---- pictures -----------------------------------------------------------------------------------------

TEST_F(FaultTest, MissingAndDamagedPicturesGiveAnEmptyBoardThatStillEnds) {
    if (!m_bHere) return;
    DamagedAssets assets;
    assets.Remove("Textures/Image/Image_1.png");
    assets.Write("Textures/Image/Image_2.png", "\x89PNG\r\n\x1a\n this is not a picture");
    assets.Truncate("Textures/Image/Image_3.png");
    testsupport::TempDir data;
    {
        GameSession game(data.Path());  // a good round first: a best score to keep
        ASSERT_NE(game.OpenBoard("Textures/Image/Image_4", 3), nullptr);
        ASSERT_TRUE(game.WinRound());
    }
    const int best = StoredBest(data.Path());
    ASSERT_GT(best, 0);

    GameSession game(data.Path(), assets.Path());
    for (int picture = 1; picture <= 3; ++picture) {
        SCOPED_TRACE("picture " + std::to_string(picture));
        const std::string path = "Textures/Image/Image_" + std::to_string(picture);
        DlgCubeArray* board = game.OpenBoard(path, 5);
        ASSERT_NE(board, nullptr);
        EXPECT_GE(game.Count(engine::LogType::Error, path), 1) << game.Dump();
        EXPECT_EQ(board->GetCube(0, 0), nullptr);
        ASSERT_TRUE(game.LoseRound());
        EXPECT_EQ(GlobalData::Score, 0);
        EXPECT_NE(UIManager::Instance().GetDialog<DlgGameEndShow>(), nullptr);
        EXPECT_EQ(UserDataMgr::GetHighestScore(), best);
    }
    // A good picture still plays.
    ASSERT_NE(game.OpenBoard("Textures/Image/Image_5", 3), nullptr);
    EXPECT_TRUE(game.WinRound());
    game.Stop();
    EXPECT_GE(StoredBest(data.Path()), best);
}

// ---- templates ----------------------------------------------------------------------------------------

TEST_F(FaultTest, DamagedTemplatesAreReportedAndTheRoundGoesOn) {
    if (!m_bHere) return;
    struct Case {
        const char* szFile;
        const char* szContent;  // empty: cut in half
    };
    const Case cases[] = {
        {"UIPrefabs/DlgMenu.json", "{\"name\": \"DlgMenu\", \"children\": [ {\"name\": 7"},
        {"UIPrefabs/DlgGameEndShow.json", ""},
        {"UIPrefabs/Cube.json", "\x01\x02 not json at all"},
    };
    DamagedAssets assets;
    for (const Case& c : cases) {
        if (*c.szContent) assets.Write(c.szFile, c.szContent);
        else assets.Truncate(c.szFile);
    }
    testsupport::TempDir data;
    GameSession game(data.Path(), assets.Path());
    ASSERT_TRUE(game.IsReady());

    // The tile template is damaged: the board has no tiles, says so, and its round still ends.
    DlgCubeArray* board = game.OpenBoard("Textures/Image/Image_1", 3);
    ASSERT_NE(board, nullptr);
    EXPECT_GE(game.Count(engine::LogType::Error, "Cube"), 1) << game.Dump();
    EXPECT_EQ(board->GetCube(0, 0), nullptr);
    // The menu template is damaged: the menu button opens nothing, the round goes on.
    board->OnBnMenu();
    game.Step(5);
    EXPECT_EQ(UIManager::Instance().GetDialog<DlgMenu>(), nullptr);
    EXPECT_GE(game.Count(engine::LogType::Error, "DlgMenu"), 1) << game.Dump();
    EXPECT_TRUE(board->IsPlaying());
    // The end screen's template is damaged: the round still ends and is scored and stored.
    ASSERT_TRUE(game.LoseRound());
    EXPECT_EQ(UIManager::Instance().GetDialog<DlgGameEndShow>(), nullptr);
    EXPECT_GE(game.Count(engine::LogType::Error, "DlgGameEndShow"), 1) << game.Dump();
    game.Step(120);
    EXPECT_TRUE(game.AnswersTheBackKey());
    game.Stop();
    EXPECT_EQ(StoredEntries(data.Path()), 1u);
}

// ---- preference file ----------------------------------------------------------------------------------

TEST_F(FaultTest, ADamagedPreferenceFileIsKeptAsideAndANewOneStoresTheNextBest) {
    if (!m_bHere) return;
    testsupport::TempDir data;
    const std::string garbage = "SQLite format 3" + std::string(4000, '\x5a');
    testsupport::WriteFile(data.File("prefs.sqlite"), garbage);
    {
        GameSession game(data.Path());
        EXPECT_EQ(game.Count(engine::LogType::Error, "is damaged"), 1) << game.Dump();
        EXPECT_EQ(UserDataMgr::GetHighestScore(), 0);
        ASSERT_NE(game.OpenBoard("Textures/Image/Image_6", 3), nullptr);
        ASSERT_TRUE(game.WinRound());
    }
    EXPECT_EQ(StoredBest(data.Path()), GlobalData::Score);
    // The damaged file is kept, byte for byte.
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(data.Path()))
        if (entry.path().filename().string().rfind("prefs.sqlite.damaged-", 0) == 0) {
            ++kept;
            EXPECT_EQ(testsupport::ReadFile(entry.path().string()), garbage);
        }
    EXPECT_EQ(kept, 1);
}

// A store cut in half (a torn copy): either it still reads, or it is moved aside whole.
TEST_F(FaultTest, ATornPreferenceFileNeverStopsTheGame) {
    if (!m_bHere) return;
    testsupport::TempDir data;
    {
        GameSession game(data.Path());
        for (int i = 0; i < 200; ++i)
            engine::PlayerPrefs::SetString("filler" + std::to_string(i), std::string(200, 'f'));
        ASSERT_NE(game.OpenBoard("Textures/Image/Image_7", 3), nullptr);
        ASSERT_TRUE(game.WinRound());
    }
    const int best = StoredBest(data.Path());
    ASSERT_GT(best, 0);
    fs::resize_file(data.File("prefs.sqlite"), fs::file_size(data.File("prefs.sqlite")) / 2);
    GameSession game(data.Path());
    ASSERT_TRUE(game.IsReady());
    const bool bAside = game.Count(engine::LogType::Error, "is damaged") == 1;
    EXPECT_TRUE(bAside || UserDataMgr::GetHighestScore() == best) << game.Dump();
    ASSERT_NE(game.OpenBoard("Textures/Image/Image_7", 3), nullptr);
    EXPECT_TRUE(game.WinRound());
    EXPECT_TRUE(game.AnswersTheBackKey());
}

// ---- configuration server -----------------------------------------------------------------------------

namespace {

// A server on 127.0.0.1 whose pages hang until released or answer with garbage, and a raw socket
// that answers every connection with bytes that are not HTTP at all.
class BadConfigServer {
public:
    BadConfigServer() {
        m_server.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            m_bHanging = true;
            for (int i = 0; i < 3000 && !m_bRelease; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("too late", "text/plain");
        });
        m_server.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
            std::string body = "TilvanaServerConfigBegin{IsTilvanaInReview=";
            for (int i = 0; i < 5000; ++i) body += static_cast<char>((i * 131 + 7) % 256);
            res.set_content(body, "application/octet-stream");
        });
        m_server.Get("/torn", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("TilvanaServerConfigBegin{IsTilvanaInReview=false", "text/plain");
        });
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });

        m_nRawFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_nRawFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        getsockname(m_nRawFd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_nRawPort = ntohs(addr.sin_port);
        listen(m_nRawFd, 4);
        m_rawThread = std::thread([this] {
            while (!m_bRelease) {
                int client = accept(m_nRawFd, nullptr, nullptr);
                if (client < 0) return;
                const char noise[] = "\x16\x03\x01 garbage \xff\xfe\x00 TilvanaServerConfigEnd\r\n\r\n";
                (void)!write(client, noise, sizeof(noise));
                close(client);
            }
        });
    }
    ~BadConfigServer() {
        m_bRelease = true;
        m_server.stop();
        shutdown(m_nRawFd, SHUT_RDWR);
        close(m_nRawFd);
        if (m_thread.joinable()) m_thread.join();
        if (m_rawThread.joinable()) m_rawThread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_nPort) + path; }
    std::string RawUrl() const { return "http://127.0.0.1:" + std::to_string(m_nRawPort) + "/"; }
    bool IsHanging() const { return m_bHanging; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::thread m_rawThread;
    std::atomic<bool> m_bRelease{false};
    std::atomic<bool> m_bHanging{false};
    int m_nPort = 0;
    int m_nRawFd = -1;
    int m_nRawPort = 0;
};

}  // namespace

TEST_F(FaultTest, AConfigurationServerThatHangsOrSendsGarbageChangesNothing) {
    if (!m_bHere) return;
    BadConfigServer server;
    const std::string urls[] = {server.Url("/hang"), server.Url("/binary"), server.Url("/torn"), server.RawUrl()};
    testsupport::TempDir data;  // one folder: the leaderboard wrapper keeps its first client
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        GameSession game(data.Path(), TILVANA_ASSETS_DIR, [&url] {
            engine::Config::Set("ServerConfigUrl", url);
            PopShareCondition::Instance().SetFetchTimeout(1.0f);
        });
        // With the request held by the server, a whole round is played.
        if (url == server.Url("/hang")) {
            for (int i = 0; i < 500 && !server.IsHanging(); ++i) {
                game.Step();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(server.IsHanging());
        }
        ASSERT_NE(game.OpenBoard("Textures/Image/Image_3", 3), nullptr);
        ASSERT_TRUE(game.WinRound());
        EXPECT_NE(UIManager::Instance().GetDialog<DlgGameEndShow>(), nullptr);
        for (int i = 0; i < 400 && PopShareCondition::Instance().IsFetchingServerConfig(); ++i) {
            game.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(PopShareCondition::Instance().IsFetchingServerConfig());
        EXPECT_TRUE(PopShareCondition::Instance().IsInReview());
        EXPECT_TRUE(game.AnswersTheBackKey());
        game.Stop();
        EXPECT_GE(StoredBest(data.Path()), GlobalData::Score);
    }
}
