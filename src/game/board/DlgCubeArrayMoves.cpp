// Moves on the board beyond the drag: a line turned as a move, the move counter, undo, the solver's
// hint and the tiles' home numbers.
//
// Index
//   [Turn]      a line turned with the slide of a release, counted
//   [Undo]      the round's move list and turning back
//   [Hint]      the solver's next move, asked for off the main thread, shown as an arrow
//   [Frame]     the per-frame part: the solver's answer, the arrow's time, the counter, the buttons
//   [Numbers]   each tile's home number
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/platform/Worker.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "game/board/DlgCubeArray.h"
#include "game/data/UserDataMgr.h"

// ---- [Turn] -----------------------------------------------------------------------------------

bool DlgCubeArray::SlideLine(bool bVertical, int nLine, int nCells) {
    const int n = m_nGridSize;
    if (!m_bPlaying || m_cubes.empty() || n <= 0 || m_bSelectCube || IsAligning()) return false;
    if (nLine < 0 || nLine >= n) return false;
    int nStep = BoardLogic::PositiveMod(nCells, n);
    if (nStep == 0) return false;
    // The shorter way round: a turn by N - 1 slides one cell back.
    if (nStep > n / 2) nStep -= n;

    BoardLogic::LineRelease release;
    release.m_snap = {true, nStep, 0};
    release.m_listStartPos.resize(static_cast<size_t>(n));
    release.m_listOrder.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int nTarget = BoardLogic::PositiveMod(i + nStep, n);
        // Every tile slides nStep cells; those that cross an edge start beyond it, and their clone
        // tiles show them coming in at the other side.
        release.m_listStartPos[static_cast<size_t>(i)] = static_cast<float>(nTarget - nStep) * m_fCubeWidth;
        release.m_listOrder[static_cast<size_t>(nTarget)] = i;
    }
    const engine::Vec2 posGrid =
        bVertical ? engine::Vec2{0, static_cast<float>(nLine)} : engine::Vec2{static_cast<float>(nLine), 0};
    HideHint();
    MoveCubeFromSideToSide(bVertical, release, posGrid);
    SlitherCubeToGrid(bVertical, nStep, posGrid);
    m_timeOutAligning.Start();
    CheckSuccess();
    return true;
}

bool DlgCubeArray::TurnLine(bool bVertical, int nLine, int nCells) {
    if (!SlideLine(bVertical, nLine, nCells)) return false;
    RecordRelease(bVertical, nLine, nCells);
    return true;
}

void DlgCubeArray::RecordRelease(bool bVertical, int nLine, int nStep) {
    const int n = m_nGridSize;
    if (n <= 0) return;
    int nAmount = BoardLogic::PositiveMod(nStep, n);
    if (nAmount == 0) return;
    if (nAmount > n / 2) nAmount -= n;
    m_listHistory.push_back({!bVertical, nLine, nAmount});
    m_nMoves += 1;
    HideHint();
    UpdateMovesShow();
}

// ---- [Undo] -----------------------------------------------------------------------------------

bool DlgCubeArray::CanUndo() const { return m_bPlaying && !m_listHistory.empty(); }

bool DlgCubeArray::Undo() {
    if (!CanUndo()) return false;
    const LineMove last = m_listHistory.back();
    if (!SlideLine(!last.m_bRow, last.m_nIndex, -last.m_nAmount)) return false;
    m_listHistory.pop_back();
    m_nMoves += 1;
    UpdateMovesShow();
    return true;
}

void DlgCubeArray::OnBnUndo() {
    if (!Undo()) engine::EngineLog::Log("DlgCubeArray: nothing to undo now");
}

void DlgCubeArray::ResetMoves() {
    m_nMoves = 0;
    m_nHints = 0;
    m_fTimeUsed = 0;
    m_listHistory.clear();
    m_hintJob.reset();
    m_solveJob.reset();
    HideHint();
    UpdateMovesShow();
}

// ---- [Hint] -----------------------------------------------------------------------------------

namespace {
// A wait for the solver (a headless run's): long enough for the first 4 x 4 answer, whose pattern
// table is built on first use, on a slow or instrumented build; the solver always ends.
constexpr int SOLVE_WAIT_SECONDS = 300;
}  // namespace

// One question to the solver. The worker thread holds the job too, so a board closed meanwhile
// only drops its share and the thread finishes on its own.
struct DlgCubeArray::SolveJob {
    BoardLogic::Board board;
    float fDueAt = 0;  // a hint: game time from which the answer may show
    std::mutex mutex;
    std::condition_variable done;
    bool bDone = false;
    SolveResult result;

