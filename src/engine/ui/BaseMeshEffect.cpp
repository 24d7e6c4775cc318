#include "engine/ui/BaseMeshEffect.h"

#include "engine/scene/Node.h"
#include "engine/ui/Graphic.h"

namespace engine {

TILVANA_REGISTER_CLASS(BaseMeshEffect, void, [](ClassBuilder<BaseMeshEffect>&) {});

Graphic* BaseMeshEffect::GetGraphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::SetGraphicDirty() const {
    if (Graphic* graphic = GetGraphic()) graphic->SetVerticesDirty();
}

}  // namespace engine
