// Frames from requestAnimationFrame (emscripten's main loop at the display's rate); the loop
// returns to the browser after every frame, so nothing waits on the main thread.
#include "engine/platform/FrameLoop.h"

#include <emscripten.h>

namespace engine {

namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<int()> finish;
};

void OneFrame(void* arg) {
    auto* loop = static_cast<Loop*>(arg);
    if (loop->frame()) return;
    emscripten_cancel_main_loop();
    int code = loop->finish();
    delete loop;
    EM_ASM({ if (Module['onGameExit']) Module['onGameExit']($0); }, code);
}

}  // namespace

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
    auto* loop = new Loop{std::move(frame), std::move(finish)};
    // 0 frames a second: the browser's animation frames; no simulated infinite loop, main returns.
    emscripten_set_main_loop_arg(&OneFrame, loop, 0, 0);
    return 0;
}

}  // namespace engine
