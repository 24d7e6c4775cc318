// The interposed allocation functions forward to glibc's own entry points (__libc_malloc and its
// kin), so that no lookup is needed before the first call and nothing recurses.
#include "AllocCount.h"

#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t align, size_t size);
void __libc_free(void* p);
}

namespace {
// Off until StartCounting, so allocations made before then are forwarded without being counted.
std::atomic<bool> g_bCounting{false};
std::atomic<uint64_t> g_nNews{0};
std::atomic<uint64_t> g_nMallocs{0};
// Stacks still to print. Threads racing for the last one can push it below zero, which the tests
// for > 0 treat as spent.
std::atomic<int> g_nTraceLeft{0};
thread_local bool t_bInside = false;  // a trace being printed allocates itself

// The malloc-level functions below call this before they forward, so a request that then fails is
// counted too.
void CountMalloc() {
    if (!g_bCounting.load(std::memory_order_relaxed) || t_bInside) return;
    g_nMallocs.fetch_add(1, std::memory_order_relaxed);
    // The load spares the counter further decrements once it is spent; fetch_sub returns the old
    // value and decides. With 1 left and two threads past the load, one gets 1 and prints, the
    // other gets 0 and does not.
    if (g_nTraceLeft.load(std::memory_order_relaxed) > 0 && g_nTraceLeft.fetch_sub(1) > 0) {
        // Must be set before backtrace: an allocation made there comes back into CountMalloc on
        // this thread and would be counted and traced in turn. Other threads go on counting.
        t_bInside = true;
        void* frames[24];
        const int n = backtrace(frames, 24);
        static const char HEADER[] = "---- allocation:\n";
        (void)!write(2, HEADER, sizeof(HEADER) - 1);
        // Writes straight to the descriptor, whereas backtrace_symbols would return its strings in
        // a block from malloc.
        backtrace_symbols_fd(frames, n, 2);
        t_bInside = false;
    }
}

void CountNew() {
    if (g_bCounting.load(std::memory_order_relaxed)) g_nNews.fetch_add(1, std::memory_order_relaxed);
}

void* NewBytes(std::size_t size) {
    CountNew();
    // operator new must not return null for a zero size, which malloc(0) may do, so one byte is
    // asked for. The call lands in the malloc below, which adds to the second counter.
    return std::malloc(size ? size : 1);
}

void* NewAligned(std::size_t size, std::align_val_t align) {
    CountNew();
    // Raises small alignments to pointer size, then rounds the size up to a multiple of the
    // alignment: 20 bytes at 16 become 35 / 16 * 16 = 32.
    const std::size_t a = static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(align);
    return aligned_alloc(a, (size + a - 1) / a * a);
}
}  // namespace

namespace bench {

// The flag goes up last; raised first, it would let an allocation be counted and then wiped by the
// resets.
void StartCounting(int traceFirst) {
    g_nNews = 0;
    g_nMallocs = 0;
    g_nTraceLeft = traceFirst;
    g_bCounting = true;
}

AllocCounts StopCounting() {
    g_bCounting = false;
    g_nTraceLeft = 0;
    return {g_nNews.load(), g_nMallocs.load()};
}

}  // namespace bench

extern "C" {
void* malloc(size_t size) {
    CountMalloc();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    CountMalloc();
    return __libc_calloc(count, size);
}
// Counts one per call, whether the block grows in place, moves or is new.
void* realloc(void* p, size_t size) {
    CountMalloc();
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t align, size_t size) {
    CountMalloc();
    return __libc_memalign(align, size);
}
void* aligned_alloc(size_t align, size_t size) {
    CountMalloc();
    return __libc_memalign(align, size);
}
int posix_memalign(void** out, size_t align, size_t size) {
    // The alignment must be a power of two no smaller than a pointer: 24 & 23 is 16 and is
    // refused, 32 & 31 is 0 and passes. A refused call is not counted and leaves *out alone.
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
    CountMalloc();
    void* p = __libc_memalign(align, size);
    // Null for a zero size is a success and is stored; errors are returned as the result.
    if (!p && size) return ENOMEM;
    *out = p;
    return 0;
}
}

void* operator new(std::size_t size) {
    if (void* p = NewBytes(size)) return p;
    throw std::bad_alloc();
}
// The array forms call the helpers directly rather than the scalar operators, so each new is
// counted once.
void* operator new[](std::size_t size) {
    if (void* p = NewBytes(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return NewBytes(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return NewBytes(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = NewAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = NewAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return NewAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return NewAligned(size, align);
}
// Every form of new above takes its block from glibc's heap, so one free serves all the deletes,
// and the size and alignment arguments can be ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
