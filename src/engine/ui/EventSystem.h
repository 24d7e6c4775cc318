// The UI event system: reads the pointer (primary touch) once a frame, finds the topmost hit
// graphic through each canvas's GraphicRaycaster, keeps the current selection, and turns a press
// and a release on the same control into a click. Controls (buttons, toggles, input fields)
// implement the handler interfaces below.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/GraphicRaycaster.h"

namespace engine {

class KeyboardFocus;
class Node;

struct PointerEventData {
    Vec2 position;       // screen pixels, bottom-left origin
    Vec2 pressPosition;  // where the press began
    Node* pressTarget = nullptr;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};

class EventSystem : public Component {
public:
    // The live event system of the scene (the first one created), or nullptr.
    static EventSystem* Current();

    void OnCreate() override;
    void OnDestroy() override;
    void OnFrame() override;
    EventSystem();
    ~EventSystem() override;
    // Tab/Enter navigation of the controls (the current event system's).
    KeyboardFocus* GetKeyboardFocus() const { return m_keyboard.get(); }

    Node* GetCurrentSelectedGameObject() const;
    void SetSelectedGameObject(Node* node);
    // True while the pointer is pressed over a UI graphic (board input can defer to the UI).
    bool IsPointerOverGameObject() const;
    // Switches pointer handling off and on (modal overlays, tests).
    void SetInputEnabled(bool enabled) { m_bInputEnabled = enabled; }

    // The topmost graphic hit at a screen point over every canvas (higher sorting order first).
    static RaycastResult TopHit(Vec2 screen);
    // The node under `node` (or itself) whose click handler a tap there would reach, or nullptr.
    static Node* ClickTargetOf(Node* node);
    // Every enabled click handler on the node hears the click, in component order.
    static void SendClick(Node* owner, const PointerEventData& data);

private:
    Ref<Node> m_selected;
    Ref<Node> m_pressed;  // the node whose handler got the press
    Vec2 m_pressPosition;
    bool m_bPointerOverUi = false;
    bool m_bInputEnabled = true;
    std::unique_ptr<KeyboardFocus> m_keyboard;
};

}  // namespace engine
