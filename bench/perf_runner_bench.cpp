// The performance runner: five figures, each next to a reference measured in the same run on the
// same machine, so that a slow or noisy machine does not mislead.
//
//   frame_cost_ratio       CPU time of one frame (update and render, headless backend, 720 x 1280)
//                          while a row of the board is dragged to and fro without letting go, over the
//                          CPU time of one bare full-screen texture copy on the same kind of renderer;
//                          median and 99th percentile, for every N from 3 to 8 (the figure is N = 8)
//   drag_allocs_per_frame  heap allocations per frame in that drag at N = 8, after a warm-up, in a
//                          process of its own: malloc, calloc, realloc and the aligned forms,
//                          interposed in this binary, so that SDL's calls are seen as well as ours
//   startup_ratio          wall time of `tilvana --headless --frames 1` (start to the first presented
//                          title frame, and exit) over a bare SDL program that opens a window of the
//                          same size and presents one frame (bare_sdl_frame, dummy video driver);
//                          medians of several runs, interleaved
//   capture_png_ratio      the end-of-round capture of the 8 x 8 board (render to a target, read back,
//                          encode, write the PNG) over libpng writing the same pixels at the same
//                          settings (zlib level 1, the "up" filter); IMG_SavePNG with its defaults and
//                          every file size are printed beside it
//   exit_ms                milliseconds from the quit of a headless game that has played a sound to
//                          its process's end (the reference: the same with the audio device closed)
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
//   [Stats]      medians and percentiles, clocks
//   [Game]       an engine with the start scene and a board, and the drag that runs on it
//   [Frame]      frame cost per N, the bare texture copy, allocations per frame
//   [Capture]    the end-of-round capture against IMG_SavePNG
//   [Processes]  start-up and peak memory, measured on child processes
//   [Main]
#include <SDL.h>
#include <SDL_image.h>
#include <execinfo.h>
#include <png.h>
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

#include "engine/audio/AudioSource.h"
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
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/app/StartScene.h"
#include "game/board/DlgCubeArray.h"
#include "game/core/LogMgr.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/platform/ScreenShot.h"
#include "game/ui/UIManager.h"
#include "support/AllocCount.h"
#include "support/BenchGame.h"
#include "game/app/GameConfig.h"

namespace {

// ---- [Stats] --------------------------------------------------------------------------------------

constexpr int WIDTH = 720;
constexpr int HEIGHT = 1280;
constexpr const char* PICTURE = "Textures/Image/Image_1";

using bench::MakeTempFolder;
using bench::Median;
using bench::Quantile;
double CpuNow() { return bench::ThreadCpuNow(); }
double WallNow() { return bench::WallNow(); }

// ---- [Game] ---------------------------------------------------------------------------------------

// A headless engine at 720 x 1280 with the board open on an N x N round, the finger on the middle
// row; each DragFrame moves it and runs one frame, and the draw list's outcome is summed up.
class Game {
public:
    Game(int n, const std::string& dataFolder) : m_game(n, dataFolder, HeadlessConfig()) {}
    static engine::EngineConfig HeadlessConfig() {
        engine::EngineConfig config = GameConfig::MakeEngineConfig();
        config.headless = true;
        config.headlessWidth = WIDTH;
        config.headlessHeight = HEIGHT;
        return config;
    }

    bool IsReady() const { return m_game.IsReady(); }
    engine::Engine& GetEngine() { return m_game.GetEngine(); }
    DlgCubeArray* GetBoard() const { return m_game.GetBoard(); }
    void BeginDrag() { m_game.BeginDrag(); }

    // One frame of the drag; returns its CPU seconds.
    double DragFrame() {
        m_game.DragStep();
        const double t0 = CpuNow();
        m_game.GetEngine().RunFrame();
        const double t = CpuNow() - t0;
        const SDL_Rect damage = engine::DrawList::GetLastDamage();
        m_fDamagePixels += static_cast<double>(damage.w) * damage.h;
        m_nDrawn += engine::DrawList::GetLastDrawnCount();
        m_nCommands += engine::DrawList::GetLastCommandCount();
        m_nFullFrames += engine::DrawList::WasLastFrameFull() ? 1 : 0;
        if (!m_game.IsHoldingDrag()) ++m_nLetGo;
        ++m_nCounted;
        return t;
    }

