#include "engine/core/Random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace engine {

namespace {

struct RandomState {
    std::mutex lock;
    std::mt19937_64 engine;
    bool bSeeded = false;
};

RandomState& State() {
    static RandomState* state = new RandomState();  // never destroyed: draws may happen during exit
    return *state;
}

// Next 64 raw bits; the caller holds the lock.
uint64_t NextBits(RandomState& state) {
    if (!state.bSeeded) {
        std::random_device device;
        uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device();
        seed ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        state.engine.seed(seed);
        state.bSeeded = true;
    }
    return state.engine();
}

}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection sampling keeps every value equally likely: draws below the threshold would
    // favour the low end of the range.
    const uint64_t threshold = (0 - span) % span;
    auto& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    uint64_t bits = NextBits(state);
    while (bits < threshold) bits = NextBits(state);
    return static_cast<int>(minInclusive + static_cast<int64_t>(bits % span));
}

float Random::Value() {
    auto& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // The top 24 bits fill a float's mantissa exactly, so 1.0 can never come out.
    return static_cast<float>(NextBits(state) >> 40) * (1.0f / 16777216.0f);
}

void Random::Seed(uint64_t seed) {
    auto& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.engine.seed(seed);
    state.bSeeded = true;
}

}  // namespace engine
