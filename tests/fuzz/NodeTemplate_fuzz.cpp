// Node templates: parse any text, build what validates under a headless engine, then tear it down.
// A failed build must leave nothing behind in the scene.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Platform.h"
#include "engine/resources/NodeTemplate.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/app/GameConfig.h"

namespace {

// Never destroyed: it lives until the process ends, past the engine's own static stores.
engine::Engine* s_engine = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::QuietLog();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("TILVANA_TEST", "1", 0);
    engine::Platform::SetDataFolder(fuzzsupport::ScratchDir());
    engine::EngineConfig config = GameConfig::MakeEngineConfig();
    config.headless = true;
    config.headlessWidth = 72;  // nothing is drawn; a small surface keeps start-up cheap
    config.headlessHeight = 128;
    s_engine = new engine::Engine(config);
    if (!s_engine->IsReady()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto tmpl = engine::NodeTemplate::Parse(text, "UIPrefabs/Fuzz.json", error);
    if (!tmpl) {
        if (error.empty()) fuzzsupport::Fail("Parse failed without an error text", {text});
        return 0;
    }
    engine::Node* top = s_engine->GetScene().GetRoot();
    int before = top->GetChildCount();
    engine::Node* root = tmpl->Instantiate(nullptr, error);
    if (root) {
        engine::Object::Destroy(root);
    } else if (error.empty()) {
        fuzzsupport::Fail("Instantiate failed without an error text", {text});
    }
    engine::Object::FlushDestroyed();
    if (!root && top->GetChildCount() != before)
        fuzzsupport::Fail("a failed build left nodes in the scene: " + error, {text});
    return 0;
}
