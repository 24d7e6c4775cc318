// Sections: helpers - values and kinds - saving - opening - damaged and unreachable files - killed process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/prefs/PlayerPrefs.h"
#include "support/HostileSchema.h"
#include "support/TempDir.h"

using engine::EngineLog;
using engine::LogType;
using engine::PlayerPrefs;
using testsupport::TempDir;

namespace fs = std::filesystem;

namespace {

// ---- helpers -------------------------------------------------------------------------------------

struct DbCloser {
    // unique_ptr skips the deleter for a null handle. With sqlite3_close_v2 a statement that is
    // still open delays the close instead of making it fail.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// The result code is not looked at here. SQLite normally hands back a handle even when opening
// fails, so the Db owns it either way and the failure shows in the first statement run on it. With
// the CREATE flag a missing file is made, which the tests use to build a file before the store
// first opens it.
Db OpenRaw(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return Db(raw);
}

// Runs one or more statements, separated by semicolons, on a connection of its own that is closed
// on return. A failing ASSERT leaves only this helper: the calling test goes on with the failure
// recorded.
void ExecRaw(const std::string& path, const std::string& sql) {
    Db db = OpenRaw(path);
    char* error = nullptr;
    int rc = sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
}

// What the file holds, read behind the store's back: key -> "i:<number>" or "t:<text>".
std::map<std::string, std::string> FileEntries(const std::string& path) {
    std::map<std::string, std::string> entries;
    Db db = OpenRaw(path);
    sqlite3_stmt* stmt = nullptr;
    // A file without a prefs table, such as one nothing was saved to yet, gives an empty map and
    // no test failure. The statement is null in that case, so there is nothing to finalize.
    if (sqlite3_prepare_v2(db.get(), "SELECT key, typeof(value), value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK)
        return entries;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Built from pointer and length because keys and values may hold NUL bytes: "a\0b" must
        // come back as three bytes, not as "a".
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        std::string kind = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        std::string value(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)), sqlite3_column_bytes(stmt, 2));
        // typeof tells an int from a text that looks the same: the int 5 becomes "i:5", the text
        // "5" becomes "t:5". Kinds the store does not write keep SQLite's own name, so 1.5 becomes
        // "real:1.5".
        entries[key] = (kind == "integer" ? "i:" : kind == "text" ? "t:" : kind + ":") + value;
    }
    sqlite3_finalize(stmt);
    return entries;
}

// Collects the log entries written while it lives.
class LogCapture {
public:
    LogCapture() {
        // The callback holds `this`, so the capture must stay where it is until the destructor
        // unsubscribes. m_lock guards the list between a thread that logs and the test that reads
        // it.
        m_nId = EngineLog::Subscribe([this](const std::string& text, const std::string&, LogType type) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_list.push_back({type, text});
        });
    }
    ~LogCapture() { EngineLog::Unsubscribe(m_nId); }
    // Returns copies in the order logged. Entries written after the call are not in the result, so
    // a test can take the errors of one step and then go on.
    std::vector<std::string> Texts(LogType type) {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> texts;
        for (auto& [entryType, text] : m_list)
            if (entryType == type) texts.push_back(text);
        return texts;
    }

private:
    int m_nId = 0;
    std::mutex m_lock;
    std::vector<std::pair<LogType, std::string>> m_list;
};

// PlayerPrefs is used through static calls, so its values, pending changes and open file are
// shared by the tests of one process. The fixture closes it on both sides of each test and gives
// each a folder of its own.
class PlayerPrefsTest : public ::testing::Test {
protected:
    // Errors are expected in many of these tests, so they are kept off stderr; LogCapture still
    // gets them. m_strPath is only a name at this point: no file exists until a test opens or
    // writes one.
    void SetUp() override {
        EngineLog::SetEchoToStderr(false);
        PlayerPrefs::Close();
        m_strPath = m_dir.File("prefs.sqlite");
    }
    // Runs before the fixture's members are destroyed, so the store has let go of its file by the
    // time m_dir goes.
    void TearDown() override { PlayerPrefs::Close(); }

    // Closes and opens the same file again.
    void Reopen() {
        // Close empties the store's memory, so what is read after this can only come from the
        // file. Close also saves pending changes; a test of Save itself must therefore call and
        // check Save first.
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    }

    // Full paths of the files set aside next to the store, in whatever order the folder lists
    // them. Only the start of the name is compared, so anything may follow the prefix.
    std::vector<std::string> DamagedCopies() const {
        std::vector<std::string> names;
        for (auto& entry : fs::directory_iterator(m_dir.Path())) {
            std::string name = entry.path().filename().string();
            if (name.rfind("prefs.sqlite.damaged-", 0) == 0) names.push_back(entry.path().string());
        }
        return names;
    }

    TempDir m_dir;
    std::string m_strPath;
};

// ---- values and kinds ----------------------------------------------------------------------------

