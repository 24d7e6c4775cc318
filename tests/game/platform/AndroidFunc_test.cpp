// The native bridges on the recording test bridge: how the helper object is made, each call's
// method name and argument order and types, a failed creation, the share component's statics, and
// the iOS counterparts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "engine/core/EngineLog.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/TestJavaBridge.h"
#include "game/platform/AndroidFunc.h"
#include "game/platform/IosFunc.h"
#include "game/platform/ShareFunc.h"
#include "support/HeadlessFixture.h"

using engine::JavaArgs;
using engine::JavaObjectRef;
using engine::TestJavaBridge;

namespace {

// Renders the arguments as one line so that a single string comparison checks count, order and
// type together. Strings are quoted, integers get "int " and objects "object " plus their class
// name, so the number 27 and the string "27" cannot be confused: they give int 27 and "27". An
// empty object reference becomes null.
std::string Describe(const JavaArgs& args) {
    std::string out;
    for (const auto& a : args) {
        if (!out.empty()) out += ", ";
        if (auto* s = std::get_if<std::string>(&a)) out += "\"" + *s + "\"";
        else if (auto* n = std::get_if<int32_t>(&a)) out += "int " + std::to_string(*n);
        else if (auto* o = std::get_if<JavaObjectRef>(&a)) out += *o ? "object " + (*o)->GetClassName() : "null";
    }
    return out;
}

// Gives each test its own recording bridge. The code under test runs against it, and the tests
// then read back what it recorded. gtest builds a new fixture object for each test, so the records
// start out empty.
class AndroidFuncTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        engine::EngineLog::SetEchoToStderr(false);
        // Must come before a test first calls AndroidFunc::Instance(), because the helper object
        // is made through the bridge installed at that moment.
        engine::ServiceClients::SetJavaBridge(m_bridge);
    }
    void TearDown() override {
        HeadlessFixture::TearDown();
        engine::ServiceClients::Reset();
        // Echo comes back last, so anything logged while tearing down stays off stderr.
        engine::EngineLog::SetEchoToStderr(true);
    }
    // Shared, so the test keeps its own handle for reading records and switching results after the
    // bridge has been handed to ServiceClients.
    std::shared_ptr<TestJavaBridge> m_bridge = std::make_shared<TestJavaBridge>();
};

}  // namespace

TEST_F(AndroidFuncTest, TheHelperObjectIsMadeWithTheCurrentActivityOnFirstUse) {
    // The first call does the work: it looks up the player class, reads its activity field and
    // constructs the helper from that activity. The count of three below needs an instance made
    // within this test, not one left by an earlier test.
    AndroidFunc* func = AndroidFunc::Instance();
    ASSERT_NE(func, nullptr);
    EXPECT_TRUE(func->HasHelperObject());
    const auto& r = m_bridge->GetRecords();
    // Fatal on a mismatch, because the lines below index three entries.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].strOperation, "GetClass");
    EXPECT_EQ(r[0].strClassName, AndroidFunc::ENGINE_PLAYER_CLASS_NAME);
    EXPECT_EQ(r[1].strOperation, "GetStaticObjectField");
    EXPECT_EQ(r[1].strName, "currentActivity");
    EXPECT_EQ(r[2].strOperation, "NewObject");
    EXPECT_EQ(r[2].strClassName, "com.varnelgame.common.BaseFunc");
    EXPECT_EQ(Describe(r[2].args), "object currentActivity");
    EXPECT_EQ(AndroidFunc::Instance(), func);  // once per process
    // Still three records: the second Instance() call did not touch the bridge.
    EXPECT_EQ(m_bridge->GetRecords().size(), 3u);
}

TEST_F(AndroidFuncTest, EachCallPassesItsArgumentsInOrderAsJavaStrings) {
    AndroidFunc* func = AndroidFunc::Instance();
    // Drops the three creation records, so that r[0] below is the first call made by this test.
    m_bridge->ClearRecords();
    // The bridge supplies the answer, so the true expected next must have travelled back from the
    // Java side.
    m_bridge->m_bBoolResult = true;
    EXPECT_TRUE(func->IsAppInstalled("com.other.app"));
    func->ShareContent("Tilvana", "Help!\nhttps://x.example", "");
    func->OpenAppMarketPage("com.varnelgame.tilvana");
    func->OpenFacebookPage("varnelgame", "https://social.example/varnelgame");
    const auto& r = m_bridge->GetRecords();
    ASSERT_EQ(r.size(), 4u);
    struct Expected {
        const char* operation;
        const char* method;
        const char* args;
    };
    const Expected expected[] = {
        {"CallBool", "IsAppInstalled", "\"com.other.app\""},
        {"Call", "ShareContent", "\"Tilvana\", \"Help!\nhttps://x.example\", \"\""},
        {"Call", "OpenAppMarketPage", "\"com.varnelgame.tilvana\""},
        {"Call", "OpenFacebookPage", "\"varnelgame\", \"https://social.example/varnelgame\""},
    };
    // The size was asserted to be four, which is also the number of rows in the table, so the
    // index stays inside both.
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].strOperation, expected[i].operation);
        EXPECT_EQ(r[i].strName, expected[i].method);
        EXPECT_EQ(r[i].strClassName, "com.varnelgame.common.BaseFunc");
        EXPECT_EQ(Describe(r[i].args), expected[i].args);
    }
    // The empty image path is an empty Java string, not a null reference.
    EXPECT_TRUE(std::holds_alternative<std::string>(r[1].args[2]));
}

