#include "engine/services/ServiceClients.h"

#include "engine/core/Engine.h"
#include "engine/core/EngineState.h"
#include "engine/services/DesktopJavaBridge.h"
#include "engine/services/HouseAdClient.h"
#include "engine/services/LocalLeaderboardClient.h"

namespace engine {

namespace {

struct Clients {
    std::shared_ptr<IAdClient> ad;
    std::shared_ptr<ILeaderboardClient> leaderboard;
    std::shared_ptr<IJavaBridge> bridge;
    std::shared_ptr<ILeaderboardClient> active;  // the active social platform
};

// Clients set while an engine runs, and the defaults made for it, are that engine's. Clients set
// with no engine running are the host's choice (test doubles) for the engines that start after.
Clients& Own() { return EngineState::Current().Get<Clients>(); }
Clients& Chosen() {
    static Clients chosen;
    return chosen;
}
// With no engine running the choice goes to Chosen, and the detached state's own slot makes way
// for it.
template <class T>
void Set(std::shared_ptr<T> Clients::*slot, std::shared_ptr<T> client) {
    if (Engine::Get()) {
        Own().*slot = std::move(client);
    } else {
        Own().*slot = nullptr;
        Chosen().*slot = std::move(client);
    }
}

template <class Default, class T>
std::shared_ptr<T> Find(std::shared_ptr<T> Clients::*slot) {
    Clients& own = Own();
    if (own.*slot) return own.*slot;
    if (Chosen().*slot) return Chosen().*slot;
    own.*slot = std::make_shared<Default>();
    return own.*slot;
}

}  // namespace

std::shared_ptr<IAdClient> ServiceClients::GetAdClient() { return Find<HouseAdClient>(&Clients::ad); }
void ServiceClients::SetAdClient(std::shared_ptr<IAdClient> client) { Set(&Clients::ad, std::move(client)); }

std::shared_ptr<ILeaderboardClient> ServiceClients::GetLeaderboardClient() {
    return Find<LocalLeaderboardClient>(&Clients::leaderboard);
}
void ServiceClients::SetLeaderboardClient(std::shared_ptr<ILeaderboardClient> client) {
    Set(&Clients::leaderboard, std::move(client));
}

std::shared_ptr<IJavaBridge> ServiceClients::GetJavaBridge() { return Find<DesktopJavaBridge>(&Clients::bridge); }
void ServiceClients::SetJavaBridge(std::shared_ptr<IJavaBridge> bridge) { Set(&Clients::bridge, std::move(bridge)); }

void ServiceClients::Reset() {
    Own() = Clients{};
    Chosen() = Clients{};
}

void ILeaderboardClient::Activate() { Own().active = weak_from_this().lock(); }
std::shared_ptr<ILeaderboardClient> ILeaderboardClient::GetActive() { return Own().active; }
void ILeaderboardClient::ClearActive() { Own().active.reset(); }

}  // namespace engine