TEST_F(PlayerPrefsTest, ValuesRoundTripThroughTheFile) {
    struct IntCase {
        const char* key;
        int value;
    };
    // Both ends of the int range are included, since a value one step beyond them is no longer
    // kept (see ForeignEntriesAreSkippedAndKept).
    const IntCase ints[] = {{"zero", 0}, {"one", 1}, {"minus", -1}, {"min", INT_MIN}, {"max", INT_MAX}};
    struct TextCase {
        std::string key;
        std::string value;
    };
    // Texts that a careless path to the file would change: an empty value and an empty key, bytes
    // after a NUL, a quote that would end an SQL literal, and a long value. The strings with a NUL
    // are given their length (3 and 12), because the plain constructor would stop at the NUL.
    const TextCase texts[] = {
        {"empty", ""},
        {"utf8", "最高分：42 é"},
        {"nul", std::string("a\0b", 3)},
        {"quote", "x'); DROP TABLE prefs; --"},
        {"long", std::string(100000, 'q')},
        {std::string("key\0with nul", 12), "v"},
        {"", "empty key"},
    };
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    for (auto& c : ints) PlayerPrefs::SetInt(c.key, c.value);
    for (auto& c : texts) PlayerPrefs::SetString(c.key, c.value);
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    // The defaults 12345 and "default" are not among the stored values, so a lost key cannot pass
    // for a stored one.
    for (auto& c : ints) EXPECT_EQ(PlayerPrefs::GetInt(c.key, 12345), c.value) << c.key;
    for (auto& c : texts) EXPECT_EQ(PlayerPrefs::GetString(c.key, "default"), c.value) << c.key;
    // 5 ints and 7 texts must make 12 rows. A key cut at its NUL would already fail the reads
    // above; the count also shows that no extra rows were written.
    EXPECT_EQ(FileEntries(m_strPath).size(), std::size(ints) + std::size(texts));
}

TEST_F(PlayerPrefsTest, AbsentKeysGiveTheDefault) {
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("missing"), 0);
    EXPECT_EQ(PlayerPrefs::GetString("missing", "dflt"), "dflt");
    EXPECT_EQ(PlayerPrefs::GetString("missing"), "");
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));  // reading does not create the key
}

// A key holds one value of one kind. Reading it as the other kind gives the caller's default and
// never converts, even where the text "5" could be read as a number. HasKey is true for either
// kind.
TEST_F(PlayerPrefsTest, OneValuePerKeyAndTheOtherKindReadsAsDefault) {
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    PlayerPrefs::SetInt("k", 5);
    EXPECT_EQ(PlayerPrefs::GetString("k", "d"), "d");
    EXPECT_TRUE(PlayerPrefs::HasKey("k"));
    PlayerPrefs::SetString("k", "5");  // replaces the int
    EXPECT_EQ(PlayerPrefs::GetInt("k", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetString("k", "d"), "5");
    ASSERT_TRUE(PlayerPrefs::Save());
    // The int 5 was replaced before the first save, so the file sees just the text.
    EXPECT_EQ(FileEntries(m_strPath), (std::map<std::string, std::string>{{"k", "t:5"}}));

    PlayerPrefs::SetInt("k", 9);
    ASSERT_TRUE(PlayerPrefs::Save());
    // After reopening, the kind has to come from the type stored in the file, not from the last
    // Set call.
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("k", 0), 9);
    EXPECT_EQ(PlayerPrefs::GetString("k", "d"), "d");
    EXPECT_EQ(FileEntries(m_strPath), (std::map<std::string, std::string>{{"k", "i:9"}}));
}

// ---- saving --------------------------------------------------------------------------------------

TEST_F(PlayerPrefsTest, ChangesReachTheFileOnlyOnSave) {
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    EXPECT_TRUE(PlayerPrefs::Save());  // nothing pending
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetString("b", "x");
    EXPECT_TRUE(PlayerPrefs::HasUnsavedChanges());
    // FileEntries reads through a second connection, which sees only what has been committed. It
    // would show any value written before Save.
    EXPECT_TRUE(FileEntries(m_strPath).empty());
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());
    EXPECT_EQ(FileEntries(m_strPath), (std::map<std::string, std::string>{{"a", "i:1"}, {"b", "t:x"}}));
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAllReachTheFile) {
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::SetString("c", "3");
    ASSERT_TRUE(PlayerPrefs::Save());

    PlayerPrefs::DeleteKey("b");
    // Deleting a key that is in neither memory nor file must not make the save fail.
    PlayerPrefs::DeleteKey("never-there");
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_EQ(PlayerPrefs::GetInt("b", -1), -1);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(FileEntries(m_strPath), (std::map<std::string, std::string>{{"a", "i:1"}, {"c", "t:3"}}));

    // DeleteAll waits for Save like any other change. It covers what was there when it was called:
    // "d", set afterwards, must survive, so the save has to clear the table first and then write
    // the later values.
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    PlayerPrefs::SetInt("d", 4);
    EXPECT_EQ(FileEntries(m_strPath).size(), 2u);  // not yet saved
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(FileEntries(m_strPath), (std::map<std::string, std::string>{{"d", "i:4"}}));
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetInt("d", 0), 4);
}

