// A text label drawn with SDL2_ttf: UTF-8 text (Chinese included) in the UI font at `fontSize`
// canvas units, wrapped inside the rectangle's width (when `wrap` is on) and at line breaks,
// placed in the rectangle by one of nine alignments.
//
// The glyphs are rendered white, once, into a texture at the canvas scale (so they are crisp on
// screen); the colour and alpha come from the vertex colour, so changing them costs no new
// rendering. The texture is rendered again only when the text, the size, the wrap width, the
// horizontal alignment or the canvas scale change. Text beyond the rectangle's height is not cut.
#pragma once

#include <memory>
#include <string>

#include "engine/core/LogOnce.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class Texture;

class Text : public Graphic {
public:
    static constexpr int MAX_TEXT_BYTES = 64 * 1024;

    const std::string& GetText() const { return m_strText; }
    void SetText(const std::string& text);
    int GetFontSize() const { return m_nFontSize; }
    void SetFontSize(int size);
    TextAnchor GetAlignment() const { return m_alignment; }
    void SetAlignment(TextAnchor alignment);
    bool GetWrap() const { return m_bWrap; }
    void SetWrap(bool on);

    // The rendered block in canvas units ((0, 0) when nothing is rendered); renders if needed.
    Vec2 GetRenderedSize();
    // The white glyph texture (none when nothing is rendered).
    const std::shared_ptr<Texture>& GetGlyphTexture() const { return m_texture; }
    // How often the glyphs have been rendered (to see that colour changes do not re-render).
    int GetRenderCount() const { return m_nRenderCount; }

    SDL_Texture* GetMainTexture(SDL_Renderer* renderer) override;
    bool UsesTexture() const override { return true; }
    bool SnapsToPixels() const override { return true; }

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    bool IsMeshStale() const override;

private:
    template <class T>
    friend class ClassBuilder;
    friend struct TextRegistration;

    float CanvasScale() const;
    // Renders the glyphs for the current settings when they differ from the last rendering.
    void RenderGlyphs(float scale, float width);

    std::string m_strText;
    int m_nFontSize = 14;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    bool m_bWrap = true;

    std::shared_ptr<Texture> m_texture;
    float m_fMeshScale = 0;  // canvas scale the mesh was built at
    // What the texture shows.
    std::string m_strRendered;
    int m_nRenderedPixelSize = -1;
    int m_nRenderedWrap = -1;
    int m_nRenderedAlign = -1;
    bool m_bRenderedOnce = false;
    int m_nRenderCount = 0;
    LogOnce m_failure;  // a text that cannot be drawn is told once
};

}  // namespace engine
