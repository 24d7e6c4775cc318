// The desktop's side of Platform: SDL's per-user folder; files written there are on disk already;
// the start-up heap faulted in ahead.
#include <SDL.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"

namespace engine {

std::string Platform::DefaultDataFolder() {
    const AppIdentity& identity = GetIdentity();
    std::string folder;
    if (identity.application.empty()) {
        EngineLog::Error("Platform: no application name was given; the data folder is ./data");
    } else if (char* pref = SDL_GetPrefPath(identity.organisation.c_str(), identity.application.c_str())) {
        folder = pref;
        SDL_free(pref);
    }
    if (folder.empty()) folder = "./data";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void Platform::PersistData() {}

namespace {

std::mutex s_memoryMutex;
std::condition_variable s_memoryDone;
int s_nMemoryHelpers = 0;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

// Faults the pages of [begin, end) in as a write would, leaving their contents as they are (the
// main thread may be writing there meanwhile); a slice at a time, so that the address space's
// lock is free in between for the main thread's own mappings.
[[maybe_unused]] void Populate(uintptr_t begin, uintptr_t end) {
    constexpr uintptr_t SLICE = 256 << 10;
    for (uintptr_t at = begin; at < end; at += SLICE)
        if (madvise(reinterpret_cast<void*>(at), std::min(SLICE, end - at), MADV_POPULATE_WRITE) != 0) break;
    std::lock_guard<std::mutex> lock(s_memoryMutex);
    --s_nMemoryHelpers;
    s_memoryDone.notify_all();
}

}  // namespace

// The sanitizers bring allocators of their own, which the heap advice below does not reach.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TILVANA_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TILVANA_OWN_ALLOCATOR 1
#endif
#endif

int Platform::PrepareStartMemory(std::size_t bytes) {
#if defined(__linux__) && defined(M_MMAP_THRESHOLD) && !defined(TILVANA_OWN_ALLOCATOR)
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // A probe: kernels without the populate advice refuse it, and then nothing is changed.
    void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) return 0;
    const bool bSupported = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    munmap(probe, page);
    if (!bSupported || bytes < page) return 0;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // The block goes back to the top of the heap at once: the next allocations are carved from it.
    char* block = static_cast<char*>(std::malloc(bytes));
    if (!block) return 0;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
    std::free(block);
    constexpr int HELPERS = 2;
    const uintptr_t share = ((end - begin) / HELPERS + page - 1) & ~(page - 1);
    int started = 0;
    for (int i = 0; i < HELPERS; ++i) {
        const uintptr_t from = begin + static_cast<uintptr_t>(i) * share, to = std::min(end, from + share);
        if (from >= to) continue;
        {
            std::lock_guard<std::mutex> lock(s_memoryMutex);
            ++s_nMemoryHelpers;
        }
        std::thread([from, to] { Populate(from, to); }).detach();
        ++started;
    }
    return started;
#else
    (void)bytes;
    return 0;
#endif
}

void Platform::WaitForStartMemory() {
    std::unique_lock<std::mutex> lock(s_memoryMutex);
    s_memoryDone.wait(lock, [] { return s_nMemoryHelpers == 0; });
}

}  // namespace engine
