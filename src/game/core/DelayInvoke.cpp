/*
 * Holds queued callbacks and runs them from the frame hooks. New entries wait in an add list until
 * OnLateFrame moves them to the active list, which OnFrame walks, invoking each entry and dropping
 * those that report done. An action that queues another while it runs therefore doesn't change the
 * list being walked.
 */
#include "game/core/DelayInvoke.h"

#include <algorithm>
#include <string>

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"

TILVANA_REGISTER_CLASS(DelayInvoke, void, [](engine::ClassBuilder<DelayInvoke>&) {});

bool DelayFrameAction::Invoke() {
    // Counts down before testing: with 3 the action runs on the third call (3, 2, 1, then 0), and
    // with 0 or less on the first.
    --delayFrames;
    if (delayFrames > 0) return false;
    if (action) action();
    return true;
}

DelayTimeAction::DelayTimeAction(int milliseconds, std::function<void()> fn)
    : DelayAction(std::move(fn)), initTime(Clock::now()), delayTime(std::chrono::milliseconds(milliseconds)) {}

bool DelayTimeAction::Invoke() {
    // Compares with the time OnFrame took at the start of its pass, so all entries of one pass see
    // the same moment.
    if (timeNow - initTime > delayTime) {
        if (action) action();
        return true;
    }
    return false;
}

bool DelayConditionAction::Invoke() {
    if (condition && !condition()) return false;
    if (action) action();
    return true;
}

void DelayInvoke::InvokeDelayFrames(int delayFrames, std::function<void()> action) {
    if (!action) return;
    delayActionAddList.push_back(std::make_shared<DelayFrameAction>(delayFrames, std::move(action)));
}

void DelayInvoke::InvokeDelayTime(int delayTime, std::function<void()> action) {
    if (!action) return;
    delayActionAddList.push_back(std::make_shared<DelayTimeAction>(delayTime, std::move(action)));
}

void DelayInvoke::InvokeDelayUntil(std::function<bool()> condition, std::function<void()> action) {
    if (!action) return;
    auto pending = std::make_shared<DelayConditionAction>(std::move(condition), std::move(action));
    // A condition that already holds, or an empty one, runs the action at once and nothing is
    // queued.
    if (pending->Invoke()) return;  // a failure here reaches the caller
    delayActionAddList.push_back(std::move(pending));
}

void DelayInvoke::OnFrame() {
    DelayTimeAction::timeNow = DelayTimeAction::Clock::now();
    for (std::size_t i = 0; i < delayActionList.size(); ++i) {
        auto& a = delayActionList[i];
        bool bDone = false;
        std::string error;
        if (!engine::Guard::Try([&] { bDone = a->Invoke(); }, error)) {
            engine::EngineLog::Exception(error);  // the exception's own text
            // An entry that throws is dropped as if done, so it isn't retried each frame and the
            // entries after it still run.
            bDone = true;
        }
        if (bDone) delayActionRemoveList.push_back(a);
    }
    for (auto& done : delayActionRemoveList) std::erase(delayActionList, done);
    delayActionRemoveList.clear();
}

void DelayInvoke::OnLateFrame() {
    delayActionList.insert(delayActionList.end(), delayActionAddList.begin(), delayActionAddList.end());
    delayActionAddList.clear();
}
