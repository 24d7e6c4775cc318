// Children in a column, top to bottom (see HorizontalOrVerticalLayoutGroup).
#pragma once

#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

namespace engine {

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
protected:
    void ApplyLayout(const std::vector<RectTransform*>& children, const Rect& rect) override {
        LayoutAlong(1, children, rect);
    }
};

}  // namespace engine
