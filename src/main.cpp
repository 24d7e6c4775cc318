// Command line, backend choice, and the frame loop around the start scene.
#include <CLI/CLI.hpp>
#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/platform/FrameLoop.h"
#include "engine/platform/InstanceLock.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ScreenCapture.h"
#include "engine/resources/Config.h"
#include "game/app/AutoPlayer.h"
#include "game/app/GameConfig.h"
#include "game/app/LayoutDump.h"
#include "game/app/StartScene.h"
#include "game/core/LogMgr.h"

namespace {

// The screenshot is written through a temporary file and a rename, which would replace whatever
// the name stands for: only a regular file (or a new name) may be the target.
std::string CheckScreenshotTarget(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return path + ": " + std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) return path + " exists and is not a regular file";
    return {};
}

std::string CheckNotEmpty(const std::string& value) { return value.empty() ? "the folder must not be empty" : ""; }

// What the frames use, and the work after the last frame.
struct Session {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<AutoPlayer> autoPlayer;
    std::unique_ptr<LayoutDump> layoutDump;
    std::string screenshot;
    bool autoplay = false;
    int frames = 0;

    int Finish() {
        int code = engine::Platform::GetExitCode();
        layoutDump.reset();
        if (autoPlayer && autoplay && !autoPlayer->IsDone()) {
            std::printf("autoplay: not finished after %zu rounds\n", autoPlayer->GetRounds().size());
            std::fflush(stdout);
        }
        autoPlayer.reset();
        if (!screenshot.empty()) engine::ScreenCapture::SaveLastFrame(screenshot);
        engine->Shutdown();
        return code;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The first frame's pixel memory (the screen, the title's textures): resident by the time it is drawn.
    engine::Platform::PrepareStartMemory(12u << 20);
    CLI::App app{"Tilvana: a sliding picture puzzle"};
    // One line per refused value; the hint to --help rides on it.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string("tilvana: ") + e.what() + " (see --help)\n";
    });
    bool headless = false;
    int frames = 0;
    std::string dataDir, lang, configFile, screenshot;
    int width = 540, height = 960;
    app.add_flag("--headless", headless, "run without a window (software renderer, dummy audio)");
    app.add_option("--frames", frames, "stop after this many frames (at least 1; without it: run until quit)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    app.add_option("--data-dir", dataDir, "persistent data folder (default: the per-user folder)")
        ->check(CLI::Validator(CheckNotEmpty, "FOLDER"));
    app.add_option("--lang", lang, "device language: en, zh-Hans, zh-Hant, ja, ...");
    app.add_option("--config", configFile, "extra configuration values (JSON), overriding the built-in ones");
    app.add_option("--width", width, "window width in pixels")->check(CLI::Range(200, 4000));
    app.add_option("--height", height, "window height in pixels")->check(CLI::Range(200, 4000));
    app.add_option("--screenshot", screenshot, "write the last frame as PNG to this file at exit")
        ->check(CLI::Validator(CheckScreenshotTarget, "FILE"));
    bool autoplay = false;
    AutoPlayer::Options autoOptions;
    std::string framesOut;
    app.add_flag("--autoplay", autoplay, "the game plays itself through synthesized touches");
    app.add_option("--autoplay-size", autoOptions.m_nGridSize, "grid size the self-playing mode picks (3 to 8)")
        ->check(CLI::Range(AutoPlayer::MIN_GRID_SIZE, AutoPlayer::MAX_GRID_SIZE));
    app.add_option("--autoplay-speed", autoOptions.m_fSpeed, "pace of the self-playing mode (1 = a person's pace)")
        ->check(CLI::Range(AutoPlayer::MIN_SPEED, AutoPlayer::MAX_SPEED));
    app.add_option("--autoplay-rounds", autoOptions.m_nRounds,
                   "rounds to play, going on to the next level from the end screen (default 1)")
        ->check(CLI::Range(1, 1000));
    app.add_option("--autoplay-picture", autoOptions.m_nPicture,
                   "picture list entry for sizes 5 to 8 (0 = random, 1 to 7)")
        ->check(CLI::Range(0, 7));
    app.add_flag("--autoplay-quit", autoOptions.m_bQuitWhenDone, "quit once the last round's end screen is shown");
    app.add_option("--frames-out", framesOut,
                   "write the screen as PNG into this folder at the title, the lists, the board before the first "
                   "drag, mid-drag (with --autoplay) and the end screen");
    std::string layoutOut;
    app.add_option("--layout-out", layoutOut,
                   "keep this JSON file up to date with the screen rectangles of the open dialogs' nodes");
    CLI11_PARSE(app, argc, argv);
    StartScene::PrefetchPictures();  // decoded on worker threads while the engine starts

    engine::EngineConfig config = GameConfig::MakeEngineConfig();
    // The data folder's name is needed before the engine starts: the configuration is read from it.
    engine::Platform::SetIdentity(config.identity);
    if (!dataDir.empty()) engine::Platform::SetDataFolder(dataDir);
    if (!lang.empty()) engine::Platform::SetLanguageTag(lang);
    std::string lockDetail;
    switch (engine::InstanceLock::Acquire(engine::Platform::GetDataFolder(), lockDetail)) {
        case engine::InstanceLock::Result::Acquired:
            break;
        case engine::InstanceLock::Result::HeldByOther: {
            const std::string text = "Tilvana is not started: " + lockDetail + "; close that one first.";
            engine::EngineLog::Error(text);
            if (!headless) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tilvana", text.c_str(), nullptr);
            return 3;
        }
        case engine::InstanceLock::Result::Unavailable:
            engine::EngineLog::Warning("tilvana: running without the one-copy lock: " + lockDetail);
            break;
    }
    engine::Config::Load(configFile);

    config.headless = headless;
    config.windowWidth = width;
    config.windowHeight = height;
#ifndef __EMSCRIPTEN__
    config.processEndsAtShutdown = true;  // the process ends after the last frame's work
#endif
    if (headless) {
        config.headlessWidth = width == 540 && height == 960 ? 720 : width;
        config.headlessHeight = width == 540 && height == 960 ? 1280 : height;
    }
    // On the heap: in the browser the frames run after main has returned.
    auto session = std::make_shared<Session>();
    session->engine = std::make_unique<engine::Engine>(config);
    engine::Engine& engine = *session->engine;
    if (!engine.IsReady()) {
        engine::EngineLog::Error("tilvana: the engine could not start");
        return 1;
    }
    StartScene::Build(engine.GetScene());
    LogMgr::InitInstance();  // after the start scene has loaded
    std::unique_ptr<AutoPlayer>& autoPlayer = session->autoPlayer;
    if (autoplay || !framesOut.empty()) {
        autoOptions.m_bDriveInput = autoplay;
        autoOptions.m_strFramesOut = framesOut;
        autoPlayer = std::make_unique<AutoPlayer>(autoOptions);
        // One line per finished round on stdout, as it comes, for scripts that run the self-playing mode.
        autoPlayer->SetOnRound([](int round, const AutoPlayer::RoundRecord& r) {
            std::printf("autoplay round %d: %d x %d %s, score %d, %.1f s of %.0f s, %d drags, %d re-solved\n", round,
                        r.m_nGridSize, r.m_nGridSize, r.m_bSuccess ? "won" : "lost", r.m_nScore, r.m_fTimeUsed,
                        r.m_fTimeTotal, r.m_nDrags, r.m_nResolves);
            std::fflush(stdout);
        });
        autoPlayer->Attach(engine);
    }
    if (!layoutOut.empty()) {
        session->layoutDump = std::make_unique<LayoutDump>(layoutOut);
        session->layoutDump->Attach(engine);
    }
    session->autoplay = autoplay;
    session->screenshot = screenshot;
    return engine::RunFrameLoop(
        [session, frames] {
            if (!session->engine->IsReady() || engine::Platform::IsQuitRequested()) return false;
            session->engine->RunFrame();
            return frames <= 0 || ++session->frames < frames;
        },
        [session] { return session->Finish(); });
}
