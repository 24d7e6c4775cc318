// Index
//   [Registration]   template fields and handlers of the board dialog
//   [Layout]         fitting the board frame and the reference picture to the screen
//   [Cutting]        the picture cut into N x N tiles
//   [Shuffling]      row and column rotations, the full rearrangement
//   [Clearing]       tiles and clone tiles destroyed
//   [Access]         board order, cells and lines
#include "game/board/DlgCubeArray.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/EngineLog.h"
#include "engine/core/Random.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "game/data/UserDataMgr.h"
#include "game/ui/PrefabPathAttribute.h"
#include "game/ui/UIManager.h"
#include "game/util/BaseCode.h"
#include "game/util/GoFunc.h"
#include "game/util/StringFormat.h"

// ---- [Registration] ---------------------------------------------------------------------------

struct DlgCubeArrayRegistration {
    static void Register(engine::ClassBuilder<DlgCubeArray>& c) {
        // The quoted names are plain strings, so renaming a member in C++ leaves its registered
        // name as it was.
        c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/DlgCubeArray"))
            .Field("m_cubeParent", &DlgCubeArray::m_cubeParent)
            .Field("m_srcImage", &DlgCubeArray::m_srcImage)
            .Field("m_textTime", &DlgCubeArray::m_textTime)
            .Field("m_textMoves", &DlgCubeArray::m_textMoves)
            .Field("m_buttonUndo", &DlgCubeArray::m_buttonUndo)
            .Field("m_buttonHint", &DlgCubeArray::m_buttonHint)
            .Field("m_hintParent", &DlgCubeArray::m_hintParent)
            .Method("OnBnMenu", &DlgCubeArray::OnBnMenu)
            .Method("OnBnUndo", &DlgCubeArray::OnBnUndo)
            .Method("OnBnHint", &DlgCubeArray::OnBnHint)
            .Method("ZoomImage", &DlgCubeArray::ZoomImage);
    }
};
TILVANA_REGISTER_CLASS(DlgCubeArray, VarnelUI::DlgBase, DlgCubeArrayRegistration::Register);

// ---- [Layout] ---------------------------------------------------------------------------------

void DlgCubeArray::InitCubeRect() {
    // The tile container's parent is the board frame. The frame is squared first, because the
    // picture then gets only the height the board leaves over.
    engine::RectTransform* cubeParent = m_cubeParent.Get();
    engine::Node* frameNode = cubeParent ? cubeParent->GetNode()->GetParent() : nullptr;
    engine::RectTransform* frame = frameNode ? frameNode->GetRect() : nullptr;
    if (!frame) return;
    // The board frame becomes as tall as it is wide.
    const float width = frame->GetRect().width;
    frame->SetSizeDelta({frame->GetSizeDelta().x, width});

    engine::Canvas* canvas = VarnelUI::UIManager::Instance().GetMainCanvas();
    engine::RectTransform* canvasRect = canvas ? canvas->GetNode()->GetRect() : nullptr;
    engine::Image* srcImage = m_srcImage.Get();
    engine::Node* srcParentNode = srcImage ? srcImage->GetNode()->GetParent() : nullptr;
    if (!canvasRect || !srcParentNode) return;
    engine::RectTransform* srcParent = srcParentNode->GetRect();
    if (!srcParent) return;
    m_srcImageParent = engine::Ref<engine::RectTransform>(srcParent);
    // Must be read before the resize below, as m_imageBigSize is read after it. A second call
    // would take whatever size the picture has by then as the small one.
    m_imageSmallSize = srcParent->GetSizeDelta();
    // The room left above the board, less the picture's margin above and below it.
    const float avail =
        canvasRect->GetRect().height - width - frame->GetAnchoredPosition().y + 2 * srcParent->GetAnchoredPosition().y;
    // The picture's y offset counts twice, once per margin. With canvas height 1280, board width
    // 640, frame y 100 and picture y -20, 1280 - 640 - 100 - 40 leaves 500, so the picture becomes
    // 500 x 500. With 80 or less the picture keeps its size, and small and big are equal.
    if (avail > 80) {
        const float side = std::min(width, avail);
        srcParent->SetSizeDelta({side, side});
    }
    m_imageBigSize = srcParent->GetSizeDelta();
}

// ---- [Cutting] --------------------------------------------------------------------------------

