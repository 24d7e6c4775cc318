// Loads against a local HTTP server that the tests start on 127.0.0.1, files in a temporary
// folder, and addresses that must fail.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/net/UrlLoader.h"
#include "engine/platform/Platform.h"
#include "support/LocalHttpServer.h"
#include "support/OwnProcess.h"
#include "support/TempDir.h"

using engine::UrlLoader;
using engine::UrlLoadOptions;

namespace {

// The 1000 bytes count from 0 to 255 over and over and end at 999 % 256 = 231. They begin with a
// zero byte and include values above 127, so code that treated the body as a C string would come
// back with nothing.
std::string BinaryBody() {
    std::string body;
    for (int i = 0; i < 1000; ++i) body.push_back(static_cast<char>(i % 256));
    return body;
}

// A local server with a few fixed routes, listening on a free port until destroyed.
class LocalServer : public testsupport::LocalHttpServer {
public:
    LocalServer() {
        // One request per connection, so that stopping never waits on an idle kept-alive one.
        m_server.set_keep_alive_max_count(1);
        m_server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello, loader", "text/plain");
        });
        m_server.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(BinaryBody(), "application/octet-stream");
        });
        // The parentheses capture the digits: matches[0] is the whole path and matches[1] the
        // number alone, so /echo/3 answers "echo 3".
        m_server.Get("/echo/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("echo " + req.matches[1].str(), "text/plain");
        });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        m_server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server fault", "text/plain");
        });
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the answer back until the test ends (bounded, so the server always stops).
            for (int i = 0; i < 1000 && !m_bStopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        m_server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(64 * 1024, 'x'), "text/plain");
        });
        // No length announced: the cap has to be enforced while the body arrives.
        m_server.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            // The provider is called again with the number of bytes sent so far. Each call adds
            // 4096 bytes, so after 16 parts the offset is 65536 and the next call ends the body.
            // Passing on the result of write lets a client that hangs up at its cap end the
            // sending too.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 64 * 1024) {
                    sink.done();
                    return true;
                }
                std::string part(4096, 'y');
                return sink.write(part.data(), part.size());
            });
        });
        // This redirect leaves HTTP for a local file. A loader that followed it would let a server
        // choose which file on the machine gets read.
        m_server.Get("/to-file",
                     [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
        // The target is a bare path, so the loader has to resolve it against the address of the
        // first request.
        m_server.Get("/to-text", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
        m_server.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent"), "text/plain");
        });
        // Starting comes last, so that no request can arrive before its route is registered.
        Start();
    }
};

// Polls as a frame loop would, with a generous bound so that a fault ends the test instead of
// hanging it.
bool PollUntilDone(const std::shared_ptr<UrlLoader>& loader) {
    // The steady clock is used because a change of the system time would otherwise stretch or cut
    // the 30 seconds.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!loader->IsDone() && std::chrono::steady_clock::now() < until) {
        UrlLoader::PollAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The state is asked for again instead of returning true: when time runs out the result is
    // false, and the caller's ASSERT_TRUE stops the test before it reads a result that is not
    // there.
    return loader->IsDone();
}

