// Index
//   [Cells]     the 5 x 5 torus: one-cell turns and views as cell maps
//   [Shapes]    tables of four tiles: a 2 x 2 square and a 1 x 4 line
//   [Corner]    table of the top row and right column with the block in place
//   [Store]     building the tables once, ahead in steps or on first use
//   [Stages]    iterative deepening for one stage of the block
//   [Solve]     the stages from several views
#include "game/board/SolverStaged.h"

#include "game/board/SolverTableStore.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

using BoardLogic::Board;

namespace SolverStaged {
namespace {

constexpr int32_t N5 = 5;
constexpr int32_t CELLS = 25;
constexpr size_t UNIT_MOVES = 20;  // move m turns line m / 2 (rows 0..4, then columns 0..4) by +1 or -1
constexpr uint8_t UNSEEN = 0xFF;

using CellMap = std::array<uint8_t, CELLS>;

// ---------------------------------------------------------------------------------------------
// [Cells]

int32_t Turned(int32_t cell, const LineMove& move) {
    int32_t r = cell / N5;
    int32_t c = cell % N5;
    if (move.m_bRow && r == move.m_nIndex) c = BoardLogic::PositiveMod(static_cast<int64_t>(c) + move.m_nAmount, N5);
    else if (!move.m_bRow && c == move.m_nIndex) r = BoardLogic::PositiveMod(static_cast<int64_t>(r) + move.m_nAmount, N5);
    return r * N5 + c;
}

LineMove UnitMove(size_t m) {
    const int32_t line = static_cast<int32_t>(m / 2);
    return {line < N5, line % N5, m % 2 == 0 ? 1 : -1};
}

struct Cells5 {
    std::array<CellMap, UNIT_MOVES> m_listMap{};  // where the tile of each cell goes under each move
    Cells5() {
        for (size_t m = 0; m < UNIT_MOVES; ++m)
            for (int32_t cell = 0; cell < CELLS; ++cell)
                m_listMap[m][static_cast<size_t>(cell)] = static_cast<uint8_t>(Turned(cell, UnitMove(m)));
    }
};

const Cells5& TheCells() {
    static const Cells5 s_cells;
    return s_cells;
}

// The torus moved by (dr, dc) and turned over its diagonal: moves seen in a view are moves again.
struct View5 {
    CellMap m_to{};    // cell of the view -> cell of the board
    CellMap m_back{};  // cell of the board -> cell of the view
    bool m_bTranspose = false;
    int32_t m_nRowShift = 0;
    int32_t m_nColShift = 0;