void DlgCubeArray::CreateCubes(const std::string& texturePath) {
    engine::RectTransform* cubeParent = m_cubeParent.Get();
    // m_nGridSize has to be set before this call. This exit, like the one for a texture that does
    // not load, leaves m_cubes as it was.
    if (m_nGridSize <= 0 || !cubeParent) return;
    std::shared_ptr<engine::Texture> texture = engine::Resources::LoadTexture(texturePath);
    if (!texture) return;
    if (engine::Image* srcImage = m_srcImage.Get())
        srcImage->SetSprite(engine::Sprite::Create(
            texture,
            engine::Rect{0, 0, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight())},
            {0, 0}));

    const int n = m_nGridSize;
    m_fParentWidth = cubeParent->GetRect().width;
    m_fCubeWidth = m_fParentWidth / static_cast<float>(n);
    // Tiles are cut from the largest square at the picture's bottom-left corner. A 1200 x 900
    // picture with n = 4 gives cells of 225 pixels, and the right 300 columns are not used. The
    // division is whole, so side 1000 with n = 3 gives 333 and leaves out one pixel row and
    // column.
    const int side = std::min(texture->GetWidth(), texture->GetHeight());
    const int cell = side / n;

    // This replaces the references without a Destroy call for earlier tiles, so DestroyCubes has
    // to run first when a board exists.
    m_cubes.assign(static_cast<size_t>(n), std::vector<engine::Ref<Cube>>(static_cast<size_t>(n)));
    const bool bNumbers = UserDataMgr::Instance().IsShowNumbers();
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Texture rows count from the bottom: row 0 is the bottom strip of the picture.
            auto sprite =
                engine::Sprite::Create(texture,
                                       engine::Rect{static_cast<float>(j * cell), static_cast<float>(i * cell),
                                                    static_cast<float>(cell), static_cast<float>(cell)},
                                       {0, 0});
            Cube* cube = GoFunc::LoadNode<Cube>("UIPrefabs/Cube", cubeParent->GetNode());
            // The cell keeps its empty reference, which GetBoard later reports as EMPTY.
            if (!cube) continue;
            cube->GetNode()->SetName(StringFormat("Cube_{0}_{1}", i, j));
            // Init comes before SetNumber, which takes its font size from the tile's width. With n
            // = 3 the numbering below gives cell (2, 0) the number 1 and cell (0, 2) the number 9.
            cube->Init(sprite, m_fCubeWidth, {static_cast<float>(i), static_cast<float>(j)});
            // Numbered in reading order from the top-left cell (row 0 is the bottom row).
            cube->SetNumber((n - 1 - i) * n + j + 1);
            cube->ShowNumber(bNumbers);
            m_cubes[static_cast<size_t>(i)][static_cast<size_t>(j)] = engine::Ref<Cube>(cube);
        }
    }
}

// ---- [Shuffling] ------------------------------------------------------------------------------

void DlgCubeArray::SliceRowOrCol(bool bSliceRow, int nRowIndex, int nMove) {
    if (m_cubes.empty()) return;
    BoardLogic::Board board = GetBoard();
    BoardLogic::SliceRowOrCol(board, bSliceRow, nRowIndex, nMove);
    // Only the order in m_cubes changes. The tiles stay where they are drawn until something else
    // moves them.
    ApplyBoard(board, false);
}

void DlgCubeArray::UpsetCubes() {
    if (!m_cubeParent || m_cubes.empty()) return;
    // The shuffle consists of line turns alone, so the order it leaves can always be turned back
    // into the picture.
    BoardLogic::Board board = GetBoard();
    // Shuffled again while the result is the solved picture, so that no round starts solved.
    BoardLogic::ShuffleUntilUnsolved(board, [](int32_t nMin, int32_t nMaxExclusive) {
        // The shuffle relies on draws that stay below nMaxExclusive.
        return static_cast<int32_t>(engine::Random::Range(nMin, nMaxExclusive));
    });
    ApplyBoard(board, true);
}

