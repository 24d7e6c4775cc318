// Counting the nesting of JSON text before it is parsed, and configuration files that are too deep,
// too large or not regular files: each is skipped with one error line, the others still count.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"
#include "engine/resources/Config.h"
#include "engine/resources/JsonText.h"
#include "support/ErrorLog.h"
#include "support/TempDir.h"

using engine::Config;

TEST(JsonText, NestingDepthCountsBracketsOutsideStrings) {
    struct Case {
        const char* text;
        int depth;
    };
    // An escaped quote keeps the string open, while an escaped backslash before a quote lets it
    // close, so the brackets after it count again. Closing brackets with nothing open do not push
    // the count below zero: ]]]][[ gives 2.
    const Case cases[] = {
        {"", 0},
        {"12", 0},
        {"[]", 1},
        {"[[1], [2, [3]]]", 3},
        {R"({"a": {"b": [1, {"c": 2}]}})", 4},
        {R"("[[[[")", 0},
        {R"(["\"[[", "]"])", 1},
        {R"(["\\", [[]]])", 3},
        {"]]]][[", 2},
        {"[[[", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::JsonNestingDepth(c.text, 100), c.depth) << c.text;
    EXPECT_EQ(engine::JsonNestingDepth(std::string(1000000, '['), 64), 65);  // stops once past the limit
    // The limit is inclusive: 64 nested arrays parse and 65 throw.
    EXPECT_NO_THROW(engine::ParseJsonWithDepthLimit(std::string(64, '[') + std::string(64, ']'), 64));
    EXPECT_THROW(engine::ParseJsonWithDepthLimit(std::string(65, '[') + std::string(65, ']'), 64), std::runtime_error);
}

namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineLog::SetEchoToStderr(false);
        m_strOldData = engine::Platform::GetDataFolder();
        engine::Platform::SetDataFolder(m_dir.Path());
    }
    void TearDown() override {
        // The folder goes back before the reload, so the shared configuration is rebuilt from the
        // old folder and does not keep this test's content. Echo comes on last to keep that reload
        // quiet.
        engine::Platform::SetDataFolder(m_strOldData);
        Config::Load();
        engine::EngineLog::SetEchoToStderr(true);
    }
    std::string m_strOldData;
    testsupport::TempDir m_dir;
};

// Gives exactly the asked number of nested objects: depth - 1 wrappers and the innermost one with
// x. The cases add an outer object, so Nested(63) makes 64 levels and Nested(64) makes 65.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth - 1; ++i) text += "{\"deep\": ";
    text += "{\"x\": 1}";
    for (int i = 0; i < depth - 1; ++i) text += "}";
    return text;
}

}  // namespace

TEST_F(ConfigFileTest, DeepLargeOrNonRegularFilesAreSkippedWithOneErrorAndTheRestStillCounts) {
    Config::Load();
    // Taken before the test writes its own files; a rejected file must leave exactly this text.
    const std::string builtIn = Config::GetJson().dump();
    ASSERT_NE(builtIn, "{}");

    const std::string fifo = m_dir.File("fifo.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string what;
        std::string content;  // empty: the FIFO
        std::string reason;
    };
    // The size case holds MAX_FILE_BYTES letters plus the 12 characters around them, so it is just
    // over the cap.
    const Case cases[] = {
        {"64 levels", "{\"user\": " + Nested(63) + "}", ""},
        {"65 levels", "{\"user\": " + Nested(64) + "}", "nested deeper than 64 levels"},
        {"100,000 levels of objects", "{\"user\": " + Nested(100000) + "}", "nested deeper than 64 levels"},
        {"100,000 levels of arrays", "{\"user\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         "nested deeper than 64 levels"},
        {"over the size cap", "{\"user\": \"" + std::string(Config::MAX_FILE_BYTES, 'x') + "\"}", "Size cap exceeded"},
        {"a FIFO nobody writes to", "", "Not a file"},
    };
    for (const bool bCommandLine : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + (bCommandLine ? " (--config)" : " (config.json)"));
            const std::string file = c.content.empty() ? fifo : m_dir.File("extra.json");
            if (!c.content.empty()) testsupport::WriteFile(file, c.content);
            const std::string userFile = m_dir.File("config.json");
            // Clears what the previous case left: symlink fails if the name exists, and the
            // command-line round must find no config.json. Removing a link leaves the FIFO itself
            // in place.
            std::remove(userFile.c_str());
            if (!bCommandLine) {
                if (c.content.empty()) ASSERT_EQ(symlink(fifo.c_str(), userFile.c_str()), 0);
                else testsupport::WriteFile(userFile, c.content);
            }
            testsupport::ErrorLog errors;
            Config::Load(bCommandLine ? file : "");  // a FIFO that were opened would wait here for good
            if (c.reason.empty()) {
                EXPECT_TRUE(errors.Texts().empty());
                EXPECT_TRUE(Config::GetJson().contains("user"));
            } else {
                ASSERT_EQ(errors.Texts().size(), 1u);
                EXPECT_NE(errors.Texts()[0].find(c.reason), std::string::npos) << errors.Texts()[0].substr(0, 300);
                // Comparing the whole text shows that the rejected file added nothing and that the
                // built-in values were still loaded.
                EXPECT_EQ(Config::GetJson().dump(), builtIn);
            }
        }
    }
}
