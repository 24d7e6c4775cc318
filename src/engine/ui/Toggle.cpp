/*
 * Switches a check mark on and off and keeps the toggles of a group exclusive. A click or a caller
 * goes through SetIsOn, which updates the graphic, has the group switch the others off, then sends
 * the message and runs the listeners. Toggle and group refer to each other through Ref handles,
 * tested before use because handlers may destroy either.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/scene/Node.h"

namespace engine {

struct ToggleRegistration {
    static void Register(ClassBuilder<Toggle>& c) {
        c.Field("isOn", &Toggle::m_bIsOn)
            .Field("group", &Toggle::m_group)
            .Field("graphic", &Toggle::m_checkGraphic)
            .Field("onValueChanged", &Toggle::m_strOnValueChanged);
    }
};
TILVANA_REGISTER_CLASS(Toggle, Selectable, ToggleRegistration::Register);

struct ToggleGroupRegistration {
    static void Register(ClassBuilder<ToggleGroup>& c) { c.Field("allowSwitchOff", &ToggleGroup::m_bAllowSwitchOff); }
};
TILVANA_REGISTER_CLASS(ToggleGroup, void, ToggleGroupRegistration::Register);

void Toggle::OnCreate() {
    Selectable::OnCreate();
    if (ToggleGroup* g = m_group.Get()) {
        g->Register(this);
        // A toggle that starts on switches off those already registered, so the last one created
        // on wins.
        if (m_bIsOn) g->NotifyToggleOn(this);
    }
    UpdateGraphic();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = m_group.Get()) g->Unregister(this);
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = m_group.Get()) old->Unregister(this);
    m_group = Ref<ToggleGroup>(group);
    if (group) {
        group->Register(this);
        if (m_bIsOn) group->NotifyToggleOn(this);
    }
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (!m_bInteractable || !IsActiveAndEnabled()) return;
    ToggleGroup* g = m_group.Get();
    if (m_bIsOn && g && !g->GetAllowSwitchOff()) return;  // a group keeps one toggle on
    SetIsOn(!m_bIsOn);
}

void Toggle::UpdateGraphic() {
    Graphic* check = m_checkGraphic.Get();
    if (!check) return;
    // A check mark on a node of its own is shown or hidden with everything below it; one on the
    // toggle's own node only by its graphic.
    if (check->GetNode() != GetNode()) check->GetNode()->SetActive(m_bIsOn);
    else check->SetEnabled(m_bIsOn);
}

void Toggle::SetIsOn(bool on, bool notify) {
    // Returning on an equal value also ends the exchange with the group: the others are switched
    // off, and switching off does not notify the group.
    if (m_bIsOn == on) return;
    m_bIsOn = on;
    UpdateGraphic();
    // Code run by the group, the message or the listeners may destroy this toggle, so the handle
    // is tested before members are touched again.
    Ref<Toggle> self(this);
    if (on)
        if (ToggleGroup* g = m_group.Get()) g->NotifyToggleOn(this);
    // Without notify the group still switches the others off; only this toggle's message and
    // listeners are skipped.
    if (!notify || !self) return;
    if (!m_strOnValueChanged.empty()) GetNode()->SendMessageUpwards(m_strOnValueChanged, {on});
    if (!self) return;
    // Iterates over a copy, so a listener may add another without invalidating the loop.
    auto listeners = m_listListeners;
    for (auto& entry : listeners) {
        auto& fn = entry.second;
        Guard::Run("toggle listener", [&] { fn(on); });
    }
}

int Toggle::AddOnValueChanged(std::function<void(bool)> listener) {
    int id = m_nNextId++;
    m_listListeners.emplace_back(id, std::move(listener));
    return id;
}

void ToggleGroup::Register(Toggle* toggle) {
    for (auto& t : m_listToggles)
        if (t.Get() == toggle) return;
    m_listToggles.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) {
    // Entries whose toggle no longer exists are dropped along the way.
    std::erase_if(m_listToggles, [toggle](const Ref<Toggle>& t) { return !t || t.Get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle) {
    // A copy again: switching a toggle off runs its handlers, which may register or unregister
    // toggles.
    auto toggles = m_listToggles;
    for (auto& t : toggles)
        if (Toggle* other = t.Get(); other && other != toggle && other->IsOn()) other->SetIsOn(false);
}

Toggle* ToggleGroup::GetActiveToggle() const {
    // If several are on, the one registered first is returned.
    for (auto& t : m_listToggles)
        if (Toggle* toggle = t.Get(); toggle && toggle->IsOn()) return toggle;
    return nullptr;
}

}  // namespace engine
