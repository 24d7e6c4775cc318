// A seeded monkey plays the whole game in the headless engine: random taps, drags and
// multi-finger touches, taps on whatever controls are on screen, the back key, fast-forwarded
// countdowns, rounds won with the solver or by laying the board whole, advertisement events,
// restarts of the process. After every frame the checks below run; the first failure stops the
// seed and prints the command that replays it.
//
// Sections:
//   settings      seeds and frames, from the environment (tools/monkey runs the long version)
//   MonkeyRun     the engine, the start scene, restarts, the frame step
//   checks        tiles on their cells, one dialog per class, scores kept, rounds that end
//   actions       what the monkey does
//   the test
//
// Replaying a seed: TILVANA_MONKEY_SEEDS=<seed> TILVANA_MONKEY_FRAMES=<frames> test_game_app
// --gtest_filter='MonkeyTest.*'; TILVANA_MONKEY_TRACE=1 prints every action.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Config.h"
#include "engine/scene/Node.h"
#include "engine/services/LocalLeaderboardClient.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/TestAdClient.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Toggle.h"
#include "game/app/GlobalData.h"
#include "game/app/StartScene.h"
#include "game/board/DlgCubeArray.h"
#include "game/board/Solver.h"
#include "game/data/UserDataMgr.h"
#include "game/dialogs/DlgConfirm.h"
#include "game/dialogs/DlgContinue.h"
#include "game/dialogs/DlgDebugInfo.h"
#include "game/dialogs/DlgGameEndShow.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/dialogs/DlgMenu.h"
#include "game/dialogs/DlgSelectImage.h"
#include "game/dialogs/DlgSelectStage.h"
#include "game/dialogs/DlgShare.h"
#include "game/ui/UIManager.h"
#include "support/OwnProcess.h"
#include "support/TempDir.h"
#include "game/app/GameConfig.h"

using engine::InputState;
using engine::KeyCode;
using engine::Vec2;
using VarnelUI::UIManager;

namespace {

// ---- settings ------------------------------------------------------------------------------------

struct MonkeySettings {
    uint64_t nFirstSeed = 1;
    int nSeedCount = 4;
    int nFrames = 3000;  // per seed
    int nJobs = 2;       // seeds run at once, each in a process of its own
    bool bTrace = false;

    // TILVANA_MONKEY_SEEDS: "<seed>" or "<first>:<count>"; TILVANA_MONKEY_FRAMES: frames per seed;
    // TILVANA_MONKEY_JOBS: seeds at once.
    static MonkeySettings FromEnvironment() {
        MonkeySettings s;
        if (const char* seeds = std::getenv("TILVANA_MONKEY_SEEDS"); seeds && *seeds) {
            std::string text = seeds;
            std::size_t colon = text.find(':');
            // Without a colon, find gives npos and substr takes the whole text. "7" means seed 7
            // alone; "7:3" means seeds 7, 8 and 9. Text that is not a number reads as seed 0, and
            // a count below 1 is raised to 1.
            s.nFirstSeed = std::strtoull(text.substr(0, colon).c_str(), nullptr, 10);
            s.nSeedCount = colon == std::string::npos ? 1 : std::max(1, std::atoi(text.c_str() + colon + 1));
        }
        if (const char* frames = std::getenv("TILVANA_MONKEY_FRAMES"); frames && *frames)
            s.nFrames = std::max(1, std::atoi(frames));
        if (const char* jobs = std::getenv("TILVANA_MONKEY_JOBS"); jobs && *jobs)
            s.nJobs = std::max(1, std::atoi(jobs));
        // Unset, empty, or beginning with '0' leaves tracing off; any other value turns it on.
        if (const char* trace = std::getenv("TILVANA_MONKEY_TRACE")) s.bTrace = *trace && *trace != '0';
        return s;
    }
};

// What a run reached, summed over seeds by the test.
struct MonkeyStats {
    // These counts travel from each seed's process to the parent through a file. A new count needs
    // a line in Write, a branch in Read and a sum in Add, or it stays 0 in the total.
    long nFrames = 0;
    long nSettledChecks = 0;  // releases after which every tile was checked on its cell
    long nRoundsWon = 0;
    long nRoundsLost = 0;
    long nSolverMoves = 0;
    long nRestarts = 0;
    long nControlTaps = 0;
    std::set<std::string> setDialogs;
    std::set<std::string> setControls;

    // One "name value" line each; the dialogs and controls as "dialog <name>" / "control <name>".
    void Write(const std::string& path) const {
        // The words written here are the keys that Read compares against, so the two must change
        // together.
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return;
        std::fprintf(f, "frames %ld\nsettled %ld\nwon %ld\nlost %ld\nsolver %ld\nrestarts %ld\ntaps %ld\n", nFrames,
                     nSettledChecks, nRoundsWon, nRoundsLost, nSolverMoves, nRestarts, nControlTaps);
        for (const std::string& d : setDialogs) std::fprintf(f, "dialog %s\n", d.c_str());
        for (const std::string& c : setControls) std::fprintf(f, "control %s\n", c.c_str());
        std::fclose(f);
    }
    static MonkeyStats Read(const std::string& path) {
        MonkeyStats s;
        std::istringstream in(testsupport::ReadFile(path));
        std::string key, value;
        // The key is the first word and the value is the whole rest of the line, so names with
        // spaces survive: "control Size Row/Toggle" gives the key "control" and the value "Size
        // Row/Toggle".
        while (in >> key && std::getline(in >> std::ws, value)) {
            if (key == "dialog") s.setDialogs.insert(value);
            else if (key == "control") s.setControls.insert(value);
            else {
                // A key that matches none of the names is skipped without a message.
                long n = std::atol(value.c_str());
                if (key == "frames") s.nFrames = n;
                else if (key == "settled") s.nSettledChecks = n;
                else if (key == "won") s.nRoundsWon = n;
                else if (key == "lost") s.nRoundsLost = n;
                else if (key == "solver") s.nSolverMoves = n;
                else if (key == "restarts") s.nRestarts = n;
                else if (key == "taps") s.nControlTaps = n;
            }
        }
        return s;
    }