    // Frames in which the board did not hold the drag (it let go of the row).
    int GetLetGoCount() const { return m_nLetGo; }
    // Since the last call: mean redrawn pixels, draws and recorded commands per frame, full redraws.
    void TakeDrawStats(double& pixels, double& drawn, double& commands, int& full) {
        const double n = std::max(1, m_nCounted);
        pixels = m_fDamagePixels / n, drawn = m_nDrawn / n, commands = m_nCommands / n, full = m_nFullFrames;
        m_fDamagePixels = 0, m_nDrawn = m_nCommands = m_nFullFrames = m_nCounted = 0;
    }

private:
    bench::BenchGame m_game;
    int m_nLetGo = 0;
    double m_fDamagePixels = 0;
    int m_nDrawn = 0, m_nCommands = 0, m_nFullFrames = 0, m_nCounted = 0;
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
    uint64_t allocs = 0;   // operator new
    uint64_t mallocs = 0;  // malloc-level calls (operator new's included)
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
        const char* trace = std::getenv("TILVANA_TRACE_ALLOCS");
        bench::StartCounting(trace ? std::atoi(trace) : 0);
    }
    for (int i = 0; i < frames; ++i) samples.push_back(game->DragFrame());
    const bench::AllocCounts counts = bench::StopCounting();
    game->TakeDrawStats(result.damagePixels, result.drawn, result.commands, result.fullFrames);
    result.allocs = countAllocs ? counts.news : 0;
    result.mallocs = countAllocs ? counts.mallocs : 0;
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
    double ours = 0, theirs = 0, same = 0;  // same: libpng at our encoder's settings
    uintmax_t oursBytes = 0, theirsBytes = 0, sameBytes = 0;
};

