#include "game/app/StartScene.h"

#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/app/GameMain.h"

namespace StartScene {

namespace {
constexpr const char* BACKDROP = "Textures/UI/Background";
}  // namespace

engine::Node* BuildCanvas(engine::Scene&) {
    engine::Node::Create("EventSystem")->AddComponent<engine::EventSystem>();
    engine::Node* canvasNode = engine::Node::Create("MainCanvas");
    canvasNode->AddComponent<engine::RectTransform>();
    auto* camera = canvasNode->AddComponent<engine::Camera>();
    camera->SetBackgroundColor(engine::Color::FromBytes(0x0b, 0x13, 0x30));
    canvasNode->AddComponent<engine::Canvas>();
    canvasNode->AddComponent<engine::GraphicRaycaster>();
    // The backdrop stretches over the whole canvas, below every dialog.
    engine::Node* backdrop = engine::Node::Create("Backdrop", canvasNode);
    auto* rect = backdrop->AddComponent<engine::RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    auto* image = backdrop->AddComponent<engine::Image>();
    image->SetSprite(engine::Resources::LoadSprite(BACKDROP));
    image->SetRaycastTarget(false);
    return canvasNode;
}

void PrefetchPictures() {
    // The longest decodes first: the backdrop and the photo, then the titles and the frame (the
    // main menu's template names them; the title of the other language is loaded too).
    engine::Resources::Prefetch({BACKDROP, "Textures/Image/Image_2", "Textures/UI/TitleEnglish",
                                 "Textures/UI/PictureFrame", "Textures/UI/TitleChinese"});
}

void Build(engine::Scene& scene) {
    BuildCanvas(scene);
    engine::Node::Create("GameMain")->AddComponent<GameMain>();
}

}  // namespace StartScene
