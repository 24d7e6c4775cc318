#include "engine/services/ServiceClients.h"

#include "engine/services/DesktopJavaBridge.h"
#include "engine/services/HouseAdClient.h"
#include "engine/services/LocalLeaderboardClient.h"

namespace engine {

namespace {
std::shared_ptr<IAdClient> s_adClient;
std::shared_ptr<ILeaderboardClient> s_leaderboardClient;
std::shared_ptr<IJavaBridge> s_javaBridge;
}  // namespace

std::shared_ptr<IAdClient> ServiceClients::GetAdClient() {
    if (!s_adClient) s_adClient = std::make_shared<HouseAdClient>();
    return s_adClient;
}
void ServiceClients::SetAdClient(std::shared_ptr<IAdClient> client) { s_adClient = std::move(client); }

std::shared_ptr<ILeaderboardClient> ServiceClients::GetLeaderboardClient() {
    if (!s_leaderboardClient) s_leaderboardClient = std::make_shared<LocalLeaderboardClient>();
    return s_leaderboardClient;
}
void ServiceClients::SetLeaderboardClient(std::shared_ptr<ILeaderboardClient> client) {
    s_leaderboardClient = std::move(client);
}

std::shared_ptr<IJavaBridge> ServiceClients::GetJavaBridge() {
    if (!s_javaBridge) s_javaBridge = std::make_shared<DesktopJavaBridge>();
    return s_javaBridge;
}
void ServiceClients::SetJavaBridge(std::shared_ptr<IJavaBridge> bridge) { s_javaBridge = std::move(bridge); }

void ServiceClients::Reset() {
    s_adClient.reset();
    s_leaderboardClient.reset();
    s_javaBridge.reset();
    ILeaderboardClient::ClearActive();
}

}  // namespace engine
