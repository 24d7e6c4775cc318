/*
 * Registers the class under its base and adds no fields to it.
 */
#include "engine/ui/HorizontalLayoutGroup.h"

namespace engine {

TILVANA_REGISTER_CLASS(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup,
                       [](ClassBuilder<HorizontalLayoutGroup>&) {});

}  // namespace engine
