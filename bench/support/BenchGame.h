// What the benchmarks share: clocks and quantiles, and a game driven frame by frame (the real start
// scene, the board open on an N x N round, a finger dragging the middle row to and fro).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/platform/Backend.h"
#include "game/board/DlgCubeArray.h"

namespace engine {
class Engine;
}

namespace bench {

double ThreadCpuNow();   // this thread's CPU seconds
double ProcessCpuNow();  // all threads of the process (a software GL driver draws on threads of its own)
double WallNow();
// The q-quantile (0..1) by nearest rank; 0 for no samples.
double Quantile(std::vector<double> samples, double q);
double Median(const std::vector<double>& samples);
std::string MakeTempFolder(const char* stem);

// An engine with the start scene at the given configuration, the title closed and the board open on
// an N x N round of one picture (N = 0: the title closed, nothing else opened).
class BenchGame {
public:
    BenchGame(int n, const std::string& dataFolder, const engine::EngineConfig& config);
    ~BenchGame();
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    bool IsReady() const;
    engine::Engine& GetEngine() { return *m_engine; }
    DlgCubeArray* GetBoard() const { return m_board.Get(); }
    void Step(int frames);
    // The screen point of the centre of cell (row, col).
    engine::Vec2 CellOnScreen(float row, float col) const;
    // Puts the finger down on the middle row; DragStep then moves it (without running a frame).
    void BeginDrag();
    // The finger up to 1.5 cells either side of where it went down, a to-and-fro of 60 frames, so
    // that tiles keep crossing the edges and their clones keep moving. Queues the move only.
    void DragStep();
    // True while the board still holds the row (the finger never let go, the tiles never snapped).
    bool IsHoldingDrag() const;

private:
    int m_nGrid;
    float m_fSwing = 1.5f;
    std::unique_ptr<engine::Engine> m_engine;
    engine::Ref<DlgCubeArray> m_board;
    engine::Vec2 m_posStart;
    float m_fCellPixels = 0;
    int m_nDragFrame = 0;
};

}  // namespace bench
