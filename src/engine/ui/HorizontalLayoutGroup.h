// Children in a row, left to right (see HorizontalOrVerticalLayoutGroup).
#pragma once

#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

namespace engine {

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
protected:
    void ApplyLayout(const std::vector<RectTransform*>& children, const Rect& rect) override {
        LayoutAlong(0, children, rect);
    }
};

}  // namespace engine
