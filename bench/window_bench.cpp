// The game in a real window (an X server; Xvfb started here when there is no DISPLAY or --xvfb is
// given), each figure beside the bare SDL program (bare_sdl_frame) in the same window size with the
// same renderer, in the same run. Every measurement runs in a fresh child process held to two cores.
//
//   window_drag_cpu_ratio_WxH   process CPU time per frame (all threads: a software GL driver draws
//                               on threads of its own) while a row of the 8 x 8 board is dragged to
//                               and fro, over the bare program copying one full-screen texture per
//                               frame; medians
//   window_drag_wall_ratio_WxH  wall time per frame outside the frame-rate wait, same pair
//   window_drag_wall_p99_ms     the 99th percentile of that wall time at 720 x 1280 (goal: one 60th
//                               of a second)
//   window_idle_cpu_ratio       process CPU per second on the size screen with nothing moving, over
//                               the bare program presenting one frame a second
//   window_startup_ratio        fork to exit of `tilvana --frames 1` (the first presented title frame)
//                               over the bare program presenting one frame, 540 x 960
//   window_peak_rss_ratio       peak resident memory of a self-played 8 x 8 round in the window over
//                               the bare program copying frames with the game's renderer, its window
//                               surface shown SDL's own way (through OpenGL)
//   window_peak_rss_ratio_same_framebuffer   the same over the bare program that also shows its
//                               window surface as the game does (no OpenGL loaded when the game
//                               draws in software)
//
// Both renderers SDL offers here are measured (SDL_RENDER_DRIVER=opengl and =software, game and
// bare alike); the figures are those of the renderer the game chooses by itself, printed first,
// beside the bare program with that renderer and that way of putting the window surface on the
// screen (SDL_FRAMEBUFFER_ACCELERATION=0 when the game chose software drawing for itself).
// "presented": the share of the window the game's presents send to the X server.
// Also printed: the X server's CPU per frame (its share of presenting, not in the process CPU),
// heap allocations per frame (operator new and malloc-level calls, the driver's included), and the
// SDL draw calls per frame.
//
// It ends with one line per figure: `figure <name> <value> <unit> goal <goal>`.
// Usage: window_bench [--quick] [--xvfb] [--bare PATH]
//        window_bench --child-drag W H FRAMES | --child-idle W H SECONDS   (one measurement)
//
// Index
//   [Children]  the game's side of one measurement
//   [Runner]    the X server, child processes, their output
//   [Main]
#include <SDL.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/platform/WindowBackend.h"
#include "engine/render/DrawList.h"
#include "game/app/GameConfig.h"
#include "game/dialogs/DlgSelectStage.h"
#include "game/ui/UIManager.h"
#include "support/AllocCount.h"
#include "support/BenchGame.h"

