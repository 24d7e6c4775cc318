// The board dialog: the picture cut into N x N tiles, shuffled by row and column rotations, dragged
// line by line with wrap-around and snapping, against a countdown.
//
// Index (implementation files)
//   DlgCubeArray.cpp       data model, layout fitting, cutting, shuffling, clearing
//   DlgCubeArrayDrag.cpp   the per-frame drag step, snapping, clone tiles
//   DlgCubeArrayRound.cpp  start, continue, countdown, success, score, end of round
//   DlgCubeArrayMoves.cpp  turning a line as a move, the move counter, undo, hints, tile numbers
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/Sequence.h"
#include "engine/core/Math.h"
#include "engine/platform/Worker.h"
#include "engine/ui/Button.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/board/BoardLogic.h"
#include "game/board/Cube.h"
#include "game/board/Solver.h"
#include "game/core/TimeOut.h"
#include "game/ui/DlgBase.h"

class DlgCubeArray : public VarnelUI::DlgBase {
public:
    using MOVE_DIR = BoardLogic::MOVE_DIR;

    // ---- dialog hooks
    void OnEnter() override;
    void OnFrame() override;

    // ---- round lifecycle
    void StartGame(const std::string& picturePath, int gridSize);
    void RestartGame();
    void StartNextLevel();
    void ContinueGame();
    int GetGridSize() const { return m_nGridSize; }
    float GetTotalTime(int gridSize) const;
    bool IsPlaying() const { return m_bPlaying; }
    float GetTimeLeft() const { return m_timeLeft; }
    void ZoomImage(bool bZoomIn);
    void OnBnMenu();
    void OnOkShare();
    void OnCancelShare();
    engine::Sequence FadeOutOutline(float fFadeTime, float fStayTime, std::function<void()> onFinish);
    void SetAllCubeOutlineAlpha(float fAlpha);

    // ---- moves, undo, hints (the round's move list starts empty with each new round)
    // Seconds of the countdown a hint costs in a timed round; with this much or less left there is none.
    static constexpr float HINT_COST = 10;
    // How long a hint's arrow stays on the board.
    static constexpr float HINT_SHOW_TIME = 2;
    // The arrow shows no sooner than this after the press (the solver works meanwhile, off the main thread).
    static constexpr float HINT_DELAY = 0.2f;

    // Turns line nLine (a column when bVertical, else a row) by nCells toward higher indices, with the
    // slide of a released drag: counted as a move, undoable, and the round is won when it solves the
    // board. False, with nothing done, when no round is being played, a drag or a slide is under way,
    // the line is not on the board or the turn leaves the line as it is.
    bool TurnLine(bool bVertical, int nLine, int nCells);
    // Turns the last turned line back (counted as a move, never undone itself). False when there is
    // nothing to undo or TurnLine would refuse.
    bool Undo();
    bool CanUndo() const;
    int GetMoveCount() const { return m_nMoves; }
    int GetHintCount() const { return m_nHints; }
    const std::vector<LineMove>& GetMoveHistory() const { return m_listHistory; }
    // Asks the solver for the next move, off the main thread; the arrow shows when the answer is in.
    // False when no hint can be had now (round not played, one already asked for or shown, or in a
    // timed round HINT_COST seconds or less left).
    bool RequestHint();
    bool CanHint() const;
    bool IsHintPending() const { return m_hintJob != nullptr; }
    // The solver's moves for the board as it is now, worked out off the main thread like the hint
    // (the self-playing mode plays them). A solve still in flight is dropped. False when no round
    // is being played.
    bool RequestSolve();
    bool IsSolvePending() const { return m_solveJob != nullptr; }
    // The answer once the solver has given it (with bWait, waiting for it), if the board is still
    // the one asked about and the round goes on; otherwise the answer is dropped and nothing is
    // pending. Nothing while the solver works.
    std::optional<SolveResult> TakeSolve(bool bWait);
    // The move the arrow shows, while it shows.
    std::optional<LineMove> GetShownHint() const;
    void OnBnUndo();
    void OnBnHint();
    // Lays each tile's home number over it (or takes the numbers away); clone tiles follow.
    void ShowCubeNumbers(bool bShow);
    bool IsRelaxed() const { return m_bRelaxed; }
    // Seconds the round has been played, over every attempt (hint costs included in timed rounds).
    float GetTimeUsed() const { return m_fTimeUsed; }