TEST_F(AndroidFuncTest, WhenTheHelperObjectCannotBeMadeEveryCallIsSkipped) {
    // Has to be set before the first Instance() call, since that is when creation is tried.
    m_bridge->m_bFailNewObject = true;
    // The bridge would answer true if asked, so the false from IsAppInstalled below shows that the
    // call never reached it.
    m_bridge->m_bBoolResult = true;
    AndroidFunc* func = AndroidFunc::Instance();
    EXPECT_FALSE(func->HasHelperObject());
    // Removes whatever the creation attempt recorded, leaving the final check to cover the four
    // calls alone.
    m_bridge->ClearRecords();
    EXPECT_FALSE(func->IsAppInstalled("com.other.app"));
    func->ShareContent("a", "b", "");
    func->OpenAppMarketPage("p");
    func->OpenFacebookPage("id", "url");
    EXPECT_TRUE(m_bridge->GetRecords().empty());
}

TEST_F(AndroidFuncTest, ShareComponentStaticsPassPlatformNumbersAndNeverTheKey) {
    ShareFunc::ShareUrl(ShareFunc::SHARE_MEDIA::WHATSAPP, "https://x.example", "Title", "Desc");
    ShareFunc::Init("umeng-key-123");
    ShareFunc::SetWeiXin("wx-app", "wx-secret");
    ShareFunc::SetFacebook("fb-key", "fb-secret");
    // Filters by operation, so class lookups and the activity field read are left out. Four calls
    // were made above but three static calls are expected: SetFacebook adds none.
    auto statics = m_bridge->RecordsOf("CallStatic");
    ASSERT_EQ(statics.size(), 3u);
    EXPECT_EQ(statics[0].strClassName, "com.component.share.ShareFunc");
    EXPECT_EQ(statics[0].strName, "ShareUrl");
    EXPECT_EQ(Describe(statics[0].args), "int 27, \"https://x.example\", \"Title\", \"Desc\"");
    EXPECT_EQ(statics[1].strName, "Init");
    // Init was given a key, yet the activity is its sole argument on the Java side.
    EXPECT_EQ(Describe(statics[1].args), "object currentActivity");
    EXPECT_EQ(statics[2].strName, "SetWeiXin");
    EXPECT_EQ(Describe(statics[2].args), "\"wx-app\", \"wx-secret\"");
    // The class reference is made once and kept.
    EXPECT_EQ(m_bridge->RecordsOf("GetClass").size(), 2u);  // the share class, the player class for Init
    EXPECT_EQ(ShareFunc::GetShareFunc(), ShareFunc::GetShareFunc());

    // Pairs each enumerator with the integer that must cross the bridge. WHATSAPP, with 27, was
    // already checked above.
    struct Platform {
        ShareFunc::SHARE_MEDIA media;
        int number;
    };
    const Platform platforms[] = {{ShareFunc::SHARE_MEDIA::QZONE, 5},
                                  {ShareFunc::SHARE_MEDIA::QQ, 6},
                                  {ShareFunc::SHARE_MEDIA::WEIXIN, 8},
                                  {ShareFunc::SHARE_MEDIA::WEIXIN_CIRCLE, 9},
                                  {ShareFunc::SHARE_MEDIA::WEIXIN_FAVORITE, 10},
                                  {ShareFunc::SHARE_MEDIA::TENCENT, 11},
                                  {ShareFunc::SHARE_MEDIA::FACEBOOK, 13},
                                  {ShareFunc::SHARE_MEDIA::FACEBOOK_MESSAGER, 14},
                                  {ShareFunc::SHARE_MEDIA::TWITTER, 15}};
    for (const auto& p : platforms) {
        // Cleared on each pass, so that exactly one static call is expected for each platform.
        m_bridge->ClearRecords();
        ShareFunc::ShareUrl(p.media, "u", "t", "d");
        auto calls = m_bridge->RecordsOf("CallStatic");
        ASSERT_EQ(calls.size(), 1u);
        // std::get throws if the argument holds another type, so this checks the type as well as
        // the number.
        EXPECT_EQ(std::get<int32_t>(calls[0].args[0]), p.number);
    }
}

// Needs no fixture, as no bridge is involved. For the last three calls the test only requires that
// they return.
TEST(IosFuncTest, NothingIsInstalledAndTheOtherCallsDoNothing) {
    EXPECT_FALSE(IosFunc::IsAppInstalled("tilvana://"));
    IosFunc::OpenAppStorePage("https://x.example");
    IosFunc::OpenFacebookPage("maker");
    IosFunc::ShareUrl("t", "u", "");
}
