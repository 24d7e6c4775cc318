// The configuration page fetched from a server the test starts on 127.0.0.1: a block present,
// absent, odd values, an error status, a page far too big, the server down, a page too slow, and
// a decision taken while the page is still on its way.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/core/EngineLog.h"
#include "engine/net/UrlLoader.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Config.h"
#include "game/app/AppConst.h"
#include "game/platform/PopShareCondition.h"
#include "support/HeadlessFixture.h"
#include "support/LocalHttpServer.h"

namespace {

// Both entries differ from the state the tests start in, review mode on and official address off,
// so applying this page always shows. The error, oversized and slow pages reuse it, which leaves
// status, size or delay as the only reason for it not to take effect.
const std::string BLOCK_OFF =
    "<html><body><!-- TilvanaServerConfigBegin {IsTilvanaInReview=false} {IsUseOfficialUrl=true} "
    "TilvanaServerConfigEnd --></body></html>";

// Serves one path for each kind of page. The routes are registered in the constructor and the
// server starts at its end, so no request can arrive before its route exists.
class ConfigServer : public testsupport::LocalHttpServer {
public:
    ConfigServer() {
        // Closes each connection after one request, so no server thread stays waiting for a
        // further request on it.
        m_server.set_keep_alive_max_count(1);
        m_server.Get("/block",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content(BLOCK_OFF, "text/html"); });
        // The entries are well formed but have no markers around them, so they must be ignored.
        m_server.Get("/noblock", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>{IsTilvanaInReview=false}{IsUseOfficialUrl=true}</html>", "text/html");
        });
        m_server.Get("/odd", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "TilvanaServerConfigBegin{IsTilvanaInReview=perhaps}{IsUseOfficialUrl=yes}"
                "TilvanaServerConfigEnd",
                "text/plain");
        });
        m_server.Get("/error", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(BLOCK_OFF, "text/html");
        });
        // The block stands before 3 MiB of spaces, so a fetch that cut the page at a limit and
        // used the part it had would be noticed.
        m_server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(BLOCK_OFF + std::string(3 * 1024 * 1024, ' '), "text/html");
        });
        // Sleeps up to 1000 times 10 ms, about ten seconds, but leaves the loop early once
        // m_bStopping is set. It then serves the valid block.
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 1000 && !m_bStopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(BLOCK_OFF, "text/html");
        });
        Start();
    }
};

// Runs a real fetch by stepping frames. AppConst::IsUseOfficialUrl is a static shared by the whole
// process, so it is reset both before and after each test.
class PopShareServerTest : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        engine::EngineLog::SetEchoToStderr(false);
        engine::PlayerPrefs::Open(DataDir() + "/prefs.sqlite");
        AppConst::IsUseOfficialUrl = false;
    }
    void TearDown() override {
        HeadlessFixture::TearDown();
        // Drops requests still pending, so that none carries over into the next test.
        engine::UrlLoader::CancelAll();
        engine::PlayerPrefs::Close();
        AppConst::IsUseOfficialUrl = false;
        engine::EngineLog::SetEchoToStderr(true);
    }

    // Starts the record and the fetch of `url`, and runs frames until the fetch has ended.
    bool LoadFrom(const std::string& url, float timeoutSeconds = 10) {
        // Address and timeout are set first because LoadRecord starts the fetch.
        engine::Config::SetJson({{"ServerConfigUrl", url}});
        m_condition.SetFetchTimeout(timeoutSeconds);
        m_condition.LoadRecord();
        return StepUntilFetched();
    }
    // Steps frames until the fetch ends, with 30 seconds of real time as the limit, well above the
    // 10 second fetch timeout. Returns false if the fetch is still running then. The short sleep
    // keeps the loop from spinning.
    bool StepUntilFetched() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_condition.IsFetchingServerConfig() && std::chrono::steady_clock::now() < until) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return !m_condition.IsFetchingServerConfig();
    }

    ConfigServer m_server;
    // The clock stands still at noon, so no time passes between the first start and any later
    // decision.
    PopShareCondition m_condition{[] { return LocalDateTime::Parse("2018-03-07 12:00").value(); }};
};

}  // namespace

