// Placing sprites and the camera by a reference point (a fraction of the sprite's or the view's
// width and height from its lower-left corner), and converting between screen pixels and world
// units through the main camera.
#pragma once

#include "engine/core/Math.h"

namespace engine {
class Camera;
class Component;
class SpriteRenderer;
}  // namespace engine

class SpriteFunc {
public:
    static inline const engine::Vec2 CENTER{0.5f, 0.5f};
    static inline const engine::Vec2 TOP{0.5f, 1};
    static inline const engine::Vec2 BOTTOM{0.5f, 0};
    static inline const engine::Vec2 LEFT{0, 0.5f};
    static inline const engine::Vec2 LEFT_TOP{0, 1};
    static inline const engine::Vec2 LEFT_BOTTOM{0, 0};
    static inline const engine::Vec2 RIGHT{1, 0.5f};
    static inline const engine::Vec2 RIGHT_TOP{1, 1};
    static inline const engine::Vec2 RIGHT_BOTTOM{1, 0};

    // Moves the renderer's node so that the sprite's point at `customPivot` lands on `position`
    // (world units), keeping its z. Nothing without a renderer or a sprite.
    static void SetSpritePos(engine::SpriteRenderer* renderer, engine::Vec2 position, engine::Vec2 customPivot);
    // The world position of the sprite's point at `customPivot`; (0, 0) without a renderer or sprite.
    static engine::Vec2 GetSpritePos(const engine::SpriteRenderer* renderer, engine::Vec2 customPivot);
    // The same through the sprite renderer on the component's node.
    static void SetSpritePos(const engine::Component* component, engine::Vec2 position, engine::Vec2 customPivot);
    static engine::Vec2 GetSpritePos(const engine::Component* component, engine::Vec2 customPivot);

    // The world position of the view's point at `customPivot`; (0, 0) without a camera.
    static engine::Vec2 GetCameraPos(const engine::Camera* camera, engine::Vec2 customPivot);
    // Moves the camera so that the view's point at `customPivot` lands on `position`, keeping its z.
    static void SetCameraPos(engine::Camera* camera, engine::Vec2 position, engine::Vec2 customPivot);
    // The view in world units (2 x orthographic size x aspect, 2 x orthographic size); (0, 0)
    // without a camera or a screen.
    static engine::Vec2 GetCameraSize(const engine::Camera* camera);

    // The sprite's size on screen in pixels through the main camera; (0, 0) without one.
    static engine::Vec2 GetSpriteSize(const engine::SpriteRenderer* renderer);
    // A length in screen pixels as world units through the main camera; 0 without one.
    static float Pixel2World(float fPixelLen);
};
