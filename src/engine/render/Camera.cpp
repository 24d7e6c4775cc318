/*
 * Paints a camera's background and captures its view into a texture. A camera joins RenderQueue in
 * OnCreate and leaves it in OnDestroy or, failing that, in its destructor. Render and
 * RenderToTexture share ClearBackground, which uses CanvasesOf to find the canvases showing
 * through this camera and fills the area of each. Render stops there, while RenderToTexture goes
 * on to draw those canvases and read the pixels back. Conversions between screen and world are
 * passed on to WorldCamera.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/WorldCamera.h"
#include "engine/ui/Canvas.h"

namespace engine {

struct CameraRegistration {
    static void Register(ClassBuilder<Camera>& c) {
        c.Field("orthographic", &Camera::m_bOrthographic)
            .Field("orthographicSize", &Camera::m_fOrthographicSize)
            .Field("backgroundColor", &Camera::m_backgroundColor);
    }
};
TILVANA_REGISTER_CLASS(Camera, void, CameraRegistration::Register);

Camera::~Camera() {
    // Covers a camera destroyed without OnDestroy, which would otherwise leave a dangling pointer
    // in the queue. The flag prevents a second removal.
    if (m_bRegistered) RenderQueue::Remove(this);
}

void Camera::OnCreate() {
    if (m_bRegistered) return;
    RenderQueue::Add(this);
    m_bRegistered = true;
}

void Camera::OnDestroy() {
    if (!m_bRegistered) return;
    RenderQueue::Remove(this);
    m_bRegistered = false;
}

namespace {
// The root canvases this camera renders, lowest sorting order first.
void CanvasesOf(const Camera* camera, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* canvas : Canvas::GetAll())
        if (canvas->IsRenderActive() && canvas->GetWorldCamera() == camera) out.push_back(canvas);
    // Stable insertion sort, without the buffer std::stable_sort takes (the list is short).
    for (std::size_t i = 1; i < out.size(); ++i) {
        Canvas* canvas = out[i];
        std::size_t j = i;
        // The strict < leaves equal orders in the sequence GetAll gave them: A2, B0, C2, D1
        // becomes B0, D1, A2, C2.
        for (; j > 0 && canvas->GetSortingOrder() < out[j - 1]->GetSortingOrder(); --j) out[j] = out[j - 1];
        out[j] = canvas;
    }
}
}  // namespace

void Camera::ClearBackground(SDL_Renderer* renderer, Vec2 targetSize) {
    const Color32 c = Color32::From(m_backgroundColor);
    const SDL_Color color{c.r, c.g, c.b, c.a};
    // The member list is refilled on each call, so its capacity is reused rather than allocated
    // again.
    std::vector<Canvas*>& canvases = m_listCanvases;
    CanvasesOf(this, canvases);
    if (canvases.empty()) {
        DrawList::Fill(renderer, nullptr, color, SDL_BLENDMODE_NONE);
    } else {
        for (Canvas* canvas : canvases) {
            Vec2 screen = canvas->GetLayoutScreenSize();
            // A canvas without a layout size yet is taken to match the target, giving a scale of 1
            // and avoiding a division by zero.
            if (screen.x <= 0 || screen.y <= 0) screen = targetSize;
            const float sx = targetSize.x / screen.x, sy = targetSize.y / screen.y;
            const float s = canvas->GetScaleFactor();
            const Vec2 size = canvas->GetCanvasSize();
            const Vec2 offset = canvas->GetScreenOffset();
            // Edges are rounded, not widths, so areas sharing an edge meet without a gap. Offsets
            // count y from the bottom and SDL from the top, hence the subtraction below. With a
            // 1920x1080 target, a 960x540 screen, offset (0, 60), size 960x420 and scale factor 1,
            // sx and sy are 2: x runs 0 to 1920, y1 = 1080 - 120 = 960 and y0 = 1080 - 960 = 120.
            int x0 = static_cast<int>(std::lround(offset.x * sx));
            int x1 = static_cast<int>(std::lround((offset.x + size.x * s) * sx));
            int y1 = static_cast<int>(std::lround(targetSize.y - offset.y * sy));
            int y0 = static_cast<int>(std::lround(targetSize.y - (offset.y + size.y * s) * sy));
            const SDL_FRect area{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                                 static_cast<float>(y1 - y0)};
            DrawList::Fill(renderer, &area, color, SDL_BLENDMODE_NONE);
        }
    }
}

Ray Camera::ScreenPointToRay(Vec3 screenPoint) const { return WorldCamera::ScreenPointToRay(this, screenPoint); }
Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return WorldCamera::WorldToScreenPoint(this, world); }
Vec3 Camera::ScreenToWorldPoint(Vec3 screenPoint) const { return WorldCamera::ScreenToWorldPoint(this, screenPoint); }
Camera* Camera::GetMain() { return WorldCamera::GetMain(); }

void Camera::Render(const RenderContext& context) {
    if (!context.renderer) return;
    ClearBackground(context.renderer, context.screenSize);
}

// Returns null when there is no renderer, or the target cannot be created or bound.
std::shared_ptr<Texture> Camera::RenderToTexture(int width, int height, TextureFormat format) {
    Engine* engine = Engine::Get();
    SDL_Renderer* renderer = engine ? engine->GetRenderer() : nullptr;
    if (!renderer) {
        EngineLog::Error("Camera: no renderer to capture with");
        return nullptr;
    }
    auto target = RenderTarget::Create(renderer, width, height);
    if (!target) return nullptr;
    const Vec2 size{static_cast<float>(width), static_cast<float>(height)};
    {
        RenderTarget::Scope scope(*target);
        if (!scope.IsBound()) return nullptr;
        // A clip rectangle still in force would cut off the fills and canvas drawing below.
        SDL_RenderSetClipRect(renderer, nullptr);
        // ClearBackground may fill only the canvas areas, so the whole target is first made opaque
        // black; otherwise the bars around them would hold undefined pixels.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        ClearBackground(renderer, size);
        std::vector<Canvas*> canvases;  // a copy: drawing may not touch the member list
        CanvasesOf(this, canvases);
        // The list runs from the lowest sorting order up, so higher canvases land on top.
        for (Canvas* canvas : canvases) canvas->DrawTo(renderer, size);
    }
    // The scope has ended by now, so the target is no longer held bound by it when the pixels are
    // read.
    return target->ReadPixels(format);
}

}  // namespace engine
