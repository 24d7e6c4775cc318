// Shared pieces of the flow tests: the board fixture with the recording service doubles (ads,
// leaderboard, Java bridge) in place, the share policy on a fixed clock, and small helpers that
// read what the player would see.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Config.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/TestAdClient.h"
#include "engine/services/TestJavaBridge.h"
#include "engine/services/TestLeaderboardClient.h"
#include "game/app/AppConst.h"
#include "game/app/GlobalData.h"
#include "game/board/BoardTestSupport.h"
#include "game/platform/AdmobPlug.h"
#include "game/platform/PopShareCondition.h"
#include "game/platform/ScoreRank.h"

namespace flowtest {

// The texts of the bridge calls named `method`, each as its string arguments in order.
inline std::vector<std::vector<std::string>> BridgeCalls(const engine::TestJavaBridge& bridge,
                                                         const std::string& method) {
    std::vector<std::vector<std::string>> calls;
    for (const auto& record : bridge.RecordsOf("Call")) {
        if (record.strName != method) continue;
        std::vector<std::string> args;
        for (const auto& a : record.args)
            if (const auto* s = std::get_if<std::string>(&a)) args.push_back(*s);
        calls.push_back(args);
    }
    return calls;
}

// Interstitials shown so far on the test ad client.
inline std::size_t AdsShown(const engine::TestAdClient& client) {
    std::size_t n = 0;
    for (const auto& c : client.GetCalls())
        if (c.size() > 5 && c.compare(c.size() - 5, 5, ".Show") == 0 && c.rfind("Interstitial", 0) == 0) ++n;
    return n;
}

// The board fixture with every service the end of a round talks to replaced by its recording
// double, the leaderboard signed in, and the share policy out of review mode on a fixed day.
class FlowBoardFixture : public boardtest::BoardFixture {
protected:
    static constexpr const char* TODAY = "2026-03-07";

    void SetUp() override {
        engine::ServiceClients::SetAdClient(m_ads);
        engine::ServiceClients::SetLeaderboardClient(m_ranks);
        engine::ServiceClients::SetJavaBridge(m_bridge);
        BoardFixture::SetUp();
        engine::EngineLog::SetEchoToStderr(false);
        engine::Config::Load();
        engine::Config::Set("ServerConfigUrl", "");
        for (int n = 3; n <= 8; ++n)
            engine::Config::Set("GPGSIds.leaderboard_" + std::to_string(n) + "__" + std::to_string(n),
                                "board-" + std::to_string(n));
        AppConst::IsUseOfficialUrl = false;
        ScoreRank::Instance().Init();
        m_ranks->CompleteAuthentication(true);
        GlobalData::bSuccess = false;
        GlobalData::Score = -1;
        std::filesystem::remove(AppConst::ScreenShotPath());
        SetSharePolicy(false);
    }

    void TearDown() override {
        engine::Time::SetTimeScale(1);
        BoardFixture::TearDown();
        engine::ServiceClients::Reset();
    }

    // Stores a record under which the next lost round does (or does not) invite the player, and
    // has the policy read it.
    void SetSharePolicy(bool bInviteAtNextLoss) {
        auto& policy = PopShareCondition::Instance();
        policy.SetClock([] { return LocalDateTime::Parse(std::string(TODAY) + " 12:00:00").value_or(LocalDateTime{}); });
        policy.ApplyServerConfig("TilvanaServerConfigBegin{IsTilvanaInReview=false}TilvanaServerConfigEnd");
        engine::PlayerPrefs::DeleteAll();
        engine::PlayerPrefs::SetString(PopShareCondition::KeyTodayTime, TODAY);
        engine::PlayerPrefs::SetInt(PopShareCondition::KeyTodayFailedCount, bInviteAtNextLoss ? 3 : 0);
        engine::PlayerPrefs::Save();
        policy.LoadRecord();
    }

    // Starts the interstitial schedule if needed and has an interstitial loaded: the game clock runs
    // quickly (no round is running meanwhile) until one is requested, and the client reports it.
    void MakeAdReady() {
        AdmobPlug* plug = AdmobPlug::Instance();
        Step();
        if (!plug->IsStarted()) plug->StartRequestAD();
        engine::Time::SetTimeScale(30);
        const float end = engine::Time::GetTime() + 40;
        while (plug->GetInterstitialState() != AD_STATE::LOADING && engine::Time::GetTime() < end) Step();
        engine::Time::SetTimeScale(1);
        ASSERT_NE(m_ads->LastInterstitial(), nullptr);
        m_ads->LastInterstitial()->RaiseLoaded();
        ASSERT_EQ(plug->GetInterstitialState(), AD_STATE::LOAD_FINISH);
    }

    // The top row of TopRowTurned dragged one cell to the right: the winning release.
    void WinningDrag() { DragLine(CellCentre(N() - 1, 0), {w(), 0}); }

    // Runs the countdown out quickly; the time scale is back at 1 in the frame the round ended.
    void RunOutOfTime() {
        engine::Time::SetTimeScale(20);
        for (int i = 0; i < 3000 && m_board->IsPlaying(); ++i) Step();
        engine::Time::SetTimeScale(1);
    }

    template <class T>
    T* Dialog() {
        return VarnelUI::UIManager::Instance().GetDialog<T>();
    }

    // Steps single frames until `done` holds (at most `seconds` of game clock); the game clock then.
    template <class F>
    float StepUntil(F done, float seconds) {
        const float end = engine::Time::GetTime() + seconds;
        while (!done() && engine::Time::GetTime() < end) Step();
        return engine::Time::GetTime();
    }

    std::shared_ptr<engine::TestAdClient> m_ads = std::make_shared<engine::TestAdClient>();
    std::shared_ptr<engine::TestLeaderboardClient> m_ranks = std::make_shared<engine::TestLeaderboardClient>();
    std::shared_ptr<engine::TestJavaBridge> m_bridge = std::make_shared<engine::TestJavaBridge>();
};

}  // namespace flowtest
