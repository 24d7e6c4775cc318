// Recolours a UI graphic's vertices by their height: bottomColor at the lowest vertex, topColor at
// the highest, linear in between. The graphic's own vertex colours are replaced. A text's gradient
// spans the whole text block.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/BaseMeshEffect.h"

class Gradient : public engine::BaseMeshEffect {
public:
    void ModifyMesh(engine::VertexHelper& vh) override;

    void SetColors(engine::Color32 bottom, engine::Color32 top);

    engine::Color32 topColor{255, 255, 255, 255};
    engine::Color32 bottomColor{0, 0, 0, 255};

private:
    void ApplyGradient(std::vector<engine::UIVertex>& vertexList, int start, int end) const;

    std::vector<engine::UIVertex> m_listStream;  // reused between rebuilds
};
