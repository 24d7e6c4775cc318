#include <gtest/gtest.h>

#include "engine/anim/Sequence.h"
#include "engine/anim/Tween.h"
#include "engine/core/Time.h"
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
