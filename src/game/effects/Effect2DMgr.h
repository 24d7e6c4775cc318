// Frame-by-frame sprite effects at world positions. Each effect is a node named after its path,
// under the manager's node, carrying a sprite renderer that steps through the frames of a sliced
// sheet and is removed at the step after its last frame's interval. Effects stand still while the
// time scale is below 0.01 (the game is paused).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/MonoSingleton.h"

class Effect2DMgr : public MonoSingleton<Effect2DMgr> {
public:
    struct FrameInfo {
        std::string effectPath;
        float fFrameInterval = 0;    // seconds per frame
        int32_t nCurtIndex = 0;      // the frame on show
        float fUpdateFrameTime = 0;  // game clock when the frame last changed
    };

    void OnFrame() override;

    // Starts the effect whose frames are the sprites under `effectPath`; the new effect's sprite
    // renderer, or nullptr when the path has no sprites.
    engine::SpriteRenderer* PlayEffect(const std::string& effectPath, engine::Vec3 posWorld, float fFrameInterval);

    // Running effects (for tests and diagnostics).
    std::size_t GetEffectCount() const { return m_dictRenderer.size(); }
    // The bookkeeping of a running effect, or nullptr.
    const FrameInfo* GetFrameInfo(const engine::SpriteRenderer* renderer) const;

private:
    struct Running {
        engine::Ref<engine::SpriteRenderer> renderer;
        engine::Ref<engine::Node> node;
        FrameInfo info;
    };

    // Frame `index` of a path, loading the path's sprites on first use; nullptr past the end.
    std::shared_ptr<engine::Sprite> GetFrame(const std::string& effectPath, int32_t index);

    std::unordered_map<engine::ObjectId, Running, engine::ObjectIdHash> m_dictRenderer;
    std::unordered_map<std::string, std::vector<std::shared_ptr<engine::Sprite>>> m_dictSprites;
};
