// The system clipboard for text. With a window the text goes to SDL's clipboard; a headless
// engine (and any SDL failure) keeps it in memory, where GetText finds it.
#pragma once

#include <string>

namespace engine {

class Clipboard {
public:
    // True when the text is on the system clipboard or, headless, in memory.
    static bool SetText(const std::string& text);
    static std::string GetText();
    // Whether the last SetText reached the system clipboard.
    static bool IsSystemClipboard();
};

}  // namespace engine