// libpng writing the surface at the settings of our encoder (zlib level 1, the "up" filter on every
// row): the like-for-like reference. False on failure.
bool SavePngLikeOurs(SDL_Surface* rgb, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_compression_level(png, engine::Png::COMPRESSION_LEVEL);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_IHDR(png, info, static_cast<png_uint_32>(rgb->w), static_cast<png_uint_32>(rgb->h), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        for (int y = 0; y < rgb->h; ++y)
            png_write_row(png, static_cast<png_const_bytep>(rgb->pixels) + static_cast<std::size_t>(y) * rgb->pitch);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && ok;
}

// What the board does at the end of a round (camera into a target, read back, encode, write), next
// to IMG_SavePNG writing the same pixels; wall time, medians of `runs`, alternating.
CaptureResult MeasureCapture(Game& game, int runs) {
    CaptureResult result;
    engine::Canvas* canvas = VarnelUI::UIManager::Instance().GetMainCanvas();
    engine::Camera* camera = canvas ? canvas->GetWorldCamera() : nullptr;
    const std::string folder = MakeTempFolder("tilvana-perf-capture");
    if (!camera || !game.GetBoard() || folder.empty()) return result;
    const std::string ours = folder + "/ScreenShot.png", theirs = folder + "/img_savepng.png";
    const std::string same = folder + "/libpng_level1_up.png";
    std::shared_ptr<engine::Texture> reference = ScreenShot::GetScreenShot(camera);
    SDL_Surface* surface = reference ? ToRgbSurface(*reference) : nullptr;
    if (!surface) return result;
    std::vector<double> listOurs, listTheirs, listSame;
    bool ok = true;
    for (int i = 0; i < runs + 1; ++i) {
        double t0 = WallNow();
        std::shared_ptr<engine::Texture> shot = ScreenShot::GetScreenShot(camera);
        const std::vector<uint8_t> bytes = shot ? engine::Png::Encode(*shot) : std::vector<uint8_t>{};
        ok = ok && !bytes.empty() && engine::Png::WriteFile(ours, bytes);
        double t1 = WallNow();
        ok = ok && IMG_SavePNG(surface, theirs.c_str()) == 0;
        double t2 = WallNow();
        ok = ok && SavePngLikeOurs(surface, same);
        double t3 = WallNow();
        if (i > 0) {  // the first of each warms caches
            listOurs.push_back(t1 - t0);
            listTheirs.push_back(t2 - t1);
            listSame.push_back(t3 - t2);
        }
    }
    SDL_FreeSurface(surface);
    result.ok = ok;
    result.ours = Median(listOurs);
    result.theirs = Median(listTheirs);
    result.same = Median(listSame);
    std::error_code ec;
    result.sameBytes = std::filesystem::file_size(same, ec);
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

// The exit child: the real start scene headless with the game's log writer, one sound played, a few
// frames; then it prints the monotonic time at which it quits and ends (engine shut down, the log
// writer's last pass at the process's end, process gone). Its data folder is
// removed by the runner afterwards, outside the measured time. `mode`: 0 closes the audio device,
// 1 leaves it to the system (as the game does), 2 ends the process at the quit with nothing shut
// down (what the system's teardown of the process alone costs).
int ExitChild(int mode) {
    const std::string folder = MakeTempFolder("tilvana-perf-exit");
    std::printf("folder %s\n", folder.c_str());
    engine::EngineConfig config = Game::HeadlessConfig();
    config.processEndsAtShutdown = mode != 0;
    bench::BenchGame game(0, folder, config);
    if (!game.IsReady()) return 1;
    LogMgr::InitInstance();
    auto clip = engine::Resources::LoadAudioClip("SoundEffect/Click");
    engine::Node* node = engine::Node::Create("sound");
    auto* source = node ? node->AddComponent<engine::AudioSource>() : nullptr;
    if (!clip || !source) return 1;
    source->SetClip(clip);
    source->Play();
    game.Step(10);
    std::printf("quit_at %.6f\n", WallNow());
    std::fflush(stdout);
    if (mode == 2) _exit(0);
    return 0;
}

// Milliseconds from the exit child's quit to its reaped end; medians of `runs`.
double MeasureExit(const std::string& self, int mode, int runs) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        FILE* pipe = popen(("exec '" + self + "' --exit-child " + std::to_string(mode)).c_str(), "r");
        if (!pipe) return 0;
        double quitAt = 0;
        char line[512], folder[400] = {};
        while (std::fgets(line, sizeof(line), pipe)) {
            std::sscanf(line, "quit_at %lf", &quitAt);
            std::sscanf(line, "folder %399s", folder);
        }
        const bool ok = pclose(pipe) == 0;
        const double end = WallNow();
        if (*folder) std::filesystem::remove_all(folder);
        if (!ok || quitAt <= 0) return 0;
        samples.push_back((end - quitAt) * 1e3);
    }
    return Median(samples);
}

struct FreshDrag {
    bool ok = false;
    double median = 0, p99 = 0, news = 0, mallocs = 0, frames = 0;
};

