/*
 * Reduces the device language to one of two text languages, then looks up the key and that
 * language in turn.
 */
#include "game/data/StringDataBase.h"

engine::SystemLanguage StringDataBase::GetTextLanguage() {
    switch (engine::Platform::GetLanguage()) {
        case engine::SystemLanguage::Chinese:
        case engine::SystemLanguage::ChineseSimplified:
        case engine::SystemLanguage::ChineseTraditional:
            return engine::SystemLanguage::Chinese;
        default:
            return engine::SystemLanguage::English;
    }
}

std::string StringDataBase::GetString(const StringTable& table, std::string_view key) {
    const engine::SystemLanguage language = GetTextLanguage();
    // The table's transparent comparator lets find take the string_view without building a
    // std::string; unlike operator[], find adds no entry for an unknown key.
    auto entry = table.find(key);
    if (entry == table.end()) return {};
    auto text = entry->second.find(language);
    if (text == entry->second.end()) return {};
    return text->second;
}
