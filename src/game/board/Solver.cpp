// Index
//   [Moves]      applying, inverting and merging line moves
//   [Table3]     breadth-first table of every reachable 3 x 3 arrangement
//   [Large]      block building and three-tile cycles for larger boards
//   [Solver]     public entry points
#include "game/board/Solver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <limits>

#include "game/board/SolverSearch.h"
#include "game/board/SolverStaged.h"

using BoardLogic::Board;
using BoardLogic::PositiveMod;

namespace {

// ---------------------------------------------------------------------------------------------
// [Moves]

// Where a tile at cell (row * N + col) goes under a move.
int32_t MapCell(int32_t n, int32_t nCell, const LineMove& move) {
    int32_t r = nCell / n;
    int32_t c = nCell % n;
    if (move.m_bRow && r == move.m_nIndex) c = PositiveMod(static_cast<int64_t>(c) + move.m_nAmount, n);
    else if (!move.m_bRow && c == move.m_nIndex) r = PositiveMod(static_cast<int64_t>(r) + move.m_nAmount, n);
    return r * n + c;
}

LineMove Inverse(const LineMove& move) { return {move.m_bRow, move.m_nIndex, -move.m_nAmount}; }

// Amount within (-N/2, N/2].
int32_t NormalAmount(int64_t nAmount, int32_t n) {
    int32_t a = PositiveMod(nAmount, n);
    if (2 * a > n) a -= n;
    return a;
}

// Appends a move to a merged list: it joins an earlier move of the same line when only moves of
// parallel lines lie between (those commute).
void PushMerged(std::vector<LineMove>& list, LineMove move, int32_t n) {
    move.m_nAmount = NormalAmount(move.m_nAmount, n);
    if (move.m_nAmount == 0) return;
    for (size_t i = list.size(); i-- > 0;) {
        LineMove& earlier = list[i];
        if (earlier.m_bRow != move.m_bRow) break;
        if (earlier.m_nIndex == move.m_nIndex) {
            earlier.m_nAmount = NormalAmount(static_cast<int64_t>(earlier.m_nAmount) + move.m_nAmount, n);
            if (earlier.m_nAmount == 0) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    list.push_back(move);
}

// ---------------------------------------------------------------------------------------------
// [Table3]

constexpr int32_t CELLS3 = 9;
constexpr int32_t STATES3 = 362880;  // 9!
constexpr uint8_t UNKNOWN = 0xFF;

using Perm3 = std::array<uint8_t, CELLS3>;

constexpr std::array<int32_t, CELLS3> FACTORIAL3 = {40320, 5040, 720, 120, 24, 6, 2, 1, 1};

// Lehmer rank of an arrangement, 0 .. 9! - 1.
int32_t Rank3(const Perm3& perm) {
    uint32_t unused = (1u << CELLS3) - 1;
    int32_t rank = 0;
    for (int32_t i = 0; i < CELLS3; ++i) {
        const uint32_t bit = 1u << perm[static_cast<size_t>(i)];
        rank += std::popcount(unused & (bit - 1)) * FACTORIAL3[static_cast<size_t>(i)];
        unused &= ~bit;
    }
    return rank;
}

// The twelve one-cell moves of a 3 x 3 board.
const std::array<LineMove, 12>& Moves3() {
    static const std::array<LineMove, 12> s_listMove = [] {
        std::array<LineMove, 12> list{};
        size_t k = 0;
        for (int32_t line = 0; line < 3; ++line)
            for (int32_t amount : {1, -1}) {
                list[k++] = {true, line, amount};
                list[k++] = {false, line, amount};
            }
        return list;
    }();
    return s_listMove;
}

// Where each cell goes under each of the twelve moves.
const std::array<std::array<uint8_t, CELLS3>, 12>& CellMaps3() {
    static const std::array<std::array<uint8_t, CELLS3>, 12> s_listMap = [] {
        std::array<std::array<uint8_t, CELLS3>, 12> list{};
        for (size_t m = 0; m < 12; ++m)
            for (int32_t cell = 0; cell < CELLS3; ++cell)
                list[m][static_cast<size_t>(cell)] = static_cast<uint8_t>(MapCell(3, cell, Moves3()[m]));
        return list;
    }();
    return s_listMap;
}

Perm3 Apply3(const Perm3& perm, size_t nMove) {
    const auto& map = CellMaps3()[nMove];
    Perm3 next{};
    for (size_t cell = 0; cell < CELLS3; ++cell) next[map[cell]] = perm[cell];
    return next;
}

// Distance in one-cell moves from every arrangement to the solved one; UNKNOWN for the odd ones.
class Table3 {
public:
    // Never destroyed: a solve still running on a thread of its own at exit finds it in place.
    static const Table3& Instance() {
        static const Table3* const s_pTable = new Table3;
        s_bReady.store(true, std::memory_order_release);
        return *s_pTable;
    }
    static bool IsReady() { return s_bReady.load(std::memory_order_acquire); }
    uint8_t Distance(const Perm3& perm) const { return m_listDistance[static_cast<size_t>(Rank3(perm))]; }

private:
    Table3() : m_listDistance(STATES3, UNKNOWN) {
        std::vector<Perm3> queue;
        queue.reserve(STATES3 / 2);
        Perm3 solved{};
        for (int32_t i = 0; i < CELLS3; ++i) solved[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        queue.push_back(solved);
        m_listDistance[static_cast<size_t>(Rank3(solved))] = 0;
        for (size_t head = 0; head < queue.size(); ++head) {
            const Perm3 perm = queue[head];
            const uint8_t next = static_cast<uint8_t>(m_listDistance[static_cast<size_t>(Rank3(perm))] + 1);
            for (size_t m = 0; m < 12; ++m) {
                const Perm3 moved = Apply3(perm, m);
                uint8_t& d = m_listDistance[static_cast<size_t>(Rank3(moved))];
                if (d == UNKNOWN) {
                    d = next;
                    queue.push_back(moved);
                }
            }
        }
    }
    std::vector<uint8_t> m_listDistance;
    static inline std::atomic<bool> s_bReady{false};
};

SolveResult Solve3(const Board& board) {
    SolveResult result;
    const Table3& table = Table3::Instance();
    Perm3 perm{};
    for (int32_t i = 0; i < CELLS3; ++i)
        perm[static_cast<size_t>(i)] = static_cast<uint8_t>(board.m_listHome[static_cast<size_t>(i)]);
    uint8_t d = table.Distance(perm);
    if (d == UNKNOWN) {
        result.m_status = SOLVE_STATUS::UNREACHABLE;
        return result;
    }
    while (d > 0) {
        bool bStepped = false;
        for (size_t m = 0; m < 12; ++m) {
            const Perm3 moved = Apply3(perm, m);
            if (table.Distance(moved) == d - 1) {
                result.m_listMove.push_back(Moves3()[m]);
                perm = moved;
                --d;
                bStepped = true;
                break;
            }
        }
        if (!bStepped) {
            result.m_status = SOLVE_STATUS::NOT_FOUND;
            return result;
        }
    }
    result.m_status = SOLVE_STATUS::SOLVED;
    return result;
}

// ---------------------------------------------------------------------------------------------
// [Large]

// What a solution costs: drags and one-cell shifts added up, as the 4 x 4 search counts.
int64_t Cost(const std::vector<LineMove>& listMove) {
    return static_cast<int64_t>(listMove.size()) + Solver::CountCellShifts(listMove);
}

class LargeSolver {
public:
    static constexpr size_t MAX_LINES = 32;

    // nBlockLeft: rows (and columns) left outside the solved block for the cycles, 1 or 2.
    LargeSolver(const Board& board, int32_t nBlockLeft)
        : m_n(board.m_nSize), m_nBlockLeft(nBlockLeft), m_listHome(board.m_listHome) {
        m_listPos.resize(m_listHome.size());
        for (size_t cell = 0; cell < m_listHome.size(); ++cell)
            m_listPos[static_cast<size_t>(m_listHome[cell])] = static_cast<int32_t>(cell);
    }

    bool Run() {
        // Grow the solved block k x k -> k x (k + 1) -> (k + 1) x (k + 1) up to (N - 1) x (N - 1)
        // or (N - 2) x (N - 2).
        bool bBlock = true;
        for (int32_t k = 0; k + m_nBlockLeft < m_n && bBlock; ++k) {
            bBlock = BuildSegment(true, k, k, k, k + 1) && BuildSegment(false, k, k + 1, k + 1, k + 1);
        }
        // Three-tile cycles only make even arrangements; on even N one extra turn fixes the parity.
        if (m_n % 2 == 0 && IsOdd()) FixParity();
        return FinishWithCycles();
    }

    const std::vector<LineMove>& Moves() const { return m_listMove; }

private:
    void Apply(const LineMove& move) {
        Board board{m_n, std::move(m_listHome)};
        Solver::ApplyMove(board, move);
        m_listHome = std::move(board.m_listHome);
        for (size_t cell = 0; cell < m_listHome.size(); ++cell)
            m_listPos[static_cast<size_t>(m_listHome[cell])] = static_cast<int32_t>(cell);
        m_listMove.push_back(move);
    }

    bool IsOdd() const { return Solver::IsOddArrangement(Board{m_n, m_listHome}); }

    // One odd turn of the last row or column (outside the block), the one leaving most tiles home.
    void FixParity() {
        LineMove best{true, m_n - 1, 1};
        int32_t nBestRight = -1;
        for (bool bRow : {true, false})
            for (int32_t a = 1; a < m_n; a += 2) {
                const LineMove move{bRow, m_n - 1, a};
                int32_t nRight = 0;
                for (int32_t cell = 0; cell < m_n * m_n; ++cell)
                    if (m_listHome[static_cast<size_t>(cell)] == MapCell(m_n, cell, move)) ++nRight;
                if (nRight > nBestRight) {
                    nBestRight = nRight;
                    best = move;
                }
            }
        Apply(best);
    }

    // Places the tiles of one segment: column `line` rows 0 .. length - 1 (bColumn) or row `line`
    // columns 0 .. length - 1. Placed tiles keep their places relative to each other but may turn
    // with their line (home h then sits at index (h + o) mod N of the line); rows from nRowFree and
    // columns from nColFree are free to turn unless they cross a placed tile of the segment. Each
    // step places whichever missing tile has the shortest sequence; the last step also brings the
    // offset back to 0.
    bool BuildSegment(bool bColumn, int32_t line, int32_t length, int32_t nRowFree, int32_t nColFree) {
        if (length <= 0) return true;
        int32_t o = 0;
        std::vector<bool> listPlaced(static_cast<size_t>(length), false);
        std::vector<LineMove> best;
        std::vector<LineMove> path;
        for (int32_t nPlaced = 0; nPlaced < length; ++nPlaced) {
            const bool bLast = nPlaced + 1 == length;
            int32_t nBestHome = -1;
            int32_t nBestOffset = 0;
            size_t nBestCost = 0;
            for (int32_t h = 0; h < length; ++h) {
                if (listPlaced[static_cast<size_t>(h)]) continue;
                int32_t nOffset = 0;
                if (!FindPlacement(bColumn, line, h, listPlaced, o, bLast, nRowFree, nColFree, path, nOffset)) continue;
                // A first move on the line just turned merges with it.
                size_t nCost = path.size();
                if (!path.empty() && !m_listMove.empty() && path.front().m_bRow == m_listMove.back().m_bRow &&
                    path.front().m_nIndex == m_listMove.back().m_nIndex)
                    --nCost;
                if (nBestHome < 0 || nCost < nBestCost) {
                    nBestHome = h;
                    nBestOffset = nOffset;
                    nBestCost = nCost;
                    best = path;
                }
            }
            if (nBestHome < 0) return false;
            for (const LineMove& m : best) Apply(m);
            o = nBestOffset;
            listPlaced[static_cast<size_t>(nBestHome)] = true;
        }
        return true;
    }

    // Breadth-first search over (cell of the tile of home h, offset of the segment) for the shortest
    // sequence that puts that tile at its place in the segment without moving the placed tiles
    // relative to the segment.
    bool FindPlacement(bool bColumn, int32_t line, int32_t h, const std::vector<bool>& listPlaced, int32_t o,
                       bool bLast, int32_t nRowFree, int32_t nColFree, std::vector<LineMove>& path, int32_t& nOffset) {
        const int32_t n = m_n;
        const int32_t nHome = bColumn ? h * n + line : line * n + h;
        auto isGoal = [&](int32_t state) {
            const int32_t tileCell = state / n;
            const int32_t off = state % n;
            const int32_t at = (h + off) % n;
            const bool bPlaced = bColumn ? (tileCell == at * n + line) : (tileCell == line * n + at);
            return bPlaced && (!bLast || off == 0);
        };
        // Lines crossing a placed tile, per offset.
        std::array<uint32_t, MAX_LINES> listBlocked{};
        for (int32_t off = 0; off < n; ++off)
            for (size_t hp = 0; hp < listPlaced.size(); ++hp)
                if (listPlaced[hp])
                    listBlocked[static_cast<size_t>(off)] |= 1u << ((static_cast<int32_t>(hp) + off) % n);
        auto crossesPlaced = [&](int32_t x, int32_t off) { return (listBlocked[static_cast<size_t>(off)] >> x) & 1u; };
        path.clear();
        const int32_t start = m_listPos[static_cast<size_t>(nHome)] * n + o;
        if (isGoal(start)) {
            nOffset = o;
            return true;
        }
        const size_t nStates = static_cast<size_t>(n) * static_cast<size_t>(n) * static_cast<size_t>(n);
        m_listParent.assign(nStates, -1);
        m_listVia.resize(nStates);
        m_queue.clear();
        m_queue.push_back(start);
        m_listParent[static_cast<size_t>(start)] = start;
        int32_t found = -1;
        for (size_t head = 0; head < m_queue.size() && found < 0; ++head) {
            const int32_t state = m_queue[head];
            const int32_t tileCell = state / n;
            const int32_t off = state % n;
            auto visit = [&](const LineMove& move, int32_t nextOff) {
                if (found >= 0) return;
                const int32_t next = MapCell(n, tileCell, move) * n + nextOff;
                if (m_listParent[static_cast<size_t>(next)] >= 0) return;
                m_listParent[static_cast<size_t>(next)] = state;
                m_listVia[static_cast<size_t>(next)] = move;
                if (isGoal(next)) found = next;
                else m_queue.push_back(next);
            };
            for (int32_t a = 1; a < n; ++a) {
                visit({!bColumn, line, a}, (off + a) % n);
                for (int32_t r = nRowFree; r < n; ++r)
                    if (!(bColumn ? crossesPlaced(r, off) : r == line)) visit({true, r, a}, off);
                for (int32_t c = nColFree; c < n; ++c)
                    if (!(bColumn ? c == line : crossesPlaced(c, off))) visit({false, c, a}, off);
            }
        }
        if (found < 0) return false;
        for (int32_t st = found; st != start; st = m_listParent[static_cast<size_t>(st)])
            path.push_back(m_listVia[static_cast<size_t>(st)]);
        std::reverse(path.begin(), path.end());
        nOffset = found % n;
        return true;
    }

    // The commutator (first, second, first back, second back) that takes the tile at a' to b',
    // b' to c' and c' to a', if a' b' c' form an L: one of them shares its row with a second and its
    // column with the third.
    bool FindCommutator(const std::array<int32_t, 3>& cells, std::array<LineMove, 4>& out) const {
        const int32_t n = m_n;
        for (int32_t p = 0; p < 3; ++p)
            for (int32_t q = 0; q < 3; ++q) {
                if (q == p) continue;
                const int32_t r = 3 - p - q;
                const int32_t cp = cells[static_cast<size_t>(p)];
                const int32_t cq = cells[static_cast<size_t>(q)];
                const int32_t cr = cells[static_cast<size_t>(r)];
                if (cq / n != cp / n || cr % n != cp % n) continue;
                const int32_t dc = cq % n - cp % n;
                const int32_t dr = cr / n - cp / n;
                if (dc == 0 || dr == 0) continue;
                for (int32_t sx : {1, -1})
                    for (int32_t sy : {1, -1})
                        for (bool bRowFirst : {true, false}) {
                            const LineMove rowMove{true, cp / n, sx * dc};
                            const LineMove colMove{false, cp % n, sy * dr};
                            const LineMove first = bRowFirst ? rowMove : colMove;
                            const LineMove second = bRowFirst ? colMove : rowMove;
                            const std::array<LineMove, 4> seq = {first, second, Inverse(first), Inverse(second)};
                            bool bMatch = true;
                            for (size_t k = 0; k < 3 && bMatch; ++k) {
                                int32_t cell = cells[k];
                                for (const LineMove& m : seq) cell = MapCell(n, cell, m);
                                bMatch = cell == cells[(k + 1) % 3];
                            }
                            if (bMatch) {
                                out = seq;
                                return true;
                            }
                        }
            }
        return false;
    }

    // Shortest sequence (setup, commutator, setup back) cycling the tiles at a -> b -> c -> a, with
    // a setup of exactly nDepth moves. Returns its cost (Cost), or -1.
    int32_t FindCycle(int32_t a, int32_t b, int32_t c, int32_t nDepth, std::vector<LineMove>& out) const {
        const int32_t n = m_n;
        std::vector<LineMove> listLine;
        for (bool bRow : {true, false})
            for (int32_t line = 0; line < n; ++line)
                for (int32_t amount = 1; amount < n; ++amount) listLine.push_back({bRow, line, amount});
        int32_t nBest = -1;
        std::vector<LineMove> setup;
        auto tryWith = [&]() {
            std::array<int32_t, 3> cells = {a, b, c};
            for (int32_t& cell : cells)
                for (const LineMove& m : setup) cell = MapCell(n, cell, m);
            std::array<LineMove, 4> comm;
            if (!FindCommutator(cells, comm)) return;
            std::vector<LineMove> seq;
            for (const LineMove& m : setup) PushMerged(seq, m, n);
            for (const LineMove& m : comm) PushMerged(seq, m, n);
            for (size_t i = setup.size(); i-- > 0;) PushMerged(seq, Inverse(setup[i]), n);
            if (nBest < 0 || Cost(seq) < nBest) {
                nBest = static_cast<int32_t>(Cost(seq));
                out = seq;
            }
        };
        if (nDepth == 0) {
            tryWith();
        } else if (nDepth == 1) {
            for (const LineMove& z : listLine) {
                setup = {z};
                tryWith();
            }
        } else {
            for (const LineMove& z1 : listLine)
                for (const LineMove& z2 : listLine) {
                    if (z1.m_bRow == z2.m_bRow && z1.m_nIndex == z2.m_nIndex) continue;
                    setup = {z1, z2};
                    tryWith();
                }
        }
        return nBest;
    }

    // Puts the remaining tiles home by three-tile cycles, each placing two tiles where it can.
    bool FinishWithCycles() {
        const int32_t n = m_n;
        constexpr int32_t MAX_SETUP = 2;
        for (;;) {
            std::vector<int32_t> listWrong;
            for (int32_t cell = 0; cell < n * n; ++cell)
                if (m_listHome[static_cast<size_t>(cell)] != cell) listWrong.push_back(cell);
            if (listWrong.empty()) return true;
            // Cycles a -> home of a's tile -> home of that cell's tile: two tiles (or three) go home.
            std::vector<std::array<int32_t, 3>> listCycle;
            for (int32_t a : listWrong) {
                const int32_t b = m_listHome[static_cast<size_t>(a)];
                const int32_t c = m_listHome[static_cast<size_t>(b)];
                if (c != a) listCycle.push_back({a, b, c});
            }
            // Only swapped pairs left: send one tile home through a third wrong cell.
            if (listCycle.empty())
                for (int32_t a : listWrong) {
                    const int32_t b = m_listHome[static_cast<size_t>(a)];
                    for (int32_t d : listWrong)
                        if (d != a && d != b) listCycle.push_back({a, b, d});
                }
            std::vector<LineMove> best;
            int32_t nBest = -1;
            for (int32_t nDepth = 0; nDepth <= MAX_SETUP && nBest < 0; ++nDepth)
                for (const auto& cycle : listCycle) {
                    std::vector<LineMove> seq;
                    const int32_t nLen = FindCycle(cycle[0], cycle[1], cycle[2], nDepth, seq);
                    if (nLen >= 0 && (nBest < 0 || nLen < nBest)) {
                        nBest = nLen;
                        best = seq;
                    }
                    if (nDepth == MAX_SETUP && nBest >= 0) break;  // the widest search is costly: take the first hit
                }
            if (nBest < 0) return false;
            for (const LineMove& m : best) Apply(m);
        }
    }

    int32_t m_n;
    int32_t m_nBlockLeft;
    std::vector<int32_t> m_listHome;  // cell -> home of the tile there
    std::vector<int32_t> m_listPos;   // home -> cell where that tile is
    std::vector<LineMove> m_listMove;
    // Search buffers, kept between placements.
    std::vector<int32_t> m_listParent;
    std::vector<LineMove> m_listVia;
    std::vector<int32_t> m_queue;
};

// The same puzzle seen turned over its diagonal and/or moved round the torus: solving it and
// mapping the moves back gives another solution of the original, sometimes a shorter one.
struct View {
    int32_t m_nRowShift = 0;
    int32_t m_nColShift = 0;
    bool m_bTranspose = false;

    int32_t MapCellTo(int32_t n, int32_t cell) const {
        const int32_t r = PositiveMod(static_cast<int64_t>(cell / n) + m_nRowShift, n);
        const int32_t c = PositiveMod(static_cast<int64_t>(cell % n) + m_nColShift, n);
        return m_bTranspose ? c * n + r : r * n + c;
    }
    Board Apply(const Board& board) const {
        const int32_t n = board.m_nSize;
        Board seen = board;
        for (int32_t cell = 0; cell < n * n; ++cell)
            seen.m_listHome[static_cast<size_t>(MapCellTo(n, cell))] =
                MapCellTo(n, board.m_listHome[static_cast<size_t>(cell)]);
        return seen;
    }
    // A move made in this view, as a move of the original board.
    LineMove MoveBack(int32_t n, const LineMove& move) const {
        const bool bRow = m_bTranspose ? !move.m_bRow : move.m_bRow;
        const int32_t nShift = bRow ? m_nRowShift : m_nColShift;
        return {bRow, PositiveMod(static_cast<int64_t>(move.m_nIndex) - nShift, n), move.m_nAmount};
    }
};

// Sizes solved from every view (a 5 x 5 block solve takes about 0.2 ms: 100 of them stay well
// within a tenth of a second).
constexpr int32_t ALL_VIEWS_UP_TO = 5;
// Positions the 4 x 4 search may expand, under a tenth of a second.
constexpr int64_t SEARCH4_BUDGET = 25000;

// Solves a board of N >= 4 (or 2) from several views and keeps the shortest solution.
SolveResult SolveLarge(const Board& board) {
    const int32_t n = board.m_nSize;
    // Small boards are quick to solve: try every view. Larger ones: four.
    std::vector<View> listView;
    if (n <= ALL_VIEWS_UP_TO) {
        for (int32_t dr = 0; dr < n; ++dr)
            for (int32_t dc = 0; dc < n; ++dc)
                for (bool bTranspose : {false, true}) listView.push_back({dr, dc, bTranspose});
    } else {
        listView = {{0, 0, false}, {0, 0, true}, {n / 2, n / 2, false}, {n / 2, n / 2, true}};
    }
    SolveResult best;
    best.m_status = SOLVE_STATUS::NOT_FOUND;
    for (int32_t nBlockLeft : {1, 2}) {
        if (nBlockLeft >= n) continue;
        for (const View& view : listView) {
            LargeSolver solver(view.Apply(board), nBlockLeft);
            if (!solver.Run()) continue;
            std::vector<LineMove> listMove;
            for (const LineMove& move : solver.Moves()) PushMerged(listMove, view.MoveBack(n, move), n);
            if (!best.IsSolved() || Cost(listMove) < Cost(best.m_listMove)) {
                best.m_status = SOLVE_STATUS::SOLVED;
                best.m_listMove = listMove;
            }
        }
    }
    return best;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [Solver]

bool Solver::IsValidBoard(const Board& board) {
    if (!board.HasCells() || board.m_nSize > MAX_SIZE) return false;
    std::vector<bool> seen(board.m_listHome.size(), false);
    for (int32_t home : board.m_listHome) {
        if (home < 0 || static_cast<size_t>(home) >= seen.size() || seen[static_cast<size_t>(home)]) return false;
        seen[static_cast<size_t>(home)] = true;
    }
    return true;
}

bool Solver::IsOddArrangement(const Board& board) {
    if (!IsValidBoard(board)) return false;
    std::vector<bool> seen(board.m_listHome.size(), false);
    size_t nTranspositions = 0;
    for (size_t start = 0; start < board.m_listHome.size(); ++start) {
        size_t len = 0;
        for (size_t cell = start; !seen[cell]; cell = static_cast<size_t>(board.m_listHome[cell])) {
            seen[cell] = true;
            ++len;
        }
        if (len > 0) nTranspositions += len - 1;
    }
    return nTranspositions % 2 == 1;
}

bool Solver::ApplyMove(Board& board, const LineMove& move) {
    return BoardLogic::TurnLine(board, move.m_bRow, move.m_nIndex, move.m_nAmount);
}

bool Solver::ApplyMoves(Board& board, const std::vector<LineMove>& listMove) {
    for (const LineMove& move : listMove)
        if (!ApplyMove(board, move)) return false;
    return true;
}

std::vector<LineMove> Solver::MergeMoves(const std::vector<LineMove>& listMove, int32_t nGridSize) {
    std::vector<LineMove> merged;
    if (nGridSize <= 0) return merged;
    for (const LineMove& move : listMove) PushMerged(merged, move, nGridSize);
    return merged;
}

int32_t Solver::CountCellShifts(const std::vector<LineMove>& listMove) {
    int64_t nTotal = 0;
    for (const LineMove& move : listMove) nTotal += std::llabs(static_cast<int64_t>(move.m_nAmount));
    return nTotal > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                        : static_cast<int32_t>(nTotal);
}

void Solver::Prepare3x3Table() { (void)Table3::Instance(); }

bool Solver::PrepareTablesStep(int32_t nGridSize, int64_t nPlacements) {
    if (nGridSize == 3) {
        if (nPlacements > 0) Prepare3x3Table();
        return Table3::IsReady();
    }
    if (nGridSize == 4) return SolverSearch::Prepare4Step(SolverSearch::METRIC::BOTH, nPlacements);
    if (nGridSize == 5) return SolverStaged::Prepare5Step(nPlacements);
    return true;
}

bool Solver::PrepareTablesUnless(int32_t nGridSize, const std::atomic<bool>& bStop, int64_t nPlacements) {
    if (nGridSize == 4) return SolverSearch::Prepare4Unless(SolverSearch::METRIC::BOTH, bStop, nPlacements);
    if (nGridSize == 5) return SolverStaged::Prepare5Unless(bStop, nPlacements);
    return PrepareTablesStep(nGridSize, nPlacements);
}

size_t Solver::PrepareTables() {
    Prepare3x3Table();
    return STATES3 + SolverSearch::Prepare4(SolverSearch::METRIC::BOTH) + SolverStaged::Prepare5();
}

SolveResult Solver::Solve(const Board& board) {
    SolveResult result;
    if (!IsValidBoard(board)) {
        result.m_status = SOLVE_STATUS::INVALID_BOARD;
        return result;
    }
    const int32_t n = board.m_nSize;
    if (n % 2 == 1 && IsOddArrangement(board)) {
        result.m_status = SOLVE_STATUS::UNREACHABLE;
        return result;
    }
    if (board.IsSolved()) {
        result.m_status = SOLVE_STATUS::SOLVED;
        return result;
    }
    if (n == 3) {
        result = Solve3(board);
    } else if (n == 4) {
        result = SolverSearch::Solve4(board, SolverSearch::METRIC::BOTH, SEARCH4_BUDGET).m_result;
        if (!result.IsSolved()) result = SolveLarge(board);
    } else if (n == 5) {
        result = SolverStaged::Solve5(board);
        if (!result.IsSolved()) result = SolveLarge(board);
    } else {
        result = SolveLarge(board);
    }
    if (!result.IsSolved()) {
        result.m_listMove.clear();
        return result;
    }
    result.m_listMove = MergeMoves(result.m_listMove, n);
    // Never report a sequence that does not do what it claims.
    Board check = board;
    if (!ApplyMoves(check, result.m_listMove) || !check.IsSolved()) {
        result.m_status = SOLVE_STATUS::NOT_FOUND;
        result.m_listMove.clear();
    }
    return result;
}
