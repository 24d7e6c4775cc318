/*
 * Replaces a label's text on creation, leaving it as authored when the language is not Chinese,
 * the string is empty or no text component is found.
 */
#include "game/data/ChineseLanguage.h"

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "game/data/StringDataBase.h"

TILVANA_REGISTER_CLASS(ChineseLanguage, void, [](engine::ClassBuilder<ChineseLanguage>& c) {
    c.Field("m_chineseString", &ChineseLanguage::m_chineseString);
});

void ChineseLanguage::OnCreate() {
    if (!StringDataBase::IsChineseLanguage()) return;
    if (m_chineseString.empty()) return;
    if (engine::Text* text = GetComponent<engine::Text>()) text->SetText(m_chineseString);
}
