// The performance runner: five figures, each next to a reference measured in the same run on the
// same machine, so that a slow or noisy machine does not mislead.
//
//   frame_cost_ratio       CPU time of one frame (update and render, headless backend, 720 x 1280)
//                          while a row of the board is dragged to and fro without letting go, over the
//                          CPU time of one bare full-screen texture copy on the same kind of renderer;
//                          median and 99th percentile, for every N from 3 to 8 (the figure is N = 8)
//   drag_allocs_per_frame  calls of the global operator new per frame in that drag at N = 8, after
//                          a warm-up
//   startup_ratio          wall time of `tilvana --headless --frames 1` (start to the first presented
//                          title frame, and exit) over a bare SDL program that opens a window of the
//                          same size and presents one frame (bare_sdl_frame, dummy video driver);
//                          medians of several runs, interleaved
//   capture_png_ratio      the end-of-round capture of the 8 x 8 board (render to a target, read back,
//                          encode, write the PNG) over IMG_SavePNG writing the same pixels
//   peak_rss_8x8           peak resident memory of `tilvana --headless --autoplay --autoplay-size 8`
//                          playing one whole round (wait4's ru_maxrss)
//
// It ends with one line per figure: `figure <name> <value> <unit> goal <goal>`.
// Usage: perf_runner_bench [--quick] [--tilvana PATH] [--bare PATH] [--drag-only N]
//   --drag-only N runs the drag on an N x N board alone (for a profiler).
//   TILVANA_TRACE_ALLOCS=K prints the stacks of the first K allocations counted in the drag;
//   TILVANA_PERF_ECHO=1 lets the engine log reach stderr.
//
// Index
//   [Counting]   the replaced global operator new
//   [Stats]      medians and percentiles, clocks
//   [Game]       an engine with the start scene and a board, and the drag that runs on it
//   [Frame]      frame cost per N, the bare texture copy, allocations per frame
//   [Capture]    the end-of-round capture against IMG_SavePNG
//   [Processes]  start-up and peak memory, measured on child processes
//   [Main]
#include <SDL.h>
#include <SDL_image.h>
#include <execinfo.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "engine/resources/Config.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/app/StartScene.h"
#include "game/board/DlgCubeArray.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/platform/ScreenShot.h"
#include "game/ui/UIManager.h"

// ---- [Counting] -----------------------------------------------------------------------------------

namespace {
std::atomic<bool> g_bCounting{false};
std::atomic<uint64_t> g_nAllocs{0};
std::atomic<int> g_nTraceLeft{0};

void CountAllocation() {
    if (!g_bCounting.load(std::memory_order_relaxed)) return;
    g_nAllocs.fetch_add(1, std::memory_order_relaxed);
    if (g_nTraceLeft.load(std::memory_order_relaxed) > 0) {
        g_nTraceLeft.fetch_sub(1);
        g_bCounting = false;  // backtrace itself must not be counted
        void* frames[24];
        int n = backtrace(frames, 24);
        static const char HEADER[] = "---- allocation in the drag:\n";
        (void)!write(2, HEADER, sizeof(HEADER) - 1);
        backtrace_symbols_fd(frames, n, 2);
        g_bCounting = true;
    }
}

void* Allocate(std::size_t size) {
    CountAllocation();
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    CountAllocation();
    void* p = nullptr;
    std::size_t a = std::max(static_cast<std::size_t>(align), sizeof(void*));
    return posix_memalign(&p, a, size ? size : 1) == 0 ? p : nullptr;
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = AllocateAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = AllocateAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// ---- [Stats] --------------------------------------------------------------------------------------

constexpr int WIDTH = 720;
constexpr int HEIGHT = 1280;
constexpr const char* PICTURE = "Textures/Image/Image_1";

double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
double CpuNow() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }
double WallNow() { return Seconds(CLOCK_MONOTONIC); }

// The q-quantile (0..1) by nearest rank; 0 for no samples.
double Quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    std::size_t rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}
double Median(const std::vector<double>& samples) { return Quantile(samples, 0.5); }

