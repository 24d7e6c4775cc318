// Ties a dialog class to the resource path of its node template.
#pragma once

#include <string>

namespace VarnelUI {

class PrefabPathAttribute {
public:
    explicit PrefabPathAttribute(std::string path) : m_strPath(std::move(path)) {}
    const std::string& PrefabPath() const { return m_strPath; }

private:
    std::string m_strPath;
};

// Dialog kinds; the manager keys dialogs by class, this enumeration is kept for callers that name kinds.
enum class DLGTYPE : int32_t {
    NONE = 0,
    DLG_DEBUG_INFO = 1,
    DLG_CONFIRM = 2,
    DLG_CONTINUE = 3,
    DLG_MAIN_MENU = 4,
    DLG_CUBE_ARRAY = 5,
    DLG_GAME_INFO = 6,
    DLG_GAMEOVER_SHOW = 7,
    DLG_SETUP = 8,
    END = 9,
};

}  // namespace VarnelUI
