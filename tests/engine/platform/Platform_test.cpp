#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/Platform.h"
#include "support/ErrorLog.h"
#include "support/TempDir.h"

using engine::AppIdentity;
using engine::Platform;

namespace {

// The per-user data folder of SDL on Linux lives under XDG_DATA_HOME: pointed at a temporary folder.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_bHadOld = old != nullptr;
        if (old) m_strOld = old;
        setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
        m_before = Platform::GetIdentity();
    }
    void TearDown() override {
        Platform::SetIdentity(m_before);
        if (m_bHadOld) setenv("XDG_DATA_HOME", m_strOld.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }

    testsupport::TempDir m_home;
    AppIdentity m_before;
    std::string m_strOld;
    bool m_bHadOld = false;
};

}  // namespace

// The folder is named after the organisation and application the game hands over; two identities
// get two folders, and without an application name the fallback is said in the log.
TEST_F(DataFolderTest, TheDefaultFolderIsNamedAfterTheIdentity) {
    Platform::SetIdentity({"SomeMaker", "SomeGame", ""});
    EXPECT_EQ(Platform::DefaultDataFolder(), m_home.Path() + "/SomeMaker/SomeGame");
    Platform::SetIdentity({"OtherMaker", "OtherGame", ""});
    EXPECT_EQ(Platform::DefaultDataFolder(), m_home.Path() + "/OtherMaker/OtherGame");

    testsupport::ErrorLog errors;
    Platform::SetIdentity({});
    EXPECT_EQ(Platform::DefaultDataFolder(), "./data");
    ASSERT_EQ(errors.Texts().size(), 1u);
    EXPECT_NE(errors.Texts()[0].find("no application name"), std::string::npos) << errors.Texts()[0];
}
