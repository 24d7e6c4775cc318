// Keyboard play of the board: the arrow keys move a visible cursor over the cells (wrapping at
// the edges), Shift with an arrow turns the cursor's row (left, right) or column (up, down) by one
// cell with the slide and snap of a drag, counted as a move. It lives on the board dialog's node
// and listens only while the board is the topmost screen and a round is being played.
#pragma once

#include <map>
#include <utility>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/FocusRing.h"

class DlgCubeArray;

class BoardKeyboard : public engine::Component {
public:
    BoardKeyboard();
    void OnFrame() override;
    void OnDestroy() override;

    // The cursor's cell: row and column as the board's lines count them.
    std::pair<int, int> GetCursor() const { return {m_nRow, m_nCol}; }
    bool IsCursorShown() const { return m_ring.IsShown(); }

private:
    bool BoardIsTopmost(DlgCubeArray& board) const;
    void LearnCells(DlgCubeArray& board);

    int m_nRow = 0;
    int m_nCol = 0;
    int m_nGridSize = 0;
    // Each cell's rectangle in screen pixels, by (row, column), learnt from the tiles at rest.
    std::map<std::pair<int, int>, engine::Rect> m_cells;
    engine::FocusRing m_ring;

    template <class T>
    friend class engine::ClassBuilder;
};
