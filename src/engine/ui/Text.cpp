// Index
//   registration and settings
//   glyph rendering        SDL2_ttf into a white texture, cached
//   mesh                   one quad placed by the alignment
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/EngineLog.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// ---- [registration and settings] ------------------------------------------------------------------

struct TextRegistration {
    static void Register(ClassBuilder<Text>& c) {
        c.Field("text", &Text::m_strText)
            .Field("fontSize", &Text::m_nFontSize)
            .Field("alignment", &Text::m_alignment)
            .Field("wrap", &Text::m_bWrap);
    }
};
TILVANA_REGISTER_CLASS(Text, Graphic, TextRegistration::Register);

void Text::SetText(const std::string& text) {
    if (m_strText == text) return;
    m_strText = text;
    // Glyphs are not rendered here; OnPopulateMesh does that, so several changes before a rebuild
    // cost one rendering.
    SetVerticesDirty();
}

void Text::SetFontSize(int size) {
    if (m_nFontSize == size) return;
    m_nFontSize = size;
    SetVerticesDirty();
}

void Text::SetAlignment(TextAnchor alignment) {
    if (m_alignment == alignment) return;
    m_alignment = alignment;
    SetVerticesDirty();
}

void Text::SetWrap(bool on) {
    if (m_bWrap == on) return;
    m_bWrap = on;
    SetVerticesDirty();
}

float Text::CanvasScale() const {
    Canvas* canvas = GetCanvas();
    float scale = canvas ? canvas->GetScaleFactor() : 1.0f;
    // Callers divide by the scale, so zero or less falls back to 1.
    return scale > 0 ? scale : 1.0f;
}

bool Text::IsMeshStale() const { return CanvasScale() != m_fMeshScale; }

SDL_Texture* Text::GetMainTexture(SDL_Renderer* renderer) {
    return m_texture ? m_texture->GetSdlTexture(renderer) : nullptr;
}

Vec2 Text::GetRenderedSize() {
    float scale = CanvasScale();
    RectTransform* rt = GetRectTransform();
    // Brings the texture up to date for the current settings, so the size is right even before the
    // mesh has been rebuilt.
    RenderGlyphs(scale, rt ? rt->GetRect().width : 0);
    if (!m_texture) return {};
    // The texture is measured in screen pixels: 200 pixels at scale 2 are 100 canvas units.
    return {m_texture->GetWidth() / scale, m_texture->GetHeight() / scale};
}

// ---- [glyph rendering] ----------------------------------------------------------------------------