namespace {

// ---- [Children] -----------------------------------------------------------------------------------

engine::EngineConfig WindowConfig(int width, int height) {
    engine::EngineConfig config = GameConfig::MakeEngineConfig();
    config.windowWidth = width;
    config.windowHeight = height;
    return config;
}

// How a software renderer's window surface reaches the X server: "direct" (shared memory) or
// "texture" (SDL's default: uploaded to an OpenGL texture and drawn each present).
const char* Framebuffer() {
    const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return hint && (*hint == '0' || SDL_strcasecmp(hint, "false") == 0) ? "direct" : "texture";
}

const char* RendererName(engine::Engine& engine) {
    SDL_RendererInfo info{};
    if (!engine.GetRenderer() || SDL_GetRendererInfo(engine.GetRenderer(), &info) != 0) return "none";
    return info.name;
}

engine::WindowBackend* Window(engine::Engine& engine) {
    return dynamic_cast<engine::WindowBackend*>(&engine.GetBackend());
}

double LastWait(engine::Engine& engine) { return Window(engine) ? Window(engine)->GetLastWaitSeconds() : 0; }

int ChildDrag(int width, int height, int frames) {
    const std::string folder = bench::MakeTempFolder("tilvana-window-bench");
    int status = 1;
    {
        bench::BenchGame game(8, folder, WindowConfig(width, height));
        if (game.IsReady()) {
            engine::Engine& engine = game.GetEngine();
            game.BeginDrag();
            for (int i = 0; i < 120; ++i) {
                game.DragStep();
                engine.RunFrame();
            }
            // A lost press leaves a still screen that rests half a second a frame: end at once instead.
            const bool bHeld = game.IsHoldingDrag();
            std::vector<double> cpu, wall;
            double draws = 0, presented = 0;
            bench::StartCounting();
            // A frame's CPU runs from one frame start to the next (a driver may finish its work during
            // the wait); its wall time leaves out the wait.
            double c0 = bench::ProcessCpuNow();
            for (int i = 0; bHeld && i < frames; ++i) {
                if (!game.IsHoldingDrag()) break;
                game.DragStep();
                const double w0 = bench::WallNow();
                engine.RunFrame();
                const double w1 = bench::WallNow(), c1 = bench::ProcessCpuNow();
                wall.push_back(w1 - w0 - LastWait(engine));
                cpu.push_back(c1 - c0);
                c0 = c1;
                draws += engine::DrawList::GetLastSubmitCount();
                if (Window(engine)) presented += static_cast<double>(Window(engine)->GetLastPresentPixels());
            }
            const bench::AllocCounts allocs = bench::StopCounting();
            if (game.IsHoldingDrag() && static_cast<int>(cpu.size()) == frames) {
                std::printf(
                    "renderer %s cpu_ms %.3f wall_ms %.3f wall_p99_ms %.3f news %.2f mallocs %.2f draws %.1f "
                    "presented %.3f framebuffer %s\n",
                    RendererName(engine), bench::Median(cpu) * 1e3, bench::Median(wall) * 1e3,
                    bench::Quantile(wall, 0.99) * 1e3, static_cast<double>(allocs.news) / frames,
                    static_cast<double>(allocs.mallocs) / frames, draws / frames,
                    presented / frames / (static_cast<double>(width) * height), Framebuffer());
                status = 0;
            } else {
                std::fprintf(stderr, "window_bench: the drag did not hold\n");
            }
        } else {
            std::fprintf(stderr, "window_bench: the board did not open\n");
        }
    }
    std::filesystem::remove_all(folder);
    return status;
}

int ChildIdle(int width, int height, double seconds) {
    const std::string folder = bench::MakeTempFolder("tilvana-window-bench");
    int status = 1;
    {
        bench::BenchGame game(0, folder, WindowConfig(width, height));
        if (game.IsReady()) {
            VarnelUI::UIManager::Instance().OpenDialog<DlgSelectStage>();
            game.Step(180);  // the dialog's opening motion settles
            engine::Engine& engine = game.GetEngine();
            const double c0 = bench::ProcessCpuNow(), w0 = bench::WallNow();
            int frames = 0;
            while (bench::WallNow() - w0 < seconds) {
                engine.RunFrame();
                ++frames;
            }
            const double wall = bench::WallNow() - w0;
            std::printf("renderer %s cpu_ms_per_s %.3f frames %d framebuffer %s\n", RendererName(engine),
                        (bench::ProcessCpuNow() - c0) / wall * 1e3, frames, Framebuffer());
            status = 0;
        }
    }
    std::filesystem::remove_all(folder);
    return status;
}

// ---- [Runner] -------------------------------------------------------------------------------------

// Starts a private Xvfb; its display number comes back through a pipe (-displayfd).
pid_t StartXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        if (FILE* devnull = std::fopen("/dev/null", "w")) dup2(fileno(devnull), 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1400x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {};
    const ssize_t n = pid > 0 ? read(fds[0], buffer, sizeof(buffer) - 1) : -1;
    close(fds[0]);
    if (n <= 0) {
        if (pid > 0) kill(pid, SIGTERM);
        return -1;
    }
    setenv("DISPLAY",
           (std::string(":") + std::string(buffer, static_cast<std::size_t>(n) - (buffer[n - 1] == '\n'))).c_str(), 1);
    return pid;
}

// CPU seconds a process has used so far (from /proc), 0 when unknown.
double CpuOfProcess(pid_t pid) {
    if (pid <= 0) return 0;
    FILE* f = std::fopen((std::string("/proc/") + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof(line), f) != nullptr;
    std::fclose(f);
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    if (!close) return 0;
    unsigned long utime = 0, stime = 0;
    // Fields after the command: state, then 10 numbers before utime and stime.
    if (std::sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return 0;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The first two cores this process may run on (a two-core machine), for a child.
void HoldToTwoCores() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &two), ++taken;
    sched_setaffinity(0, sizeof(two), &two);
}

struct Child {
    bool ok = false;
    std::string out;
    double seconds = 0;  // fork to reaped exit
    long maxRssKb = 0;
};

// Runs a child with SDL_RENDER_DRIVER = `renderer` (empty: SDL's and the game's own choice) and,
// when `framebuffer` is "direct", SDL_FRAMEBUFFER_ACCELERATION = 0 (the window surface as the game
// chose it for itself: a bare reference with the game's own renderer puts its frames on the screen
// the same way).
Child RunProcess(const std::vector<std::string>& args, const std::string& renderer,
                 const std::string& framebuffer = "") {
    Child child;
    int fds[2];
    if (pipe(fds) != 0) return child;
    const double t0 = bench::WallNow();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        HoldToTwoCores();
        if (renderer.empty()) unsetenv("SDL_RENDER_DRIVER");
        else setenv("SDL_RENDER_DRIVER", renderer.c_str(), 1);
        if (framebuffer == "direct") setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) child.out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return child;
    child.seconds = bench::WallNow() - t0;
    child.maxRssKb = usage.ru_maxrss;
    child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return child;
}

// Its standard output; empty when it failed.
std::string RunChild(const std::vector<std::string>& args, const std::string& renderer,
                     const std::string& framebuffer = "") {
    Child child = RunProcess(args, renderer, framebuffer);
    return child.ok ? child.out : std::string();
}

// "key value" pairs of a child's line; numbers where they parse.
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> out;
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = line.find_first_of(" \n", at);
        words.push_back(line.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) out[words[i]] = words[i + 1];
    return out;
}
std::string Text(const std::map<std::string, std::string>& fields, const char* key) {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}
double Number(const std::map<std::string, std::string>& fields, const char* key) {
    auto it = fields.find(key);
    return it == fields.end() ? 0 : std::atof(it->second.c_str());
}

