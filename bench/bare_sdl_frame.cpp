// The reference program of the benchmarks: SDL alone, nothing of ours. It opens a window of the given
// size with the renderer SDL picks (SDL_RENDER_DRIVER chooses another), the flags the game asks for,
// and then
//   (no mode)        clears it, presents one frame and quits (the start-up reference);
//   --copy FRAMES    copies one full-screen texture and presents, FRAMES times at 60 frames a
//                    second, and prints the process CPU time per frame and the wall time per frame
//                    outside the frame-rate wait (median and 99th percentile);
//   --idle SECONDS   presents one frame a second for SECONDS and prints the process CPU per second.
// Usage: bare_sdl_frame [WIDTH HEIGHT [--copy FRAMES | --idle SECONDS]]
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

// A streaming texture of the window's size filled with a gradient (every pixel differs per row).
SDL_Texture* MakePicture(SDL_Renderer* renderer, int width, int height) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    void* pixels = nullptr;
    int pitch = 0;
    if (!texture || SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return texture;
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(pixels) + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            row[x * 4 + 0] = static_cast<uint8_t>(x * 255 / width);
            row[x * 4 + 1] = static_cast<uint8_t>(y * 255 / height);
            row[x * 4 + 2] = static_cast<uint8_t>((x ^ y) & 255);
            row[x * 4 + 3] = 255;
        }
    }
    SDL_UnlockTexture(texture);
    return texture;
}

// The same pacing as the game's window loop: sleep until a 60th of a second has passed.
double WaitForNextFrame(double frameStart) {
    const double busy = Seconds(CLOCK_MONOTONIC) - frameStart;
    if (busy < 1.0 / 62.0) SDL_Delay(static_cast<Uint32>((1.0 / 60.0 - busy) * 1000.0));
    return busy;
}

void CopyFrames(SDL_Renderer* renderer, int width, int height, int frames) {
    SDL_Texture* texture = MakePicture(renderer, width, height);
    std::vector<double> cpu, wall;
    for (int i = 0; i < frames + 30; ++i) {
        const double c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), w0 = Seconds(CLOCK_MONOTONIC);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {}
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        const double busy = WaitForNextFrame(w0);
        if (i >= 30) {  // the first frames warm the driver
            cpu.push_back(Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0);
            wall.push_back(busy);
        }
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::printf("renderer %s cpu_ms %.3f wall_ms %.3f wall_p99_ms %.3f\n", info.name, Quantile(cpu, 0.5) * 1e3,
                Quantile(wall, 0.5) * 1e3, Quantile(wall, 0.99) * 1e3);
    if (texture) SDL_DestroyTexture(texture);
}

void IdleSeconds(SDL_Renderer* renderer, int width, int height, double seconds) {
    SDL_Texture* texture = MakePicture(renderer, width, height);
    const double c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), w0 = Seconds(CLOCK_MONOTONIC);
    while (Seconds(CLOCK_MONOTONIC) - w0 < seconds) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {}
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        SDL_Delay(1000);
    }
    const double wall = Seconds(CLOCK_MONOTONIC) - w0;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::printf("renderer %s cpu_ms_per_s %.3f\n", info.name, (Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0) / wall * 1e3);
    if (texture) SDL_DestroyTexture(texture);
}

}  // namespace

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[1]) : 720;
    const int height = argc > 2 ? std::atoi(argv[2]) : 1280;
    const char* mode = argc > 4 ? argv[3] : "";
    const double amount = argc > 4 ? std::atof(argv[4]) : 0;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "bare_sdl_frame: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "bare_sdl_frame: no window or renderer: %s\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {}
    if (std::strcmp(mode, "--copy") == 0) {
        CopyFrames(renderer, width, height, std::max(1, static_cast<int>(amount)));
    } else if (std::strcmp(mode, "--idle") == 0) {
        IdleSeconds(renderer, width, height, amount);
    } else {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
