/*
 * Keeps the last copied text in memory and offers it to the system clipboard too; the `system`
 * flag tells GetText which of the two to read. One mutex covers both fields.
 */
#include "engine/services/Clipboard.h"

#include <SDL.h>

#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/platform/SystemServices.h"

namespace engine {

namespace {
// The running engine's clipboard text, kept for when there is no system clipboard.
struct ClipboardState {
    std::mutex lock;
    std::string text;
    bool system = false;  // the text went to the system clipboard too
};
ClipboardState& State() { return EngineState::Current().Get<ClipboardState>(); }

bool HasSystemClipboard() {
    Engine* engine = Engine::Get();
    return engine && !engine->IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

bool Clipboard::SetText(const std::string& text) {
    ClipboardState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Stored before the system is tried, so a refused copy still leaves GetText this text and not
    // an older one.
    state.text = text;
    state.system = false;
    if (HasSystemClipboard()) {
        // SDL is tried only when SystemServices declines; its call returns 0 on success.
        if (SystemServices::CopyText(text) || SDL_SetClipboardText(text.c_str()) == 0) {
            state.system = true;
        } else {
            EngineLog::Warning(std::string("Clipboard: the system clipboard refused the text: ") + SDL_GetError());
        }
    }
    return true;
}

std::string Clipboard::GetText() {
    ClipboardState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Reading from the system also picks up text that another program copied since.
    if (state.system && HasSystemClipboard() && SDL_HasClipboardText()) {
        char* raw = SDL_GetClipboardText();
        std::string text = raw ? raw : "";
        // SDL allocated the string, so SDL must free it, after the copy is made.
        SDL_free(raw);
        return text;
    }
    return state.text;
}

bool Clipboard::IsSystemClipboard() {
    ClipboardState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.system;
}

}  // namespace engine
