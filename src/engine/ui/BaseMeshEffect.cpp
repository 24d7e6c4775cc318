#include "engine/ui/BaseMeshEffect.h"

#include "engine/scene/Node.h"
#include "engine/ui/Graphic.h"

namespace engine {

TILVANA_REGISTER_CLASS(BaseMeshEffect, void, [](ClassBuilder<BaseMeshEffect>&) {});

Graphic* BaseMeshEffect::GetGraphic() const {
    // GetComponent<Graphic> without its dynamic_casts: asked each frame the mesh is checked.
    if (Node* node = GetNode())
        for (const auto& c : node->GetComponentList())
            if (Graphic* graphic = c->AsGraphic(); graphic && !c->IsDestroyRequested()) return graphic;
    return nullptr;
}

void BaseMeshEffect::SetGraphicDirty() const {
    if (Graphic* graphic = GetGraphic()) graphic->SetVerticesDirty();
}

}  // namespace engine
