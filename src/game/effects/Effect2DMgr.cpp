/*
 * Plays sprite-sheet effects by giving each one a node with a renderer and swapping its sprite
 * over time. PlayEffect shows frame 0 and files the effect under its renderer's id. OnFrame moves
 * the index on once the interval has passed and asks GetFrame for the next sprite; a null answer
 * marks the end. Loaded sprite lists stay cached by path, so effects on the same path share them.
 */
#include "game/effects/Effect2DMgr.h"

#include <cmath>

#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"

TILVANA_REGISTER_CLASS(Effect2DMgr, void, [](engine::ClassBuilder<Effect2DMgr>&) {});

namespace {
constexpr float PAUSED_TIME_SCALE = 0.01f;
}  // namespace

std::shared_ptr<engine::Sprite> Effect2DMgr::GetFrame(const std::string& effectPath, int32_t index) {
    auto it = m_dictSprites.find(effectPath);
    if (it == m_dictSprites.end()) {
        std::vector<std::shared_ptr<engine::Sprite>> frames = engine::Resources::LoadAllSprites(effectPath);
        // An empty result is not remembered, so a later request tries the resource store again.
        if (frames.empty()) return nullptr;
        it = m_dictSprites.emplace(effectPath, std::move(frames)).first;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= it->second.size()) return nullptr;
    return it->second[static_cast<std::size_t>(index)];
}

engine::SpriteRenderer* Effect2DMgr::PlayEffect(const std::string& effectPath, engine::Vec3 posWorld,
                                                float fFrameInterval) {
    // Fetched before a node is made, so a path without sprites leaves no empty node behind.
    std::shared_ptr<engine::Sprite> first = GetFrame(effectPath, 0);
    if (!first) return nullptr;
    if (!std::isfinite(fFrameInterval) || fFrameInterval < 0) {
        // A NaN interval would never elapse and the effect would never end.
        engine::EngineLog::Warning("Effect2DMgr: effect " + effectPath + " has no usable frame interval; using 0");
        fFrameInterval = 0;
    }
    engine::Node* node = engine::Node::Create(effectPath, GetNode());
    if (!node) return nullptr;
    node->SetLocalScale(engine::Vec3::One());
    node->SetLocalRotation(0);
    node->SetPosition(posWorld);
    auto* renderer = node->AddComponent<engine::SpriteRenderer>();
    if (!renderer) {
        // A node without a renderer would not enter m_dictRenderer, so OnFrame could not remove it
        // later.
        engine::Object::Destroy(node);
        return nullptr;
    }
    renderer->SetSprite(first);
    Running running;
    running.renderer = engine::Ref<engine::SpriteRenderer>(renderer);
    running.node = engine::Ref<engine::Node>(node);
    running.info = {effectPath, fFrameInterval, 0, engine::Time::GetTime()};
    m_dictRenderer[renderer->GetId()] = std::move(running);
    return renderer;
}

// The result points into m_dictRenderer: it survives the start of other effects, but not the
// OnFrame call that erases this one.
const Effect2DMgr::FrameInfo* Effect2DMgr::GetFrameInfo(const engine::SpriteRenderer* renderer) const {
    if (!renderer) return nullptr;
    auto it = m_dictRenderer.find(renderer->GetId());
    return it == m_dictRenderer.end() ? nullptr : &it->second.info;
}

void Effect2DMgr::OnFrame() {
    if (engine::Time::GetTimeScale() < PAUSED_TIME_SCALE) return;
    const float now = engine::Time::GetTime();
    std::vector<engine::ObjectId> finished;
    for (auto& [id, running] : m_dictRenderer) {
        engine::SpriteRenderer* renderer = running.renderer.Get();
        engine::Node* node = running.node.Get();
        if (!renderer || renderer->IsDestroyRequested() || !node || node->IsDestroyRequested()) {
            // Ids are collected here and erased after the loop, since erasing the current entry
            // would break the iteration.
            finished.push_back(id);
            continue;
        }
        FrameInfo& info = running.info;
        if (now - info.fUpdateFrameTime < info.fFrameInterval) {
            engine::Time::RequestFrameAt(info.fUpdateFrameTime + info.fFrameInterval);
            continue;
        }
        engine::Time::RequestFrameIn(info.fFrameInterval);
        // Timing restarts from now and not from the moment the frame was due, so a late step
        // delays the rest and skips no sprite: with a 0.1 s interval, a step made at 0.25 puts the
        // next one at 0.35.
        info.fUpdateFrameTime = now;
        ++info.nCurtIndex;
        std::shared_ptr<engine::Sprite> frame = GetFrame(info.effectPath, info.nCurtIndex);
        // With 4 sprites, index 4 gives null and ends the effect, after index 3 has had its full
        // interval.
        if (!frame) {
            finished.push_back(id);
            continue;
        }
        renderer->SetSprite(std::move(frame));
    }
    for (const engine::ObjectId& id : finished) {
        auto it = m_dictRenderer.find(id);
        if (it == m_dictRenderer.end()) continue;
        if (engine::Node* node = it->second.node.Get(); node && !node->IsDestroyRequested())
            engine::Object::Destroy(node);
        m_dictRenderer.erase(it);
    }
}