    // Counts are summed, but the name sets are united: a dialog seen by two seeds still counts
    // once.
    void Add(const MonkeyStats& o) {
        nFrames += o.nFrames;
        nSettledChecks += o.nSettledChecks;
        nRoundsWon += o.nRoundsWon;
        nRoundsLost += o.nRoundsLost;
        nSolverMoves += o.nSolverMoves;
        nRestarts += o.nRestarts;
        nControlTaps += o.nControlTaps;
        setDialogs.insert(o.setDialogs.begin(), o.setDialogs.end());
        setControls.insert(o.setControls.begin(), o.setControls.end());
    }
};

// Every dialog class of the game, by name.
struct DialogKind {
    // Ties a class known at compile time to a name that can be stored, compared and printed, so
    // the run can ask for or open a dialog without naming its type.
    const char* szName;
    std::function<bool()> fnIsOpen;
    std::function<void()> fnOpen;
};

// The lambdas capture nothing; the class is fixed by the template argument. The name has to be the
// one OpenRareDialog looks up, because nothing else links the string to the type.
template <class T>
DialogKind Kind(const char* name) {
    return {name, [] { return UIManager::Instance().GetDialog<T>() != nullptr; },
            [] { UIManager::Instance().OpenDialog<T>(); }};
}

// The test ends by requiring that every entry was seen open in some seed. A class added here must
// therefore be reachable by an action, or be put into the list of OpenRareDialog.
const std::vector<DialogKind>& DialogKinds() {
    static const std::vector<DialogKind> kinds = {
        Kind<DlgMainMenu>("DlgMainMenu"),
        Kind<DlgSelectStage>("DlgSelectStage"),
        Kind<DlgSelectImage>("DlgSelectImage"),
        Kind<DlgCubeArray>("DlgCubeArray"),
        Kind<DlgGameEndShow>("DlgGameEndShow"),
        Kind<DlgMenu>("DlgMenu"),
        Kind<DlgConfirm>("DlgConfirm"),
        Kind<DlgContinue>("DlgContinue"),
        Kind<DlgShare>("DlgShare"),
        Kind<DlgDebugInfo>("DlgDebugInfo"),
    };
    return kinds;
}

// ---- MonkeyRun -----------------------------------------------------------------------------------

class MonkeyRun {
public:
    // One run of one seed. The random choices of the actions come from m_rng, so the same seed and
    // frame count repeat the same sequence; an extra draw anywhere shifts everything that follows
    // it.
    MonkeyRun(uint64_t seed, int frames, bool trace) : m_nSeed(seed), m_nFrames(frames), m_bTrace(trace), m_rng(seed) {
        static const std::pair<int, int> screens[] = {{180, 320}, {162, 351}, {240, 320}, {144, 256}};
        // Picked by remainder, so neighbouring seeds differ in shape: seed 1 gets 162 x 351, seed
        // 2 gets 240 x 320, and seed 4 is back at 180 x 320.
        m_screen = screens[seed % std::size(screens)];
    }
    // Play normally stops the engine itself, and StopEngine then returns at once here.
    ~MonkeyRun() { StopEngine(); }

    // Plays until the frames are used up or a check fails; the failure text, or empty.
    std::string Play() {
        // Subscribed once for the whole run, restarts included. The callback only collects, under
        // the lock; CheckFrame turns the first entry into a failure after the frame, when the
        // frame number and the history are in order.
        m_nLogSubscription = engine::EngineLog::Subscribe([this](const std::string& text, const std::string& stack,
                                                                 engine::LogType type) {
            if (type != engine::LogType::Error && type != engine::LogType::Exception && type != engine::LogType::Assert)
                return;
            std::lock_guard<std::mutex> lock(m_logLock);
            m_listErrors.push_back("frame " + std::to_string(m_nFrame) + ": [" + engine::LogTypeName(type) + "] " +
                                   text + "\n" + stack);
        });
        // The game draws from the engine's generator and the monkey from m_rng. Both must start
        // from the seed for a replay to repeat the run.
        engine::Random::Seed(m_nSeed);
        engine::Platform::SetLanguageTag(Chance(0.5) ? "en" : "zh-Hans");
        // Store pages and social pages are "opened" without starting a browser.
        engine::UrlOpener::SetOpener([](const std::string&) { return true; });
        StartEngine();
        while (m_nFrame < m_nFrames && m_strFailure.empty()) Act();
        // Needs the engine still running, because the check steps two more frames. After an
        // earlier failure it is skipped, so the first message stands.
        if (m_strFailure.empty()) CheckStoredScores("end of run");
        StopEngine();
        // The URL opener, the time scale and the log subscription are shared by the whole process
        // and are put back here; the log callback holds a pointer to this run and must not outlive
        // it.
        engine::UrlOpener::SetOpener(nullptr);
        engine::Time::SetTimeScale(1);
        engine::EngineLog::Unsubscribe(m_nLogSubscription);
        m_stats.nFrames = m_nFrame;
        return m_strFailure;
    }

    const MonkeyStats& GetStats() const { return m_stats; }

    std::string Recent() const {
        std::ostringstream out;
        for (const std::string& line : m_queHistory) out << "  " << line << "\n";
        return out.str();
    }

private:
    void StartEngine() {
        // Set before the configuration is loaded and the engine is made, so that both find this
        // run's own folder. Restart comes through here too, with the same folder.
        engine::Platform::SetDataFolder(m_dataDir.Path());
        engine::Platform::ClearQuit();
        engine::Config::Load();
        // Deterministic services: the monkey itself decides when advertisements load and close;
        // scores go to the local leaderboard file of this run's data folder.
        engine::ServiceClients::Reset();
        m_adClient = std::make_shared<engine::TestAdClient>();
        engine::ServiceClients::SetAdClient(m_adClient);
        engine::EngineConfig config = GameConfig::MakeEngineConfig();
        config.headless = true;
        // Small screens keep the software renderer quick; their shapes vary from seed to seed
        // (phones taller than 9:16, and wider screens that show the canvas between bars).
        config.headlessWidth = m_screen.first;
        config.headlessHeight = m_screen.second;
        m_engine = std::make_unique<engine::Engine>(config);
        if (!m_engine->IsReady()) {
            Fail("the engine did not start");
            return;
        }
        // The dialog manager and GlobalData are process-wide and outlive an engine, so a restart
        // has to put them back by hand to resemble a fresh process.
        UIManager::Instance().Reset();
        GlobalData::nStage = 3;
        StartScene::Build(m_engine->GetScene());
        // Forgets the board of the previous engine. Otherwise a round cut off by a restart could
        // look like one that ended, and the end screen would be waited for.
        m_board = engine::Ref<DlgCubeArray>();
        m_bWasPlaying = false;
        m_fRoundEndedAt = -1;
    }

    void StopEngine() {
        // Makes a second call do nothing. Below, the dialogs are dropped while the engine still
        // exists, and only then is the engine shut down and freed.
        if (!m_engine) return;
        UIManager::Instance().Reset();
        m_engine->Shutdown();
        m_engine.reset();
        engine::ServiceClients::Reset();
        m_adClient.reset();
        engine::Platform::ClearQuit();
    }