std::string SelfPath() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

struct DragPair {
    bool ok = false;
    std::string renderer;
    double cpu = 0, wall = 0, p99 = 0, bareCpu = 0, bareWall = 0, bareP99 = 0;
    double news = 0, mallocs = 0, draws = 0, xCpuGame = 0, xCpuBare = 0, presented = 0;
    std::string framebuffer;
};

DragPair MeasureDrag(const std::string& bare, const std::string& renderer, int width, int height, int frames,
                     pid_t xvfb) {
    DragPair pair;
    const std::string w = std::to_string(width), h = std::to_string(height), f = std::to_string(frames);
    const double x0 = CpuOfProcess(xvfb);
    auto game = Fields(RunChild({SelfPath(), "--child-drag", w, h, f}, renderer));
    if (!game.count("cpu_ms")) {
        std::fprintf(stderr, "window_bench: the %s x %s drag child failed; it runs once more\n", w.c_str(), h.c_str());
        game = Fields(RunChild({SelfPath(), "--child-drag", w, h, f}, renderer));
    }
    const double x1 = CpuOfProcess(xvfb);
    // The reference draws with the renderer the game drew with, its frames reaching the screen the same way.
    const auto reference = Fields(RunChild({bare, w, h, "--copy", f}, Text(game, "renderer"), Text(game, "framebuffer")));
    const double x2 = CpuOfProcess(xvfb);
    pair.ok = game.count("cpu_ms") && reference.count("cpu_ms");
    pair.renderer = game.count("renderer") ? game.at("renderer") : "?";
    pair.framebuffer = Text(game, "framebuffer");
    pair.cpu = Number(game, "cpu_ms"), pair.wall = Number(game, "wall_ms"), pair.p99 = Number(game, "wall_p99_ms");
    pair.news = Number(game, "news"), pair.mallocs = Number(game, "mallocs"), pair.draws = Number(game, "draws");
    pair.presented = Number(game, "presented");
    pair.bareCpu = Number(reference, "cpu_ms"), pair.bareWall = Number(reference, "wall_ms");
    pair.bareP99 = Number(reference, "wall_p99_ms");
    // The X server's CPU over each child's whole run, per measured frame (start-up included: an upper bound).
    pair.xCpuGame = (x1 - x0) / frames * 1e3, pair.xCpuBare = (x2 - x1) / frames * 1e3;
    return pair;
}

void PrintFigure(const char* name, bool ok, double value, const char* unit, const char* goal) {
    if (ok) std::printf("figure %s %.2f %s goal %s\n", name, value, unit, goal);
    else std::printf("figure %s n/a %s goal %s\n", name, unit, goal);
}

}  // namespace