    View5(int32_t dr, int32_t dc, bool bTranspose) : m_bTranspose(bTranspose), m_nRowShift(dr), m_nColShift(dc) {
        for (int32_t cell = 0; cell < CELLS; ++cell) {
            const int32_t r = (cell / N5 + dr) % N5;
            const int32_t c = (cell % N5 + dc) % N5;
            const int32_t to = bTranspose ? c * N5 + r : r * N5 + c;
            m_to[static_cast<size_t>(cell)] = static_cast<uint8_t>(to);
            m_back[static_cast<size_t>(to)] = static_cast<uint8_t>(cell);
        }
    }
    // The board as seen in this view: the tile at board cell x, home h, is at view cell back(x),
    // home back(h).
    Board See(const Board& board) const {
        Board seen = board;
        for (size_t cell = 0; cell < CELLS; ++cell)
            seen.m_listHome[m_back[cell]] = m_back[static_cast<size_t>(board.m_listHome[cell])];
        return seen;
    }
    // A move made in this view, as a move of the board.
    LineMove MoveBack(const LineMove& move) const {
        // View cell (r, c) is board cell (r + dr, c + dc), transposed: a view row is a board column.
        const int32_t nShift = move.m_bRow ? m_nRowShift : m_nColShift;
        const int32_t nIndex = (move.m_nIndex + nShift) % N5;
        return {m_bTranspose ? !move.m_bRow : move.m_bRow, nIndex, move.m_nAmount};
    }
};

const std::vector<View5>& TheViews() {
    static const std::vector<View5> s_list = [] {
        std::vector<View5> list;
        for (int32_t dr = 0; dr < N5; ++dr)
            for (int32_t dc = 0; dc < N5; ++dc)
                for (bool bTranspose : {false, true}) list.emplace_back(dr, dc, bTranspose);
        return list;
    }();
    return s_list;
}

// ---------------------------------------------------------------------------------------------
// [Shapes]

constexpr size_t SHAPE = 4;
constexpr uint32_t SHAPE_ENTRIES = 25u * 25u * 25u * 25u;
using ShapeCells = std::array<uint8_t, SHAPE>;

enum SHAPE_KIND : size_t { SQUARE = 0, LINE = 1, SPREAD = 2, ELL = 3, SHAPE_KINDS = 4 };
// The square, the line, the corners of a 3 x 3 square, and an L of three plus one.
constexpr std::array<ShapeCells, SHAPE_KINDS> SHAPE_HOMES = {{{0, 1, 5, 6}, {0, 1, 2, 3}, {0, 2, 10, 12}, {0, 1, 2, 5}}};

uint32_t ShapeIndex(const ShapeCells& cells) {
    return ((static_cast<uint32_t>(cells[0]) * 25u + cells[1]) * 25u + cells[2]) * 25u + cells[3];
}

ShapeCells ShapeFromIndex(uint32_t index) {
    ShapeCells cells{};
    for (size_t i = SHAPE; i-- > 0;) {
        cells[i] = static_cast<uint8_t>(index % 25u);
        index /= 25u;
    }
    return cells;
}

// Breadth-first from the shape's home over one-cell turns, a step of placements at a time.
class ShapeBuild {
public:
    explicit ShapeBuild(const ShapeCells& home) : m_listDistance(SHAPE_ENTRIES, UNSEEN) {
        const uint32_t start = ShapeIndex(home);
        m_listDistance[start] = 0;
        m_queue.push_back(start);
    }
    bool Step(int64_t& nPlacements) {
        const Cells5& cells = TheCells();
        for (; m_nHead < m_queue.size(); ++m_nHead) {
            if (nPlacements == 0) return false;
            --nPlacements;
            const uint32_t index = m_queue[m_nHead];
            const ShapeCells at = ShapeFromIndex(index);
            const uint8_t next = static_cast<uint8_t>(m_listDistance[index] + 1);
            for (size_t m = 0; m < UNIT_MOVES; ++m) {
                ShapeCells moved{};
                for (size_t i = 0; i < SHAPE; ++i) moved[i] = cells.m_listMap[m][at[i]];
                const uint32_t r = ShapeIndex(moved);
                if (m_listDistance[r] != UNSEEN) continue;
                m_listDistance[r] = next;
                m_queue.push_back(r);
            }
        }
        std::vector<uint32_t>().swap(m_queue);
        return true;
    }
    std::vector<uint8_t> Take() { return std::move(m_listDistance); }

private:
    std::vector<uint8_t> m_listDistance;
    std::vector<uint32_t> m_queue;
    size_t m_nHead = 0;
};

// ---------------------------------------------------------------------------------------------
// [Corner]

// The top row, then the right column below it.
constexpr size_t CORNER = 9;
constexpr std::array<uint8_t, CORNER> CORNER_CELLS = {20, 21, 22, 23, 24, 4, 9, 14, 19};
constexpr uint32_t CORNER_ENTRIES = 362880;  // 9!
using Corner = std::array<uint8_t, CORNER>;  // slot -> slot of the home of the tile there

constexpr std::array<uint32_t, CORNER> FACTORIAL9 = {40320, 5040, 720, 120, 24, 6, 2, 1, 1};

// Bits set in each 9-bit mask (std::popcount is a library call without the instruction).
const std::array<uint8_t, 1u << CORNER>& BitCounts9() {
    static const std::array<uint8_t, 1u << CORNER> s_list = [] {
        std::array<uint8_t, 1u << CORNER> list{};
        for (uint32_t mask = 1; mask < list.size(); ++mask) list[mask] = static_cast<uint8_t>(list[mask >> 1] + (mask & 1u));
        return list;
    }();
    return s_list;
}

uint32_t CornerRank(const Corner& corner) {
    const std::array<uint8_t, 1u << CORNER>& bits = BitCounts9();
    uint32_t unused = (1u << CORNER) - 1;
    uint32_t rank = 0;
    for (size_t i = 0; i < CORNER; ++i) {
        const uint32_t bit = 1u << corner[i];
        rank += bits[unused & (bit - 1)] * FACTORIAL9[i];
        unused &= ~bit;
    }
    return rank;
}

uint64_t PackCorner(const Corner& corner) {
    uint64_t packed = 0;
    for (size_t i = 0; i < CORNER; ++i) packed |= static_cast<uint64_t>(corner[i]) << (4 * i);
    return packed;
}

Corner UnpackCorner(uint64_t packed) {
    Corner corner{};
    for (size_t i = 0; i < CORNER; ++i) corner[i] = static_cast<uint8_t>((packed >> (4 * i)) & 0xFu);
    return corner;
}

// A sequence that moves only tiles of the corner cells: a turn of the top row or the right column,
// or a three-tile cycle (the commutator of turns of those two lines).
struct CornerMove {
    Corner m_to{};  // slot -> slot the tile there goes to
    int32_t m_nCost = 0;
    std::vector<LineMove> m_listMove;
};

int32_t SlotOf(int32_t cell) {
    for (size_t i = 0; i < CORNER; ++i)
        if (CORNER_CELLS[i] == cell) return static_cast<int32_t>(i);
    return -1;
}

std::vector<CornerMove> MakeCornerMoves() {
    std::vector<LineMove> listTurn;
    for (bool bRow : {true, false})
        for (int32_t line = 0; line < N5; ++line)
            for (int32_t amount : {1, -1, 2, -2}) listTurn.push_back({bRow, line, amount});
    auto cellAfter = [](int32_t cell, const std::vector<LineMove>& seq) {
        for (const LineMove& m : seq) cell = Turned(cell, m);
        return cell;
    };
    std::unordered_map<uint64_t, CornerMove> best;  // by the packed slot map
    auto offer = [&](const std::vector<LineMove>& seq) {
        const std::vector<LineMove> merged = Solver::MergeMoves(seq, N5);
        CornerMove move;
        move.m_nCost = Solver::CountCellShifts(merged);
        if (move.m_nCost == 0) return;
        for (int32_t cell = 0; cell < CELLS; ++cell) {
            const int32_t to = cellAfter(cell, merged);
            const int32_t slot = SlotOf(cell);
            if (slot < 0) {
                if (to != cell) return;  // the block moved
                continue;
            }
            move.m_to[static_cast<size_t>(slot)] = static_cast<uint8_t>(SlotOf(to));
        }
        move.m_listMove = merged;
        auto [it, bNew] = best.emplace(PackCorner(move.m_to), move);
        if (!bNew && move.m_nCost < it->second.m_nCost) it->second = move;
    };
    // Turns, and commutators of a row and a column turn: offer keeps those leaving the block in
    // place. Conjugating them by one or two turns more was tried: no count of the table changed.
    for (const LineMove& x : listTurn) {
        offer({x});
        for (const LineMove& y : listTurn)
            if (x.m_bRow && !y.m_bRow)
                for (const bool bRowFirst : {true, false}) {
                    const LineMove first = bRowFirst ? x : y;
                    const LineMove second = bRowFirst ? y : x;
                    offer({first, second, {first.m_bRow, first.m_nIndex, -first.m_nAmount},
                           {second.m_bRow, second.m_nIndex, -second.m_nAmount}});
                }
    }
    std::vector<CornerMove> list;
    for (auto& [key, move] : best) list.push_back(std::move(move));
    // A fixed order, so that solutions do not depend on the hash map's.
    std::sort(list.begin(), list.end(), [](const CornerMove& a, const CornerMove& b) {
        return a.m_nCost != b.m_nCost ? a.m_nCost < b.m_nCost : PackCorner(a.m_to) < PackCorner(b.m_to);
    });
    return list;
}

Corner Apply(const Corner& corner, const CornerMove& move) {
    Corner next{};
    for (size_t i = 0; i < CORNER; ++i) next[move.m_to[i]] = corner[i];
    return next;
}

// Cheapest costs from home by buckets of equal cost; every corner move has its inverse among them
// at the same cost, so a cost from home is also the cost to home.
class CornerBuild {
public:
    CornerBuild() : m_listMove(MakeCornerMoves()), m_listDistance(CORNER_ENTRIES, UNSEEN) {
        Corner home{};
        for (size_t i = 0; i < CORNER; ++i) home[i] = static_cast<uint8_t>(i);
        m_listDistance[CornerRank(home)] = 0;
        m_listBucket.push_back({PackCorner(home)});
    }
    bool Step(int64_t& nPlacements) {
        for (; m_nDistance < m_listBucket.size(); ++m_nDistance, m_nNext = 0) {
            for (; m_nNext < m_listBucket[m_nDistance].size(); ++m_nNext) {
                if (nPlacements == 0) return false;
                --nPlacements;
                const Corner corner = UnpackCorner(m_listBucket[m_nDistance][m_nNext]);
                if (m_listDistance[CornerRank(corner)] != m_nDistance) continue;
                for (const CornerMove& move : m_listMove) {
                    const size_t next = m_nDistance + static_cast<size_t>(move.m_nCost);
                    const Corner moved = Apply(corner, move);
                    uint8_t& d = m_listDistance[CornerRank(moved)];
                    if (d <= next) continue;
                    d = static_cast<uint8_t>(next);
                    if (m_listBucket.size() <= next) m_listBucket.resize(next + 1);
                    m_listBucket[next].push_back(PackCorner(moved));
                }
            }
            std::vector<uint64_t>().swap(m_listBucket[m_nDistance]);
        }
        return true;
    }
    std::vector<CornerMove> TakeMoves() { return std::move(m_listMove); }
    std::vector<uint8_t> TakeDistances() { return std::move(m_listDistance); }

private:
    std::vector<CornerMove> m_listMove;
    std::vector<uint8_t> m_listDistance;
    std::vector<std::vector<uint64_t>> m_listBucket;
    size_t m_nDistance = 0;
    size_t m_nNext = 0;
};

using Tracked = std::array<uint8_t, CELLS>;  // tracked tile -> its cell

// One table read of the bound: four tracked tiles seen in a view.
struct Lookup {
    const uint8_t* m_pTable = nullptr;
    std::array<const uint32_t*, SHAPE> m_listPart{};  // board cell -> its part of the index, per tile
    std::array<uint8_t, SHAPE> m_listTile{};
};

// For each view and place in a table's index, what a tile at each board cell adds to the index.
using IndexParts = std::array<std::array<std::array<uint32_t, CELLS>, SHAPE>, 2 * CELLS>;
const IndexParts& TheIndexParts() {
    static const std::unique_ptr<IndexParts> s_pParts = [] {
        auto pParts = std::make_unique<IndexParts>();
        const std::vector<View5>& listView = TheViews();
        for (size_t v = 0; v < listView.size(); ++v)
            for (size_t j = 0; j < SHAPE; ++j) {
                uint32_t nScale = 1;
                for (size_t k = j + 1; k < SHAPE; ++k) nScale *= 25u;
                for (size_t cell = 0; cell < CELLS; ++cell) (*pParts)[v][j][cell] = listView[v].m_back[cell] * nScale;
            }
        return pParts;
    }();
    return *s_pParts;
}

// The tiles to bring home by the end of each stage: the block grown 2 x 2, 2 x 3, 3 x 3, 3 x 4, 4 x 4.
std::vector<uint8_t> StageHomes(size_t nStage) {
    constexpr std::array<std::pair<int32_t, int32_t>, 5> SIZE = {{{2, 2}, {2, 3}, {3, 3}, {3, 4}, {4, 4}}};
    std::vector<uint8_t> list;
    for (int32_t r = 0; r < SIZE[nStage].first; ++r)
        for (int32_t c = 0; c < SIZE[nStage].second; ++c) list.push_back(static_cast<uint8_t>(r * N5 + c));
    return list;
}
constexpr size_t STAGES = 5;

// A stage: the tiles to bring home (tracked in this order) and the table reads of its bound.
struct StagePlan {
    std::vector<uint8_t> m_listHome;
    std::vector<Lookup> m_listLookup;
    int32_t m_nSlack = 0;  // weighing: how much longer than the shortest a solution may be
};

enum class OUTCOME { FOUND, EXHAUSTED, OVER_BUDGET };
// Weighing: how much longer than the shortest a stage's solution may be (the later stages decide
// most of what follows).
constexpr std::array<int32_t, STAGES> SLACK = {0, 0, 0, 1, 1};

// Every square and line of tiles with these homes, once each.
std::vector<Lookup> MakeLookups(const std::array<std::vector<uint8_t>, SHAPE_KINDS>& listShape,
                                const std::vector<uint8_t>& listHome) {
    std::vector<Lookup> listLookup;
    std::vector<std::array<uint8_t, SHAPE>> listSeen;
    const IndexParts& parts = TheIndexParts();
    for (size_t s = 0; s < SHAPE_KINDS; ++s)
        for (size_t v = 0; v < TheViews().size(); ++v) {
            const View5& view = TheViews()[v];
            Lookup lookup{listShape[s].data(), {}, {}};
            for (size_t j = 0; j < SHAPE; ++j) lookup.m_listPart[j] = parts[v][j].data();
            bool bInside = true;
            for (size_t j = 0; j < SHAPE && bInside; ++j) {
                const auto it = std::find(listHome.begin(), listHome.end(), view.m_to[SHAPE_HOMES[s][j]]);
                bInside = it != listHome.end();
                if (bInside) lookup.m_listTile[j] = static_cast<uint8_t>(it - listHome.begin());
            }
            if (!bInside) continue;
            std::array<uint8_t, SHAPE> key = lookup.m_listTile;
            std::sort(key.begin(), key.end());
            if (std::find(listSeen.begin(), listSeen.end(), key) != listSeen.end()) continue;
            listSeen.push_back(key);
            listLookup.push_back(lookup);
        }
    return listLookup;
}

inline uint8_t LookUp(const Lookup& lookup, const Tracked& pos) {
    return lookup.m_pTable[lookup.m_listPart[0][pos[lookup.m_listTile[0]]] + lookup.m_listPart[1][pos[lookup.m_listTile[1]]] +
                           lookup.m_listPart[2][pos[lookup.m_listTile[2]]] + lookup.m_listPart[3][pos[lookup.m_listTile[3]]]];
}

// ---------------------------------------------------------------------------------------------
// [Store]

struct Tables {
    std::array<std::vector<uint8_t>, SHAPE_KINDS> m_listShape;
    std::vector<uint8_t> m_listCorner;
    std::vector<CornerMove> m_listCornerMove;
    std::array<StagePlan, STAGES> m_listPlan;
    size_t Bytes() const {
        size_t nBytes = m_listCorner.size();
        for (const std::vector<uint8_t>& list : m_listShape) nBytes += list.size();
        return nBytes;
    }
};

// The shapes, then the corner, then the stages' plans.
class TablesBuild {
public:
    bool Step(int64_t nPlacements) {
        for (size_t s = 0; s < SHAPE_KINDS; ++s) {
            if (!m_pBuilt->m_listShape[s].empty()) continue;
            if (!m_pShape) m_pShape = std::make_unique<ShapeBuild>(SHAPE_HOMES[s]);
            if (!m_pShape->Step(nPlacements)) return false;
            m_pBuilt->m_listShape[s] = m_pShape->Take();
            m_pShape.reset();
        }
        if (!m_corner.Step(nPlacements)) return false;
        m_pBuilt->m_listCorner = m_corner.TakeDistances();
        m_pBuilt->m_listCornerMove = m_corner.TakeMoves();
        for (size_t nStage = 0; nStage < STAGES; ++nStage) {
            StagePlan& plan = m_pBuilt->m_listPlan[nStage];
            plan.m_listHome = StageHomes(nStage);
            plan.m_listLookup = MakeLookups(m_pBuilt->m_listShape, plan.m_listHome);
            plan.m_nSlack = SLACK[nStage];
        }
        return true;
    }
    std::unique_ptr<const Tables> Finish() { return std::move(m_pBuilt); }

private:
    std::unique_ptr<Tables> m_pBuilt = std::make_unique<Tables>();
    std::unique_ptr<ShapeBuild> m_pShape;
    CornerBuild m_corner;
};

using TableStore = SolverTableStore<Tables, TablesBuild>;

TableStore& Store() {
    static TableStore* const s_pStore = new TableStore;
    return *s_pStore;
}

// ---------------------------------------------------------------------------------------------
// [Stages]

class StageSearch {
public:
    // With bWeigh, the search weighs the stage's shortest solutions (and a little longer) by what
    // follows them, and keeps the cheapest.
    StageSearch(const Tables& tables, size_t nStage, const Board& board, bool bWeigh)
        : m_tables(tables),
          m_cells(TheCells()),
          m_plan(tables.m_listPlan[nStage]),
          m_pNext(nStage + 1 < STAGES ? &tables.m_listPlan[nStage + 1] : nullptr),
          m_bWeigh(bWeigh) {
        for (size_t i = 0; i < m_plan.m_listHome.size(); ++i) {
            for (size_t cell = 0; cell < CELLS; ++cell)
                if (board.m_listHome[cell] == m_plan.m_listHome[i]) m_pos[i] = static_cast<uint8_t>(cell);
        }
        for (size_t cell = 0; cell < CELLS; ++cell) m_start[static_cast<size_t>(board.m_listHome[cell])] = static_cast<uint8_t>(cell);
    }