// A trigger in the file rejects one key in the middle of the batch: if any earlier write had been
// committed on its own, it would show in the file.
TEST_F(PlayerPrefsTest, SaveWritesAllChangesInOneTransaction) {
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("old", 10);
    PlayerPrefs::SetInt("gone", 5);
    ASSERT_TRUE(PlayerPrefs::Save());
    // The trigger goes in through another connection while the store is already open. Reopening
    // before it is dropped would test something else, because Open sets aside a file with objects
    // the store does not write itself.
    ExecRaw(m_strPath,
            "CREATE TRIGGER poison BEFORE INSERT ON prefs WHEN NEW.key = 'm-poison' "
            "BEGIN SELECT RAISE(ABORT, 'rejected'); END;");

    LogCapture log;
    // The batch mixes updates, inserts and a delete. "m-poison" stands fourth of six both in call
    // order and in alphabetical order, so in either order there are writes before it that must be
    // undone: a, b and gone.
    PlayerPrefs::SetInt("a", 2);
    PlayerPrefs::SetString("b", "new");
    PlayerPrefs::DeleteKey("gone");
    PlayerPrefs::SetInt("m-poison", 3);
    PlayerPrefs::SetInt("old", 11);
    PlayerPrefs::SetString("z", "last");
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(log.Texts(LogType::Error).size(), 1u);
    EXPECT_EQ(FileEntries(m_strPath),
              (std::map<std::string, std::string>{{"a", "i:1"}, {"gone", "i:5"}, {"old", "i:10"}}));
    // Memory keeps the changes, still pending.
    EXPECT_EQ(PlayerPrefs::GetInt("a", 0), 2);
    EXPECT_TRUE(PlayerPrefs::HasUnsavedChanges());

    // No value is set again before the next Save, so it can succeed only if the failed one kept
    // its whole list of changes, the delete of "gone" included.
    ExecRaw(m_strPath, "DROP TRIGGER poison");
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(FileEntries(m_strPath),
              (std::map<std::string, std::string>{
                  {"a", "i:2"}, {"b", "t:new"}, {"m-poison", "i:3"}, {"old", "i:11"}, {"z", "t:last"}}));
}

// ---- opening -------------------------------------------------------------------------------------

TEST_F(PlayerPrefsTest, CloseSavesAndForgets) {
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::Close();
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    // Close empties memory as well: without an open file the key is absent, though the file has
    // it.
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(FileEntries(m_strPath), (std::map<std::string, std::string>{{"a", "i:1"}}));
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    EXPECT_TRUE(PlayerPrefs::IsOpen());
    EXPECT_EQ(PlayerPrefs::GetFilePath(), m_strPath);
    EXPECT_EQ(PlayerPrefs::GetInt("a", 0), 1);
}

TEST_F(PlayerPrefsTest, OpeningAnotherFileSavesTheFirst) {
    std::string other = m_dir.File("sub/dir/other.sqlite");  // missing folders are made
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    PlayerPrefs::SetInt("first", 1);
    // Opening a second path while a file is open acts as Close on the first: its pending change is
    // saved there, and its values do not leak into the new store.
    ASSERT_TRUE(PlayerPrefs::Open(other));
    EXPECT_FALSE(PlayerPrefs::HasKey("first"));
    PlayerPrefs::SetInt("second", 2);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(FileEntries(m_strPath), (std::map<std::string, std::string>{{"first", "i:1"}}));
    EXPECT_EQ(FileEntries(other), (std::map<std::string, std::string>{{"second", "i:2"}}));
}

