// Index
//   [Moves]     the line turns of a 4 x 4 board as cell maps
//   [Table]     pattern table of the 2 x 3 block, breadth-first from home
//   [Bound]     the lower bound: the table seen from 32 symmetric views
//   [Search]    iterative deepening with a node budget
#include "game/board/SolverSearch.h"

#include "game/board/SolverTableStore.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

using BoardLogic::Board;

namespace SolverSearch {
namespace {

constexpr int32_t N4 = 4;
constexpr int32_t CELLS = 16;
constexpr int32_t LINES = 2 * N4;  // rows 0..3, then columns 0..3
constexpr size_t PATTERN = 6;
// Indexed by the six cells, four bits each: three times the 5,765,760 placements, but an index is
// a few additions where a rank of the placement took a chain of counts and products.
constexpr uint32_t TABLE_SIZE = 1u << (4 * PATTERN);
constexpr uint8_t UNSEEN = 0xFF;
constexpr size_t MAX_MOVES = 3 * LINES;
// The 2 x 3 block at the bottom left: rows 0-1, columns 0-2.
constexpr std::array<uint8_t, PATTERN> PATTERN_HOMES = {0, 1, 2, 4, 5, 6};

using Cells = std::array<uint8_t, CELLS>;
constexpr Cells HOME = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// ---------------------------------------------------------------------------------------------
// [Moves]

struct Move4 {
    int32_t m_nLine = 0;  // 0..3 rows, 4..7 columns
    int32_t m_nAmount = 0;
    int32_t m_nCost = 0;
    Cells m_map{};  // where the tile of each cell goes

