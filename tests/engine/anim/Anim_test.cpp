#include <gtest/gtest.h>

#include <limits>

#include "engine/anim/Sequence.h"
#include "engine/anim/Tween.h"
#include "engine/core/Time.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "support/HeadlessFixture.h"

using namespace engine;

namespace {
class Host : public Component {};
TILVANA_REGISTER_CLASS(Host, void, [](ClassBuilder<Host>&) {});

Sequence Steps(std::vector<std::string>& log, float seconds) {
    log.push_back("begin");
    co_await NextFrame();
    log.push_back("next-frame");
    co_await WaitSeconds(seconds);
    log.push_back("waited");
}

Sequence UntilFlag(bool& flag, int& after) {
    WaitUntil raised([&flag] { return flag; });
    co_await raised;
    ++after;
}

class AnimTest : public testsupport::HeadlessFixture {};
}  // namespace

TEST_F(AnimTest, SequenceRunsToFirstWaitThenResumesOnTheGameClock) {
    Node* node = Node::Create("host");
    auto* host = node->AddComponent<Host>();
    std::vector<std::string> log;
    StartSequence(host, Steps(log, 0.5f));
    ASSERT_EQ(log.size(), 1u);  // ran synchronously up to the first wait
    Step();
    ASSERT_EQ(log.size(), 2u);
    float started = Time::GetTime();
    while (log.size() < 3 && Time::GetTime() < started + 2) Step();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_GE(Time::GetTime() - started, 0.5f - 1e-4f);
    EXPECT_LT(Time::GetTime() - started, 0.5f + 1.0f / 60 + 1e-4f);
    EXPECT_EQ(SequenceScheduler::Count(), 0u);
}

TEST_F(AnimTest, SequenceEndsWithItsHost) {
    Node* node = Node::Create("host");
    auto* host = node->AddComponent<Host>();
    std::vector<std::string> log;
    StartSequence(host, Steps(log, 0.1f));
    Step();
    ASSERT_EQ(log.size(), 2u);
    Object::Destroy(node);
    Step(30);
    EXPECT_EQ(log.size(), 2u);  // the rest never runs
    EXPECT_EQ(SequenceScheduler::Count(), 0u);
}

TEST_F(AnimTest, WaitUntilChecksEveryFrame) {
    auto* host = Node::Create("host")->AddComponent<Host>();
    bool flag = false;
    int after = 0;
    StartSequence(host, UntilFlag(flag, after));
    Step(3);
    EXPECT_EQ(after, 0);
    flag = true;
    Step();
    EXPECT_EQ(after, 1);
}

TEST_F(AnimTest, TweenReachesTargetCallsBackAndStopsWhenTargetIsGone) {
    Node* node = Node::Create("n");
    auto* rect = node->AddComponent<RectTransform>();
    rect->SetAnchoredPosition({0, 0});
    int updates = 0, completes = 0;
    Tween::AnchorPos(rect, {100, 50}, 0.1f).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
    StepSeconds(0.2f);
    EXPECT_EQ(rect->GetAnchoredPosition(), (Vec2{100, 50}));
    EXPECT_EQ(completes, 1);
    EXPECT_GE(updates, 6);

    Node* other = Node::Create("o");
    auto* r2 = other->AddComponent<RectTransform>();
    int done2 = 0;
    Tween::SizeDelta(r2, {300, 300}, 0.5f).OnComplete([&] { ++done2; });
    Step(2);
    Object::Destroy(other);
    StepSeconds(1);
    EXPECT_EQ(done2, 0);
    EXPECT_EQ(Tween::Count(), 0u);
}

TEST(Ease, CurvesHitTheirEnds) {
    for (Ease e : {Ease::Linear, Ease::OutQuad, Ease::OutCubic, Ease::InOutSine, Ease::InCubic}) {
        EXPECT_NEAR(EaseValue(e, 0), 0, 1e-6);
        EXPECT_NEAR(EaseValue(e, 1), 1, 1e-6);
    }
    EXPECT_NEAR(EaseValue(Ease::OutQuad, 0.5f), 0.75f, 1e-6);
    EXPECT_NEAR(EaseValue(Ease::InCubic, 0.5f), 0.125f, 1e-6);
    EXPECT_NEAR(EaseValue(Ease::InOutSine, 0.5f), 0.5f, 1e-6);
}

