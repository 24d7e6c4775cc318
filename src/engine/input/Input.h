// This frame's input: touches, pointer buttons, pointer position and keys. Screen pixels have
// their origin at the bottom left, y up. On the desktop the left mouse button is the primary touch
// and Escape is the phone's back key. Backends (window, headless script) feed InputState.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    Vec2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
    // Lifted in the frame it began: it ends in the next frame, so every press is seen as a press.
    bool bPendingEnd = false;
    Vec2 pendingEndPosition;
};

// Shift stands for either shift key.
enum class KeyCode { None, Escape, Return, Space, Backspace, Left, Right, Up, Down, F1, F2, F3, Tab, Shift, KEY_END };

class Input {
public:
    static int GetTouchCount();
    // Touch i of this frame (0 is the primary touch); a default touch when out of range.
    static Touch GetTouch(int index);
    static bool GetMouseButton(int button);      // held
    static bool GetMouseButtonDown(int button);  // pressed this frame
    static bool GetMouseButtonUp(int button);    // released this frame
    static Vec2 GetMousePosition();
    static bool GetKeyUp(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    // Pressed this frame while Shift was held (a quick Shift+key may come and go within one frame).
    static bool GetKeyDownShifted(KeyCode key);
    // Text typed this frame (UTF-8), for input fields.
    static const std::string& GetTypedText();
};

// The mutable side, driven by a backend once per frame.
class InputState {
public:
    static InputState& Get();

    // Start of a frame: touches that ended are dropped, the rest become stationary, edges clear.
    void BeginFrame();

    void PointerDown(int button, Vec2 pos);
    void PointerUp(int button, Vec2 pos);
    void PointerMove(Vec2 pos);
    // Extra fingers (id >= 1); the pointer is finger 0.
    void FingerDown(int fingerId, Vec2 pos);
    void FingerMove(int fingerId, Vec2 pos);
    void FingerUp(int fingerId, Vec2 pos);
    void CancelAll();  // focus lost: every touch ends as canceled, buttons released
    void Key(KeyCode key, bool down);
    void TypeText(const std::string& utf8);
    void Clear();

    // Scripted input (tests, self-play): queued now, applied in step 1 of the next frame.
    enum class ScriptKind { Down, Move, Up, KeyDown, KeyUp, FingerDown, FingerMove, FingerUp, Cancel };
    struct ScriptEvent {
        ScriptKind kind;
        Vec2 pos;
        KeyCode key = KeyCode::None;
        int fingerId = 0;
    };
    void Enqueue(const ScriptEvent& event) { m_script.push_back(event); }
    void ApplyQueued();

private:
    friend class Input;
    Touch* FindTouch(int fingerId);
    std::vector<Touch> m_touches;
    std::array<bool, 3> m_buttons{};
    std::array<bool, 3> m_buttonsDown{};
    std::array<bool, 3> m_buttonsUp{};
    Vec2 m_pointer;
    std::array<bool, static_cast<int>(KeyCode::KEY_END)> m_keys{};
    std::array<bool, static_cast<int>(KeyCode::KEY_END)> m_keysDown{};
    std::array<bool, static_cast<int>(KeyCode::KEY_END)> m_keysUp{};
    std::array<bool, static_cast<int>(KeyCode::KEY_END)> m_keysDownShifted{};
    std::string m_typed;
    std::vector<ScriptEvent> m_script;
};

}  // namespace engine
