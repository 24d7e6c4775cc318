// The SDL window backend: a resizable portrait window, the mouse or the first finger down as the
// primary touch (other fingers after it), Escape as the back key, focus loss cancelling touches.
// The renderer is SDL's first accelerated one, unless that is OpenGL drawn on the CPU: then SDL's
// software renderer (chosen without loading OpenGL when no graphics device is there).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Backend.h"

namespace engine {

class WindowBackend : public Backend {
public:
    ~WindowBackend() override;
    bool Init(const EngineConfig& config) override;
    void PollEvents() override;
    SDL_Renderer* GetRenderer() const override { return m_renderer; }
    Vec2 GetScreenSize() const override;
    void Present() override;
    float NextFrameTime() override;
    bool IsHeadless() const override { return false; }
    bool ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height) override;
    void Resize(int width, int height) override;
    // SDL's software renderer draws into the window's surface, which keeps its picture.
    bool KeepsFrame() const override { return m_bKeepsFrame; }
    SDL_Window* GetWindow() const { return m_window; }
    // Seconds the last NextFrameTime slept to hold the frame rate or rest a still screen.
    double GetLastWaitSeconds() const { return m_fLastWait; }
    float GetLastRestSeconds() const override { return static_cast<float>(m_fLastWait); }
    void SetNextFrameDue(double secondsAfterFrameStart) override { m_fNextDue = secondsAfterFrameStart; }
    // Pixels the last present sent to the window (the changed area on a screen that keeps its
    // picture, else the whole screen).
    int64_t GetLastPresentPixels() const { return m_nLastPresentPixels; }
    // Frames in a row that presented nothing, counted at the start of the last NextFrameTime.
    int GetStillFrames() const { return m_nStillFrames; }
    // The shortest time from one frame's start to the next after `stillFrames` frames in a row
    // without a present, the next frame being due `due` seconds after the last one's start: a
    // 60th of a second, or on a still screen until it is due, at most MAX_REST_SECONDS (what
    // only time changes and asks no frame for shows that late at worst).
    static double FrameInterval(int stillFrames, double due);
    static constexpr int STILL_FRAMES_BEFORE_RESTING = 2;
    // Whether an OpenGL renderer could draw on a graphics processor here, so that it is worth
    // creating one to ask. On Linux OpenGL reaches a GPU through a device node in `devFolder`
    // ("dri/renderD*", "dri/card*", "nvidia*"); without one Mesa draws on the CPU. LIBGL_ALWAYS_SOFTWARE
    // says no and LIBGL_ALWAYS_INDIRECT (drawing in the X server) yes, whatever the nodes.
    static bool MayDrawOnGpu(const std::string& devFolder, const char* alwaysSoftware, const char* alwaysIndirect);
    static constexpr double MAX_REST_SECONDS = 0.5;

protected:
    Vec2 ToScreen(int x, int y) const;  // window coordinates to bottom-up output pixels
    // The engine's finger id of an SDL finger on the screen (-1 when not down); FingerDown gives a
    // new finger the lowest free id, so the first finger down is the primary touch (0).
    int FingerOf(SDL_FingerID finger) const;
    int FingerDown(SDL_FingerID finger);
    std::vector<std::pair<SDL_FingerID, int>> m_fingers;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    uint64_t m_lastCounter = 0;
    bool m_bVsync = true;
    double m_fLastWait = 0;
    bool m_bKeepsFrame = false;
    bool m_bPresented = true;  // since the last NextFrameTime
    int m_nStillFrames = 0;
    double m_fNextDue = 0;  // seconds after the last frame's start
    int64_t m_nLastPresentPixels = 0;
};

// The platform's window backend: WindowBackend on the desktop, the page's canvas in the browser.
std::unique_ptr<Backend> CreateWindowBackend();

}  // namespace engine