    // Plain iterative deepening within part of the budget, then greedier passes. Searching for the
    // cheapest corner, every block solution of the shortest length and the next is weighed (within
    // the first part of the budget).
    bool Run(int64_t nBudget, std::vector<LineMove>& listMove) {
        struct Pass {
            int32_t m_nWeight;  // in tenths
            int32_t m_nUpTo;    // the budget spent by the end of this pass, in tenths
        };
        constexpr std::array<Pass, 4> PASSES = {{{10, 5}, {15, 8}, {25, 9}, {50, 10}}};
        for (const Pass& pass : PASSES) {
            if (Deepen(pass.m_nWeight, nBudget * pass.m_nUpTo / 10 - m_nNodes)) {
                if (m_bestPath.empty()) m_nBest = static_cast<int32_t>(m_path.size()) + CountAfter();
                else m_path = m_bestPath;
                for (size_t m : m_path) listMove.push_back(UnitMove(m));
                return true;
            }
            m_bWeigh = false;
        }
        return false;
    }

    // After Run: the stage's moves plus what follows (CountAfter).
    int32_t Total() const { return m_nBest; }

    int64_t Nodes() const { return m_nNodes; }

private:
    bool Deepen(int32_t nWeight, int64_t nBudget) {
        if (nBudget <= 0) return false;
        m_nWeight = nWeight;
        const int32_t h0 = Bound(m_pos, 255);
        m_nCap = nBudget;
        m_nCapStart = m_nNodes;
        for (int32_t bound = (h0 * nWeight + 9) / 10;;) {
            m_nNextF = std::numeric_limits<int32_t>::max();
            m_path.clear();
            const OUTCOME outcome = Dfs(0, h0, bound, -1, 0);
            if (outcome == OUTCOME::FOUND) return true;
            // Weighing corners: a longer block solution is worth a look while it could be cheaper.
            if (!m_bestPath.empty() && (outcome == OUTCOME::OVER_BUDGET || bound + 1 >= m_nBest || bound >= m_nFirst + m_plan.m_nSlack)) return true;
            if (outcome == OUTCOME::OVER_BUDGET || m_nNextF == std::numeric_limits<int32_t>::max()) return false;
            bound = std::max(bound + 1, (m_nNextF + 9) / 10);
        }
    }

