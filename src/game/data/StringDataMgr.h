// The game's string table in English and Chinese. Callers pass the key fields below, never
// literal keys; each field holds its own name.
#pragma once

#include <string>
#include <string_view>

#include "game/data/StringDataBase.h"

class StringDataMgr : public StringDataBase {
public:
    static constexpr std::string_view AppName = "AppName";
    static constexpr std::string_view DlgGameOverScore = "DlgGameOverScore";
    static constexpr std::string_view DlgGameOverHighScore = "DlgGameOverHighScore";
    static constexpr std::string_view DlgGameInfo_Life = "DlgGameInfo_Life";
    static constexpr std::string_view MsgConfirmShare = "MsgConfirmShare";
    static constexpr std::string_view MsgShareTitle = "MsgShareTitle";
    static constexpr std::string_view MsgShareHelp = "MsgShareHelp";
    static constexpr std::string_view MsgShareScore = "MsgShareScore";
    static constexpr std::string_view MsgExitGameConfirm = "MsgExitGameConfirm";

    // The key's text in the device's language; empty when there is none.
    static std::string GetString(std::string_view key);

protected:
    // Filled once by the static initialiser and never changed.
    static const StringTable m_dictString;
};
