// End-of-round capture cost: our PNG encoder plus file write on a 720 x 1280 picture, next to
// SDL_image's IMG_SavePNG saving the same pixels, measured in the same run. Ends with the line
//   figure capture_png_ratio <ours / IMG_SavePNG> x goal 0.4
//
// The picture is a photo from /usr/share/backgrounds (cropped to 9:16 and scaled) when one is
// there, otherwise a synthetic gradient with noise. Usage: png_bench [--photo PATH] [benchmark flags]
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/render/Png.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"

namespace {

// The two constants are exactly 9:16 (720 x 16 = 1280 x 9), and FitPhoto derives its crop from
// them, so changing one alone changes the crop shape too.
constexpr int WIDTH = 720;
constexpr int HEIGHT = 1280;

// Tried in order by main when no --photo path is given; the first one that exists wins.
const char* DEFAULT_PHOTOS[] = {
    "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg",
    "/usr/share/backgrounds/mate/nature/LadyBird.jpg",
    "/usr/share/backgrounds/mate/nature/Garden.jpg",
};

// Set by main before the benchmarks run; they dereference it without a check, so it must never be
// left null.
std::shared_ptr<engine::Texture> g_picture;  // RGB24, like the capture
std::string g_strSource;
std::string g_strFolder;

// Centre crop to 9:16, then bilinear scale to WIDTH x HEIGHT.
std::shared_ptr<engine::Texture> FitPhoto(const engine::Texture& photo) {
    float w = static_cast<float>(photo.GetWidth()), h = static_cast<float>(photo.GetHeight());
    // The largest 9:16 rectangle that fits: a 1920 x 1080 photo gives min(1920, 607.5) = 607.5 by
    // 1080, while a tall 1000 x 4000 one keeps its width and is cut to about 1778 high. The
    // leading float keeps the divisions from truncating.
    float cropW = std::min(w, h * WIDTH / HEIGHT), cropH = cropW * HEIGHT / WIDTH;
    // Left and top margins as fractions of the photo; for 1920 x 1080, u0 = 1312.5 / 2 / 1920,
    // about 0.342, and v0 = 0.
    float u0 = (w - cropW) / 2 / w, v0 = (h - cropH) / 2 / h;
    auto out = engine::Texture::Create(WIDTH, HEIGHT, engine::TextureFormat::RGB24);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            // The half-pixel offset samples at the centre of each output pixel, so u and v stay
            // inside the crop at both ends.
            float u = u0 + (x + 0.5f) / WIDTH * cropW / w, v = v0 + (y + 0.5f) / HEIGHT * cropH / h;
            out->SetPixel(x, y, engine::Color32::From(photo.GetPixelBilinear(u, v)));
        }
    }
    return out;
}

std::shared_ptr<engine::Texture> SyntheticPicture() {
    auto out = engine::Texture::Create(WIDTH, HEIGHT, engine::TextureFormat::RGB24);
    // The fixed seed repeats the same noise on every run with the same standard library, so
    // timings and file sizes can be compared between runs.
    std::mt19937 rng(12345);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            float fx = static_cast<float>(x) / WIDTH, fy = static_cast<float>(y) / HEIGHT;
            float r = 40 + 180 * fx + 25 * std::sin(fy * 17.0f) + noise(rng);
            float g = 90 + 120 * fy + 20 * std::cos(fx * 11.0f + fy * 5.0f) + noise(rng);
            float b = 160 - 100 * fx * fy + noise(rng);
            // Clamped before the cast because converting an out-of-range float to uint8_t is
            // undefined; red reaches up to 245 before noise, so a noise value above 10 would
            // overflow.
            auto q = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
            out->SetPixel(x, y, {q(r), q(g), q(b), 255});
        }
    }
    return out;
}