    bool AtGoal() const { return std::equal(m_plan.m_listHome.begin(), m_plan.m_listHome.end(), m_pos.begin()); }

    // Where the tile of this home is at the end of the path (tiles not followed during the search).
    uint8_t CellAtEnd(size_t nHome) const {
        uint8_t cell = m_start[nHome];
        for (size_t m : m_path) cell = m_cells.m_listMap[m][cell];
        return cell;
    }

    // What follows the stage's end: with the block home, the corner's count; otherwise the next
    // stage's bound.
    int32_t CountAfter() const {
        if (!m_pNext) {
            Corner corner{};
            for (size_t i = 0; i < CORNER; ++i)
                corner[static_cast<size_t>(SlotOf(CellAtEnd(CORNER_CELLS[i])))] = static_cast<uint8_t>(i);
            return m_tables.m_listCorner[CornerRank(corner)];
        }
        Tracked next{};
        for (size_t i = 0; i < m_pNext->m_listHome.size(); ++i) next[i] = CellAtEnd(m_pNext->m_listHome[i]);
        int32_t nMax = 0;
        for (const Lookup& lookup : m_pNext->m_listLookup) nMax = std::max<int32_t>(nMax, LookUp(lookup, next));
        return nMax;
    }

    // The largest exact count over the lookups; stops once it exceeds nLimit.
    int32_t Bound(const Tracked& pos, int32_t nLimit) {
        int32_t nMax = 0;
        const size_t nCount = m_plan.m_listLookup.size();
        for (size_t k = 0; k < nCount; ++k) {
            const int32_t d = LookUp(m_plan.m_listLookup[(m_nCut + k) % nCount], pos);
            if (d <= nMax) continue;
            nMax = d;
            if (d > nLimit) {
                m_nCut = (m_nCut + k) % nCount;
                break;
            }
        }
        return nMax;
    }