    // ---- board set-up
    void InitCubeRect();
    void CreateCubes(const std::string& texturePath);
    void UpsetCubes();
    void SliceRowOrCol(bool bSliceRow, int nRowIndex, int nMove);
    void DestroyCubes();
    void IntermingleCubes();
    engine::Vec2 GetCubeGridPos(const Cube* cube) const;

    // ---- read access for other dialogs, tests and the self-playing driver
    Cube* GetCube(int row, int col) const;
    engine::RectTransform* GetCubeParent() const { return m_cubeParent.Get(); }
    float GetCubeWidth() const { return m_fCubeWidth; }
    bool IsAligning() const { return m_nAligningCubeCount > 0; }
    bool IsCubeSelected() const { return m_bSelectCube; }
    int GetContinueCount() const { return m_nContinueCount; }
    float GetTimeTotal() const { return m_timeTotal; }
    engine::RectTransform* GetSrcImageParent() const { return m_srcImageParent.Get(); }
    std::size_t GetCloneCount() const { return m_dictCloneCube.size(); }
    // The tile's clone tile, or none.
    Cube* GetCloneOf(const Cube* cube) const;
    // Which tile sits where, as home-cell indices (row x N + column); empty without tiles.
    BoardLogic::Board GetBoard() const;
    // Rearranges the tiles into that order at once (they jump to their cells). False, with a log
    // line, when the order is not a rearrangement of the tiles on the board.
    bool SetBoard(const BoardLogic::Board& board);

    std::string m_curtPicPath;

protected:
    // ---- round lifecycle internals
    void ProcessTime();
    void UpdateTimeShow();
    void CheckSuccess();
    bool IsGameSuccess() const;
    bool GetRightCubeAmount(int& retRight, int& retTotal) const;
    int CalcFinalScore() const;
    std::string GetLeaderboardId() const;
    void DoSucessDelay();
    void OnGameOver();
    void CaptureScreen();
    void OpenEndScreen();
    // Adds the ended round to the results of its size.
    void RecordResult(bool bWon);
    engine::Sequence WaitToShowShareConfirm(float fSeconds);
    engine::Sequence WaitToShowAD(float fSecond);

    // ---- drag internals
    void ProcessMoveCube();
    bool GetTouchPos(engine::Vec2& pos) const;
    Cube* GetSelectCube(engine::Vec2 pos) const;
    int GetSlitherDir() const;
    void ProcessLastSlitherDir();
    void OnDropDownCube();
    void SlitherAlignCube();
    engine::Vec2 DecideSelectCubeSlitherGrid(const Cube* selectCube, bool bVertical, int iSlitherDir) const;
    // Puts the tiles of the released line where the release starts their slides from and turns the
    // line in m_cubes.
    void MoveCubeFromSideToSide(bool bVertical, const BoardLogic::LineRelease& release, engine::Vec2 posGrid);
    void SlitherCubeToGrid(bool bVertical, int nMoveStep, engine::Vec2 posGrid);
    void UpdateCloneCubePos(Cube* cube);
    engine::RectTransform* GetCloneCube(Cube* cube, bool bCreate);

    // ---- move internals
    // Counts a release that turned its line (a step of 0 or of a whole turn counts none).
    void RecordRelease(bool bVertical, int nLine, int nStep);
    // Turns the line with the slide of a release, then tests for a won board.
    bool SlideLine(bool bVertical, int nLine, int nCells);
    // The per-frame part of moves and hints: the answer of the solver, the arrow's time, the buttons.
    void ProcessMoves();
    void ShowHint(const LineMove& move);
    void HideHint();
    void UpdateMovesShow();
    // Forgets the round's moves and any hint (a new round).
    void ResetMoves();
    // Starts building ahead what the solver needs for this board size.
    void PrepareSolver();

