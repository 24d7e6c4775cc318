/*
 * Converts between a node's position and the position of a chosen pivot point, for sprites and
 * cameras, and between pixels and world units. The sprite functions share PivotOffset, which is
 * added when reading and subtracted when writing, so the two undo each other; the camera pair does
 * the same with an offset from the view's centre. Where a needed renderer, camera or node is
 * absent, getters return a default value and setters change nothing.
 */
#include "game/effects/SpriteFunc.h"

#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldCamera.h"
#include "engine/scene/Node.h"

using engine::Vec2;
using engine::Vec3;

namespace {
// customPivot minus the sprite's own pivot, times its drawn size, per axis. The drawn size takes
// the whole scale down the hierarchy (the local scale alone misplaces sprites under a scaled parent).
bool PivotOffset(const engine::SpriteRenderer* renderer, Vec2 customPivot, Vec2& offset) {
    if (!renderer || !renderer->GetNode()) return false;
    const auto& sprite = renderer->GetSprite();
    if (!sprite || !sprite->GetTexture()) return false;
    // For a sprite pivot of (0.5, 0.5), size 2 x 1 and scale 3, a customPivot of (0, 0) gives the
    // offset (-3, -1.5).
    const Vec2 d = customPivot - sprite->GetPivot();
    const Vec2 size = renderer->GetSize();
    const Vec3 scale = renderer->GetNode()->GetLossyScale();
    offset = {d.x * size.x * scale.x, d.y * size.y * scale.y};
    return true;
}

// Lets another component on the same node stand in for the sprite renderer. A null result needs no
// check in the callers, since PivotOffset rejects it.
engine::SpriteRenderer* RendererOf(const engine::Component* component) {
    if (!component || component->IsDestroyRequested() || !component->GetNode()) return nullptr;
    return component->GetNode()->GetComponent<engine::SpriteRenderer>();
}
}  // namespace

void SpriteFunc::SetSpritePos(engine::SpriteRenderer* renderer, Vec2 position, Vec2 customPivot) {
    Vec2 offset;
    if (!PivotOffset(renderer, customPivot, offset)) return;
    engine::Node* node = renderer->GetNode();
    const float z = node->GetPosition().z;
    // With the offset (-3, -1.5), asking for (7, 3.5) puts the node at (10, 5), from which
    // GetSpritePos reads (7, 3.5) again.
    node->SetPosition({position.x - offset.x, position.y - offset.y, z});
}

Vec2 SpriteFunc::GetSpritePos(const engine::SpriteRenderer* renderer, Vec2 customPivot) {
    Vec2 offset;
    if (!PivotOffset(renderer, customPivot, offset)) return {};
    return renderer->GetNode()->GetPosition().XY() + offset;
}

void SpriteFunc::SetSpritePos(const engine::Component* component, Vec2 position, Vec2 customPivot) {
    SetSpritePos(RendererOf(component), position, customPivot);
}

Vec2 SpriteFunc::GetSpritePos(const engine::Component* component, Vec2 customPivot) {
    return GetSpritePos(RendererOf(component), customPivot);
}

Vec2 SpriteFunc::GetCameraSize(const engine::Camera* camera) {
    const Vec2 screen = engine::WorldCamera::GetScreenSize();
    // The negated comparison turns away a NaN height as well as zero, before the division below.
    if (!camera || !(screen.y > 0)) return {};
    // The orthographic size is half the view's height: size 5 on a 1920 x 1080 screen gives a
    // height of 10 and a width of about 17.78.
    const float height = 2 * camera->GetOrthographicSize();
    return {height * screen.x / screen.y, height};
}

Vec2 SpriteFunc::GetCameraPos(const engine::Camera* camera, Vec2 customPivot) {
    if (!camera || !camera->GetNode()) return {};
    // The node sits at the centre of the view, so a customPivot equal to CENTER yields the node's
    // own position.
    return camera->GetNode()->GetPosition().XY() + (customPivot - CENTER).Scale(GetCameraSize(camera));
}

void SpriteFunc::SetCameraPos(engine::Camera* camera, Vec2 position, Vec2 customPivot) {
    if (!camera || !camera->GetNode()) return;
    engine::Node* node = camera->GetNode();
    const Vec2 at = position - (customPivot - CENTER).Scale(GetCameraSize(camera));
    node->SetPosition({at.x, at.y, node->GetPosition().z});
}

Vec2 SpriteFunc::GetSpriteSize(const engine::SpriteRenderer* renderer) {
    const engine::Camera* camera = engine::WorldCamera::GetMain();
    const float screenHeight = engine::WorldCamera::GetScreenSize().y;
    if (!camera || !renderer || !renderer->GetNode()) return {};
    const float s = camera->GetOrthographicSize();
    if (!(s > 0)) return {};
    const Vec2 size = renderer->GetSize();
    const Vec3 scale = renderer->GetNode()->GetLossyScale();
    // In pixels: a width of 2 at orthographic size 5 on a screen 1080 high is 2 / 10 * 1080 = 216
    // before scaling. Screen height serves both axes because a world unit covers as many pixels
    // across as up.
    return {size.x / (2 * s) * screenHeight * scale.x, size.y / (2 * s) * screenHeight * scale.y};
}

float SpriteFunc::Pixel2World(float fPixelLen) {
    const engine::Camera* camera = engine::WorldCamera::GetMain();
    const float screenHeight = engine::WorldCamera::GetScreenSize().y;
    if (!camera || !(screenHeight > 0)) return 0;
    // At orthographic size 5 and 1080 pixels of height, 108 pixels are 10 * 108 / 1080 = 1 world
    // unit.
    return 2 * camera->GetOrthographicSize() * fPixelLen / screenHeight;
}
