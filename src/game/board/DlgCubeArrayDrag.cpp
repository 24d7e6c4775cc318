// The board's drag handling.
//
// Index
//   [Touch]     the primary touch, the tile under it, the finger's motion and its memory
//   [Step]      the per-frame drag step
//   [Release]   snapping the dragged line, turning it in the array, the slides home
//   [Clone]     clone tiles that show the wrapped-around part of a tile
#include <optional>

#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "game/board/DlgCubeArray.h"
#include "game/data/UserDataMgr.h"
#include "game/effects/SoundEffectMgr.h"
#include "game/ui/UIManager.h"

// ---- [Touch] ----------------------------------------------------------------------------------

namespace {
// The primary finger's touch of this frame, if it is down (or lifted in this frame). A second
// finger left on the screen after the first one lifted is not the primary touch.
std::optional<engine::Touch> PrimaryTouch() {
    if (engine::Input::GetTouchCount() <= 0) return std::nullopt;
    engine::Touch touch = engine::Input::GetTouch(0);
    if (touch.fingerId != 0) return std::nullopt;
    return touch;
}
}  // namespace

// Writes pos even on failure, as (0, 0). That is also a possible screen point, so callers must go
// by the result and not by the value.
bool DlgCubeArray::GetTouchPos(engine::Vec2& pos) const {
    pos = {0, 0};
    const std::optional<engine::Touch> touch = PrimaryTouch();
    if (!touch) return false;
    pos = touch->position;
    return true;
}

// Gives the tile under a screen point, or null without tiles, canvas or raycaster. Only the first
// hit counts: if it is something other than a tile, ProcessMoveCube treats the finger as off the
// board and ends the drag.
Cube* DlgCubeArray::GetSelectCube(engine::Vec2 pos) const {
    if (m_cubes.empty()) return nullptr;
    engine::Canvas* canvas = VarnelUI::UIManager::Instance().GetMainCanvas();
    engine::GraphicRaycaster* raycaster =
        canvas ? canvas->GetNode()->GetComponent<engine::GraphicRaycaster>() : nullptr;
    if (!raycaster) return nullptr;
    std::vector<engine::RaycastResult>& listResult = m_listRaycast;
    listResult.clear();
    raycaster->Raycast(pos, listResult);
    if (listResult.empty() || !listResult[0].node) return nullptr;
    Cube* cube = listResult[0].node->GetComponent<Cube>();
    if (!cube || cube->IsClone()) return nullptr;
    return cube;
}

// Reduces this frame's finger motion to a direction along the chosen axis only; sideways drift is
// ignored. Gives 0 while no axis is chosen or the finger rests. The Ended phase counts too, so the
// motion of the lifting frame is not lost.
int DlgCubeArray::GetSlitherDir() const {
    const std::optional<engine::Touch> touch = PrimaryTouch();
    if (!touch || (touch->phase != engine::TouchPhase::Moved && touch->phase != engine::TouchPhase::Ended)) return 0;
    switch (m_moveDir) {
        case MOVE_DIR::HORIZONTAL:
            return BoardLogic::SlitherDirOf(touch->deltaPosition.x);
        case MOVE_DIR::VERTICAL:
            return BoardLogic::SlitherDirOf(touch->deltaPosition.y);
        case MOVE_DIR::NONE:
            break;
    }
    return 0;
}

// Has to run in the frames of a drag, since the frame number lets the memory tell how long the
// finger has been still. SlitherAlignCube reads the remembered direction at release, when there
// may be no touch left to ask.
void DlgCubeArray::ProcessLastSlitherDir() { m_slitherMemory.Record(GetSlitherDir(), engine::Time::GetFrameCount()); }

// Converts both points and subtracts, so any constant offset between screen and canvas cancels
// out. With a container scale of 0.5, a move of 30 canvas units becomes 60 board units, which
// keeps the tiles under the finger. Without a canvas the raw pixel difference is returned.
engine::Vec2 DlgCubeArray::ScreenDeltaToBoard(engine::Vec2 posFrom, engine::Vec2 posTo) const {
    engine::Canvas* canvas = VarnelUI::UIManager::Instance().GetMainCanvas();
    if (!canvas) return posTo - posFrom;
    // Screen pixels to canvas units, then to the tile container's own units (a scaled dialog).
    engine::Vec2 delta = canvas->ScreenToCanvas(posTo) - canvas->ScreenToCanvas(posFrom);
    if (engine::RectTransform* cubeParent = m_cubeParent.Get()) {
        const engine::Vec2 scale = cubeParent->GetWorldScale();
        // A zero scale on an axis leaves that part undivided, which keeps infinities out of the
        // tile positions.
        if (scale.x != 0) delta.x /= scale.x;
        if (scale.y != 0) delta.y /= scale.y;
    }
    return delta;
}

