// Opens a web address with the system's URL handler (SDL_OpenURL). Only http and https addresses
// without spaces or control characters are opened; an empty address opens nothing, silently. A
// headless engine opens nothing. Tests put an opener of their own in place (SetOpener), so that
// no browser is ever started by them.
#pragma once

#include <functional>
#include <string>

namespace engine {

class UrlOpener {
public:
    using Opener = std::function<bool(const std::string& url)>;

    // True when the address was handed to the opener and it accepted it.
    static bool Open(const std::string& url);
    // Replaces the system opener; an empty function restores it. Set while an engine runs, for that
    // engine only; set with no engine running, for the engines after it (until one sets its own).
    static void SetOpener(Opener opener);
    // Whether the address may be opened at all (scheme and characters).
    static bool IsOpenable(const std::string& url);
};

}  // namespace engine