// A search that may start only at position 0 can match nowhere else, so the rest of the text is
// not scanned. An empty prefix matches any text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Loads are tracked for the whole process and not per test, so the fixture has to leave none
// behind for the next test.
class UrlLoaderTest : public ::testing::Test {
protected:
    // Only the echo is turned off. Subscribers still get each entry, which the test with the
    // throwing callback relies on.
    void SetUp() override { engine::EngineLog::SetEchoToStderr(false); }
    void TearDown() override {
        // A test stopped by a failed ASSERT can leave loads in flight. Their callbacks hold
        // references to locals of the test body, which are gone by now, so such loads must be
        // ended here and not completed by a later test's poll.
        UrlLoader::CancelAll();
        EXPECT_EQ(UrlLoader::PendingCount(), 0u);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// HTTP

TEST_F(UrlLoaderTest, HttpTextAndBytesArriveThroughPollAllOnly) {
    LocalServer server;
    auto loader = UrlLoader::Load(server.Url("/text"));
    int calls = 0;
    std::thread::id callbackThread;
    loader->OnComplete([&](UrlLoader& done) {
        ++calls;
        callbackThread = std::this_thread::get_id();
        EXPECT_EQ(&done, loader.get());
        EXPECT_TRUE(done.IsDone());
    });
    // This cannot race with a quick answer from the server: even a finished transfer counts as
    // done only once PollAll has delivered it.
    EXPECT_FALSE(loader->IsDone());
    EXPECT_EQ(UrlLoader::PendingCount(), 1u);

    ASSERT_TRUE(PollUntilDone(loader));
    EXPECT_EQ(loader->GetError(), "");
    EXPECT_EQ(loader->GetStatusCode(), 200);
    EXPECT_EQ(loader->GetText(), "hello, loader");
    EXPECT_EQ(loader->GetUrl(), server.Url("/text"));
    EXPECT_EQ(calls, 1);
    // The callback has to run on the thread that calls PollAll, so that game code in it needs no
    // locking against the frame loop.
    EXPECT_EQ(callbackThread, std::this_thread::get_id());

    for (int i = 0; i < 5; ++i) UrlLoader::PollAll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(UrlLoader::PendingCount(), 0u);

    auto binary = UrlLoader::Load(server.Url("/bytes"));
    ASSERT_TRUE(PollUntilDone(binary));
    std::string expected = BinaryBody();
    // The sizes must match before the contents are compared, because std::equal is given no end
    // for the second range and would read past a shorter one.
    ASSERT_EQ(binary->GetBytes().size(), expected.size());
    // Where char is signed, a byte such as 200 would turn into -56 and differ from the uint8_t
    // value 200, hence the cast.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), binary->GetBytes().begin(),
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
}

// The HTTP library is loaded by the first transfer of a process, not at its start.
TEST_F(UrlLoaderTest, CurlIsLoadedWithTheFirstTransfer) {
    // A library loaded by an earlier test would still be there, so the first check means something
    // only in a process that has made no transfer yet.
    if (!testsupport::InOwnProcess()) return;
    auto loaded = [] { return testsupport::LibraryIsLoaded("libcurl.so.4"); };
    EXPECT_FALSE(loaded());
    LocalServer server;
    auto loader = UrlLoader::Load(server.Url("/text"));
    ASSERT_TRUE(PollUntilDone(loader));
    EXPECT_EQ(loader->GetText(), "hello, loader");
    EXPECT_TRUE(loaded());
}

// The user agent is the one the game names in its identity; without one the request names none.
TEST_F(UrlLoaderTest, RequestsCarryTheUserAgentOfTheIdentity) {
    LocalServer server;
    // The identity belongs to the whole process, so it is kept here and put back at the end for
    // the tests that follow.
    const engine::AppIdentity before = engine::Platform::GetIdentity();
    engine::Platform::SetIdentity({"Org", "App", "App/2.5"});
    auto named = UrlLoader::Load(server.Url("/agent"));
    ASSERT_TRUE(PollUntilDone(named));
    EXPECT_EQ(named->GetText(), "App/2.5");
    engine::Platform::SetIdentity({"Org", "App", ""});
    auto unnamed = UrlLoader::Load(server.Url("/agent"));
    ASSERT_TRUE(PollUntilDone(unnamed));
    // The route echoes the header's value, and httplib gives an empty string for a header that was
    // not sent.
    EXPECT_EQ(unnamed->GetText(), "");
    engine::Platform::SetIdentity(before);
}

TEST_F(UrlLoaderTest, ManyLoadsInFlightEachGetTheirOwnBody) {
    LocalServer server;
    // Five at once: the test server's listen backlog is small, and more would only wait on it.
    std::vector<std::shared_ptr<UrlLoader>> loaders;
    // All five are started before the first poll, so they overlap. The number in the path comes
    // back in the body, and a body handed to the wrong loader would show as the wrong digit.
    for (int i = 0; i < 5; ++i) loaders.push_back(UrlLoader::Load(server.Url("/echo/" + std::to_string(i))));
    // Waiting for the first loader also moves the others on, since PollAll serves them all; the
    // later waits may return at once.
    for (auto& loader : loaders) ASSERT_TRUE(PollUntilDone(loader));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(loaders[i]->GetError(), "");
        EXPECT_EQ(loaders[i]->GetText(), "echo " + std::to_string(i));
    }
}

TEST_F(UrlLoaderTest, RedirectWithinHttpIsFollowed) {
    LocalServer server;
    auto loader = UrlLoader::Load(server.Url("/to-text"));
    ASSERT_TRUE(PollUntilDone(loader));
    EXPECT_EQ(loader->GetError(), "");
    EXPECT_EQ(loader->GetText(), "hello, loader");
}

TEST_F(UrlLoaderTest, HttpFailuresEndWithAClearError) {
    LocalServer server;
    UrlLoadOptions shortTimeout;
    // The server holds /slow back for up to 10 seconds, so this limit runs out first. The value
    // also appears in the expected error text as "0.3 s".
    shortTimeout.timeoutSeconds = 0.3f;
    UrlLoadOptions smallCap;
    // Both big routes send 65536 bytes, 64 times this cap.
    smallCap.maxBytes = 1024;
    const std::string refused = "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort()) + "/text";
    // Two values loosen a row: a negative status means the status is not compared, and an empty
    // errorStart accepts any wording, though some error is still required.
    struct Case {
        const char* name;
        std::string url;
        UrlLoadOptions options;
        std::string errorStart;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"not found", server.Url("/missing"), {}, "HTTP 404", 404, "not here"},
        {"server error", server.Url("/broken"), {}, "HTTP 500", 500, "server fault"},
        {"slow vs short time-out", server.Url("/slow"), shortTimeout, "Timed out after 0.3 s", 0, ""},
        {"announced body over cap", server.Url("/big"), smallCap, "Size cap exceeded", -1, ""},
        {"streamed body over cap", server.Url("/big-chunked"), smallCap, "Size cap exceeded", -1, ""},
        {"connection refused", refused, {}, "Cannot connect", 0, ""},
        {"redirect to a file", server.Url("/to-file"), {}, "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = UrlLoader::Load(c.url, c.options);
        bool bCalled = false;
        loader->OnComplete([&](UrlLoader&) { bCalled = true; });
        ASSERT_TRUE(PollUntilDone(loader));
        // A failed load has to call back as well, or code waiting for its result would wait
        // forever.
        EXPECT_TRUE(bCalled);
        EXPECT_FALSE(loader->GetError().empty());
        EXPECT_TRUE(StartsWith(loader->GetError(), c.errorStart)) << loader->GetError();
        if (c.status >= 0) {
            EXPECT_EQ(loader->GetStatusCode(), c.status);
        }
        // An HTTP error keeps the body the server sent with it. The other failures must leave no
        // text at all, not even the part that arrived before the cap was passed.
        EXPECT_EQ(loader->GetText(), c.body);
    }
}

TEST_F(UrlLoaderTest, DefaultOptionsAllowOrdinaryPages) {
    LocalServer server;
    auto loader = UrlLoader::Load(server.Url("/big"));
    ASSERT_TRUE(PollUntilDone(loader));
    EXPECT_EQ(loader->GetError(), "");
    // The same route fails under the 1024 byte cap of the failure test, so this shows that the
    // default cap is at least 65536 bytes.
    EXPECT_EQ(loader->GetBytes().size(), 64u * 1024u);
}

// ---------------------------------------------------------------------------------------------
// Other schemes and files

TEST_F(UrlLoaderTest, AddressesWithoutAWayEndWithAnErrorAtTheNextPoll) {
    struct Case {
        std::string url;
        std::string errorPart;
    };
    // The jar address appears in both cases because schemes are matched without regard to case;
    // otherwise the second would be reported as unsupported.
    const Case cases[] = {
        {"", "Empty URL"},
        {"jar:file:///data/app/base.apk!/assets/level.json", "not available on the desktop"},
        {"JAR:FILE:///data/app/base.apk!/assets/level.json", "not available on the desktop"},
        {"ftp://127.0.0.1/file.txt", "Unsupported URL scheme"},
        {"/plain/path/without/scheme.txt", "Unsupported URL scheme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto loader = UrlLoader::Load(c.url);
        int calls = 0;
        loader->OnComplete([&](UrlLoader&) { ++calls; });
        // These errors need no transfer to be found, yet Load must not report them itself: the
        // caller gets the loader back first and can still attach a callback.
        EXPECT_FALSE(loader->IsDone());
        EXPECT_EQ(calls, 0);
        // A single poll has to be enough, as there is no network to wait for.
        UrlLoader::PollAll();
        EXPECT_TRUE(loader->IsDone());
        EXPECT_EQ(calls, 1);
        EXPECT_NE(loader->GetError().find(c.errorPart), std::string::npos) << loader->GetError();
        EXPECT_TRUE(loader->GetBytes().empty());
    }
}

TEST_F(UrlLoaderTest, FileAddressesReadFromDisk) {
    testsupport::TempDir dir;
    // The string starts with the three bytes of the UTF-8 byte order mark, making 13 bytes with
    // the ten of the text. A hex escape takes in all hex digits that follow, so the text after
    // \xBF must not begin with a digit or a letter from a to f.
    const std::string withBom = "\xEF\xBB\xBFplain text";
    testsupport::WriteFile(dir.File("a.txt"), withBom);
    std::filesystem::create_directories(dir.Path() + "/with space");
    testsupport::WriteFile(dir.Path() + "/with space/b.txt", "spaced");

    auto loader = UrlLoader::Load("file://" + dir.File("a.txt"));
    EXPECT_FALSE(loader->IsDone());
    UrlLoader::PollAll();
    ASSERT_TRUE(loader->IsDone());
    EXPECT_EQ(loader->GetError(), "");
    // Files have no HTTP status, so success shows as an empty error and not as a status of 200.
    EXPECT_EQ(loader->GetStatusCode(), 0);
    EXPECT_EQ(loader->GetBytes().size(), withBom.size());  // bytes as stored
    EXPECT_EQ(loader->GetText(), "plain text");            // text without the mark

    struct Case {
        std::string url;
        std::string text;
    };
    // The rows cover a host of localhost, a space written as it is and a space written as %20. The
    // last two name the same file.
    const Case cases[] = {
        {"file://localhost" + dir.File("a.txt"), "plain text"},
        {"file://" + dir.Path() + "/with space/b.txt", "spaced"},
        {"file://" + dir.Path() + "/with%20space/b.txt", "spaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto other = UrlLoader::Load(c.url);
        UrlLoader::PollAll();
        ASSERT_TRUE(other->IsDone());
        EXPECT_EQ(other->GetError(), "");
        EXPECT_EQ(other->GetText(), c.text);
    }
}

TEST_F(UrlLoaderTest, FileFailuresEndWithAClearError) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("big.txt"), std::string(5000, 'z'));
    UrlLoadOptions smallCap;
    // The file holds 5000 bytes, 904 more than this.
    smallCap.maxBytes = 4096;
    // Only regular files are read: a FIFO with no writer would hold the frame for good, a device
    // never ends.
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The link has to be judged by what it points to. Looking at the link alone would not tell
    // that reading it blocks.
    std::filesystem::create_symlink(fifo, dir.File("link-to-fifo"));
    struct Case {
        std::string url;
        UrlLoadOptions options;
        std::string errorStart;
    };
    const Case cases[] = {
        {"file://" + dir.File("missing.json"), {}, "File not found"},     {"file://" + dir.Path(), {}, "Not a file"},
        {"file://" + dir.File("big.txt"), smallCap, "Size cap exceeded"}, {"file://" + fifo, {}, "Not a file"},
        {"file://" + dir.File("link-to-fifo"), {}, "Not a file"},         {"file:///dev/zero", {}, "Not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto loader = UrlLoader::Load(c.url, c.options);
        UrlLoader::PollAll();
        ASSERT_TRUE(loader->IsDone());
        EXPECT_TRUE(StartsWith(loader->GetError(), c.errorStart)) << loader->GetError();
        EXPECT_TRUE(loader->GetBytes().empty());
    }
    // Exactly at the cap is allowed.
    smallCap.maxBytes = 5000;
    auto atCap = UrlLoader::Load("file://" + dir.File("big.txt"), smallCap);
    UrlLoader::PollAll();
    EXPECT_EQ(atCap->GetError(), "");
    EXPECT_EQ(atCap->GetBytes().size(), 5000u);
}

// ---------------------------------------------------------------------------------------------
// Callbacks, lifetime and cancelling

TEST_F(UrlLoaderTest, CallbackAddedWhenDoneRunsAtTheNextPoll) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("a.txt"), "a");
    auto loader = UrlLoader::Load("file://" + dir.File("a.txt"));
    UrlLoader::PollAll();
    ASSERT_TRUE(loader->IsDone());
    int calls = 0;
    loader->OnComplete([&](UrlLoader&) { ++calls; });
    // OnComplete must not call back from inside itself even when the result is already there;
    // callers can count on the callback running in a poll.
    EXPECT_EQ(calls, 0);
    UrlLoader::PollAll();
    EXPECT_EQ(calls, 1);
    // The extra poll shows that a callback added late is dropped after its one run.
    UrlLoader::PollAll();
    EXPECT_EQ(calls, 1);
}

