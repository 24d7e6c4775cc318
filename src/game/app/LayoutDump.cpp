#include "game/app/LayoutDump.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/render/Png.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/RectTransform.h"
#include "game/board/BoardKeyboard.h"
#include "game/board/DlgCubeArray.h"
#include "game/ui/DlgBase.h"
#include "game/ui/UIManager.h"

namespace {

// The node's rectangle in window pixels (top-left corner, y down).
nlohmann::json ScreenRect(const engine::Canvas& canvas, const engine::RectTransform& rect, float screenHeight) {
    const engine::Rect r = rect.GetWorldRect();
    const engine::Vec2 a = canvas.CanvasToScreen({r.x, r.y});
    const engine::Vec2 b = canvas.CanvasToScreen({r.x + r.width, r.y + r.height});
    auto round = [](float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; };
    const float left = std::min(a.x, b.x), top = screenHeight - std::max(a.y, b.y);
    return {round(left), round(top), round(std::fabs(b.x - a.x)), round(std::fabs(b.y - a.y))};
}

void AddNodes(const engine::Canvas& canvas, const engine::Node& node, const std::string& path, float screenHeight,
              nlohmann::json& out) {
    if (const engine::RectTransform* rect = node.GetRect()) out[path] = ScreenRect(canvas, *rect, screenHeight);
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const engine::Node* child = node.GetChild(i);
        if (!child || child->IsDestroyRequested()) continue;
        AddNodes(canvas, *child, path.empty() ? child->GetName() : path + "/" + child->GetName(), screenHeight, out);
    }
}

}  // namespace

void LayoutDump::Attach(engine::Engine& engine) {
    Detach();
    m_engine = &engine;
    m_nHookId = engine.AddPostFrameHook([this] { WriteIfChanged(++m_nFrame); });
}

void LayoutDump::Detach() {
    if (m_engine && m_nHookId != 0 && engine::Engine::Get() == m_engine) m_engine->RemovePostFrameHook(m_nHookId);
    m_engine = nullptr;
    m_nHookId = 0;
}

std::string LayoutDump::Describe() {
    nlohmann::json dialogs = nlohmann::json::object();
    engine::Canvas* canvas = VarnelUI::UIManager::Instance().GetMainCanvas();
    engine::Engine* engine = engine::Engine::Get();
    const engine::Vec2 screen = engine ? engine->GetScreenSize() : engine::Vec2{};
    if (canvas && canvas->GetNode()) {
        const engine::Node* root = canvas->GetNode();
        for (int i = 0; i < root->GetChildCount(); ++i) {
            const engine::Node* node = root->GetChild(i);
            if (!node || node->IsDestroyRequested() || !node->IsActiveInHierarchy()) continue;
            if (!node->GetComponent<VarnelUI::DlgBase>()) continue;
            nlohmann::json nodes = nlohmann::json::object();
            AddNodes(*canvas, *node, "", screen.y, nodes);
            dialogs[node->GetName()] = std::move(nodes);
        }
    }
    nlohmann::json out{{"screen", {screen.x, screen.y}}, {"dialogs", std::move(dialogs)}};
    // The board being played, for drivers that solve it from outside: the home cell of the tile in
    // each cell (row 0 at the bottom, row-major), the keyboard cursor, and whether a press holds a
    // line (movement before that frame is not applied, so a driver waits for it before moving).
    DlgCubeArray* board = VarnelUI::UIManager::Instance().GetDialog<DlgCubeArray>();
    if (board && board->IsPlaying() && !board->IsAligning()) {
        nlohmann::json state{{"size", board->GetGridSize()},
                             {"tiles", board->GetBoard().m_listHome},
                             {"held", board->IsCubeSelected()}};
        if (const auto* keys = board->GetNode()->GetComponent<BoardKeyboard>())
            state["cursor"] = {keys->GetCursor().first, keys->GetCursor().second};
        out["board"] = std::move(state);
    }
    // The keyboard focus, while it shows: its dialog and its path below it.
    engine::EventSystem* events = engine::EventSystem::Current();
    const engine::KeyboardFocus* focus = events ? events->GetKeyboardFocus() : nullptr;
    if (focus && focus->IsShown() && focus->GetFocused()) {
        std::string path;
        for (const engine::Node* n = focus->GetFocused(); n; n = n->GetParent()) {
            if (n->GetComponent<VarnelUI::DlgBase>()) {
                out["focus"] = {n->GetName(), path};
                break;
            }
            path = path.empty() ? n->GetName() : n->GetName() + "/" + path;
        }
    }
    return out.dump();
}

bool LayoutDump::WriteIfChanged(long frame) {
    std::string text = Describe();
    if (text == m_strLast) return true;
    m_strLast = text;
    // The frame number goes in front, so that a reader can tell one write from the next.
    text.insert(1, "\"frame\":" + std::to_string(frame) + ",");
    const bool ok = engine::Png::WriteFile(m_strPath, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (ok) m_failure.Reset();
    else m_failure.Error([this] { return "LayoutDump: cannot write " + m_strPath; });
    return ok;
}
