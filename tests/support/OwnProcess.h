// Tests that need a process of their own. The game keeps a few process-wide singletons from the
// first use on (the leaderboard wrapper keeps the client, and with it the data folder, of its first
// sign-in), so a test that plays the whole game in a data folder of its own runs again in a fresh
// process of this executable.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// The path of this executable.
std::string SelfPath();

// Starts this executable again with `args` and the extra environment entries ("NAME=value").
// The child's output goes where this process's goes. The child's pid, or -1.
pid_t SpawnSelf(const std::vector<std::string>& args, const std::vector<std::string>& env);
// Waits for the child: its exit code, or 128 + the signal that ended it.
int WaitChild(pid_t pid);

// In the fresh process: true (go on with the test). Otherwise runs the current test in a fresh
// process, expects it to pass, and returns false (the caller returns at once).
bool InOwnProcess();

// Whether this process has loaded the shared library of that name (without loading it).
bool LibraryIsLoaded(const char* soname);

}  // namespace testsupport