    // A clean stop and a fresh start on the same data folder: what was stored must still be there.
    void Restart(const std::string& why) {
        Note("restart (" + why + ")");
        // Read before the stop and compared after the start. Frame count, best score seen and
        // rounds reported are not reset, so the checks on them span the whole run and not just one
        // engine.
        const int nBest = UserDataMgr::GetHighestScore();
        StopEngine();
        StartEngine();
        ++m_stats.nRestarts;
        if (UserDataMgr::GetHighestScore() != nBest)
            Fail("best score " + std::to_string(nBest) + " became " + std::to_string(UserDataMgr::GetHighestScore()) +
                 " across a restart");
    }

    void Frame() {
        // After a failure frames no longer run, so an action may finish its sequence without
        // testing after each call.
        if (!m_strFailure.empty() || !m_engine) return;
        m_engine->RunFrame();
        ++m_nFrame;
        CheckFrame();
        // A quit is answered with a restart inside this call. Any dialog, node or control pointer
        // held across Frame may therefore be stale afterwards, which is why the actions ask
        // Board() again after running frames.
        if (m_strFailure.empty() && engine::Platform::IsQuitRequested()) Restart("the player quit");
    }

    void Frames(int n) {
        for (int i = 0; i < n && m_strFailure.empty(); ++i) Frame();
    }

    void Fail(const std::string& what) {
        // Only the first failure is kept, as later ones are often its consequences. Setting the
        // text is also what ends the loop in Play and stops Frame and Frames.
        if (!m_strFailure.empty()) return;
        std::ostringstream out;
        out << "seed " << m_nSeed << ", frame " << m_nFrame << ": " << what << "\n"
            << "last actions:\n"
            << Recent() << "replay: TILVANA_MONKEY_SEEDS=" << m_nSeed << " TILVANA_MONKEY_FRAMES=" << m_nFrames
            << " TILVANA_MONKEY_TRACE=1 " << testsupport::SelfPath() << " --gtest_filter='MonkeyTest.*'";
        m_strFailure = out.str();
    }

    void Note(const std::string& action) {
        std::string line = "frame " + std::to_string(m_nFrame) + ": " + action;
        if (m_bTrace) std::fprintf(stderr, "monkey %llu %s\n", static_cast<unsigned long long>(m_nSeed), line.c_str());
        m_queHistory.push_back(std::move(line));
        // Keeps the latest 24 lines. Actions note themselves before they run, so the history in a
        // failure message ends with the action that was under way.
        if (m_queHistory.size() > 24) m_queHistory.pop_front();
    }

    // ---- checks ----------------------------------------------------------------------------------

    DlgCubeArray* Board() const { return UIManager::Instance().GetDialog<DlgCubeArray>(); }

    void CheckFrame() {
        {
            // Errors from the log are looked at first, since they tend to explain a broken state
            // better than the checks below. Only the oldest is reported, and the rest are dropped
            // with it.
            std::lock_guard<std::mutex> lock(m_logLock);
            if (!m_listErrors.empty()) {
                std::string first = m_listErrors.front();
                m_listErrors.clear();
                Fail("the engine log reported an error:\n" + first);
                return;
            }
        }
        // Looked at once per frame: a dialog that opens and closes within a single frame is not
        // recorded as seen.
        for (const DialogKind& kind : DialogKinds())
            if (kind.fnIsOpen()) m_stats.setDialogs.insert(kind.szName);
        CheckOneDialogPerClass();
        CheckRoundFlow();
        // Settled means that no tile is held and no line is sliding. While a line slides after a
        // release neither branch runs, and the pending flag waits. A drag followed by 100 quiet
        // frames is checked 100 times but counted as one settled release.
        if (DlgCubeArray* board = Board(); board && !board->IsCubeSelected() && !board->IsAligning()) {
            CheckSettledBoard(*board);
            if (m_bReleasePending) ++m_stats.nSettledChecks;
            m_bReleasePending = false;
        } else if (board && board->IsCubeSelected()) {
            m_bReleasePending = true;
        }
        // The best seen is remembered across restarts, so a stored score that gets lost is noticed
        // here as well.
        const int nBest = UserDataMgr::GetHighestScore();
        if (nBest < m_nBestSeen)
            Fail("the best score went down from " + std::to_string(m_nBestSeen) + " to " + std::to_string(nBest));
        m_nBestSeen = std::max(m_nBestSeen, nBest);
    }

    void CheckOneDialogPerClass() {
        engine::Canvas* canvas = UIManager::Instance().GetMainCanvas();
        if (!canvas) return;
        std::vector<VarnelUI::DlgBase*> dialogs;
        canvas->GetNode()->GetComponentsInChildren<VarnelUI::DlgBase>(dialogs, true);
        std::set<std::string> seen;
        for (VarnelUI::DlgBase* dlg : dialogs) {
            // A dialog that is closing can still hang in the tree beside its successor, so those
            // already marked for destruction do not count as duplicates.
            if (dlg->IsDestroyRequested() || dlg->GetNode()->IsDestroyRequested()) continue;
            // Taken from the object, not the pointer, so that it names the dialog's own class and
            // not the common base.
            std::string name = typeid(*dlg).name();
            if (!seen.insert(name).second) Fail("two dialogs of one class under the canvas: " + name);
        }
    }

    // A round that stops (won, or the countdown ran out) brings up the end screen, and reports
    // its score to the best score and the leaderboard.
    void CheckRoundFlow() {
        DlgCubeArray* board = Board();
        const bool bPlaying = board && board->IsPlaying();
        // A different board object starts a new history. Without this, a playing board replaced by
        // one that is not playing yet would count as a round that ended.
        if (board && m_board.Get() != board) {
            m_board = engine::Ref<DlgCubeArray>(board);
            m_bWasPlaying = false;
        }
        // Only the change from playing to not playing counts as an end. A board that disappears
        // while playing was closed, not finished, and is left out of the counts.
        if (m_bWasPlaying && !bPlaying && board) {
            m_fRoundEndedAt = engine::Time::GetTime();
            if (GlobalData::bSuccess) ++m_stats.nRoundsWon;
            else ++m_stats.nRoundsLost;
            // A relaxed round goes to no leaderboard.
            if (!board->IsRelaxed()) ++m_nRoundsReported;
            Note(std::string("round ended: ") + (GlobalData::bSuccess ? "won" : "lost") + ", score " +
                 std::to_string(GlobalData::Score));
            // The end of the round is seen in the frame it happens, and the best score must
            // already include the round's score by then.
            if (UserDataMgr::GetHighestScore() < GlobalData::Score)
                Fail("the round's score " + std::to_string(GlobalData::Score) + " is above the stored best " +
                     std::to_string(UserDataMgr::GetHighestScore()));
        }
        m_bWasPlaying = bPlaying;
        // A value of -1 means that no end screen is awaited. Otherwise this holds the time the
        // round ended, and the screen has three seconds by the engine's clock to appear.
        if (m_fRoundEndedAt >= 0) {
            if (UIManager::Instance().GetDialog<DlgGameEndShow>()) {
                m_fRoundEndedAt = -1;
            } else if (!board) {
                m_fRoundEndedAt = -1;  // the board was closed meanwhile
            } else if (engine::Time::GetTime() - m_fRoundEndedAt > 3.0f) {
                Fail("a round ended " + std::to_string(engine::Time::GetTime() - m_fRoundEndedAt) +
                     " s ago and the end screen has not come up");
            }
        }
    }

