// Solver figures over seeded scrambles of every size: moves counted as drags (one line turned by any
// amount) and as one-cell shifts, and solve times, beside the known optimal figures where they exist.
// Usage: solver_bench [scrambles per size, default 1000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "game/board/Solver.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double fMeanDrags = 0;
    int32_t nWorstDrags = 0;
    double fMeanCells = 0;
    int32_t nWorstCells = 0;
    double fMeanMs = 0;
    double fWorstMs = 0;
    int32_t nFailed = 0;
};

Figures Measure(int32_t n, int32_t nCount) {
    Figures figures;
    std::mt19937 rng(20240000u + static_cast<uint32_t>(n));
    const BoardLogic::RandomRange random = [&](int32_t a, int32_t b) {
        return std::uniform_int_distribution<int32_t>(a, b - 1)(rng);
    };
    int32_t nSolved = 0;
    for (int32_t i = 0; i < nCount; ++i) {
        BoardLogic::Board board = BoardLogic::Board::Solved(n);
        BoardLogic::ShuffleUntilUnsolved(board, random);
        const Clock::time_point start = Clock::now();
        const SolveResult result = Solver::Solve(board);
        const double fMs = MillisecondsSince(start);
        BoardLogic::Board played = board;
        if (!result.IsSolved() || !Solver::ApplyMoves(played, result.m_listMove) || !played.IsSolved()) {
            ++figures.nFailed;
            continue;
        }
        const int32_t nDrags = static_cast<int32_t>(result.m_listMove.size());
        const int32_t nCells = Solver::CountCellShifts(result.m_listMove);
        figures.fMeanDrags += nDrags;
        figures.fMeanCells += nCells;
        figures.fMeanMs += fMs;
        figures.nWorstDrags = std::max(figures.nWorstDrags, nDrags);
        figures.nWorstCells = std::max(figures.nWorstCells, nCells);
        figures.fWorstMs = std::max(figures.fWorstMs, fMs);
        ++nSolved;
    }
    if (nSolved > 0) {
        figures.fMeanDrags /= nSolved;
        figures.fMeanCells /= nSolved;
        figures.fMeanMs /= nSolved;
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t nCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    const Clock::time_point tableStart = Clock::now();
    Solver::Prepare3x3Table();
    std::printf("3 x 3 table (181,440 arrangements) built in %.1f ms\n\n", MillisecondsSince(tableStart));

    std::printf("%d seeded scrambles per size (10 N random line turns each, never left solved)\n\n", nCount);
    std::printf(
        "size | drags mean  worst | one-cell mean  worst | solve ms mean  worst | failed | "
        "known optimum\n");
    std::printf(
        "-----+-------------------+----------------------+----------------------+--------+"
        "--------------\n");
    for (int32_t n = 3; n <= 8; ++n) {
        const Figures f = Measure(n, nCount);
        char optimum[96] = "-";
        if (n == 3)
            std::snprintf(optimum, sizeof(optimum), "mean 6.10 worst 8 (ours x%.2f, x%.2f)", f.fMeanCells / 6.10,
                          f.nWorstCells / 8.0);
        else if (n == 4)
            std::snprintf(optimum, sizeof(optimum), "worst 18 (ours: drags x%.2f, one-cell x%.2f)",
                          f.nWorstDrags / 18.0, f.nWorstCells / 18.0);
        std::printf("%dx%d  | %10.2f %6d | %13.2f %6d | %13.3f %6.2f | %6d | %s\n", n, n, f.fMeanDrags, f.nWorstDrags,
                    f.fMeanCells, f.nWorstCells, f.fMeanMs, f.fWorstMs, f.nFailed, optimum);
    }
    std::printf(
        "\nA drag is one line turned by any amount (consecutive turns of one line merged); the\n"
        "countdown is 30 N + 30 s, so at 8 x 8 the worst case leaves 270 s / worst drags per drag.\n");
    return 0;
}