std::string MakeTempFolder(const char* stem) {
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

// ---- [Game] ---------------------------------------------------------------------------------------

// A headless engine at 720 x 1280 with the real start scene, the title closed and the board open
// on an N x N round; afterwards a finger held on the middle row moving to and fro.
class Game {
public:
    Game(int n, const std::string& dataFolder) : m_nGrid(n) {
        engine::Platform::SetDataFolder(dataFolder);
        engine::Platform::SetLanguageTag("en");
        engine::Platform::ClearQuit();
        engine::Config::Load();
        engine::EngineConfig config;
        config.headless = true;
        config.headlessWidth = WIDTH;
        config.headlessHeight = HEIGHT;
        m_engine = std::make_unique<engine::Engine>(config);
        if (!m_engine->IsReady()) return;
        engine::Random::Seed(20240611u + static_cast<uint32_t>(n));
        VarnelUI::UIManager::Instance().Reset();
        StartScene::Build(m_engine->GetScene());
        Step(30);
        auto& ui = VarnelUI::UIManager::Instance();
        ui.CloseDlg<DlgMainMenu>();
        m_board = engine::Ref<DlgCubeArray>(ui.OpenDialog<DlgCubeArray>());
        if (DlgCubeArray* board = m_board.Get()) board->StartGame(PICTURE, n);
        Step(90);  // the dialog's opening motion settles
    }
    ~Game() {
        VarnelUI::UIManager::Instance().Reset();
        if (m_engine) m_engine->Shutdown();
        m_engine.reset();
    }

    bool IsReady() const { return m_engine && m_engine->IsReady() && m_board.Get() && m_board.Get()->IsPlaying(); }
    engine::Engine& GetEngine() { return *m_engine; }
    DlgCubeArray* GetBoard() const { return m_board.Get(); }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) m_engine->RunFrame();
    }

    // The screen point of the centre of cell (row, col).
    engine::Vec2 CellOnScreen(float row, float col) const {
        DlgCubeArray* board = m_board.Get();
        engine::Canvas* canvas = VarnelUI::UIManager::Instance().GetMainCanvas();
        if (!board || !canvas || !board->GetCubeParent()) return {};
        engine::RectTransform* cubes = board->GetCubeParent();
        const engine::Rect world = cubes->GetWorldRect();
        const engine::Vec2 scale = cubes->GetWorldScale();
        const float w = board->GetCubeWidth();
        return canvas->CanvasToScreen({world.x + (col + 0.5f) * w * scale.x, world.y + (row + 0.5f) * w * scale.y});
    }

    // Puts the finger down on the middle row; DragFrame then moves it and runs one frame.
    void BeginDrag() {
        const float mid = static_cast<float>(m_nGrid / 2);
        m_posStart = CellOnScreen(mid, mid);
        m_fCellPixels = CellOnScreen(mid, mid + 1).x - m_posStart.x;
        // 1.5 cells either side, less where the board ends sooner: the finger never leaves the tiles.
        const float room = std::min(mid + 0.5f, static_cast<float>(m_nGrid) - mid - 0.5f) - 0.25f;
        m_fSwing = std::min(1.5f, room);
        engine::InputState::Get().Enqueue({engine::InputState::ScriptKind::Down, m_posStart});
        Step(1);
        m_nDragFrame = 0;
    }

    // One frame of the drag: the finger up to 1.5 cells either side of where it went down, a to-and-fro
    // of 60 frames, so that tiles keep crossing the edges and their clones keep moving.
    // Returns the CPU seconds of the frame.
    double DragFrame() {
        constexpr int PERIOD = 60;
        const int phase = m_nDragFrame++ % PERIOD;
        const float tri = phase < PERIOD / 2 ? phase / (PERIOD / 4.0f) - 1.0f : 3.0f - phase / (PERIOD / 4.0f);
        const engine::Vec2 pos{m_posStart.x + m_fSwing * m_fCellPixels * tri, m_posStart.y};
        engine::InputState::Get().Enqueue({engine::InputState::ScriptKind::Move, pos});

        const double t0 = CpuNow();
        m_engine->RunFrame();
        const double t = CpuNow() - t0;
        const SDL_Rect damage = engine::DrawList::GetLastDamage();
        m_fDamagePixels += static_cast<double>(damage.w) * damage.h;
        m_nDrawn += engine::DrawList::GetLastDrawnCount();
        m_nCommands += engine::DrawList::GetLastCommandCount();
        m_nFullFrames += engine::DrawList::WasLastFrameFull() ? 1 : 0;
        if (DlgCubeArray* board = m_board.Get(); !board || !board->IsCubeSelected()) ++m_nLetGo;
        ++m_nCounted;
        return t;
    }

    // Since the last call: mean redrawn pixels, draws and recorded commands per frame, full redraws.
    // Frames in which the board did not hold the drag (it let go of the row).
    int GetLetGoCount() const { return m_nLetGo; }
    void TakeDrawStats(double& pixels, double& drawn, double& commands, int& full) {
        const double n = std::max(1, m_nCounted);
        pixels = m_fDamagePixels / n, drawn = m_nDrawn / n, commands = m_nCommands / n, full = m_nFullFrames;
        m_fDamagePixels = 0, m_nDrawn = m_nCommands = m_nFullFrames = m_nCounted = 0;
    }

