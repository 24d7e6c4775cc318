/*
 * Registers the column layout under its base class, with an empty builder callback.
 */
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine {

TILVANA_REGISTER_CLASS(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup, [](ClassBuilder<VerticalLayoutGroup>&) {});

}  // namespace engine
