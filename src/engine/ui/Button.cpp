/*
 * Turns a pointer click or a direct call to Click into three rounds of notifications: the
 * engine-wide listeners, the named handler on the node or above it, then this button's own
 * listeners. Handlers may destroy the button or change the listener lists, so Click watches itself
 * through a Ref and iterates over copies. Listeners are removed by the id that adding them
 * returned.
 */
#include "engine/ui/Button.h"

#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/Guard.h"
#include "engine/scene/Node.h"

namespace engine {

struct ButtonRegistration {
    static void Register(ClassBuilder<Button>& c) {
        c.Field("onClick", &Button::m_strOnClick).Method("Click", &Button::Click);
    }
};
TILVANA_REGISTER_CLASS(Button, Selectable, ButtonRegistration::Register);

namespace {
// The running engine's listeners to every button's click.
struct GlobalClickListeners {
    std::vector<std::pair<int, std::function<void(Button*)>>> list;
    int nextId = 1;
};
GlobalClickListeners& Globals() { return EngineState::Current().Get<GlobalClickListeners>(); }
std::vector<std::pair<int, std::function<void(Button*)>>>& GlobalListeners() { return Globals().list; }
}  // namespace

int Button::AddGlobalClickListener(std::function<void(Button*)> listener) {
    // Ids count up from 1 and are not reused after a removal, so an old id cannot remove a newer
    // listener.
    int id = Globals().nextId++;
    GlobalListeners().emplace_back(id, std::move(listener));
    return id;
}

void Button::RemoveGlobalClickListener(int id) {
    std::erase_if(GlobalListeners(), [id](auto& l) { return l.first == id; });
}

void Button::OnPointerClick(const PointerEventData&) { Click(); }

void Button::Click() {
    if (!m_bInteractable || !IsActiveAndEnabled()) return;
    Ref<Button> self(this);
    // A listener removed during this click is still called by it; one added waits for the next
    // click.
    auto globals = GlobalListeners();
    for (auto& entry : globals) {
        auto& fn = entry.second;
        Guard::Run("click listener", [&] { fn(this); });
    }
    // A global listener may already have destroyed the button, and GetNode needs it alive.
    if (!m_strOnClick.empty() && self) {
        if (GetNode()->SendMessageUpwards(m_strOnClick) == 0)
            EngineLog::Warning("Button " + GetName() + ": no handler " + m_strOnClick + " on the node or above it");
    }
    if (!self) return;  // a handler may have destroyed the button's dialog; listeners still run below
    // The copy lives on the stack, so the loop survives a listener that destroys the button.
    auto listeners = m_listListeners;
    for (auto& [id, fn] : listeners) {
        Guard::Run("click listener", fn);
    }
}

int Button::AddOnClick(std::function<void()> listener) {
    int id = m_nNextId++;
    m_listListeners.emplace_back(id, std::move(listener));
    return id;
}

void Button::RemoveOnClick(int id) {
    std::erase_if(m_listListeners, [id](auto& l) { return l.first == id; });
}

}  // namespace engine