private:
    float m_fSwing = 1.5f;
    int m_nLetGo = 0;
    double m_fDamagePixels = 0;
    int m_nDrawn = 0, m_nCommands = 0, m_nFullFrames = 0, m_nCounted = 0;
    int m_nGrid;
    std::unique_ptr<engine::Engine> m_engine;
    engine::Ref<DlgCubeArray> m_board;
    engine::Vec2 m_posStart;
    float m_fCellPixels = 0;
    int m_nDragFrame = 0;
};

// ---- [Frame] --------------------------------------------------------------------------------------

// CPU seconds of one SDL_RenderCopy of an opaque 720 x 1280 texture over the whole target, flushed
// by SDL_RenderPresent, on a software renderer drawing into a 720 x 1280 surface (as the headless
// backend's). Median of `count` copies.
double BareCopySeconds(int count) {
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* renderer = screen ? SDL_CreateSoftwareRenderer(screen) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, WIDTH, HEIGHT)
                 : nullptr;
    std::vector<double> samples;
    if (texture) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
            for (int y = 0; y < HEIGHT; ++y) {
                auto* row = reinterpret_cast<uint8_t*>(pixels) + static_cast<std::size_t>(y) * pitch;
                for (int x = 0; x < WIDTH; ++x) {
                    row[x * 4 + 0] = static_cast<uint8_t>(x * 255 / WIDTH);
                    row[x * 4 + 1] = static_cast<uint8_t>(y * 255 / HEIGHT);
                    row[x * 4 + 2] = static_cast<uint8_t>((x ^ y) & 255);
                    row[x * 4 + 3] = 255;
                }
            }
            SDL_UnlockTexture(texture);
        }
        for (int i = 0; i < count + 10; ++i) {
            const double t0 = CpuNow();
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            const double t = CpuNow() - t0;
            if (i >= 10) samples.push_back(t);
        }
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (screen) SDL_FreeSurface(screen);
    return Median(samples);
}

struct DragResult {
    int n = 0;
    bool ok = false;
    double median = 0;
    double p99 = 0;
    uint64_t allocs = 0;
    int frames = 0;
    double damagePixels = 0, drawn = 0, commands = 0;
    int fullFrames = 0;
};

