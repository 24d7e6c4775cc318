// Compiled like an engine file: the engine's own headers are found.
#include "engine/core/ClassInfo.h"
#include "engine/scene/Component.h"

namespace {
class Probe : public engine::Component {};
}  // namespace

TILVANA_REGISTER_CLASS(Probe, void, [](engine::ClassBuilder<Probe>&) {});
