/*
 * Checks a web address and hands it to the first opener available: the running engine's own, then
 * the host's, then the desktop. Open runs IsOpenable before it looks up an opener, so a custom
 * opener also receives only addresses that passed. SetOpener and CustomOpener choose between
 * engine state and the host's static slot by whether an engine exists at that moment.
 */
#include "engine/services/UrlOpener.h"

#include <SDL.h>

#include <cctype>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/Strings.h"
#include "engine/platform/SystemServices.h"

namespace engine {

namespace {

// An opener set while an engine runs is that engine's (EngineState); one set with no engine
// running is the host's, for every engine after it that sets none of its own.
struct EngineOpener {
    UrlOpener::Opener opener;
};
UrlOpener::Opener& HostOpener() {
    static UrlOpener::Opener s_opener;
    return s_opener;
}
UrlOpener::Opener& CustomOpener() {
    if (!Engine::Get()) return HostOpener();
    UrlOpener::Opener& own = EngineState::Current().Get<EngineOpener>().opener;
    // May return an empty function; Open reads that as a request for the system opener.
    return own ? own : HostOpener();
}

bool SystemOpen(const std::string& url) {
    Engine* engine = Engine::Get();
    if (!engine || engine->IsHeadless()) {
        EngineLog::Log("UrlOpener: no desktop to open " + url + " in");
        return false;
    }
    // The platform service goes first; SDL is tried only when it reports failure.
    if (SystemServices::OpenUrl(url)) return true;
    if (SDL_OpenURL(url.c_str()) != 0) {
        EngineLog::Warning("UrlOpener: could not open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace

bool UrlOpener::IsOpenable(const std::string& url) {
    std::size_t schemeEnd = 0;
    const std::string lower = Lower(url);
    if (StartsWith(lower, "https://")) schemeEnd = 8;
    else if (StartsWith(lower, "http://")) schemeEnd = 7;
    else return false;
    if (url.size() <= schemeEnd) return false;
    // Read as unsigned, so UTF-8 bytes from 0x80 up are not negative and do not count as control
    // characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool UrlOpener::Open(const std::string& url) {
    if (url.empty()) return false;
    if (!IsOpenable(url)) {
        EngineLog::Warning("UrlOpener: refused to open an address that is not a plain web address");
        return false;
    }
    if (const Opener& custom = CustomOpener()) return custom(url);
    return SystemOpen(url);
}

void UrlOpener::SetOpener(Opener opener) {
    if (Engine::Get()) EngineState::Current().Get<EngineOpener>().opener = std::move(opener);
    else HostOpener() = std::move(opener);
}

}  // namespace engine