TEST_F(PopShareServerTest, BlockOnThePageEndsReviewModeAndChoosesTheOfficialAddress) {
    ASSERT_TRUE(LoadFrom(m_server.Url("/block")));
    EXPECT_FALSE(m_condition.IsInReview());
    EXPECT_TRUE(AppConst::IsUseOfficialUrl);
}

TEST_F(PopShareServerTest, PagesThatMustChangeNothing) {
    struct Case {
        const char* name;
        std::string url;
        float timeout;
    };
    const Case cases[] = {
        {"no block on the page", m_server.Url("/noblock"), 10},
        {"error status with a block in its body", m_server.Url("/error"), 10},
        {"page far beyond the size cap", m_server.Url("/huge"), 10},
        {"server down", "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort()) + "/block", 10},
        {"server too slow", m_server.Url("/slow"), 0.3f},
        {"not a web address", "jar:file:///app.apk!/config.txt", 10},
    };
    for (const auto& c : cases) {
        // A new instance for each case, because review mode that has ended does not come back
        // within an instance and would spoil the cases after it.
        PopShareCondition condition([] { return LocalDateTime::Parse("2018-03-07 12:00").value(); });
        engine::Config::SetJson({{"ServerConfigUrl", c.url}});
        condition.SetFetchTimeout(c.timeout);
        condition.LoadRecord();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (condition.IsFetchingServerConfig() && std::chrono::steady_clock::now() < until) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Without this the checks below could pass simply because the page had not arrived yet.
        ASSERT_FALSE(condition.IsFetchingServerConfig()) << c.name;
        EXPECT_TRUE(condition.IsInReview()) << c.name;
        EXPECT_FALSE(AppConst::IsUseOfficialUrl) << c.name;
    }
}

TEST_F(PopShareServerTest, OddValuesKeepReviewModeAndTurnTheOfficialAddressOff) {
    // Starts from true so that switching off is visible: "yes" does not parse and turns the flag
    // off, while "perhaps" leaves review mode as it was.
    AppConst::IsUseOfficialUrl = true;
    ASSERT_TRUE(LoadFrom(m_server.Url("/odd")));
    EXPECT_TRUE(m_condition.IsInReview());
    EXPECT_FALSE(AppConst::IsUseOfficialUrl);
}

TEST_F(PopShareServerTest, ADecisionBeforeThePageArrivesIsTakenInReviewMode) {
    engine::Config::SetJson({{"ServerConfigUrl", m_server.Url("/slow")}});
    m_condition.LoadRecord();
    // Four losses meet the daily rule, but review mode also asks for ten in total and five hours
    // since the first start.
    for (int i = 0; i < 4; ++i) m_condition.RecordFailed();
    Step(3);
    ASSERT_TRUE(m_condition.IsFetchingServerConfig());
    EXPECT_FALSE(m_condition.CanPopShare()) << "four lost rounds are not enough in review mode";
    // Lets the waiting handler answer now instead of after its ten seconds.
    m_server.Release();
    ASSERT_TRUE(StepUntilFetched());
    EXPECT_FALSE(m_condition.IsInReview());
    // No further loss was recorded: the same four are enough once the page has ended review mode.
    EXPECT_TRUE(m_condition.CanPopShare());
}

TEST_F(PopShareServerTest, NoConfiguredAddressMeansNoFetch) {
    engine::Config::SetJson({{"ServerConfigUrl", ""}});
    m_condition.LoadRecord();
    EXPECT_FALSE(m_condition.IsFetchingServerConfig());
    // The flag above would also be false for a fetch that had already finished; this checks that
    // no request is waiting in the loader.
    EXPECT_EQ(engine::UrlLoader::PendingCount(), 0u);
    EXPECT_TRUE(m_condition.IsInReview());
}
