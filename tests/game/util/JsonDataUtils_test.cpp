/*
 * Checks how JsonDataUtils reads JSON from plain paths, file addresses, jar addresses and a web
 * server. Failures come back as a JSON null, and the tests pin down which of them also log an
 * error and with what text. A small local server supplies good, malformed and slow answers for the
 * web cases. The last test compares the read without waiting to the waiting one, driving it by
 * polling UrlLoader until its callback has run.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/net/UrlLoader.h"
#include "game/util/JsonDataUtils.h"
#include "support/ErrorLog.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

using nlohmann::json;
using testsupport::WriteFile;

using testsupport::ErrorLog;

namespace {

// Serves /data.json, /bad.json, /slow.json on 127.0.0.1 until destroyed.
class JsonServer : public testsupport::LocalHttpServer {
public:
    JsonServer() {
        // One request per connection, so that stopping never waits on an idle kept-alive one.
        m_server.set_keep_alive_max_count(1);
        m_server.Get("/data.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"level": 3, "name": "web"})", "application/json");
        });
        m_server.Get("/bad.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{not json", "application/json");
        });
        m_server.Get("/slow.json", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the answer back for up to about ten seconds (1000 times 10 ms), far beyond the
            // 0.2 second time-out used with it. The stop flag ends the wait early, so destroying
            // the server does not take that long.
            for (int i = 0; i < 1000 && !m_bStopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("{}", "application/json");
        });
        // Started last, when the routes above are in place.
        Start();
    }
};

}  // namespace

TEST(JsonDataUtils, GetWWWPathAddsFileSchemeOnlyToPlainPaths) {
    struct Case {
        std::string in;
        std::string out;
    };
    // An address that already has a scheme is left alone. A relative path is merely prefixed and
    // not made absolute, so its first folder ends up where a host name would stand.
    const Case cases[] = {
        {"/data/x.json", "file:///data/x.json"},
        {"file:///data/x.json", "file:///data/x.json"},
        {"jar:file:///data/app/base.apk!/assets/x.json", "jar:file:///data/app/base.apk!/assets/x.json"},
        {"relative/x.json", "file://relative/x.json"},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonDataUtils::GetWWWPath(c.in), c.out) << c.in;
}

TEST(JsonDataUtils, ReadsPlainFilesWithOrWithoutFileScheme) {
    testsupport::TempDir dir;
    std::string path = dir.File("level.json");
    WriteFile(path, R"({"size": 5, "names": ["a", "b"]})");
    // Starts with a UTF-8 byte order mark, which must not disturb the parser.
    WriteFile(dir.File("marked.json"), "\xEF\xBB\xBF{\"marked\": true}");
    // "{}" in little-endian UTF-16 after its byte order mark. The length of 6 is given because the
    // text contains zero bytes, at which it would otherwise be cut off.
    WriteFile(dir.File("wide.json"), std::string("\xFF\xFE{\0}\0", 6));
    ErrorLog log;

    json plain = JsonDataUtils::ReadFromFile(path);
    EXPECT_EQ(plain["size"], 5);
    EXPECT_EQ(plain["names"][1], "b");
    EXPECT_EQ(JsonDataUtils::ReadFromFile("file://" + path), plain);
    EXPECT_EQ(JsonDataUtils::ReadFileStream(JsonDataUtils::GetWWWPath(path)), plain);
    EXPECT_EQ(JsonDataUtils::ReadFromFile(dir.File("marked.json"))["marked"], true);
    EXPECT_TRUE(JsonDataUtils::ReadFromFile(dir.File("wide.json")).is_object());
    EXPECT_TRUE(log.Texts().empty());
}

TEST(JsonDataUtils, BadOrMissingFilesGiveNone) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string content;  // not written when empty
        bool bLogged;
    };
    // A file that exists but gives no document is logged, including an empty one and one holding a
    // plain null, which could not be told from a failure by the result. A missing file is silent.
    const Case cases[] = {
        {"not json", "{\"open\": ", true}, {"garbage bytes", std::string("\x01\x02\xFF", 3), true},
        {"empty file", "", true},          {"json null", "null", true},
        {"missing file", "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.File(std::string("f") + std::to_string(n++) + ".json");
        // Decided by the case name, because the empty file has no content either but must exist.
        if (std::string(c.name) != "missing file") WriteFile(path, c.content);
        // Created per case, so the lines of an earlier case are not counted.
        ErrorLog log;
        json document = JsonDataUtils::ReadFromFile(path);
        EXPECT_TRUE(document.is_null());
        if (c.bLogged) {
            EXPECT_EQ(log.Texts(), std::vector<std::string>{"Error file format! Path:" + path});
        } else {
            EXPECT_TRUE(log.Texts().empty());
        }
    }
    // A folder is no file either.
    ErrorLog log;
    EXPECT_TRUE(JsonDataUtils::ReadFromFile(dir.Path()).is_null());
    EXPECT_TRUE(log.Texts().empty());
}

TEST(JsonDataUtils, JarAddressesGoThroughTheLoaderAndReportItsError) {
    ErrorLog log;
    const std::string address = "jar:file:///data/app/base.apk!/assets/x.json";
    json document = JsonDataUtils::ReadFromFile(address);
    EXPECT_TRUE(document.is_null());
    // Must stop the test here if it fails, since the next lines read the first entry.
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_NE(log.Texts()[0].find("not available on the desktop"), std::string::npos) << log.Texts()[0];
    EXPECT_NE(log.Texts()[0].find(address), std::string::npos);
    // The failed load must not stay registered with the loader.
    EXPECT_EQ(engine::UrlLoader::PendingCount(), 0u);
}

TEST(JsonDataUtils, ReadFileWWWReadsFileAndWebAddresses) {
    testsupport::TempDir dir;
    WriteFile(dir.File("a.json"), R"({"from": "file"})");
    JsonServer server;
    ErrorLog log;
    // The same function serves both kinds of address; the scheme decides where the data comes
    // from.
    EXPECT_EQ(JsonDataUtils::ReadFileWWW(JsonDataUtils::GetWWWPath(dir.File("a.json")))["from"], "file");
    json web = JsonDataUtils::ReadFileWWW(server.Url("/data.json"));
    EXPECT_EQ(web["level"], 3);
    EXPECT_EQ(web["name"], "web");
    EXPECT_TRUE(log.Texts().empty());
}

TEST(JsonDataUtils, ReadFileWWWFailuresAreLoggedAndGiveNone) {
    testsupport::TempDir dir;
    JsonServer server;
    struct Case {
        const char* name;
        std::string url;
        double fTimeOut;
        std::string logged;
    };
    // Unlike ReadFromFile, this read does log a missing file, and names it without the scheme. The
    // time-out text carries the limit in its short form, "0.2".
    const Case cases[] = {
        {"missing file", "file://" + dir.File("none.json"), JsonDataUtils::WWW_TIME_OUT_SECONDS,
         "File not found: " + dir.File("none.json")},
        {"not found on the server", server.Url("/missing.json"), JsonDataUtils::WWW_TIME_OUT_SECONDS, "HTTP 404"},
        {"not json", server.Url("/bad.json"), JsonDataUtils::WWW_TIME_OUT_SECONDS,
         "Error file format! Path:" + server.Url("/bad.json")},
        {"slower than the time-out", server.Url("/slow.json"), 0.2,
         "ReadFileWWW fail, FullPath=" + server.Url("/slow.json") + ", TimeOut=0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorLog log;
        EXPECT_TRUE(JsonDataUtils::ReadFileWWW(c.url, c.fTimeOut).is_null());
        // Comparing the whole list means each failure gives exactly one line.
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.logged});
        // The abandoned load does not linger.
        EXPECT_EQ(engine::UrlLoader::PendingCount(), 0u);
    }
}

// The read without waiting gives, from a later poll, what the waiting read gives, with the same log
// lines; it returns before anything is read, files included.
TEST(JsonDataUtils, ReadFileWWWAsyncDeliversWhatTheWaitingReadGivesFromALaterPoll) {
    testsupport::TempDir dir;
    WriteFile(dir.File("a.json"), R"({"from": "file"})");
    JsonServer server;
    struct Case {
        const char* name;
        std::string url;
        double fTimeOut;
    };
    const Case cases[] = {
        {"file", JsonDataUtils::GetWWWPath(dir.File("a.json")), JsonDataUtils::WWW_TIME_OUT_SECONDS},
        {"web address", server.Url("/data.json"), JsonDataUtils::WWW_TIME_OUT_SECONDS},
        {"missing file", "file://" + dir.File("none.json"), JsonDataUtils::WWW_TIME_OUT_SECONDS},
        {"not found on the server", server.Url("/missing.json"), JsonDataUtils::WWW_TIME_OUT_SECONDS},
        {"not json", server.Url("/bad.json"), JsonDataUtils::WWW_TIME_OUT_SECONDS},
        {"slower than the time-out", server.Url("/slow.json"), 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json expected;
        std::vector<std::string> expectedLog;
        {
            // The inner scope ends this log before the next one starts, so the lines of the two
            // reads are kept apart.
            ErrorLog log;
            expected = JsonDataUtils::ReadFileWWW(c.url, c.fTimeOut);
            expectedLog = log.Texts();
        }
        ErrorLog log;
        int nCalls = 0;
        // A start value that no case delivers. Null would not do, because it is the proper result
        // of a failed read.
        json got = "not read";
        std::shared_ptr<engine::UrlLoader> loader = JsonDataUtils::ReadFileWWWAsync(
            c.url,
            [&](const json& document) {
                ++nCalls;
                got = document;
            },
            c.fTimeOut);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(nCalls, 0) << "read inside the call";
        // The load is registered but not yet delivered, even for a local file.
        EXPECT_EQ(engine::UrlLoader::PendingCount(), 1u);
        // Bounds the wait, so a callback that never comes fails the test and does not hang it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (nCalls == 0 && std::chrono::steady_clock::now() < deadline) {
            // The callback is delivered from this call, so without polling the loop would run to
            // its deadline.
            engine::UrlLoader::PollAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more poll after delivery, to catch a callback that would run a second time.
        engine::UrlLoader::PollAll();
        EXPECT_EQ(nCalls, 1);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(log.Texts(), expectedLog);
        EXPECT_EQ(engine::UrlLoader::PendingCount(), 0u);
    }
}
