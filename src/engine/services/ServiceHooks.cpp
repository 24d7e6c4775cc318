#include "engine/services/ServiceHooks.h"

#include "engine/core/Engine.h"
#include "engine/services/MainThreadQueue.h"

namespace engine {

namespace {
Engine* s_installedOn = nullptr;
}  // namespace

bool ServiceHooks::Install() {
    Engine* current = Engine::Get();
    if (!current) return false;
    if (s_installedOn == current) return true;
    s_installedOn = current;
    MainThreadQueue::BindToCurrentThread();
    current->AddUpdateHook([] { RunOnce(); });
    current->AddShutdownHook([current] {
        MainThreadQueue::Clear();
        if (s_installedOn == current) s_installedOn = nullptr;
    });
    return true;
}

bool ServiceHooks::IsInstalled() { return s_installedOn != nullptr && s_installedOn == Engine::Get(); }

void ServiceHooks::RunOnce() {
    MainThreadQueue::Drain();  // URL completions are delivered by the frame loop itself
}

}  // namespace engine