    // Solves on a thread of its own; where the platform runs no threads (the browser build), here.
    static std::shared_ptr<SolveJob> Start(const BoardLogic::Board& board, float fDueAt) {
        auto job = std::make_shared<SolveJob>();
        job->board = board;
        job->fDueAt = fDueAt;
        auto solve = [job] {
            SolveResult result = Solver::Solve(job->board);
            {
                const std::lock_guard<std::mutex> lock(job->mutex);
                job->result = std::move(result);
                job->bDone = true;
            }
            job->done.notify_all();
        };
        if (engine::Worker::UsesThreads()) std::thread(solve).detach();
        else solve();
        return job;
    }
    // The answer once given; with bWait, waits for it (at most nWaitSeconds).
    std::optional<SolveResult> Take(bool bWait, int nWaitSeconds) {
        std::unique_lock<std::mutex> lock(mutex);
        if (bWait && !bDone) done.wait_for(lock, std::chrono::seconds(nWaitSeconds), [this] { return bDone; });
        if (!bDone) return std::nullopt;
        return std::move(result);
    }
};

// Placements of the 4 x 4 table per step: about 2 ms on a thread of its own (its stop is looked at
// between steps, so a board closed goes at once), and about 1 ms where the steps run between the
// frames (the browser).
constexpr int64_t TABLE_STEP_PLACEMENTS = 5000;
constexpr int64_t TABLE_STEP_PLACEMENTS_BETWEEN_FRAMES = 3000;

void DlgCubeArray::PrepareSolver() {
    m_tableStop.Set();
    m_tableWorker.Stop();
    const int32_t n = m_nGridSize;
    if (Solver::PrepareTablesStep(n, 0)) return;
    if (engine::Worker::UsesThreads()) {
        // One run to the end on the worker's thread, unless this board goes first.
        auto pStop = std::make_shared<std::atomic<bool>>(false);
        m_tableStop.m_pStop = pStop;
        m_tableWorker.StartDelayed(std::chrono::milliseconds(0), [n, pStop] {
            Solver::PrepareTablesUnless(n, *pStop, TABLE_STEP_PLACEMENTS);
        });
    } else {
        m_tableWorker.StartPeriodic(std::chrono::milliseconds(0),
                                    [n] { Solver::PrepareTablesStep(n, TABLE_STEP_PLACEMENTS_BETWEEN_FRAMES); });
    }
}

bool DlgCubeArray::CanHint() const {
    if (!m_bPlaying || m_cubes.empty() || m_hintJob || m_hintShown) return false;
    return m_bRelaxed || m_timeLeft > HINT_COST;
}

bool DlgCubeArray::RequestHint() {
    if (!CanHint()) return false;
    m_hintJob = SolveJob::Start(GetBoard(), engine::Time::GetTime() + HINT_DELAY);
    return true;
}

bool DlgCubeArray::RequestSolve() {
    if (!m_bPlaying || m_cubes.empty()) return false;
    m_solveJob = SolveJob::Start(GetBoard(), 0);
    return true;
}

std::optional<SolveResult> DlgCubeArray::TakeSolve(bool bWait) {
    if (!m_solveJob) return std::nullopt;
    std::optional<SolveResult> answer = m_solveJob->Take(bWait, SOLVE_WAIT_SECONDS);
    if (!answer) return std::nullopt;
    const BoardLogic::Board asked = std::move(m_solveJob->board);
    m_solveJob.reset();
    if (asked != GetBoard() || !m_bPlaying) {
        engine::EngineLog::Log("DlgCubeArray: the board changed while it was solved; the answer is dropped");
        return std::nullopt;
    }
    return answer;
}

void DlgCubeArray::OnBnHint() {
    if (!RequestHint()) engine::EngineLog::Log("DlgCubeArray: no hint now");
}

std::optional<LineMove> DlgCubeArray::GetShownHint() const { return m_hintShown; }

