// What opening the leaderboard screen costs when the board file also holds boards that are not the
// game's: the board views of the six declared boards (each with 200 scores) from a file with
// 100,000 and 1,000,000 other boards, next to the same views from a file with only the six, in the
// same run. Ends with the lines
//   figure leaderboard_views_100k_boards_ratio <100,000 boards / six> x goal 2
//   figure leaderboard_views_1m_boards_ratio <1,000,000 boards / six> x goal 2
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/services/LocalLeaderboardClient.h"

namespace {

std::string MakeFile(const std::string& folder, int otherBoards) {
    const std::string path = folder + "/board-" + std::to_string(otherBoards) + ".sqlite";
    std::filesystem::remove(path);
    { engine::LocalLeaderboardStore(path).AddScore("rank3", "me", 1); }  // the store's own schema
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string sql =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1199) "
        "INSERT INTO scores (board, player, score, reported_at) "
        "SELECT 'rank' || (3 + i % 6), 'p' || (i % 17), (i * 7919) % 12000, '2024-01-01 00:00:00' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(otherBoards) +
        ") INSERT INTO scores (board, player, score, reported_at) "
        "SELECT 'other-' || i, 'x', i, '2024-01-01 00:00:00' FROM n WHERE " +
        std::to_string(otherBoards) + " > 0;COMMIT;";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "leaderboard_bench: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return path;
}

// Median milliseconds of building the views on a fresh client (the file opened anew each time).
double ViewsMs(const std::string& path, std::size_t& boardsShown) {
    std::vector<double> ms;
    for (int round = 0; round < 7; ++round) {
        engine::LocalLeaderboardClient client(path, "me");
        for (int n = 3; n <= 8; ++n) client.DeclareLeaderboard("rank" + std::to_string(n), std::to_string(n));
        auto start = std::chrono::steady_clock::now();
        auto views = client.BuildBoardViews();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        boardsShown = views.size();
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main() {
    engine::EngineLog::SetEchoToStderr(true);
    const std::string folder = std::filesystem::temp_directory_path() / "tilvana-leaderboard-bench";
    std::filesystem::create_directories(folder);
    std::size_t shown = 0;
    const double reference = ViewsMs(MakeFile(folder, 0), shown);
    std::printf("six boards only: %.3f ms, %zu boards shown\n", reference, shown);
    for (int others : {100000, 1000000}) {
        const double value = ViewsMs(MakeFile(folder, others), shown);
        std::printf("six boards among %d others: %.3f ms, %zu boards shown\n", others, value, shown);
        std::printf("figure leaderboard_views_%s_boards_ratio %.2f x goal 2\n", others == 100000 ? "100k" : "1m",
                    value / reference);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
