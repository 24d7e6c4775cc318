// A canvas: the root of a UI tree, always as wide as the reference screen of the engine's
// configuration (the game's is 720 x 1280). A window taller than the reference makes the canvas
// taller; a wider one shows the reference canvas centred between bars. It converts screen
// pixels (bottom-left origin) to canvas units and back, and draws its graphics in hierarchy order
// (last child on top) as a render pass.
//
// A frame's pass: lay out the canvas for the current screen size, then walk the tree below the
// canvas node depth-first in sibling order: layout groups place their children first, graphics
// draw, RectMasks narrow the clip rectangle for their descendants. Inactive nodes and disabled
// components are skipped. Nothing is drawn into the bars.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Component.h"

namespace engine {

class Camera;
class Graphic;
class Node;
struct ScreenQuad;

class Canvas : public Component, public RenderPass {
public:
    Canvas* AsCanvas() override { return this; }
    // The reference screen in canvas units: the one set here, else the engine configuration's,
    // else the screen's own pixels.
    Vec2 ReferenceSize(Vec2 screenSize) const;
    void SetReferenceSize(Vec2 size) { m_referenceSize = size; }

    ~Canvas() override;
    void OnCreate() override;
    void OnDestroy() override;

    // Recomputes the canvas size and the screen mapping for a screen size in pixels.
    void UpdateLayout(Vec2 screenSize);
    Vec2 GetCanvasSize() const { return m_canvasSize; }
    float GetScaleFactor() const { return m_fScale; }  // pixels per canvas unit
    Vec2 GetScreenOffset() const { return m_offset; }  // pixel position of canvas (0, 0)
    Vec2 GetLayoutScreenSize() const { return m_layoutScreen; }
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;

    // The camera that renders this canvas (may capture it into a render target): the one set
    // here, else a Camera on the canvas node itself.
    Camera* GetWorldCamera() const;
    void SetWorldCamera(Camera* camera);

    int GetSortingOrder() const { return m_nSortingOrder; }
    void SetSortingOrder(int order) { m_nSortingOrder = order; }

    // A canvas below another canvas is drawn as part of the outer one.
    bool IsRootCanvas() const;

    // Runs the layout groups of every root canvas now (instead of waiting for the render pass).
    static void ForceUpdateCanvases();
    // Every canvas that has been created and not destroyed.
    static const std::vector<Canvas*>& GetAll();

    // Draws the canvas into the renderer's current target of `targetSize` pixels, scaling the
    // current screen mapping to it (a capture at another size shows the same picture). Clears
    // nothing; the clip rectangle is reset afterwards.
    void DrawTo(SDL_Renderer* renderer, Vec2 targetSize);

    // RenderPass
    int GetRenderOrder() const override { return 100 + m_nSortingOrder; }
    bool IsRenderActive() const override;
    void Render(const RenderContext& context) override;

private:
    template <class T>
    friend class ClassBuilder;
    friend struct CanvasRegistration;

    // Canvas units to pixels of the target being drawn: offset + canvas * scale, y up, then
    // flipped to SDL's y down with the target height.
    struct Mapping {
        Vec2 scale{1, 1};
        Vec2 offset;
        float targetHeight = 0;
        uint64_t id = 0;  // changes whenever the mapping does
        bool SameAs(const Mapping& o) const {
            return scale == o.scale && offset == o.offset && targetHeight == o.targetHeight;
        }
    };

    void EnsureLayout(Vec2 screenSize);
    void LayoutNode(Node* node);
    void DrawNode(Node* node, const SDL_Rect& clip, bool clipEmpty);
    void DrawGraphic(Graphic* graphic, const SDL_Rect& clip);
    // The quads of `verts` as copies (fills without a texture); false when they are not all
    // axis-aligned rectangles of one colour each.
    static bool AsRectangles(SDL_Texture* texture, const std::vector<SDL_Vertex>& verts, const std::vector<int>& indices,
                             std::vector<ScreenQuad>& out);
    void ApplyClip(const SDL_Rect& clip);
    SDL_Rect ToPixelRect(const Rect& canvasRect) const;

    int m_nSortingOrder = 0;
    Ref<Camera> m_camera;
    Vec2 m_canvasSize;
    Vec2 m_referenceSize;
    float m_fScale = 1;
    Vec2 m_offset;
    Vec2 m_layoutScreen;
    bool m_bRegistered = false;

    // State of the pass being drawn.
    SDL_Renderer* m_renderer = nullptr;
    Mapping m_mapping;
    SDL_Rect m_currentClip{0, 0, 0, 0};
};

}  // namespace engine
