// The contrast of every text on every screen, measured on the rendered frame: each text is drawn in
// its colour and once in another; the pixels that change are its glyphs. The pixels right around them
// (one and two pixels off) are what it is read against: nine in ten of those must reach 4.5:1 against
// the glyphs' fill (3:1 for large titles, 40 units and up).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ScreenCapture.h"
#include "engine/resources/Config.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "game/app/GlobalData.h"
#include "game/app/StartScene.h"
#include "game/board/BoardLogic.h"
#include "game/board/DlgCubeArray.h"
#include "game/board/Solver.h"
#include "game/data/UserDataMgr.h"
#include "game/dialogs/DlgConfirm.h"
#include "game/dialogs/DlgGameEndShow.h"
#include "game/dialogs/DlgMainMenu.h"
#include "game/dialogs/DlgMenu.h"
#include "game/dialogs/DlgSelectImage.h"
#include "game/dialogs/DlgSelectStage.h"
#include "game/dialogs/DlgShare.h"
#include "game/ui/UIManager.h"
#include "support/HeadlessFixture.h"

namespace {

using VarnelUI::UIManager;

constexpr float NORMAL_RATIO = 4.5f;
constexpr float LARGE_RATIO = 3.0f;
constexpr int LARGE_FONT = 40;

double Channel(uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double Luminance(const uint8_t* p) { return 0.2126 * Channel(p[0]) + 0.7152 * Channel(p[1]) + 0.0722 * Channel(p[2]); }
double Ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct Measure {
    std::string strText;
    int nFontSize = 0;
    size_t nFill = 0;
    double fRatio = 0;  // the first quartile of the ring's contrast against the fill
};

class TextContrastTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        engine::Platform::SetLanguageTag(m_strLanguage);
        engine::Config::Load();
        UIManager::Instance().Reset();
        GlobalData::nStage = 3;
        GlobalData::bRelaxed = false;
        engine::Random::Seed(20241225);
        StartScene::Build(GetScene());
        StepSeconds(1);
    }
    void TearDown() override {
        UIManager::Instance().Reset();
        GlobalData::bRelaxed = false;
        HeadlessFixture::TearDown();
    }

    std::vector<uint8_t> Frame() {
        Step();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(ReadScreen(rgba, w, h));
        m_nWidth = w;
        m_nHeight = h;
        return rgba;
    }

