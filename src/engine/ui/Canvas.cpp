// Index
//   registration and lifetime      fields, RenderQueue and canvas list membership
//   layout                         the reference-width scale rule, screen <-> canvas
//   layout pass                    layout groups, top-down
//   drawing                        the tree walk, clip rectangles, copies and triangles (through DrawList)
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/LogOnce.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// ---- [registration and lifetime] ------------------------------------------------------------------

struct CanvasRegistration {
    static void Register(ClassBuilder<Canvas>& c) {
        c.Field("sortingOrder", &Canvas::m_nSortingOrder).Field("worldCamera", &Canvas::m_camera);
    }
};
TILVANA_REGISTER_CLASS(Canvas, void, CanvasRegistration::Register);

namespace {
// The running engine's canvases.
struct Canvases {
    std::vector<Canvas*> list;
};
std::vector<Canvas*>& CanvasList() { return EngineState::Current().Get<Canvases>().list; }
// Shared by all canvases, so two canvases never hold the same id and a graphic moved between them
// is mapped again. Starts at 1 because 0 marks a mapping that has no id yet.
uint64_t s_nNextMappingId = 1;
}  // namespace

const std::vector<Canvas*>& Canvas::GetAll() { return CanvasList(); }

// Covers a canvas that is deleted without OnDestroy. The flag keeps the two from unregistering
// twice, and no dangling pointer stays in the render queue or the list.
Canvas::~Canvas() {
    if (m_bRegistered) {
        RenderQueue::Remove(this);
        std::erase(CanvasList(), this);
    }
}

void Canvas::OnCreate() {
    Node* node = GetNode();
    if (node && !node->GetRect()) node->AddComponent<RectTransform>();
    // Without an engine, or before its screen has a size, the canvas is laid out at its reference
    // size, which gives scale 1 and no offset.
    Vec2 screen = ReferenceSize({});
    if (Engine* engine = Engine::Get()) {
        Vec2 s = engine->GetScreenSize();
        if (s.x > 0 && s.y > 0) screen = s;
    }
    // Laid out before it is registered, so whoever finds the canvas in the list sees a valid size
    // and scale.
    UpdateLayout(screen);
    if (!m_bRegistered) {
        RenderQueue::Add(this);
        CanvasList().push_back(this);
        m_bRegistered = true;
    }
}

void Canvas::OnDestroy() {
    if (!m_bRegistered) return;
    RenderQueue::Remove(this);
    std::erase(CanvasList(), this);
    m_bRegistered = false;
}

Camera* Canvas::GetWorldCamera() const {
    if (Camera* camera = m_camera.Get()) return camera;
    return GetComponent<Camera>();
}

void Canvas::SetWorldCamera(Camera* camera) { m_camera = Ref<Camera>(camera); }

bool Canvas::IsRootCanvas() const {
    Node* node = GetNode();
    Node* parent = node ? node->GetParent() : nullptr;
    // The search starts at the parent, so the canvas does not count itself as an outer one.
    return !parent || !parent->GetComponentInParent<Canvas>();
}

bool Canvas::IsRenderActive() const { return IsActiveAndEnabled() && IsRootCanvas(); }

// ---- [layout] -------------------------------------------------------------------------------------

Vec2 Canvas::ReferenceSize(Vec2 screenSize) const {
    if (m_referenceSize.x > 0 && m_referenceSize.y > 0) return m_referenceSize;
    if (Engine* engine = Engine::Get()) {
        const EngineConfig& config = engine->GetConfig();
        if (config.referenceWidth > 0 && config.referenceHeight > 0)
            return {config.referenceWidth, config.referenceHeight};
    }
    if (screenSize.x > 0 && screenSize.y > 0) return screenSize;
    // Last resort that keeps both sides above zero, because UpdateLayout divides by them.
    return {1, 1};
}

