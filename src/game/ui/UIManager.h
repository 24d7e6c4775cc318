// Opens, reuses, shows, hides and closes dialogs by class under the main canvas.
#pragma once

#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/ClassInfo.h"
#include "engine/core/EngineLog.h"
#include "engine/ui/Canvas.h"
#include "game/ui/DlgBase.h"
#include "game/ui/PrefabPathAttribute.h"

namespace VarnelUI {

class UIManager {
public:
    static UIManager& Instance();

    void Init() { OnEnterScene(); }
    bool OnEnterScene();
    engine::Canvas* GetMainCanvas() const { return m_mainCanvas.Get(); }

    template <class T>
    T* OpenDialog() {
        return dynamic_cast<T*>(OpenDialog(typeid(T), engine::ClassRegistry::Of<T>()));
    }
    template <class T>
    T* GetDialog() {
        return dynamic_cast<T*>(GetDialog(typeid(T)));
    }
    DlgBase* GetDialog(std::type_index type);
    template <class T>
    void CloseDlg() {
        CloseDlg(typeid(T));
    }
    void CloseDlg(std::type_index type);
    template <class T>
    void ShowDlg(bool bShow) {
        ShowDlg(typeid(T), bShow);
    }
    void ShowDlg(std::type_index type, bool bShow);
    void CloseAllDlg();
    void HideAllDlg();
    void ResumeHideDlg();

    // Forgets the canvas and every registered dialog (a new scene or a test).
    void Reset();

private:
    DlgBase* OpenDialog(std::type_index type, const engine::ClassInfo* info);
    DlgBase* Live(std::type_index type) const;

    engine::Ref<engine::Canvas> m_mainCanvas;
    // Registration order is kept so that walks are repeatable.
    std::vector<std::pair<std::type_index, engine::Ref<DlgBase>>> m_dictBaseDlg;
    std::unordered_map<std::type_index, engine::Ref<DlgBase>> m_dictHideDlg;
};

}  // namespace VarnelUI