    void CheckSettledBoard(DlgCubeArray& board) {
        const int n = board.GetGridSize();
        Cube* first = n > 0 ? board.GetCube(0, 0) : nullptr;
        if (!first) return;  // a board without tiles (no picture) has nothing to check
        const float w = board.GetCubeWidth();
        // Collects the tiles met in the cells. A failing insert shows one tile filling two cells,
        // and the set serves again below to recognise tiles that fill none.
        std::set<const Cube*> placed;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                Cube* cube = board.GetCube(r, c);
                std::string cell = "cell " + std::to_string(r) + "," + std::to_string(c);
                if (!cube) return Fail("settled board of " + std::to_string(n) + ": " + cell + " is empty");
                if (!placed.insert(cube).second) return Fail("settled board: one tile in two cells, again at " + cell);
                // The place is computed afresh from row and column, not read from the tile, and
                // may differ by at most 0.001 on each axis.
                const engine::Vec3 want = Cube::GridPos2UIPos({static_cast<float>(r), static_cast<float>(c)}, w);
                const Vec2 at = cube->GetAnchorPosition();
                if (std::fabs(at.x - want.x) > 1e-3f || std::fabs(at.y - want.y) > 1e-3f) {
                    std::ostringstream out;
                    out << "settled board: the tile of " << cell << " is at (" << at.x << ", " << at.y
                        << ") instead of (" << want.x << ", " << want.y << ")";
                    return Fail(out.str());
                }
                const Vec2 grid = cube->GetCurtGridPos();
                // Rounded because the position is a float: 1.9996 still reads as cell 2.
                if (std::lround(grid.x) != r || std::lround(grid.y) != c)
                    return Fail("settled board: the tile of " + cell + " reads its grid position as " +
                                std::to_string(grid.x) + "," + std::to_string(grid.y));
                if (Cube* clone = board.GetCloneOf(cube)) {
                    const Vec2 p = clone->GetAnchorPosition();
                    const float side = w * static_cast<float>(n);
                    // A clone is one cell wide, so it overlaps the board only if both coordinates
                    // lie strictly between -w and side. With n = 3 and w = 100, a clone at x = 300
                    // or x = -100 is just outside, while x = 299 would still show.
                    if (p.x > -w && p.x < side && p.y > -w && p.y < side)
                        return Fail("settled board: the clone of " + cell + " still shows inside the board");
                }
            }
        // Every tile below the container is in the array: none left behind by a rebuild.
        int tiles = 0;
        if (engine::RectTransform* parent = board.GetCubeParent()) {
            engine::Node* node = parent->GetNode();
            for (int i = 0; i < node->GetChildCount(); ++i) {
                engine::Node* child = node->GetChild(i);
                Cube* cube = child->GetComponent<Cube>();
                // Clones share the container with the tiles and are not counted, and neither are
                // tiles already on their way out.
                if (!cube || cube->IsClone() || child->IsDestroyRequested()) continue;
                ++tiles;
                if (!placed.count(cube)) return Fail("settled board: tile " + child->GetName() + " is in no cell");
            }
        }
        // The loop above catches tiles without a cell; the count catches the reverse, a tile in
        // the array that does not hang below the container. A board of 3 must hold 9.
        if (tiles != n * n)
            Fail("settled board of " + std::to_string(n) + " holds " + std::to_string(tiles) + " tiles");
    }

    // The best score is the best of every round; the leaderboard holds one entry per round.
    void CheckStoredScores(const std::string& when) {
        // Counting entries needs the local client's store, so any other kind of client is a
        // failure here and not a reason to skip.
        auto client =
            std::dynamic_pointer_cast<engine::LocalLeaderboardClient>(engine::ServiceClients::GetLeaderboardClient());
        if (!client) return Fail("the leaderboard client is not the local one");
        Frames(2);  // reports arrive through the main-thread queue
        long entries = 0;
        // Summed over every board in the store, with a limit far above the number of rounds a run
        // can play, so that nothing is cut off. Relaxed rounds are missing on both sides of the
        // comparison.
        for (const std::string& board : client->GetStore().GetBoards())
            entries += static_cast<long>(client->GetStore().GetTopScores(board, 1000000).size());
        if (entries != m_nRoundsReported)
            Fail(when + ": the leaderboard holds " + std::to_string(entries) + " entries for " +
                 std::to_string(m_nRoundsReported) + " rounds");
    }

    // ---- actions ---------------------------------------------------------------------------------

    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
    // Both ends are included, so Int(0, 3) has four outcomes. lo must not be above hi.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_rng); }

    Vec2 ScreenSize() const { return m_engine ? m_engine->GetScreenSize() : Vec2{720, 1280}; }
    // Lengths given for a 720-pixel-wide screen, on this one.
    float Px(float v) const { return v * ScreenSize().x / 720.0f; }
    Vec2 AnyPoint() {
        Vec2 size = ScreenSize();
        // Now and then a point off the screen.
        float m = Chance(0.05) ? Px(40) : 0.0f;
        // Braces evaluate from left to right, so x is always drawn before y and a replay hits the
        // same point.
        return {Real(-m, size.x + m), Real(-m, size.y + m)};
    }

    // Only queues; the event is handled when a later Frame runs. Finger 0 is the default for the
    // primary pointer, and the extra fingers use 1 to 4.
    static void Queue(InputState::ScriptKind kind, Vec2 pos, int finger = 0, KeyCode key = KeyCode::None) {
        InputState::Get().Enqueue({kind, pos, key, finger});
    }

    // The screen point of a node's centre through its root canvas.
    static bool ScreenOf(engine::Node* node, Vec2& out) {
        engine::RectTransform* rect = node ? node->GetRect() : nullptr;
        engine::Canvas* canvas = nullptr;
        // Climbs to the root and keeps overwriting the result, so the outermost canvas wins. A
        // null node, a node without a rectangle or one under no canvas gives false and leaves out
        // untouched.
        for (engine::Node* n = node; n; n = n->GetParent())
            if (engine::Canvas* c = n->GetComponent<engine::Canvas>()) canvas = c;
        if (!rect || !canvas) return false;
        out = canvas->CanvasToScreen(rect->GetWorldRect().Center());
        return true;
    }

