// The game's message box: a text, OK and an optional Cancel, each with an action run after closing.
#pragma once

#include <functional>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ui/DlgBase.h"

class DlgConfirm : public VarnelUI::DlgBase {
public:
    enum class TYPE : int32_t { OK = 0, OK_CANCEL = 1 };
    using Action = std::function<void()>;

    static void ShowMessage(const std::string& strMsg);
    static void ShowMessage(const std::string& strMsg, TYPE type, Action onBnOK, Action onBnCancel);
    void SetMessage(const std::string& strMsg, TYPE type, Action onBnOK, Action onBnCancel);
    void OnBnOK();
    void OnBnClose();

    engine::Ref<engine::Text> m_text;
    engine::Ref<engine::Button> m_bnOK;
    engine::Ref<engine::Button> m_bnCancel;
    Action m_onBnOK;
    Action m_onBnCancel;
};
