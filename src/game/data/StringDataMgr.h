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
    static constexpr std::string_view DlgGameOverMoves = "DlgGameOverMoves";
    static constexpr std::string_view DlgGameOverTime = "DlgGameOverTime";
    static constexpr std::string_view DlgGameOverRelaxed = "DlgGameOverRelaxed";
    static constexpr std::string_view StageRelaxedOn = "StageRelaxedOn";
    static constexpr std::string_view StageRelaxedOff = "StageRelaxedOff";
    static constexpr std::string_view StageResultsTimed = "StageResultsTimed";
    static constexpr std::string_view StageResultsRelaxed = "StageResultsRelaxed";
    static constexpr std::string_view StageResultsBest = "StageResultsBest";
    static constexpr std::string_view StageResultsFewest = "StageResultsFewest";
    static constexpr std::string_view StageResultsNone = "StageResultsNone";

    // The key's text in the device's language; empty when there is none.
    static std::string GetString(std::string_view key);

protected:
    // Filled once by the static initialiser and never changed.
    static const StringTable m_dictString;
};
