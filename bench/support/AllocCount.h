// Counts heap allocations of the whole process while switched on: the global operator new, and
// malloc, calloc, realloc and the aligned forms, interposed in the benchmark binary so that the
// calls of SDL, its satellite libraries and the graphics driver are seen too.
#pragma once

#include <cstdint>

namespace bench {

struct AllocCounts {
    uint64_t news = 0;     // operator new (each also reaches malloc below)
    uint64_t mallocs = 0;  // malloc, calloc, realloc, memalign, posix_memalign, aligned_alloc
};

// Starts counting from zero; `traceFirst` > 0 prints the stacks of that many malloc-level calls.
void StartCounting(int traceFirst = 0);
AllocCounts StopCounting();

}  // namespace bench