    // The text measured on the screen as it is now; nFill 0 when none of its pixels show. The glyphs
    // are the pixels that change when only the text's colour changes (its outline keeps its own); the
    // fill is the colour of the most covered of them; the ring is every pixel one or two pixels off a
    // glyph pixel that is not one itself: the outline where there is one, else the backdrop.
    Measure MeasureText(engine::Text* text) {
        Measure m;
        m.strText = text->GetText();
        m.nFontSize = text->GetFontSize();
        const std::vector<uint8_t> shown = Frame();
        const engine::Color c = text->GetColor();
        text->SetColor({1 - c.r, 1 - c.g, 1 - c.b, c.a});
        const std::vector<uint8_t> recoloured = Frame();
        text->SetColor(c);
        Step();
        const int W = m_nWidth, H = m_nHeight;
        if (shown.size() != recoloured.size() || W <= 0) return m;
        const size_t nPixels = static_cast<size_t>(W) * static_cast<size_t>(H);
        std::vector<int> coverage(nPixels, 0);
        int nMax = 0;
        for (size_t k = 0; k < nPixels; ++k) {
            const size_t i = k * 4;
            coverage[k] = std::abs(shown[i] - recoloured[i]) + std::abs(shown[i + 1] - recoloured[i + 1]) +
                          std::abs(shown[i + 2] - recoloured[i + 2]);
            nMax = std::max(nMax, coverage[k]);
        }
        if (nMax == 0) return m;
        // The fill: the mean colour of the pixels covered at least 90 % of the most.
        double fSum[3] = {0, 0, 0};
        for (size_t k = 0; k < nPixels; ++k) {
            if (coverage[k] * 10 < nMax * 9) continue;
            ++m.nFill;
            for (int ch = 0; ch < 3; ++ch) fSum[ch] += shown[k * 4 + static_cast<size_t>(ch)];
        }
        uint8_t fill[3];
        for (int ch = 0; ch < 3; ++ch) fill[ch] = static_cast<uint8_t>(std::lround(fSum[ch] / static_cast<double>(m.nFill)));
        const double fFill = Luminance(fill);
        std::vector<double> listRatio;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (coverage[static_cast<size_t>(y) * W + x] != 0) continue;
                bool bNear = false;
                for (int dy = -2; dy <= 2 && !bNear; ++dy)
                    for (int dx = -2; dx <= 2 && !bNear; ++dx) {
                        const int px = x + dx, py = y + dy;
                        bNear = px >= 0 && py >= 0 && px < W && py < H && coverage[static_cast<size_t>(py) * W + px] != 0;
                    }
                if (bNear) listRatio.push_back(Ratio(fFill, Luminance(&shown[(static_cast<size_t>(y) * W + x) * 4])));
            }
        if (listRatio.empty()) return m;
        // Nine in ten of the pixels around the glyphs must reach the ratio.
        auto q = listRatio.begin() + static_cast<std::ptrdiff_t>(listRatio.size() / 10);
        std::nth_element(listRatio.begin(), q, listRatio.end());
        m.fRatio = *q;
        return m;
    }

    // Every text shown under node, measured; fails for each below its ratio.
    void CheckTextsUnder(engine::Node* root, const std::string& screen) {
        ASSERT_NE(root, nullptr) << screen;
        StepSeconds(0.8f);  // opening animations end
        std::vector<engine::Text*> listText;
        std::function<void(engine::Node*)> collect = [&](engine::Node* node) {
            if (!node->IsActiveInHierarchy()) return;
            if (auto* text = node->GetComponent<engine::Text>(); text && text->IsEnabled() && !text->GetText().empty() &&
                                                                 text->GetColor().a > 0.5f)
                listText.push_back(text);
            for (int i = 0; i < node->GetChildCount(); ++i) collect(node->GetChild(i));
        };
        collect(root);
        ASSERT_FALSE(listText.empty()) << screen;
        for (engine::Text* text : listText) {
            const Measure m = MeasureText(text);
            const float fNeed = m.nFontSize >= LARGE_FONT ? LARGE_RATIO : NORMAL_RATIO;
            std::ostringstream what;
            what << screen << " \"" << m.strText << "\" (" << text->GetNode()->GetName() << ", " << m.nFontSize
                 << " units): " << m.fRatio << ":1 over " << m.nFill << " fill pixels";
            ++m_nMeasured;
            if (m.nFill < 8) {
                ADD_FAILURE() << what.str() << ": too few pixels of the text's colour to measure";
                continue;
            }
            EXPECT_GE(m.fRatio, fNeed) << what.str();
            if (std::getenv("TILVANA_CONTRAST_REPORT")) std::printf("contrast %s\n", what.str().c_str());
        }
    }

public:
    void Shot(const std::string& path) {
        Step();
        engine::ScreenCapture::SaveLastFrame(path);
    }
protected:
    std::string m_strLanguage = "en";
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nMeasured = 0;
};

class TextContrastChineseTest : public TextContrastTest {
public:
    TextContrastChineseTest() { m_strLanguage = "zh-Hans"; }
};

