// The texts are UTF-8. Mind the exact characters: "{0} 分" has one ordinary space, the Chinese
// colons in "最高分：{0}", in the share title and in the round and size screen texts are full-width.
#include "game/data/StringDataMgr.h"

namespace {

using engine::SystemLanguage;

// Texts are stored with their placeholders unfilled; GetString returns them that way, and filling
// them is left to the caller.
StringDataBase::StringTable BuildTable() {
    StringDataBase::StringTable table;
    // Assigns the whole entry, so adding a key twice keeps the later pair of texts.
    auto add = [&table](std::string_view key, std::string english, std::string chinese) {
        table[std::string(key)] = {{SystemLanguage::English, std::move(english)},
                                   {SystemLanguage::Chinese, std::move(chinese)}};
    };
    add(StringDataMgr::AppName, "Tilvana", "Tilvana");
    add(StringDataMgr::DlgGameOverScore, "{0}", "{0} 分");
    add(StringDataMgr::DlgGameOverHighScore, "Highest Score:{0}", "最高分：{0}");
    // Declared without texts: every lookup gives the empty text.
    table[std::string(StringDataMgr::DlgGameInfo_Life)] = {};
    add(StringDataMgr::MsgConfirmShare, "Do you want to share this game and ask friends for help?",
        "是否分享给朋友一起完成拼图？");
    add(StringDataMgr::MsgShareTitle, "Tilvana: challenging jigsaw game", "Tilvana：高难度拼图游戏，挑战你的智商！");
    add(StringDataMgr::MsgShareHelp, "This jigsaw game is too difficult. Can anyone help me with the jigsaw game?",
        "这拼图游戏太难了，哪位大神可以完成拼图？");
    add(StringDataMgr::MsgShareScore, "OMG! I scored {0} points in Tilvana! Can you beat my score?",
        "我在《Tilvana》里得了{0}分，敢挑战我吗？");
    add(StringDataMgr::MsgExitGameConfirm, "Are you sure to quit the game?", "是否退出游戏？");
    add(StringDataMgr::DlgGameOverMoves, "Moves: {0}   Hints: {1}", "步数：{0}   提示：{1}");
    add(StringDataMgr::DlgGameOverTime, "Time: {0}", "用时：{0}");
    add(StringDataMgr::DlgGameOverRelaxed, "Relaxed round: no score", "休闲模式：不计分");
    add(StringDataMgr::StageRelaxedOn, "Relaxed: on", "休闲模式：开");
    add(StringDataMgr::StageRelaxedOff, "Relaxed: off", "休闲模式：关");
    // Placeholder numbers, not their positions, tie the values to the text, so both languages must
    // number them alike. Values 4, 3 and 10 give "4  Timed: won 3 of 10" in English, while the
    // Chinese text puts the 10 before the 3.
    add(StringDataMgr::StageResultsTimed, "{0}  Timed: won {1} of {2}", "{0}  限时：{2} 局胜 {1} 局");
    add(StringDataMgr::StageResultsRelaxed, "Relaxed: won {0} of {1}", "休闲：{1} 局胜 {0} 局");
    add(StringDataMgr::StageResultsBest, "best {0} · fewest {1} moves · fastest {2}", "最高 {0} · 最少 {1} 步 · 最快 {2}");
    add(StringDataMgr::StageResultsFewest, "fewest {0} moves · fastest {1}", "最少 {0} 步 · 最快 {1}");
    add(StringDataMgr::StageResultsNone, "{0}  No rounds yet", "{0}  尚无记录");
    return table;
}

}  // namespace

// Built during static initialisation, so a static initialiser in another source file must not rely
// on the table being filled yet.
const StringDataBase::StringTable StringDataMgr::m_dictString = BuildTable();

// The base class has to be named: this one-parameter GetString hides the inherited two-parameter
// one, and an unqualified call would not compile.
std::string StringDataMgr::GetString(std::string_view key) { return StringDataBase::GetString(m_dictString, key); }