// The to-and-fro drag on an N x N board: `warm` frames, then `frames` measured ones (CPU time, and
// operator new calls when `countAllocs`).
DragResult MeasureDrag(int n, int warm, int frames, bool countAllocs, Game** keep = nullptr,
                       std::unique_ptr<Game>* owner = nullptr) {
    DragResult result;
    result.n = n;
    const std::string folder = MakeTempFolder("tilvana-perf-data");
    auto game = std::make_unique<Game>(n, folder);
    if (!game->IsReady()) {
        std::printf("N=%d: the board did not open\n", n);
        return result;
    }
    game->BeginDrag();
    for (int i = 0; i < warm; ++i) game->DragFrame();
    const int letGoBefore = game->GetLetGoCount();
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(frames));
    game->TakeDrawStats(result.damagePixels, result.drawn, result.commands, result.fullFrames);
    if (countAllocs) {
        if (const char* trace = std::getenv("TILVANA_TRACE_ALLOCS")) g_nTraceLeft = std::atoi(trace);
        g_nAllocs = 0;
        g_bCounting = true;
    }
    for (int i = 0; i < frames; ++i) samples.push_back(game->DragFrame());
    g_bCounting = false;
    g_nTraceLeft = 0;
    game->TakeDrawStats(result.damagePixels, result.drawn, result.commands, result.fullFrames);
    result.allocs = countAllocs ? g_nAllocs.load() : 0;
    result.frames = frames;
    // Still dragging: the finger never let go and the tiles never snapped.
    result.ok = game->GetLetGoCount() == letGoBefore && game->GetBoard() && game->GetBoard()->IsPlaying();
    result.median = Median(samples);
    result.p99 = Quantile(samples, 0.99);
    if (keep && owner) {
        *keep = game.get();
        *owner = std::move(game);
    } else {
        game.reset();
        std::filesystem::remove_all(folder);
    }
    return result;
}

// ---- [Capture] ------------------------------------------------------------------------------------

// The texture's pixels as an RGB24 SDL surface (rows from the top), for IMG_SavePNG.
SDL_Surface* ToRgbSurface(const engine::Texture& texture) {
    const int w = texture.GetWidth(), h = texture.GetHeight();
    SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!rgba) return nullptr;
    for (int row = 0; row < h; ++row) {
        std::memcpy(static_cast<uint8_t*>(rgba->pixels) + static_cast<std::size_t>(row) * rgba->pitch,
                    &texture.GetPixels()[static_cast<std::size_t>(h - 1 - row) * w], static_cast<std::size_t>(w) * 4);
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(rgba);
    return rgb;
}

struct CaptureResult {
    bool ok = false;
    double ours = 0, theirs = 0;
    uintmax_t oursBytes = 0, theirsBytes = 0;
};

// What the board does at the end of a round (camera into a target, read back, encode, write), next
// to IMG_SavePNG writing the same pixels; wall time, medians of `runs`, alternating.
CaptureResult MeasureCapture(Game& game, int runs) {
    CaptureResult result;
    engine::Canvas* canvas = VarnelUI::UIManager::Instance().GetMainCanvas();
    engine::Camera* camera = canvas ? canvas->GetWorldCamera() : nullptr;
    const std::string folder = MakeTempFolder("tilvana-perf-capture");
    if (!camera || !game.GetBoard() || folder.empty()) return result;
    const std::string ours = folder + "/ScreenShot.png", theirs = folder + "/img_savepng.png";
    std::shared_ptr<engine::Texture> reference = ScreenShot::GetScreenShot(camera);
    SDL_Surface* surface = reference ? ToRgbSurface(*reference) : nullptr;
    if (!surface) return result;
    std::vector<double> listOurs, listTheirs;
    bool ok = true;
    for (int i = 0; i < runs + 1; ++i) {
        double t0 = WallNow();
        std::shared_ptr<engine::Texture> shot = ScreenShot::GetScreenShot(camera);
        const std::vector<uint8_t> bytes = shot ? engine::Png::Encode(*shot) : std::vector<uint8_t>{};
        ok = ok && !bytes.empty() && engine::Png::WriteFile(ours, bytes);
        double t1 = WallNow();
        ok = ok && IMG_SavePNG(surface, theirs.c_str()) == 0;
        double t2 = WallNow();
        if (i > 0) {  // the first of each warms caches
            listOurs.push_back(t1 - t0);
            listTheirs.push_back(t2 - t1);
        }
    }
    SDL_FreeSurface(surface);
    result.ok = ok;
    result.ours = Median(listOurs);
    result.theirs = Median(listTheirs);
    std::error_code ec;
    result.oursBytes = std::filesystem::file_size(ours, ec);
    result.theirsBytes = std::filesystem::file_size(theirs, ec);
    std::filesystem::remove_all(folder);
    return result;
}

// ---- [Processes] ----------------------------------------------------------------------------------

struct ChildRun {
    bool ok = false;
    int exitCode = -1;
    double seconds = 0;
    long maxRssKb = 0;
};

