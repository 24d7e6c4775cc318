/*
 * Supplies clocks, quantiles and temporary folders for the benchmarks, and drives the game frame
 * by frame through a scripted drag. The constructor brings up engine, start scene and board, and
 * IsReady must be checked before measuring. BeginDrag then fixes the start point, cell pitch and
 * swing that each DragStep uses to queue one move; the caller runs the frame that consumes it. The
 * board is fetched through its Ref at each use and may be null.
 */
#include "BenchGame.h"

#include <time.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/resources/Config.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/app/StartScene.h"
#include "game/board/DlgCubeArray.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/ui/UIManager.h"

namespace bench {

namespace {
constexpr const char* PICTURE = "Textures/Image/Image_1";
double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
}  // namespace

double ThreadCpuNow() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpuNow() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
// Monotonic, so setting the system clock during a run does not distort a difference of two
// readings.
double WallNow() { return Seconds(CLOCK_MONOTONIC); }

// Takes a copy, so sorting leaves the caller's samples in order.
double Quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // Five samples at q = 0.5 give ceil(2.5) = rank 3, index 2; four give rank 2, the lower of the
    // middle pair. The clamp lifts rank 0, from q = 0, to the first sample.
    std::size_t rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}
double Median(const std::vector<double>& samples) { return Quantile(samples, 0.5); }

// mkdtemp overwrites the X's in place, hence the writable, terminated buffer. Returns an empty
// string on failure; removing the folder is left to the caller.
std::string MakeTempFolder(const char* stem) {
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

BenchGame::BenchGame(int n, const std::string& dataFolder, const engine::EngineConfig& config) : m_nGrid(n) {
    engine::Platform::SetDataFolder(dataFolder);
    engine::Platform::SetLanguageTag("en");
    engine::Platform::ClearQuit();
    engine::Config::Load();
    m_engine = std::make_unique<engine::Engine>(config);
    // Leaves m_board empty; IsReady then reports false.
    if (!m_engine->IsReady()) return;
    // The seed depends on n alone, so runs of the same size start from the same random state.
    engine::Random::Seed(20240611u + static_cast<uint32_t>(n));
    VarnelUI::UIManager::Instance().Reset();
    StartScene::Build(m_engine->GetScene());
    Step(30);
    auto& ui = VarnelUI::UIManager::Instance();
    ui.CloseDlg<DlgMainMenu>();
    if (n <= 0) return;
    m_board = engine::Ref<DlgCubeArray>(ui.OpenDialog<DlgCubeArray>());
    if (DlgCubeArray* board = m_board.Get()) board->StartGame(PICTURE, n);
    Step(90);  // the dialog's opening motion settles
}

// The dialogs are reset while the engine still exists; it is shut down and freed after them.
BenchGame::~BenchGame() {
    VarnelUI::UIManager::Instance().Reset();
    if (m_engine) m_engine->Shutdown();
    m_engine.reset();
}

// With n <= 0 no board was opened, so the engine alone decides.
bool BenchGame::IsReady() const {
    return m_engine && m_engine->IsReady() && (m_nGrid <= 0 || (m_board.Get() && m_board.Get()->IsPlaying()));
}

void BenchGame::Step(int frames) {
    for (int i = 0; i < frames; ++i) m_engine->RunFrame();
}

// Pure arithmetic from the parent's corner, so fractions and cells off the board work too: column
// 3 is 3.5 scaled cell widths in. Without a board, canvas or cube parent it returns a default
// point.
engine::Vec2 BenchGame::CellOnScreen(float row, float col) const {
    DlgCubeArray* board = m_board.Get();
    engine::Canvas* canvas = VarnelUI::UIManager::Instance().GetMainCanvas();
    if (!board || !canvas || !board->GetCubeParent()) return {};
    engine::RectTransform* cubes = board->GetCubeParent();
    const engine::Rect world = cubes->GetWorldRect();
    const engine::Vec2 scale = cubes->GetWorldScale();
    const float w = board->GetCubeWidth();
    return canvas->CanvasToScreen({world.x + (col + 0.5f) * w * scale.x, world.y + (row + 0.5f) * w * scale.y});
}

void BenchGame::BeginDrag() {
    const float mid = static_cast<float>(m_nGrid / 2);
    m_posStart = CellOnScreen(mid, mid);
    m_fCellPixels = CellOnScreen(mid, mid + 1).x - m_posStart.x;
    // 1.5 cells either side, less where the board ends sooner: the finger never leaves the tiles.
    const float room = std::min(mid + 0.5f, static_cast<float>(m_nGrid) - mid - 0.5f) - 0.25f;
    // For n = 8, mid is 4 and room is min(4.5, 3.5) - 0.25 = 3.25, so the swing is 1.5; for n = 3
    // it is 1.25.
    m_fSwing = std::min(1.5f, room);
    engine::InputState::Get().Enqueue({engine::InputState::ScriptKind::Down, m_posStart});
    // Runs a frame on the press alone, before any move is queued.
    Step(1);
    m_nDragFrame = 0;
}

void BenchGame::DragStep() {
    constexpr int PERIOD = 60;
    const int phase = m_nDragFrame++ % PERIOD;
    // A triangle wave: -1 at phase 0, 0 at 15, 1 at 30, 0 again at 45. The first step therefore
    // jumps to the left end of the swing.
    const float tri = phase < PERIOD / 2 ? phase / (PERIOD / 4.0f) - 1.0f : 3.0f - phase / (PERIOD / 4.0f);
    const engine::Vec2 pos{m_posStart.x + m_fSwing * m_fCellPixels * tri, m_posStart.y};
    engine::InputState::Get().Enqueue({engine::InputState::ScriptKind::Move, pos});
}

bool BenchGame::IsHoldingDrag() const {
    DlgCubeArray* board = m_board.Get();
    return board && board->IsCubeSelected() && board->IsPlaying();
}

}  // namespace bench