    // Buttons and toggles that answer taps now, on every canvas (dialogs and overlays).
    std::vector<engine::Selectable*> LiveControls() const {
        std::vector<engine::Selectable*> out;
        for (engine::Canvas* canvas : engine::Canvas::GetAll()) {
            // Nested canvases are skipped because the search from their root already covers them;
            // their controls would otherwise be listed twice and picked more often.
            if (!canvas->IsRootCanvas() || !canvas->GetNode()->IsActiveInHierarchy()) continue;
            std::vector<engine::Selectable*> found;
            canvas->GetNode()->GetComponentsInChildren<engine::Selectable>(found, false);
            for (engine::Selectable* s : found)
                if (s->IsInteractable() && !s->IsDestroyRequested() && s->GetNode()->IsActiveInHierarchy())
                    out.push_back(s);
        }
        return out;
    }

    static std::string ControlName(engine::Selectable* s) {
        // A button is known by its handler, so the same action has one name wherever the button
        // sits. Other controls are named "parent/node". The forward list in TapControl compares
        // against these names.
        if (auto* button = dynamic_cast<engine::Button*>(s); button && !button->GetHandlerName().empty())
            return button->GetHandlerName();
        std::string path = s->GetNode()->GetName();
        if (engine::Node* parent = s->GetNode()->GetParent()) path = parent->GetName() + "/" + path;
        return path;
    }

    void Tap(Vec2 pos, int rest = 0) {
        Queue(InputState::ScriptKind::Down, pos);
        // The finger stays down for 1 + rest frames and the release takes one more, so a plain tap
        // lasts two frames and a rest of 20 makes a long press of 21.
        Frames(1 + rest);
        Queue(InputState::ScriptKind::Up, pos);
        Frame();
    }

    // Any live control; with bForward, preferably one that leads on towards a round.
    void TapControl(bool bForward = false) {
        std::vector<engine::Selectable*> controls = LiveControls();
        if (bForward) {
            static const std::set<std::string> forward = {"OnBnStart", "OnBnStartStage", "OnBnContinue", "OnBnRestart",
                                                          "OnBnClose", "CloseDialog",    "Close"};
            std::vector<engine::Selectable*> ahead;
            for (engine::Selectable* s : controls)
                if (forward.count(ControlName(s)) || dynamic_cast<engine::Toggle*>(s)) ahead.push_back(s);
            // If nothing leads forward, the full list stays in use, so the monkey can still get
            // out of a dialog that has none of these controls.
            if (!ahead.empty()) controls.swap(ahead);
        }
        if (controls.empty()) return TapAnywhere();
        engine::Selectable* pick = controls[static_cast<std::size_t>(Int(0, static_cast<int>(controls.size()) - 1))];
        Vec2 pos;
        // The point is worked out before any frame runs, while the picked control is sure to
        // exist; its name is copied for the same reason. Without a canvas the action ends and uses
        // no frame.
        if (!ScreenOf(pick->GetNode(), pos)) return;
        std::string name = ControlName(pick);
        Note("tap control " + name);
        // Counts taps aimed at a control. Whatever lies above it may take the touch instead, which
        // is a case worth playing too.
        ++m_stats.nControlTaps;
        m_stats.setControls.insert(name);
        Tap(pos, Chance(0.2) ? Int(1, 20) : 0);
    }

    void TapAnywhere() {
        Vec2 pos = AnyPoint();
        Note("tap at " + Point(pos));
        Tap(pos, Chance(0.3) ? Int(1, 40) : 0);
    }

    // Rows from the bottom, each tile as its home cell index.
    static std::string BoardText(const BoardLogic::Board& board) {
        std::ostringstream out;
        for (int r = 0; r < board.m_nSize; ++r) {
            out << (r ? " | " : "");
            for (int c = 0; c < board.m_nSize; ++c) out << (c ? "," : "") << board.At(r, c);
        }
        return out.str();
    }

    static std::string Point(Vec2 p) {
        std::ostringstream out;
        out << "(" << std::lround(p.x) << "," << std::lround(p.y) << ")";
        return out.str();
    }

    // Other fingers come and go while the primary finger does its work.
    struct ExtraFingers {
        std::vector<int> listDown;
    };
    void StirFingers(ExtraFingers& fingers) {
        // At most three extra fingers are down at a time. An id that is already down is not
        // pressed again; the draw is simply lost.
        if (Chance(0.15) && fingers.listDown.size() < 3) {
            int id = 1 + Int(0, 3);
            if (std::find(fingers.listDown.begin(), fingers.listDown.end(), id) == fingers.listDown.end()) {
                fingers.listDown.push_back(id);
                Queue(InputState::ScriptKind::FingerDown, AnyPoint(), id);
            }
        }
        for (int id : fingers.listDown)
            if (Chance(0.5)) Queue(InputState::ScriptKind::FingerMove, AnyPoint(), id);
        if (!fingers.listDown.empty() && Chance(0.1)) {
            // The finger that came down last lifts first, at a random point and not where it was
            // last moved to.
            Queue(InputState::ScriptKind::FingerUp, AnyPoint(), fingers.listDown.back());
            fingers.listDown.pop_back();
        }
    }
    void LiftFingers(ExtraFingers& fingers) {
        // Emptying the list lets Drag call this twice: the second call does nothing if the first
        // has already lifted the fingers.
        for (int id : fingers.listDown) Queue(InputState::ScriptKind::FingerUp, AnyPoint(), id);
        fingers.listDown.clear();
    }

