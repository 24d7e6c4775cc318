// Shared pieces of the UI tests: a headless engine with one canvas (at 720 x 1280 a canvas unit
// is one screen pixel), nodes placed by their bottom-left corner in canvas units, solid and
// four-colour textures, and pixel comparisons with a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/EngineLog.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/HeadlessFixture.h"

namespace uitest {

using engine::Color;
using engine::Color32;
using engine::Node;
using engine::Rect;
using engine::Vec2;

inline bool Near(Color32 a, Color32 b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string Show(Color32 c) {
    return std::string("(") + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

#define EXPECT_PIXEL(actual, expected) \
    EXPECT_TRUE(::uitest::Near((actual), (expected))) << ::uitest::Show(actual) << " vs " << ::uitest::Show(expected)

constexpr Color32 RED{255, 0, 0, 255};
constexpr Color32 GREEN{0, 255, 0, 255};
constexpr Color32 BLUE{0, 0, 255, 255};
constexpr Color32 YELLOW{255, 255, 0, 255};
constexpr Color32 WHITE{255, 255, 255, 255};
constexpr Color32 BLACK{0, 0, 0, 255};

// A texture whose four quadrants are red (bottom-left), green (bottom-right), blue (top-left)
// and yellow (top-right).
inline std::shared_ptr<engine::Texture> QuadrantTexture(int size) {
    auto texture = engine::Texture::Create(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool right = x >= size / 2, top = y >= size / 2;
            texture->SetPixel(x, y, top ? (right ? YELLOW : BLUE) : (right ? GREEN : RED));
        }
    return texture;
}

class UiFixture : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        m_canvasNode = Node::Create("Canvas");
        m_canvasNode->AddComponent<engine::RectTransform>();
        m_canvas = m_canvasNode->AddComponent<engine::Canvas>();
    }

    // A node whose rectangle has its bottom-left corner at `r.x, r.y` of the parent's rectangle.
    static Node* MakeNode(const std::string& name, Node* parent, Rect r) {
        Node* node = Node::Create(name, parent);
        auto* rt = node->AddComponent<engine::RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({r.x, r.y});
        rt->SetSizeDelta({r.width, r.height});
        return node;
    }
    static engine::Image* MakeImage(const std::string& name, Node* parent, Rect r, Color color) {
        auto* image = MakeNode(name, parent, r)->AddComponent<engine::Image>();
        image->SetColor(color);
        return image;
    }

    Node* m_canvasNode = nullptr;
    engine::Canvas* m_canvas = nullptr;
};

}  // namespace uitest
