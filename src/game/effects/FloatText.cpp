/*
 * Takes timed messages through fade-in, stay, fade-out and end. ShowFloatText builds a message
 * from the template and appends a record with its start time; OnFixedStep has Advance update the
 * records, then destroys the nodes of ended messages and keeps the rest. A record holds one start
 * time for all its phases, so the time inside a phase is found by subtracting the lengths of the
 * phases before it.
 */
#include "game/effects/FloatText.h"

#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/resources/TemplateField.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "game/util/RectTransformData.h"

TILVANA_REGISTER_CLASS(FloatText, void, [](engine::ClassBuilder<FloatText>& c) {
    c.Field("m_pfbFloatText", &FloatText::m_pfbFloatText);
});

namespace {
// elapsed / duration; a phase of no length counts as already complete.
float Progress(float elapsed, float duration) { return duration > 0 ? elapsed / duration : 1.0f; }

// The message's widget and node exist and are not on their way out.
engine::Text* LiveText(const FloatText::FloatInfo& info) {
    engine::Text* text = info.textObject.Get();
    if (!text || text->IsDestroyRequested()) return nullptr;
    engine::Node* node = text->GetNode();
    return node && !node->IsDestroyRequested() ? text : nullptr;
}
}  // namespace

void FloatText::OnCreate() { s_instance = engine::Ref<FloatText>(this); }

void FloatText::ShowFloatText(const std::string& strText, float tmFadeIn, float tmStay, float tmFadeOut) {
    if (!m_pfbFloatText) return;
    std::string error;
    engine::Node* node = m_pfbFloatText->Instantiate(nullptr, error);
    if (!node) {
        engine::EngineLog::Error("FloatText: the message template did not build: " + error);
        return;
    }
    engine::Text* text = node->GetComponent<engine::Text>();
    engine::RectTransform* rect = node->GetRect();
    if (!text || !rect) {
        engine::EngineLog::Error("FloatText: the message template carries no text widget with a rectangle");
        engine::Object::Destroy(node);
        return;
    }
    text->SetText(strText);
    // The layout is saved while the node has no parent and restored after the reparenting and the
    // local resets, so the template's own layout is applied last.
    RectTransformData layout;
    layout.SaveRectTransformData(rect);
    node->SetParent(GetNode());
    node->SetLocalPosition({0, 0, 0});
    node->SetLocalRotation(0);
    node->SetLocalScale({m_fBeginScale, m_fBeginScale, 1});
    layout.RestoreRectTransformData(rect);

    FloatInfo info;
    info.tmFadeIn = tmFadeIn;
    info.tmStay = tmStay;
    info.tmFadeOut = tmFadeOut;
    info.tmBegin = engine::Time::GetTime();
    info.state = FLOAT_STATE::FADE_IN;
    info.textObject = engine::Ref<engine::Text>(text);
    m_listFloatInfo.push_back(info);
}

// A call changes the state at most once, so even a message whose phases all have zero length needs
// several fixed steps to reach END.
void FloatText::Advance(FloatInfo& info, float now) const {
    engine::Text* text = LiveText(info);
    if (!text) return;
    const float elapsed = now - info.tmBegin;
    auto setAlpha = [text](float alpha) { text->SetColor(text->GetColor().WithAlpha(alpha)); };
    switch (info.state) {
        case FLOAT_STATE::FADE_IN:
            if (elapsed > info.tmFadeIn) {
                // The step that passes the end of the fade-in sets exactly 1, so a late step
                // cannot overshoot in alpha or scale.
                setAlpha(1);
                text->GetNode()->SetLocalScale({1, 1, 1});
                info.state = FLOAT_STATE::STAY;
            } else {
                // With a 0.5 s fade-in, 0.25 s gives p = 0.5, so alpha and scale are both 0.2 +
                // 0.5 * 0.8 = 0.6.
                const float p = Progress(elapsed, info.tmFadeIn);
                setAlpha(m_fBeginAlpha + p * (1 - m_fBeginAlpha));
                const float s = m_fBeginScale + p * (1 - m_fBeginScale);
                text->GetNode()->SetLocalScale({s, s, 1});
            }
            break;
        case FLOAT_STATE::STAY:
            if (elapsed - info.tmFadeIn > info.tmStay) info.state = FLOAT_STATE::FADE_OUT;
            break;
        case FLOAT_STATE::FADE_OUT: {
            // With lengths 0.5, 2 and 0.5, an elapsed time of 2.75 gives f = 0.25 and alpha 1 -
            // 0.5 * 0.8 = 0.6. The fade runs down to m_fBeginAlpha, not to 0; the message
            // disappears when its node is destroyed.
            const float f = elapsed - info.tmFadeIn - info.tmStay;
            if (f > info.tmFadeOut) info.state = FLOAT_STATE::END;
            else setAlpha(1 - Progress(f, info.tmFadeOut) * (1 - m_fBeginAlpha));
            break;
        }
        case FLOAT_STATE::END:
            break;
    }
}

void FloatText::OnFixedStep() {
    const float now = engine::Time::GetTime();
    for (FloatInfo& info : m_listFloatInfo) Advance(info, now);
    // Survivors are copied in order to a second list, which avoids erasing from the list being
    // walked. As Advance has already run, a message that reached END in this step is removed in
    // this step too.
    std::vector<FloatInfo> kept;
    kept.reserve(m_listFloatInfo.size());
    for (FloatInfo& info : m_listFloatInfo) {
        engine::Text* text = LiveText(info);
        if (!text) continue;  // the message's widget went away: drop it
        if (info.state == FLOAT_STATE::END) {
            engine::Object::Destroy(text->GetNode());
            continue;
        }
        kept.push_back(info);
    }
    m_listFloatInfo.swap(kept);
    // A message that stays still between its fade in and out still needs its frames.
    if (!m_listFloatInfo.empty()) engine::Time::RequestNextFrame();
}
