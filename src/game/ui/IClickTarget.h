// Implemented by a dialog that wants clicks falling outside its panel (UIClickOutsideClose then
// keeps it open).
#pragma once

#include "engine/core/Math.h"

namespace VarnelUI {

class IClickTarget {
public:
    virtual ~IClickTarget() = default;
    // mousePosition: screen pixels (bottom-left origin), z unused.
    virtual bool IsClickTarget(engine::Vec3 mousePosition) = 0;
};

}  // namespace VarnelUI