void DlgCubeArray::ShowHint(const LineMove& move) {
    engine::RectTransform* parent = m_hintParent.Get();
    const int n = m_nGridSize;
    if (!parent || n <= 0) return;
    m_hintShown = move;
    m_fHintShowLeft = HINT_SHOW_TIME;
    engine::Node* node = parent->GetNode();
    node->SetActive(true);
    const float w = m_fCubeWidth;
    const float W = w * static_cast<float>(n);
    const float fLine = (static_cast<float>(move.m_nIndex) + 0.5f) * w;
    if (engine::Node* line = node->Find("Line"); line && line->GetRect()) {
        line->GetRect()->SetAnchoredPosition(move.m_bRow ? engine::Vec2{0, fLine - w / 2} : engine::Vec2{fLine - w / 2, 0});
        line->GetRect()->SetSizeDelta(move.m_bRow ? engine::Vec2{W, w} : engine::Vec2{w, W});
    }
    engine::Node* arrow = node->Find("Arrow");
    if (!arrow || !arrow->GetRect()) return;
    const float fSide = std::max(w * 0.9f, 72.0f);
    arrow->GetRect()->SetSizeDelta({fSide, fSide});
    arrow->GetRect()->SetAnchoredPosition(move.m_bRow ? engine::Vec2{W / 2, fLine} : engine::Vec2{fLine, W / 2});
    // Positive amounts go toward higher columns (right) or higher rows (up).
    const bool bForward = move.m_nAmount > 0;
    const char* sprite = move.m_bRow ? (bForward ? "Textures/UI/IconArrowRight" : "Textures/UI/IconArrowLeft")
                                     : (bForward ? "Textures/UI/IconArrowUp" : "Textures/UI/IconArrowDown");
    if (engine::Image* image = arrow->GetComponent<engine::Image>())
        image->SetSprite(engine::Resources::LoadSprite(sprite));
    if (engine::Node* count = arrow->Find("Count"))
        if (engine::Text* text = count->GetComponent<engine::Text>())
            text->SetText(std::to_string(move.m_nAmount < 0 ? -move.m_nAmount : move.m_nAmount));
}

void DlgCubeArray::HideHint() {
    m_hintShown.reset();
    m_fHintShowLeft = 0;
    if (engine::RectTransform* parent = m_hintParent.Get()) parent->GetNode()->SetActive(false);
}

// ---- [Frame] ----------------------------------------------------------------------------------

void DlgCubeArray::ProcessMoves() {
    if (m_tableWorker.IsRunning() && Solver::PrepareTablesStep(m_nGridSize, 0)) m_tableWorker.Stop();
    if (m_hintJob && engine::Time::GetTime() >= m_hintJob->fDueAt) {
        // Without a display the frames do not keep wall time: waiting here makes a headless run
        // show the hint at the same frame every time. A window never waits.
        const engine::Engine* pEngine = engine::Engine::Get();
        std::optional<SolveResult> answer = m_hintJob->Take(pEngine && pEngine->IsHeadless(), SOLVE_WAIT_SECONDS);
        if (answer) {
            const BoardLogic::Board asked = std::move(m_hintJob->board);
            m_hintJob.reset();
            if (!answer->IsSolved() || answer->m_listMove.empty()) {
                engine::EngineLog::Error("DlgCubeArray: the solver found no next move; no hint shown");
            } else if (asked != GetBoard() || !m_bPlaying || (!m_bRelaxed && m_timeLeft <= HINT_COST)) {
                // The board moved on (or the time ran short) while the solver worked: nothing shown, nothing paid.
                engine::EngineLog::Log("DlgCubeArray: the board changed while the hint was worked out; dropped");
            } else {
                if (!m_bRelaxed) {
                    m_timeLeft -= HINT_COST;
                    m_fTimeUsed += HINT_COST;
                }
                m_nHints += 1;
                ShowHint(answer->m_listMove.front());
            }
        }
    }
    if (m_hintShown) {
        m_fHintShowLeft -= engine::Time::GetDeltaTime();
        if (m_fHintShowLeft <= 0) HideHint();
        else engine::Time::RequestFrameIn(m_fHintShowLeft);
    }
    // A hint on its way: shown when its delay is over and the solver has answered.
    if (m_hintJob) engine::Time::RequestFrameAt(m_hintJob->fDueAt);
    if (engine::Button* undo = m_buttonUndo.Get(); undo && undo->IsInteractable() != CanUndo())
        undo->SetInteractable(CanUndo());
    if (engine::Button* hint = m_buttonHint.Get(); hint && hint->IsInteractable() != CanHint())
        hint->SetInteractable(CanHint());
}

void DlgCubeArray::UpdateMovesShow() {
    engine::Text* text = m_textMoves.Get();
    if (!text) return;
    const std::string strMoves = std::to_string(m_nMoves);
    if (text->GetText() != strMoves) text->SetText(strMoves);
}

// ---- [Numbers] --------------------------------------------------------------------------------

void DlgCubeArray::ShowCubeNumbers(bool bShow) {
    for (auto& row : m_cubes)
        for (auto& ref : row)
            if (Cube* cube = ref.Get()) cube->ShowNumber(bShow);
    for (auto& [id, ref] : m_dictCloneCube)
        if (Cube* clone = ref.Get()) clone->ShowNumber(bShow);
}
