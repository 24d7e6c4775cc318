// The service clients the game's wrappers use: the ad client, the leaderboard client and the Java
// bridge. Each is the desktop implementation unless another was set (tests set their doubles
// here before the wrapper first needs the client). A client set while an engine runs, and a
// default made for one, belong to that engine (EngineState); one set with no engine running is
// the one every engine after uses until it sets its own. Main thread only.
#pragma once

#include <memory>

#include "engine/services/IAdClient.h"
#include "engine/services/IJavaBridge.h"
#include "engine/services/ILeaderboardClient.h"

namespace engine {

class ServiceClients {
public:
    // HouseAdClient unless set.
    static std::shared_ptr<IAdClient> GetAdClient();
    static void SetAdClient(std::shared_ptr<IAdClient> client);
    // LocalLeaderboardClient (in the data folder of the moment it is made) unless set.
    static std::shared_ptr<ILeaderboardClient> GetLeaderboardClient();
    static void SetLeaderboardClient(std::shared_ptr<ILeaderboardClient> client);
    // DesktopJavaBridge unless set.
    static std::shared_ptr<IJavaBridge> GetJavaBridge();
    static void SetJavaBridge(std::shared_ptr<IJavaBridge> bridge);
    // Forgets all three, the running engine's and those set with no engine running (and the
    // active social platform); defaults are made again on next use.
    static void Reset();
};

}  // namespace engine
