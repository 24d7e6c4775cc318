// The result of the last round, the chosen grid size and the relaxed switch, handed between the board and the screens.
#pragma once

#include <cstdint>

class GlobalData {
public:
    static inline bool bSuccess = false;
    static inline int32_t Score = 0;
    static inline int32_t nStage = 3;
    // Rounds started from now on are played without the countdown.
    static inline bool bRelaxed = false;
};
