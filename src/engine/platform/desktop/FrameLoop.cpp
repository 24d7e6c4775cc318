/*
 * Runs the frames back to back on the calling thread until one returns false; finish's result is
 * then the return value.
 */
#include "engine/platform/FrameLoop.h"

namespace engine {

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
    while (frame()) {
    }
    return finish();
}

}  // namespace engine