// The texture's pixels as an SDL surface (rows from the top) in the given format.
SDL_Surface* ToSurface(const engine::Texture& texture, Uint32 format) {
    SDL_Surface* rgba =
        SDL_CreateRGBSurfaceWithFormat(0, texture.GetWidth(), texture.GetHeight(), 32, SDL_PIXELFORMAT_RGBA32);
    for (int row = 0; row < texture.GetHeight(); ++row) {
        // Texture rows run from the bottom, so surface row 0 takes texture row 1279 of a 1280-high
        // picture. The destination steps by pitch, which may include padding. The source index
        // counts pixels and the copy size counts bytes, so this relies on four-byte RGBA pixels
        // whatever the texture's format.
        std::memcpy(static_cast<uint8_t*>(rgba->pixels) + row * rgba->pitch,
                    &texture.GetPixels()[static_cast<std::size_t>(texture.GetHeight() - 1 - row) * texture.GetWidth()],
                    static_cast<std::size_t>(texture.GetWidth()) * 4);
    }
    if (format == SDL_PIXELFORMAT_RGBA32) return rgba;
    // The conversion makes a new surface, so the intermediate one is freed here and the caller
    // still has just one to release.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(rgba, format, 0);
    SDL_FreeSurface(rgba);
    return converted;
}

std::map<std::string, double> g_dictSeconds;  // mean real seconds per iteration, by benchmark name
// Encoded file sizes, keyed like g_dictSeconds, so main can look up both with one name.
std::map<std::string, std::size_t> g_dictBytes;

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}  // plain text, readable in logs
    // Keeps each measured run's mean before passing the runs on to the console table. Aggregate
    // rows are skipped. UseRealTime appends a suffix to the name, so "ours_rgb24/real_time" is
    // stored as "ours_rgb24"; the accumulated time is a total in seconds, so 2 s over 100
    // iterations is stored as 0.02. With repetitions, the last one stays.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration) {
                const std::string name = run.benchmark_name();
                g_dictSeconds[name.substr(0, name.find('/'))] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void BM_OurEncodeAndWrite(benchmark::State& state, engine::TextureFormat format, std::string key) {
    // The copy into the requested format is made before the loop, so only encoding and writing are
    // timed.
    auto picture = engine::Texture::Create(WIDTH, HEIGHT, format);
    picture->SetPixels(g_picture->GetPixels());
    const std::string path = g_strFolder + "/ours.png";
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes = engine::Png::Encode(*picture);
        if (!engine::Png::WriteFile(path, bytes)) state.SkipWithError("write failed");
        size = bytes.size();
    }
    g_dictBytes[key] = size;
}

void BM_SdlImageSavePng(benchmark::State& state, Uint32 format, std::string key) {
    // Flipping and converting happen outside the timed loop, matching the setup in
    // BM_OurEncodeAndWrite.
    SDL_Surface* surface = ToSurface(*g_picture, format);
    const std::string path = g_strFolder + "/sdl.png";
    for (auto _ : state) {
        if (IMG_SavePNG(surface, path.c_str()) != 0) state.SkipWithError(IMG_GetError());
    }
    // IMG_SavePNG reports no byte count, so the size is read from the file it left behind.
    g_dictBytes[key] = std::filesystem::file_size(path);
    SDL_FreeSurface(surface);
}

// The whole capture on a software renderer: draw the picture into a target, read it back, encode, write.
void BM_CaptureThroughRenderTarget(benchmark::State& state) {
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen);
    SDL_Texture* picture = g_picture->GetSdlTexture(renderer);
    const std::string path = g_strFolder + "/capture.png";
    for (auto _ : state) {
        // Created inside the loop, so the cost of making the target counts towards the capture
        // time.
        auto target = engine::RenderTarget::Create(renderer, WIDTH, HEIGHT);
        {
            // The inner block ends the scope before ReadPixels is called.
            engine::RenderTarget::Scope scope(*target);
            SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        }
        auto read = target->ReadPixels(engine::TextureFormat::RGB24);
        if (!read || !engine::Png::WriteFile(path, engine::Png::Encode(*read))) state.SkipWithError("capture failed");
    }
    // Must come before the renderer is destroyed, since SDL destroys a renderer's textures along
    // with it. The screen surface goes last because the software renderer draws into it.
    engine::Texture::ReleaseGpuCopies(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(screen);
}

}  // namespace

