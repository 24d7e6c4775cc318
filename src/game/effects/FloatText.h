// Short floating messages: each grows and fades in, stays, then fades out and is removed. Several
// may be on screen at once; each is made from the message template under this node. Advanced at
// the fixed rate on the game clock. The component created last is reached through Instance().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/NodeTemplate.h"
#include "engine/scene/Component.h"
#include "engine/ui/Text.h"

class FloatText : public engine::Component {
public:
    enum class FLOAT_STATE : int32_t { FADE_IN = 0, STAY = 1, FADE_OUT = 2, END = 3 };

    class FloatInfo {
    public:
        float tmFadeIn = 0;
        float tmStay = 0;
        float tmFadeOut = 0;
        float tmBegin = 0;
        FLOAT_STATE state = FLOAT_STATE::FADE_IN;
        engine::Ref<engine::Text> textObject;
    };

    // The FloatText created last, or nullptr once it is gone.
    static FloatText* Instance() { return s_instance.Get(); }

    void OnCreate() override;
    void OnFixedStep() override;

    void ShowFloatText(const std::string& strText, float tmFadeIn, float tmStay, float tmFadeOut);

    const std::vector<FloatInfo>& GetFloatInfos() const { return m_listFloatInfo; }

    // Template of one message; its root carries the text widget.
    std::shared_ptr<const engine::NodeTemplate> m_pfbFloatText;
    const float m_fBeginAlpha = 0.2f;
    const float m_fBeginScale = 0.2f;

private:
    void Advance(FloatInfo& info, float now) const;

    std::vector<FloatInfo> m_listFloatInfo;
    static inline engine::Ref<FloatText> s_instance;
};