    LineMove AsLineMove() const { return {m_nLine < N4, m_nLine % N4, m_nAmount}; }
};

Move4 MakeMove(int32_t nLine, int32_t nAmount, int32_t nCost) {
    Move4 move{nLine, nAmount, nCost, {}};
    for (int32_t cell = 0; cell < CELLS; ++cell) {
        Board one = Board::Solved(N4);
        // The map follows the solver's own move on a board holding a single marked tile.
        Solver::ApplyMove(one, move.AsLineMove());
        for (int32_t to = 0; to < CELLS; ++to)
            if (one.m_listHome[static_cast<size_t>(to)] == cell) move.m_map[static_cast<size_t>(cell)] = static_cast<uint8_t>(to);
    }
    return move;
}

// Search moves: turns by +1, -1 and 2, costing one-cell shifts, drags or both added up. A table in
// one-cell shifts leaves out the turn by 2 (two one-cell turns).
std::vector<Move4> MakeMoves(METRIC metric, bool bTable) {
    const int32_t nCells = metric == METRIC::DRAGS ? 0 : 1;
    const int32_t nDrags = metric == METRIC::CELLS ? 0 : 1;
    std::vector<Move4> list;
    for (int32_t line = 0; line < LINES; ++line) {
        list.push_back(MakeMove(line, 1, nCells + nDrags));
        list.push_back(MakeMove(line, -1, nCells + nDrags));
        if (!bTable || metric != METRIC::CELLS) list.push_back(MakeMove(line, 2, 2 * nCells + nDrags));
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// [Table]

// The table index of six cells (each in bits 4 i to 4 i + 3).
uint32_t Pack(const std::array<uint8_t, PATTERN>& cells) {
    uint32_t packed = 0;
    for (size_t i = 0; i < PATTERN; ++i) packed |= static_cast<uint32_t>(cells[i]) << (4 * i);
    return packed;
}

std::array<uint8_t, PATTERN> Unpack(uint32_t packed) {
    std::array<uint8_t, PATTERN> cells{};
    for (size_t i = 0; i < PATTERN; ++i) cells[i] = static_cast<uint8_t>((packed >> (4 * i)) & 0xFu);
    return cells;
}

// Memory for the table in huge pages where the system gives them: its reads land anywhere in 16 MB,
// and with small pages most of them would also miss the processor's cache of page addresses.
template <typename T>
struct HugePageAllocator {
    using value_type = T;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    static constexpr size_t HUGE_PAGE = size_t{2} << 20;
#else
    static constexpr size_t HUGE_PAGE = alignof(std::max_align_t);  // no huge pages asked for: no padding
#endif
    HugePageAllocator() = default;
    template <typename U>
    explicit HugePageAllocator(const HugePageAllocator<U>&) {}
    T* allocate(size_t n) {
        const size_t nBytes = (n * sizeof(T) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* p = std::aligned_alloc(HUGE_PAGE, nBytes);
        if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(p, nBytes, MADV_HUGEPAGE);  // advice only: small pages if refused
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    bool operator==(const HugePageAllocator&) const = default;
};
using Distances = std::vector<uint8_t, HugePageAllocator<uint8_t>>;

class Table {
public:
    explicit Table(Distances listDistance) : m_listDistance(std::move(listDistance)) {}
    uint8_t At(uint32_t index) const { return m_listDistance[index]; }
    void Prefetch(uint32_t index) const { __builtin_prefetch(m_listDistance.data() + index); }
    size_t Bytes() const { return m_listDistance.size(); }

private:
    Distances m_listDistance;
};

// Shortest costs from home by buckets of equal cost (moves cost 1 to 3), in steps that can stop
// after any placement and go on later. The buckets hold the placements' indices; the entries of all
// moves of one placement are asked for from memory together.
class TableBuild {
public:
    explicit TableBuild(METRIC metric)
        : m_listMove(MakeMoves(metric, true)), m_listDistance(TABLE_SIZE, UNSEEN), m_listBucket(1, {Pack(PATTERN_HOMES)}) {
        m_listDistance[Pack(PATTERN_HOMES)] = 0;
    }

    // Expands up to nPlacements placements (any number when negative); true once finished.
    bool Step(int64_t nPlacements) {
        std::array<uint32_t, MAX_MOVES> listPacked{};
        for (; m_nDistance < m_listBucket.size(); ++m_nDistance, m_nNext = 0) {
            // Indexed afresh each time: growing the list of buckets moves them.
            for (; m_nNext < m_listBucket[m_nDistance].size(); ++m_nNext) {
                if (nPlacements-- == 0) return false;
                const std::array<uint8_t, PATTERN> cells = Unpack(m_listBucket[m_nDistance][m_nNext]);
                if (m_listDistance[m_listBucket[m_nDistance][m_nNext]] != m_nDistance) continue;  // reached again more cheaply
                for (size_t m = 0; m < m_listMove.size(); ++m) {
                    std::array<uint8_t, PATTERN> moved{};
                    for (size_t i = 0; i < PATTERN; ++i) moved[i] = m_listMove[m].m_map[cells[i]];
                    listPacked[m] = Pack(moved);
                    __builtin_prefetch(m_listDistance.data() + listPacked[m]);
                }
                for (size_t m = 0; m < m_listMove.size(); ++m) {
                    const uint32_t r = listPacked[m];
                    const size_t next = m_nDistance + static_cast<size_t>(m_listMove[m].m_nCost);
                    if (m_listDistance[r] <= next) continue;
                    m_listDistance[r] = static_cast<uint8_t>(next);
                    if (m_listBucket.size() <= next) m_listBucket.resize(next + 1);
                    m_listBucket[next].push_back(listPacked[m]);
                }
            }
            std::vector<uint32_t>().swap(m_listBucket[m_nDistance]);
        }
        return true;
    }

    std::unique_ptr<const Table> Finish() { return std::make_unique<const Table>(std::move(m_listDistance)); }

private:
    std::vector<Move4> m_listMove;
    Distances m_listDistance;
    std::vector<std::vector<uint32_t>> m_listBucket;
    size_t m_nDistance = 0;  // the bucket being expanded
    size_t m_nNext = 0;      // its next placement
};

// The table of each metric.
using TableStore = SolverTableStore<Table, TableBuild>;

TableStore& StoreOf(METRIC metric) {
    static TableStore* const s_listStore = new TableStore[3];
    return s_listStore[static_cast<size_t>(metric)];
}

// ---------------------------------------------------------------------------------------------
// [Bound]

constexpr size_t VIEWS = 32;

// View v: the torus moved by (v / 8, v / 2 % 4) and turned over its diagonal when v is odd. The
// moves of a board seen in a view are moves again, so the fewest moves for the block seen in view v
// are the table's count for the tiles mapped back.
struct Views {
    std::array<Cells, VIEWS> m_listTo{};    // block cell -> board cell
    std::array<Cells, VIEWS> m_listBack{};  // board cell -> block cell
    std::array<std::array<uint8_t, PATTERN>, VIEWS> m_listHome{};  // the homes of the block's tiles
    // What the block's tile i at board cell x adds to the table index in view v: back(x) << 4 i.
    std::array<std::array<std::array<uint32_t, CELLS>, PATTERN>, VIEWS> m_listPart{};
    Views() {
        for (size_t v = 0; v < VIEWS; ++v) {
            const int32_t dr = static_cast<int32_t>(v / 8);
            const int32_t dc = static_cast<int32_t>(v / 2 % 4);
            const bool bTranspose = v % 2 == 1;
            for (int32_t cell = 0; cell < CELLS; ++cell) {
                const int32_t r = (cell / N4 + dr) % N4;
                const int32_t c = (cell % N4 + dc) % N4;
                const int32_t to = bTranspose ? c * N4 + r : r * N4 + c;
                m_listTo[v][static_cast<size_t>(cell)] = static_cast<uint8_t>(to);
                m_listBack[v][static_cast<size_t>(to)] = static_cast<uint8_t>(cell);
            }
            for (size_t i = 0; i < PATTERN; ++i) {
                m_listHome[v][i] = m_listTo[v][PATTERN_HOMES[i]];
                for (size_t x = 0; x < CELLS; ++x) m_listPart[v][i][x] = static_cast<uint32_t>(m_listBack[v][x]) << (4 * i);
            }
        }
    }
};

const Views& TheViews() {
    static const Views s_views;
    return s_views;
}

// ---------------------------------------------------------------------------------------------
// [Search]

enum class OUTCOME { FOUND, EXHAUSTED, OVER_BUDGET };

class Search {
public:
    Search(const Board& board, METRIC metric)
        : m_views(TheViews()), m_listMove(MakeMoves(metric, false)) {
        m_pTable = &StoreOf(metric).Get(metric);
        for (int32_t cell = 0; cell < CELLS; ++cell)
            m_pos[static_cast<size_t>(board.m_listHome[static_cast<size_t>(cell)])] = static_cast<uint8_t>(cell);
    }

    // Plain iterative deepening within the first part of the budget; if that runs out, greedier
    // passes that count the lower bound more than once (a pass with weight w finds solutions at most
    // w times the shortest, usually close to it).
    SearchResult Run(int64_t nNodeBudget) {
        SearchResult out;
        if (nNodeBudget < 0) {
            out.m_result = Deepen(WEIGHT_ONE, -1, out.m_nNodes);
            out.m_bOptimal = true;
            return out;
        }
        struct Pass {
            int32_t m_nWeight;  // in tenths
            int32_t m_nUpTo;    // the budget spent by the end of this pass, in tenths
        };
        // The last, greediest pass almost always ends well within its share.
        constexpr std::array<Pass, 4> PASSES = {{{WEIGHT_ONE, 3}, {13, 6}, {20, 9}, {40, 10}}};
        for (const Pass& pass : PASSES) {
            out.m_result = Deepen(pass.m_nWeight, nNodeBudget * pass.m_nUpTo / 10 - out.m_nNodes, out.m_nNodes);
            if (out.m_result.IsSolved()) {
                out.m_bOptimal = pass.m_nWeight == WEIGHT_ONE;
                break;
            }
        }
        return out;
    }

private:
    static constexpr int32_t WEIGHT_ONE = 10;  // in tenths

    // Iterative deepening on g + weight x h; NOT_FOUND once nBudget expansions are spent (negative:
    // no limit).
    SolveResult Deepen(int32_t nWeight, int64_t nBudget, int64_t& nNodes) {
        SolveResult result;
        result.m_status = SOLVE_STATUS::NOT_FOUND;
        m_nWeight = nWeight;
        const int32_t h0 = Bound(m_pos, 255).m_nMax;
        m_nIterationCap = nBudget;
        for (int32_t bound = (h0 * nWeight + 9) / 10;;) {
            m_nIterationNodes = 0;
            m_nNextF = std::numeric_limits<int32_t>::max();
            m_path.clear();
            const OUTCOME outcome = Dfs(0, h0, bound, -1);
            nNodes += m_nIterationNodes;
            if (m_nIterationCap >= 0) m_nIterationCap -= m_nIterationNodes;
            if (outcome == OUTCOME::FOUND) {
                result.m_status = SOLVE_STATUS::SOLVED;
                for (size_t m : m_path) result.m_listMove.push_back(m_listMove[m].AsLineMove());
                return result;
            }
            if (outcome == OUTCOME::OVER_BUDGET || m_nNextF == std::numeric_limits<int32_t>::max()) return result;
            // The next bound admits the cheapest position cut by this one.
            bound = std::max(bound + 1, (m_nNextF + 9) / 10);
        }
    }

private:
    // The largest table count over the views (the lower bound), and the sum of all counts (a finer
    // guide to which child to try first). Stops once the largest exceeds nLimit, the sum then partial.
    struct Estimate {
        int32_t m_nMax = 0;
        int32_t m_nSum = 0;
    };
    // The view that cut last is tried first, alone: it tends to cut the next position too. The
    // lookups go to a table larger than the caches, so the other indices are all worked out and
    // their entries asked for first: the reads then wait for memory together.
    Estimate Bound(const Cells& pos, int32_t nLimit) {
        Estimate estimate;
        estimate.m_nMax = estimate.m_nSum = m_pTable->At(IndexIn(m_nCutView, pos));
        if (estimate.m_nMax > nLimit) return estimate;
        std::array<uint32_t, VIEWS> listIndex{};
        for (size_t k = 1; k < VIEWS; ++k) {
            listIndex[k] = IndexIn((m_nCutView + k) % VIEWS, pos);
            m_pTable->Prefetch(listIndex[k]);
        }
        for (size_t k = 1; k < VIEWS; ++k) {
            const int32_t d = m_pTable->At(listIndex[k]);
            estimate.m_nSum += d;
            if (d <= estimate.m_nMax) continue;
            estimate.m_nMax = d;
            if (d > nLimit) {
                m_nCutView = (m_nCutView + k) % VIEWS;
                break;
            }
        }
        return estimate;
    }

    // The table index of the block's tiles seen in view v.
    uint32_t IndexIn(size_t v, const Cells& pos) const {
        uint32_t index = 0;
        for (size_t i = 0; i < PATTERN; ++i) index += m_views.m_listPart[v][i][pos[m_views.m_listHome[v][i]]];
        return index;
    }

    bool IsHome() const { return m_pos == HOME; }

    // Depth-first below the bound, children with the smallest lower bound first, then the smallest
    // sum (at a bound above the shortest length that tends to lead straight down to a solution). Two
    // moves of one line in a row are never needed, and turns of parallel lines commute, so those come in increasing line order only.
    OUTCOME Dfs(int32_t g, int32_t h, int32_t bound, int32_t nLastLine) {
        if (h == 0 && IsHome()) return OUTCOME::FOUND;
        if (m_nIterationCap >= 0 && m_nIterationNodes >= m_nIterationCap) return OUTCOME::OVER_BUDGET;
        ++m_nIterationNodes;
        const Cells saved = m_pos;
        struct Child {
            int32_t m_nH;
            int32_t m_nSum;
            uint8_t m_nMove;
        };
        std::array<Child, MAX_MOVES> listChild{};
        size_t nChild = 0;
        // The children within the bound's reach first, each one's first table entry asked for from
        // memory: the reads of all children then wait together, not one after another.
        std::array<Cells, MAX_MOVES> listPos;
        std::array<uint8_t, MAX_MOVES> listMove{};
        size_t nCandidate = 0;
        for (size_t m = 0; m < m_listMove.size(); ++m) {
            const Move4& move = m_listMove[m];
            if (nLastLine >= 0) {
                if (move.m_nLine == nLastLine) continue;
                if ((move.m_nLine < N4) == (nLastLine < N4) && move.m_nLine < nLastLine) continue;
            }
            if (bound - g - move.m_nCost < 0) {
                m_nNextF = std::min(m_nNextF, 10 * (g + move.m_nCost));
                continue;
            }
            Cells& child = listPos[nCandidate];
            for (size_t t = 0; t < CELLS; ++t) child[t] = move.m_map[saved[t]];
            m_pTable->Prefetch(IndexIn(m_nCutView, child));
            listMove[nCandidate++] = static_cast<uint8_t>(m);
        }
        for (size_t c = 0; c < nCandidate; ++c) {
            const Move4& move = m_listMove[listMove[c]];
            const int32_t nLimit = 10 * (bound - g - move.m_nCost) / m_nWeight;
            const Estimate estimate = Bound(listPos[c], nLimit);
            if (estimate.m_nMax <= nLimit) listChild[nChild++] = {estimate.m_nMax, estimate.m_nSum, listMove[c]};
            else m_nNextF = std::min(m_nNextF, 10 * (g + move.m_nCost) + m_nWeight * estimate.m_nMax);
        }
        std::stable_sort(listChild.begin(), listChild.begin() + static_cast<std::ptrdiff_t>(nChild),
                         [](const Child& a, const Child& b) {
                             return a.m_nH != b.m_nH ? a.m_nH < b.m_nH : a.m_nSum < b.m_nSum;
                         });
        for (size_t k = 0; k < nChild; ++k) {
            const Move4& move = m_listMove[listChild[k].m_nMove];
            for (size_t t = 0; t < CELLS; ++t) m_pos[t] = move.m_map[saved[t]];
            m_path.push_back(listChild[k].m_nMove);
            const OUTCOME outcome = Dfs(g + move.m_nCost, listChild[k].m_nH, bound, move.m_nLine);
            if (outcome == OUTCOME::FOUND) return outcome;
            m_path.pop_back();
            if (outcome == OUTCOME::OVER_BUDGET) {
                m_pos = saved;
                return outcome;
            }
        }
        m_pos = saved;
        return OUTCOME::EXHAUSTED;
    }

    const Table* m_pTable = nullptr;
    const Views& m_views;
    std::vector<Move4> m_listMove;
    Cells m_pos{};  // home -> cell of the tile
    std::vector<size_t> m_path;
    int64_t m_nIterationNodes = 0;
    int64_t m_nIterationCap = -1;
    int32_t m_nWeight = WEIGHT_ONE;
    size_t m_nCutView = 0;
    int32_t m_nNextF = 0;  // the smallest 10 g + weight x h cut in this iteration, in tenths
};

}  // namespace

SearchResult Solve4(const Board& board, METRIC metric, int64_t nNodeBudget) {
    SearchResult out;
    if (board.m_nSize != N4 || !Solver::IsValidBoard(board)) {
        out.m_result.m_status = SOLVE_STATUS::INVALID_BOARD;
        return out;
    }
    Search search(board, metric);
    return search.Run(nNodeBudget);
}

size_t Prepare4(METRIC metric) { return StoreOf(metric).Get(metric).Bytes(); }

bool Prepare4Step(METRIC metric, int64_t nPlacements) { return StoreOf(metric).TryStep(nPlacements, metric); }

bool Prepare4Unless(METRIC metric, const std::atomic<bool>& bStop, int64_t nPlacements) {
    return StoreOf(metric).BuildUnless(bStop, nPlacements, metric);
}

}  // namespace SolverSearch
