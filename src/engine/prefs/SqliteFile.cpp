#include "engine/prefs/SqliteFile.h"

#include <ctime>
#include <filesystem>
#include <system_error>

namespace engine::sqlite {

bool IsDamage(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:
        case SQLITE_MISMATCH:
            return true;
        default:
            return false;
    }
}

std::string MoveAside(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    std::string base = path + ".damaged-" + stamp;
    std::string aside = base;
    std::error_code ec;
    for (int n = 1; fs::exists(aside, ec) || fs::exists(aside + "-journal", ec); ++n)
        aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    if (fs::exists(path + "-journal", ec)) fs::rename(path + "-journal", aside + "-journal", ec);
    return aside;
}

}  // namespace engine::sqlite
