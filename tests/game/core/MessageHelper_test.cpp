/*
 * Exercises the process-wide message bus through its static calls: handlers are added under an
 * enum value, run by a broadcast whose argument types match theirs, and removed by passing an
 * equal handler. The fixture subscribes to the engine log, so refusals, exceptions and recursion
 * warnings are checked as captured lines. Listeners write their calls into a vector owned by the
 * test, which makes the order of calls visible. Handlers point at locals of a test while the bus
 * outlives it, so a test has to remove what it added before it ends.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/Object.h"
#include "game/core/MessageHelper.h"

using engine::LogType;
using engine::Object;

namespace {

// Each test uses keys of its own enumeration, so that the process-wide bus starts clean.
enum class OrderMsg { PING = 1 };
// DEBUG_INFO repeats a name from MessageName, which lets a test show that equal names in two
// enumerations do not share a key.
enum class KindMsg { DEBUG_INFO = 1, SECOND = 2 };
enum class OwnerMsg { GONE = 3 };
enum class RemoveMsg { DROP = 4 };
enum class ThrowMsg { BOOM = 5 };
enum class LoopMsg { AGAIN = 6 };
// Same name and number as OrderMsg::PING, so only the enumeration type can keep the two keys
// apart.
enum class OtherMsg { PING = 1 };
enum class SnapshotMsg { SNAP = 7 };
enum class ArgsMsg { FOUR = 8 };

// One captured log line; the second string that the log callback receives is not kept.
struct LogEntry {
    LogType type;
    std::string text;
};

class MessageHelperTest : public ::testing::Test {
protected:
    // Echo is off so that the errors provoked on purpose stay out of stderr. The callback captures
    // this, so the subscription must end before the fixture is destroyed; TearDown sees to that.
    void SetUp() override {
        engine::EngineLog::SetEchoToStderr(false);
        m_nSubscription =
            engine::EngineLog::Subscribe([this](const std::string& text, const std::string&, LogType type) {
                // Log() takes the same lock, so a line arriving on another thread cannot collide
                // with a read.
                std::lock_guard<std::mutex> guard(m_lock);
                m_listLog.push_back({type, text});
            });
    }
    void TearDown() override {
        engine::EngineLog::Unsubscribe(m_nSubscription);
        engine::EngineLog::SetEchoToStderr(true);
        // A test may leave objects destroyed but not flushed, as
        // RemoveTakesOutTheEqualHandlerAndCleansUp does with two listeners; flushing here keeps
        // them from lingering into the next test.
        Object::FlushDestroyed();
    }
    // Returns a copy made under the lock, so the caller can walk through it while new lines come
    // in.
    std::vector<LogEntry> Log() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_listLog;
    }
    // Filters the copy from Log() and keeps the order of arrival. It must not be called with
    // m_lock held, since Log() locks it and std::mutex is not recursive.
    std::vector<std::string> Texts(LogType type) {
        std::vector<std::string> texts;
        for (const auto& entry : Log())
            if (entry.type == type) texts.push_back(entry.text);
        return texts;
    }

    std::mutex m_lock;
    std::vector<LogEntry> m_listLog;
    // Ties SetUp to TearDown: the value from Subscribe is what Unsubscribe needs.
    int m_nSubscription = 0;
};

// Each method leaves a differently shaped entry, so the expected vectors show which overload ran:
// listener "a" writes "a" for no argument, "a:text" for a string and "a#7" for the number 7.
struct Listener : Object {
    explicit Listener(std::vector<std::string>* calls = nullptr, std::string name = "")
        : m_listCalls(calls), m_str(std::move(name)) {}
    void OnPing() { m_listCalls->push_back(m_str); }
    void OnText(std::string text) { m_listCalls->push_back(m_str + ":" + text); }
    void OnNumber(int n) { m_listCalls->push_back(m_str + "#" + std::to_string(n)); }
    // Not owned; it must be non-null and alive whenever one of the On methods runs.
    std::vector<std::string>* m_listCalls;
    std::string m_str;
};

// Never reset, so the exact count of 1 in the first test holds because no other test registers
// FreePing.
int g_nFreeCalls = 0;
void FreePing() { ++g_nFreeCalls; }

}  // namespace

TEST_F(MessageHelperTest, HandlersRunOnceEachInRegistrationOrder) {
    std::vector<std::string> calls;
    Listener a(&calls, "a"), b(&calls, "b");
    // b goes in before a, so the expected "b", "a" can come from the order of registration but not
    // from the order in which the listeners were declared.
    MessageHelper::AddListener(OrderMsg::PING, MessageHandler<>(&b, &Listener::OnPing));
    MessageHelper::AddListener(OrderMsg::PING, MessageHandler<>(&a, &Listener::OnPing));
    MessageHelper::AddListener(OrderMsg::PING, MessageHandler<>(&b, &Listener::OnPing));  // duplicate: refused
    MessageHelper::AddListener(OrderMsg::PING, MessageHandler<>(&FreePing));
    MessageHelper::Broadcast(OrderMsg::PING);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(g_nFreeCalls, 1);
    // Four adds leave three handlers: b, a and the free function, with the second b refused.
    EXPECT_EQ(MessageHelper::GetHandlerCount(OrderMsg::PING), 3u);

    // Values of another enumeration never reach these handlers.
    MessageHelper::Broadcast(OtherMsg::PING);
    EXPECT_EQ(calls.size(), 2u);

    // An absent handler is refused and creates no key.
    MessageHelper::AddListener(OtherMsg::PING, MessageHandler<>());
    EXPECT_FALSE(MessageHelper::HasMessage(OtherMsg::PING));
    // Neither the duplicate nor the absent handler logs anything; both are refused silently,
    // unlike a handler of the wrong kind.
    EXPECT_TRUE(Log().empty());

    // The handlers are built anew for removal, so they are found by equality of object and method.
    // Taking out the last one also removes the key.
    MessageHelper::RemoveListener(OrderMsg::PING, MessageHandler<>(&a, &Listener::OnPing));
    MessageHelper::RemoveListener(OrderMsg::PING, MessageHandler<>(&b, &Listener::OnPing));
    MessageHelper::RemoveListener(OrderMsg::PING, MessageHandler<>(&FreePing));
    EXPECT_FALSE(MessageHelper::HasMessage(OrderMsg::PING));
}

TEST_F(MessageHelperTest, SecondKindIsRefusedAndLogged) {
    std::vector<std::string> calls;
    Listener a(&calls, "a");
    // This key belongs to MessageName and is used by several tests here, so one that failed to
    // clean up would show at this point.
    ASSERT_FALSE(MessageHelper::HasMessage(MessageName::DEBUG_INFO));
    MessageHelper::AddListener(MessageName::DEBUG_INFO, MessageHandler<>(&a, &Listener::OnPing));
    // The first handler fixed the kind of this key as one without arguments, so the handler with a
    // string is refused.
    MessageHelper::AddListener(MessageName::DEBUG_INFO, MessageHandler<std::string>(&a, &Listener::OnText));
    // The number after the backtick is the count of arguments, and a handler without arguments has
    // no suffix. The counts 0 and 1 differ here, so the message needs no argument types.
    EXPECT_EQ(Texts(LogType::Exception),
              (std::vector<std::string>{"[MessageHelper] Pre-Adding listener for message-DEBUG_INFO failed, since type "
                                        "should be MessageHandler but you gave MessageHandler`1"}));
    // The refused add must leave the entry as it was, with the first handler in place.
    EXPECT_EQ(MessageHelper::GetHandlerCount(MessageName::DEBUG_INFO), 1u);
    MessageHelper::Broadcast(MessageName::DEBUG_INFO);
    MessageHelper::Broadcast(MessageName::DEBUG_INFO, std::string("text"));  // other kind: passed over
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));

    // Removing with the wrong kind is refused and logged; the handler stays.
    MessageHelper::RemoveListener(MessageName::DEBUG_INFO, MessageHandler<std::string>(&a, &Listener::OnText));
    EXPECT_EQ(Texts(LogType::Exception).back(),
              "[MessageHelper] Pre-Removing listener for message-DEBUG_INFO failed, since supported type is "
              "MessageHandler but you try to remove type MessageHandler`1!");
    EXPECT_EQ(MessageHelper::GetHandlerCount(MessageName::DEBUG_INFO), 1u);
    // With the right kind the same call succeeds and, as this was the last handler, frees the key
    // for the tests that follow.
    MessageHelper::RemoveListener(MessageName::DEBUG_INFO, MessageHandler<>(&a, &Listener::OnPing));
    EXPECT_FALSE(MessageHelper::HasMessage(MessageName::DEBUG_INFO));
}

TEST_F(MessageHelperTest, KindsWithTheSameCountAreToldApartByTheirTypes) {
    std::vector<std::string> calls;
    Listener a(&calls, "a");
    MessageHelper::AddListener(KindMsg::SECOND, MessageHandler<int>(&a, &Listener::OnNumber));
    MessageHelper::AddListener(KindMsg::SECOND, MessageHandler<std::string>(&a, &Listener::OnText));
    // Both kinds take one argument, so "MessageHandler`1" alone would read the same on both sides;
    // the types are added in brackets to tell them apart.
    EXPECT_EQ(Texts(LogType::Exception),
              (std::vector<std::string>{"[MessageHelper] Pre-Adding listener for message-SECOND failed, since type "
                                        "should be MessageHandler`1[int] but you gave MessageHandler`1[std::string]"}));
    MessageHelper::Broadcast(KindMsg::SECOND, 7);
    MessageHelper::Broadcast(KindMsg::SECOND, 7L);  // a long is another kind
    EXPECT_EQ(calls, (std::vector<std::string>{"a#7"}));

    // A value without a name is shown by its number.
    MessageHelper::AddListener(static_cast<KindMsg>(40), MessageHandler<int>(&a, &Listener::OnNumber));
    MessageHelper::AddListener(static_cast<KindMsg>(40), MessageHandler<>(&a, &Listener::OnPing));
    // One argument against none: the counts already differ, so the bracketed types are left out
    // again.
    EXPECT_EQ(Texts(LogType::Exception).back(),
              "[MessageHelper] Pre-Adding listener for message-40 failed, since type should be MessageHandler`1 but "
              "you gave MessageHandler");
    MessageHelper::RemoveListener(KindMsg::SECOND, MessageHandler<int>(&a, &Listener::OnNumber));
    MessageHelper::RemoveListener(static_cast<KindMsg>(40), MessageHandler<int>(&a, &Listener::OnNumber));
}

TEST_F(MessageHelperTest, BroadcastWithoutMatchingHandlersDoesNothingQuietly) {
    std::vector<std::string> calls;
    Listener a(&calls, "a");
    MessageHelper::AddListener(MessageName::DEBUG_INFO, MessageHandler<std::string>(&a, &Listener::OnText));
    // The key exists but its handler wants a string, so a broadcast without arguments finds no
    // match. That is not an error and logs nothing.
    MessageHelper::Broadcast(MessageName::DEBUG_INFO);
    MessageHelper::Broadcast(KindMsg::DEBUG_INFO, "nobody listens");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Log().empty());
    // Broadcasting to an unknown key must not create an entry for it.
    EXPECT_FALSE(MessageHelper::HasMessage(KindMsg::DEBUG_INFO));

    MessageHelper::Broadcast(MessageName::DEBUG_INFO, "line\n");  // a literal counts as std::string
    EXPECT_EQ(calls, (std::vector<std::string>{"a:line\n"}));
    MessageHelper::RemoveListener(MessageName::DEBUG_INFO, MessageHandler<std::string>(&a, &Listener::OnText));
    EXPECT_FALSE(MessageHelper::HasMessage(MessageName::DEBUG_INFO));
}

TEST_F(MessageHelperTest, HandlerOfDestroyedOwnerIsDropped) {
    std::vector<std::string> calls;
    // Made with new because Object::Destroy takes it over; the test never deletes it.
    auto* gone = new Listener(&calls, "gone");
    MessageHelper::AddListener(OwnerMsg::GONE, MessageHandler<int>(gone, &Listener::OnNumber));
    Object::Destroy(gone);
    // The two broadcasts stand on either side of the flush. The handler has to be skipped as soon
    // as its owner is passed to Destroy, not just once the flush has run.
    MessageHelper::Broadcast(OwnerMsg::GONE, 1);
    Object::FlushDestroyed();
    MessageHelper::Broadcast(OwnerMsg::GONE, 2);
    EXPECT_TRUE(calls.empty());
    // The key stays with an empty entry, whose kind is free again.
    EXPECT_TRUE(MessageHelper::HasMessage(OwnerMsg::GONE));
    EXPECT_EQ(MessageHelper::GetHandlerCount(OwnerMsg::GONE), 0u);

    Listener alive(&calls, "alive");
    // The entry held a handler for int before. A handler without arguments is accepted now because
    // an entry with no handlers no longer fixes a kind.
    MessageHelper::AddListener(OwnerMsg::GONE, MessageHandler<>(&alive, &Listener::OnPing));
    EXPECT_TRUE(Texts(LogType::Exception).empty());
    MessageHelper::Broadcast(OwnerMsg::GONE);
    EXPECT_EQ(calls, (std::vector<std::string>{"alive"}));
    MessageHelper::RemoveListener(OwnerMsg::GONE, MessageHandler<>(&alive, &Listener::OnPing));
    // RemoveListener deletes a key it leaves empty, whereas the broadcasts above dropped the dead
    // handler and kept the key.
    EXPECT_FALSE(MessageHelper::HasMessage(OwnerMsg::GONE));
}

TEST_F(MessageHelperTest, RemoveTakesOutTheEqualHandlerAndCleansUp) {
    std::vector<std::string> calls;
    Listener a(&calls, "a"), b(&calls, "b");
    MessageHelper::AddListener(RemoveMsg::DROP, MessageHandler<int>(&a, &Listener::OnNumber));
    MessageHelper::AddListener(RemoveMsg::DROP, MessageHandler<int>(&b, &Listener::OnNumber));
    MessageHelper::RemoveListener(RemoveMsg::DROP, MessageHandler<int>(&a, &Listener::OnNumber));  // built anew
    MessageHelper::RemoveListener(RemoveMsg::DROP, MessageHandler<int>(&a, &Listener::OnNumber));  // not there
    MessageHelper::RemoveListener(RemoveMsg::DROP, MessageHandler<int>());                         // absent
    MessageHelper::Broadcast(RemoveMsg::DROP, 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"b#5"}));
    // Removing a handler that is not there, or an absent one, is ignored without a log line.
    EXPECT_TRUE(Log().empty());

    // A refused remove (wrong kind) still drops handlers of destroyed owners and an emptied key.
    auto* gone = new Listener(&calls, "gone");
    // The entry now holds b and gone, two handlers of the same kind.
    MessageHelper::AddListener(RemoveMsg::DROP, MessageHandler<int>(gone, &Listener::OnNumber));
    Object::Destroy(gone);
    MessageHelper::RemoveListener(RemoveMsg::DROP, MessageHandler<>(&b, &Listener::OnPing));
    EXPECT_EQ(Texts(LogType::Exception).size(), 1u);
    // The refusal logs one line, yet gone is dropped and b stays, so the count goes from two to
    // one.
    EXPECT_EQ(MessageHelper::GetHandlerCount(RemoveMsg::DROP), 1u);
    MessageHelper::RemoveListener(RemoveMsg::DROP, MessageHandler<int>(&b, &Listener::OnNumber));
    EXPECT_FALSE(MessageHelper::HasMessage(RemoveMsg::DROP));

    auto* last = new Listener(&calls, "last");
    MessageHelper::AddListener(RemoveMsg::DROP, MessageHandler<int>(last, &Listener::OnNumber));
    Object::Destroy(last);
    MessageHelper::RemoveListener(RemoveMsg::DROP, MessageHandler<>(&b, &Listener::OnPing));
    // The dead handler was the only one, and the remove is still refused for its kind. The entry
    // is then found empty, so the key goes as well.
    EXPECT_EQ(Texts(LogType::Exception).size(), 2u);
    EXPECT_FALSE(MessageHelper::HasMessage(RemoveMsg::DROP));
}

TEST_F(MessageHelperTest, ThrowingHandlerDoesNotStopTheOthers) {
    std::vector<std::string> calls;
    Listener after(&calls, "after");
    MessageHandler<int> thrower([](int) { throw std::runtime_error("bad handler"); });
    // An int is not a std::exception, so catching that type alone would let this one escape from
    // Broadcast.
    MessageHandler<int> oddThrower([](int) { throw 42; });
    MessageHelper::AddListener(ThrowMsg::BOOM, thrower);
    MessageHelper::AddListener(ThrowMsg::BOOM, oddThrower);
    MessageHelper::AddListener(ThrowMsg::BOOM, MessageHandler<int>(&after, &Listener::OnNumber));
    EXPECT_NO_THROW(MessageHelper::Broadcast(ThrowMsg::BOOM, 3));
    EXPECT_EQ(calls, (std::vector<std::string>{"after#3"}));
    const auto log = Log();
    // Each throwing handler leaves two lines: a plain one with the name of the message, then the
    // exception. Two throwers make four, and the last handler adds none.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].type, LogType::Log);
    EXPECT_EQ(log[0].text, "BOOM");
    EXPECT_EQ(log[1].type, LogType::Exception);
    EXPECT_EQ(log[1].text, "bad handler");
    EXPECT_EQ(log[2].text, "BOOM");
    // Only the type is checked, because a thrown int carries no text of its own.
    EXPECT_EQ(log[3].type, LogType::Exception);
    // The lambdas were kept in variables so that the very handlers that were added can be passed
    // for removal.
    MessageHelper::RemoveListener(ThrowMsg::BOOM, thrower);
    MessageHelper::RemoveListener(ThrowMsg::BOOM, oddThrower);
    MessageHelper::RemoveListener(ThrowMsg::BOOM, MessageHandler<int>(&after, &Listener::OnNumber));
    EXPECT_FALSE(MessageHelper::HasMessage(ThrowMsg::BOOM));
}

TEST_F(MessageHelperTest, NestedBroadcastOnceLogsOneLine) {
    int nFirst = 0, nSecond = 0;
    MessageHandler<std::string> first([&nFirst](std::string) {
        // Broadcasts again on the first call alone; without that condition the nesting would go on
        // until the bus cuts it off.
        if (++nFirst == 1) MessageHelper::Broadcast(MessageName::DEBUG_INFO, "again\n");
    });
    MessageHandler<std::string> second([&nSecond](std::string) { ++nSecond; });
    MessageHelper::AddListener(MessageName::DEBUG_INFO, first);
    MessageHelper::AddListener(MessageName::DEBUG_INFO, second);
    MessageHelper::Broadcast(MessageName::DEBUG_INFO, "info\n");
    EXPECT_EQ(nFirst, 2);
    // The outer broadcast calls first, whose nested broadcast runs first and second to the end;
    // then the outer one goes on to second. Both handlers therefore run twice.
    EXPECT_EQ(nSecond, 2);
    // The outer broadcast is not logged; the nested one counts as call 1.
    EXPECT_EQ(Texts(LogType::Log), (std::vector<std::string>{"Message:DEBUG_INFO is called 1 times"}));
    EXPECT_TRUE(Texts(LogType::Error).empty());
    MessageHelper::RemoveListener(MessageName::DEBUG_INFO, first);
    MessageHelper::RemoveListener(MessageName::DEBUG_INFO, second);
}

TEST_F(MessageHelperTest, EndlessRecursionIsBounded) {
    int nCalls = 0;
    MessageHandler<> loop([&nCalls] {
        ++nCalls;
        MessageHelper::Broadcast(LoopMsg::AGAIN);
    });
    MessageHelper::AddListener(LoopMsg::AGAIN, loop);
    MessageHelper::Broadcast(LoopMsg::AGAIN);
    // The outer broadcast runs the handler once and the nested broadcasts 1 to 5 once each, which
    // makes 6. Nested broadcast 6 logs its count and the error but no longer runs the handler, and
    // that ends the recursion.
    EXPECT_EQ(nCalls, 6);
    std::vector<std::string> expectedInfo;
    for (int count = 1; count <= 6; ++count)
        expectedInfo.push_back("Message:AGAIN is called " + std::to_string(count) + " times");
    EXPECT_EQ(Texts(LogType::Log), expectedInfo);
    EXPECT_EQ(Texts(LogType::Error), (std::vector<std::string>{"Message:AGAIN has been called more than 5 times"}));

    // The guard starts again from zero for the next broadcast.
    nCalls = 0;
    MessageHelper::Broadcast(LoopMsg::AGAIN);
    EXPECT_EQ(nCalls, 6);
    // The log is not cleared between the rounds, so the second error adds to the first.
    EXPECT_EQ(Texts(LogType::Error).size(), 2u);
    MessageHelper::RemoveListener(LoopMsg::AGAIN, loop);
}

TEST_F(MessageHelperTest, ChangesDuringBroadcastApplyToTheNextOne) {
    std::vector<std::string> calls;
    Listener late(&calls, "late"), removed(&calls, "removed");
    // A handler removed by an earlier one is still called by the running broadcast.
    MessageHandler<> remover([&] {
        calls.push_back("remover");
        MessageHelper::RemoveListener(SnapshotMsg::SNAP, MessageHandler<>(&removed, &Listener::OnPing));
    });
    MessageHelper::AddListener(SnapshotMsg::SNAP, remover);
    MessageHelper::AddListener(SnapshotMsg::SNAP, MessageHandler<>(&removed, &Listener::OnPing));
    MessageHelper::Broadcast(SnapshotMsg::SNAP);
    EXPECT_EQ(calls, (std::vector<std::string>{"remover", "removed"}));
    calls.clear();
    // The remover tries to remove the same handler again here, which is ignored because it is
    // already gone.
    MessageHelper::Broadcast(SnapshotMsg::SNAP);
    EXPECT_EQ(calls, (std::vector<std::string>{"remover"}));
    MessageHelper::RemoveListener(SnapshotMsg::SNAP, remover);

    // A handler added during a broadcast is first called by the next one.
    calls.clear();
    MessageHandler<> adder([&] {
        calls.push_back("adder");
        MessageHelper::AddListener(SnapshotMsg::SNAP, MessageHandler<>(&late, &Listener::OnPing));
    });
    MessageHelper::AddListener(SnapshotMsg::SNAP, adder);
    MessageHelper::Broadcast(SnapshotMsg::SNAP);
    EXPECT_EQ(calls, (std::vector<std::string>{"adder"}));
    calls.clear();
    MessageHelper::Broadcast(SnapshotMsg::SNAP);
    // The adder adds late a second time during this broadcast. The duplicate is refused, so late
    // stays registered once and a single remove is enough below.
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "late"}));
    MessageHelper::RemoveListener(SnapshotMsg::SNAP, adder);
    MessageHelper::RemoveListener(SnapshotMsg::SNAP, MessageHandler<>(&late, &Listener::OnPing));
    EXPECT_FALSE(MessageHelper::HasMessage(SnapshotMsg::SNAP));
}

TEST_F(MessageHelperTest, FourArgumentsArriveInOrder) {
    std::string got;
    MessageHandler<int, std::string, float, bool> handler([&got](int n, std::string s, float f, bool b) {
        got = std::to_string(n) + "|" + s + "|" + std::to_string(f) + "|" + (b ? "yes" : "no");
    });
    MessageHelper::AddListener(ArgsMsg::FOUR, handler);
    MessageHelper::Broadcast(ArgsMsg::FOUR, 1, "two", 3.5f, true);
    // std::to_string prints a float with six decimals, hence 3.500000. The literal "two" arrives
    // as a std::string.
    EXPECT_EQ(got, "1|two|3.500000|yes");
    got.clear();
    MessageHelper::Broadcast(ArgsMsg::FOUR, 1, "two", 3.5, true);  // a double is another kind
    // The text was cleared before the broadcast, so an empty result proves that the handler did
    // not run.
    EXPECT_EQ(got, "");
    MessageHelper::RemoveListener(ArgsMsg::FOUR, handler);
}