// Changes made with no file open are remembered by key, deletions too. Open reads the file and
// then applies them on top, so "kept" comes from the file, "changed" is 20 instead of 2, and
// "deleted" stays hidden although its row is still there.
TEST_F(PlayerPrefsTest, ChangesBeforeOpenAreLaidOverTheFile) {
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    PlayerPrefs::SetInt("kept", 1);
    PlayerPrefs::SetInt("changed", 2);
    PlayerPrefs::SetInt("deleted", 3);
    PlayerPrefs::Close();

    LogCapture log;
    PlayerPrefs::SetInt("changed", 20);
    PlayerPrefs::DeleteKey("deleted");
    PlayerPrefs::SetString("added", "new");
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    // Returns false because there is no file to write to, yet the changes stay pending for the
    // Open below. The last check of this test shows that this is not logged as an error.
    EXPECT_FALSE(PlayerPrefs::Save());  // memory only so far
    EXPECT_EQ(PlayerPrefs::GetInt("changed", 0), 20);

    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    EXPECT_EQ(PlayerPrefs::GetInt("kept", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("changed", 0), 20);
    EXPECT_FALSE(PlayerPrefs::HasKey("deleted"));
    EXPECT_EQ(PlayerPrefs::GetString("added"), "new");
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(FileEntries(m_strPath),
              (std::map<std::string, std::string>{{"added", "t:new"}, {"changed", "i:20"}, {"kept", "i:1"}}));
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
}

// A DeleteAll made before Open is remembered as well and wipes the values the file brings in.
// "new" was set after it, so it is not wiped.
TEST_F(PlayerPrefsTest, DeleteAllBeforeOpenClearsTheFile) {
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    PlayerPrefs::SetInt("old", 1);
    PlayerPrefs::Close();
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("new", 2);
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    EXPECT_FALSE(PlayerPrefs::HasKey("old"));
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(FileEntries(m_strPath), (std::map<std::string, std::string>{{"new", "i:2"}}));
}

// Entries the store does not keep (other kinds, ints beyond 32 bits) are skipped with a warning and
// stay in the file until deleted.
TEST_F(PlayerPrefsTest, ForeignEntriesAreSkippedAndKept) {
    // The value column has no declared type, so SQLite stores each value in the kind it was given.
    // 4294967296 is 2^32: cut to 32 bits it would read as 0, a wrong value that looks valid, which
    // is why it must be skipped.
    ExecRaw(m_strPath,
            "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value);"
            "INSERT INTO prefs VALUES ('real', 1.5), ('blob', x'0102'), ('null', NULL),"
            " ('big', 4294967296), ('fine', 3);");
    LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    // One warning for each of real, blob, null and big.
    EXPECT_EQ(log.Texts(LogType::Warning).size(), 4u);
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    for (const char* key : {"real", "blob", "null", "big"}) {
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
        EXPECT_EQ(PlayerPrefs::GetInt(key, -7), -7) << key;
    }
    EXPECT_EQ(PlayerPrefs::GetInt("fine", 0), 3);
    // Save writes just the changed keys. Rewriting the table from memory would lose "blob" and
    // "big", which memory never held. DeleteKey must reach the file even for a key that HasKey
    // denies.
    PlayerPrefs::SetInt("fine", 4);
    PlayerPrefs::DeleteKey("real");
    ASSERT_TRUE(PlayerPrefs::Save());
    auto entries = FileEntries(m_strPath);
    EXPECT_EQ(entries.count("real"), 0u);
    EXPECT_EQ(entries.count("blob"), 1u);
    EXPECT_EQ(entries.count("big"), 1u);
    EXPECT_EQ(entries["fine"], "i:4");
}

// ---- damaged and unreachable files ---------------------------------------------------------------

std::string ValidStoreBytes(const std::string& path, int nKeys) {
    // Makes a real store file with nKeys texts of 200 bytes each, returns its bytes and removes
    // it, so the caller can write damaged variants to the same path. The second Close saves the
    // values, so it has to come before the file is read.
    PlayerPrefs::Close();
    PlayerPrefs::Open(path);
    for (int i = 0; i < nKeys; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(200, 'v'));
    PlayerPrefs::Close();
    std::string bytes = testsupport::ReadFile(path);
    fs::remove(path);
    return bytes;
}

TEST_F(PlayerPrefsTest, DamagedFileIsKeptAsideAndReplacedByAnEmptyStore) {
    const std::string valid = ValidStoreBytes(m_strPath, 200);
    // 200 values of 200 bytes are 40000 bytes of text alone. The file must be this large so that
    // cutting it in half or scrambling it hits pages with data and not just the header.
    ASSERT_GT(valid.size(), 16384u);
    std::string scrambled = valid;
    // An SQLite file begins with a 100-byte header. Starting at byte 100 leaves it intact, so the
    // file still looks like a database and the damage is found only in the pages. XOR with a
    // nonzero value changes every byte it touches.
    for (size_t i = 100; i < scrambled.size(); i += 7) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5a);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"text", "this is not a database, just some text\n"},
        {"garbage", std::string(5000, '\xA7')},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"header only", valid.substr(0, 60)},
        {"scrambled pages", scrambled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left its replacement store open. It is closed before the file is
        // overwritten, and the old copies are removed so that exactly one copy can be expected for
        // each case.
        PlayerPrefs::Close();
        for (const std::string& old : DamagedCopies()) fs::remove(old);
        testsupport::WriteFile(m_strPath, c.bytes);

        LogCapture log;
        // Damage does not make Open fail: it returns true with an empty store and logs one error.
        EXPECT_TRUE(PlayerPrefs::Open(m_strPath));
        EXPECT_TRUE(PlayerPrefs::IsOpen());
        EXPECT_EQ(log.Texts(LogType::Error).size(), 1u);
        EXPECT_FALSE(PlayerPrefs::HasKey("key0"));

        auto copies = DamagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        // The copy must match byte for byte, so nothing may be written to the damaged file before
        // it is set aside.
        EXPECT_EQ(testsupport::ReadFile(copies[0]), c.bytes);
        // Name: prefs.sqlite.damaged-yyyyMMdd-HHmmss
        std::string stamp = fs::path(copies[0]).filename().string().substr(std::string("prefs.sqlite.damaged-").size());
        // Eight digits of date, a dash and six digits of time make 15 characters, with the dash at
        // index 8.
        EXPECT_EQ(stamp.size(), 15u) << stamp;
        EXPECT_EQ(stamp[8], '-') << stamp;

        // The replacement works.
        PlayerPrefs::SetInt("fresh", 1);
        ASSERT_TRUE(PlayerPrefs::Save());
        Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("fresh", 0), 1);
        // Still one copy: opening the replacement again must not take it for damaged.
        EXPECT_EQ(DamagedCopies().size(), 1u);
    }
}

