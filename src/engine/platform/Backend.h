// What the engine needs from a platform backend: events into this frame's input, a renderer,
// the screen size, presenting, and the raw time of a frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/platform/Platform.h"

namespace engine {

struct EngineConfig {
    bool headless = false;
    int windowWidth = 540;  // portrait window
    int windowHeight = 960;
    int headlessWidth = 720;
    int headlessHeight = 1280;
    float headlessFrameTime = 1.0f / 60.0f;  // fixed frame time of the headless backend
    bool vsync = true;
    // What the game is: window title, data folder and user agent, and the canvas it lays out on.
    std::string title;
    AppIdentity identity;
    // Canvas units across a portrait screen and down the reference screen (the width is kept,
    // the height grows on taller screens); 0: one unit per pixel.
    float referenceWidth = 0;
    float referenceHeight = 0;
    // The process ends right after Shutdown: the audio device is not waited for.
    bool processEndsAtShutdown = false;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool Init(const EngineConfig& config) = 0;
    // Reads platform events into InputState (after InputState::BeginFrame). Quit requests go to Platform.
    virtual void PollEvents() = 0;
    virtual SDL_Renderer* GetRenderer() const = 0;
    virtual Vec2 GetScreenSize() const = 0;  // pixels
    virtual void Present() = 0;
    // Raw seconds since the previous frame (fixed for the headless backend).
    virtual float NextFrameTime() = 0;
    // Of the last NextFrameTime, the seconds slept on purpose to hold the frame rate or rest a still screen.
    virtual float GetLastRestSeconds() const { return 0; }
    // When the frame after this one is due at the latest (unscaled seconds after this frame's start,
    // infinity: nothing that time changes is waiting): a backend that rests a still screen wakes then.
    virtual void SetNextFrameDue(double /*secondsAfterFrameStart*/) {}
    virtual bool IsHeadless() const = 0;
    // Copies the last presented frame as RGBA rows from the top; false when not available.
    virtual bool ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
    virtual void Resize(int width, int height) = 0;
    // True when the screen keeps its picture from one present to the next (a surface, not a swap
    // chain): the engine then draws again only what changed.
    virtual bool KeepsFrame() const { return false; }
};

}  // namespace engine
