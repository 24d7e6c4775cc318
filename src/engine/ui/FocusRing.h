// A visible keyboard focus: a frame of four bars on a canvas of its own above the screens below
// it, drawn around a rectangle given in screen pixels. It takes no taps. The node is made on the
// first Show and made again if a scene change destroyed it.
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Node;

class FocusRing {
public:
    FocusRing(std::string name, int sortingOrder, Color color)
        : m_strName(std::move(name)), m_nSortingOrder(sortingOrder), m_color(color) {}
    ~FocusRing();
    FocusRing(const FocusRing&) = delete;
    FocusRing& operator=(const FocusRing&) = delete;

    // Frames `screenRect` (pixels, bottom-left origin); the bars lie just outside it.
    void Show(Rect screenRect);
    void Hide();
    bool IsShown() const;
    Node* GetNode() const { return m_root.Get(); }

private:
    std::string m_strName;
    int m_nSortingOrder;
    Color m_color;
    Ref<Node> m_root;
};

// The rectangle of a UI node in screen pixels (bottom-left origin), through its root canvas;
// an empty rectangle when the node has no rectangle or no canvas.
Rect ScreenRectOf(const Node* node);

}  // namespace engine
