// Runs callbacks later: after a number of frames, after a delay in milliseconds, or once a
// condition holds. Its persistent node also hosts the timed sequences of plain classes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "game/core/MonoSingleton.h"

class DelayAction {
public:
    explicit DelayAction(std::function<void()> fn) : action(std::move(fn)) {}
    virtual ~DelayAction() = default;
    // True when the action has run (or must be dropped), false while it waits.
    virtual bool Invoke() = 0;
    std::function<void()> action;
};

class DelayFrameAction : public DelayAction {
public:
    DelayFrameAction(int frames, std::function<void()> fn) : DelayAction(std::move(fn)), delayFrames(frames) {}
    bool Invoke() override;
    int32_t delayFrames;
};

// Measured on a monotonic clock, so a wall clock set back cannot hold an action for hours.
class DelayTimeAction : public DelayAction {
public:
    using Clock = std::chrono::steady_clock;
    DelayTimeAction(int milliseconds, std::function<void()> fn);
    bool Invoke() override;
    Clock::time_point initTime;
    std::chrono::nanoseconds delayTime;
    static inline Clock::time_point timeNow = Clock::now();
};

class DelayConditionAction : public DelayAction {
public:
    DelayConditionAction(std::function<bool()> cond, std::function<void()> fn)
        : DelayAction(std::move(fn)), condition(std::move(cond)) {}
    bool Invoke() override;
    std::function<bool()> condition;
};

class DelayInvoke : public MonoSingleton<DelayInvoke> {
public:
    void InvokeNextFrame(std::function<void()> action) { InvokeDelayFrames(1, std::move(action)); }
    void InvokeDelayFrames(int delayFrames, std::function<void()> action);
    void InvokeDelayTime(int delayTime, std::function<void()> action);
    void InvokeDelayUntil(std::function<bool()> condition, std::function<void()> action);

    void OnFrame() override;
    void OnLateFrame() override;

    std::size_t PendingCount() const { return delayActionList.size() + delayActionAddList.size(); }

private:
    std::vector<std::shared_ptr<DelayAction>> delayActionList;
    std::vector<std::shared_ptr<DelayAction>> delayActionAddList;
    std::vector<std::shared_ptr<DelayAction>> delayActionRemoveList;
};