// ---- [Step] -----------------------------------------------------------------------------------

void DlgCubeArray::ProcessMoveCube() {
    engine::Vec2 pos;
    Cube* touched = GetTouchPos(pos) ? GetSelectCube(pos) : nullptr;
    if (!touched) {
        // Finger lifted, or off the tiles: the drag ends here.
        if (m_bSelectCube) {
            // Must come before the three resets below: SlitherAlignCube still needs the selected
            // tile and the axis, and does nothing without them.
            OnDropDownCube();
            m_bSelectCube = false;
            m_cubeSelect.Reset();
            m_moveDir = MOVE_DIR::NONE;
        }
        return;
    }

    // Lock-out while the last release's slides run.
    if (m_nAligningCubeCount > 0) {
        if (!m_timeOutAligning.IsTimeOut(Cube::ALIGN_TIME)) return;
        // The clock ends the lock-out here even if not every slide has reported its end.
        m_nAligningCubeCount = 0;
    }

    // The first frame of a touch only notes where it began; no tile moves yet. The starting cell
    // is kept because the release is worked out against it.
    if (!m_bSelectCube) {
        m_bSelectCube = true;
        m_cubeSelect = engine::Ref<Cube>(touched);
        m_moveDir = MOVE_DIR::NONE;
        m_posFirstTouch = m_posLastTouch = pos;
        m_posGridTouch = GetCubeGridPos(touched);
        return;
    }

    // The axis is chosen from the whole movement since the first touch and then stays fixed until
    // the drag ends, so a line cannot change from row to column midway.
    if (m_moveDir == MOVE_DIR::NONE) {
        const engine::Vec2 d = pos - m_posFirstTouch;
        m_moveDir = BoardLogic::DecideMoveDir(d.x, d.y);
        if (m_moveDir == MOVE_DIR::NONE) {
            ProcessLastSlitherDir();
            // Keeps following the finger while undecided, so the line does not jump once the axis
            // is known. With a touch at x = 100, still undecided at 104 and decided at 112, the
            // line moves by the last 8 pixels, not by 12.
            m_posLastTouch = pos;
            return;
        }
    }

    if (Cube* select = m_cubeSelect.Get()) {
        const bool bVertical = m_moveDir == MOVE_DIR::VERTICAL;
        const engine::Vec2 delta = ScreenDeltaToBoard(m_posLastTouch, pos);
        // Dragging shifts only the positions on screen; m_cubes keeps its order until the release
        // turns the line.
        GetLineCubes(bVertical, GetCubeGridPos(select), m_listDragLine);
        for (Cube* cube : m_listDragLine) {
            if (!cube) continue;
            cube->MovePixel(delta, bVertical);
            // The clone hangs beside its tile in the container, not below it, so it does not
            // follow by itself.
            UpdateCloneCubePos(cube);
        }
    }
    ProcessLastSlitherDir();
    m_posLastTouch = pos;
}

// ---- [Release] --------------------------------------------------------------------------------

void DlgCubeArray::OnDropDownCube() {
    // Turns the line in m_cubes at once, while the tiles are still sliding, so it has to precede
    // the check for a solved board.
    SlitherAlignCube();
    CheckSuccess();
    if (UserDataMgr::Instance().IsSoundEnable())
        if (SoundEffectMgr* sound = SoundEffectMgr::Instance()) sound->PlaySound("Click");
}