    // Down at `from`, `steps` moves along a slightly wavering path to `to`, rests, then up, canceled,
    // or (rarely) the finger stays down for the next action.
    void Drag(Vec2 from, Vec2 to, int steps, bool bFingers) {
        ExtraFingers fingers;
        Queue(InputState::ScriptKind::Down, from);
        Frame();
        for (int i = 1; i <= steps && m_strFailure.empty(); ++i) {
            Vec2 p = engine::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps));
            // The last step never wavers, so the path ends exactly on the target. With a single
            // step the finger jumps there directly.
            if (i < steps && Chance(0.3)) p = p + Vec2{Px(Real(-12, 12)), Px(Real(-12, 12))};
            Queue(InputState::ScriptKind::Move, p);
            if (bFingers) StirFingers(fingers);
            Frames(Chance(0.1) ? Int(1, 6) : 1);
        }
        if (Chance(0.3)) Frames(Int(1, 8));
        if (Chance(0.05)) {
            Queue(InputState::ScriptKind::Cancel, to);
            // After a cancel the extra fingers are forgotten without a release of their own, and
            // the calls of LiftFingers below then queue nothing.
            fingers.listDown.clear();
        } else {
            Queue(InputState::ScriptKind::Up, to);
        }
        Frame();
        // Half the time the extra fingers lift one frame after the primary one, otherwise a frame
        // later, so both orders get played.
        if (Chance(0.5)) LiftFingers(fingers);
        Frame();
        LiftFingers(fingers);
        Frame();
    }

    // The screen centre of the cell (row, col) of the board.
    bool CellScreen(DlgCubeArray& board, float row, float col, Vec2& out) {
        engine::RectTransform* parent = board.GetCubeParent();
        engine::Canvas* canvas = UIManager::Instance().GetMainCanvas();
        if (!parent || !canvas) return false;
        const engine::Rect world = parent->GetWorldRect();
        const Vec2 scale = parent->GetWorldScale();
        const float w = board.GetCubeWidth();
        // Rows grow upwards and columns to the right from the container's corner; the 0.5 aims at
        // the middle of a cell. With w = 100 and scale 1, column 2 lies 250 to the right.
        // Fractions and cells off the board are allowed, and DragOnBoard relies on that.
        out = canvas->CanvasToScreen({world.x + (col + 0.5f) * w * scale.x, world.y + (row + 0.5f) * w * scale.y});
        return true;
    }

    void DragOnBoard(DlgCubeArray& board) {
        const int n = board.GetGridSize();
        if (n <= 0) return TapAnywhere();
        const float r = static_cast<float>(Int(0, n - 1)), c = static_cast<float>(Int(0, n - 1));
        const bool bVertical = Chance(0.5);
        float cells = 0;
        // The five kinds of drag are equally likely. The length is in cells and has a sign, and
        // the start cell is drawn apart from it, so even a whole-cell drag may end off the board:
        // on a board of 4, from column 3 by 2.
        switch (Int(0, 4)) {
            case 0:
                cells = static_cast<float>(Int(-n + 1, n - 1));
                break;  // whole cells
            case 1:
                cells = Real(-1.2f, 1.2f);
                break;  // short pulls
            case 2:
                cells = Real(-0.08f, 0.08f);
                break;  // about the dead zone
            case 3:
                cells = Real(-2.5f * static_cast<float>(n), 2.5f * static_cast<float>(n));
                break;  // off the board
            default:
                cells = Real(-static_cast<float>(n), static_cast<float>(n));
                break;
        }
        Vec2 from, to;
        if (!CellScreen(board, r, c, from) ||
            !CellScreen(board, bVertical ? r + cells : r, bVertical ? c : c + cells, to))
            return;
        if (Chance(0.2)) to = to + Vec2{Px(Real(-30, 30)), Px(Real(-30, 30))};  // a crooked drag
        const int steps = Int(1, 14);
        const bool bFingers = Chance(0.25);
        Note(std::string("drag ") + (bVertical ? "column" : "row") + " from cell " + std::to_string(int(r)) + "," +
             std::to_string(int(c)) + " by " + std::to_string(cells) + " cells in " + std::to_string(steps) + " steps" +
             (bFingers ? " with other fingers" : ""));
        Drag(from, to, steps, bFingers);
    }

    void DragAnywhere() {
        Vec2 from = AnyPoint(), to = AnyPoint();
        Note("drag " + Point(from) + " to " + Point(to));
        Drag(from, to, Int(1, 20), Chance(0.3));
    }

    // Extra fingers alone, without the primary pointer, so the board and the dialogs also meet
    // touches that belong to no drag.
    void FingerStorm() {
        Note("finger storm");
        ExtraFingers fingers;
        const int frames = Int(5, 40);
        for (int i = 0; i < frames && m_strFailure.empty(); ++i) {
            StirFingers(fingers);
            Frame();
        }
        LiftFingers(fingers);
        Frame();
    }

    void BackKey() {
        Note("back key");
        Queue(InputState::ScriptKind::KeyDown, {}, 0, KeyCode::Escape);
        Frame();
        Queue(InputState::ScriptKind::KeyUp, {}, 0, KeyCode::Escape);
        Frame();
    }

    // Waits until the board's last release has slid home (or gives up after a second).
    void Settle() {
        for (int i = 0; i < 60 && m_strFailure.empty(); ++i) {
            // Fetched anew in each pass, because the frame before may have closed or replaced the
            // board.
            DlgCubeArray* board = Board();
            if (!board || (!board->IsAligning() && !board->IsCubeSelected())) return;
            Frame();
        }
    }

    // A tile (not a clone) is the first thing a touch at `pos` meets, on every canvas.
    static bool TileUnder(Vec2 pos) {
        engine::Canvas* main = UIManager::Instance().GetMainCanvas();
        for (engine::GraphicRaycaster* raycaster : engine::GraphicRaycaster::All()) {
            engine::Canvas* canvas = raycaster->GetComponent<engine::Canvas>();
            if (!canvas || canvas == main || !raycaster->GetNode()->IsActiveInHierarchy()) continue;
            std::vector<engine::RaycastResult> hits;
            raycaster->Raycast(pos, hits);
            // Another canvas blocks the touch only if it is hit at this point and is sorted level
            // with the main canvas or above it.
            if (!hits.empty() && canvas->GetSortingOrder() >= (main ? main->GetSortingOrder() : 0)) return false;
        }
        engine::GraphicRaycaster* raycaster =
            main ? main->GetNode()->GetComponent<engine::GraphicRaycaster>() : nullptr;
        if (!raycaster) return false;
        std::vector<engine::RaycastResult> hits;
        raycaster->Raycast(pos, hits);
        // Only the first hit counts: a picture or panel in front of the tile makes this false even
        // though the tile is hit as well.
        Cube* cube = !hits.empty() && hits[0].node ? hits[0].node->GetComponent<Cube>() : nullptr;
        return cube && !cube->IsClone();
    }

    // Wins the round with real drags: each move of the solver becomes one drag of exactly its
    // cells, and the board must then hold what the move predicts.
    void WinWithSolver() {
        DlgCubeArray* board = Board();
        if (!board || !board->IsPlaying() || !board->GetCube(0, 0)) return;
        Settle();
        // Settling runs frames, in which the round can end or the board can go, so both are tested
        // again before the solver reads it.
        board = Board();
        if (!board || !board->IsPlaying()) return;
        // A private copy that advances by each move's prediction and is compared with the real
        // board after every drag, so a mismatch is pinned to one move.
        BoardLogic::Board state = board->GetBoard();
        SolveResult solved = Solver::Solve(state);
        Note("solve a board of " + std::to_string(board->GetGridSize()) + " in " +
             std::to_string(solved.m_listMove.size()) + " moves");
        if (!solved.IsSolved()) return Fail("the solver found no solution for a board the game dealt");
        const int n = board->GetGridSize();
        for (const LineMove& move : solved.m_listMove) {
            board = Board();
            if (!board || !board->IsPlaying() || !m_strFailure.empty()) return;
            // A start cell from which the finger stays on the board for the whole drag.
            const int k = move.m_nAmount;
            // Keeps start and end both within 0 to n - 1. On a board of 5, an amount of 2 allows
            // starts 0 to 2 and an amount of -2 allows starts 2 to 4.
            const int lo = std::max(0, -k), hi = std::min(n - 1, n - 1 - k);
            const float along = static_cast<float>(Int(lo, hi));
            const float across = static_cast<float>(move.m_nIndex);
            Vec2 from, to;
            // A row move runs along the columns and keeps its row, and a column move does the
            // opposite; the arguments below swap along and across accordingly.
            const bool bRow = move.m_bRow;
            if (!CellScreen(*board, bRow ? across : along, bRow ? along : across, from) ||
                !CellScreen(*board, bRow ? across : along + static_cast<float>(k),
                            bRow ? along + static_cast<float>(k) : across, to))
                return;
            // The zoomed reference picture or a panel may lie over part of the board.
            if (!TileUnder(from) || !TileUnder(to)) {
                Note("the board is partly covered; the solver stops");
                return;
            }
            Queue(InputState::ScriptKind::Down, from);
            Frame();
            // Steps of at most a fifth of a cell: before the axis locks the line stays put, and a
            // finger that has left its tile by then ends the drag.
            const int steps = std::max(Int(2, 8), 5 * std::abs(k));
            for (int i = 1; i <= steps && m_strFailure.empty(); ++i) {
                // The last step lands exactly where the finger lifts: the smallest motion at the
                // release decides which way the line is pulled.
                Queue(InputState::ScriptKind::Move,
                      i == steps ? to : engine::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
                Frame();
            }
            Frames(5);  // at rest: the release snaps to the nearest cell
            Queue(InputState::ScriptKind::Up, to);
            Frame();
            Settle();
            ++m_stats.nSolverMoves;
            const BoardLogic::Board before = state;
            Solver::ApplyMove(state, move);
            board = Board();
            // If the board was closed or replaced by one of another size while settling, the
            // prediction no longer applies to it.
            if (!board || board->GetGridSize() != n) return;
            if (board->GetBoard() != state) {
                // A countdown that runs out during the drag can leave the line unturned. Only a
                // lost round excuses the mismatch; after a win the board must still match.
                if (!board->IsPlaying() && !GlobalData::bSuccess) return;  // the countdown ran out meanwhile
                std::ostringstream out;
                out << "a drag of " << (bRow ? "row " : "column ") << move.m_nIndex << " by " << k << " cells (screen "
                    << Point(from) << " to " << Point(to) << ") did not turn the line by " << k << "\n  before   "
                    << BoardText(before) << "\n  expected " << BoardText(state) << "\n  found    "
                    << BoardText(board->GetBoard());
                return Fail(out.str());
            }
        }
    }

    // Lays the board whole through its API and taps a tile: the tap's release ends the round.
    void WinAtOnce() {
        DlgCubeArray* board = Board();
        if (!board || !board->IsPlaying() || !board->GetCube(0, 0)) return;
        // The new order is laid only on a board at rest, with no line sliding or held. The board
        // is fetched again afterwards, since the round may have ended meanwhile.
        Settle();
        board = Board();
        if (!board || !board->IsPlaying()) return;
        Note("lay the board of " + std::to_string(board->GetGridSize()) + " whole and tap a tile");
        if (!board->SetBoard(BoardLogic::Board::Solved(board->GetGridSize())))
            return Fail("the board refused its own solved order");
        Vec2 pos;
        if (CellScreen(*board, static_cast<float>(Int(0, board->GetGridSize() - 1)),
                       static_cast<float>(Int(0, board->GetGridSize() - 1)), pos))
            Tap(pos);
    }

    // Game time runs fast for a while: countdowns run out.
    void FastForward() {
        const float scale = static_cast<float>(std::array<int, 4>{4, 12, 30, 60}[static_cast<std::size_t>(Int(0, 3))]);
        const int frames = Int(20, 300);
        Note("fast forward x" + std::to_string(int(scale)) + " for " + std::to_string(frames) + " frames");
        // The checks still run after each of these frames. Frames returns early on a failure and
        // does not throw, so the scale always gets back to 1 below.
        engine::Time::SetTimeScale(scale);
        Frames(frames);
        engine::Time::SetTimeScale(1);
    }

    void Idle() {
        // One idle in ten is long enough for slides, waits and part of a countdown to pass with no
        // input at all.
        const int frames = Chance(0.1) ? Int(60, 600) : Int(1, 30);
        Note("idle " + std::to_string(frames) + " frames");
        Frames(frames);
    }

    // The advertisement service answers: an interstitial loads, fails, opens or closes.
    void AdEvent() {
        if (!m_adClient) return;
        std::shared_ptr<engine::TestInterstitialAd> ad = m_adClient->LastInterstitial();
        // Until the game has asked for an advertisement, or once it has dropped it, there is
        // nothing to answer; the action then ends without using a frame.
        if (!ad || ad->IsDestroyed()) return;
        switch (Int(0, 3)) {
            case 0:
                Note("ad loaded");
                ad->RaiseLoaded();
                break;
            case 1:
                Note("ad failed");
                ad->RaiseFailedToLoad("no fill");
                break;
            case 2:
                Note("ad opening and closed");
                ad->RaiseOpening();
                // A frame passes between opening and closing so that the game runs while the
                // advertisement is up. The shared pointer keeps the object alive even if that
                // frame restarts the engine.
                Frame();
                ad->RaiseClosed();
                break;
            default:
                Note("ad closed");
                ad->RaiseClosed();
                break;
        }
        Frame();
    }

    // Dialogs no control leads to (continue, share, debug panel) are opened now and then.
    void OpenRareDialog() {
        static const char* const rare[] = {"DlgContinue", "DlgShare", "DlgDebugInfo"};
        // A random pick, overruled below by the last name in the list not seen so far: with none
        // seen, DlgDebugInfo comes first, then DlgShare, then DlgContinue. This makes even short
        // runs cover all three.
        std::string name = rare[Int(0, 2)];
        for (const char* r : rare)  // one not seen yet comes first
            if (!m_stats.setDialogs.count(r)) name = r;
        for (const DialogKind& kind : DialogKinds())
            if (name == kind.szName) {
                Note("open " + name);
                kind.fnOpen();
            }
        Frame();
    }

    void Act() {
        if (!m_engine) return;
        DlgCubeArray* board = Board();
        // Board play needs a running round with tiles and neither the menu nor the quit question
        // open; otherwise the rolls favour controls that lead on to a round.
        const bool bOnBoard = board && board->IsPlaying() && board->GetCube(0, 0) &&
                              !UIManager::Instance().GetDialog<DlgMenu>() &&
                              !UIManager::Instance().GetDialog<DlgConfirm>();
        // One roll from 0 to 999 is compared with rising limits, so the order of the tests is part
        // of the odds. On the board, 0 to 559 drags, which is 56 percent, and 560 to 589 solves, 3
        // percent; from 700 on, the limits below apply to both cases. Off the board, 0 to 349 taps
        // a control that leads forward.
        const int roll = Int(0, 999);
        if (bOnBoard) {
            if (roll < 560) return DragOnBoard(*board);
            if (roll < 590) return WinWithSolver();
            if (roll < 605) return WinAtOnce();
            if (roll < 650) return FastForward();
            if (roll < 700) return TapControl();
        } else if (roll < 350) {
            return TapControl(true);
        }
        if (roll < 450) return TapControl();
        if (roll < 590) return TapAnywhere();
        if (roll < 660) return DragAnywhere();
        if (roll < 700) return FingerStorm();
        if (roll < 740) return BackKey();
        if (roll < 800) return AdEvent();
        if (roll < 820) return OpenRareDialog();
        // Two rolls in a thousand; the other restarts come from the game's own quit request,
        // through Frame.
        if (roll < 822) return Restart("the platform stopped the game");
        if (roll < 840) return FastForward();
        return Idle();
    }

    uint64_t m_nSeed;
    int m_nFrames;
    bool m_bTrace;
    std::mt19937_64 m_rng;
    std::pair<int, int> m_screen;
    // Belongs to the run and not to the engine, so a restart finds the scores and settings stored
    // before it.
    testsupport::TempDir m_dataDir;
    std::unique_ptr<engine::Engine> m_engine;
    std::shared_ptr<engine::TestAdClient> m_adClient;
    // Keeps counting across restarts, so the frame in a failure message is the one a replay
    // reaches.
    int m_nFrame = 0;
    std::string m_strFailure;
    std::deque<std::string> m_queHistory;
    MonkeyStats m_stats;
    int m_nLogSubscription = 0;
    // Guards m_listErrors, which the log callback fills and CheckFrame empties.
    std::mutex m_logLock;
    std::vector<std::string> m_listErrors;
    int m_nBestSeen = 0;
    // Rounds that must have left an entry on the leaderboard. Never reset, because the entries
    // survive a restart as well.
    long m_nRoundsReported = 0;
    // Set while a tile is held and cleared at the first settled check after it, so that each
    // release is counted once.
    bool m_bReleasePending = false;
    engine::Ref<DlgCubeArray> m_board;
    bool m_bWasPlaying = false;
    float m_fRoundEndedAt = -1;
};

}  // namespace