// Picks the scale by comparing the two aspect ratios, cross-multiplied so that nothing is divided
// before the sizes are known to be positive. The size is remembered even when it is unusable;
// DrawTo then lays out again for its target.
void Canvas::UpdateLayout(Vec2 screenSize) {
    m_layoutScreen = screenSize;
    const Vec2 reference = ReferenceSize(screenSize);
    if (screenSize.x <= 0 || screenSize.y <= 0) {
        m_canvasSize = reference;
        m_fScale = 1;
        m_offset = {};
    } else if (screenSize.y * reference.x >= screenSize.x * reference.y) {
        // As tall as the reference or taller: full width, the canvas grows upwards.
        m_fScale = screenSize.x / reference.x;
        // With a 720 x 1280 reference, a 1080 x 2400 screen gives scale 1.5 and a canvas of 720 x
        // 1600.
        m_canvasSize = {reference.x, screenSize.y / m_fScale};
        m_offset = {};
    } else {
        // Wider: the reference canvas, full height, centred between bars.
        m_fScale = screenSize.y / reference.y;
        m_canvasSize = reference;
        // With the same reference, a 1920 x 1080 screen gives scale 0.84375. The canvas is then
        // 607.5 pixels wide, which leaves a bar of 656.25 pixels on each side.
        m_offset = {(screenSize.x - reference.x * m_fScale) * 0.5f, 0};
    }
    // The rectangle of a nested canvas belongs to the layout of its parent, so only a root gets
    // the canvas size written into it.
    if (IsRootCanvas()) {
        if (RectTransform* rt = GetNode() ? GetNode()->GetRect() : nullptr)
            rt->SetRootRect({0, 0, m_canvasSize.x, m_canvasSize.y});
    }
}

