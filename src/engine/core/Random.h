// The engine-wide uniform random generator. Every random draw of the engine and the game goes
// through it, so that one Seed makes a run (a test, a replay) repeat exactly. Unseeded, it seeds
// itself once from the system's entropy source and the clock on first use.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty
    // (maxExclusive <= minInclusive).
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float in [0, 1).
    static float Value();
    // Restarts the generator from a fixed seed: the same seed gives the same draws.
    static void Seed(uint64_t seed);
};

}  // namespace engine
