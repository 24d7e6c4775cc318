// The browser's side of Platform: the data folder is the page's IndexedDB-backed mount, loaded
// before main runs (web/shell.js); every persist writes it through, one write at a time, with a
// further one queued when writes come while one is running.
#include <emscripten.h>

#include "engine/platform/Platform.h"

namespace engine {

std::string Platform::DefaultDataFolder() { return "/data"; }

int Platform::PrepareStartMemory(std::size_t) { return 0; }
void Platform::WaitForStartMemory() {}

void Platform::PersistData() {
    EM_ASM({
        if (Module['persistData']) Module['persistData']();
    });
}

}  // namespace engine
