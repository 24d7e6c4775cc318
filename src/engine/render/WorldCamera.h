// World-space views of cameras: which camera is the main one, and the orthographic mapping between
// world units and screen pixels (bottom-left origin, y up) that sprite drawing, screen-point rays
// and world-to-screen projection share.
//
// A camera sits at its node's world position and looks along +z; the view is 2 x orthographic
// size world units tall, as wide as the screen's aspect ratio makes it, centred on the camera.
// Every camera projects orthographically here and the camera's own rotation is not applied.
#pragma once

#include "engine/core/Math.h"
#include "engine/physics/Ray.h"

namespace engine {

class Camera;

class WorldCamera {
public:
    // The camera set with SetMain while it is active; otherwise the first active camera in the
    // scene (depth-first) that renders no canvas, else the first active camera; nullptr when none.
    static Camera* GetMain();
    static void SetMain(Camera* camera);

    // Active and enabled, and not marked for destruction (itself, its node or an ancestor).
    static bool IsUsable(const Camera* camera);

    // The engine's screen in pixels; (0, 0) without an engine.
    static Vec2 GetScreenSize();

    // World units per screen pixel for a screen of `screen` pixels; 0 for a view of no size.
    static float UnitsPerPixel(const Camera* camera, Vec2 screen);

    // The ray from the camera's plane through a screen point (x, y in pixels), along +z.
    static Ray ScreenPointToRay(const Camera* camera, Vec3 screenPoint);
    static Ray ScreenPointToRay(const Camera* camera, Vec3 screenPoint, Vec2 screen);

    // Screen pixels of a world point; z is its distance in front of the camera.
    static Vec3 WorldToScreenPoint(const Camera* camera, Vec3 world);
    static Vec3 WorldToScreenPoint(const Camera* camera, Vec3 world, Vec2 screen);

    // The world point under a screen point, screenPoint.z world units in front of the camera.
    static Vec3 ScreenToWorldPoint(const Camera* camera, Vec3 screenPoint);
    static Vec3 ScreenToWorldPoint(const Camera* camera, Vec3 screenPoint, Vec2 screen);
};

}  // namespace engine
