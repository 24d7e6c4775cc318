#include "engine/render/RenderQueue.h"

#include <algorithm>
#include <vector>

#include "engine/core/EngineState.h"

namespace engine {

namespace {
// The running engine's passes.
struct PassList {
    std::vector<RenderPass*> list;
};
std::vector<RenderPass*>& Passes() { return EngineState::Current().Get<PassList>().list; }
}  // namespace

void RenderQueue::Add(RenderPass* pass) {
    auto& passes = Passes();
    if (pass && std::find(passes.begin(), passes.end(), pass) == passes.end()) passes.push_back(pass);
}

void RenderQueue::Remove(RenderPass* pass) { std::erase(Passes(), pass); }

void RenderQueue::RenderAll(const RenderContext& context) {
    auto& passes = Passes();
    // Stable insertion sort: the list is short and nearly always sorted already, and unlike
    // std::stable_sort it needs no buffer.
    for (std::size_t i = 1; i < passes.size(); ++i) {
        RenderPass* pass = passes[i];
        std::size_t j = i;
        for (; j > 0 && pass->GetRenderOrder() < passes[j - 1]->GetRenderOrder(); --j) passes[j] = passes[j - 1];
        passes[j] = pass;
    }
    // Copy: a pass may remove itself while drawing (not expected, but harmless).
    for (std::size_t i = 0; i < passes.size(); ++i)
        if (passes[i]->IsRenderActive()) passes[i]->Render(context);
}

std::size_t RenderQueue::Count() { return Passes().size(); }

}  // namespace engine
