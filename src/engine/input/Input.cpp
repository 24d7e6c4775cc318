/*
 * Folds pointer, finger and key events into the state that Input's getters read during a frame.
 * BeginFrame has to run before the frame's events are fed in, since it clears the edges and typed
 * text they leave behind. The left button also drives finger 0, so mouse and touch share one path,
 * and ApplyQueued replays scripted events through the same handlers as live ones. Held states last
 * across frames, while down and up edges last for one.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/EngineState.h"

namespace engine {

InputState& InputState::Get() { return EngineState::Current().Get<InputState>(); }

void InputState::BeginFrame() {
    // Ended and canceled touches have been visible for a frame by now. They go before the loop
    // below, so a touch it ends stays for the coming frame.
    m_touches.erase(
        std::remove_if(m_touches.begin(), m_touches.end(),
                       [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
        m_touches.end());
    for (auto& t : m_touches) {
        t.deltaPosition = {};
        if (t.bPendingEnd) {
            t.bPendingEnd = false;
            // The lift held back by FingerUp takes effect now, with the movement up to the lift
            // point as this frame's delta.
            t.deltaPosition = t.pendingEndPosition - t.position;
            t.position = t.pendingEndPosition;
            t.phase = TouchPhase::Ended;
        } else {
            t.phase = TouchPhase::Stationary;
        }
    }
    m_buttonsDown.fill(false);
    m_buttonsUp.fill(false);
    m_keysDown.fill(false);
    m_keysDownShifted.fill(false);
    m_keysUp.fill(false);
    m_typed.clear();
}

// The pointer leads into m_touches, so it is good only until that vector next changes.
Touch* InputState::FindTouch(int fingerId) {
    for (auto& t : m_touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void InputState::FingerDown(int fingerId, Vec2 pos) {
    Touch* t = FindTouch(fingerId);
    // A second down for a finger already on the screen changes nothing; its touch keeps its
    // position and phase.
    if (t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled) return;
    if (t) {
        // Lifted and put down again within one frame: a fresh touch.
        *t = Touch{fingerId, pos, {}, TouchPhase::Began, false, {}};
        return;
    }
    Touch touch{fingerId, pos, {}, TouchPhase::Began, false, {}};
    // The primary touch stays first.
    if (fingerId == 0) m_touches.insert(m_touches.begin(), touch);
    else m_touches.push_back(touch);
}

void InputState::FingerMove(int fingerId, Vec2 pos) {
    Touch* t = FindTouch(fingerId);
    if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return;
    // Several moves in one frame add up: from x 10 to 14 to 20 leaves a delta of 10.
    t->deltaPosition += pos - t->position;
    t->position = pos;
    // A new touch stays Began for its whole first frame even if it moves, so readers don't miss
    // the press.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void InputState::FingerUp(int fingerId, Vec2 pos) {
    Touch* t = FindTouch(fingerId);
    if (!t) return;
    // Ending it here would overwrite Began before anyone saw it, so the lift waits for the next
    // BeginFrame.
    if (t->phase == TouchPhase::Began) {
        t->bPendingEnd = true;
        t->pendingEndPosition = pos;
        return;
    }
    t->deltaPosition += pos - t->position;
    t->position = pos;
    t->phase = TouchPhase::Ended;
}

void InputState::PointerDown(int button, Vec2 pos) {
    m_pointer = pos;
    if (button < 0 || button >= 3) return;
    // The edge is set only on a change from up to down, so a repeated down while held is no new
    // press.
    if (!m_buttons[button]) m_buttonsDown[button] = true;
    m_buttons[button] = true;
    if (button == 0) FingerDown(0, pos);
}

void InputState::PointerUp(int button, Vec2 pos) {
    m_pointer = pos;
    if (button < 0 || button >= 3) return;
    // An up without a matching down gives no edge. A press and release within one frame leaves
    // both edges set.
    if (m_buttons[button]) m_buttonsUp[button] = true;
    m_buttons[button] = false;
    if (button == 0) FingerUp(0, pos);
}

void InputState::PointerMove(Vec2 pos) {
    m_pointer = pos;
    // With the left button up, a move changes only the pointer position and makes no touch.
    if (m_buttons[0]) FingerMove(0, pos);
}

void InputState::CancelAll() {
    // The touches stay readable as Canceled until the next BeginFrame removes them.
    for (auto& t : m_touches) t.phase = TouchPhase::Canceled;
    for (int b = 0; b < 3; ++b) {
        if (m_buttons[b]) m_buttonsUp[b] = true;
        m_buttons[b] = false;
    }
}

void InputState::Key(KeyCode key, bool down) {
    int k = static_cast<int>(key);
    // None is 0 and KEY_END is the array size, so neither is accepted as a key.
    if (k <= 0 || k >= static_cast<int>(KeyCode::KEY_END)) return;
    // Repeated downs for a held key set no further edge.
    if (down && !m_keys[k]) {
        m_keysDown[k] = true;
        // Shift is sampled at the moment of the press, so its own down event has to come before
        // the key's.
        m_keysDownShifted[k] = m_keys[static_cast<int>(KeyCode::Shift)];
    }
    if (!down && m_keys[k]) m_keysUp[k] = true;
    m_keys[k] = down;
}

void InputState::TypeText(const std::string& utf8) { m_typed += utf8; }

// Held buttons and keys vanish without up edges, and scripted events still queued are dropped too.
void InputState::Clear() { *this = InputState(); }

// Events run in the order they were queued, all in one frame. A queued Down and Up therefore show
// as Began in this frame and Ended in the next.
void InputState::ApplyQueued() {
    for (const auto& e : m_script) {
        switch (e.kind) {
            case ScriptKind::Down:
                PointerDown(0, e.pos);
                break;
            case ScriptKind::Move:
                PointerMove(e.pos);
                break;
            case ScriptKind::Up:
                PointerUp(0, e.pos);
                break;
            case ScriptKind::KeyDown:
                Key(e.key, true);
                break;
            case ScriptKind::KeyUp:
                Key(e.key, false);
                break;
            case ScriptKind::FingerDown:
                FingerDown(e.fingerId, e.pos);
                break;
            case ScriptKind::FingerMove:
                FingerMove(e.fingerId, e.pos);
                break;
            case ScriptKind::FingerUp:
                FingerUp(e.fingerId, e.pos);
                break;
            case ScriptKind::Cancel:
                CancelAll();
                break;
        }
    }
    m_script.clear();
}

int Input::GetTouchCount() { return static_cast<int>(InputState::Get().m_touches.size()); }

Touch Input::GetTouch(int index) {
    auto& s = InputState::Get();
    if (index < 0 || index >= static_cast<int>(s.m_touches.size())) return {};
    return s.m_touches[index];
}

bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && InputState::Get().m_buttons[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && InputState::Get().m_buttonsDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && InputState::Get().m_buttonsUp[b]; }
Vec2 Input::GetMousePosition() { return InputState::Get().m_pointer; }

namespace {
// Shared range check of the key getters; None and values outside the enum read as false.
bool KeyIn(const std::array<bool, static_cast<int>(KeyCode::KEY_END)>& keys, KeyCode key) {
    int k = static_cast<int>(key);
    return k > 0 && k < static_cast<int>(KeyCode::KEY_END) && keys[k];
}
}  // namespace

bool Input::GetKeyUp(KeyCode key) { return KeyIn(InputState::Get().m_keysUp, key); }
bool Input::GetKeyDown(KeyCode key) { return KeyIn(InputState::Get().m_keysDown, key); }
bool Input::GetKeyDownShifted(KeyCode key) { return KeyIn(InputState::Get().m_keysDownShifted, key); }
bool Input::GetKey(KeyCode key) { return KeyIn(InputState::Get().m_keys, key); }
const std::string& Input::GetTypedText() { return InputState::Get().m_typed; }

}  // namespace engine
