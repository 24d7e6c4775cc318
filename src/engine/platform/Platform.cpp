/*
 * Keeps one process-wide record of the program's identity, folders, language override and quit
 * request, and serves it through static accessors. The record is built on first access; the
 * setters replace values that later getters return. A language query returns the override if one
 * is set, and otherwise asks SDL and classifies the tag it gives. Just the quit flag and the exit
 * code are atomic: the strings and language fields have no lock, so set them before other threads
 * read them.
 */
#include "engine/platform/Platform.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/core/EngineLog.h"
#include "engine/core/Strings.h"

namespace engine {

namespace {

struct PlatformState {
    AppIdentity identity;
    std::string dataFolder;
    std::string assetsFolder = TILVANA_ASSETS_DIR;
    SystemLanguage language = SystemLanguage::English;
    bool languageSet = false;
    std::atomic<bool> quit{false};
    std::atomic<int> exitCode{0};
};

PlatformState& State() {
    static PlatformState state;
    return state;
}

}  // namespace

const std::string& Platform::GetDataFolder() {
    auto& state = State();
    // An empty folder name, never set or set to "", falls back to the default here.
    if (state.dataFolder.empty()) state.dataFolder = DefaultDataFolder();
    std::error_code ec;
    // Checked at every call, so a folder deleted during the run is made again. A failure is logged
    // and the path returned all the same.
    if (!std::filesystem::exists(state.dataFolder, ec)) {
        std::filesystem::create_directories(state.dataFolder, ec);
        if (ec) EngineLog::Error("Platform: cannot create data folder " + state.dataFolder + ": " + ec.message());
    }
    return state.dataFolder;
}

void Platform::SetDataFolder(std::string folder) {
    // Absolute from here on: the stores and the lock all name the same files whatever the working
    // folder, and no store name can be read as an SQLite URI.
    std::error_code ec;
    if (!folder.empty()) {
        std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
        // Normalising works on the text alone: from /home/u, "saves/../data/" becomes
        // "/home/u/data/", and the loop below drops the last slash. If absolute() fails, the name
        // stays as given.
        if (!ec) folder = absolute.lexically_normal().string();
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    State().dataFolder = std::move(folder);
}

const AppIdentity& Platform::GetIdentity() { return State().identity; }
void Platform::SetIdentity(AppIdentity identity) { State().identity = std::move(identity); }

const std::string& Platform::GetAssetsFolder() { return State().assetsFolder; }
void Platform::SetAssetsFolder(std::string folder) { State().assetsFolder = std::move(folder); }

SystemLanguage Platform::LanguageFromTag(const std::string& raw) {
    std::string tag = Lower(raw);
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (auto dot = tag.find('.'); dot != std::string::npos) tag.resize(dot);  // "zh_CN.UTF-8"
    if (tag.rfind("zh", 0) == 0) {
        if (tag == "zh") return SystemLanguage::Chinese;
        // Tested before the simplified fallback, so "zh_TW.UTF-8", by now "zh-tw", is Traditional,
        // while "zh-sg" falls through to Simplified.
        if (tag.find("hant") != std::string::npos || tag.find("-tw") != std::string::npos ||
            tag.find("-hk") != std::string::npos || tag.find("-mo") != std::string::npos)
            return SystemLanguage::ChineseTraditional;
        return SystemLanguage::ChineseSimplified;
    }
    if (tag.rfind("ja", 0) == 0) return SystemLanguage::Japanese;
    if (tag.rfind("en", 0) == 0 || tag.empty() || tag == "c" || tag == "posix") return SystemLanguage::English;
    return SystemLanguage::Other;
}

SystemLanguage Platform::DetectLanguage() {
    SystemLanguage result = SystemLanguage::English;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) {
            std::string tag = locales[0].language;
            if (locales[0].country) tag += std::string("-") + locales[0].country;
            result = LanguageFromTag(tag);
        }
        // SDL hands the list over to the caller; the tag was copied out of it before this.
        SDL_free(locales);
    }
    return result;
}

SystemLanguage Platform::GetLanguage() {
    // The device language is read at every call, so that a change while the game runs shows in
    // the texts looked up afterwards; a tag given with SetLanguageTag stands in for it.
    auto& state = State();
    return state.languageSet ? state.language : DetectLanguage();
}

void Platform::ClearLanguageTag() { State().languageSet = false; }

void Platform::SetLanguageTag(const std::string& tag) {
    State().language = LanguageFromTag(tag);
    State().languageSet = true;
}

void Platform::RequestQuit(int exitCode) {
    // Stored before the flag, so a thread that sees the quit request does not read the exit code
    // from before it.
    State().exitCode = exitCode;
    State().quit = true;
}
bool Platform::IsQuitRequested() { return State().quit; }
int Platform::GetExitCode() { return State().exitCode; }
void Platform::ClearQuit() {
    State().quit = false;
    State().exitCode = 0;
}

}  // namespace engine