// The name of a copy is exact only to the second, so two damaged files in quick succession ask for
// the same name. The second must not overwrite the first. If the clock ticks in between, the names
// differ anyway and the test still holds.
TEST_F(PlayerPrefsTest, SecondDamageInTheSameSecondKeepsBothCopies) {
    for (int i = 0; i < 2; ++i) {
        PlayerPrefs::Close();
        testsupport::WriteFile(m_strPath, "garbage number " + std::to_string(i) + std::string(600, '#'));
        EXPECT_TRUE(PlayerPrefs::Open(m_strPath));
    }
    auto copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents = {testsupport::ReadFile(copies[0]), testsupport::ReadFile(copies[1])};
    // The folder may list the copies in either order; sorting puts "number 0" first.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0].rfind("garbage number 0", 0), 0u);
    EXPECT_EQ(contents[1].rfind("garbage number 1", 0), 0u);
}

// SQLite takes a file of zero bytes for a new, empty database, so this is not damage: no error and
// no copy.
TEST_F(PlayerPrefsTest, EmptyFileIsAnEmptyStore) {
    testsupport::WriteFile(m_strPath, "");
    LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    EXPECT_TRUE(DamagedCopies().empty());
}

// A file deleted or moved away while the store holds it open: SQLite refuses writes to it
// ("readonly database"). The next save writes every value the game holds to a new file at the
// path, so a later session reads them all, not only the ones changed since.
TEST_F(PlayerPrefsTest, AFileDeletedOrMovedWhileOpenIsWrittenWholeAtItsPath) {
    for (const bool bMove : {false, true}) {
        SCOPED_TRACE(bMove ? "moved" : "deleted");
        PlayerPrefs::Close();
        // Clears what the first round left, so the second also starts without a file; remove does
        // not mind a missing one.
        fs::remove(m_strPath);
        ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
        PlayerPrefs::SetInt("best", 9000);
        PlayerPrefs::SetString("name", "me");
        ASSERT_TRUE(PlayerPrefs::Save());
        if (bMove)
            fs::rename(m_strPath, m_strPath + ".old");
        else
            fs::remove(m_strPath);
        PlayerPrefs::SetInt("rounds", 3);
        // Only "rounds" is pending here. "best" and "name" were saved to the file that is gone, so
        // writing just the pending changes would lose them.
        EXPECT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::SetInt("rounds", 4);
        // The second save shows that the store now works on the new file: it changes "rounds" to 4
        // and leaves the other rows in place.
        EXPECT_TRUE(PlayerPrefs::Save());
        const std::map<std::string, std::string> want = {{"best", "i:9000"}, {"name", "t:me"}, {"rounds", "i:4"}};
        EXPECT_EQ(FileEntries(m_strPath), want);
        Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("best"), 9000);
    }
}

// When the folder cannot be made or the path is a folder, Open returns false but values can still
// be set and read in memory. Each Save returns false, and the failure is logged once, not on every
// try.
TEST_F(PlayerPrefsTest, UnreachableFolderWorksInMemoryAndSaveFails) {
    const std::string blocker = m_dir.File("afile");
    testsupport::WriteFile(blocker, "a regular file");
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"folder is a file", blocker + "/prefs.sqlite"},
        {"deeper below a file", blocker + "/a/b/prefs.sqlite"},
        {"path is a folder", m_dir.Path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::Close();
        // Created after Close on purpose: closing with the previous case's unsaved values logs an
        // error of its own, which must not count towards the one expected here.
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Open(c.path));
        EXPECT_FALSE(PlayerPrefs::IsOpen());
        EXPECT_EQ(log.Texts(LogType::Error).size(), 1u);
        PlayerPrefs::SetInt("a", 5);
        PlayerPrefs::SetString("b", "t");
        EXPECT_EQ(PlayerPrefs::GetInt("a", 0), 5);
        EXPECT_EQ(PlayerPrefs::GetString("b"), "t");
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_EQ(log.Texts(LogType::Error).size(), 1u);  // reported once
        EXPECT_EQ(testsupport::ReadFile(blocker), "a regular file");
    }
}

// ---- killed process ------------------------------------------------------------------------------

