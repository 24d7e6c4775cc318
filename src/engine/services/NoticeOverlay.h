// A short notice near the bottom of the screen ("Copied to the clipboard"), drawn above every
// dialog, not catching taps, gone after a few seconds of real time (it also ends while the game
// clock is paused). A new notice replaces the one showing.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {

class Image;
class Text;

class NoticeOverlay : public Component {
public:
    static constexpr float SHOW_SECONDS = 2.5f;
    static constexpr float FADE_SECONDS = 0.3f;
    static constexpr const char* NODE_NAME = "NoticeOverlay";

    // Null when there is no active scene.
    static NoticeOverlay* Show(const std::string& text, float seconds = SHOW_SECONDS);
    // The notice showing now, or null.
    static NoticeOverlay* Current();

    const std::string& GetText() const { return m_strText; }
    float GetSecondsLeft() const { return m_fSecondsLeft; }

    void OnFrame() override;

private:
    std::string m_strText;
    float m_fSecondsLeft = SHOW_SECONDS;
    Ref<Image> m_panel;
    Ref<Text> m_label;
};

}  // namespace engine
