/*
 * Lays out the leaderboard overlay as a tree of scene nodes from board views that arrive already
 * sorted and ranked, so no score is read or compared here. Show closes an open screen, creates the
 * root with its blocker and panel, then places one block per board from top to bottom, each with a
 * header and its entry rows. The newest screen is remembered in one static reference, which
 * Current reads and the next Show replaces. Close destroys the root node, and the close button
 * goes through it as well.
 */
#include "engine/services/LeaderboardScreen.h"

#include <algorithm>

#include "engine/platform/Platform.h"
#include "engine/scene/Node.h"
#include "engine/services/OverlayBuilder.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// Read it through Current(), which also leaves out a screen whose destruction has been requested
// but which can still be reached.
Ref<LeaderboardScreen> s_current;

constexpr Color PANEL_TEXT = Color::FromBytes(0x1e, 0x2a, 0x4f);
constexpr Color MUTED_TEXT = Color::FromBytes(0x1e, 0x2a, 0x4f, 0x99);
constexpr Color OWN_ROW = Color::FromBytes(0xff, 0xb4, 0x4f, 0xb0);
constexpr Color DIM = Color::FromBytes(0x05, 0x08, 0x18, 0xc8);

// Boards past the sixth are left out without a message, so the order of the list passed to Show
// decides which ones appear.
constexpr int MAX_BOARDS = 6;
// Measured from the panel's centre: the list runs from 330 down to 330 - 730 = -400, inside the
// panel's half height of 440.
constexpr float LIST_TOP = 330;
constexpr float LIST_HEIGHT = 730;
constexpr float ROW_WIDTH = 560;

bool IsChinese() {
    switch (Platform::GetLanguage()) {
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified:
        case SystemLanguage::ChineseTraditional:
            return true;
        default:
            return false;
    }
}

}  // namespace

LeaderboardScreen* LeaderboardScreen::Show(const std::vector<LeaderboardBoardView>& boards) {
    if (LeaderboardScreen* old = Current()) old->Close();
    Node* root = OverlayBuilder::CreateRoot(NODE_NAME);
    if (!root) return nullptr;
    auto* screen = root->AddComponent<LeaderboardScreen>();
    s_current = screen;
    Ref<LeaderboardScreen> self(screen);

    OverlayBuilder::AddBlocker(root, DIM);
    Node* panel = OverlayBuilder::AddImage(root, "Panel", "Textures/UI/Panel", {0, 0}, {640, 880})->GetNode();
    const bool bChinese = IsChinese();
    OverlayBuilder::AddText(panel, "Title", bChinese ? "排行榜" : "Leaderboards", 40, {0, 385}, {460, 60}, PANEL_TEXT);
    // The button's action holds a Ref, not the raw pointer, and checks it on each tap, so a tap
    // after the screen is gone does nothing.
    OverlayBuilder::AddButton(panel, "Close", "Textures/UI/RoundButtonBlue", "Textures/UI/IconClose", {272, 392},
                              {99, 105}, [self] {
                                  if (LeaderboardScreen* s = self.Get()) s->Close();
                              });

    const int boardCount = std::min<int>(static_cast<int>(boards.size()), MAX_BOARDS);
    // Dividing by at least 4 keeps one or two boards from stretching over the whole list: up to
    // four boards get 730 / 4 = 182.5 each, six get about 121.7.
    const float blockHeight = boardCount > 0 ? LIST_HEIGHT / static_cast<float>(std::max(boardCount, 4)) : 0;
    // A block uses 4.1 row heights: the header, a gap of 0.1 and three entries. The remaining 0.2
    // separates it from the next board. Four boards give rows of about 42.4, six about 28.3.
    const float rowHeight = blockHeight / (LocalLeaderboardClient::ENTRIES_PER_BOARD + 1.3f);
    // A row of 42.4 gives 30, cut to 28; a row of 28.3 gives 20.
    const int rowFont = std::clamp(static_cast<int>(rowHeight * 0.72f), 16, 28);
    float y = LIST_TOP;
    if (boards.empty())
        OverlayBuilder::AddText(panel, "Empty", bChinese ? "暂无成绩" : "No scores yet", 28, {0, 0}, {ROW_WIDTH, 40},
                                MUTED_TEXT);
    for (int b = 0; b < boardCount; ++b) {
        const LeaderboardBoardView& board = boards[b];
        Node* block = OverlayBuilder::AddCentered(panel, "Board_" + std::to_string(b), {0, y - blockHeight / 2},
                                                  {ROW_WIDTH, blockHeight});
        float rowY = blockHeight / 2 - rowHeight / 2;
        OverlayBuilder::AddText(block, "Header", board.strTitle, rowFont + 2, {0, rowY}, {ROW_WIDTH, rowHeight},
                                PANEL_TEXT, TextAnchor::MiddleLeft);
        rowY -= rowHeight * 1.1f;
        if (board.listEntries.empty())
            OverlayBuilder::AddText(block, "None", bChinese ? "暂无成绩" : "No scores yet", rowFont, {20, rowY},
                                    {ROW_WIDTH - 40, rowHeight}, MUTED_TEXT, TextAnchor::MiddleLeft);
        for (std::size_t i = 0; i < board.listEntries.size(); ++i) {
            const LeaderboardEntry& e = board.listEntries[i];
            Node* row =
                OverlayBuilder::AddCentered(block, "Row_" + std::to_string(i), {0, rowY}, {ROW_WIDTH, rowHeight});
            // An nOwnIndex of -1 matches no row, so a board without the player's score has no
            // mark.
            if (static_cast<int>(i) == board.nOwnIndex) {
                Image* mark = OverlayBuilder::AddImage(row, "OwnMark", "", {0, 0}, {ROW_WIDTH, rowHeight}, OWN_ROW);
                mark->SetRaycastTarget(false);
            }
            // The rank comes from the entry and not from the row's position, because the player's
            // own best may stand in the third row with rank 17.
            OverlayBuilder::AddText(row, "Rank", std::to_string(e.nRank) + ".", rowFont, {-240, 0}, {70, rowHeight},
                                    PANEL_TEXT, TextAnchor::MiddleRight);
            OverlayBuilder::AddText(row, "Player", e.strPlayer, rowFont, {-40, 0}, {300, rowHeight}, PANEL_TEXT,
                                    TextAnchor::MiddleLeft);
            OverlayBuilder::AddText(row, "Score", std::to_string(e.nScore), rowFont, {190, 0}, {170, rowHeight},
                                    PANEL_TEXT, TextAnchor::MiddleRight);
            rowY -= rowHeight;
        }
        y -= blockHeight;
    }
    return screen;
}

LeaderboardScreen* LeaderboardScreen::Current() {
    LeaderboardScreen* screen = s_current.Get();
    return screen && !screen->IsDestroyRequested() ? screen : nullptr;
}

void LeaderboardScreen::Close() {
    if (Node* node = GetNode()) Object::Destroy(node);
}

}  // namespace engine
