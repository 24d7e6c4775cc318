/*
 * Reruns the current test in a fresh process of the same executable. InOwnProcess starts the child
 * through SpawnSelf with a gtest filter and a marker variable in its environment, then turns the
 * exit code from WaitChild into a test result. In the child the marker makes it return true, so
 * the test body runs there.
 */
#include "support/OwnProcess.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace testsupport {

namespace {
constexpr const char* OWN_PROCESS_ENV = "TILVANA_OWN_PROCESS";
}

std::string SelfPath() {
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

pid_t SpawnSelf(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    const std::string self = SelfPath();
    if (self.empty()) return -1;
    std::vector<std::string> argStore;
    argStore.push_back(self);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into argStore, which must not grow or go away before the spawn.
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Inherited variables are added only if `env` does not set the same name, so no name given by
    // the caller appears twice.
    std::vector<std::string> envStore = env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const std::string& mine : env) overridden |= mine.substr(0, mine.find('=')) == name;
        if (!overridden) envStore.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    // /proc/self/exe is this very binary even when a rebuild has replaced the file meanwhile.
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

int WaitChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal may interrupt the wait while the child still runs; only other errors give up.
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by signal 9 gives 137, as in a shell.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool InOwnProcess() {
    // Without this check the child would start a child of its own, and so on without end.
    if (const char* own = std::getenv(OWN_PROCESS_ENV); own && *own) return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    pid_t pid = SpawnSelf({"--gtest_filter=" + name, "--gtest_brief=1"}, {std::string(OWN_PROCESS_ENV) + "=1"});
    EXPECT_GT(pid, 0) << "cannot start " << SelfPath();
    if (pid > 0) {
        EXPECT_EQ(WaitChild(pid), 0) << name << " failed in its own process (its output is above)";
    }
    return false;
}

bool LibraryIsLoaded(const char* soname) {
    // RTLD_NOLOAD yields a handle only if the library is already loaded. That handle still counts
    // as a reference, so it is closed again.
    void* lib = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (lib) dlclose(lib);
    return lib != nullptr;
}

}  // namespace testsupport
