// The result of the last round and the chosen grid size, handed between the board and the screens.
#pragma once

#include <cstdint>

class GlobalData {
public:
    static inline bool bSuccess = false;
    static inline int32_t Score = 0;
    static inline int32_t nStage = 3;
};