    // Depth-first below the bound, children with the smaller bound first. A turn never follows its
    // inverse, one line turns at most twice in a row (three times one way is twice the other), and
    // parallel lines, which commute, turn in increasing order.
    OUTCOME Dfs(int32_t g, int32_t h, int32_t bound, int32_t nLast, int32_t nRun) {
        if (h == 0 && AtGoal()) {
            if (!m_bWeigh) return OUTCOME::FOUND;
            const int32_t nTotal = g + CountAfter();
            if (m_bestPath.empty()) m_nFirst = g;
            if (m_bestPath.empty() || nTotal < m_nBest) {
                m_nBest = nTotal;
                m_bestPath = m_path;
            }
            return OUTCOME::EXHAUSTED;
        }
        if (m_nCap >= 0 && m_nNodes >= m_nCapStart + m_nCap) return OUTCOME::OVER_BUDGET;
        ++m_nNodes;
        const Tracked saved = m_pos;
        const size_t nTracked = m_plan.m_listHome.size();
        struct Child {
            int32_t m_nH;
            uint8_t m_nMove;
        };
        std::array<Child, UNIT_MOVES> listChild{};
        size_t nChild = 0;
        const int32_t nLeft = bound - g - 1;
        if (nLeft < 0) {
            m_nNextF = std::min(m_nNextF, 10 * (g + 1));
            return OUTCOME::EXHAUSTED;
        }
        const int32_t nLimit = 10 * nLeft / m_nWeight;
        for (size_t m = 0; m < UNIT_MOVES; ++m) {
            const int32_t line = static_cast<int32_t>(m / 2);
            if (nLast >= 0) {
                const int32_t lastLine = nLast / 2;
                if (line == lastLine && (static_cast<int32_t>(m % 2) != nLast % 2 || nRun >= 2)) continue;
                if (line != lastLine && (line < N5) == (lastLine < N5) && line < lastLine) continue;
            }
            Tracked child = saved;
            for (size_t t = 0; t < nTracked; ++t) child[t] = m_cells.m_listMap[m][saved[t]];
            const int32_t hChild = Bound(child, nLimit);
            if (hChild <= nLimit) listChild[nChild++] = {hChild, static_cast<uint8_t>(m)};
            else m_nNextF = std::min(m_nNextF, 10 * (g + 1) + m_nWeight * hChild);
        }
        std::stable_sort(listChild.begin(), listChild.begin() + static_cast<std::ptrdiff_t>(nChild),
                         [](const Child& a, const Child& b) { return a.m_nH < b.m_nH; });
        for (size_t k = 0; k < nChild; ++k) {
            const size_t m = listChild[k].m_nMove;
            for (size_t t = 0; t < nTracked; ++t) m_pos[t] = m_cells.m_listMap[m][saved[t]];
            m_path.push_back(m);
            const int32_t nNextRun = nLast >= 0 && nLast / 2 == static_cast<int32_t>(m / 2) ? nRun + 1 : 1;
            const OUTCOME outcome = Dfs(g + 1, listChild[k].m_nH, bound, static_cast<int32_t>(m), nNextRun);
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

    const Tables& m_tables;
    const Cells5& m_cells;
    const StagePlan& m_plan;
    const StagePlan* m_pNext;  // none after the last stage: the corner follows
    bool m_bWeigh = false;
    std::array<uint8_t, CELLS> m_start{};  // home -> cell of its tile at the start
    Tracked m_pos{};
    std::vector<size_t> m_path;
    std::vector<size_t> m_bestPath;  // weighing corners: the cheapest so far
    int32_t m_nBest = 0;
    int32_t m_nFirst = 0;  // the shortest block solution's length
    int64_t m_nNodes = 0;
    int64_t m_nCap = -1;
    int64_t m_nCapStart = 0;
    int32_t m_nWeight = 10;
    int32_t m_nNextF = 0;
    size_t m_nCut = 0;
};

// ---------------------------------------------------------------------------------------------
// [Solve]

// Positions one stage may expand, and all stages of a solve before only one view goes on.
constexpr int64_t STAGE_BUDGET = 20000;
constexpr int64_t SOLVE_BUDGET = 100000;
constexpr int64_t STAGE_BUDGET_OVER = 4000;
// The views kept after each stage: the first stage is solved from all 50, then those with the
// fewest moves so far plus the next stage's bound go on.
constexpr std::array<size_t, STAGES> KEEP = {24, 14, 10, 8, 8};

// A view's solve so far.
struct Partial {
    size_t m_nView = 0;
    Board m_board;                   // as seen in the view
    std::vector<LineMove> m_listMove;  // in the view
    int32_t m_nScore = 0;            // moves so far plus the bound of what follows
};

// The corner's moves from its table; false if it cannot be solved (not expected).
// The corner of a board with its block home; false if a block tile is out of place.
bool CornerOf(const Board& board, Corner& corner) {
    for (size_t cell = 0; cell < CELLS; ++cell)
        if (SlotOf(static_cast<int32_t>(cell)) < 0 && board.m_listHome[cell] != static_cast<int32_t>(cell)) return false;
    for (size_t i = 0; i < CORNER; ++i) corner[i] = static_cast<uint8_t>(SlotOf(board.m_listHome[CORNER_CELLS[i]]));
    return true;
}

bool SolveCorner(const Tables& tables, const Board& board, std::vector<LineMove>& listMove) {
    Corner corner{};
    if (!CornerOf(board, corner)) return false;
    uint8_t d = tables.m_listCorner[CornerRank(corner)];
    if (d == UNSEEN) return false;
    while (d > 0) {
        const CornerMove* pStep = nullptr;
        for (const CornerMove& move : tables.m_listCornerMove) {
            const Corner moved = Apply(corner, move);
            if (tables.m_listCorner[CornerRank(moved)] + move.m_nCost == d) {
                pStep = &move;
                corner = moved;
                break;
            }
        }
        if (!pStep) return false;
        d = static_cast<uint8_t>(d - pStep->m_nCost);
        listMove.insert(listMove.end(), pStep->m_listMove.begin(), pStep->m_listMove.end());
    }
    return true;
}

}  // namespace

SolveResult Solve5(const Board& board) {
    SolveResult result;
    if (board.m_nSize != N5 || !Solver::IsValidBoard(board)) {
        result.m_status = SOLVE_STATUS::INVALID_BOARD;
        return result;
    }
    result.m_status = SOLVE_STATUS::NOT_FOUND;
    const Tables& tables = Store().Get();
    const std::vector<View5>& listView = TheViews();
    std::vector<Partial> listPartial;
    int64_t nSpent = 0;
    for (size_t v = 0; v < listView.size(); ++v) listPartial.push_back({v, listView[v].See(board), {}, 0});
    for (size_t nStage = 0; nStage < STAGES; ++nStage) {
        std::vector<Partial> listNext;
        for (Partial& partial : listPartial) {
            // Over the solve's budget, the best view so far goes on alone, unweighed.
            const bool bOver = nSpent >= SOLVE_BUDGET;
            if (bOver && !listNext.empty()) break;
            StageSearch search(tables, nStage, partial.m_board, !bOver);
            std::vector<LineMove> listStage;
            const bool bFound = search.Run(bOver ? STAGE_BUDGET_OVER : STAGE_BUDGET, listStage);
            nSpent += search.Nodes();
            if (!bFound) continue;
            for (const LineMove& move : listStage) Solver::ApplyMove(partial.m_board, move);
            partial.m_nScore = static_cast<int32_t>(partial.m_listMove.size()) + search.Total();
            partial.m_listMove.insert(partial.m_listMove.end(), listStage.begin(), listStage.end());
            listNext.push_back(std::move(partial));
        }
        std::stable_sort(listNext.begin(), listNext.end(),
                         [](const Partial& a, const Partial& b) { return a.m_nScore < b.m_nScore; });
        if (listNext.size() > KEEP[nStage]) listNext.resize(KEEP[nStage]);
        listPartial = std::move(listNext);
    }
    for (Partial& partial : listPartial) {
        if (!SolveCorner(tables, partial.m_board, partial.m_listMove)) continue;
        std::vector<LineMove> listMove;
        for (const LineMove& move : partial.m_listMove) listMove.push_back(listView[partial.m_nView].MoveBack(move));
        listMove = Solver::MergeMoves(listMove, N5);
        const auto cost = [](const std::vector<LineMove>& list) {
            return std::make_pair(Solver::CountCellShifts(list), list.size());
        };
        if (!result.IsSolved() || cost(listMove) < cost(result.m_listMove)) {
            result.m_listMove = std::move(listMove);
            result.m_status = SOLVE_STATUS::SOLVED;
        }
    }
    return result;
}

int32_t SquareCount(const Board& board) {
    if (board.m_nSize != N5 || !Solver::IsValidBoard(board)) return -1;
    ShapeCells cells{};
    for (size_t cell = 0; cell < CELLS; ++cell)
        for (size_t j = 0; j < SHAPE; ++j)
            if (board.m_listHome[cell] == SHAPE_HOMES[SQUARE][j]) cells[j] = static_cast<uint8_t>(cell);
    return Store().Get().m_listShape[SQUARE][ShapeIndex(cells)];
}

int32_t CornerCount(const Board& board) {
    if (board.m_nSize != N5 || !Solver::IsValidBoard(board)) return -1;
    Corner corner{};
    if (!CornerOf(board, corner)) return -1;
    const uint8_t d = Store().Get().m_listCorner[CornerRank(corner)];
    return d == UNSEEN ? -1 : d;
}

size_t Prepare5() { return Store().Get().Bytes(); }

bool Prepare5Step(int64_t nPlacements) { return Store().TryStep(nPlacements); }

bool Prepare5Unless(const std::atomic<bool>& bStop, int64_t nPlacements) {
    return Store().BuildUnless(bStop, nPlacements);
}

}  // namespace SolverStaged
