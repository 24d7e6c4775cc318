/*
 * Hands out one open font per pixel size, opening it on first request and keeping it in the
 * engine's state. Get resolves the font file once through FindFontFile and remembers the answer,
 * even an empty one, until Clear or SetFontFile resets the search. Returned pointers stay owned by
 * the cache and dangle after either of those calls.
 */
#include "engine/ui/FontCache.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/LogOnce.h"
#include "engine/platform/Platform.h"

namespace engine {

namespace {

// Closing a font after SDL2_ttf has shut down is invalid, so the font is then left alone.
struct FontCloser {
    void operator()(TTF_Font* font) const {
        if (font && TTF_WasInit()) TTF_CloseFont(font);
    }
};

struct State {
    std::map<int, std::unique_ptr<TTF_Font, FontCloser>> fonts;
    std::string overrideFile;
    std::string file;
    bool searched = false;
    LogOnce missing;  // text is not drawn: said once
};

// The running engine's fonts: closed with its state, before the engine shuts SDL2_ttf down.
State& GetState() { return EngineState::Current().Get<State>(); }

// The error_code overload reports an unreadable path as false instead of throwing.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string FontCache::FindFontFile() {
    State& s = GetState();
    // An override that is not a file gives an empty result; the search does not fall back to the
    // other places.
    if (!s.overrideFile.empty()) return IsFile(s.overrideFile) ? s.overrideFile : std::string();
    std::string asset = Platform::GetAssetsFolder() + "/" + ASSET_FONT;
    if (IsFile(asset)) return asset;
    if (IsFile(SYSTEM_FONT)) return SYSTEM_FONT;
    return {};
}

void FontCache::SetFontFile(const std::string& path) {
    Clear();
    State& s = GetState();
    s.overrideFile = path;
    s.searched = false;
    // Lets a problem with the new file be logged even if one was already reported.
    s.missing.Reset();
}

void FontCache::Clear() {
    State& s = GetState();
    s.fonts.clear();
    s.searched = false;
}

TTF_Font* FontCache::Get(int pixelSize) {
    State& s = GetState();
    // Clamped before the lookup, so sizes 0 and 1 share one entry.
    pixelSize = std::clamp(pixelSize, 1, MAX_PIXEL_SIZE);
    if (!TTF_WasInit()) {
        s.missing.Error("FontCache: SDL2_ttf is not running; text is not drawn");
        return nullptr;
    }
    if (auto it = s.fonts.find(pixelSize); it != s.fonts.end()) return it->second.get();
    if (!s.searched) {
        s.file = FindFontFile();
        s.searched = true;
    }
    if (s.file.empty()) {
        s.missing.Error([&] {
            return std::string("FontCache: no font found (looked for ") +
                   (s.overrideFile.empty() ? Platform::GetAssetsFolder() + "/" + ASSET_FONT + " and " + SYSTEM_FONT
                                           : s.overrideFile) +
                   "); text is not drawn";
        });
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFontIndex(s.file.c_str(), pixelSize, 0);
    if (!font) {
        s.missing.Error(
            [&] { return "FontCache: cannot open " + s.file + ": " + TTF_GetError() + "; text is not drawn"; });
        return nullptr;
    }
    // Only successful opens are stored, so a failed size is tried again on the next call.
    s.fonts.emplace(pixelSize, std::unique_ptr<TTF_Font, FontCloser>(font));
    return font;
}

}  // namespace engine