// The child sets values, saves, leaves one change unsaved, tells the parent, and waits to be killed.
TEST_F(PlayerPrefsTest, SavedValuesSurviveSigkillRightAfterSave) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The store is closed before fork, since an SQLite connection must not be carried into a
        // child process. The file itself stays from round to round, so each child changes what the
        // last one saved.
        PlayerPrefs::Close();
        // The values run from -50000 in round 0 to 100461 in round 19, and the text grows by 97
        // characters a round. Each round therefore replaces the number and the text with different
        // ones.
        const int nValue = round * 7919 - 50000;
        const std::string strValue =
            "text-" + std::to_string(round) + std::string(static_cast<size_t>(round) * 97, 'x');
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            bool bOk = PlayerPrefs::Open(m_strPath);
            PlayerPrefs::SetInt("round", round);
            PlayerPrefs::SetInt("number", nValue);
            PlayerPrefs::SetString("text", strValue);
            // Removes the key the previous round added, so a saved deletion is put to the same
            // test as a saved value.
            if (round > 0) PlayerPrefs::DeleteKey("only" + std::to_string(round - 1));
            PlayerPrefs::SetInt("only" + std::to_string(round), 1);
            // Save stands on the left of && so that it runs even when Open failed; the byte sent
            // to the parent reports both.
            bOk = PlayerPrefs::Save() && bOk;
            PlayerPrefs::SetInt("unsaved", round);
            char byte = bOk ? 'S' : 'F';
            // The byte goes out only after Save has returned, so the parent never kills the child
            // in the middle of a save. _exit ends the child without the exit handlers of the test
            // program it was forked from.
            if (write(fds[1], &byte, 1) != 1) _exit(3);
            // The child must not return from here: it would run on as a second copy of the tests,
            // and a normal end could close the store and save "unsaved".
            for (;;) pause();
        }
        // The parent gives up its own write end. Otherwise read would wait forever if the child
        // died without sending its byte; this way it returns 0.
        close(fds[1]);
        char byte = 0;
        ssize_t got = read(fds[0], &byte, 1);
        close(fds[0]);
        kill(child, SIGKILL);
        int status = 0;
        // kill only sends the signal. Once waitpid returns, the child has ended and its file locks
        // are released, so the parent can open the file. The asserts on the byte come after this
        // so that a failed one leaves no child behind.
        waitpid(child, &status, 0);
        ASSERT_EQ(got, 1);
        ASSERT_EQ(byte, 'S');
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
        EXPECT_EQ(PlayerPrefs::GetInt("round", -1), round);
        EXPECT_EQ(PlayerPrefs::GetInt("number", -1), nValue);
        EXPECT_EQ(PlayerPrefs::GetString("text"), strValue);
        EXPECT_TRUE(PlayerPrefs::HasKey("only" + std::to_string(round)));
        if (round > 0) {
            EXPECT_FALSE(PlayerPrefs::HasKey("only" + std::to_string(round - 1)));
        }
        EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
        // Whatever Open had to recover from the killed process, it leaves nothing for the caller
        // to save.
        EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());
    }
}

}  // namespace

// ---- hostile schemas, versions, names and locks --------------------------------------------------

namespace {

// Gives -1 when the file cannot be read. A database whose version was never set gives 0, so the
// two cases stay apart.
int FileUserVersion(const std::string& path) {
    Db db = OpenRaw(path);
    sqlite3_stmt* stmt = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

// Holds an exclusive lock on a store file from another connection while it lives (or until Release).
class ExclusiveLock {
public:
    // BEGIN EXCLUSIVE fails at once if another connection has the file locked, so tests check
    // IsHeld before relying on the lock. The store must be closed first.
    explicit ExclusiveLock(const std::string& path) : m_db(OpenRaw(path)) {
        m_bHeld = sqlite3_exec(m_db.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ExclusiveLock() { Release(); }
    bool IsHeld() const { return m_bHeld; }
    // May be called more than once: m_bHeld makes the second call, often the destructor's, do
    // nothing. The destructor body runs before m_db is destroyed, so the rollback still has an
    // open connection.
    void Release() {
        if (m_bHeld) sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        m_bHeld = false;
    }

private:
    Db m_db;
    bool m_bHeld = false;
};

// The file is not opened, one error line says why, and the store works in memory: saves fail.
void ExpectRefusedWithOneError(const std::string& path, const std::string& reason) {
    LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Open(path));
    // A copy of the errors taken right after Open, so failures logged by the Save and Close below
    // are not counted. The reason may stand anywhere in the message.
    auto errors = log.Texts(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(reason), std::string::npos) << errors[0];
    PlayerPrefs::SetInt("HighestScore", 9);
    EXPECT_EQ(PlayerPrefs::GetInt("HighestScore"), 9);
    EXPECT_FALSE(PlayerPrefs::Save());
    // Drops the value set above, so it cannot be laid over the next file a test opens.
    PlayerPrefs::Close();
}

}  // namespace

// Anything in the schema the store does not write itself is never read or run: the file is kept
// aside with the foreign objects in it, and a new store takes its place and can be saved.
TEST_F(PlayerPrefsTest, HostileSchemaIsKeptAsideAndReplaced) {
    // The first arguments describe the table as the store creates it; the last is a query that
    // yields a forged score of 99999. If the store ever ran it, HasKey below would find
    // HighestScore.
    const auto cases = testsupport::HostileSchemas("prefs", "key TEXT PRIMARY KEY NOT NULL, value", "value",
                                                   "SELECT 'HighestScore' AS key, 99999 AS value");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::Close();
        for (const std::string& copy : DamagedCopies()) fs::remove(copy);
        fs::remove(m_strPath);
        // Each case starts from a proper store file with a real score. The foreign SQL is then run
        // on it with the store closed, so the next Open is the first to meet it.
        ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
        PlayerPrefs::SetInt("HighestScore", 1234);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Close();
        ExecRaw(m_strPath, c.sql);
        const std::string hostile = testsupport::ReadFile(m_strPath);

        LogCapture log;
        ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
        EXPECT_FALSE(PlayerPrefs::HasKey("HighestScore"));  // neither the forged nor the old value
        auto errors = log.Texts(LogType::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("damaged"), std::string::npos) << errors[0];
        const auto copies = DamagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        // Compared with EXPECT_TRUE so that a mismatch prints the message and not two whole
        // database files.
        EXPECT_TRUE(testsupport::ReadFile(copies[0]) == hostile) << "the copy is the file as it was";

        PlayerPrefs::SetInt("HighestScore", 12400);
        EXPECT_TRUE(PlayerPrefs::Save());
        Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("HighestScore"), 12400);
        EXPECT_EQ(FileEntries(m_strPath).at("HighestScore"), "i:12400");
    }
}

