#include "engine/services/ServiceHooks.h"

#include "engine/core/Engine.h"
#include "engine/core/EngineState.h"
#include "engine/services/MainThreadQueue.h"

namespace engine {

namespace {
// Whether the running engine has the hooks (one flag per engine: a new one may sit at the
// address of the last).
struct Installed {
    bool installed = false;
};
bool& InstalledFlag() { return EngineState::Current().Get<Installed>().installed; }
}  // namespace

bool ServiceHooks::Install() {
    Engine* current = Engine::Get();
    if (!current) return false;
    if (InstalledFlag()) return true;
    InstalledFlag() = true;
    MainThreadQueue::BindToCurrentThread();
    current->AddUpdateHook([] { RunOnce(); });
    return true;
}

bool ServiceHooks::IsInstalled() { return Engine::Get() && InstalledFlag(); }

void ServiceHooks::RunOnce() {
    MainThreadQueue::Drain();  // URL completions are delivered by the frame loop itself
}

}  // namespace engine