// Runs a program with the dummy video and audio drivers, its output thrown away; wall time from
// before the fork to the reaped exit, and the child's peak resident size.
ChildRun RunChild(const std::vector<std::string>& args) {
    ChildRun run;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double t0 = WallNow();
    pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (FILE* devnull = std::fopen("/dev/null", "w")) {
            dup2(fileno(devnull), 1);
            dup2(fileno(devnull), 2);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = WallNow() - t0;
    run.maxRssKb = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.ok = run.exitCode == 0;
    return run;
}

std::string SelfFolder() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

// ---- [Main] ---------------------------------------------------------------------------------------

void PrintFigure(const char* name, bool ok, double value, const char* unit, const char* goal, const char* format) {
    if (!ok) {
        std::printf("figure %s n/a %s goal %s\n", name, unit, goal);
        return;
    }
    std::printf("figure %s ", name);
    std::printf(format, value);
    std::printf(" %s goal %s\n", unit, goal);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    int dragOnly = 0;  // profiling: only the drag on this N x N board
    std::string tilvana = SelfFolder() + "/../tilvana";
    std::string bare = SelfFolder() + "/bare_sdl_frame";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") quick = true;
        else if (a == "--tilvana" && i + 1 < argc) tilvana = argv[++i];
        else if (a == "--bare" && i + 1 < argc) bare = argv[++i];
        else if (a == "--drag-only" && i + 1 < argc) dragOnly = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--quick] [--tilvana PATH] [--bare PATH] [--drag-only N]\n", argv[0]);
            return 2;
        }
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    engine::EngineLog::SetEchoToStderr(std::getenv("TILVANA_PERF_ECHO") != nullptr);
    const int warm = quick ? 120 : 240;
    const int frames = quick ? 300 : 1200;
    if (dragOnly >= 3 && dragOnly <= 8) {
        const DragResult d = MeasureDrag(dragOnly, warm, frames, true);
        std::printf(
            "N=%d%s: median %.3f ms, p99 %.3f ms, %llu operator new calls in %d frames; per frame %.0f pixels "
            "redrawn, %.1f of %.1f draws, %d full redraws\n",
            d.n, d.ok ? "" : " (the drag did not hold)", d.median * 1e3, d.p99 * 1e3,
            static_cast<unsigned long long>(d.allocs), d.frames, d.damagePixels, d.drawn, d.commands, d.fullFrames);
        return d.ok ? 0 : 1;
    }

    // 1 and 2: frame cost per N, allocations at N = 8; the capture uses the 8 x 8 board afterwards.
    SDL_Init(SDL_INIT_VIDEO);  // the bare copy's renderer outside any engine
    const double copyBefore = BareCopySeconds(200);
    SDL_Quit();
    std::vector<DragResult> drags;
    Game* game8 = nullptr;
    std::unique_ptr<Game> owner8;
    for (int n = 3; n <= 8; ++n)
        drags.push_back(n == 8 ? MeasureDrag(n, warm, frames, true, &game8, &owner8)
                               : MeasureDrag(n, warm, frames, false));
    CaptureResult capture;
    if (game8) capture = MeasureCapture(*game8, quick ? 5 : 11);
    owner8.reset();
    SDL_Init(SDL_INIT_VIDEO);
    const double copyAfter = BareCopySeconds(200);
    SDL_Quit();
    const double copy = std::min(copyBefore, copyAfter) > 0 ? (copyBefore + copyAfter) / 2 : 0;

    std::printf(
        "reference: one bare full-screen texture copy (720 x 1280 opaque RGBA, SDL software renderer): "
        "%.3f ms before, %.3f ms after, %.3f ms used\n",
        copyBefore * 1e3, copyAfter * 1e3, copy * 1e3);
    std::printf("frame cost while a row is dragged to and fro (%d warm-up frames, %d measured, CPU time):\n", warm,
                frames);
    std::printf(
        "   N   median ms   p99 ms   median ratio   p99 ratio   redrawn px/frame   draws/frame   full redraws\n");
    for (const DragResult& d : drags) {
        if (!d.ok || copy <= 0) {
            std::printf("  %2d   n/a (the drag did not hold)\n", d.n);
            continue;
        }
        std::printf("  %2d   %9.3f   %6.3f   %12.2f   %9.2f   %16.0f   %5.1f of %3.0f   %12d\n", d.n, d.median * 1e3,
                    d.p99 * 1e3, d.median / copy, d.p99 / copy, d.damagePixels, d.drawn, d.commands, d.fullFrames);
    }
    const DragResult& d8 = drags.back();
    std::printf("allocations in the 8 x 8 drag: %llu operator new calls in %d frames\n",
                static_cast<unsigned long long>(d8.allocs), d8.frames);
    if (capture.ok) {
        std::printf("capture of the 8 x 8 board: ours %.2f ms (%ju bytes), IMG_SavePNG %.2f ms (%ju bytes)\n",
                    capture.ours * 1e3, capture.oursBytes, capture.theirs * 1e3, capture.theirsBytes);
    } else {
        std::printf("capture of the 8 x 8 board: failed\n");
    }

    // 3: start-up, interleaved runs of both programs after one unmeasured run of each.
    const std::string startData = MakeTempFolder("tilvana-perf-start");
    const std::vector<std::string> ourArgs{tilvana, "--headless", "--frames", "1", "--data-dir", startData};
    const std::vector<std::string> bareArgs{bare, std::to_string(WIDTH), std::to_string(HEIGHT)};
    std::vector<double> listOurStart, listBareStart;
    bool startOk = RunChild(ourArgs).ok && RunChild(bareArgs).ok;
    const int startRuns = quick ? 5 : 11;
    for (int i = 0; i < startRuns && startOk; ++i) {
        ChildRun ours = RunChild(ourArgs);
        ChildRun theirs = RunChild(bareArgs);
        startOk = ours.ok && theirs.ok;
        listOurStart.push_back(ours.seconds);
        listBareStart.push_back(theirs.seconds);
    }
    std::filesystem::remove_all(startData);
    const double ourStart = Median(listOurStart), bareStart = Median(listBareStart);
    if (startOk) {
        std::printf(
            "start-up to the first presented frame and exit (median of %d): tilvana --headless --frames 1 "
            "%.1f ms, bare_sdl_frame %.1f ms\n",
            startRuns, ourStart * 1e3, bareStart * 1e3);
    } else {
        std::printf("start-up: %s or %s did not run\n", tilvana.c_str(), bare.c_str());
    }

    // 5: a whole 8 x 8 round played by the self-playing mode, in a child process.
    const std::string roundData = MakeTempFolder("tilvana-perf-round");
    const ChildRun round = RunChild({tilvana, "--headless", "--autoplay", "--autoplay-size", "8", "--autoplay-speed",
                                     "20", "--autoplay-quit", "--frames", "200000", "--data-dir", roundData});
    const bool roundPlayed = std::filesystem::exists(roundData + "/ScreenShot.png");
    std::filesystem::remove_all(roundData);
    std::printf(
        "8 x 8 round (tilvana --headless --autoplay --autoplay-size 8 --autoplay-speed 20 --autoplay-quit): "
        "exit %d in %.1f s, round %s, peak RSS %.1f MB\n",
        round.exitCode, round.seconds, roundPlayed ? "finished with its capture" : "NOT finished",
        round.maxRssKb / 1024.0);

    std::printf("\n");
    PrintFigure("frame_cost_ratio", d8.ok && copy > 0, copy > 0 ? d8.median / copy : 0, "x", "3", "%.2f");
    PrintFigure("drag_allocs_per_frame", d8.ok && d8.frames > 0,
                d8.frames > 0 ? static_cast<double>(d8.allocs) / d8.frames : 0, "allocs", "0", "%.3f");
    PrintFigure("startup_ratio", startOk && bareStart > 0, bareStart > 0 ? ourStart / bareStart : 0, "x", "2", "%.2f");
    PrintFigure("capture_png_ratio", capture.ok && capture.theirs > 0,
                capture.theirs > 0 ? capture.ours / capture.theirs : 0, "x", "0.4", "%.3f");
    PrintFigure("peak_rss_8x8", round.ok && roundPlayed, round.maxRssKb / 1024.0, "MB", "100", "%.1f");
    return 0;
}
