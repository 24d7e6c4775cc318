// An on/off control. A change calls the handler named in `onValueChanged` with the new value on
// its node and each ancestor, and listeners added in code. In a ToggleGroup, turning one on turns
// the others off.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Selectable.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable {
public:
    void OnCreate() override;
    void OnDestroy() override;
    void OnPointerClick(const PointerEventData& data) override;

    bool IsOn() const { return m_bIsOn; }
    // Sets the value; the change event fires only when the value changes and `notify` is set.
    void SetIsOn(bool on, bool notify = true);
    ToggleGroup* GetGroup() const { return m_group.Get(); }
    void SetGroup(ToggleGroup* group);
    int AddOnValueChanged(std::function<void(bool)> listener);

private:
    void UpdateGraphic();

    bool m_bIsOn = false;
    Ref<ToggleGroup> m_group;
    Ref<Graphic> m_checkGraphic;  // shown while on
    std::string m_strOnValueChanged;
    std::vector<std::pair<int, std::function<void(bool)>>> m_listListeners;
    int m_nNextId = 1;

    template <class T>
    friend class ClassBuilder;
    friend struct ToggleRegistration;
};

class ToggleGroup : public Component {
public:
    bool GetAllowSwitchOff() const { return m_bAllowSwitchOff; }
    void SetAllowSwitchOff(bool allow) { m_bAllowSwitchOff = allow; }
    // Called by a toggle that turned on: the other toggles of the group turn off.
    void NotifyToggleOn(Toggle* toggle);
    void Register(Toggle* toggle);
    void Unregister(Toggle* toggle);
    Toggle* GetActiveToggle() const;

private:
    bool m_bAllowSwitchOff = false;
    std::vector<Ref<Toggle>> m_listToggles;

    template <class T>
    friend class ClassBuilder;
    friend struct ToggleGroupRegistration;
};

}  // namespace engine
