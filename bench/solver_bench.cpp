// Solver figures over seeded scrambles of every size: moves counted as drags (one line turned by any
// amount) and as one-cell shifts, and solve times, beside references measured in the same run:
//   3 x 3: the exact optimum of every scramble from a breadth-first search of all arrangements made
//          here with nothing of the solver but its move;
//   4 x 4: the optimum in each metric from an unbudgeted iterative-deepening search on the first
//          scrambles (the sample), the solver measured on the same sample;
//   5 x 5: the lower bound sum of torus distances / 5 of the same scrambles.
// It ends with one line per figure: `figure <name> <value> <unit> goal <goal>`.
// Usage: solver_bench [scrambles per size, default 1000] [4 x 4 optimal sample, default 25]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unordered_map>

#include "game/board/Solver.h"
#include "game/board/SolverSearch.h"
#include "game/board/SolverStaged.h"

namespace {

using BoardLogic::Board;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The same scrambles as every earlier run: 10 N random line turns, never left solved.
std::vector<Board> Scrambles(int32_t n, int32_t nCount) {
    std::mt19937 rng(20240000u + static_cast<uint32_t>(n));
    const BoardLogic::RandomRange random = [&](int32_t a, int32_t b) {
        return std::uniform_int_distribution<int32_t>(a, b - 1)(rng);
    };
    std::vector<Board> list;
    for (int32_t i = 0; i < nCount; ++i) {
        Board board = Board::Solved(n);
        BoardLogic::ShuffleUntilUnsolved(board, random);
        list.push_back(board);
    }
    return list;
}

struct Figures {
    double fMeanDrags = 0;
    int32_t nWorstDrags = 0;
    double fMeanCells = 0;
    int32_t nWorstCells = 0;
    double fMeanMs = 0;
    double fWorstMs = 0;
    int32_t nFailed = 0;
    std::vector<int32_t> listDrags;  // per scramble, -1 when it failed
    std::vector<int32_t> listCells;
};

Figures Measure(const std::vector<Board>& listBoard) {
    Figures figures;
    int32_t nSolved = 0;
    for (const Board& board : listBoard) {
        const Clock::time_point start = Clock::now();
        const SolveResult result = Solver::Solve(board);
        const double fMs = MillisecondsSince(start);
        figures.fWorstMs = std::max(figures.fWorstMs, fMs);
        figures.fMeanMs += fMs;
        Board played = board;
        if (!result.IsSolved() || !Solver::ApplyMoves(played, result.m_listMove) || !played.IsSolved()) {
            ++figures.nFailed;
            figures.listDrags.push_back(-1);
            figures.listCells.push_back(-1);
            continue;
        }
        const int32_t nDrags = static_cast<int32_t>(result.m_listMove.size());
        const int32_t nCells = Solver::CountCellShifts(result.m_listMove);
        figures.listDrags.push_back(nDrags);
        figures.listCells.push_back(nCells);
        figures.fMeanDrags += nDrags;
        figures.fMeanCells += nCells;
        figures.nWorstDrags = std::max(figures.nWorstDrags, nDrags);
        figures.nWorstCells = std::max(figures.nWorstCells, nCells);
        ++nSolved;
    }
    if (nSolved > 0) {
        figures.fMeanDrags /= nSolved;
        figures.fMeanCells /= nSolved;
    }
    if (!listBoard.empty()) figures.fMeanMs /= static_cast<double>(listBoard.size());
    return figures;
}

// Breadth-first distance of every reachable 3 x 3 arrangement from the solved one, in one-cell
// turns (on 3 x 3 a turn by 2 is a turn by -1, so drags and one-cell shifts are the same count).
uint64_t Key(const Board& board) {
    uint64_t key = 0;
    for (int32_t home : board.m_listHome) key = key * 16 + static_cast<uint64_t>(home);
    return key;
}

std::unordered_map<uint64_t, int32_t> Breadth3() {
    std::unordered_map<uint64_t, int32_t> distance;
    std::vector<Board> queue = {Board::Solved(3)};
    distance[Key(queue[0])] = 0;
    for (size_t head = 0; head < queue.size(); ++head) {
        const Board board = queue[head];
        const int32_t d = distance[Key(board)];
        for (bool bRow : {true, false})
            for (int32_t line = 0; line < 3; ++line)
                for (int32_t amount : {1, -1}) {
                    Board moved = board;
                    Solver::ApplyMove(moved, {bRow, line, amount});
                    if (distance.emplace(Key(moved), d + 1).second) queue.push_back(moved);
                }
    }
    return distance;
}

double TorusBound(const Board& board) {
    const int32_t n = board.m_nSize;
    int32_t nSum = 0;
    for (int32_t cell = 0; cell < n * n; ++cell) {
        const int32_t home = board.m_listHome[static_cast<size_t>(cell)];
        const int32_t dr = std::abs(cell / n - home / n);
        const int32_t dc = std::abs(cell % n - home % n);
        nSum += std::min(dr, n - dr) + std::min(dc, n - dc);
    }
    return static_cast<double>(nSum) / n;
}

double Mean(const std::vector<int32_t>& list, size_t nFirst) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < std::min(nFirst, list.size()); ++i)
        if (list[i] >= 0) {
            sum += list[i];
            ++count;
        }
    return count > 0 ? sum / static_cast<double>(count) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t nCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int32_t nSample = argc > 2 ? std::max(1, std::atoi(argv[2])) : 25;
    const long nRssStartKb = PeakRssKb();

    Clock::time_point start = Clock::now();
    Solver::Prepare3x3Table();
    std::printf("solver's 3 x 3 table built in %.1f ms\n", MillisecondsSince(start));
    start = Clock::now();
    const size_t nTable4Bytes = SolverSearch::Prepare4(SolverSearch::METRIC::BOTH);
    std::printf("solver's 4 x 4 table (%zu bytes) built in %.1f ms\n", nTable4Bytes, MillisecondsSince(start));
    start = Clock::now();
    const size_t nTable5Bytes = SolverStaged::Prepare5();
    std::printf("solver's 5 x 5 tables (%zu bytes) built in %.1f ms\n", nTable5Bytes, MillisecondsSince(start));

    std::printf("\n");

    std::printf("%d seeded scrambles per size (10 N random line turns each, never left solved)\n\n", nCount);
    std::printf("size | drags mean  worst | one-cell mean  worst | solve ms mean  worst | failed\n");
    std::printf("-----+-------------------+----------------------+----------------------+-------\n");
    double fWorstMs = 0;
    Figures f3, f4, f5;
    std::vector<Board> list3, list4, list5;
    for (int32_t n = 3; n <= 8; ++n) {
        const std::vector<Board> listBoard = Scrambles(n, nCount);
        const Figures f = Measure(listBoard);
        fWorstMs = std::max(fWorstMs, f.fWorstMs);
        std::printf("%dx%d  | %10.2f %6d | %13.2f %6d | %13.3f %6.2f | %6d\n", n, n, f.fMeanDrags, f.nWorstDrags,
                    f.fMeanCells, f.nWorstCells, f.fMeanMs, f.fWorstMs, f.nFailed);
        if (n == 3) f3 = f, list3 = listBoard;
        if (n == 4) f4 = f, list4 = listBoard;
        if (n == 5) f5 = f, list5 = listBoard;
    }
    // Peak memory of the solver alone, before the references below are made.
    const long nRssKb = PeakRssKb();

    start = Clock::now();
    const std::unordered_map<uint64_t, int32_t> breadth3 = Breadth3();
    const double fBreadthMs = MillisecondsSince(start);
    std::printf("reference 3 x 3 breadth-first search (%zu arrangements) in %.1f ms\n", breadth3.size(), fBreadthMs);

    // 3 x 3 against the exact optimum of the same scrambles.
    double fOptimum3 = 0;
    for (const Board& board : list3) fOptimum3 += breadth3.at(Key(board));
    fOptimum3 /= static_cast<double>(list3.size());

    // 4 x 4 against the optimum in each metric on the first scrambles.
    const size_t nSample4 = std::min(static_cast<size_t>(nSample), list4.size());
    start = Clock::now();
    double fOptimumCells = 0, fOptimumDrags = 0;
    int64_t nNodes = 0;
    for (size_t i = 0; i < nSample4; ++i) {
        const SolverSearch::SearchResult cells = SolverSearch::Solve4(list4[i], SolverSearch::METRIC::CELLS, -1);
        const SolverSearch::SearchResult drags = SolverSearch::Solve4(list4[i], SolverSearch::METRIC::DRAGS, -1);
        fOptimumCells += Solver::CountCellShifts(cells.m_result.m_listMove);
        fOptimumDrags += static_cast<double>(drags.m_result.m_listMove.size());
        nNodes += cells.m_nNodes + drags.m_nNodes;
    }
    fOptimumCells /= static_cast<double>(nSample4);
    fOptimumDrags /= static_cast<double>(nSample4);
    std::printf(
        "\n4 x 4 optimum on the first %zu scrambles (%.1f s, %lld positions, the drag table built on the way):\n"
        "  one-cell %.2f, drags %.2f; the solver on the same: one-cell %.2f, drags %.2f\n",
        nSample4, MillisecondsSince(start) / 1000.0, static_cast<long long>(nNodes), fOptimumCells, fOptimumDrags,
        Mean(f4.listCells, nSample4), Mean(f4.listDrags, nSample4));
    double fBound5 = 0;
    for (const Board& board : list5) fBound5 += TorusBound(board);
    fBound5 /= static_cast<double>(list5.size());

    std::printf("\n");
    std::printf("figure solver_3x3_cells_ratio %.3f x goal 1.0 (ours %.2f, exact optimum %.2f)\n",
                f3.fMeanCells / fOptimum3, f3.fMeanCells, fOptimum3);
    std::printf("figure solver_4x4_cells_ratio %.3f x goal 1.15 (ours %.2f, optimum %.2f on %zu; ours on all %.2f)\n",
                Mean(f4.listCells, nSample4) / fOptimumCells, Mean(f4.listCells, nSample4), fOptimumCells, nSample4,
                f4.fMeanCells);
    std::printf("figure solver_4x4_drags_ratio %.3f x goal 1.15 (ours %.2f, optimum %.2f on %zu; ours on all %.2f)\n",
                Mean(f4.listDrags, nSample4) / fOptimumDrags, Mean(f4.listDrags, nSample4), fOptimumDrags, nSample4,
                f4.fMeanDrags);
    std::printf("figure solver_5x5_cells_mean %.2f cells goal 36 (lower bound torus distance / 5: %.2f)\n",
                f5.fMeanCells, fBound5);
    std::printf("figure solver_worst_solve_ms %.2f ms goal 100 (reference 3 x 3 breadth-first search %.1f ms)\n",
                fWorstMs, fBreadthMs);
    std::printf("figure solver_peak_rss_mb %.1f MB goal 64 (at start %.1f MB)\n", static_cast<double>(nRssKb) / 1024.0,
                static_cast<double>(nRssStartKb) / 1024.0);
    return 0;
}
