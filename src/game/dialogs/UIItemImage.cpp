/*
 * One entry of the picture list: it shows a preview for its index and reports that index when
 * switched on.
 */
#include "game/dialogs/UIItemImage.h"

#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "game/dialogs/DlgSelectImage.h"

TILVANA_REGISTER_CLASS(UIItemImage, void, [](engine::ClassBuilder<UIItemImage>& c) {
    c.Field("m_image", &UIItemImage::m_image)
        .Field("m_text", &UIItemImage::m_text)
        .Field("m_index", &UIItemImage::m_index)
        .Method("OnToggleChange", &UIItemImage::OnToggleChange);
});

void UIItemImage::SetImageIndex(int index) {
    m_index = index;
    // Index 0 is the random entry, so no sprite is loaded for it.
    if (index == 0) return;
    if (engine::Image* image = m_image.Get())
        if (auto sprite = engine::Resources::LoadSprite(DlgSelectImage::GetImagePath(index))) image->SetSprite(sprite);
}

void UIItemImage::SetText(const std::string& text) {
    if (engine::Text* label = m_text.Get()) label->SetText(text);
}

void UIItemImage::OnToggleChange(bool bOn) {
    // Switching off is not reported, so only the newly chosen entry sends its index.
    if (!bOn) return;
    // The name must match the method registered by DlgSelectImage, which is found by this text.
    GetNode()->SendMessageUpwards("OnSelectImage", {static_cast<int>(m_index)});
}
