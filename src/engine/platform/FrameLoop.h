// The process's frame loop. On the desktop it runs here: `frame` until it returns false, then the
// result of `finish`. In the browser the frames come from the page's animation frames after this
// has returned (at once, with 0), so nothing they use may live on the caller's stack; `finish` runs
// after the last frame there too.
#pragma once

#include <functional>

namespace engine {

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish);

}  // namespace engine
