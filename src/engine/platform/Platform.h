// Process-wide platform facts: the persistent data folder, the assets folder, the device language,
// and the quit request. Set once at start-up by main (or a test fixture) before anything reads them.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

enum class SystemLanguage { English, ChineseSimplified, ChineseTraditional, Chinese, Japanese, Other };

// Who the running program is, as the game tells the engine: the per-user data folder is named after
// the organisation and the application, web requests carry the user agent.
struct AppIdentity {
    std::string organisation;
    std::string application;
    std::string userAgent;  // empty: the HTTP library's own
};

class Platform {
public:
    // Persistent, writable data folder (no trailing slash). Created on first use when missing.
    static const std::string& GetDataFolder();
    static void SetDataFolder(std::string folder);
    // The default data folder: SDL's per-user preference folder for this game; in the browser the
    // folder kept in the browser's persistent storage.
    static std::string DefaultDataFolder();
    // Whose data folder and requests these are (the game's configuration hands it to the engine).
    static const AppIdentity& GetIdentity();
    static void SetIdentity(AppIdentity identity);
    // Called after a store has written its file: makes the data folder's writes durable where the
    // files live elsewhere (the browser's IndexedDB, written through at once). Nothing to do on the
    // desktop, where the writes are on disk already.
    static void PersistData();

    // Folder holding the resource store (assets/).
    static const std::string& GetAssetsFolder();
    static void SetAssetsFolder(std::string folder);

    // The device language, read at every call, unless a tag was set.
    static SystemLanguage GetLanguage();
    // Accepts a locale tag such as "en", "zh-Hans", "zh-Hant", "zh_CN", "zh-TW", "zh", "ja".
    static void SetLanguageTag(const std::string& tag);
    // Back to the device's own language.
    static void ClearLanguageTag();
    static SystemLanguage LanguageFromTag(const std::string& tag);
    // The system's preferred locale (SDL_GetPreferredLocales), or English when unknown.
    static SystemLanguage DetectLanguage();

    // Start-up, before anything big is allocated: makes the next `bytes` of the main thread's heap
    // resident on a few helper threads, so that the first frame's surfaces and textures do not
    // stop the main thread at every new page; from then on big blocks come from that heap (as
    // glibc's own threshold would after the first big one is freed). Returns the helpers started:
    // none where the system cannot fault memory in ahead (then nothing changes).
    static int PrepareStartMemory(std::size_t bytes);
    // Waits for those helpers (tests).
    static void WaitForStartMemory();

    static void RequestQuit(int exitCode = 0);
    static bool IsQuitRequested();
    static int GetExitCode();
    static void ClearQuit();
};

}  // namespace engine
