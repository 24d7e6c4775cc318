// A camera: what renders a canvas (its world camera). Each frame it fills the screen area of its
// canvases with the background colour before they draw; RenderToTexture renders them once into an
// off-screen target and reads the pixels back (the screen capture).
//
// In world space a camera looks along +z from its node, orthographically (WorldCamera holds the
// mapping); sprite renderers are drawn through the main camera.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Ray.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas;

class Camera : public Component, public RenderPass {
public:
    ~Camera() override;
    void OnCreate() override;
    void OnDestroy() override;

    bool IsOrthographic() const { return m_bOrthographic; }
    void SetOrthographic(bool on) { m_bOrthographic = on; }
    float GetOrthographicSize() const { return m_fOrthographicSize; }
    void SetOrthographicSize(float size) { m_fOrthographicSize = size; }
    Color GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(Color color) { m_backgroundColor = color; }

    // The world-space view on the engine's screen (see WorldCamera): the ray through a screen point
    // (pixels, bottom-left origin), the screen point of a world position (z: its distance in
    // front of the camera), and the world point under a screen point (z in front of the camera).
    Ray ScreenPointToRay(Vec3 screenPoint) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screenPoint) const;
    // The main camera (WorldCamera::GetMain).
    static Camera* GetMain();

    // Renders the canvases of this camera once into a width x height target (the current screen
    // mapping scaled to it) and returns the pixels, rows from the bottom. None, with a log line,
    // without a renderer or for a size the renderer cannot make. The screen is left as it was.
    std::shared_ptr<Texture> RenderToTexture(int width, int height, TextureFormat format = TextureFormat::RGB24);

    // RenderPass: world cameras draw before canvases.
    int GetRenderOrder() const override { return 0; }
    bool IsRenderActive() const override { return IsActiveAndEnabled(); }
    void Render(const RenderContext& context) override;

private:
    template <class T>
    friend class ClassBuilder;
    friend struct CameraRegistration;

    // Fills the area of each canvas of this camera (the whole target when it has none).
    void ClearBackground(SDL_Renderer* renderer, Vec2 targetSize);

    bool m_bOrthographic = true;
    float m_fOrthographicSize = 5;
    Color m_backgroundColor = Color::Black();
    bool m_bRegistered = false;
    std::vector<Canvas*> m_listCanvases;  // reused every frame
};

}  // namespace engine