// Snaps the dragged line: collects its positions along the drag axis, lets BoardLogic::ReleaseLine
// work out step, start positions and new order, then applies them. A tap that never chose an axis
// changes nothing.
void DlgCubeArray::SlitherAlignCube() {
    Cube* select = m_cubeSelect.Get();
    if (!select || m_moveDir == MOVE_DIR::NONE) return;
    const bool bVertical = m_moveDir == MOVE_DIR::VERTICAL;
    const engine::Vec2 g = select->GetCurtGridPos();
    // The fixed coordinate: the column of a vertical drag, the row of a horizontal one.
    const float fFixed = bVertical ? g.y : g.x;
    // The fixed coordinate becomes an index into m_cubes in MoveCubeFromSideToSide, so it is
    // checked before anything is changed.
    if (fFixed < 0 || fFixed >= static_cast<float>(m_nGridSize)) {
        engine::EngineLog::Error("DlgCubeArray.AlignGridPos Error!");
        return;
    }
    std::vector<std::optional<float>> listAxisPos;
    for (Cube* cube : GetLineCubes(bVertical, g)) {
        if (!cube) {
            // An empty cell still takes a place in the list, so that list indices stay equal to
            // cell indices.
            listAxisPos.emplace_back(std::nullopt);
            continue;
        }
        const engine::Vec2 p = cube->GetAnchorPosition();
        listAxisPos.emplace_back(bVertical ? p.y : p.x);
    }
    const engine::Vec2 anchor = select->GetAnchorPosition();
    const BoardLogic::LineRelease release =
        BoardLogic::ReleaseLine(listAxisPos, {anchor.x, anchor.y, 0}, {m_posGridTouch.x, m_posGridTouch.y},
                                m_fCubeWidth, m_fParentWidth, bVertical, m_slitherMemory.m_iLastSlitherDir);
    if (!release.m_snap.m_bSnap) return;
    RecordRelease(bVertical, static_cast<int>(fFixed), release.m_snap.m_nStep);
    // Has to run before SlitherCubeToGrid, which reads the turned m_cubes to find each tile's
    // target. In the reverse order the tiles would slide back to their old cells.
    MoveCubeFromSideToSide(bVertical, release, g);
    SlitherCubeToGrid(bVertical, release.m_snap.m_nStep, g);
    // Starts the clock for the lock-out in ProcessMoveCube, which is in force while
    // m_nAligningCubeCount is above 0.
    m_timeOutAligning.Start();
}

engine::Vec2 DlgCubeArray::DecideSelectCubeSlitherGrid(const Cube* selectCube, bool bVertical, int iSlitherDir) const {
    // (0, 0) is also a real cell, so the result does not reveal a missing tile.
    if (!selectCube) return {0, 0};
    const engine::Vec2 p = selectCube->GetAnchorPosition();
    const BoardLogic::GridPos g =
        BoardLogic::DecideSelectCubeSlitherGrid({p.x, p.y, 0}, m_fCubeWidth, bVertical, iSlitherDir);
    return {g.x, g.y};
}

void DlgCubeArray::MoveCubeFromSideToSide(bool bVertical, const BoardLogic::LineRelease& release,
                                          engine::Vec2 posGrid) {
    // A copy of the line before the turn; the loop below overwrites these cells while still
    // reading from it.
    const std::vector<Cube*> listOld = GetLineCubes(bVertical, posGrid);
    const size_t n = listOld.size();
    // Checked before the first write, so a mismatch leaves the line whole instead of half turned.
    if (release.m_listStartPos.size() != n || release.m_listOrder.size() != n) return;
    // Tiles that crossed an edge start their slide from the other side.
    for (size_t i = 0; i < n; ++i) {
        Cube* cube = listOld[i];
        engine::RectTransform* rect = cube ? cube->GetNode()->GetRect() : nullptr;
        // A tile without a start position slides from where the finger left it.
        if (!rect || !release.m_listStartPos[i]) continue;
        engine::Vec2 p = rect->GetAnchoredPosition();
        (bVertical ? p.y : p.x) = *release.m_listStartPos[i];
        rect->SetAnchoredPosition(p);
    }
    const int nLine = bVertical ? static_cast<int>(posGrid.y) : static_cast<int>(posGrid.x);
    for (size_t j = 0; j < n; ++j) {
        // m_listOrder[j] is the old index of the tile that now belongs in cell j. With {2, 0, 1},
        // the tile of cell 2 goes to cell 0, that of cell 0 to cell 1 and that of cell 1 to cell
        // 2. An index outside the line empties the cell.
        const int32_t k = release.m_listOrder[j];
        Cube* cube = k >= 0 && static_cast<size_t>(k) < n ? listOld[static_cast<size_t>(k)] : nullptr;
        auto& cell = bVertical ? m_cubes[j][static_cast<size_t>(nLine)] : m_cubes[static_cast<size_t>(nLine)][j];
        cell = engine::Ref<Cube>(cube);
    }
}

