// Feeds input that scripted events cannot express (typed text, a secondary-button press) into a
// frame from inside it. Put it on a node created before the nodes that read the input: hooks run
// in hierarchy order, so its OnFrame runs first and the rest of the frame sees the input.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/scene/Component.h"

namespace testsupport {

class InputInjector : public engine::Component {
public:
    // Text typed in the next frame.
    void Type(std::string text) { m_strText += std::move(text); }
    // A press of `button` at `pos` in the next frame and its release in the frame after.
    void Click(int button, engine::Vec2 pos) { m_listPress.emplace_back(button, pos); }

    void OnFrame() override {
        auto& input = engine::InputState::Get();
        for (auto& [button, pos] : m_listRelease) input.PointerUp(button, pos);
        m_listRelease.clear();
        for (auto& [button, pos] : m_listPress) input.PointerDown(button, pos);
        m_listRelease.swap(m_listPress);
        if (!m_strText.empty()) input.TypeText(m_strText);
        m_strText.clear();
    }

private:
    std::string m_strText;
    std::vector<std::pair<int, engine::Vec2>> m_listPress;
    std::vector<std::pair<int, engine::Vec2>> m_listRelease;
};

}  // namespace testsupport