void DlgCubeArray::IntermingleCubes() {
    if (m_cubes.empty()) return;
    const int nRows = static_cast<int>(m_cubes.size());
    const int nCols = static_cast<int>(m_cubes[0].size());
    const int nTotal = nRows * nCols;
    if (nTotal <= 0) return;
    // Indices already drawn are handed to each further draw, since two tiles sent to one cell
    // would lose one of them.
    std::unordered_set<int> setDrawn;
    std::vector<int> listPerm(static_cast<size_t>(nTotal));
    for (int k = 0; k < nTotal; ++k) {
        listPerm[static_cast<size_t>(k)] = BaseCode::Random(0, nTotal - 1, setDrawn);
        setDrawn.insert(listPerm[static_cast<size_t>(k)]);
    }
    // The new order is built in a second array, because writing into m_cubes directly would
    // overwrite tiles that have not moved yet.
    std::vector<std::vector<engine::Ref<Cube>>> listNew(static_cast<size_t>(nRows),
                                                        std::vector<engine::Ref<Cube>>(static_cast<size_t>(nCols)));
    // The tile in cell k goes to cell p, counted row by row. On a 3 x 3 board k = 5 and p = 7 move
    // the tile at (1, 2) to (2, 1).
    for (int k = 0; k < nTotal; ++k) {
        const int p = listPerm[static_cast<size_t>(k)];
        const int r0 = k / nCols, c0 = k % nRows, r1 = p / nCols, c1 = p % nRows;
        if (p < 0 || r0 >= nRows || c0 >= nCols || r1 >= nRows || c1 >= nCols) continue;
        listNew[static_cast<size_t>(r1)][static_cast<size_t>(c1)] =
            m_cubes[static_cast<size_t>(r0)][static_cast<size_t>(c0)];
    }
    m_cubes = std::move(listNew);
    // Runs after m_cubes has been replaced, because GetCube reads the new order from it.
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < nCols; ++c)
            if (Cube* cube = GetCube(r, c)) cube->MoveToGridPos({static_cast<float>(r), static_cast<float>(c)});
}

// ---- [Clearing] -------------------------------------------------------------------------------

void DlgCubeArray::DestroyCubes() {
    if (m_cubes.empty()) return;
    for (auto& row : m_cubes)
        for (auto& ref : row)
            if (Cube* cube = ref.Get()) engine::Object::Destroy(cube->GetNode());
    // Clone tiles are not part of m_cubes, so they need their own pass. A reference whose clone is
    // already gone gives null and is skipped.
    for (auto& [id, ref] : m_dictCloneCube)
        if (Cube* clone = ref.Get()) engine::Object::Destroy(clone->GetNode());
    // Both containers are emptied at once, so GetCube and GetCloneOf find nothing from here on.
    m_dictCloneCube.clear();
    m_cubes.clear();
}

// ---- [Access] ---------------------------------------------------------------------------------

Cube* DlgCubeArray::GetCube(int row, int col) const {
    // Negative values are refused before the casts, which would turn them into huge indices.
    if (row < 0 || col < 0 || row >= static_cast<int>(m_cubes.size())) return nullptr;
    const auto& line = m_cubes[static_cast<size_t>(row)];
    if (col >= static_cast<int>(line.size())) return nullptr;
    Cube* cube = line[static_cast<size_t>(col)].Get();
    // A tile whose destruction has been requested counts as missing already, so GetBoard,
    // GetLineCubes and the placing loops pass over it.
    return cube && !cube->IsDestroyRequested() ? cube : nullptr;
}

// Works from the tile's position on screen, not its place in m_cubes, so the two can differ during
// a drag. The clamp keeps a tile pulled over the edge on the board: with N = 4, row 4 becomes 3. A
// null tile gives (0, 0), which is also a real cell.
engine::Vec2 DlgCubeArray::GetCubeGridPos(const Cube* cube) const {
    if (!cube) return {0, 0};
    const engine::Vec2 g = cube->GetCurtGridPos();
    const BoardLogic::GridPos clamped = BoardLogic::ClampGridPos({g.x, g.y}, m_nGridSize);
    return {clamped.x, clamped.y};
}

Cube* DlgCubeArray::GetCloneOf(const Cube* cube) const {
    if (!cube) return nullptr;
    // The key is the id of the real tile, not of the clone. Using find avoids adding an entry for
    // a tile without one.
    auto it = m_dictCloneCube.find(cube->GetId());
    return it == m_dictCloneCube.end() ? nullptr : it->second.Get();
}

