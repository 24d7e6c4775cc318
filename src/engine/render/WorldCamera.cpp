/*
 * Picks the main camera and converts points between screen pixels and world units. GetMain returns
 * the camera stored by SetMain while it is live and otherwise searches the active scene again on
 * each call. Both point conversions rest on one scale, UnitsPerPixel, and undo each other while
 * that scale is above 0. The overloads without a screen size take it from the running engine.
 */
#include "engine/render/WorldCamera.h"

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineState.h"
#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {
// The camera chosen as the running engine's main one.
struct MainCamera {
    Ref<Camera> camera;
};
Ref<Camera>& ChosenMain() { return EngineState::Current().Get<MainCamera>().camera; }

// Active, and not marked for destruction (itself or through its node or an ancestor).
bool IsLive(const Camera* camera) {
    if (!camera || camera->IsDestroyRequested() || !camera->IsActiveAndEnabled()) return false;
    for (const Node* n = camera->GetNode(); n; n = n->GetParent())
        if (n->IsDestroyRequested()) return false;
    return true;
}

bool RendersCanvas(const Camera* camera) {
    for (const Canvas* canvas : Canvas::GetAll())
        if (!canvas->IsDestroyRequested() && canvas->GetWorldCamera() == camera) return true;
    return false;
}

// A camera without a node counts as sitting at the world origin.
Vec3 CameraPosition(const Camera* camera) {
    const Node* node = camera->GetNode();
    return node ? node->GetPosition() : Vec3{};
}
}  // namespace

Camera* WorldCamera::GetMain() {
    // A chosen camera that is not live is passed over but not cleared, so it is the main one again
    // once it is live.
    if (Camera* chosen = ChosenMain().Get(); IsLive(chosen)) return chosen;
    Scene* scene = Scene::Active();
    if (!scene) return nullptr;
    std::vector<Camera*> cameras;
    scene->GetRoot()->GetComponentsInChildren<Camera>(cameras);
    Camera* fallback = nullptr;
    for (Camera* camera : cameras) {
        if (!IsLive(camera)) continue;
        if (!RendersCanvas(camera)) return camera;
        // Kept only in case every live camera turns out to render a canvas.
        if (!fallback) fallback = camera;
    }
    return fallback;
}

void WorldCamera::SetMain(Camera* camera) { ChosenMain() = Ref<Camera>(camera); }

bool WorldCamera::IsUsable(const Camera* camera) { return IsLive(camera); }

Vec2 WorldCamera::GetScreenSize() {
    Engine* engine = Engine::Get();
    return engine ? engine->GetScreenSize() : Vec2{};
}

float WorldCamera::UnitsPerPixel(const Camera* camera, Vec2 screen) {
    // Written as a negated comparison so that a NaN height is refused too.
    if (!camera || !(screen.y > 0)) return 0;
    const float size = camera->GetOrthographicSize();
    if (!std::isfinite(size) || size <= 0) return 0;
    // Size 5 on a screen 1000 pixels tall gives 2 * 5 / 1000 = 0.01 units per pixel.
    return 2 * size / screen.y;
}

Ray WorldCamera::ScreenPointToRay(const Camera* camera, Vec3 screenPoint) {
    return ScreenPointToRay(camera, screenPoint, GetScreenSize());
}

Ray WorldCamera::ScreenPointToRay(const Camera* camera, Vec3 screenPoint, Vec2 screen) {
    Vec3 origin = ScreenToWorldPoint(camera, {screenPoint.x, screenPoint.y, 0}, screen);
    return {origin, {0, 0, 1}};
}

Vec3 WorldCamera::WorldToScreenPoint(const Camera* camera, Vec3 world) {
    return WorldToScreenPoint(camera, world, GetScreenSize());
}

Vec3 WorldCamera::WorldToScreenPoint(const Camera* camera, Vec3 world, Vec2 screen) {
    if (!camera) return {};
    const Vec3 eye = CameraPosition(camera);
    const float upp = UnitsPerPixel(camera, screen);
    // Without a scale the division below is impossible, so the point lands on the screen's centre
    // and keeps its depth.
    if (upp <= 0) return {screen.x / 2, screen.y / 2, world.z - eye.z};
    // At 0.01 units per pixel on a 1600 pixel wide screen, a point 1 unit right of the camera gets
    // x = 100 + 800 = 900.
    return {(world.x - eye.x) / upp + screen.x / 2, (world.y - eye.y) / upp + screen.y / 2, world.z - eye.z};
}

Vec3 WorldCamera::ScreenToWorldPoint(const Camera* camera, Vec3 screenPoint) {
    return ScreenToWorldPoint(camera, screenPoint, GetScreenSize());
}

Vec3 WorldCamera::ScreenToWorldPoint(const Camera* camera, Vec3 screenPoint, Vec2 screen) {
    if (!camera) return {};
    const Vec3 eye = CameraPosition(camera);
    const float upp = UnitsPerPixel(camera, screen);
    return {eye.x + (screenPoint.x - screen.x / 2) * upp, eye.y + (screenPoint.y - screen.y / 2) * upp,
            eye.z + screenPoint.z};
}

}  // namespace engine
