// The self-playing mode.
//
// Index
//   [Pace]      durations at speed 1
//   [Helpers]   live dialogs, node positions, queued touches
//   [Driver]    attach, the per-frame step, screen detection
//   [Screens]   title, stage list, picture list, end screen, house ad
//   [Board]     the round: plan, drags, re-solving, giving up
//   [Drag]      one move as a drag
//   [Frames]    PNG output
#include "game/app/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ScreenCapture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/services/HouseAdClient.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "game/app/GlobalData.h"
#include "game/board/Cube.h"
#include "game/board/DlgCubeArray.h"
#include "game/dialogs/DlgConfirm.h"
#include "game/dialogs/DlgGameEndShow.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/dialogs/DlgMenu.h"
#include "game/dialogs/DlgSelectImage.h"
#include "game/dialogs/DlgSelectStage.h"
#include "game/ui/UIManager.h"

// ---- [Pace] -----------------------------------------------------------------------------------

namespace {

// A dialog is looked at this long before its control is tapped.
constexpr float LOOK_TIME = 0.6f;
// Never less than this, whatever the speed: dialogs fade and slide in over a few tenths.
constexpr float MIN_LOOK_TIME = 0.15f;
constexpr float TAP_HOLD_TIME = 0.08f;
// Between two taps.
constexpr float TAP_GAP_TIME = 0.3f;
// The board's end-of-round interstitial comes 0.6 s after the end screen; wait it out before the
// end screen is written or left.
constexpr float END_SCREEN_WAIT = 1.0f;

constexpr float DRAG_HOLD_TIME = 0.08f;
constexpr float DRAG_TRAVEL_BASE = 0.10f;
constexpr float DRAG_TRAVEL_PER_CELL = 0.07f;
constexpr float DRAG_STILL_TIME = 0.08f;
constexpr float DRAG_AFTER_TIME = 0.06f;
// Before the first drag of a round.
constexpr float BOARD_LOOK_TIME = 0.5f;

constexpr int32_t SETTLE_FRAMES = 3;
constexpr float SETTLE_TOLERANCE = 0.5f;  // pixels

// ---- [Helpers] --------------------------------------------------------------------------------

float Now() { return engine::Time::GetTime(); }

template <class T>
T* LiveDialog() {
    T* dlg = VarnelUI::UIManager::Instance().GetDialog<T>();
    if (!dlg || dlg->IsDestroyRequested()) return nullptr;
    engine::Node* node = dlg->GetNode();
    if (!node || node->IsDestroyRequested() || !node->IsActiveInHierarchy()) return nullptr;
    return dlg;
}

engine::Node* FindIn(const VarnelUI::DlgBase* dlg, const std::string& path) {
    return dlg ? dlg->GetNode()->Find(path) : nullptr;
}

engine::Node* AdOverlay() {
    engine::Scene* scene = engine::Scene::Active();
    engine::Node* node = scene ? scene->FindNode(engine::HouseAdClient::OVERLAY_NODE_NAME) : nullptr;
    if (!node || node->IsDestroyRequested() || !node->IsActiveInHierarchy()) return nullptr;
    return node;
}

void Queue(engine::InputState::ScriptKind kind, engine::Vec2 pos) { engine::InputState::Get().Enqueue({kind, pos}); }

// Smooth start and stop, as a finger moves.
float EaseInOut(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

const char* ScreenName(AutoPlayer::SCREEN screen) {
    switch (screen) {
        case AutoPlayer::SCREEN::TITLE:
            return "title";
        case AutoPlayer::SCREEN::STAGE:
            return "stage";
        case AutoPlayer::SCREEN::PICTURE:
            return "picture";
        case AutoPlayer::SCREEN::BOARD:
            return "board";
        case AutoPlayer::SCREEN::END_SCREEN:
            return "end";
        case AutoPlayer::SCREEN::AD:
            return "ad";
        case AutoPlayer::SCREEN::OTHER:
            return "other";
        case AutoPlayer::SCREEN::NONE:
        case AutoPlayer::SCREEN::END:
            break;
    }
    return "none";
}

bool IsToggleOn(const engine::Node* node) {
    const engine::Toggle* toggle = node ? node->GetComponent<engine::Toggle>() : nullptr;
    return toggle && toggle->IsOn();
}

std::string SizeName(int32_t n) { return std::to_string(n) + "x" + std::to_string(n); }

}  // namespace

// ---- [Driver] ---------------------------------------------------------------------------------

AutoPlayer::AutoPlayer(Options options) : m_options(Sanitize(std::move(options))) {}

AutoPlayer::~AutoPlayer() { Detach(); }

AutoPlayer::Options AutoPlayer::Sanitize(Options options) {
    if (options.m_nGridSize < MIN_GRID_SIZE || options.m_nGridSize > MAX_GRID_SIZE) {
        const int32_t n = std::clamp(options.m_nGridSize, MIN_GRID_SIZE, MAX_GRID_SIZE);
        engine::EngineLog::Warning("AutoPlayer: grid size " + std::to_string(options.m_nGridSize) +
                                   " is outside 3..8, playing " + std::to_string(n));
        options.m_nGridSize = n;
    }
    if (!(options.m_fSpeed >= MIN_SPEED && options.m_fSpeed <= MAX_SPEED)) {
        const float f = std::isnan(options.m_fSpeed) ? 1.0f : std::clamp(options.m_fSpeed, MIN_SPEED, MAX_SPEED);
        engine::EngineLog::Warning("AutoPlayer: speed " + std::to_string(options.m_fSpeed) +
                                   " is outside 0.1..20, using " + std::to_string(f));
        options.m_fSpeed = f;
    }
    if (options.m_nRounds < 1) {
        engine::EngineLog::Warning("AutoPlayer: rounds " + std::to_string(options.m_nRounds) + " below 1, playing 1");
        options.m_nRounds = 1;
    }
    if (options.m_nPicture < 0 || options.m_nPicture >= AppConst::IMAGE_AMOUNT) {
        engine::EngineLog::Warning("AutoPlayer: picture " + std::to_string(options.m_nPicture) +
                                   " is outside 0..7, taking the random entry");
        options.m_nPicture = 0;
    }
    return options;
}

void AutoPlayer::Attach(engine::Engine& engine) {
    Detach();
    m_engine = &engine;
    m_nHookId = engine.AddPostFrameHook([this] { Step(); });
}

void AutoPlayer::Detach() {
    if (m_engine && m_nHookId != 0 && engine::Engine::Get() == m_engine) m_engine->RemovePostFrameHook(m_nHookId);
    m_engine = nullptr;
    m_nHookId = 0;
}

AutoPlayer::SCREEN AutoPlayer::DetectScreen() {
    if (AdOverlay()) return SCREEN::AD;
    if (LiveDialog<DlgConfirm>() || LiveDialog<DlgMenu>()) return SCREEN::OTHER;
    if (LiveDialog<DlgGameEndShow>()) return SCREEN::END_SCREEN;
    if (DlgCubeArray* board = LiveDialog<DlgCubeArray>(); board && board->IsPlaying()) return SCREEN::BOARD;
    if (LiveDialog<DlgSelectImage>()) return SCREEN::PICTURE;
    if (LiveDialog<DlgSelectStage>()) return SCREEN::STAGE;
    if (LiveDialog<DlgMainMenu>()) return SCREEN::TITLE;
    return SCREEN::NONE;
}

bool AutoPlayer::ScreenPointOf(const engine::Node* node, engine::Vec2& pos) {
    pos = {0, 0};
    engine::RectTransform* rect = node ? node->GetRect() : nullptr;
    if (!rect) return false;
    // The outermost canvas above the node maps its canvas units to the screen.
    engine::Canvas* canvas = nullptr;
    for (const engine::Node* n = node; n; n = n->GetParent())
        if (engine::Canvas* c = n->GetComponent<engine::Canvas>()) canvas = c;
    if (!canvas) return false;
    pos = canvas->CanvasToScreen(rect->GetWorldRect().Center());
    return true;
}

float AutoPlayer::Age() const { return Now() - m_fScreenSince; }

void AutoPlayer::Step() {
    // The player it stands in for never rests: its waits and settle checks count frames.
    engine::Time::RequestNextFrame();
    // A tap is held for a moment, then lifted, whatever the screen shows meanwhile.
    if (m_bTapPending) {
        if (m_options.m_bDriveInput && Now() - m_fLastTapTime < TAP_HOLD_TIME / m_options.m_fSpeed) return;
        Queue(engine::InputState::ScriptKind::Up, m_posTap);
        m_bTapPending = false;
        m_fLastTapTime = Now();
        return;
    }

    const SCREEN screen = DetectScreen();
    if (screen != m_screen) {
        OnScreenChanged(m_screen, screen);
        m_screen = screen;
        m_fScreenSince = Now();
        m_nodeSettle = nullptr;
        m_nSettleFrames = 0;
        m_bScreenShot = false;
    }
    switch (screen) {
        case SCREEN::TITLE:
            OnTitle();
            break;
        case SCREEN::STAGE:
            OnStage();
            break;
        case SCREEN::PICTURE:
            OnPicture();
            break;
        case SCREEN::BOARD:
            if (DlgCubeArray* board = LiveDialog<DlgCubeArray>()) OnBoard(*board);
            break;
        case SCREEN::END_SCREEN:
            OnEndScreen();
            break;
        case SCREEN::AD:
            OnAd();
            break;
        case SCREEN::OTHER:
        case SCREEN::NONE:
        case SCREEN::END:
            break;
    }
}

void AutoPlayer::OnScreenChanged(SCREEN from, SCREEN to) {
    engine::EngineLog::Log(std::string("AutoPlayer: ") + ScreenName(from) + " -> " + ScreenName(to));
    if (from == SCREEN::BOARD) {
        // A finger still on the board when the round ends (or a dialog comes up) is lifted, and the
        // plan is made again from the board when it is back.
        if (m_dragPhase != DRAG_PHASE::IDLE && m_dragPhase != DRAG_PHASE::RELEASED && m_options.m_bDriveInput)
            Queue(engine::InputState::ScriptKind::Up, m_posFinger);
        m_dragPhase = DRAG_PHASE::IDLE;
        m_listPlan.clear();
        m_nPlanIndex = 0;
    }
    if (to == SCREEN::BOARD && from != SCREEN::AD && from != SCREEN::OTHER) {
        // A new round (or the same board with a fresh countdown after a loss).
        m_listPlan.clear();
        m_nPlanIndex = 0;
        m_dragPhase = DRAG_PHASE::IDLE;
        m_bBoardShot = false;
        m_bMidDragShot = false;
        m_nRoundDrags = 0;
        m_nRoundResolves = 0;
        m_nIdleDrags = 0;
        m_bRoundGivenUp = false;
        m_bRoundRecorded = false;
    }
}

bool AutoPlayer::IsSettled(const engine::Node* node, float fMinAge) {
    engine::Vec2 pos;
    if (!ScreenPointOf(node, pos)) {
        m_nodeSettle = nullptr;
        m_nSettleFrames = 0;
        return false;
    }
    if (node != m_nodeSettle || std::fabs(pos.x - m_posSettle.x) > SETTLE_TOLERANCE ||
        std::fabs(pos.y - m_posSettle.y) > SETTLE_TOLERANCE) {
        m_nodeSettle = node;
        m_posSettle = pos;
        m_nSettleFrames = 0;
        return false;
    }
    ++m_nSettleFrames;
    return m_nSettleFrames >= SETTLE_FRAMES && Age() >= fMinAge &&
           Now() - m_fLastTapTime >= TAP_GAP_TIME / m_options.m_fSpeed;
}

bool AutoPlayer::TapWhenSettled(const engine::Node* node) {
    if (!m_options.m_bDriveInput) return false;
    if (!IsSettled(node, std::max(MIN_LOOK_TIME, LOOK_TIME / m_options.m_fSpeed))) return false;
    Queue(engine::InputState::ScriptKind::Down, m_posSettle);
    m_posTap = m_posSettle;
    m_bTapPending = true;
    m_fLastTapTime = Now();
    m_nodeSettle = nullptr;
    m_nSettleFrames = 0;
    return true;
}

// ---- [Screens] --------------------------------------------------------------------------------

void AutoPlayer::OnTitle() {
    DlgMainMenu* title = LiveDialog<DlgMainMenu>();
    if (!title || m_bDone) return;
    engine::Node* prompt = FindIn(title, "StartText");
    engine::Node* target = prompt ? prompt : title->GetNode();
    if (!m_bScreenShot && IsSettled(target, std::max(MIN_LOOK_TIME, LOOK_TIME / m_options.m_fSpeed))) {
        SaveFrame("title");
        m_bScreenShot = true;
    }
    if (m_bScreenShot) TapWhenSettled(target);
}

void AutoPlayer::OnStage() {
    DlgSelectStage* stage = LiveDialog<DlgSelectStage>();
    if (!stage || m_bDone) return;
    if (!m_options.m_bDriveInput) {
        if (!m_bScreenShot && IsSettled(FindIn(stage, "Panel"), LOOK_TIME)) {
            SaveFrame("stage");
            m_bScreenShot = true;
        }
        return;
    }
    engine::Node* toggle = FindIn(stage, "Panel/Sizes/Stage" + std::to_string(m_options.m_nGridSize));
    // Start takes a size never chosen as the smallest one.
    const bool bChosen =
        IsToggleOn(toggle) && std::clamp(stage->m_nStage, MIN_GRID_SIZE, MAX_GRID_SIZE) == m_options.m_nGridSize;
    if (!bChosen) {
        TapWhenSettled(toggle);
        return;
    }
    engine::Node* start = FindIn(stage, "Panel/Start");
    if (!m_bScreenShot) {
        // The chosen size shows its check mark on the frame written.
        if (IsSettled(start, 0)) {
            SaveFrame("stage");
            m_bScreenShot = true;
        }
        return;
    }
    TapWhenSettled(start);
}

void AutoPlayer::OnPicture() {
    DlgSelectImage* pictures = LiveDialog<DlgSelectImage>();
    if (!pictures || m_bDone) return;
    engine::Node* list = FindIn(pictures, "Panel/List");
    if (!m_options.m_bDriveInput) {
        if (!m_bScreenShot && IsSettled(list, LOOK_TIME)) {
            SaveFrame("picture");
            m_bScreenShot = true;
        }
        return;
    }
    engine::Node* item =
        list && m_options.m_nPicture < list->GetChildCount() ? list->GetChild(m_options.m_nPicture) : nullptr;
    if (!IsToggleOn(item) || pictures->m_nImageIndex != m_options.m_nPicture) {
        TapWhenSettled(item);
        return;
    }
    engine::Node* start = FindIn(pictures, "Panel/Start");
    if (!m_bScreenShot) {
        if (IsSettled(start, 0)) {
            SaveFrame("picture");
            m_bScreenShot = true;
        }
        return;
    }
    TapWhenSettled(start);
}

void AutoPlayer::OnEndScreen() {
    DlgGameEndShow* end = LiveDialog<DlgGameEndShow>();
    if (!end) return;
    if (!m_bRoundRecorded) {
        m_bRoundRecorded = true;
        RoundRecord record;
        if (DlgCubeArray* board = LiveDialog<DlgCubeArray>()) {
            record.m_nGridSize = board->GetGridSize();
            record.m_fTimeTotal = board->GetTimeTotal();
            record.m_fTimeUsed = board->GetTimeTotal() - board->GetTimeLeft();
        }
        record.m_bSuccess = GlobalData::bSuccess;
        record.m_nScore = GlobalData::Score;
        record.m_nDrags = m_nRoundDrags;
        record.m_nResolves = m_nRoundResolves;
        m_listRound.push_back(record);
        char line[200];
        std::snprintf(line, sizeof line, "AutoPlayer: %d x %d %s in %.1f s with %d drags (%d re-solved), score %d",
                      record.m_nGridSize, record.m_nGridSize, record.m_bSuccess ? "won" : "lost", record.m_fTimeUsed,
                      record.m_nDrags, record.m_nResolves, record.m_nScore);
        engine::EngineLog::Log(line);
        if (m_onRound) m_onRound(static_cast<int>(m_listRound.size()), record);
    }
    // The interstitial comes a moment after the end screen; the end screen is written without it.
    const float fWait = std::max(END_SCREEN_WAIT, LOOK_TIME / m_options.m_fSpeed);
    if (Age() < fWait || (m_fAdClosedTime >= 0 && Now() - m_fAdClosedTime < MIN_LOOK_TIME)) return;
    engine::Node* cont = FindIn(end, "Panel/Continue");
    if (!m_bScreenShot) {
        if (IsSettled(cont, 0)) {
            SaveFrame("end-" + SizeName(m_listRound.empty() ? 0 : m_listRound.back().m_nGridSize));
            m_bScreenShot = true;
        }
        return;
    }
    if (m_bDone) return;
    if (static_cast<int32_t>(m_listRound.size()) >= m_options.m_nRounds) {
        m_bDone = true;
        engine::EngineLog::Log("AutoPlayer: done after " + std::to_string(m_listRound.size()) + " rounds");
        if (m_options.m_bQuitWhenDone) engine::Platform::RequestQuit(0);
        return;
    }
    TapWhenSettled(cont);
}

void AutoPlayer::OnAd() {
    engine::Node* overlay = AdOverlay();
    engine::Node* close = overlay ? overlay->Find("Close") : nullptr;
    if (!close) return;
    if (TapWhenSettled(close)) m_fAdClosedTime = Now();
}

// ---- [Board] ----------------------------------------------------------------------------------

void AutoPlayer::OnBoard(DlgCubeArray& board) {
    if (!m_options.m_bDriveInput) {
        if (!m_bBoardShot &&
            IsSettled(board.GetCubeParent() ? board.GetCubeParent()->GetNode() : nullptr, BOARD_LOOK_TIME)) {
            SaveFrame("board-" + SizeName(board.GetGridSize()));
            m_bBoardShot = true;
        }
        return;
    }
    if (m_dragPhase != DRAG_PHASE::IDLE) {
        StepDrag(board);
        return;
    }
    if (m_bRoundGivenUp) return;
    // The first look at the board: it has come to rest and is written once.
    if (!m_bBoardShot) {
        engine::RectTransform* parent = board.GetCubeParent();
        if (board.IsAligning() || !IsSettled(parent ? parent->GetNode() : nullptr,
                                             std::max(MIN_LOOK_TIME, BOARD_LOOK_TIME / m_options.m_fSpeed)))
            return;
        SaveFrame("board-" + SizeName(board.GetGridSize()));
        m_bBoardShot = true;
    }
    if (board.IsAligning() || board.IsCubeSelected()) return;

    const BoardLogic::Board now = board.GetBoard();
    if (now.IsSolved()) return;  // the board ends the round itself
    // The board is read before every drag: a line that snapped elsewhere, a drag that did not take
    // or a board changed by anything else means solving again from what is there.
    if (!m_listPlan.empty() && now != m_boardPlan) {
        ++m_nRoundResolves;
        m_listPlan.clear();
        m_nPlanIndex = 0;
    }
    if (m_nPlanIndex >= m_listPlan.size()) {
        // Solved off the main thread, so that a frame never waits for it; a headless run waits, so
        // that its frames are the same on any machine.
        if (!board.IsSolvePending() && !board.RequestSolve()) return;
        const engine::Engine* pEngine = engine::Engine::Get();
        const std::optional<SolveResult> result = board.TakeSolve(pEngine && pEngine->IsHeadless());
        if (!result) return;  // still worked out, or dropped as the board changed: asked again
        if (!result->IsSolved() || result->m_listMove.empty()) {
            engine::EngineLog::Error("AutoPlayer: the board cannot be solved, giving up the round");
            m_bRoundGivenUp = true;
            return;
        }
        m_listPlan = result->m_listMove;
        m_nPlanIndex = 0;
    }
    if (!PlanDrag(board, m_listPlan[m_nPlanIndex], m_drag)) {
        engine::EngineLog::Error("AutoPlayer: no drag fits the move, giving up the round");
        m_bRoundGivenUp = true;
        return;
    }
    m_drag.m_boardBefore = now;
    m_boardPlan = now;
    Solver::ApplyMove(m_boardPlan, m_drag.m_move);
    m_dragPhase = DRAG_PHASE::DOWN;
    StepDrag(board);
}

void AutoPlayer::AfterRelease(DlgCubeArray& board) {
    ++m_nPlanIndex;
    // A drag that changes nothing again and again means the drags do not reach the board.
    m_nIdleDrags = board.GetBoard() == m_drag.m_boardBefore ? m_nIdleDrags + 1 : 0;
    if (m_nIdleDrags >= MAX_IDLE_DRAGS) {
        engine::EngineLog::Error("AutoPlayer: the board does not follow the drags, giving up the round");
        m_bRoundGivenUp = true;
    }
}

// ---- [Drag] -----------------------------------------------------------------------------------

float AutoPlayer::HoldTime() const { return DRAG_HOLD_TIME / m_options.m_fSpeed; }
float AutoPlayer::TravelTime(int32_t nCells) const {
    return (DRAG_TRAVEL_BASE + DRAG_TRAVEL_PER_CELL * static_cast<float>(nCells)) / m_options.m_fSpeed;
}
float AutoPlayer::StillTime() const { return DRAG_STILL_TIME / m_options.m_fSpeed; }
float AutoPlayer::AfterTime() const { return Cube::ALIGN_TIME + DRAG_AFTER_TIME / m_options.m_fSpeed; }

bool AutoPlayer::PlanDrag(DlgCubeArray& board, const LineMove& move, DragPlan& plan) const {
    const int32_t n = board.GetGridSize();
    const int32_t k = move.m_nAmount;
    if (n <= 0 || k == 0 || std::abs(k) >= n || move.m_nIndex < 0 || move.m_nIndex >= n) return false;
    // The finger starts on a tile of the line and ends on the cell k further, both inside the board
    // (a finger that leaves the tiles ends the drag), as near the middle as the move allows.
    const int32_t nFirst = k > 0 ? 0 : -k;
    const int32_t nLast = k > 0 ? n - 1 - k : n - 1;
    const int32_t nStart = (nFirst + nLast) / 2;
    const int32_t nEnd = nStart + k;
    Cube* from = move.m_bRow ? board.GetCube(move.m_nIndex, nStart) : board.GetCube(nStart, move.m_nIndex);
    Cube* to = move.m_bRow ? board.GetCube(move.m_nIndex, nEnd) : board.GetCube(nEnd, move.m_nIndex);
    if (!from || !to) return false;
    plan.m_move = move;
    // Cell centres in screen pixels: the distance covers the canvas scale and any scale of the board.
    return ScreenPointOf(from->GetNode(), plan.m_posFrom) && ScreenPointOf(to->GetNode(), plan.m_posTo);
}

void AutoPlayer::StepDrag(DlgCubeArray& board) {
    using Kind = engine::InputState::ScriptKind;
    const float t = Now() - m_fPhaseStart;
    ++m_nPhaseFrames;
    auto next = [this](DRAG_PHASE phase) {
        m_dragPhase = phase;
        m_fPhaseStart = Now();
        m_nPhaseFrames = 0;
    };
    const engine::Vec2 d = m_drag.m_posTo - m_drag.m_posFrom;
    const float fLength = d.Length();
    switch (m_dragPhase) {
        case DRAG_PHASE::DOWN:
            m_posFinger = m_drag.m_posFrom;
            Queue(Kind::Down, m_posFinger);
            next(DRAG_PHASE::HOLD);
            break;
        case DRAG_PHASE::HOLD:
            if (t < HoldTime() || m_nPhaseFrames < 2) break;
            // Past the dead zone in one move, so that the whole travel reaches the line.
            m_posFinger = m_drag.m_posFrom + d * (std::min(DEAD_ZONE_KICK, fLength) / std::max(fLength, 1.0f));
            Queue(Kind::Move, m_posFinger);
            next(DRAG_PHASE::TRAVEL);
            break;
        case DRAG_PHASE::TRAVEL: {
            const int32_t nCells = std::abs(m_drag.m_move.m_nAmount);
            const float fTravel = TravelTime(nCells);
            // Time sets the pace; a least number of frames keeps each step short at a high speed.
            const float pFrames =
                static_cast<float>(m_nPhaseFrames) / static_cast<float>(MIN_TRAVEL_FRAMES_PER_CELL * nCells + 2);
            const float p = std::min(fTravel > 0 ? t / fTravel : 1.0f, pFrames);
            // The frame shows the finger where the last step put it: written when that is about half a
            // cell along, so the line shows plainly between cells (a line moved by whole cells looks still).
            if (!m_bMidDragShot && fLength > 0) {
                const float fCellPixels = fLength / static_cast<float>(std::abs(m_drag.m_move.m_nAmount));
                const float fCells = (m_posFinger - m_drag.m_posFrom).Length() / fCellPixels;
                const float fFraction = fCells - std::floor(fCells);
                if (fCells > 0.3f && fFraction > 0.3f && fFraction < 0.7f) {
                    SaveFrame("drag-" + SizeName(board.GetGridSize()));
                    m_bMidDragShot = true;
                }
            }
            const float fKick = std::min(DEAD_ZONE_KICK, fLength) / std::max(fLength, 1.0f);
            const engine::Vec2 kick = m_drag.m_posFrom + d * fKick;
            const engine::Vec2 pos = p >= 1.0f ? m_drag.m_posTo : engine::Lerp(kick, m_drag.m_posTo, EaseInOut(p));
            if (pos != m_posFinger) {
                m_posFinger = pos;
                Queue(Kind::Move, m_posFinger);
            }
            if (p >= 1.0f) next(DRAG_PHASE::STILL);
            break;
        }
        case DRAG_PHASE::STILL:
            // Still long enough for the board to forget which way the finger went.
            if (t < StillTime() || m_nPhaseFrames <= STILL_FRAMES) break;
            Queue(Kind::Up, m_posFinger);
            ++m_nRoundDrags;
            ++m_nDragsTotal;
            next(DRAG_PHASE::RELEASED);
            break;
        case DRAG_PHASE::RELEASED:
            if (m_nPhaseFrames < 2 || t < AfterTime() || board.IsAligning() || board.IsCubeSelected()) break;
            m_dragPhase = DRAG_PHASE::IDLE;
            AfterRelease(board);
            break;
        case DRAG_PHASE::IDLE:
        case DRAG_PHASE::END:
            break;
    }
}

// ---- [Frames] ---------------------------------------------------------------------------------

void AutoPlayer::SaveFrame(const std::string& name) {
    if (m_options.m_strFramesOut.empty() || m_bFramesFailed) return;
    std::error_code ec;
    std::filesystem::create_directories(m_options.m_strFramesOut, ec);
    if (ec) {
        engine::EngineLog::Error("AutoPlayer: cannot create the frame folder " + m_options.m_strFramesOut + ": " +
                                 ec.message());
        m_bFramesFailed = true;
        return;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%02d", ++m_nFrameNumber);
    const std::string file = std::string(number) + "-" + name + ".png";
    const std::string path = (std::filesystem::path(m_options.m_strFramesOut) / file).string();
    if (!engine::ScreenCapture::SaveLastFrame(path)) {
        engine::EngineLog::Error("AutoPlayer: cannot write the frame " + path);
        m_bFramesFailed = true;
        return;
    }
    m_listFrame.push_back(file);
}