void Canvas::EnsureLayout(Vec2 screenSize) {
    // Compares the screen size only. A reference size set after the layout takes effect at the
    // next UpdateLayout, not here.
    if (!(screenSize == m_layoutScreen)) UpdateLayout(screenSize);
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const {
    // Guards the division, since this can be called while the scale is not positive.
    float s = m_fScale > 0 ? m_fScale : 1;
    return (screen - m_offset) / s;
}

Vec2 Canvas::CanvasToScreen(Vec2 canvas) const { return m_offset + canvas * m_fScale; }

// ---- [layout pass] --------------------------------------------------------------------------------

void Canvas::LayoutNode(Node* node) {
    // Skips the whole subtree, so groups below an inactive node keep their old layout until the
    // node is active again.
    if (!node->IsActiveSelf() || node->IsDestroyRequested()) return;
    for (const auto& c : node->GetComponentList()) {
        if (c->IsDestroyRequested() || !c->IsEnabled()) continue;
        if (LayoutGroup* group = c->AsLayoutGroup()) group->UpdateLayoutIfNeeded();
    }
    // Children come after this node's groups, because those groups may have just resized them and
    // a nested group has to work from the new size.
    for (int i = 0; i < node->GetChildCount(); ++i) LayoutNode(node->GetChild(i));
}

void Canvas::ForceUpdateCanvases() {
    // A copy, so that a canvas registering during the layout cannot invalidate the iteration.
    std::vector<Canvas*> canvases = CanvasList();
    // Only active roots start a walk; the nodes of a nested canvas are reached through the tree of
    // its root.
    for (Canvas* canvas : canvases)
        if (canvas->IsRenderActive() && canvas->GetNode()) canvas->LayoutNode(canvas->GetNode());
}

// ---- [drawing] ------------------------------------------------------------------------------------

void Canvas::Render(const RenderContext& context) {
    if (!context.renderer) return;
    // Must come before DrawTo, which would otherwise stretch the layout of the previous screen
    // size to the new one.
    EnsureLayout(context.screenSize);
    DrawTo(context.renderer, context.screenSize);
}

SDL_Rect Canvas::ToPixelRect(const Rect& r) const {
    float x0 = m_mapping.offset.x + r.xMin() * m_mapping.scale.x;
    float x1 = m_mapping.offset.x + r.xMax() * m_mapping.scale.x;
    // The flip swaps the roles of the edges: yMax, the upper edge in canvas units, becomes the
    // smaller SDL y.
    float top = m_mapping.targetHeight - (m_mapping.offset.y + r.yMax() * m_mapping.scale.y);
    float bottom = m_mapping.targetHeight - (m_mapping.offset.y + r.yMin() * m_mapping.scale.y);
    // Edges are rounded rather than sizes, so rectangles that share an edge meet without a gap or
    // an overlap. Edges at 10.4 and 20.6 become 10 and 21, a width of 11, and a neighbour starting
    // at 20.6 also starts at 21.
    int ix0 = static_cast<int>(std::lround(x0)), ix1 = static_cast<int>(std::lround(x1));
    int iy0 = static_cast<int>(std::lround(top)), iy1 = static_cast<int>(std::lround(bottom));
    // An inverted rectangle becomes an empty one instead of getting a negative size.
    return {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
}

void Canvas::DrawTo(SDL_Renderer* renderer, Vec2 targetSize) {
    Node* node = GetNode();
    if (!renderer || !node || targetSize.x <= 0 || targetSize.y <= 0) return;
    if (m_layoutScreen.x <= 0 || m_layoutScreen.y <= 0) UpdateLayout(targetSize);
    // A layout made for 1080 x 2400 and drawn into 540 x 1200 gets a stretch of 0.5 on both axes.
    // The layout itself stays untouched, so a capture does not disturb the screen's layout.
    Vec2 stretch{targetSize.x / m_layoutScreen.x, targetSize.y / m_layoutScreen.y};
    Mapping mapping;
    mapping.scale = {m_fScale * stretch.x, m_fScale * stretch.y};
    mapping.offset = m_offset.Scale(stretch);
    mapping.targetHeight = targetSize.y;
    mapping.id = m_mapping.id;
    // An unchanged mapping keeps its id, and with it the screen vertices that the graphics have
    // cached. Drawing alternately to two target sizes changes the id each time and maps every
    // drawn graphic again.
    if (mapping.id == 0 || !mapping.SameAs(m_mapping)) mapping.id = s_nNextMappingId++;
    m_mapping = mapping;
    m_renderer = renderer;

    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_Rect viewport = ToPixelRect({0, 0, m_canvasSize.x, m_canvasSize.y});
    SDL_Rect bounds{0, 0, static_cast<int>(targetSize.x), static_cast<int>(targetSize.y)};
    SDL_Rect clip;
    // The canvas area is cut to the target. Starting the walk with this clip is what keeps
    // graphics out of the bars.
    bool empty = !SDL_IntersectRect(&viewport, &bounds, &clip);
    // Matches no real clip, as ToPixelRect yields no negative sizes. The first graphic therefore
    // sends its clip to the renderer, whose clip was reset after the previous pass.
    m_currentClip = {-1, -1, -1, -1};
    DrawNode(node, clip, empty);
    DrawList::SetClip(renderer, nullptr);
    m_renderer = nullptr;
}

// Neighbouring graphics mostly share a clip, so the renderer is told only about changes. This
// holds only while nothing else sets the clip during the pass.
void Canvas::ApplyClip(const SDL_Rect& clip) {
    if (clip.x == m_currentClip.x && clip.y == m_currentClip.y && clip.w == m_currentClip.w &&
        clip.h == m_currentClip.h)
        return;
    m_currentClip = clip;
    DrawList::SetClip(m_renderer, &clip);
}

void Canvas::DrawNode(Node* node, const SDL_Rect& clip, bool clipEmpty) {
    if (!node->IsActiveSelf() || node->IsDestroyRequested()) return;
    // Kept apart from the node's own clip: a mask narrows what its descendants draw, while a
    // graphic on the same node still draws with the incoming clip, whatever the component order.
    SDL_Rect childClip = clip;
    bool childEmpty = clipEmpty;
    const auto& components = node->GetComponentList();
    // Layout first: it places this node's children before anything below is drawn.
    for (const auto& c : components) {
        if (c->IsDestroyRequested() || !c->IsEnabled()) continue;
        if (LayoutGroup* group = c->AsLayoutGroup()) group->UpdateLayoutIfNeeded();
    }
    for (const auto& c : components) {
        if (c->IsDestroyRequested() || !c->IsEnabled()) continue;
        if (Graphic* graphic = c->AsGraphic()) {
            if (!clipEmpty) DrawGraphic(graphic, clip);
        } else if (RectMask* mask = c->AsRectMask()) {
            if (!childEmpty) {
                SDL_Rect maskRect = ToPixelRect(mask->GetClipRect());
                SDL_Rect narrowed;
                // Several masks on one node narrow one after another. Once nothing is left the
                // flag stays set, and the contents of the rectangle no longer matter.
                childEmpty = !SDL_IntersectRect(&childClip, &maskRect, &narrowed);
                childClip = narrowed;
            }
        }
    }
    // The walk goes on even under an empty clip, because layout groups further down still have to
    // run; only the drawing is skipped.
    for (int i = 0; i < node->GetChildCount(); ++i) DrawNode(node->GetChild(i), childClip, childEmpty);
}

bool Canvas::AsRectangles(SDL_Texture* texture, const std::vector<SDL_Vertex>& verts, const std::vector<int>& indices,
                          std::vector<ScreenQuad>& out) {
    // Works in two passes: the first checks every quad, the second converts them. One unsuitable
    // quad therefore sends the whole mesh to the triangle path, with the output left empty and the
    // drawing order intact.
    out.clear();
    // The quad layout of VertexHelper::AddQuad: corners (min,min) (min,max) (max,max) (max,min),
    // triangles (0,1,2) (2,3,0), one colour.
    if (verts.size() % 4 != 0 || indices.size() != verts.size() / 4 * 6) return false;
    for (std::size_t q = 0; q < verts.size() / 4; ++q) {
        const int b = static_cast<int>(q * 4);
        const int* ix = &indices[q * 6];
        // For the second quad b is 4, so its indices must read 4, 5, 6, 6, 7, 4.
        if (ix[0] != b || ix[1] != b + 1 || ix[2] != b + 2 || ix[3] != b + 2 || ix[4] != b + 3 || ix[5] != b)
            return false;
        const SDL_Vertex* v = &verts[q * 4];
        // Compared exactly: a rotated or skewed quad cannot be expressed as a rectangle copy,
        // however small the angle.
        if (v[0].position.x != v[1].position.x || v[2].position.x != v[3].position.x ||
            v[0].position.y != v[3].position.y || v[1].position.y != v[2].position.y)
            return false;
        // Texture coordinates must run along the same axes as the positions. Mirroring passes,
        // since a flip can express it; a quarter turn does not.
        if (v[0].tex_coord.x != v[1].tex_coord.x || v[2].tex_coord.x != v[3].tex_coord.x ||
            v[0].tex_coord.y != v[3].tex_coord.y || v[1].tex_coord.y != v[2].tex_coord.y)
            return false;
        // A copy or fill takes a single colour, so gradients are left to the triangles.
        if (!SameColor(v[0].color, v[1].color) || !SameColor(v[0].color, v[2].color) ||
            !SameColor(v[0].color, v[3].color))
            return false;
    }
    int tw = 0, th = 0;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const bool opaque = texture && Texture::IsOpaque(texture);
    auto makeQuad = [&](std::size_t q, ScreenQuad& d) {
        const SDL_Vertex* v = &verts[q * 4];
        float x0 = v[0].position.x, x1 = v[2].position.x, y0 = v[0].position.y, y1 = v[1].position.y;
        float u0 = v[0].tex_coord.x, u1 = v[2].tex_coord.x, t0 = v[0].tex_coord.y, t1 = v[1].tex_coord.y;
        d.flip = SDL_FLIP_NONE;
        // Positions and texture coordinates swap together, so each edge keeps its texels. A quad
        // from x 50 to 10 with u 0 to 1 becomes x 10 to 50 with u 1 to 0, which the u check below
        // turns into 0 to 1 with a horizontal flip.
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(u0, u1);
        }
        // The usual case for a quad built upwards, since DrawGraphic flips y. It flips v as well,
        // so after this swap t0 is the smaller one and no vertical flip results.
        if (y1 < y0) {
            std::swap(y0, y1);
            std::swap(t0, t1);
        }
        if (u1 < u0) {
            std::swap(u0, u1);
            d.flip |= SDL_FLIP_HORIZONTAL;
        }
        if (t1 < t0) {
            std::swap(t0, t1);
            d.flip |= SDL_FLIP_VERTICAL;
        }
        d.dst = {x0, y0, x1 - x0, y1 - y0};
        // A quad without area is dropped on its own and does not make the mesh fail.
        if (d.dst.w <= 0 || d.dst.h <= 0) return false;
        d.color = v[0].color;
        // An opaque colour or an opaque texture drawn unfaded overwrites what is below: the same
        // pixels as blending, for less work.
        d.blend = d.color.a == 255 && (!texture || opaque) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        if (!texture) return true;
        // Converts to whole texels: u from 0.25 to 0.5 on a texture 256 wide gives x 64 and width
        // 64.
        d.src = {static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(t0 * th)),
                 static_cast<int>(std::lround((u1 - u0) * tw)), static_cast<int>(std::lround((t1 - t0) * th))};
        return d.src.w > 0 && d.src.h > 0;
    };
    for (std::size_t q = 0; q < verts.size() / 4; ++q) {
        ScreenQuad d{};
        if (makeQuad(q, d)) out.push_back(d);
    }
    return true;
}

