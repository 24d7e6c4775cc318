// The self-playing mode: plays the game through the same input path as a finger. After every
// presented frame it looks at what the screen shows (title, stage or picture list, board, end
// screen, house ad) and queues synthesized touches for the next frame: taps on the controls, and
// on the board one drag per solver move, at a pace a person can follow. It can also write the
// screen as PNG at the moments worth looking at (title, stage list, the board before the first
// drag, mid-drag, the end screen).
//
// Index
//   [Options]   size, pace, rounds, picture, frame folder
//   [Driver]    attach to the engine, the per-frame step, the record of finished rounds
//   [Screens]   one handler per screen
//   [Drag]      a solver move as a drag: down, past the dead zone, the full distance, pause, up
//   [Frames]    PNG output at chosen moments
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/board/BoardLogic.h"
#include "game/board/Solver.h"

namespace engine {
class Engine;
class Node;
}  // namespace engine
class DlgCubeArray;

class AutoPlayer {
public:
    // ---- [Options]
    struct Options {
        int32_t m_nGridSize = 3;    // the size toggled on the stage list, 3 to 8
        float m_fSpeed = 1.0f;      // pace factor: 2 plays twice as fast
        int32_t m_nRounds = 1;      // rounds to play; after the last it stays on the end screen
        int32_t m_nPicture = 0;     // picture list entry for sizes 5 to 8 (0 = the random entry)
        bool m_bDriveInput = true;  // false: only watch and write frames
        bool m_bQuitWhenDone = false;
        std::string m_strFramesOut;  // folder for PNG frames; empty = none
    };

    static constexpr int32_t MIN_GRID_SIZE = 3;
    static constexpr int32_t MAX_GRID_SIZE = 8;
    static constexpr float MIN_SPEED = 0.1f;
    static constexpr float MAX_SPEED = 20.0f;
    // The first move of a drag goes this far at once, so the dead zone costs no travel.
    static constexpr float DEAD_ZONE_KICK = BoardLogic::MIN_DRAG_DSTN + 3.0f;
    // Frames of travel per cell at least, however fast the pace.
    static constexpr int32_t MIN_TRAVEL_FRAMES_PER_CELL = 4;
    // Frames without motion before the release, so the board forgets the direction of the motion.
    static constexpr int32_t STILL_FRAMES = 5;
    // Drags in a row that leave the board as it was before giving up on the round.
    static constexpr int32_t MAX_IDLE_DRAGS = 8;

    enum class SCREEN : int32_t {
        NONE = 0,
        TITLE = 1,
        STAGE = 2,
        PICTURE = 3,
        BOARD = 4,
        END_SCREEN = 5,
        AD = 6,
        OTHER = 7,  // a dialog the driver leaves alone (pause menu, exit question)
        END
    };

    // What one finished round looked like when its end screen came up.
    struct RoundRecord {
        int32_t m_nGridSize = 0;
        bool m_bSuccess = false;
        int32_t m_nScore = 0;
        float m_fTimeUsed = 0;   // game-clock seconds of the countdown used
        float m_fTimeTotal = 0;  // the countdown
        int32_t m_nDrags = 0;
        int32_t m_nResolves = 0;  // times the board differed from the plan and was solved again
    };

    explicit AutoPlayer(Options options);
    ~AutoPlayer();
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;

    // Options brought into range, with a warning for each value changed.
    static Options Sanitize(Options options);

    // ---- [Driver]
    // Runs Step after every presented frame of this engine until Detach or destruction.
    void Attach(engine::Engine& engine);
    void Detach();
    // One look at the screen and the input for the next frame.
    void Step();

    // Called when a round's end screen comes up, with the round's number (from 1).
    void SetOnRound(std::function<void(int, const RoundRecord&)> onRound) { m_onRound = std::move(onRound); }

    SCREEN GetScreen() const { return m_screen; }
    const Options& GetOptions() const { return m_options; }
    const std::vector<RoundRecord>& GetRounds() const { return m_listRound; }
    bool IsDone() const { return m_bDone; }
    int32_t GetDragCount() const { return m_nDragsTotal; }
    // Frames written so far, in order (file names only).
    const std::vector<std::string>& GetFramesWritten() const { return m_listFrame; }

    // Which screen is in front now.
    static SCREEN DetectScreen();
    // The screen point (pixels, bottom-left origin) of the centre of a UI node, or false.
    static bool ScreenPointOf(const engine::Node* node, engine::Vec2& pos);

private:
    // ---- [Screens]
    void OnTitle();
    void OnStage();
    void OnPicture();
    void OnBoard(DlgCubeArray& board);
    void OnEndScreen();
    void OnAd();
    void OnScreenChanged(SCREEN from, SCREEN to);

    // Taps the node once it has stayed in place for a few frames; true when the tap went out.
    bool TapWhenSettled(const engine::Node* node);
    // True once the node has not moved for a few frames (and the screen has been up long enough).
    bool IsSettled(const engine::Node* node, float fMinAge);
    float Age() const;

    // ---- [Drag]
    enum class DRAG_PHASE : int32_t { IDLE = 0, DOWN, HOLD, TRAVEL, STILL, RELEASED, END };
    struct DragPlan {
        LineMove m_move;
        engine::Vec2 m_posFrom;
        engine::Vec2 m_posTo;
        BoardLogic::Board m_boardBefore;
    };
    bool PlanDrag(DlgCubeArray& board, const LineMove& move, DragPlan& plan) const;
    void StepDrag(DlgCubeArray& board);
    void AfterRelease(DlgCubeArray& board);
    float HoldTime() const;
    float TravelTime(int32_t nCells) const;
    float StillTime() const;
    float AfterTime() const;

    // ---- [Frames]
    void SaveFrame(const std::string& name);

    Options m_options;
    engine::Engine* m_engine = nullptr;
    int m_nHookId = 0;

    SCREEN m_screen = SCREEN::NONE;
    float m_fScreenSince = 0;
    bool m_bTapPending = false;  // a touch is down and goes up next frame
    engine::Vec2 m_posTap;
    float m_fLastTapTime = -1;
    engine::Vec2 m_posSettle;
    const engine::Node* m_nodeSettle = nullptr;
    int32_t m_nSettleFrames = 0;
    bool m_bScreenShot = false;  // this screen's frame has been written
    float m_fAdClosedTime = -1;

    // The round on the board.
    std::vector<LineMove> m_listPlan;
    size_t m_nPlanIndex = 0;
    BoardLogic::Board m_boardPlan;  // the board the next move of the plan applies to
    DragPlan m_drag;
    DRAG_PHASE m_dragPhase = DRAG_PHASE::IDLE;
    float m_fPhaseStart = 0;
    int32_t m_nPhaseFrames = 0;
    engine::Vec2 m_posFinger;
    bool m_bMidDragShot = false;
    bool m_bBoardShot = false;
    int32_t m_nRoundDrags = 0;
    int32_t m_nRoundResolves = 0;
    int32_t m_nIdleDrags = 0;
    bool m_bRoundGivenUp = false;
    bool m_bRoundRecorded = false;

    std::vector<RoundRecord> m_listRound;
    std::function<void(int, const RoundRecord&)> m_onRound;
    int32_t m_nDragsTotal = 0;
    bool m_bDone = false;
    bool m_bFramesFailed = false;
    int32_t m_nFrameNumber = 0;
    std::vector<std::string> m_listFrame;
};