// Reads the order from m_cubes and not from positions, so a running slide does not affect it. On a
// 3 x 3 board, a tile with home (2, 1) sitting in cell (0, 0) makes entry 0 equal 2 x 3 + 1 = 7.
// Missing tiles leave EMPTY.
BoardLogic::Board DlgCubeArray::GetBoard() const {
    BoardLogic::Board board;
    // The size comes from the tile array itself, so the result fits m_cubes whatever m_nGridSize
    // holds.
    const int n = static_cast<int>(m_cubes.size());
    if (n <= 0) return board;
    board.m_nSize = n;
    board.m_listHome.assign(static_cast<size_t>(n) * static_cast<size_t>(n), BoardLogic::Board::EMPTY);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            Cube* cube = GetCube(r, c);
            if (!cube) continue;
            const engine::Vec2 home = cube->GetFinalGridPos();
            const int hr = static_cast<int>(home.x), hc = static_cast<int>(home.y);
            if (hr >= 0 && hr < n && hc >= 0 && hc < n) board.Set(r, c, board.Cell(hr, hc));
        }
    return board;
}

bool DlgCubeArray::SetBoard(const BoardLogic::Board& board) {
    BoardLogic::Board current = GetBoard();
    // Copies are sorted because the board's own order is still needed for ApplyBoard. On a full 2
    // x 2 board {1, 0, 3, 2} passes, while {0, 0, 3, 2} is refused for using tile 0 twice and
    // leaving out tile 1. A refusal changes nothing.
    std::vector<int32_t> listWant = board.m_listHome;
    std::vector<int32_t> listHave = current.m_listHome;
    std::sort(listWant.begin(), listWant.end());
    std::sort(listHave.begin(), listHave.end());
    // The tiles' home cells are all different, so equal sorted lists mean a rearrangement.
    if (!current.HasCells() || board.m_nSize != current.m_nSize || listWant != listHave) {
        engine::EngineLog::Error("DlgCubeArray.SetBoard: the order is not a rearrangement of the board's tiles");
        return false;
    }
    ApplyBoard(board, true);
    return true;
}

// Pass a rearrangement of what GetBoard returns. A home cell left out of the board would drop its
// tile from m_cubes while the tile's node stays in the scene.
void DlgCubeArray::ApplyBoard(const BoardLogic::Board& board, bool bPlace) {
    const int n = static_cast<int>(m_cubes.size());
    if (n <= 0 || board.m_nSize != n || !board.HasCells()) return;
    // Every tile is filed under its home cell before the second loop starts overwriting m_cubes,
    // so no reference is lost however the cells swap.
    std::vector<engine::Ref<Cube>> listByHome(static_cast<size_t>(n) * static_cast<size_t>(n));
    const BoardLogic::Board current = GetBoard();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int32_t home = current.At(r, c);
            if (home != BoardLogic::Board::EMPTY)
                listByHome[static_cast<size_t>(home)] = m_cubes[static_cast<size_t>(r)][static_cast<size_t>(c)];
        }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int32_t home = board.At(r, c);
            auto& cell = m_cubes[static_cast<size_t>(r)][static_cast<size_t>(c)];
            // EMPTY, an index out of range or a home without a tile all end as an empty cell.
            cell = home >= 0 && home < n * n ? listByHome[static_cast<size_t>(home)] : engine::Ref<Cube>();
            // Placing goes through MoveToGridPos, which also stops a slide still running on the
            // tile.
            if (Cube* cube = cell.Get(); cube && bPlace)
                cube->MoveToGridPos({static_cast<float>(r), static_cast<float>(c)});
        }
}

std::vector<Cube*> DlgCubeArray::GetLineCubes(bool bVertical, engine::Vec2 posGrid) const {
    std::vector<Cube*> line;
    GetLineCubes(bVertical, posGrid, line);
    return line;
}

void DlgCubeArray::GetLineCubes(bool bVertical, engine::Vec2 posGrid, std::vector<Cube*>& line) const {
    const int n = static_cast<int>(m_cubes.size());
    // Old contents are cleared, so one vector can be reused between calls. Entry i is the tile at
    // index i of the line, and a missing tile keeps its null entry so that the later indices do
    // not shift.
    line.assign(static_cast<size_t>(n), nullptr);
    // A vertical line is a column, fixed by posGrid.y, and a horizontal one a row, fixed by
    // posGrid.x. From (2, 1), vertical gives cells (0, 1), (1, 1) and so on upwards. A line
    // outside the board gives only nulls.
    const int nLine = bVertical ? static_cast<int>(posGrid.y) : static_cast<int>(posGrid.x);
    for (int i = 0; i < n; ++i) line[static_cast<size_t>(i)] = bVertical ? GetCube(i, nLine) : GetCube(nLine, i);
}