int main(int argc, char** argv) {
    std::string photo;
    // Collects what the benchmark library should see: the program name and every argument except
    // --photo and its path. A trailing --photo without a path is passed on as well.
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--photo" && i + 1 < argc) photo = argv[++i];
        else args.push_back(argv[i]);
    }
    if (photo.empty()) {
        for (const char* candidate : DEFAULT_PHOTOS) {
            if (std::filesystem::exists(candidate)) {
                photo = candidate;
                break;
            }
        }
    }
    if (!photo.empty()) {
        if (auto loaded = engine::Texture::LoadFromFile(photo)) {
            g_picture = FitPhoto(*loaded);
            g_strSource = "photo " + photo + " (" + std::to_string(loaded->GetWidth()) + " x " +
                          std::to_string(loaded->GetHeight()) + ", centre crop 9:16, bilinear scale)";
        }
    }
    // Also reached when the chosen photo fails to load, so the printed source line tells which
    // picture was really measured.
    if (!g_picture) {
        g_picture = SyntheticPicture();
        g_strSource = "synthetic gradient with gaussian noise (sigma 6)";
    }
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // created.
    char folder[] = "/tmp/tilvana-png-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    g_strFolder = folder;
    std::printf("picture: %d x %d, %s\n", WIDTH, HEIGHT, g_strSource.c_str());
    std::printf("encoder: libspng, zlib level %d, up filter; files written to %s\n", engine::Png::COMPRESSION_LEVEL,
                folder);

    // The registered name and the key argument must be the same text, since main uses one string
    // to find both the time and the size. Real time is used so that waiting on the file write
    // counts, which CPU time would miss.
    benchmark::RegisterBenchmark("ours_rgb24", BM_OurEncodeAndWrite, engine::TextureFormat::RGB24,
                                 std::string("ours_rgb24"))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("img_savepng_rgb24", BM_SdlImageSavePng, SDL_PIXELFORMAT_RGB24,
                                 std::string("img_savepng_rgb24"))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ours_rgba32", BM_OurEncodeAndWrite, engine::TextureFormat::RGBA32,
                                 std::string("ours_rgba32"))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("img_savepng_rgba32", BM_SdlImageSavePng, SDL_PIXELFORMAT_RGBA32,
                                 std::string("img_savepng_rgba32"))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("capture_through_render_target", BM_CaptureThroughRenderTarget)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    int nArgs = static_cast<int>(args.size());
    // Removes the flags it recognises from args and lowers nArgs to match.
    benchmark::Initialize(&nArgs, args.data());
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);

    // Returns 0 for a benchmark that did not run, for example one left out by a filter flag; the
    // code below treats 0 as no result.
    auto seconds = [](const char* name) { return g_dictSeconds.count(name) ? g_dictSeconds[name] : 0.0; };
    for (const char* kind : {"rgb24", "rgba32"}) {
        std::string ours = std::string("ours_") + kind, theirs = std::string("img_savepng_") + kind;
        if (seconds(ours.c_str()) > 0 && seconds(theirs.c_str()) > 0) {
            std::printf("%s: ours %.2f ms, %zu bytes; IMG_SavePNG %.2f ms, %zu bytes\n", kind,
                        seconds(ours.c_str()) * 1e3, g_dictBytes[ours], seconds(theirs.c_str()) * 1e3,
                        g_dictBytes[theirs]);
        }
    }
    if (seconds("capture_through_render_target") > 0) {
        std::printf("whole capture (software target, read back, encode, write): %.2f ms\n",
                    seconds("capture_through_render_target") * 1e3);
    }
    // The capture is RGB (no alpha), so the figure compares the RGB runs.
    double ours = seconds("ours_rgb24"), theirs = seconds("img_savepng_rgb24");
    // Without both RGB times there is no ratio, so the figure line is still printed, as n/a, and
    // the exit code is 1.
    if (ours <= 0 || theirs <= 0) {
        std::printf("figure capture_png_ratio n/a x goal 0.4\n");
        return 1;
    }
    // Lower is better: 12 ms against 40 ms prints 0.300. Missing the goal does not change the exit
    // code.
    std::printf("figure capture_png_ratio %.3f x goal 0.4\n", ours / theirs);
    return 0;
}
