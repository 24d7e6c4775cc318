// Base of mesh modifiers that are components (outline, rounded corners, gradients): finds the
// graphic on the same node and makes it rebuild when the effect comes, goes or changes.
#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Graphic;

class BaseMeshEffect : public Component, public IMeshModifier {
public:
    // The graphic on the same node, or nullptr.
    Graphic* GetGraphic() const;

    IMeshModifier* AsMeshModifier() override { return this; }
    void OnCreate() override { SetGraphicDirty(); }
    void OnDestroy() override { SetGraphicDirty(); }

protected:
    BaseMeshEffect() = default;
    // Asks the graphic to rebuild its mesh (call after changing a setting).
    void SetGraphicDirty() const;
};

}  // namespace engine
