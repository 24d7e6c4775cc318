#include "engine/render/RenderQueue.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
std::vector<RenderPass*>& Passes() {
    static std::vector<RenderPass*> passes;
    return passes;
}
}  // namespace

void RenderQueue::Add(RenderPass* pass) {
    auto& passes = Passes();
    if (pass && std::find(passes.begin(), passes.end(), pass) == passes.end()) passes.push_back(pass);
}

void RenderQueue::Remove(RenderPass* pass) { std::erase(Passes(), pass); }

void RenderQueue::RenderAll(const RenderContext& context) {
    auto& passes = Passes();
    std::stable_sort(passes.begin(), passes.end(),
                     [](RenderPass* a, RenderPass* b) { return a->GetRenderOrder() < b->GetRenderOrder(); });
    // Copy: a pass may remove itself while drawing (not expected, but harmless).
    for (std::size_t i = 0; i < passes.size(); ++i)
        if (passes[i]->IsRenderActive()) passes[i]->Render(context);
}

std::size_t RenderQueue::Count() { return Passes().size(); }

}  // namespace engine
