/*
 * Turns arrow keys into cursor steps or line turns on the board dialog that shares this node. A
 * frame first makes sure the board is playing and on top, then refreshes the cell rectangles from
 * the tiles, and only then reads the direction, because both the ring and the meaning of right and
 * up come from those rectangles.
 */
#include "game/board/BoardKeyboard.h"

#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/EventSystem.h"
#include "game/board/DlgCubeArray.h"

namespace {
// Between the board's canvas and the overlays, so the cursor never covers a dialog opened above.
constexpr int CURSOR_SORTING_ORDER = 50;
}  // namespace

BoardKeyboard::BoardKeyboard() : m_ring("BoardCursor", CURSOR_SORTING_ORDER, engine::Color{1.0f, 0.85f, 0.1f, 1}) {}

void BoardKeyboard::OnDestroy() { m_ring.Hide(); }

// Hit-tests the centre of the tile area and climbs from the node found; unless this component's
// node is among its ancestors, something else covers the board.
bool BoardKeyboard::BoardIsTopmost(DlgCubeArray& board) const {
    engine::RectTransform* parent = board.GetCubeParent();
    if (!parent) return false;
    const engine::Rect r = engine::ScreenRectOf(parent->GetNode());
    const engine::RaycastResult hit = engine::EventSystem::TopHit({r.x + r.width / 2, r.y + r.height / 2});
    for (engine::Node* n = hit.node; n; n = n->GetParent())
        if (n == GetNode()) return true;
    return false;
}

void BoardKeyboard::LearnCells(DlgCubeArray& board) {
    const int n = board.GetGridSize();
    if (n != m_nGridSize) {
        m_cells.clear();
        m_nGridSize = n;
        m_nRow = m_nCol = 0;
    }
    // The rectangles learnt earlier stay in use while tiles slide, so the cursor does not drift
    // with them.
    if (board.IsAligning() || board.IsCubeSelected()) return;  // tiles between cells
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            Cube* cube = board.GetCube(r, c);
            if (!cube) continue;
            const engine::Vec2 g = board.GetCubeGridPos(cube);
            m_cells[{static_cast<int>(g.x), static_cast<int>(g.y)}] = engine::ScreenRectOf(cube->GetNode());
        }
}

void BoardKeyboard::OnFrame() {
    using engine::Input;
    using engine::KeyCode;
    // Nothing to do on the frames of a touch player: no arrow pressed and no cursor to follow.
    const bool arrow = Input::GetKeyDown(KeyCode::Left) || Input::GetKeyDown(KeyCode::Right) ||
                       Input::GetKeyDown(KeyCode::Up) || Input::GetKeyDown(KeyCode::Down);
    if (!arrow && !m_ring.IsShown()) return;
    auto* board = GetNode()->GetComponent<DlgCubeArray>();
    if (!board || !board->IsPlaying() || !BoardIsTopmost(*board)) {
        m_ring.Hide();
        return;
    }
    LearnCells(*board);
    const int n = m_nGridSize;
    // Waits until every cell has a rectangle, since the map lookups below would otherwise insert
    // empty ones.
    if (n <= 0 || m_cells.size() < static_cast<size_t>(n) * static_cast<size_t>(n)) return;
    if (Input::GetTouchCount() > 0) m_ring.Hide();

    const int dx = Input::GetKeyDown(KeyCode::Right) ? 1 : Input::GetKeyDown(KeyCode::Left) ? -1 : 0;
    const int dy = Input::GetKeyDown(KeyCode::Up) ? 1 : Input::GetKeyDown(KeyCode::Down) ? -1 : 0;
    if (dx == 0 && dy == 0) {
        if (m_ring.IsShown()) m_ring.Show(m_cells[{m_nRow, m_nCol}]);
        return;
    }
    // Which way the line indices run on the screen (+1: right, up), from the cells themselves.
    const int right = m_cells[{m_nRow, 1}].x > m_cells[{m_nRow, 0}].x ? 1 : -1;
    const int up = m_cells[{1, m_nCol}].y > m_cells[{0, m_nCol}].y ? 1 : -1;
    // With Shift a horizontal arrow wins over a vertical one, so one frame turns at most one line.
    if (Input::GetKeyDownShifted(dx > 0   ? KeyCode::Right
                                 : dx < 0 ? KeyCode::Left
                                 : dy > 0 ? KeyCode::Up
                                          : KeyCode::Down)) {
        if (dx != 0) board->TurnLine(false, m_nRow, dx * right);
        else board->TurnLine(true, m_nCol, dy * up);
    } else if (m_ring.IsShown()) {
        // The first arrow only shows a hidden cursor; later ones move it. Adding n before the
        // second remainder wraps negative steps: on size 3, column 0 minus 1 gives 2.
        m_nCol = ((m_nCol + dx * right) % n + n) % n;
        m_nRow = ((m_nRow + dy * up) % n + n) % n;
    }
    m_ring.Show(m_cells[{m_nRow, m_nCol}]);
}
