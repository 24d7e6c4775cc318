/*
 * Tests the text lookup that maps a key and the current device language to an English or a Chinese
 * string. The language is static platform state, set by a tag or, when none is set, taken from the
 * LANG variable. The tests change it, look texts up and compare them with tables written out here,
 * so a changed text has to be changed here too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/platform/Platform.h"
#include "game/data/StringDataMgr.h"
#include "game/util/StringFormat.h"

using engine::Platform;

namespace {

struct Row {
    std::string_view key;
    const char* english;
    const char* chinese;
};

// DlgGameInfo_Life has no row because it has no text in either language;
// MissingKeysAndTextsAreEmpty covers it.
const Row ROWS[] = {
    {StringDataMgr::AppName, "Tilvana", "Tilvana"},
    {StringDataMgr::DlgGameOverScore, "{0}", "{0} 分"},
    {StringDataMgr::DlgGameOverHighScore, "Highest Score:{0}", "最高分：{0}"},
    {StringDataMgr::MsgConfirmShare, "Do you want to share this game and ask friends for help?",
     "是否分享给朋友一起完成拼图？"},
    {StringDataMgr::MsgShareTitle, "Tilvana: challenging jigsaw game", "Tilvana：高难度拼图游戏，挑战你的智商！"},
    {StringDataMgr::MsgShareHelp, "This jigsaw game is too difficult. Can anyone help me with the jigsaw game?",
     "这拼图游戏太难了，哪位大神可以完成拼图？"},
    {StringDataMgr::MsgShareScore, "OMG! I scored {0} points in Tilvana! Can you beat my score?",
     "我在《Tilvana》里得了{0}分，敢挑战我吗？"},
    {StringDataMgr::MsgExitGameConfirm, "Are you sure to quit the game?", "是否退出游戏？"},
};

// Every device language and the texts it must get.
struct LanguageCase {
    const char* tag;
    // There are only two outcomes: each Chinese tag, simplified or traditional, gets the same
    // Chinese text, and the other tags here get English.
    bool bChinese;
};
const LanguageCase LANGUAGES[] = {
    {"en", false},   {"en-GB", false}, {"zh-Hans", true}, {"zh_CN", true}, {"zh-Hant", true},
    {"zh-TW", true}, {"zh", true},     {"ja", false},     {"fr", false},   {"", false},
};

class StringDataMgrTest : public ::testing::Test {
protected:
    // Puts back a fixed language, since the tag set by one test would otherwise still hold in the
    // next.
    void TearDown() override { Platform::SetLanguageTag("en"); }
};

}  // namespace

TEST_F(StringDataMgrTest, EveryKeyInEveryLanguage) {
    for (const auto& language : LANGUAGES) {
        Platform::SetLanguageTag(language.tag);
        EXPECT_EQ(StringDataBase::IsChineseLanguage(), language.bChinese) << language.tag;
        for (const auto& row : ROWS) {
            EXPECT_EQ(StringDataMgr::GetString(row.key), language.bChinese ? row.chinese : row.english)
                << language.tag << " " << row.key;
        }
    }
}

TEST_F(StringDataMgrTest, KeyFieldsHoldTheirOwnNames) {
    // The value of a field is the key looked up in the text table, so renaming one without the
    // other breaks this test.
    EXPECT_EQ(StringDataMgr::AppName, "AppName");
    EXPECT_EQ(StringDataMgr::DlgGameOverScore, "DlgGameOverScore");
    EXPECT_EQ(StringDataMgr::DlgGameOverHighScore, "DlgGameOverHighScore");
    EXPECT_EQ(StringDataMgr::DlgGameInfo_Life, "DlgGameInfo_Life");
    EXPECT_EQ(StringDataMgr::MsgConfirmShare, "MsgConfirmShare");
    EXPECT_EQ(StringDataMgr::MsgShareTitle, "MsgShareTitle");
    EXPECT_EQ(StringDataMgr::MsgShareHelp, "MsgShareHelp");
    EXPECT_EQ(StringDataMgr::MsgShareScore, "MsgShareScore");
    EXPECT_EQ(StringDataMgr::MsgExitGameConfirm, "MsgExitGameConfirm");
}

TEST_F(StringDataMgrTest, ExactCharacters) {
    Platform::SetLanguageTag("zh-Hans");
    // One ordinary space before U+5206; full-width colons (U+FF1A).
    EXPECT_EQ(StringDataMgr::GetString(StringDataMgr::DlgGameOverScore), "{0}\x20\xE5\x88\x86");
    EXPECT_EQ(StringDataMgr::GetString(StringDataMgr::DlgGameOverHighScore),
              "\xE6\x9C\x80\xE9\xAB\x98\xE5\x88\x86\xEF\xBC\x9A{0}");
    // substr counts bytes: 7 for "Tilvana" and 3 for the full-width colon make 10.
    EXPECT_EQ(StringDataMgr::GetString(StringDataMgr::MsgShareTitle).substr(0, 10), "Tilvana\xEF\xBC\x9A");
    Platform::SetLanguageTag("en");
    EXPECT_EQ(StringDataMgr::GetString(StringDataMgr::DlgGameOverHighScore), "Highest Score:{0}");
}

TEST_F(StringDataMgrTest, MissingKeysAndTextsAreEmpty) {
    // An unknown key and a known key without a text both give an empty string, so a caller cannot
    // tell the two apart.
    for (const char* tag : {"en", "zh-Hans", "zh-Hant", "ja"}) {
        Platform::SetLanguageTag(tag);
        EXPECT_EQ(StringDataMgr::GetString(StringDataMgr::DlgGameInfo_Life), "") << tag;
        EXPECT_EQ(StringDataMgr::GetString("NoSuchKey"), "") << tag;
        EXPECT_EQ(StringDataMgr::GetString(""), "") << tag;
        EXPECT_EQ(StringDataMgr::GetString("appname"), "") << tag;  // keys are case-sensitive
    }
    // No fall-back to the other language when a text is missing.
    const StringDataBase::StringTable table = {
        {"OnlyEnglish", {{engine::SystemLanguage::English, "hello"}}},
    };
    // Chinese finds no entry and gives an empty string. Japanese does find "hello", because every
    // language that is not Chinese looks up the English entry.
    Platform::SetLanguageTag("zh");
    EXPECT_EQ(StringDataBase::GetString(table, "OnlyEnglish"), "");
    Platform::SetLanguageTag("ja");
    EXPECT_EQ(StringDataBase::GetString(table, "OnlyEnglish"), "hello");
}

TEST_F(StringDataMgrTest, FormattedTexts) {
    struct Case {
        const char* tag;
        std::string_view key;
        int value;
        const char* expected;
    };
    // The Chinese score text "{0} 分" with 1234 becomes "1234 分", while the English one is the bare
    // number. The value 0 must be printed and not dropped.
    const Case cases[] = {
        {"en", StringDataMgr::DlgGameOverScore, 1234, "1234"},
        {"zh-Hans", StringDataMgr::DlgGameOverScore, 1234, "1234 分"},
        {"zh-Hant", StringDataMgr::DlgGameOverScore, 0, "0 分"},
        {"ja", StringDataMgr::DlgGameOverScore, 1234, "1234"},
        {"en", StringDataMgr::DlgGameOverHighScore, 2950, "Highest Score:2950"},
        {"zh", StringDataMgr::DlgGameOverHighScore, 2950, "最高分：2950"},
        {"en", StringDataMgr::MsgShareScore, 2100, "OMG! I scored 2100 points in Tilvana! Can you beat my score?"},
        {"zh-TW", StringDataMgr::MsgShareScore, 2100, "我在《Tilvana》里得了2100分，敢挑战我吗？"},
    };
    for (const auto& c : cases) {
        Platform::SetLanguageTag(c.tag);
        EXPECT_EQ(StringFormat(StringDataMgr::GetString(c.key), c.value), c.expected) << c.tag << " " << c.key;
    }
}

TEST_F(StringDataMgrTest, LanguageIsReadAtEveryLookup) {
    Platform::SetLanguageTag("en");
    EXPECT_EQ(StringDataMgr::GetString(StringDataMgr::MsgExitGameConfirm), "Are you sure to quit the game?");
    // No reload call stands between the changes, so a text or language kept from the first lookup
    // would fail here.
    Platform::SetLanguageTag("zh-Hant");
    EXPECT_EQ(StringDataMgr::GetString(StringDataMgr::MsgExitGameConfirm), "是否退出游戏？");
    Platform::SetLanguageTag("ja");
    EXPECT_EQ(StringDataMgr::GetString(StringDataMgr::MsgExitGameConfirm), "Are you sure to quit the game?");
}

TEST_F(StringDataMgrTest, TheDeviceLanguageItselfIsReadAtEveryLookup) {
    // No tag set: the device's language (the LANG the platform reads) decides, call by call.
    const char* saved = std::getenv("LANG");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::string strSaved = saved ? saved : "";
    struct Case {
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", "是否退出游戏？"},
        {"en_US.UTF-8", "Are you sure to quit the game?"},
        {"zh_TW.UTF-8", "是否退出游戏？"},
        {"ja_JP.UTF-8", "Are you sure to quit the game?"},
    };
    // A tag takes precedence over LANG, and the other tests leave "en" set, so without this the
    // variable would have no effect.
    Platform::ClearLanguageTag();
    for (const Case& c : cases) {
        setenv("LANG", c.lang, 1);
        // EXPECT and not ASSERT: a failure must not leave the test before LANG is restored below.
        EXPECT_EQ(StringDataMgr::GetString(StringDataMgr::MsgExitGameConfirm), c.expected) << c.lang;
    }
    // A variable that was not set is removed again, as an empty value would not be the same state.
    if (saved) setenv("LANG", strSaved.c_str(), 1);
    else unsetenv("LANG");
}
