/*
 * Drives deferred actions and timeouts through hand-made frames of a headless engine and checks
 * when they fire. Each test queues lambdas on the one DelayInvoke component, steps the engine,
 * then reads what the lambdas wrote into locals captured by reference. The order matters: a
 * request made inside a frame and one made between frames are merged at different moments, so
 * their target frames differ by one. The timeout test at the end needs no component, just the
 * passing of engine time.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "game/core/DelayInvoke.h"
#include "game/core/TimeOut.h"
#include "support/HeadlessFixture.h"

using namespace engine;

namespace {

// Requests a next-frame action from inside its own OnFrame, as a game component would.
class Requester : public Component {
public:
    int m_nRequestFrame = -1;
    int m_nRunFrame = -1;
    bool m_bAsked = false;
    void OnFrame() override {
        // Asking once keeps both frame numbers tied to a single request; later frames would
        // overwrite them.
        if (m_bAsked) return;
        m_bAsked = true;
        m_nRequestFrame = Time::GetFrameCount();
        DelayInvoke::Instance()->InvokeNextFrame([this] { m_nRunFrame = Time::GetFrameCount(); });
    }
};
TILVANA_REGISTER_CLASS(Requester, void, [](ClassBuilder<Requester>&) {});

class DelayInvokeTest : public testsupport::HeadlessFixture {};

}  // namespace

TEST_F(DelayInvokeTest, FirstAccessCreatesANamedPersistentNodeOnce) {
    std::vector<std::string> logs;
    // The subscription has to exist before the first Instance() call, because creating the
    // singleton is what logs the message.
    int id = EngineLog::Subscribe([&](const std::string& t, const std::string&, LogType) { logs.push_back(t); });
    DelayInvoke* first = DelayInvoke::Instance();
    DelayInvoke* second = DelayInvoke::Instance();
    EngineLog::Unsubscribe(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetNode()->GetName(), "DelayInvoke");
    EXPECT_TRUE(GetScene().IsKeptAcrossScenes(first->GetNode()));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], "Create DelayInvoke Singleton");
    // A second component of the class removes itself.
    Node* other = Node::Create("other");
    other->AddComponent<DelayInvoke>();
    Step();
    EXPECT_EQ(other->GetComponent<DelayInvoke>(), nullptr);
    EXPECT_EQ(DelayInvoke::Instance(), first);
}

TEST_F(DelayInvokeTest, FrameActionsRunInTheRightFrame) {
    auto* requester = Node::Create("r")->AddComponent<Requester>();
    DelayInvoke::Instance();
    Step(3);
    EXPECT_EQ(requester->m_nRunFrame, requester->m_nRequestFrame + 1);

    struct Case {
        int frames;
        int expectedDelay;
    };
    for (Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{3, 3}}) {
        int requestedAt = Time::GetFrameCount();  // between frames: merged at the end of the next one
        int ranAt = -1;
        DelayInvoke::Instance()->InvokeDelayFrames(c.frames, [&] { ranAt = Time::GetFrameCount(); });
        Step(6);
        // A request made after frame 10 is merged at the end of frame 11, so a delay of 3 runs in
        // frame 14, which is 10 + 1 + 3. Delays of 0 and -5 are treated as 1 and run in frame 12.
        // Six steps cover the longest case while ranAt is still alive.
        EXPECT_EQ(ranAt, requestedAt + 1 + c.expectedDelay) << c.frames;
    }
}

TEST_F(DelayInvokeTest, ConditionTimeAndFailingActions) {
    auto* delay = DelayInvoke::Instance();
    int ran = 0;
    delay->InvokeDelayUntil([] { return true; }, [&] { ++ran; });
    EXPECT_EQ(ran, 1);  // already true: ran inside the call
    delay->InvokeDelayUntil(nullptr, [&] { ++ran; });
    EXPECT_EQ(ran, 2);
    bool flag = false;
    delay->InvokeDelayUntil([&] { return flag; }, [&] { ++ran; });
    Step(3);
    EXPECT_EQ(ran, 2);
    flag = true;
    Step();
    EXPECT_EQ(ran, 3);

    bool timed = false;
    delay->InvokeDelayTime(20, [&] { timed = true; });
    Step(2);
    EXPECT_FALSE(timed);
    // The delay is in milliseconds of real time, so the test has to sleep past 20 ms; stepping two
    // quick frames is not enough.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Step();
    EXPECT_TRUE(timed);

    int throws = 0, after = 0;
    EngineLog::SetEchoToStderr(false);
    delay->InvokeNextFrame([&] {
        ++throws;
        throw std::runtime_error("boom");
    });
    delay->InvokeNextFrame([&] { ++after; });
    // Several frames are stepped so that a retry of the throwing action would show up as a second
    // throw.
    Step(4);
    EngineLog::SetEchoToStderr(true);
    EXPECT_EQ(throws, 1);             // logged and dropped
    EXPECT_EQ(after, 1);              // the others still run
    delay->InvokeNextFrame(nullptr);  // ignored
    EXPECT_EQ(delay->PendingCount(), 0u);
}

TEST_F(DelayInvokeTest, TimeOutWithAndWithoutAutoRestart) {
    TimeOut fixed(false), autoRestart(true);
    fixed.Start();
    autoRestart.Start();
    // Stops just short of the limit, at about 0.092 s; the next 0.05 s bring it to about 0.142 s,
    // past 0.1 s.
    StepSeconds(0.1f - 1.0f / 120);
    EXPECT_FALSE(fixed.IsTimeOut(0.1f));
    StepSeconds(0.05f);
    EXPECT_TRUE(fixed.IsTimeOut(0.1f));
    EXPECT_TRUE(fixed.IsTimeOut(0.1f));  // stays true until Start
    EXPECT_TRUE(autoRestart.IsTimeOut(0.1f));
    EXPECT_FALSE(autoRestart.IsTimeOut(0.1f));  // the true answer restarted it
    fixed.Start();
    EXPECT_FALSE(fixed.IsTimeOut(0.1f));
}