// Expects m_cubes already turned: each tile slides to the cell it now occupies in the array.
void DlgCubeArray::SlitherCubeToGrid(bool bVertical, int /*nMoveStep*/, engine::Vec2 posGrid) {
    m_nAligningCubeCount = m_nGridSize;
    const std::vector<Cube*> line = GetLineCubes(bVertical, posGrid);
    const engine::Ref<DlgCubeArray> self(this);
    for (size_t i = 0; i < line.size(); ++i) {
        Cube* cube = line[i];
        if (!cube) continue;
        // Grid positions hold the row in x and the column in y, so in a column i is the row and in
        // a row it is the column.
        const engine::Vec2 cell =
            bVertical ? engine::Vec2{static_cast<float>(i), posGrid.y} : engine::Vec2{posGrid.x, static_cast<float>(i)};
        const engine::Vec3 target = Cube::GridPos2UIPos(cell, m_fCubeWidth);
        const engine::Ref<Cube> ref(cube);
        cube->SlitherToPos(
            {target.x, target.y},
            [self, ref] {
                // The handles are looked up again at each step, as the slide runs on over later
                // frames.
                if (DlgCubeArray* board = self.Get()) board->UpdateCloneCubePos(ref.Get());
            },
            [self, ref] {
                DlgCubeArray* board = self.Get();
                if (!board) return;
                board->UpdateCloneCubePos(ref.Get());
                board->m_nAligningCubeCount -= 1;
                if (board->m_nAligningCubeCount == 0 && board->m_onSlitherCubeFinish) {
                    // The handler is taken out of the member before it runs, so it runs once and
                    // may itself set a new one without that being wiped afterwards.
                    auto onFinish = std::move(board->m_onSlitherCubeFinish);
                    board->m_onSlitherCubeFinish = nullptr;
                    onFinish();
                }
            });
        // The tile may just have jumped to the other side, so its clone is placed now and not only
        // at the first step of the slide.
        UpdateCloneCubePos(cube);
    }
}

// ---- [Clone] ----------------------------------------------------------------------------------

void DlgCubeArray::UpdateCloneCubePos(Cube* cube) {
    if (!cube || !m_cubeParent || cube->IsClone()) return;
    const engine::Vec2 p = cube->GetAnchorPosition();
    const BoardLogic::ClonePlacement placement =
        BoardLogic::DecideClonePlacement(p.x, p.y, m_fCubeWidth, m_fParentWidth);
    // A clone is made only when part of its tile needs showing. When it is to be parked, an
    // existing clone is moved away and none is created.
    if (engine::RectTransform* clone = GetCloneCube(cube, !placement.m_bPark))
        clone->SetAnchoredPosition({placement.x, placement.y});
}

engine::RectTransform* DlgCubeArray::GetCloneCube(Cube* cube, bool bCreate) {
    if (!cube) return nullptr;
    Cube* clone = GetCloneOf(cube);
    // A clone already marked for destruction may still be in the map; it counts as absent, and a
    // new one replaces its entry.
    if (clone && clone->IsDestroyRequested()) clone = nullptr;
    if (!clone) {
        engine::RectTransform* cubeParent = m_cubeParent.Get();
        if (!bCreate || !cubeParent) return nullptr;
        // Placed in the same container as the tile, so both use the same coordinates.
        engine::Node* copy = cube->GetNode()->Clone(cubeParent->GetNode());
        clone = copy ? copy->GetComponent<Cube>() : nullptr;
        if (!clone) {
            // Without a Cube the copy cannot be tracked in the map, so it is removed and not left
            // lying on the board.
            if (copy) engine::Object::Destroy(copy);
            return nullptr;
        }
        copy->SetName(cube->GetNode()->GetName() + "_Clone");
        // A point over a clone tile finds what lies below it, never the clone.
        if (engine::Image* image = copy->GetComponent<engine::Image>()) image->SetRaycastTarget(false);
        m_dictCloneCube[cube->GetId()] = engine::Ref<Cube>(clone);
    }
    return clone->GetNode()->GetRect();
}
