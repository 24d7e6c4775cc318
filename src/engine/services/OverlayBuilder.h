// Builds the desktop clients' overlays in code: a top-level node with a full-screen canvas drawn
// above every other canvas (and hit first), its raycaster, and the images, labels and buttons on
// it. Positions are canvas units from the centre of the parent's rectangle.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class Button;
class Image;
class Node;
class Text;

class OverlayBuilder {
public:
    // Above any dialog canvas of the game.
    static constexpr int SORTING_ORDER = 30000;

    // The overlay's root: canvas, raycaster, and an event system when the scene has none yet (so
    // its buttons answer taps). Null when there is no active scene.
    static Node* CreateRoot(const std::string& name, int sortingOrder = SORTING_ORDER);

    // A node filling its parent's rectangle.
    static Node* AddStretched(Node* parent, const std::string& name);
    // A node of `size` at `center` (from the parent's centre).
    static Node* AddCentered(Node* parent, const std::string& name, Vec2 center, Vec2 size);

    // A full-screen tint that also catches every tap meant for what lies below.
    static Image* AddBlocker(Node* parent, Color color);
    // An image of the sprite at `spritePath` (a plain quad in `color` when it cannot be loaded).
    static Image* AddImage(Node* parent, const std::string& name, const std::string& spritePath, Vec2 center, Vec2 size,
                           Color color = Color::White(), bool preserveAspect = false);
    static Text* AddText(Node* parent, const std::string& name, const std::string& text, int fontSize, Vec2 center,
                         Vec2 size, Color color, TextAnchor alignment = TextAnchor::MiddleCenter);
    // A button on the background sprite, with an optional icon laid over it.
    static Button* AddButton(Node* parent, const std::string& name, const std::string& backgroundPath,
                             const std::string& iconPath, Vec2 center, Vec2 size, std::function<void()> onClick);
};

}  // namespace engine
