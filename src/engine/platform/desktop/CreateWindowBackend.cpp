/*
 * Supplies a WindowBackend that has no window until Init runs.
 */
#include "engine/platform/WindowBackend.h"

namespace engine {

std::unique_ptr<Backend> CreateWindowBackend() { return std::make_unique<WindowBackend>(); }

}  // namespace engine
