/*
 * Keeps one entry per dialog class and builds dialogs from node templates under the main canvas.
 * OnEnterScene must have found that canvas before a dialog can be opened. Opening a class that is
 * still live reuses its dialog and calls OnResume; otherwise a new one is instantiated, registered
 * and told OnEnter. Lookups go through Live, so a dialog being destroyed counts as absent. Closing
 * removes the entry at once, while the node may stay until its exit animation ends.
 */
#include "game/ui/UIManager.h"

#include "engine/resources/NodeTemplate.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "game/core/ReflectFunc.h"
#include "game/ui/DlgAnimate.h"
#include "game/util/GoFunc.h"
#include "game/util/RectTransformData.h"
#include "game/util/StringFormat.h"

namespace VarnelUI {

UIManager& UIManager::Instance() {
    static UIManager instance;
    return instance;
}

void UIManager::Reset() {
    m_mainCanvas.Reset();
    m_dictBaseDlg.clear();
    m_dictHideDlg.clear();
}

// Without a "MainCanvas" node the canvas held so far is kept; a node lacking the Canvas component
// clears it. Both return false.
bool UIManager::OnEnterScene() {
    engine::Scene* scene = engine::Scene::Active();
    engine::Node* node = scene ? scene->FindNode("MainCanvas") : nullptr;
    if (!node) return false;
    m_mainCanvas = engine::Ref<engine::Canvas>(node->GetComponent<engine::Canvas>());
    return static_cast<bool>(m_mainCanvas);
}

// The first entry of the type decides, which relies on there being one entry per type. A destroy
// request on either the dialog or its node is enough to give null.
DlgBase* UIManager::Live(std::type_index type) const {
    for (auto& [key, dlg] : m_dictBaseDlg) {
        if (key != type) continue;
        DlgBase* d = dlg.Get();
        return (d && !d->IsDestroyRequested() && d->GetNode() && !d->GetNode()->IsDestroyRequested()) ? d : nullptr;
    }
    return nullptr;
}

DlgBase* UIManager::GetDialog(std::type_index type) { return Live(type); }

DlgBase* UIManager::OpenDialog(std::type_index type, const engine::ClassInfo* info) {
    engine::Canvas* canvas = m_mainCanvas.Get();
    if (!canvas) return nullptr;
    if (DlgBase* open = Live(type)) {
        open->Show(true);
        open->GetNode()->SetAsLastSibling();
        open->OnResume();
        return open;
    }
    const PrefabPathAttribute* attribute = ReflectFunc::GetAttribute<PrefabPathAttribute>(info);
    if (!attribute) return nullptr;
    // A missing or broken template is told in the one text below (the loader stays quiet).
    std::string error;
    std::shared_ptr<const engine::NodeTemplate> prefab =
        engine::Resources::FindTemplate(attribute->PrefabPath(), error);
    engine::Node* loaded = prefab ? prefab->Instantiate(nullptr, error) : nullptr;
    engine::RectTransform* rect = loaded ? loaded->GetComponent<engine::RectTransform>() : nullptr;
    // A template without a RectTransform cannot be laid out as UI, so its fresh node is destroyed
    // here rather than left behind; the shared error below then covers this case too.
    if (loaded && !rect) engine::Object::Destroy(loaded);
    if (!rect) {
        engine::EngineLog::Error(StringFormat("加载窗口prefab失败！请确认{0}指定的prefab路径是否正确!", info->name));
        return nullptr;
    }
    engine::Node* node = rect->GetNode();
    // The layout is saved before parenting and written back after the transform is reset, so the
    // template's saved values have the last word.
    RectTransformData snapshot;
    snapshot.SaveRectTransformData(rect);
    node->SetParent(canvas->GetNode());
    node->SetAsLastSibling();
    node->SetLocalPosition({0, 0, 0});
    node->SetLocalRotation(0);
    node->SetLocalScale({1, 1, 1});
    snapshot.RestoreRectTransformData(rect);
    DlgBase* dlg = node->GetComponent<DlgBase>();
    if (!dlg) {
        engine::EngineLog::Error("UIManager: the template of " + info->name + " carries no dialog component");
        engine::Object::Destroy(node);
        return nullptr;
    }
    // An entry whose dialog has died may still be listed, since only CloseDlg and Reset remove
    // entries. It is refilled in place, which keeps one entry per type and its place in the order.
    bool replaced = false;
    for (auto& entry : m_dictBaseDlg)
        if (entry.first == type) {
            entry.second = engine::Ref<DlgBase>(dlg);
            replaced = true;
        }
    if (!replaced) m_dictBaseDlg.emplace_back(type, engine::Ref<DlgBase>(dlg));
    // Registration comes first, so OnEnter can already find the dialog through GetDialog. The
    // enter animation starts only after OnEnter has returned.
    dlg->OnEnter();
    if (auto* animate = dynamic_cast<DlgAnimate*>(dlg)) animate->PlayEnterAnimate();
    return dlg;
}

void UIManager::CloseDlg(std::type_index type) {
    DlgBase* dlg = Live(type);
    if (!dlg) return;
    dlg->OnExit();
    // OnExit still finds the dialog registered. Removing the entry before the animation lets the
    // same class be opened anew while the old node is still playing its exit.
    std::erase_if(m_dictBaseDlg, [type](auto& e) { return e.first == type; });
    engine::Node* node = dlg->GetNode();
    if (auto* animate = dynamic_cast<DlgAnimate*>(dlg)) {
        node->SetAsLastSibling();
        // The node may be destroyed by something else before the animation ends, so the callback
        // holds a Ref and checks it instead of a raw pointer.
        engine::Ref<engine::Node> ref(node);
        animate->PlayExitAnimate([ref] {
            if (engine::Node* n = ref.Get()) engine::Object::Destroy(n);
        });
        return;
    }
    engine::Object::Destroy(node);
}

void UIManager::ShowDlg(std::type_index type, bool bShow) {
    DlgBase* dlg = Live(type);
    if (!dlg) return;
    dlg->GetNode()->SetActive(bShow);
    if (bShow) m_dictHideDlg.erase(type);
    else m_dictHideDlg[type] = engine::Ref<DlgBase>(dlg);
}

void UIManager::CloseAllDlg() {
    if (!m_mainCanvas) return;
    // CloseDlg erases from m_dictBaseDlg, which would break a walk over it, so the types are
    // gathered first. Dialogs marked not to be destroyed are hidden instead and stay registered.
    std::vector<std::type_index> toClose;
    for (auto& [type, ref] : m_dictBaseDlg) {
        DlgBase* d = Live(type);
        if (!d) continue;
        if (d->IsDontDestroy()) d->Show(false);
        else toClose.push_back(type);
    }
    for (auto type : toClose) CloseDlg(type);
}

void UIManager::HideAllDlg() {
    if (!m_mainCanvas) return;
    m_dictHideDlg.clear();
    // Walking a copy keeps the loop valid should Show change the registry; Live checks each type
    // again.
    auto entries = m_dictBaseDlg;
    for (auto& [type, ref] : entries)
        if (DlgBase* d = Live(type)) d->Show(false);
}

// Shows every live registered dialog, whichever call hid it, including one hidden on its own
// through ShowDlg.
void UIManager::ResumeHideDlg() {
    if (!m_mainCanvas) return;
    auto entries = m_dictBaseDlg;
    for (auto& [type, ref] : entries)
        if (DlgBase* d = Live(type)) d->Show(true);
}

}  // namespace VarnelUI
