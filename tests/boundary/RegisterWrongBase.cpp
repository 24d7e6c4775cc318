// A registration that names a class the registered one does not derive from.
#include "engine/core/ClassInfo.h"
#include "engine/scene/Component.h"

namespace {
class Unrelated : public engine::Component {};
class Probe : public engine::Component {};
}  // namespace

TILVANA_REGISTER_CLASS(Probe, Unrelated, [](engine::ClassBuilder<Probe>&) {});
