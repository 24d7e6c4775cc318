/*
 * Keeps a control's look in step with its interactable and pressed flags. Pointer events and
 * SetInteractable change the flags, then call ApplyLook, which always recomputes the tint but
 * swaps the sprite and scale only when told that the pressed state changed.
 */
#include "engine/ui/Selectable.h"

#include "engine/resources/SpriteField.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"

namespace engine {

struct SelectableRegistration {
    static void Register(ClassBuilder<Selectable>& c) {
        c.Field("targetGraphic", &Selectable::m_targetGraphic)
            .Field("normalColor", &Selectable::m_normalColor)
            .Field("pressedColor", &Selectable::m_pressedColor)
            .Field("disabledColor", &Selectable::m_disabledColor)
            .Field("pressedScale", &Selectable::m_fPressedScale)
            .Field("pressedSprite", &Selectable::m_pressedSprite)
            .Field("interactable", &Selectable::m_bInteractable);
    }
};
TILVANA_REGISTER_CLASS(Selectable, void, SelectableRegistration::Register);

void Selectable::OnCreate() {
    if (!m_targetGraphic) m_targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
    // Taken before the first ApplyLook, which overwrites the graphic's colour; read later, it
    // would already contain a tint.
    if (Graphic* g = m_targetGraphic.Get()) m_baseColor = g->GetColor();
    ApplyLook(false);
}

void Selectable::SetInteractable(bool on) {
    m_bInteractable = on;
    bool wasPressed = m_bPressed;
    if (!on) m_bPressed = false;
    // Disabling during a press also ends it, so the shrink is undone here, and only if there was
    // one.
    ApplyLook(wasPressed != m_bPressed);
}

void Selectable::ApplyLook(bool applyScale) {
    Graphic* g = m_targetGraphic.Get();
    Color tint = !m_bInteractable ? m_disabledColor : m_bPressed ? m_pressedColor : m_normalColor;
    if (g) g->SetColor(m_baseColor * tint);  // the tint multiplies the graphic's own colour
    if (auto* image = dynamic_cast<Image*>(g); image && m_pressedSprite && applyScale) {
        if (m_bPressed) {
            m_normalSprite = image->GetSprite();
            image->SetSprite(m_pressedSprite);
        } else if (m_normalSprite) {
            image->SetSprite(m_normalSprite);
        }
    }
    // The press shrinks the node relative to the scale it had when the press began.
    if (Node* node = GetNode(); node && applyScale && m_fPressedScale > 0) {
        Vec3 scale = node->GetLocalScale();
        // Release multiplies by the inverse: 1 becomes 0.96, then about 1 again. This relies on
        // each shrink being matched by one release.
        float f = m_bPressed ? m_fPressedScale : 1.0f / m_fPressedScale;
        node->SetLocalScale({scale.x * f, scale.y * f, scale.z});
    }
}

void Selectable::OnPointerDown(const PointerEventData&) {
    if (!m_bInteractable) return;
    // A second press without a release would shrink again, to 0.96 * 0.96 = 0.9216.
    if (m_bPressed) return;
    m_bPressed = true;
    ApplyLook(true);
}

void Selectable::OnPointerUp(const PointerEventData&) {
    // Also ignores the release that follows a press already ended by SetInteractable.
    if (!m_bPressed) return;
    m_bPressed = false;
    ApplyLook(true);
}

}  // namespace engine
