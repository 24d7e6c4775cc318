#include "engine/services/Clipboard.h"

#include <SDL.h>

#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/platform/SystemServices.h"

namespace engine {

namespace {
std::mutex s_lock;
std::string s_strText;
bool s_bSystem = false;

bool HasSystemClipboard() {
    Engine* engine = Engine::Get();
    return engine && !engine->IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

bool Clipboard::SetText(const std::string& text) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_strText = text;
    s_bSystem = false;
    if (HasSystemClipboard()) {
        if (SystemServices::CopyText(text) || SDL_SetClipboardText(text.c_str()) == 0) {
            s_bSystem = true;
        } else {
            EngineLog::Warning(std::string("Clipboard: the system clipboard refused the text: ") + SDL_GetError());
        }
    }
    return true;
}

std::string Clipboard::GetText() {
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_bSystem && HasSystemClipboard() && SDL_HasClipboardText()) {
        char* raw = SDL_GetClipboardText();
        std::string text = raw ? raw : "";
        SDL_free(raw);
        return text;
    }
    return s_strText;
}

bool Clipboard::IsSystemClipboard() {
    std::lock_guard<std::mutex> guard(s_lock);
    return s_bSystem;
}

}  // namespace engine
