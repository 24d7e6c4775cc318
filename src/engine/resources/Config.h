// Configuration values: assets/config/app.json, merged with the user file <data folder>/config.json
// and a file given on the command line (--config), later ones winning key by key. Values are
// read by dotted path ("GPGSIds.leaderboard_3__3"). A damaged file is reported and skipped, as is
// one larger than MAX_FILE_BYTES, nested deeper than MAX_DEPTH or not a regular file (a FIFO is
// never waited on).
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Config {
public:
    static constexpr std::size_t MAX_FILE_BYTES = 1024 * 1024;
    static constexpr int MAX_DEPTH = 64;

    // Loads (again) from the three places; `extraFile` may be empty.
    static void Load(const std::string& extraFile = "");
    // Replaces everything (tests).
    static void SetJson(nlohmann::json json);
    static void Set(const std::string& path, nlohmann::json value);

    static std::string GetString(const std::string& path, const std::string& fallback = "");
    static int GetInt(const std::string& path, int fallback = 0);
    static bool GetBool(const std::string& path, bool fallback = false);
    static const nlohmann::json& GetJson();

private:
    static const nlohmann::json* Find(const std::string& path);
};

}  // namespace engine
