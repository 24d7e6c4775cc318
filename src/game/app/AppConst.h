// Fixed constants, the screenshot path and the address put into shared texts.
#pragma once

#include <cstdint>
#include <string>

class AppConst {
public:
    static constexpr int32_t MinScoreSuccess = 2000;
    static constexpr int32_t ScorePerSecond = 50;
    static constexpr int32_t MinScorePass = 1000;
    static constexpr int32_t IMAGE_AMOUNT = 8;

    static constexpr const char* LeaderboardId3 = "com.varnelgame.tilvana.rank3";
    static constexpr const char* LeaderboardId4 = "com.varnelgame.tilvana.rank4";
    static constexpr const char* LeaderboardId5 = "com.varnelgame.tilvana.rank5";
    static constexpr const char* LeaderboardId6 = "com.varnelgame.tilvana.rank6";
    static constexpr const char* LeaderboardId7 = "com.varnelgame.tilvana.rank7";
    static constexpr const char* LeaderboardId8 = "com.varnelgame.tilvana.rank8";

    // Configuration values ("OfficialUrl", "PlayStoreUrl" in the app configuration).
    static std::string OfficialUrl();
    static std::string PlayStoreUrl();

    static inline bool IsUseOfficialUrl = false;

    // <persistent data folder>/ScreenShot.png
    static std::string ScreenShotPath();
    // OfficialUrl when IsUseOfficialUrl, otherwise PlayStoreUrl.
    static std::string AppUrl();
};
