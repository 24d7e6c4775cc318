// Lookup in a localised string table: key -> language -> text, by the device language.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/platform/Platform.h"

class StringDataBase {
public:
    // Texts by language; the languages are English and Chinese.
    using LanguageTexts = std::map<engine::SystemLanguage, std::string>;
    using StringTable = std::map<std::string, LanguageTexts, std::less<>>;

    // The language of the texts for the device language: Chinese for Chinese, Chinese (Simplified)
    // and Chinese (Traditional), English for every other one. Read anew at every call.
    static engine::SystemLanguage GetTextLanguage();
    static bool IsChineseLanguage() { return GetTextLanguage() == engine::SystemLanguage::Chinese; }

    // The key's text in the current language; empty when the key or its text in that language is
    // missing (no fall-back to the other language).
    static std::string GetString(const StringTable& table, std::string_view key);
};
