// Shared pieces of the render tests: a software renderer drawing into a memory surface (no display
// needed), reading that surface back, and counting the log lines a call writes.
#pragma once

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/Math.h"

namespace rendertest {

class SoftwareCanvas {
public:
    SoftwareCanvas(int width, int height) {
        m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        if (m_surface) m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    }
    ~SoftwareCanvas() {
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_surface) SDL_FreeSurface(m_surface);
    }
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    SDL_Renderer* Renderer() const { return m_renderer; }
    void Clear(engine::Color32 c) {
        SDL_SetRenderTarget(m_renderer, nullptr);
        SDL_SetRenderDrawColor(m_renderer, c.r, c.g, c.b, c.a);
        SDL_RenderClear(m_renderer);
    }
    // Surface pixel with y from the top, as SDL stores it.
    engine::Color32 PixelFromTop(int x, int y) const {
        engine::Color32 c;
        std::memcpy(&c, static_cast<const uint8_t*>(m_surface->pixels) + y * m_surface->pitch + x * 4, 4);
        return c;
    }

private:
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
};

// Counts errors and warnings logged while it lives; keeps the expected ones off stderr.
class LogCounter {
public:
    LogCounter() {
        engine::EngineLog::SetEchoToStderr(false);
        m_nId = engine::EngineLog::Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Error) ++m_nErrors;
            if (type == engine::LogType::Warning) ++m_nWarnings;
            m_strLast = text;
        });
    }
    ~LogCounter() {
        engine::EngineLog::Unsubscribe(m_nId);
        engine::EngineLog::SetEchoToStderr(true);
    }
    int Errors() const { return m_nErrors; }
    int Warnings() const { return m_nWarnings; }
    const std::string& Last() const { return m_strLast; }

private:
    int m_nId = 0;
    int m_nErrors = 0;
    int m_nWarnings = 0;
    std::string m_strLast;
};

inline std::string Show(engine::Color32 c) {
    return std::string("(") + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

}  // namespace rendertest
