// Command line, backend choice, and the frame loop around the start scene.
#include <CLI/CLI.hpp>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ScreenCapture.h"
#include "engine/resources/Config.h"
#include "game/app/StartScene.h"
#include "game/core/LogMgr.h"

int main(int argc, char** argv) {
    CLI::App app{"Tilvana: a sliding picture puzzle"};
    bool headless = false;
    int frames = 0;
    std::string dataDir, lang, configFile, screenshot;
    int width = 540, height = 960;
    app.add_flag("--headless", headless, "run without a window (software renderer, dummy audio)");
    app.add_option("--frames", frames, "stop after this many frames (0 = run until quit)");
    app.add_option("--data-dir", dataDir, "persistent data folder (default: the per-user folder)");
    app.add_option("--lang", lang, "device language: en, zh-Hans, zh-Hant, ja, ...");
    app.add_option("--config", configFile, "extra configuration values (JSON), overriding the built-in ones");
    app.add_option("--width", width, "window width in pixels")->check(CLI::Range(200, 4000));
    app.add_option("--height", height, "window height in pixels")->check(CLI::Range(200, 4000));
    app.add_option("--screenshot", screenshot, "write the last frame as PNG to this file at exit");
    CLI11_PARSE(app, argc, argv);

    if (!dataDir.empty()) engine::Platform::SetDataFolder(dataDir);
    if (!lang.empty()) engine::Platform::SetLanguageTag(lang);
    engine::Config::Load(configFile);

    engine::EngineConfig config;
    config.headless = headless;
    config.windowWidth = width;
    config.windowHeight = height;
    if (headless) {
        config.headlessWidth = width == 540 && height == 960 ? 720 : width;
        config.headlessHeight = width == 540 && height == 960 ? 1280 : height;
    }
    engine::Engine engine(config);
    if (!engine.IsReady()) {
        engine::EngineLog::Error("tilvana: the engine could not start");
        return 1;
    }
    StartScene::Build(engine.GetScene());
    LogMgr::InitInstance();  // after the start scene has loaded
    int code = engine.Run(frames);
    if (!screenshot.empty()) engine::ScreenCapture::SaveLastFrame(screenshot);
    engine.Shutdown();
    return code;
}