void Text::RenderGlyphs(float scale, float width) {
    // Font size 14 at scale 1.5 renders at 21 pixels. The lower bound of 1 keeps a tiny scale from
    // asking for a zero-size font.
    const int pixelSize = std::clamp(static_cast<int>(std::lround(m_nFontSize * scale)), 1, FontCache::MAX_PIXEL_SIZE);
    // 0 wraps at line breaks only (also for a rectangle of no width).
    const int wrap = m_bWrap ? std::max(0, static_cast<int>(std::floor(width * scale + 0.5f))) : 0;
    // Fractions 0, 0.5 and 1 become 0, 1 and 2. The vertical alignment is left out because it only
    // moves the quad and needs no new glyphs.
    const int align = static_cast<int>(AnchorFractionX(m_alignment) * 2);
    // Sizes are compared after rounding to pixels, so widths 100.2 and 100.4 at scale 1 both wrap
    // at 100 and share one rendering.
    if (m_bRenderedOnce && m_strRendered == m_strText && m_nRenderedPixelSize == pixelSize && m_nRenderedWrap == wrap &&
        m_nRenderedAlign == align)
        return;
    // The settings are recorded before rendering is tried, so a text that fails is not tried again
    // on every call, only once a setting changes.
    m_bRenderedOnce = true;
    m_strRendered = m_strText;
    m_nRenderedPixelSize = pixelSize;
    m_nRenderedWrap = wrap;
    m_nRenderedAlign = align;
    // The last texture is reused when the new glyphs have its size (a countdown's digits): no new
    // texture and no new GPU copy, only new pixels.
    std::shared_ptr<Texture> previous = std::move(m_texture);
    m_texture.reset();
    // From here on an early return leaves no texture, and OnPopulateMesh then adds no quad.
    if (m_strText.empty() || m_nFontSize <= 0) return;
    // The limit counts UTF-8 bytes, not characters; a Chinese character usually takes three.
    if (m_strText.size() > static_cast<std::size_t>(MAX_TEXT_BYTES)) {
        m_failure.Error(
            [&] { return "Text: a text of " + std::to_string(m_strText.size()) + " bytes is too long to draw"; });
        return;
    }
    TTF_Font* font = FontCache::Get(pixelSize);
    if (!font) return;
    // The alignment is a setting of the font object, which texts of the same pixel size may share,
    // so it is set before every rendering.
    TTF_SetFontWrappedAlign(
        font, align == 0 ? TTF_WRAPPED_ALIGN_LEFT : (align == 1 ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_RIGHT));
    // Counts attempts, including those that SDL2_ttf fails.
    ++m_nRenderCount;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(font, m_strText.c_str(), SDL_Color{255, 255, 255, 255},
                                                           static_cast<Uint32>(wrap));
    if (!rendered) {
        // Text of nothing but line breaks renders nothing; anything else is worth one line.
        bool blank = m_strText.find_first_not_of("\n\r \t") == std::string::npos;
        if (!blank)
            m_failure.Error([&] {
                return std::string("Text: cannot render \"") + m_strText.substr(0, 40) + "\": " + TTF_GetError();
            });
        return;
    }
    // Gives four bytes per pixel in RGBA order, the layout the row copy below relies on. The
    // conversion makes a new surface, so the first can be freed at once.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) {
        EngineLog::Error(std::string("Text: cannot convert the rendered text: ") + SDL_GetError());
        return;
    }
    std::shared_ptr<Texture> texture;
    // A use count of 1 means nobody else holds the texture, for instance through GetGlyphTexture;
    // otherwise new pixels would change a picture still in use elsewhere.
    if (previous && previous.use_count() == 1 && previous->GetWidth() == rgba->w && previous->GetHeight() == rgba->h &&
        previous->GetFormat() == TextureFormat::RGBA32)
        texture = std::move(previous);
    else texture = Texture::Create(rgba->w, rgba->h);
    if (texture) {
        std::span<Color32> pixels = texture->GetPixelData();
        SDL_LockSurface(rgba);
        // Rows are copied one by one because the pitch may include padding beyond width * 4. With
        // three rows, surface row 0 goes to texture row 2.
        const auto* src = static_cast<const uint8_t*>(rgba->pixels);
        for (int row = 0; row < rgba->h; ++row) {
            // Surface rows run from the top, texture rows from the bottom.
            std::memcpy(&pixels[static_cast<std::size_t>(rgba->h - 1 - row) * rgba->w],
                        src + static_cast<std::size_t>(row) * rgba->pitch, static_cast<std::size_t>(rgba->w) * 4);
        }
        SDL_UnlockSurface(rgba);
        texture->Apply();
        m_texture = texture;
    }
    SDL_FreeSurface(rgba);
}

// ---- [mesh] ---------------------------------------------------------------------------------------

void Text::OnPopulateMesh(VertexHelper& vh) {
    const float scale = CanvasScale();
    // Recorded even when nothing is drawn; otherwise IsMeshStale would stay true for an empty
    // text.
    m_fMeshScale = scale;
    const Rect r = GetMeshRect();
    RenderGlyphs(scale, r.width);
    if (!m_texture) return;
    const float w = m_texture->GetWidth() / scale;
    const float h = m_texture->GetHeight() / scale;
    // The free width is shared out by the alignment: a block 40 wide in a rectangle from -50, 100
    // wide, centred, starts at -50 + 60 * 0.5 = -20.
    const float x = r.x + (r.width - w) * AnchorFractionX(m_alignment);
    // The free height is negative for text taller than the rectangle: 60 in 40, aligned to the
    // middle, puts the top 10 above the rectangle and the bottom 10 below it.
    const float top = r.yMax() - (r.height - h) * AnchorFractionFromTop(m_alignment);
    vh.AddQuad({x, top - h}, {x + w, top}, Color32::From(m_color));
}

}  // namespace engine