TEST_F(UrlLoaderTest, DroppedLoaderStillCompletesAndCallsBack) {
    LocalServer server;
    std::string text;
    bool bCalled = false;
    {
        // This is the test's only reference, and it goes at the end of the block while the request
        // is under way. The pending load has to keep the loader alive by itself.
        auto loader = UrlLoader::Load(server.Url("/text"));
        loader->OnComplete([&](UrlLoader& done) {
            bCalled = true;
            // The text is copied out here because the test has no pointer left to ask the loader
            // afterwards.
            text = done.GetText();
        });
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // PollUntilDone needs a loader to ask, so this loop waits for the flag set by the callback
    // instead.
    while (!bCalled && std::chrono::steady_clock::now() < until) {
        UrlLoader::PollAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(bCalled);
    EXPECT_EQ(text, "hello, loader");
}

TEST_F(UrlLoaderTest, ThrowingCallbackIsLoggedAndOthersStillRun) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("a.txt"), "a");
    std::vector<std::string> logged;
    int id = engine::EngineLog::Subscribe(
        [&](const std::string& text, const std::string&, engine::LogType) { logged.push_back(text); });
    auto first = UrlLoader::Load("file://" + dir.File("a.txt"));
    auto second = UrlLoader::Load("file://" + dir.File("a.txt"));
    // The throwing callback comes first on its loader, so both a later callback of the same loader
    // and one of another loader have to survive it. That makes the expected count 2.
    first->OnComplete([](UrlLoader&) { throw std::runtime_error("boom"); });
    int later = 0;
    first->OnComplete([&](UrlLoader&) { ++later; });
    second->OnComplete([&](UrlLoader&) { ++later; });
    UrlLoader::PollAll();
    // The subscriber refers to a local vector, so it is removed before the ASSERT below, which
    // could leave the test early.
    engine::EngineLog::Unsubscribe(id);
    EXPECT_EQ(later, 2);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("boom"), std::string::npos);
}