// ---- [Main] ---------------------------------------------------------------------------------------

int main(int argc, char** argv) {
    engine::EngineLog::SetEchoToStderr(std::getenv("TILVANA_PERF_ECHO") != nullptr);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (argc == 5 && std::strcmp(argv[1], "--child-drag") == 0)
        return ChildDrag(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc == 5 && std::strcmp(argv[1], "--child-idle") == 0)
        return ChildIdle(std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]));

    bool quick = false, ownX = std::getenv("DISPLAY") == nullptr;
    std::string bare = std::filesystem::path(SelfPath()).parent_path().string() + "/bare_sdl_frame";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") quick = true;
        else if (a == "--xvfb") ownX = true;
        else if (a == "--bare" && i + 1 < argc) bare = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--quick] [--xvfb] [--bare PATH]\n", argv[0]);
            return 2;
        }
    }
    const pid_t xvfb = ownX ? StartXvfb() : 0;
    if (ownX && xvfb <= 0) {
        std::fprintf(stderr, "window_bench: could not start Xvfb\n");
        return 1;
    }
    std::printf("display %s%s\n", std::getenv("DISPLAY"), ownX ? " (Xvfb started here)" : "");
    const int frames = quick ? 240 : 900;
    const double idleSeconds = quick ? 3 : 6;
    const char* renderers[] = {"", "opengl", "software"};
    const int sizes[2][2] = {{720, 1280}, {540, 960}};

    std::printf("8 x 8 row drag, %d frames per run, two cores; ms per frame (median, p99 of wall):\n", frames);
    std::printf(
        "  renderer            size        game cpu  wall    p99   | bare cpu  wall    p99   | "
        "ratio cpu wall | X cpu game bare | new/frame malloc/frame draws/frame | presented\n");
    std::map<std::string, DragPair> chosen;  // by size, the game's own choice
    for (const char* renderer : renderers) {
        for (const auto& size : sizes) {
            const DragPair d = MeasureDrag(bare, renderer, size[0], size[1], frames, xvfb);
            const std::string label = std::string(*renderer ? renderer : "(own choice)") + " " +
                                      (d.ok ? "= " + d.renderer : std::string("failed"));
            if (!*renderer) chosen[std::to_string(size[0])] = d;
            if (!d.ok) {
                std::printf("  %-19s %4dx%-5d  n/a\n", label.c_str(), size[0], size[1]);
                continue;
            }
            std::printf(
                "  %-19s %4dx%-5d  %6.2f  %6.2f %6.2f | %6.2f  %6.2f %6.2f | %8.2f %5.2f | %6.2f %6.2f | "
                "%9.2f %12.2f %11.1f | %4.1f %% %s\n",
                label.c_str(), size[0], size[1], d.cpu, d.wall, d.p99, d.bareCpu, d.bareWall, d.bareP99,
                d.cpu / d.bareCpu, d.wall / d.bareWall, d.xCpuGame, d.xCpuBare, d.news, d.mallocs, d.draws,
                d.presented * 100, d.framebuffer.c_str());
        }
    }

    std::printf("still size screen, %.0f s per run, two cores; process CPU ms per second:\n", idleSeconds);
    double idleRatio = 0;
    bool idleOk = false;
    for (const char* renderer : renderers) {
        const std::string secs = std::to_string(idleSeconds);
        const auto game = Fields(RunChild({SelfPath(), "--child-idle", "540", "960", secs}, renderer));
        const auto reference =
            Fields(RunChild({bare, "540", "960", "--idle", secs}, Text(game, "renderer"), Text(game, "framebuffer")));
        const double ours = Number(game, "cpu_ms_per_s"), theirs = Number(reference, "cpu_ms_per_s");
        const bool ok = ours > 0 && theirs > 0;
        std::printf(
            "  %-12s = %-9s %-7s game %7.2f (%4.0f frames/s)  bare (one present a second) %6.2f  ratio %.2f\n",
            *renderer ? renderer : "(own choice)", game.count("renderer") ? game.at("renderer").c_str() : "?",
            Text(game, "framebuffer").c_str(), ours, Number(game, "frames") / idleSeconds, theirs, ok ? ours / theirs : 0);
        if (!*renderer) idleOk = ok, idleRatio = ok ? ours / theirs : 0;
    }
    // Start-up: fork to the end of `tilvana --frames 1` (the first presented title frame, and exit)
    // against the bare program presenting one frame; medians, interleaved, after one run of each.
    const std::string tilvana = std::filesystem::path(SelfPath()).parent_path().parent_path().string() + "/tilvana";
    const std::string data = bench::MakeTempFolder("tilvana-window-start");
    const std::vector<std::string> ourStart{tilvana, "--frames", "1", "--data-dir", data};
    const std::vector<std::string> bareStart{bare, "540", "960"};
    std::vector<double> listOurs, listBare;
    bool startOk = RunProcess(ourStart, "").ok && RunProcess(bareStart, "").ok;
    for (int i = 0; i < (quick ? 5 : 11) && startOk; ++i) {
        const Child ours = RunProcess(ourStart, ""), theirs = RunProcess(bareStart, "");
        startOk = ours.ok && theirs.ok;
        listOurs.push_back(ours.seconds);
        listBare.push_back(theirs.seconds);
    }
    const double ourStartup = bench::Median(listOurs), bareStartup = bench::Median(listBare);
    std::printf("start-up in the window, fork to exit after the first presented frame: tilvana %.1f ms, bare %.1f ms\n",
                ourStartup * 1e3, bareStartup * 1e3);
    // Peak memory: a whole self-played 8 x 8 round in the window, against the bare program copying
    // frames with the same renderer.
    const Child round = RunProcess({tilvana, "--autoplay", "--autoplay-size", "8", "--autoplay-speed", "20",
                                    "--autoplay-quit", "--frames", "200000", "--data-dir", data},
                                   "");
    const bool played = round.ok && std::filesystem::exists(data + "/ScreenShot.png");
    std::filesystem::remove_all(data);
    const std::string ourRenderer = chosen["720"].ok ? chosen["720"].renderer : "";
    // The reference of the memory figure is the bare program on SDL's own way to the screen for a
    // software renderer's window (through OpenGL: the bare GL program of the goal); beside it, the
    // bare program putting its surface on the screen as the game does (no OpenGL loaded).
    const Child bareRound = RunProcess({bare, "540", "960", "--copy", "600"}, ourRenderer);
    const std::string ourFramebuffer = chosen["720"].ok ? chosen["720"].framebuffer : "";
    const Child bareLikeUs = RunProcess({bare, "540", "960", "--copy", "600"}, ourRenderer, ourFramebuffer);
    std::printf("peak resident memory: self-played 8 x 8 round in the window %.1f MB (%s), bare program (%s) %.1f MB; "
                "bare program (%s, %s framebuffer, as the game draws) %.1f MB\n",
                round.maxRssKb / 1024.0, played ? "round finished" : "round NOT finished", ourRenderer.c_str(),
                bareRound.maxRssKb / 1024.0, ourRenderer.c_str(), ourFramebuffer.c_str(),
                bareLikeUs.maxRssKb / 1024.0);

    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }

    std::printf("\n");
    for (const auto& size : sizes) {
        const DragPair& d = chosen[std::to_string(size[0])];
        const std::string tag = std::to_string(size[0]) + "x" + std::to_string(size[1]);
        PrintFigure(("window_drag_cpu_ratio_" + tag).c_str(), d.ok, d.ok ? d.cpu / d.bareCpu : 0, "x", "1.5");
        PrintFigure(("window_drag_wall_ratio_" + tag).c_str(), d.ok, d.ok ? d.wall / d.bareWall : 0, "x", "1.5");
    }
    const DragPair& big = chosen["720"];
    PrintFigure("window_drag_wall_p99_ms", big.ok, big.p99, "ms", "16.7");
    PrintFigure("window_idle_cpu_ratio", idleOk, idleRatio, "x", "2");
    PrintFigure("window_startup_ratio", startOk && bareStartup > 0, bareStartup > 0 ? ourStartup / bareStartup : 0, "x",
                "2");
    PrintFigure("window_peak_rss_ratio", played && bareRound.ok && bareRound.maxRssKb > 0,
                bareRound.maxRssKb > 0 ? static_cast<double>(round.maxRssKb) / bareRound.maxRssKb : 0, "x", "1.3");
    PrintFigure("window_peak_rss_ratio_same_framebuffer", played && bareLikeUs.ok && bareLikeUs.maxRssKb > 0,
                bareLikeUs.maxRssKb > 0 ? static_cast<double>(round.maxRssKb) / bareLikeUs.maxRssKb : 0, "x", "-");
    return 0;
}
