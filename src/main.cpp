#include <CLI/CLI.hpp>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"

int main(int argc, char** argv) {
    CLI::App app{"Tilvana: a sliding picture puzzle"};
    bool headless = false;
    int frames = 0;
    std::string dataDir, lang;
    app.add_flag("--headless", headless, "run without a window (software renderer, dummy audio)");
    app.add_option("--frames", frames, "stop after this many frames (0 = run until quit)");
    app.add_option("--data-dir", dataDir, "persistent data folder (default: the per-user folder)");
    app.add_option("--lang", lang, "device language: en, zh-Hans, zh-Hant, ja, ...");
    CLI11_PARSE(app, argc, argv);
    if (!dataDir.empty()) engine::Platform::SetDataFolder(dataDir);
    if (!lang.empty()) engine::Platform::SetLanguageTag(lang);
    return 0;
}