// ---- the test --------------------------------------------------------------------------------------

// Each seed runs in a process of its own (TILVANA_MONKEY_CHILD set): the same state as a replay.
TEST(MonkeyTest, SeededRunsKeepEveryTileOnItsCellAndEveryScoreStored) {
    const MonkeySettings settings = MonkeySettings::FromEnvironment();
    // The same test plays two parts. With this variable set, the process plays a single seed and
    // writes its counts to the path the variable holds; without it, the process only starts such
    // children and sums up their results.
    if (const char* child = std::getenv("TILVANA_MONKEY_CHILD"); child && *child) {
        engine::EngineLog::SetEchoLevel(engine::LogType::Error);
        MonkeyRun run(settings.nFirstSeed, settings.nFrames, settings.bTrace);
        const std::string failure = run.Play();
        engine::EngineLog::SetEchoLevel(engine::LogType::Log);
        // Written before the failure is raised and also for a failed run, so the parent's totals
        // include what that seed reached.
        run.GetStats().Write(child);
        if (!failure.empty()) ADD_FAILURE() << "monkey: " << failure;
        return;
    }

    testsupport::TempDir statsDir;
    MonkeyStats total;
    std::vector<std::pair<pid_t, uint64_t>> running;
    std::vector<uint64_t> failed;
    // Waits for the child started first, even if a later one is already done. Its stats file is
    // read only after it has ended and is therefore complete. Any exit code but 0 marks the seed
    // as failed.
    auto reap = [&] {
        const auto [pid, seed] = running.front();
        running.erase(running.begin());
        if (testsupport::WaitChild(pid) != 0) failed.push_back(seed);
        total.Add(MonkeyStats::Read(statsDir.File(std::to_string(seed))));
    };
    for (int i = 0; i < settings.nSeedCount; ++i) {
        const uint64_t seed = settings.nFirstSeed + static_cast<uint64_t>(i);
        // Makes room before the next start, so no more than nJobs children run at once.
        if (static_cast<int>(running.size()) >= settings.nJobs) reap();
        // The child gets its own seed without a count, which FromEnvironment reads as exactly one
        // seed. The filter keeps it to this test, and the child variable stops it from starting
        // children in turn.
        pid_t pid = testsupport::SpawnSelf(
            {"--gtest_filter=MonkeyTest.SeededRunsKeepEveryTileOnItsCellAndEveryScoreStored", "--gtest_brief=1"},
            {"TILVANA_MONKEY_CHILD=" + statsDir.File(std::to_string(seed)),
             "TILVANA_MONKEY_SEEDS=" + std::to_string(seed),
             "TILVANA_MONKEY_FRAMES=" + std::to_string(settings.nFrames)});
        ASSERT_GT(pid, 0) << "cannot start " << testsupport::SelfPath();
        running.emplace_back(pid, seed);
    }
    while (!running.empty()) reap();

    std::string dialogs;
    for (const std::string& d : total.setDialogs) dialogs += " " + d;
    std::printf(
        "monkey: seeds %llu..%llu, %ld frames, %ld settled releases checked, %ld rounds won, %ld lost, "
        "%ld solver moves, %ld restarts, %ld control taps on %zu controls\nmonkey: dialogs seen:%s\n",
        static_cast<unsigned long long>(settings.nFirstSeed),
        static_cast<unsigned long long>(settings.nFirstSeed + static_cast<uint64_t>(settings.nSeedCount) - 1),
        total.nFrames, total.nSettledChecks, total.nRoundsWon, total.nRoundsLost, total.nSolverMoves, total.nRestarts,
        total.nControlTaps, total.setControls.size(), dialogs.c_str());
    std::string failedSeeds;
    for (uint64_t seed : failed) failedSeeds += " " + std::to_string(seed);
    EXPECT_TRUE(failed.empty()) << "seeds that failed (each printed its replay command above):" << failedSeeds;
    // The runs must have reached what they are meant to test.
    EXPECT_GT(total.nSettledChecks, 0);
    // These look at the sum over all seeds, so it is enough if one seed gets there. A run with
    // very few frames can miss them without any seed having failed.
    EXPECT_GT(total.nRoundsWon, 0);
    EXPECT_GT(total.nRoundsLost, 0);
    // The set is filled only with names from DialogKinds, so equal sizes mean that every dialog
    // was seen.
    EXPECT_EQ(total.setDialogs.size(), DialogKinds().size()) << "dialogs seen:" << dialogs;
}
