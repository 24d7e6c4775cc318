/*
 * Lets the player pick a grid size and the relaxed mode, and shows the stored results for both. A
 * change of size or mode ends in UpdateResults, which reads SizeResults afresh and rewrites the
 * texts. The mode goes straight into GlobalData, whereas the size stays in m_nStage until the
 * start button copies it there. Sizes 3 and 4 then start at once with a random picture, and larger
 * ones go through DlgSelectImage.
 */
#include "game/dialogs/DlgSelectStage.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/scene/Node.h"
#include "game/app/GlobalData.h"
#include "game/board/BoardLogic.h"
#include "game/board/DlgCubeArray.h"
#include "game/data/SizeResults.h"
#include "game/data/StringDataMgr.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/dialogs/DlgSelectImage.h"
#include "game/ui/PrefabPathAttribute.h"
#include "game/ui/UIManager.h"
#include "game/util/StringFormat.h"

TILVANA_REGISTER_CLASS(DlgSelectStage, VarnelUI::DlgBase, [](engine::ClassBuilder<DlgSelectStage>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/DlgSelectStage"))
        .Field("m_textResults", &DlgSelectStage::m_textResults)
        .Field("m_toggleRelaxed", &DlgSelectStage::m_toggleRelaxed)
        .Field("m_textRelaxed", &DlgSelectStage::m_textRelaxed)
        .Method("OnBnStartStage", &DlgSelectStage::OnBnStartStage)
        .Method("OnToggleRelaxed", &DlgSelectStage::OnToggleRelaxed)
        .Method("OnBnBack", &DlgSelectStage::OnBnBack)
        .Method("OnSelectStage3", &DlgSelectStage::OnSelectStage3)
        .Method("OnSelectStage4", &DlgSelectStage::OnSelectStage4)
        .Method("OnSelectStage5", &DlgSelectStage::OnSelectStage5)
        .Method("OnSelectStage6", &DlgSelectStage::OnSelectStage6)
        .Method("OnSelectStage7", &DlgSelectStage::OnSelectStage7)
        .Method("OnSelectStage8", &DlgSelectStage::OnSelectStage8);
});

std::string DlgSelectStage::GetRandomPicture() { return DlgSelectImage::GetImagePath(engine::Random::Range(1, 8)); }

void DlgSelectStage::OnEnter() {
    DlgBase::OnEnter();
    // The size toggled on in the template is the one chosen until the player picks another.
    if (m_nStage == 0) m_nStage = 3;
    // The flag makes OnToggleRelaxed ignore calls while the toggle is being set from the
    // remembered mode.
    m_bUpdateUI = true;
    if (engine::Toggle* toggle = m_toggleRelaxed.Get()) toggle->SetIsOn(GlobalData::bRelaxed);
    m_bUpdateUI = false;
    // Called directly once the flag is down, since this call sets the label and fills in the
    // results even if the toggle did not change.
    OnToggleRelaxed(GlobalData::bRelaxed);
}

void DlgSelectStage::OnToggleRelaxed(bool bOn) {
    if (m_bUpdateUI) return;
    GlobalData::bRelaxed = bOn;
    if (engine::Text* text = m_textRelaxed.Get())
        text->SetText(StringDataMgr::GetString(bOn ? StringDataMgr::StageRelaxedOn : StringDataMgr::StageRelaxedOff));
    UpdateResults();
}

void DlgSelectStage::UpdateResults() {
    SizeResults& results = SizeResults::Instance();
    for (int n = 3; n <= 8; ++n) {
        // The node path must match the template: size 4 is looked up at "Panel/Sizes/Stage4/Best".
        // A size without that node or its text is skipped.
        engine::Node* best = GetNode()->Find("Panel/Sizes/Stage" + std::to_string(n) + "/Best");
        engine::Text* text = best ? best->GetComponent<engine::Text>() : nullptr;
        if (!text) continue;
        // Each button shows the best of the kind of round it would start.
        const SizeResults::Totals totals = results.Get(n, GlobalData::bRelaxed);
        // Relaxed rounds are compared by shortest time and timed ones by score. With no such
        // result the text stays empty, which clears what the other mode showed before.
        std::string strBest;
        if (GlobalData::bRelaxed && totals.m_fShortestSeconds)
            strBest = BoardLogic::FormatClock(*totals.m_fShortestSeconds);
        else if (!GlobalData::bRelaxed && totals.m_nBestScore) strBest = std::to_string(*totals.m_nBestScore);
        text->SetText(strBest);
    }
    engine::Text* text = m_textResults.Get();
    if (!text) return;
    // Keeps the lookup within the offered sizes even while m_nStage is still 0, which reads as 3.
    const int n = std::clamp(m_nStage, 3, 8);
    const std::string strSize = StringFormat("{0}×{0}", n);
    const SizeResults::Totals timed = results.Get(n, false);
    const SizeResults::Totals relaxed = results.Get(n, true);
    // The short text appears only if the size was played in neither mode. One relaxed round is
    // enough to get the full text, with 0 won of 0 played on its timed line.
    if (timed.m_nPlayed == 0 && relaxed.m_nPlayed == 0) {
        text->SetText(StringFormat(StringDataMgr::GetString(StringDataMgr::StageResultsNone), strSize));
        return;
    }
    std::string strText = StringFormat(StringDataMgr::GetString(StringDataMgr::StageResultsTimed), strSize,
                                       timed.m_nWon, timed.m_nPlayed);
    // The three values are optional and reading an empty one is undefined, so the line is added
    // only when all of them are present.
    if (timed.m_nBestScore && timed.m_nFewestMoves && timed.m_fShortestSeconds)
        strText.append("\n").append(StringFormat(StringDataMgr::GetString(StringDataMgr::StageResultsBest),
                                                 *timed.m_nBestScore, *timed.m_nFewestMoves,
                                                 BoardLogic::FormatClock(*timed.m_fShortestSeconds)));
    strText.append("\n").append(
        StringFormat(StringDataMgr::GetString(StringDataMgr::StageResultsRelaxed), relaxed.m_nWon, relaxed.m_nPlayed));
    // Relaxed results list moves and time but no score, and follow on the same line as the win
    // count.
    if (relaxed.m_nFewestMoves && relaxed.m_fShortestSeconds)
        strText.append(" · ").append(StringFormat(StringDataMgr::GetString(StringDataMgr::StageResultsFewest),
                                                  *relaxed.m_nFewestMoves,
                                                  BoardLogic::FormatClock(*relaxed.m_fShortestSeconds)));
    text->SetText(strText);
}

void DlgSelectStage::OnBnStartStage() {
    m_nStage = std::clamp(m_nStage, 3, 8);
    // Stored before the next dialog opens, because DlgSelectImage takes the grid size from here
    // when its own start button is pressed.
    GlobalData::nStage = m_nStage;
    auto& ui = VarnelUI::UIManager::Instance();
    // For example, 4 opens the board directly and 5 opens the picture list.
    if (m_nStage >= 5) {
        ui.OpenDialog<DlgSelectImage>();
    } else if (DlgCubeArray* board = ui.OpenDialog<DlgCubeArray>()) {
        board->StartGame(GetRandomPicture(), m_nStage);
    }
    CloseDialog();
}

void DlgSelectStage::OnBnBack() {
    VarnelUI::UIManager::Instance().OpenDialog<DlgMainMenu>();
    CloseDialog();
}