    bool m_bPlaying = false;
    float m_timeTotal = 0;
    float m_timeLeft = 0;
    int32_t m_nContinueCount = 0;
    // The direction the selected line last moved in, kept for three still frames.
    BoardLogic::SlitherDirMemory m_slitherMemory;
    int32_t m_nAligningCubeCount = 0;
    TimeOut m_timeOutAligning{false};

private:
    // The line through posGrid (column posGrid.y when bVertical, else row posGrid.x); empty cells are null.
    std::vector<Cube*> GetLineCubes(bool bVertical, engine::Vec2 posGrid) const;
    // The same into `line`, whose storage is reused (the per-frame drag step allocates nothing).
    void GetLineCubes(bool bVertical, engine::Vec2 posGrid, std::vector<Cube*>& line) const;
    // m_cubes rearranged by home-cell indices; bPlace moves every tile to its cell at once.
    void ApplyBoard(const BoardLogic::Board& board, bool bPlace);
    // A finger's movement between two screen points, in the units of the tile container.
    engine::Vec2 ScreenDeltaToBoard(engine::Vec2 posFrom, engine::Vec2 posTo) const;
    // Forgets a drag and the slides of the last release (the board is about to be rebuilt).
    void ResetDragState();

    template <class T>
    friend class engine::ClassBuilder;
    friend struct DlgCubeArrayRegistration;

    engine::Ref<engine::RectTransform> m_cubeParent;
    engine::Ref<engine::Image> m_srcImage;
    engine::Ref<engine::Text> m_textTime;
    // m_cubes[row][col]; empty vector = absent
    std::vector<std::vector<engine::Ref<Cube>>> m_cubes;
    int32_t m_nGridSize = 0;
    float m_fCubeWidth = 0;
    float m_fParentWidth = 0;
    engine::Vec2 m_posGridTouch;
    bool m_bSelectCube = false;
    engine::Vec2 m_posFirstTouch;
    engine::Vec2 m_posLastTouch;
    engine::Ref<Cube> m_cubeSelect;
    MOVE_DIR m_moveDir = MOVE_DIR::NONE;
    engine::Ref<engine::RectTransform> m_srcImageParent;
    engine::Vec2 m_imageSmallSize{1, 1};
    engine::Vec2 m_imageBigSize{1, 1};
    std::function<void()> m_onSlitherCubeFinish;
    std::unordered_map<engine::ObjectId, engine::Ref<Cube>, engine::ObjectIdHash> m_dictCloneCube;
    // Scratch lists of the per-frame drag step, kept so that a steady drag allocates nothing.
    mutable std::vector<engine::RaycastResult> m_listRaycast;
    std::vector<Cube*> m_listDragLine;

    // Moves and hints.
    struct SolveJob;
    bool m_bRelaxed = false;
    bool m_bResultRecorded = false;
    float m_fTimeUsed = 0;
    int32_t m_nMoves = 0;
    int32_t m_nHints = 0;
    std::vector<LineMove> m_listHistory;
    std::shared_ptr<SolveJob> m_hintJob;
    std::shared_ptr<SolveJob> m_solveJob;  // for the self-playing mode
    // Builds the solver's table for this size ahead, so the first hint or self-played move finds it.
    engine::Worker m_tableWorker;
    // Tells the worker's build to stop; set when this goes, before the worker is waited for.
    struct StopFlag {
        std::shared_ptr<std::atomic<bool>> m_pStop;
        ~StopFlag() { Set(); }
        void Set() const { if (m_pStop) m_pStop->store(true); }
    };
    StopFlag m_tableStop;
    std::optional<LineMove> m_hintShown;
    float m_fHintShowLeft = 0;
    engine::Ref<engine::Text> m_textMoves;
    engine::Ref<engine::Button> m_buttonUndo;
    engine::Ref<engine::Button> m_buttonHint;
    engine::Ref<engine::RectTransform> m_hintParent;
};
