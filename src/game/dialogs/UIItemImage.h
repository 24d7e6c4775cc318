// One entry of the picture list: thumbnail, caption and a toggle that reports the choice upwards.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class UIItemImage : public engine::Component {
public:
    void SetImageIndex(int index);
    void SetText(const std::string& text);
    void OnToggleChange(bool bOn);

    engine::Ref<engine::Image> m_image;
    engine::Ref<engine::Text> m_text;
    int32_t m_index = 0;
};
