/*
 * Tests the editing of text files in place, using real files in a temporary folder made for each
 * test or table case. A TextModifier is built on a path, then Replace or WriteBelow searches for a
 * text and rewrites the file, and the test reads the bytes back. ErrorLog collects the messages of
 * the failing cases, and FileSizeLimit makes a write fail on demand. Together the cases settle
 * what changes, what is logged and what must stay as it was.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "game/util/TextModifier.h"
#include "support/ErrorLog.h"
#include "support/TempDir.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

using testsupport::ErrorLog;

namespace {

// Writes beyond `bytes` fail (EFBIG) while it lives; the signal for it is ignored meanwhile.
class FileSizeLimit {
public:
    // Lowers only the soft limit. The hard limit stays as it was, so the destructor may raise the
    // soft one again without privileges. SIGXFSZ would end the process by default, which is why it
    // is ignored before the limit drops.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back up before the handler returns, so the low limit is never in force
        // together with the default action of the signal.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Directory iteration has no fixed order, so the names are sorted to be comparable with a literal
// list.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(TextModifier, ReplaceChangesOnlyTheFirstOccurrence) {
    struct Case {
        const char* name;
        std::string before;
        std::string find;
        std::string put;
        std::string after;
    };
    // The cases let the file grow, shrink and match over a line break: in "one\ntwo\n" the text
    // "e\nt" runs from the end of one line into the next, so the search cannot work line by line.
    const Case cases[] = {
        {"first of two lines", "abc\nb\n", "b", "x", "axc\nb\n"},
        {"longer and shorter", "key=1\nkey=2\n", "key=1", "key=100", "key=100\nkey=2\n"},
        {"to nothing", "keep DROP keep", "DROP ", "", "keep keep"},
        {"across a line break", "one\ntwo\n", "e\nt", "E T", "onE Two\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string path = dir.File("f.txt");
        WriteFile(path, c.before);
        TextModifier modifier(path);
        modifier.Replace(c.find, c.put);
        EXPECT_EQ(ReadFile(path), c.after);
    }
}

TEST(TextModifier, WriteBelowInsertsAfterTheMatchedLine) {
    struct Case {
        const char* name;
        std::string before;
        std::string find;
        std::string after;
    };
    // The new line goes below the whole matched line, not right after the match, so "XY" in
    // "abXYcd" leaves that line intact. A last line without a break gets one first: "a\nlast"
    // becomes "a\nlast\nNEW\n". Among Windows line ends the existing breaks stay, while the
    // inserted line ends in a plain "\n".
    const Case cases[] = {
        {"match inside the second of three lines", "one\nabXYcd\nthree\n", "XY", "one\nabXYcd\nNEW\nthree\n"},
        {"first match wins", "XY\nXY\n", "XY", "XY\nNEW\nXY\n"},
        {"match on the first line", "head\nbody\n", "he", "head\nNEW\nbody\n"},
        {"last line with a break", "a\nlast\n", "last", "a\nlast\nNEW\n"},
        {"last line without a break", "a\nlast", "last", "a\nlast\nNEW\n"},
        {"windows line ends", "a\r\nXY\r\nb\r\n", "XY", "a\r\nXY\r\nNEW\nb\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string path = dir.File("f.txt");
        WriteFile(path, c.before);
        TextModifier modifier(path);
        modifier.WriteBelow(c.find, "NEW");
        EXPECT_EQ(ReadFile(path), c.after);
    }
}

TEST(TextModifier, TextNotFoundLeavesTheFileByteForByteAndLogs) {
    testsupport::TempDir dir;
    std::string path = dir.File("f.txt");
    const std::string original = "\xEF\xBB\xBFline one\r\nline two";  // a mark and Windows breaks
    WriteFile(path, original);
    ErrorLog log;
    TextModifier modifier(path);
    modifier.WriteBelow("absent", "x");
    modifier.Replace("missing", "y");
    // A needless save would show here: it would drop the byte order mark, as the encoding test
    // below demonstrates.
    EXPECT_EQ(ReadFile(path), original);
    std::vector<std::string> expected = {
        "TextModifier.WriteBelow error: Not found absent in " + path,
        "TextModifier.Replace error: Not found missing in " + path,
    };
    EXPECT_EQ(log.Texts(), expected);
}

TEST(TextModifier, MissingFileIsLoggedAndTheObjectStaysInert) {
    testsupport::TempDir dir;
    std::string path = dir.File("later.txt");
    ErrorLog log;
    TextModifier modifier(path);
    EXPECT_FALSE(modifier.IsFileExist());
    // The constructor itself logs the missing file, before any edit is asked for.
    ASSERT_EQ(log.Texts(), std::vector<std::string>{"File not exist: " + path});

    // A file that appears afterwards is not touched by this object.
    WriteFile(path, "abc\n");
    modifier.Replace("b", "x");
    modifier.WriteBelow("abc", "new");
    EXPECT_EQ(ReadFile(path), "abc\n");
    // Still just the constructor's entry: edits on an inert object log nothing.
    EXPECT_EQ(log.Texts().size(), 1u);

    // Nor is a folder taken for a file.
    TextModifier onFolder(dir.Path());
    EXPECT_FALSE(onFolder.IsFileExist());
}

TEST(TextModifier, ReadsByteOrderMarksAndWritesPlainUtf8) {
    struct Case {
        const char* name;
        std::string stored;
    };
    // "aé\n" in each encoding, with its mark.
    const Case cases[] = {
        {"utf-8 with mark", std::string("\xEF\xBB\xBF"
                                        "a\xC3\xA9\n")},
        {"utf-8 without mark", std::string("a\xC3\xA9\n")},
        {"utf-16 little endian", std::string("\xFF\xFE"
                                             "a\0\xE9\0\n\0",
                                             8)},
        {"utf-16 big endian", std::string("\xFE\xFF\0a\0\xE9\0\n", 8)},
        {"utf-32 little endian", std::string("\xFF\xFE\0\0"
                                             "a\0\0\0\xE9\0\0\0\n\0\0\0",
                                             16)},
    };
    // Whatever the stored encoding, the saved file is UTF-8 without a mark, with é as C3 A9. The
    // UTF-32 mark FF FE 00 00 begins with the UTF-16 one, FF FE, so a reader has to look for the
    // longer mark first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string path = dir.File("f.txt");
        WriteFile(path, c.stored);
        TextModifier modifier(path);
        modifier.Replace("a", "b");
        EXPECT_EQ(ReadFile(path), "b\xC3\xA9\n");
    }
}

TEST(TextModifier, Utf16SurrogatePairsBecomeOneCharacter) {
    testsupport::TempDir dir;
    std::string path = dir.File("f.txt");
    // U+1F600 as the pair D83D DE00, little endian, then "x".
    WriteFile(path, std::string("\xFF\xFE\x3D\xD8\x00\xDEx\0", 8));
    std::string text;
    ASSERT_TRUE(TextModifier::ReadAllText(path, text));
    // The pair combines as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which takes four bytes in
    // UTF-8. Encoding each half separately would give six invalid bytes instead.
    EXPECT_EQ(text, "\xF0\x9F\x98\x80x");
    EXPECT_FALSE(TextModifier::ReadAllText(dir.File("none.txt"), text));
}

TEST(TextModifier, WriteThatCannotBeDoneKeepsTheOldContent) {
    testsupport::TempDir dir;
    std::string path = dir.File("f.txt");
    WriteFile(path, "abc\n");
    // A file size limit below the new text makes the write fail before anything is replaced.
    ErrorLog log;
    TextModifier modifier(path);
    {
        // The new text "axc\n" needs 4 bytes, so a limit of 2 stops it. The scope holds just this
        // call because the limit applies to the whole process, including test output redirected to
        // a file.
        FileSizeLimit limit(2);
        modifier.Replace("b", "x");
    }
    EXPECT_EQ(ReadFile(path), "abc\n");
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"f.txt"}) << "the temporary file is left behind";
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_NE(log.Texts()[0].find(path), std::string::npos);
}

TEST(TextModifier, AnotherFilesTemporaryNameIsLeftAlone) {
    testsupport::TempDir dir;
    std::string path = dir.File("f.txt");
    WriteFile(path, "abc\n");
    // Occupies a name that a save might pick for its own temporary file. The edit must neither
    // overwrite nor remove it, and must leave no third file.
    WriteFile(path + ".tmp", "someone else's\n");
    TextModifier modifier(path);
    modifier.Replace("b", "x");
    EXPECT_EQ(ReadFile(path), "axc\n");
    EXPECT_EQ(ReadFile(path + ".tmp"), "someone else's\n");
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"f.txt", "f.txt.tmp"}));
}