void CheckEveryScreen(TextContrastTest& t, const std::function<void(engine::Node*, const std::string&)>& check,
                      const std::function<void(float)>& wait) {
    auto& ui = UIManager::Instance();
    check(ui.GetDialog<DlgMainMenu>()->GetNode(), "title");
    ui.CloseDlg<DlgMainMenu>();
    check(ui.OpenDialog<DlgSelectStage>()->GetNode(), "size screen");
    ui.CloseDlg<DlgSelectStage>();
    GlobalData::nStage = 6;
    check(ui.OpenDialog<DlgSelectImage>()->GetNode(), "picture list");
    ui.CloseDlg<DlgSelectImage>();

    UserDataMgr::Instance().SetShowNumbers(true);
    DlgCubeArray* board = ui.OpenDialog<DlgCubeArray>();
    board->StartGame("Textures/Image/Image_3", 4);
    wait(1);
    // The countdown label sets its colour every frame of a round: it is measured once the round is over.
    for (const char* path : {"Board", "Moves", "Undo", "Hint"})
        check(board->GetNode()->Find(path), std::string("board with numbers: ") + path);
    // The hint's arrow lies over the tiles (and may hide a number while it shows): its count is measured.
    // The solver's tables are built first, so that the hint's answer does not race a loaded machine.
    Solver::PrepareTables();
    ASSERT_TRUE(board->RequestHint());
    for (int i = 0; i < 200 && !board->GetShownHint(); ++i) wait(0.02f);
    if (const char* dir = std::getenv("TILVANA_CONTRAST_SHOT")) t.Shot(std::string(dir) + "/board.png");
    check(board->GetNode()->Find("Board/HintArrow/Arrow"), "board, the hint's arrow");
    // A won round: the countdown stands in white.
    BoardLogic::Board top = BoardLogic::Board::Solved(4);
    BoardLogic::SliceRowOrCol(top, true, 3, 1);
    ASSERT_TRUE(board->SetBoard(top));
    ASSERT_TRUE(board->TurnLine(false, 3, 1));
    wait(1);
    ASSERT_NE(ui.GetDialog<DlgGameEndShow>(), nullptr);
    check(ui.GetDialog<DlgGameEndShow>()->GetNode(), "end screen of a won round");
    ui.CloseDlg<DlgGameEndShow>();
    check(board->GetNode()->Find("Timer"), "board, countdown");
    // A lost round: the countdown stands at 0 in red.
    board->StartGame("Textures/Image/Image_3", 4);
    engine::Time::SetTimeScale(20);
    for (int i = 0; i < 5000 && board->IsPlaying(); ++i) wait(0.05f);
    engine::Time::SetTimeScale(1);
    wait(1);
    ui.CloseDlg<DlgConfirm>();
    check(ui.GetDialog<DlgGameEndShow>()->GetNode(), "end screen of a lost round");
    ui.CloseDlg<DlgGameEndShow>();
    check(board->GetNode()->Find("Timer"), "board, countdown run out");
    // A relaxed round: the time used.
    GlobalData::bRelaxed = true;
    board->StartGame("Textures/Image/Image_3", 4);
    wait(3);
    ASSERT_TRUE(board->SetBoard(top));
    ASSERT_TRUE(board->TurnLine(false, 3, 1));
    wait(1);
    check(ui.GetDialog<DlgGameEndShow>()->GetNode(), "end screen of a relaxed round");
    ui.CloseDlg<DlgGameEndShow>();
    check(board->GetNode()->Find("Timer"), "board, relaxed time");
    GlobalData::bRelaxed = false;
    check(ui.OpenDialog<DlgMenu>()->GetNode(), "menu");
    ui.CloseDlg<DlgMenu>();
    DlgConfirm::ShowMessage("Are you sure to quit the game?", DlgConfirm::TYPE::OK_CANCEL, nullptr, nullptr);
    check(ui.GetDialog<DlgConfirm>()->GetNode(), "confirm");
    ui.CloseDlg<DlgConfirm>();
    check(ui.OpenDialog<DlgShare>()->GetNode(), "share");
    ui.CloseDlg<DlgShare>();
    UserDataMgr::Instance().SetShowNumbers(false);
    (void)t;
}

}  // namespace

TEST_F(TextContrastTest, EveryTextReadsAgainstWhatIsRightAroundItsGlyphs) {
    CheckEveryScreen(
        *this, [this](engine::Node* node, const std::string& screen) { CheckTextsUnder(node, screen); },
        [this](float s) { StepSeconds(s); });
    EXPECT_GT(m_nMeasured, 20);
}

TEST_F(TextContrastChineseTest, EveryChineseTextReadsAgainstWhatIsRightAroundItsGlyphs) {
    CheckEveryScreen(
        *this, [this](engine::Node* node, const std::string& screen) { CheckTextsUnder(node, screen); },
        [this](float s) { StepSeconds(s); });
    EXPECT_GT(m_nMeasured, 20);
}
