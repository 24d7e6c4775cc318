// The desktop Java bridge: the share puts the texts on the clipboard and shows a notice, the
// store and social pages open their configured addresses (never for real: the opener is the
// test's), and unknown or ill-typed calls do nothing.
#include <string>
#include <vector>

#include "engine/services/Clipboard.h"
#include "engine/services/DesktopJavaBridge.h"
#include "engine/services/NoticeOverlay.h"
#include "engine/services/ServiceTestSupport.h"

using engine::DesktopJavaBridge;
using engine::JavaArgs;
using engine::NoticeOverlay;

namespace {

// The test framework builds a new fixture for every test, so each one starts with its own bridge.
// It uses two kinds of handle: m_helper stands for an object and goes to Call, while m_shareClass
// stands for a class and goes to CallStatic.
class DesktopBridgeTest : public servicetest::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        engine::Config::Set("DesktopBridge.MarketPageUrl", "https://store.example/app?id={0}");
        m_helper = m_bridge.NewObject("com.example.Helper", {});
        m_shareClass = m_bridge.GetClass("com.example.Share");
        // The clipboard is reached through static calls, so text left by an earlier test would
        // still be there. The tests that expect no copy compare against this empty text.
        engine::Clipboard::SetText("");
    }
    DesktopJavaBridge m_bridge;
    engine::JavaObjectRef m_helper;
    engine::JavaObjectRef m_shareClass;
};

}  // namespace

TEST_F(DesktopBridgeTest, ShareContentPutsTitleAndTextOnTheClipboardAndShowsANoticeForAWhile) {
    // The third text is empty and must leave no trace, not even a line break at the end: the
    // clipboard holds just the title, a line break and the text.
    m_bridge.Call(m_helper, "ShareContent",
                  {std::string("Tilvana"), std::string("Help me!\nhttps://x.example"), std::string()});
    EXPECT_EQ(engine::Clipboard::GetText(), "Tilvana\nHelp me!\nhttps://x.example");
    Step();
    NoticeOverlay* notice = NoticeOverlay::Current();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetText(), DesktopJavaBridge::ShareNoticeText());
    EXPECT_NE(FindTop(NoticeOverlay::NODE_NAME), nullptr);
    // A notice of the right colour near the bottom of the screen.
    EXPECT_GT(CountPixels(80, 150, 560, 100, [](engine::Color32 c) { return !servicetest::IsDark(c); }), 2000);
    // The extra half second puts the check clearly past the notice's time. Both the current
    // pointer and the node in the scene must be gone by then.
    StepSeconds(NoticeOverlay::SHOW_SECONDS + 0.5f);
    EXPECT_EQ(NoticeOverlay::Current(), nullptr);
    EXPECT_EQ(FindTop(NoticeOverlay::NODE_NAME), nullptr);
}

TEST_F(DesktopBridgeTest, StaticShareUrlCarriesTitleTextAndAddress) {
    // The address is passed before the title and text but ends up last on the clipboard, and the
    // leading number does not appear there at all.
    m_bridge.CallStatic(m_shareClass, "ShareUrl",
                        {int32_t{27}, std::string("https://x.example"), std::string("T"), std::string("D")});
    EXPECT_EQ(engine::Clipboard::GetText(), "T\nD\nhttps://x.example");
}

TEST_F(DesktopBridgeTest, PagesOpenTheirConfiguredAddressesAndNothingForEmptyOrBadOnes) {
    // An empty opened list means that the opener must not be called. That covers a package name
    // with characters such as & or a space, which would otherwise end up inside the store address.
    struct Case {
        const char* name;
        const char* method;
        JavaArgs args;
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases = {
        {"store page",
         "OpenAppMarketPage",
         {std::string("com.example.game")},
         {"https://store.example/app?id=com.example.game"}},
        {"not a package name", "OpenAppMarketPage", {std::string("x&y=1 z")}, {}},
        {"social page",
         "OpenFacebookPage",
         {std::string("maker"), std::string("https://social.example/maker")},
         {"https://social.example/maker"}},
        {"empty page address", "OpenFacebookPage", {std::string("maker"), std::string()}, {}},
        {"not a web address", "OpenFacebookPage", {std::string("maker"), std::string("file:///etc/passwd")}, {}},
        {"wrong argument types", "OpenAppMarketPage", {int32_t{5}}, {}},
        {"unknown method", "OpenSomethingElse", {std::string("https://a.example")}, {}},
    };
    for (const auto& c : cases) {
        // The opener's list grows with each opened address, so without this the first case's
        // address would still be there in the second.
        m_listOpened.clear();
        m_bridge.Call(m_helper, c.method, c.args);
        EXPECT_EQ(m_listOpened, c.opened) << c.name;
    }
    // The bridge has already opened a store page by now, so this passes only if the setting is
    // read at the time of each call and not kept from before.
    engine::Config::Set("DesktopBridge.MarketPageUrl", "");
    m_listOpened.clear();
    m_bridge.Call(m_helper, "OpenAppMarketPage", {std::string("com.example.game")});
    EXPECT_TRUE(m_listOpened.empty()) << "no store address configured";
}

TEST_F(DesktopBridgeTest, NoAppIsInstalledAndCallsOnNoObjectDoNothing) {
    EXPECT_FALSE(m_bridge.CallBool(m_helper, "IsAppInstalled", {std::string("com.other")}));
    // The arguments are valid, so only the null object can stop the share. The empty clipboard and
    // the absent notice show that neither half of it ran.
    m_bridge.Call(nullptr, "ShareContent", {std::string("a"), std::string("b"), std::string()});
    EXPECT_EQ(engine::Clipboard::GetText(), "");
    EXPECT_EQ(NoticeOverlay::Current(), nullptr);
    auto activityClass = m_bridge.GetClass("com.example.Player");
    // Static fields are answered by name: currentActivity gives an object, and an unknown name
    // gives null.
    EXPECT_NE(m_bridge.GetStaticObjectField(activityClass, "currentActivity"), nullptr);
    EXPECT_EQ(m_bridge.GetStaticObjectField(activityClass, "somethingElse"), nullptr);
}

TEST(UrlOpenerTest, OnlyPlainWebAddressesAreOpenable) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {{"https://example.org/a?b=c", true},
                          {"HTTP://example.org", true},
                          {"https://", false},
                          {"ftp://example.org", false},
                          {"javascript:alert(1)", false},
                          {"https://exa mple.org", false},
                          {"https://example.org/\n", false},
                          {"", false}};
    // The scheme matches in either letter case and something must follow it. A space or line break
    // refuses the address wherever it stands, even at the very end.
    for (const auto& c : cases) EXPECT_EQ(engine::UrlOpener::IsOpenable(c.url), c.openable) << c.url;
}