namespace {
// What the last frame asked of the next one: unscaled seconds after its start until the next frame
// is due (infinity: nothing that time changes is waiting).
double NextFrameDue(Engine& engine) { return dynamic_cast<HeadlessBackend&>(engine.GetBackend()).GetNextFrameDue(); }
constexpr double NONE = std::numeric_limits<double>::infinity();
}  // namespace

// A still screen sleeps until the next frame something asked for: a delayed sequence its resume
// time (in game seconds, through the time scale), a frame-by-frame wait and a running tween the
// very next frame; nothing waiting asks for nothing.
TEST_F(AnimTest, AFrameAsksForTheNextOneWhenSequencesAndTweensWaitForTime) {
    Step();
    EXPECT_EQ(NextFrameDue(GetEngine()), NONE);
    auto* host = Node::Create("host")->AddComponent<Host>();
    std::vector<std::string> log;
    StartSequence(host, Steps(log, 0.5f));
    Step();  // resumed past NextFrame: now waits 0.5 s from this frame
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NEAR(NextFrameDue(GetEngine()), 0.5, 1e-4);
    Time::SetTimeScale(2);
    Step();
    EXPECT_NEAR(NextFrameDue(GetEngine()), (0.5 - 2.0 / 60) / 2, 1e-4);
    Time::SetTimeScale(0);  // a stopped game clock never gets there
    Step();
    EXPECT_EQ(NextFrameDue(GetEngine()), NONE);
    Time::SetTimeScale(1);
    host->GetNode()->SetActive(false);  // paused with its host
    Step();
    EXPECT_EQ(NextFrameDue(GetEngine()), NONE);
    host->GetNode()->SetActive(true);

    bool flag = false;
    int after = 0;
    StartSequence(host, UntilFlag(flag, after));
    Step();
    EXPECT_EQ(NextFrameDue(GetEngine()), 0) << "a condition is checked every frame";
    flag = true;
    StepSeconds(1);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(NextFrameDue(GetEngine()), NONE);

    auto* rect = Node::Create("n")->AddComponent<RectTransform>();
    Tween::AnchorPos(rect, {100, 50}, 0.2f);
    EXPECT_EQ(Time::TakeFrameDue(), 0) << "a tween asks for frames from its start";
    Step();
    EXPECT_EQ(NextFrameDue(GetEngine()), 0);
    StepSeconds(0.3f);
    EXPECT_EQ(NextFrameDue(GetEngine()), NONE);
}

// The earliest request wins; game seconds go through the time scale, unscaled ones do not; a
// request for a time already past is the next frame; taking the requests forgets them.
TEST_F(AnimTest, FrameRequestsKeepTheEarliestAndFollowTheTimeScale) {
    Time::TakeFrameDue();
    Time::RequestFrameIn(0.8f);
    Time::RequestFrameInUnscaled(0.6f);
    Time::RequestFrameIn(0.7f);
    EXPECT_NEAR(Time::TakeFrameDue(), 0.6, 1e-6);
    EXPECT_EQ(Time::TakeFrameDue(), NONE);
    Time::SetTimeScale(0.5f);
    Time::RequestFrameAt(Time::GetTime() + 0.25f);
    EXPECT_NEAR(Time::TakeFrameDue(), 0.5, 1e-6);
    Time::RequestFrameAt(Time::GetTime() - 1);
    EXPECT_EQ(Time::TakeFrameDue(), 0);
    Time::SetTimeScale(1);
}

// The seconds a still screen rested on purpose are not capped like a stall: the game clock (and
// the countdown that runs on it) keeps wall time across a rest, while a stall still moves it at
// most MAX_FRAME_TIME.
TEST_F(AnimTest, ARestIsNotCappedLikeAStall) {
    struct Case {
        float raw, rest, delta;
    };
    const Case cases[] = {{0.9f, 0.88f, 0.9f},
                          {0.9f, 0, Time::MAX_FRAME_TIME},
                          {2.0f, 0.5f, 0.5f + Time::MAX_FRAME_TIME},
                          {0.01f, 0.5f, 0.01f},
                          {-1, 0.2f, 0}};
    for (const Case& c : cases) {
        const float before = Time::GetTime();
        Time::Advance(c.raw, c.rest);
        EXPECT_NEAR(Time::GetDeltaTime(), c.delta, 1e-6) << c.raw << " s with a rest of " << c.rest;
        EXPECT_NEAR(Time::GetTime() - before, c.delta, 1e-5);
    }
}
