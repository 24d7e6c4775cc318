/*
 * Builds sprites from a texture and a rectangle, and converts that rectangle for drawing.
 * CreateWhole goes through Create, whose checks all run before the private constructor, so a new
 * sprite starts with a texture and a rectangle that has area. DestroyNow can take the texture away
 * later, which is why both conversions test for it again.
 */
#include "engine/render/Sprite.h"

#include <cmath>
#include <sstream>
#include <utility>

#include "engine/core/EngineLog.h"

namespace engine {

namespace {

std::string Describe(const Rect& rect) {
    std::ostringstream out;
    out << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
    return out.str();
}

}  // namespace

Sprite::Sprite(std::shared_ptr<Texture> texture, const Rect& rect, Vec2 pivot)
    : m_texture(std::move(texture)), m_rect(rect), m_pivot(pivot) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, const Rect& rect, Vec2 pivot) {
    if (!texture || texture->GetWidth() <= 0 || texture->GetHeight() <= 0) {
        EngineLog::Error("Sprite: no texture");
        return nullptr;
    }
    // NaN compares false with everything, so the tests against zero alone would let it through.
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height) ||
        rect.width <= 0 || rect.height <= 0) {
        EngineLog::Error("Sprite: invalid rectangle " + Describe(rect));
        return nullptr;
    }
    if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y)) {
        EngineLog::Error("Sprite: invalid pivot");
        return nullptr;
    }
    const Rect bounds(0, 0, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    Rect clamped = rect.Intersect(bounds);
    if (clamped.width <= 0 || clamped.height <= 0) {
        EngineLog::Error("Sprite: rectangle " + Describe(rect) + " lies outside the " +
                         std::to_string(texture->GetWidth()) + " x " + std::to_string(texture->GetHeight()) +
                         " texture");
        return nullptr;
    }
    // The pivot stays a fraction and now applies to the clamped rectangle: x 90 and width 20 on a
    // texture 100 wide become width 10, so a pivot of 0.5 lies at x 95, not 100.
    if (!(clamped == rect)) {
        EngineLog::Warning("Sprite: rectangle " + Describe(rect) + " reaches outside the " +
                           std::to_string(texture->GetWidth()) + " x " + std::to_string(texture->GetHeight()) +
                           " texture; clamped to " + Describe(clamped));
    }
    return std::shared_ptr<Sprite>(new Sprite(std::move(texture), clamped, pivot));
}

std::shared_ptr<Sprite> Sprite::CreateWhole(std::shared_ptr<Texture> texture, Vec2 pivot) {
    if (!texture) {
        EngineLog::Error("Sprite: no texture");
        return nullptr;
    }
    Rect whole(0, 0, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    // The size had to be read first, as the move empties `texture`.
    return Create(std::move(texture), whole, pivot);
}

Rect Sprite::GetUvRect() const {
    if (!m_texture || m_texture->GetWidth() <= 0 || m_texture->GetHeight() <= 0) return {};
    const float w = static_cast<float>(m_texture->GetWidth()), h = static_cast<float>(m_texture->GetHeight());
    // In a texture 256 wide, x 64 and width 32 give 0.25 and 0.125.
    return {m_rect.x / w, m_rect.y / h, m_rect.width / w, m_rect.height / h};
}

SDL_Rect Sprite::GetSdlSourceRect() const {
    if (!m_texture) return {0, 0, 0, 0};
    // Edges are rounded, not position and size, so sprites that share an edge still meet: x 10.4
    // with width 5.2 gives edges 10 and 16, and a neighbour starting at 15.6 also starts at 16.
    int x0 = static_cast<int>(std::lround(m_rect.xMin())), x1 = static_cast<int>(std::lround(m_rect.xMax()));
    int y0 = static_cast<int>(std::lround(m_rect.yMin())), y1 = static_cast<int>(std::lround(m_rect.yMax()));
    // The top edge becomes the SDL origin: in a texture 100 high, y from 10 to 30 gives y 70 and
    // height 20.
    return {x0, m_texture->GetHeight() - y1, x1 - x0, y1 - y0};
}

void Sprite::DestroyNow() {
    // Sprites live only inside shared_ptr, so the last holder deletes; the texture goes back now.
    m_texture.reset();
}

}  // namespace engine
