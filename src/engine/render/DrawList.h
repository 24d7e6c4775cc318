// Every draw call of the render passes goes through here: this is the engine's renderer. Outside a
// recorded frame a call draws at once. Inside the engine's frame the passes' draws are recorded as
// a list of commands and compared with the last frame's list; then
//   - nothing changed: nothing is drawn, and the frame is not presented (a still screen costs the
//     update and the recording only);
//   - on a screen that keeps its picture between frames (a software renderer's surface), only the
//     area where the two lists differ is cleared and drawn again, clipped to that area;
//   - on a screen that does not (a swap chain), the whole list is drawn.
// A new renderer or screen size, or Invalidate() redraws the whole screen.
//
// Drawing a list: on a renderer that draws through a graphics API, consecutive commands sharing a
// texture, a blend mode and a clip rectangle go out as one SDL_RenderGeometry call. On SDL's
// software renderer each command is drawn by itself, leaving out the pixels that an opaque
// command a few places later covers anyway, and a copy that is scaled or tinted (and not rotated)
// is drawn from a texture prepared once at the drawn size with the tint in its pixels: SDL's
// software blitters are many times slower at scaling and tinting than at plain copies.
//
// Texture contents are told apart by the stamp engine textures give their GPU copy at every upload;
// a texture made elsewhere (a render target) counts as changed in every frame.
//
// The lists keep their storage from frame to frame, so a steady frame allocates nothing.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

inline bool SameColor(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class DrawList {
public:
    // ---- drawing (immediate, or recorded inside a recorded frame on its renderer's screen)
    // nullptr switches clipping off.
    static void SetClip(SDL_Renderer* renderer, const SDL_Rect* clip);
    // A texture copy tinted by `color` (colour and alpha modulation), rotated by `angle` degrees
    // clockwise about `center` (relative to dst; nullptr for its middle) when angle is not 0. The
    // texture's modulation is back to white and its blend mode to blending afterwards.
    static void Copy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst,
                     SDL_Color color, SDL_BlendMode blend, double angle = 0, const SDL_FPoint* center = nullptr,
                     SDL_RendererFlip flip = SDL_FLIP_NONE);
    // A filled rectangle (nullptr fills the whole target).
    static void Fill(SDL_Renderer* renderer, const SDL_FRect* rect, SDL_Color color, SDL_BlendMode blend);
    // Triangles (SDL_RenderGeometry with blending); false, with SDL's error set, when SDL refuses
    // them at once (a recorded command reports its failure through the log when drawn).
    static bool Geometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
                         const int* indices, int indexCount);

    // ---- the engine's frame
    // Starts recording the screen drawing of `renderer` (its default target of `screenSize`);
    // `keepsFrame`: the screen still shows the last frame's picture.
    static void BeginFrame(SDL_Renderer* renderer, Vec2 screenSize, bool keepsFrame);
    // Compares with the last frame, draws what changed, and keeps this frame's list. True when
    // something was drawn (the frame is to be presented).
    static bool EndFrame();
    // Draws the last recorded frame over the whole screen again (before reading a screen that does
    // not keep its picture); false when there is none for this renderer.
    static bool DrawLastFrameAgain(SDL_Renderer* renderer);
    // The next recorded frame redraws the whole screen (the screen was changed behind our back).
    static void Invalidate();
    static bool IsRecording();
    // True when draws on `renderer` are recorded now (its screen, inside a recorded frame).
    static bool IsRecordingFor(SDL_Renderer* renderer);
    // Once a frame: drops the prepared copies not used for a while.
    static void TrimCache();
    // Drops what was made for `renderer` (called before it is destroyed).
    static void ReleaseRenderer(SDL_Renderer* renderer);
    static std::size_t GetCacheBytes();
    // Batches on every renderer, SDL's software renderer included (tests: it is the only one there).
    static void ForceBatches(bool on);

    // ---- what the last recorded frame did (benchmarks, tests)
    // The redrawn area (empty when nothing changed; the whole screen for a full redraw).
    static SDL_Rect GetLastDamage();
    static bool WasLastFrameFull();
    // Commands recorded / drawn in the last recorded frame (several drawn commands may go out as one
    // SDL call).
    static int GetLastCommandCount();
    static int GetLastDrawnCount();
    // SDL draw calls made in the last frame, recorded or not.
    static int GetLastSubmitCount();
};

}  // namespace engine