// The drag on one size in a child process of this benchmark (--drag-only N), read from its last line.
FreshDrag RunFreshDrag(const std::string& self, int n, bool quick) {
    FreshDrag out;
    const std::string command = "exec '" + self + "' --drag-only " + std::to_string(n) + (quick ? " --quick" : "");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe)) {
        double median = 0, p99 = 0, news = 0, mallocs = 0, frames = 0;
        if (std::sscanf(line, "fresh median_ms %lf p99_ms %lf news %lf mallocs %lf frames %lf", &median, &p99, &news,
                        &mallocs, &frames) == 5)
            out = {true, median / 1e3, p99 / 1e3, news, mallocs, frames};
    }
    out.ok = pclose(pipe) == 0 && out.ok;
    return out;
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
    if (argc == 3 && std::strcmp(argv[1], "--exit-child") == 0) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        return ExitChild(std::atoi(argv[2]));
    }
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
            "N=%d%s: median %.3f ms, p99 %.3f ms, %llu operator new and %llu malloc-level calls in %d frames; per "
            "frame %.0f pixels redrawn, %.1f of %.1f draws, %d full redraws\n",
            d.n, d.ok ? "" : " (the drag did not hold)", d.median * 1e3, d.p99 * 1e3,
            static_cast<unsigned long long>(d.allocs), static_cast<unsigned long long>(d.mallocs), d.frames,
            d.damagePixels, d.drawn, d.commands, d.fullFrames);
        std::printf("fresh median_ms %.4f p99_ms %.4f news %llu mallocs %llu frames %d\n", d.median * 1e3, d.p99 * 1e3,
                    static_cast<unsigned long long>(d.allocs), static_cast<unsigned long long>(d.mallocs), d.frames);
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
    std::printf("allocations in the 8 x 8 drag after the smaller boards: %llu operator new, %llu malloc-level calls "
                "in %d frames\n",
                static_cast<unsigned long long>(d8.allocs), static_cast<unsigned long long>(d8.mallocs), d8.frames);
    // Each size again in a process of its own: caches warmed by the smaller boards do not help.
    std::printf("each size in a fresh process (--drag-only N):\n   N   median ms   p99 ms   median ratio   p99 ratio"
                "   new/frame   malloc/frame\n");
    std::vector<FreshDrag> fresh;
    for (int n = 3; n <= 8; ++n) {
        fresh.push_back(RunFreshDrag(SelfFolder() + "/perf_runner_bench", n, quick));
        const FreshDrag& f = fresh.back();
        if (!f.ok || copy <= 0) {
            std::printf("  %2d   n/a\n", n);
            continue;
        }
        std::printf("  %2d   %9.3f   %6.3f   %12.2f   %9.2f   %9.3f   %12.3f\n", n, f.median * 1e3, f.p99 * 1e3,
                    f.median / copy, f.p99 / copy, f.news / f.frames, f.mallocs / f.frames);
    }
    const FreshDrag& f8 = fresh.back();
    if (capture.ok) {
        std::printf("capture of the 8 x 8 board: ours %.2f ms (%ju bytes; render, read back, encode, write), libpng at "
                    "the same settings %.2f ms (%ju bytes; encode and write only), IMG_SavePNG with its defaults %.2f "
                    "ms (%ju bytes)\n",
                    capture.ours * 1e3, capture.oursBytes, capture.same * 1e3, capture.sameBytes,
                    capture.theirs * 1e3, capture.theirsBytes);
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

    // Exit: from the quit to the process's end, after a sound has played.
    const std::string self = SelfFolder() + "/perf_runner_bench";
    const int exitRuns = quick ? 3 : 9;
    const double exitLeaving = MeasureExit(self, 1, exitRuns);
    const double exitWaiting = MeasureExit(self, 0, exitRuns);
    const double exitAtOnce = MeasureExit(self, 2, exitRuns);
    std::printf("quit to process end after a sound (median of %d): %.1f ms leaving the audio device to the system, "
                "%.1f ms closing it (Mix_CloseAudio waits for the audio thread), %.1f ms ending the process at the "
                "quit with nothing shut down (the system's teardown of its memory)\n",
                exitRuns, exitLeaving, exitWaiting, exitAtOnce);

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
    PrintFigure("drag_allocs_per_frame", f8.ok && f8.frames > 0, f8.frames > 0 ? f8.mallocs / f8.frames : 0,
                "allocs", "0", "%.3f");
    PrintFigure("startup_ratio", startOk && bareStart > 0, bareStart > 0 ? ourStart / bareStart : 0, "x", "2", "%.2f");
    PrintFigure("exit_ms", exitLeaving > 0, exitLeaving, "ms", "10", "%.1f");
    PrintFigure("capture_png_ratio", capture.ok && capture.same > 0, capture.same > 0 ? capture.ours / capture.same : 0,
                "x", "0.4", "%.3f");
    PrintFigure("peak_rss_8x8", round.ok && roundPlayed, round.maxRssKb / 1024.0, "MB", "100", "%.1f");
    return 0;
}