TEST_F(UrlLoaderTest, CallbackMayStartAndWaitForAnotherLoad) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("a.txt"), "first");
    testsupport::WriteFile(dir.File("b.txt"), "second");
    std::string nested;
    auto outer = UrlLoader::Load("file://" + dir.File("a.txt"));
    outer->OnComplete([&](UrlLoader&) {
        auto inner = UrlLoader::Load("file://" + dir.File("b.txt"));
        // This polls from inside a callback that PollAll is running, so PollAll must cope with
        // being entered again and with loads added meanwhile. The limit of 10 keeps a fault from
        // looping forever.
        for (int i = 0; i < 10 && !inner->IsDone(); ++i) UrlLoader::PollAll();
        nested = inner->GetText();
    });
    UrlLoader::PollAll();
    EXPECT_TRUE(outer->IsDone());
    EXPECT_EQ(nested, "second");
}

TEST_F(UrlLoaderTest, CancelEndsTheLoadWithoutCallingBack) {
    LocalServer server;
    auto slow = UrlLoader::Load(server.Url("/slow"));
    bool bCalled = false;
    slow->OnComplete([&](UrlLoader&) { bCalled = true; });
    // Twenty rounds of 2 ms give the request at least 40 ms to get under way, far below the 10
    // seconds for which the server may hold its answer.
    for (int i = 0; i < 20; ++i) {
        UrlLoader::PollAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(slow->IsDone());
    slow->Cancel();
    // Cancelling takes effect at once, with no poll in between.
    EXPECT_TRUE(slow->IsDone());
    EXPECT_TRUE(slow->IsCancelled());
    EXPECT_EQ(slow->GetError(), "Cancelled");
    EXPECT_EQ(UrlLoader::PendingCount(), 0u);
    for (int i = 0; i < 5; ++i) UrlLoader::PollAll();
    EXPECT_FALSE(bCalled);

    // A file load cancelled before its completion was delivered.
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("a.txt"), "a");
    auto file = UrlLoader::Load("file://" + dir.File("a.txt"));
    file->OnComplete([&](UrlLoader&) { bCalled = true; });
    // No poll has run since Load, so the completion is still undelivered and cancelling must drop
    // it along with its callback.
    file->Cancel();
    UrlLoader::PollAll();
    EXPECT_FALSE(bCalled);
    EXPECT_EQ(file->GetError(), "Cancelled");

    // Cancelling a finished load changes nothing.
    auto done = UrlLoader::Load("file://" + dir.File("a.txt"));
    UrlLoader::PollAll();
    // This load was delivered by the poll above, so the late Cancel must not overwrite its empty
    // error or clear its text.
    done->Cancel();
    EXPECT_EQ(done->GetError(), "");
    EXPECT_EQ(done->GetText(), "a");
}
