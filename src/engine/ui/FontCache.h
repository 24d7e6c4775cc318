// The UI font (a CJK-capable TrueType collection) opened once per pixel size through SDL2_ttf.
// Looked for in the assets ("Fonts/wqy-microhei.ttc"), then in the system's font folder. Fonts
// are closed when the engine shuts down, before SDL2_ttf is.
#pragma once

#include <SDL_ttf.h>

#include <string>

namespace engine {

class FontCache {
public:
    static constexpr const char* ASSET_FONT = "Fonts/wqy-microhei.ttc";
    static constexpr const char* SYSTEM_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    static constexpr int MAX_PIXEL_SIZE = 1024;

    // The font at that pixel size (clamped to 1..MAX_PIXEL_SIZE); nullptr when there is no font
    // (logged once).
    static TTF_Font* Get(int pixelSize);
    // The font file used ("" when none is found).
    static std::string FindFontFile();
    // Uses this file instead of the search above ("" goes back to the search); closes open fonts.
    static void SetFontFile(const std::string& path);
    // Closes every open font.
    static void Clear();
};

}  // namespace engine
