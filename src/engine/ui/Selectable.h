// Base of the UI controls: interactable flag and the pressed look (a colour tint of the target
// graphic and a slight shrink while pressed).
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    void OnCreate() override;
    bool IsInteractable() const { return m_bInteractable; }
    void SetInteractable(bool on);
    bool IsPressed() const { return m_bPressed; }

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnPointerClick(const PointerEventData&) override {}

protected:
    void ApplyLook(bool applyScale);

    Ref<Graphic> m_targetGraphic;  // defaults to the graphic on the same node
    Color m_normalColor = Color::White();
    Color m_baseColor = Color::White();  // the target graphic's colour when the control was created
    Color m_pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color m_disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    float m_fPressedScale = 0.96f;
    // When the target graphic is an image: the sprite shown while pressed (none keeps the sprite).
    std::shared_ptr<Sprite> m_pressedSprite;
    std::shared_ptr<Sprite> m_normalSprite;
    bool m_bInteractable = true;
    bool m_bPressed = false;

    template <class T>
    friend class ClassBuilder;
    friend struct SelectableRegistration;
};

}  // namespace engine
