/*
 * Assembles overlay trees from nodes and UI components. CreateRoot comes first and gives the node
 * that the other methods take as parent. Images and labels are placed through AddCentered, the
 * blocker through AddStretched, and AddButton is an AddImage with a Button on the same node. The
 * methods return raw pointers to what they added, and only CreateRoot checks for failure, so
 * callers test the root before they build on it.
 */
#include "engine/services/OverlayBuilder.h"

#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

Node* OverlayBuilder::CreateRoot(const std::string& name, int sortingOrder) {
    if (!Scene::Active()) return nullptr;
    Node* root = Node::Create(name);
    if (!root) return nullptr;
    root->AddComponent<RectTransform>();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    root->AddComponent<GraphicRaycaster>();
    // The event system sits on this root, so it belongs to the overlay that happened to need it; a
    // scene that has one keeps it.
    if (!EventSystem::Current()) root->AddComponent<EventSystem>();
    return root;
}

Node* OverlayBuilder::AddStretched(Node* parent, const std::string& name) {
    Node* node = Node::Create(name, parent);
    auto* rt = node->AddComponent<RectTransform>();
    // With the anchors on opposite corners the size delta is the difference from the parent's
    // size, so zero keeps the node equal to the parent when that is resized.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    return node;
}

Node* OverlayBuilder::AddCentered(Node* parent, const std::string& name, Vec2 center, Vec2 size) {
    Node* node = Node::Create(name, parent);
    auto* rt = node->AddComponent<RectTransform>();
    // Both anchors meet in one point, so the size delta is the size itself, and with a central
    // pivot the anchored position is the node's middle.
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchoredPosition(center);
    rt->SetSizeDelta(size);
    return node;
}

Image* OverlayBuilder::AddBlocker(Node* parent, Color color) {
    auto* image = AddStretched(parent, "Blocker")->AddComponent<Image>();
    image->SetColor(color);
    image->SetRaycastTarget(true);
    return image;
}

Image* OverlayBuilder::AddImage(Node* parent, const std::string& name, const std::string& spritePath, Vec2 center,
                                Vec2 size, Color color, bool preserveAspect) {
    auto* image = AddCentered(parent, name, center, size)->AddComponent<Image>();
    // An empty path skips the load and leaves a plain quad in the given colour.
    if (!spritePath.empty()) image->SetSprite(Resources::LoadSprite(spritePath));
    image->SetColor(color);
    image->SetPreserveAspect(preserveAspect);
    return image;
}

Text* OverlayBuilder::AddText(Node* parent, const std::string& name, const std::string& text, int fontSize, Vec2 center,
                              Vec2 size, Color color, TextAnchor alignment) {
    auto* label = AddCentered(parent, name, center, size)->AddComponent<Text>();
    label->SetFontSize(fontSize);
    label->SetAlignment(alignment);
    label->SetColor(color);
    // Labels let taps through to whatever they are drawn over, such as a button's background.
    label->SetRaycastTarget(false);
    label->SetText(text);
    return label;
}

Button* OverlayBuilder::AddButton(Node* parent, const std::string& name, const std::string& backgroundPath,
                                  const std::string& iconPath, Vec2 center, Vec2 size, std::function<void()> onClick) {
    // Background and button share one node, so the image is the area that takes the taps.
    Image* background = AddImage(parent, name, backgroundPath, center, size);
    Node* node = background->GetNode();
    if (!iconPath.empty()) {
        // Both sides come from the width, so the icon is square whatever the button's height: a
        // width of 100 gives 62 by 62, set 4 units above the centre.
        Image* icon = AddImage(node, "Icon", iconPath, {0, 4}, {size.x * 0.62f, size.x * 0.62f});
        icon->SetRaycastTarget(false);
    }
    auto* button = node->AddComponent<Button>();
    // An empty function is not registered, so a button may be made without an action.
    if (onClick) button->AddOnClick(std::move(onClick));
    return button;
}

}  // namespace engine
