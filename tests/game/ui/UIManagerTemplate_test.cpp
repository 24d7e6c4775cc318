// A dialog whose template is missing or unusable: one error line, in the dialog manager's words.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/DlgBase.h"
#include "game/ui/PrefabPathAttribute.h"
#include "game/ui/UIManager.h"
#include "support/ErrorLog.h"
#include "support/HeadlessFixture.h"
#include "support/TempDir.h"

using namespace engine;
using VarnelUI::UIManager;

namespace {
// One class for each state of a template: no file, broken JSON, no rect, and usable. The classes
// are empty because the outcome depends on the template alone.
class TemplateMissingDlg : public VarnelUI::DlgBase {};
class TemplateBrokenDlg : public VarnelUI::DlgBase {};
class TemplateNoRectDlg : public VarnelUI::DlgBase {};
class TemplateGoodDlg : public VarnelUI::DlgBase {};
}  // namespace

TILVANA_REGISTER_CLASS(TemplateMissingDlg, VarnelUI::DlgBase, [](ClassBuilder<TemplateMissingDlg>& c) {
    // SetUp writes no file of this name, which makes this the missing template.
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/NoSuchDialog"));
});
TILVANA_REGISTER_CLASS(TemplateBrokenDlg, VarnelUI::DlgBase, [](ClassBuilder<TemplateBrokenDlg>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/TemplateBrokenDlg"));
});
TILVANA_REGISTER_CLASS(TemplateNoRectDlg, VarnelUI::DlgBase, [](ClassBuilder<TemplateNoRectDlg>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/TemplateNoRectDlg"));
});
TILVANA_REGISTER_CLASS(TemplateGoodDlg, VarnelUI::DlgBase, [](ClassBuilder<TemplateGoodDlg>& c) {
    c.Attribute(VarnelUI::PrefabPathAttribute("UIPrefabs/TemplateGoodDlg"));
});

namespace {

// Gives each test a temporary assets folder with three templates, and a canvas for the manager to
// open dialogs on.
class UIManagerTemplateTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        m_previousAssets = Platform::GetAssetsFolder();
        std::filesystem::create_directories(m_assets.File("UIPrefabs"));
        // The text stops after a comma, so it is not valid JSON.
        testsupport::WriteFile(m_assets.File("UIPrefabs/TemplateBrokenDlg.json"), R"({"name": "Broken", )");
        // Valid JSON that names the right component; it differs from the usable template in having
        // no "rect".
        testsupport::WriteFile(m_assets.File("UIPrefabs/TemplateNoRectDlg.json"),
                               R"({"name": "NoRect", "components": [{"type": "TemplateNoRectDlg"}]})");
        testsupport::WriteFile(m_assets.File("UIPrefabs/TemplateGoodDlg.json"),
                               R"({"name": "Good", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
                                   "components": [{"type": "TemplateGoodDlg"}]})");
        Platform::SetAssetsFolder(m_assets.Path());
        // Templates cached under the previous folder must not answer for the new one.
        Resources::ClearCache();
        Node* canvasNode = Node::Create("MainCanvas");
        canvasNode->AddComponent<RectTransform>();
        canvasNode->AddComponent<Canvas>();
        UIManager::Instance().Reset();
        ASSERT_TRUE(UIManager::Instance().OnEnterScene());
        Step();
    }
    void TearDown() override {
        // The manager lets go of its dialogs before the assets folder is put back and the scene is
        // torn down.
        UIManager::Instance().Reset();
        Platform::SetAssetsFolder(m_previousAssets);
        Resources::ClearCache();
        HeadlessFixture::TearDown();
    }
    // The text contains the class name and not the template path. It is compared exactly: the
    // first exclamation mark is full-width, the last one is plain ASCII.
    static std::string Expected(const std::string& className) {
        return "加载窗口prefab失败！请确认" + className + "指定的prefab路径是否正确!";
    }

    testsupport::TempDir m_assets;
    std::string m_previousAssets;
};

}  // namespace

TEST_F(UIManagerTemplateTest, AnUnusableTemplateGivesTheOneErrorText) {
    // Opens a dialog with a log collector around it: whether it opened, and the errors.
    auto run = [this](auto opener) {
        // Created before the opener runs and kept through the following frame, so an error logged
        // late is counted too.
        testsupport::ErrorLog log;
        const bool bOpened = opener() != nullptr;
        Step();
        return std::make_pair(bOpened, log.Texts());
    };
    // The dialogs are opened while this list is built, in the order written, each with its own
    // log. The checks come afterwards.
    const std::vector<std::pair<std::string, std::pair<bool, std::vector<std::string>>>> outcomes = {
        {"TemplateMissingDlg", run([] { return UIManager::Instance().OpenDialog<TemplateMissingDlg>(); })},
        {"TemplateBrokenDlg", run([] { return UIManager::Instance().OpenDialog<TemplateBrokenDlg>(); })},
        {"TemplateNoRectDlg", run([] { return UIManager::Instance().OpenDialog<TemplateNoRectDlg>(); })},
    };
    for (const auto& [className, outcome] : outcomes) {
        EXPECT_FALSE(outcome.first) << className;
        // The whole list is compared, so an extra line from the JSON parser or the resource loader
        // would fail the test as well.
        EXPECT_EQ(outcome.second, std::vector<std::string>{Expected(className)}) << className;
    }
    // The same manager opens a usable template, silently.
    testsupport::ErrorLog log;
    // Opened after three failures, which shows that they leave the manager usable.
    EXPECT_NE(UIManager::Instance().OpenDialog<TemplateGoodDlg>(), nullptr);
    EXPECT_TRUE(log.Texts().empty());
}
