// A canvas: the root of a UI tree, always 720 units wide. A window taller than 9:16 makes the
// canvas taller; a wider one shows the 720 x 1280 canvas centred between bars. It converts screen
// pixels (bottom-left origin) to canvas units and back, and draws its graphics in hierarchy order
// (last child on top) as a render pass.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Component.h"

namespace engine {

class Camera;

class Canvas : public Component, public RenderPass {
public:
    static constexpr float REFERENCE_WIDTH = 720;
    static constexpr float REFERENCE_HEIGHT = 1280;

    void OnCreate() override;
    void OnDestroy() override;

    // Recomputes the canvas size and the screen mapping for a screen size in pixels.
    void UpdateLayout(Vec2 screenSize);
    Vec2 GetCanvasSize() const { return m_canvasSize; }
    float GetScaleFactor() const { return m_fScale; }  // pixels per canvas unit
    Vec2 GetScreenOffset() const { return m_offset; }  // pixel position of canvas (0, 0)
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;

    // The camera that renders this canvas (may capture it into a render target).
    Camera* GetWorldCamera() const;
    void SetWorldCamera(Camera* camera);

    int GetSortingOrder() const { return m_nSortingOrder; }

    // RenderPass
    int GetRenderOrder() const override { return 100 + m_nSortingOrder; }
    bool IsRenderActive() const override;
    void Render(const RenderContext& context) override;

private:
    template <class T>
    friend class ClassBuilder;
    friend struct CanvasRegistration;
    int m_nSortingOrder = 0;
    Ref<Camera> m_camera;
    Vec2 m_canvasSize{REFERENCE_WIDTH, REFERENCE_HEIGHT};
    float m_fScale = 1;
    Vec2 m_offset;
};

}  // namespace engine