void Canvas::DrawGraphic(Graphic* graphic, const SDL_Rect& clip) {
    const VertexHelper& mesh = graphic->GetMesh();
    const int vertexCount = mesh.GetVertexCount();
    const int indexCount = mesh.GetIndexCount();
    if (vertexCount == 0 || indexCount < 3) return;
    SDL_Texture* texture = graphic->GetMainTexture(m_renderer);
    // A graphic that expects a texture but has none is skipped; drawn without it, its quads would
    // appear as solid fills.
    if (!texture && graphic->UsesTexture()) return;

    RectTransform* rt = graphic->GetNode()->GetRect();
    if (!rt) return;
    // Only a graphic whose geometry, place on the canvas or screen mapping changed is mapped again.
    const uint64_t worldVersion = rt->GetWorldVersion();
    // These three values are the cache key for the screen vertices. Anything new that affects
    // their position, colour or texture coordinates has to change one of them, or the old picture
    // stays.
    if (graphic->m_nScreenMeshVersion != graphic->GetMeshVersion() || graphic->m_nScreenWorldVersion != worldVersion ||
        graphic->m_nScreenMappingId != m_mapping.id) {
        const Vec2 pivot = rt->GetWorldPivot();
        const Vec2 scale = rt->GetWorldScale();
        auto& out = graphic->m_listScreenVerts;
        out.resize(static_cast<std::size_t>(vertexCount));
        const auto& verts = mesh.Vertices();
        for (int i = 0; i < vertexCount; ++i) {
            const UIVertex& v = verts[static_cast<std::size_t>(i)];
            // Mesh positions are relative to the pivot. With the pivot at (100, 200) and a scale
            // of 2, the vertex (10, 5) lands at (120, 210).
            Vec2 canvasPoint = pivot + v.position.Scale(scale);
            Vec2 px = m_mapping.offset + canvasPoint.Scale(m_mapping.scale);
            SDL_Vertex& s = out[static_cast<std::size_t>(i)];
            s.position = {px.x, m_mapping.targetHeight - px.y};
            s.color = {v.color.r, v.color.g, v.color.b, v.color.a};
            // Flipped like y, because SDL counts texture rows from the top.
            s.tex_coord = {v.uv.x, 1.0f - v.uv.y};
        }
        if (graphic->SnapsToPixels()) {
            // The first vertex decides one shift for the whole mesh, so distances within it stay
            // as they were. A first vertex at (10.3, 20.6) moves everything by -0.3 and +0.4.
            float dx = std::round(out[0].position.x) - out[0].position.x;
            float dy = std::round(out[0].position.y) - out[0].position.y;
            for (SDL_Vertex& s : out) {
                s.position.x += dx;
                s.position.y += dy;
            }
        }
        graphic->m_nScreenMeshVersion = graphic->GetMeshVersion();
        graphic->m_nScreenWorldVersion = worldVersion;
        graphic->m_nScreenMappingId = m_mapping.id;
        graphic->m_screenQuadTexture = nullptr;
        // Forces the rectangles to be rebuilt from the new vertices. For a graphic without a
        // texture the null pointer would still match; it is the 0 here against its constant stamp
        // of 1 that triggers the rebuild.
        graphic->m_nScreenQuadStamp = 0;
    }
    // Axis-aligned quads (images, text, their outlines) are copied as rectangles: cheaper than
    // triangles, and SDL's software triangle filler overflows on large textured triangles. The
    // rectangles are kept with the screen copy while the texture's contents stay the same (a
    // texture without a stamp is looked at again every frame).
    const uint64_t textureStamp = texture ? Texture::GetContentStamp(texture) : 1;
    // A failed conversion is cached too, so a mesh that needs triangles is not examined again each
    // frame while its texture is stamped.
    if (graphic->m_screenQuadTexture != texture || graphic->m_nScreenQuadStamp != textureStamp || textureStamp == 0) {
        graphic->m_bScreenQuads =
            AsRectangles(texture, graphic->m_listScreenVerts, mesh.Indices(), graphic->m_listScreenQuads);
        graphic->m_screenQuadTexture = texture;
        graphic->m_nScreenQuadStamp = textureStamp;
    }
    ApplyClip(clip);
    if (graphic->m_bScreenQuads) {
        for (const ScreenQuad& d : graphic->m_listScreenQuads) {
            if (!texture) DrawList::Fill(m_renderer, &d.dst, d.color, d.blend);
            else
                DrawList::Copy(m_renderer, texture, d.src, d.dst, d.color, d.blend, 0, nullptr,
                               static_cast<SDL_RendererFlip>(d.flip));
        }
        return;
    }
    if (!DrawList::Geometry(m_renderer, texture, graphic->m_listScreenVerts.data(), vertexCount, mesh.Indices().data(),
                            indexCount)) {
        static LogOnce s_failure;
        // The message is built in a lambda and logged through a static object shared by all
        // canvases, so a graphic that fails every frame does not flood the log.
        s_failure.Error([] { return std::string("Canvas: cannot draw a graphic: ") + SDL_GetError(); });
    }
}

}  // namespace engine