TEST_F(PlayerPrefsTest, SchemaVersionIsStampedAndAnOlderFileIsBroughtForwardWithEveryValue) {
    // A file as the store wrote it before it kept a version.
    ExecRaw(m_strPath,
            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value);"
            "INSERT INTO prefs VALUES ('HighestScore', 12250), ('SoundEnable', 0), ('TodayTime', '2024-05-01');");
    // Guards the premise: the file just built has no version yet.
    ASSERT_EQ(FileUserVersion(m_strPath), 0);
    LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    // Read through another connection with no Save in between, so Open itself must have committed
    // the new version.
    EXPECT_EQ(FileUserVersion(m_strPath), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("HighestScore"), 12250);
    // The default 1 differs from the stored 0, so a value lost on the way would show.
    EXPECT_EQ(PlayerPrefs::GetInt("SoundEnable", 1), 0);
    EXPECT_EQ(PlayerPrefs::GetString("TodayTime"), "2024-05-01");
    EXPECT_TRUE(DamagedCopies().empty());
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("HighestScore"), 12250);

    // A fresh file gets the version at once.
    const std::string fresh = m_dir.File("fresh.sqlite");
    ASSERT_TRUE(PlayerPrefs::Open(fresh));
    EXPECT_EQ(FileUserVersion(fresh), 1);
}

// A file of a newer game is neither read as if it were this version's nor moved aside.
TEST_F(PlayerPrefsTest, FileOfANewerVersionIsLeftAsItIs) {
    ExecRaw(m_strPath,
            "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value); INSERT INTO prefs VALUES ('HighestScore', 5);"
            "PRAGMA user_version = 7;");
    // The bytes are compared after the helper has also set a value and tried to save, so neither
    // the failed Open nor the failed Save may touch the file.
    const std::string before = testsupport::ReadFile(m_strPath);
    ExpectRefusedWithOneError(m_strPath, "newer version");
    EXPECT_EQ(testsupport::ReadFile(m_strPath), before);
    EXPECT_TRUE(DamagedCopies().empty());
}

