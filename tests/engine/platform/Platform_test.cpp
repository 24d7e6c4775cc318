#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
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

TEST(PlatformTest, StartMemoryIsResidentBeforeTheMainThreadWritesIt) {
    // After the helpers are done, a block the size of a 720 x 1280 screen taken from the heap is
    // resident before it is ever written: its first writes cost no page faults.
    constexpr std::size_t BYTES = 8u << 20, BLOCK = 720 * 1280 * 4;
    if (engine::Platform::PrepareStartMemory(BYTES) == 0) GTEST_SKIP() << "the kernel cannot fault memory in ahead";
    engine::Platform::WaitForStartMemory();
    auto* block = static_cast<unsigned char*>(std::malloc(BLOCK));
    ASSERT_NE(block, nullptr);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const std::size_t pages = (BLOCK - (begin - reinterpret_cast<uintptr_t>(block))) / page;
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(begin), pages * page, resident.data()), 0);
    std::size_t missing = 0;
    for (unsigned char r : resident) missing += (r & 1) == 0;
    EXPECT_EQ(missing, 0u) << "of " << pages << " pages";
    std::memset(block, 7, BLOCK);  // the memory is the program's, as any other
    EXPECT_EQ(block[BLOCK - 1], 7);
    std::free(block);
}
