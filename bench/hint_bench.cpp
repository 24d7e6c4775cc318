// The hint's cost to the frame: the board asks the solver for its next move on a thread of its own,
// so the frames after a hint press (the press, the wait, the arrow drawn) should take no more than the
// frames of a drag, which redraw the board every frame. Headless, frames paced at 60 Hz of wall time
// (as a window's are), at every size: the median over several presses of the slowest frame of the 30
// after a press, beside the median over as many windows of the slowest of 30 frames of a drag. At 4 x 4
// also the time from the round's start until the solver's table, built ahead, is ready, and the
// slowest frame meanwhile.
//
// Ends with one line per figure: `figure <name> <value> <unit> goal <goal>`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "game/board/Solver.h"
#include "support/BenchGame.h"

namespace {

constexpr int PRESSES = 8;
constexpr int FRAMES = 30;
constexpr double FRAME_SECONDS = 1.0 / 60.0;

// The main thread's time of the slowest of `frames` frames, paced at 60 Hz of wall time; with bDrag
// the finger moves in each.
double SlowestFrame(bench::BenchGame& game, int frames, bool bDrag = false) {
    double fSlowest = 0;
    for (int i = 0; i < frames; ++i) {
        if (bDrag) game.DragStep();
        const double fStart = bench::WallNow();
        game.Step(1);
        const double fTook = bench::WallNow() - fStart;
        fSlowest = std::max(fSlowest, fTook);
        if (fTook < FRAME_SECONDS) std::this_thread::sleep_for(std::chrono::duration<double>(FRAME_SECONDS - fTook));
    }
    return fSlowest;
}

}  // namespace

int main() {
    engine::EngineConfig config;
    config.headless = true;
    std::printf("size | slowest frame ms, drag    | slowest frame ms, hint asked | hints shown\n");
    std::printf("-----+---------------------------+------------------------------+------------\n");
    double fWorstRatio = 0, fWorstHint = 0, fWorstPlain = 0;
    double fTableReady = 0, fTableFrame = 0, fPlain4 = 0;
    for (int n = 3; n <= 8; ++n) {
        const std::string folder = bench::MakeTempFolder("tilvana-hint-bench");
        bench::BenchGame game(n, folder, config);
        if (!game.IsReady()) {
            std::printf("hint_bench: the game did not start at %d x %d\n", n, n);
            return 1;
        }
        DlgCubeArray* board = game.GetBoard();
        if (n == 4) {
            // The round builds the 4 x 4 table ahead on a worker: how long until it is ready, frames
            // paced at 60 Hz meanwhile, and the slowest of those frames.
            const double fStart = bench::WallNow();
            while (!Solver::PrepareTablesStep(4, 0) && bench::WallNow() - fStart < 60)
                fTableFrame = std::max(fTableFrame, SlowestFrame(game, 1));
            fTableReady = bench::WallNow() - fStart;
        }
        std::vector<double> listPlain, listHint;
        int nShown = 0;
        for (int k = 0; k < PRESSES; ++k) {
            const int nBefore = board->GetHintCount();
            board->OnBnHint();
            listHint.push_back(SlowestFrame(game, FRAMES));
            nShown += board->GetHintCount() - nBefore;
            SlowestFrame(game, 150);  // the arrow goes
        }
        // The reference: a finger dragging the middle row to and fro (the hints are all asked by now).
        game.BeginDrag();
        for (int k = 0; k < PRESSES; ++k) listPlain.push_back(SlowestFrame(game, FRAMES, true));
        const double fPlain = bench::Median(listPlain) * 1000, fHint = bench::Median(listHint) * 1000;
        std::printf("%dx%d  | %25.2f | %28.2f | %d of %d\n", n, n, fPlain, fHint, nShown, PRESSES);
        if (n == 4) fPlain4 = fPlain;
        if (fHint / fPlain > fWorstRatio) {
            fWorstRatio = fHint / fPlain;
            fWorstHint = fHint;
            fWorstPlain = fPlain;
        }
    }
    std::printf("figure hint_slowest_frame %.2f ms goal 16.7\n", fWorstHint);
    std::printf("figure drag_slowest_frame_reference %.2f ms goal -\n", fWorstPlain);
    std::printf("figure hint_frame_over_drag_frame %.2f x goal -\n", fWorstRatio);
    std::printf("figure solver_4x4_table_ready_after_round_start %.2f s goal - (built ahead on a worker)\n", fTableReady);
    std::printf("figure solver_4x4_table_build_slowest_frame %.2f ms goal 16.7 (4 x 4 drag reference %.2f ms)\n",
                fTableFrame * 1000, fPlain4);
    return 0;
}