// Names are file names, whatever they look like: never SQLite URIs. A symbolic link in place of the
// store file is not followed (its target stays as it was).
TEST_F(PlayerPrefsTest, NamesAreFilesNeverUrisAndTheStoreFileIsNotASymlink) {
    struct InFolder {
        // Filled in before the constructor body changes the working folder, so it holds the old
        // one for the destructor to restore.
        fs::path before = fs::current_path();
        explicit InFolder(const std::string& folder) { fs::current_path(folder); }
        ~InFolder() { fs::current_path(before); }
    };
    // Held by pointer so the test can leave the folder halfway through with reset; if an ASSERT
    // returns early, the working folder is still restored.
    auto inFolder = std::make_unique<InFolder>(m_dir.Path());
    struct Case {
        std::string name;  // relative to the working folder
        std::string file;  // what must exist afterwards
    };
    // Read as URIs these would mean a database in memory, a file in the folder "other", and
    // prefs.sqlite opened with special options. As plain names, the second needs a folder called
    // "file:other" to be made.
    const Case cases[] = {
        {"file:x?mode=memory", "file:x?mode=memory"},
        {"file:other/prefs.sqlite", "file:other/prefs.sqlite"},
        {"file:prefs.sqlite?vfs=unix-none&immutable=1", "file:prefs.sqlite?vfs=unix-none&immutable=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PlayerPrefs::Open(c.name));
        PlayerPrefs::SetInt("HighestScore", 777);
        EXPECT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Close();
        EXPECT_TRUE(fs::is_regular_file(m_dir.File(c.file)));
        EXPECT_EQ(FileEntries(m_dir.File(c.file)).count("HighestScore"), 1u);
    }
    // Neither the folder nor the file that a URI reading would have pointed to may exist.
    EXPECT_FALSE(fs::exists(m_dir.File("other")));
    EXPECT_FALSE(fs::exists(m_dir.File("x")));
    inFolder.reset();

    const std::string target = m_dir.File("target.sqlite");
    ASSERT_TRUE(PlayerPrefs::Open(target));
    PlayerPrefs::SetInt("HighestScore", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    const std::string targetBytes = testsupport::ReadFile(target);
    // One link leads to a real store, the other to nothing. Following the first would change the
    // target, following the second would create it.
    const std::string links[] = {target, m_dir.File("nowhere.sqlite")};
    for (const std::string& pointsTo : links) {
        SCOPED_TRACE(pointsTo);
        // Removes the link itself, not the file it points to.
        fs::remove(m_strPath);
        fs::create_symlink(pointsTo, m_strPath);
        ExpectRefusedWithOneError(m_strPath, "symbolic link");
        // The link is neither replaced by a new store nor moved aside as if it were damaged.
        EXPECT_TRUE(fs::is_symlink(m_strPath));
    }
    EXPECT_EQ(testsupport::ReadFile(target), targetBytes);
    EXPECT_FALSE(fs::exists(m_dir.File("nowhere.sqlite")));
}

// A file locked while the store opens is opened again by the next save, which then writes all that
// was changed meanwhile; changes still unsaved when the store closes are named in the log.
TEST_F(PlayerPrefsTest, LockedAtOpenIsRetriedOnSaveAndUnsavedChangesAreReportedAtClose) {
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    PlayerPrefs::SetInt("HighestScore", 1234);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    {
        ExclusiveLock lock(m_strPath);
        ASSERT_TRUE(lock.IsHeld());
        LogCapture log;
        // A locked file is not a damaged one: Open returns false, and the store remembers the path
        // for later tries.
        EXPECT_FALSE(PlayerPrefs::Open(m_strPath));
        PlayerPrefs::SetInt("HighestScore", 12400);
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_EQ(log.Texts(LogType::Error).size(), 1u);  // the same failure is not repeated
        lock.Release();
        PlayerPrefs::SetInt("SoundEnable", 0);
        // This Save first opens the file and then writes both changes: the score set before the
        // lock was released and the sound setting made after it.
        EXPECT_TRUE(PlayerPrefs::Save());
        EXPECT_TRUE(PlayerPrefs::IsOpen());
    }
    EXPECT_EQ(FileEntries(m_strPath).at("HighestScore"), "i:12400");
    EXPECT_EQ(FileEntries(m_strPath).at("SoundEnable"), "i:0");
    PlayerPrefs::Close();

    ExclusiveLock lock(m_strPath);
    ASSERT_TRUE(lock.IsHeld());
    EXPECT_FALSE(PlayerPrefs::Open(m_strPath));
    PlayerPrefs::SetInt("HighestScore", 20000);
    // Starts after the failed Open, so the errors it holds come from Close alone.
    LogCapture log;
    PlayerPrefs::Close();
    auto errors = log.Texts(LogType::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("never saved"), std::string::npos) << errors.back();
    EXPECT_NE(errors.back().find("\"HighestScore\""), std::string::npos) << errors.back();
    // FileEntries could not read the file under the lock; it would return an empty map and at()
    // would throw.
    lock.Release();
    EXPECT_EQ(FileEntries(m_strPath).at("HighestScore"), "i:12400");
}

// A read while the file could not be opened tries it again (not at once, and not waiting on the
// lock), so the game's best score is compared with the file's, not with nothing.
TEST_F(PlayerPrefsTest, ReadsTryTheFileAgainOnceItCanBeRead) {
    ASSERT_TRUE(PlayerPrefs::Open(m_strPath));
    PlayerPrefs::SetInt("HighestScore", 12400);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    ExclusiveLock lock(m_strPath);
    ASSERT_TRUE(lock.IsHeld());
    EXPECT_FALSE(PlayerPrefs::Open(m_strPath));
    // The read tries nothing that could block: it returns the default at once while the other
    // connection has the lock.
    EXPECT_EQ(PlayerPrefs::GetInt("HighestScore"), 0);  // the file is still locked
    lock.Release();
    // Tries made by reads are spaced out, so one straight after Release could still give the
    // default. The pause lets that time pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(PlayerPrefs::GetInt("HighestScore"), 12400);
    // GetInt alone has opened the file: no Open or Save was called after the lock went. The values
    // it loaded do not count as changes.
    EXPECT_TRUE(PlayerPrefs::IsOpen());
    EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());
}
