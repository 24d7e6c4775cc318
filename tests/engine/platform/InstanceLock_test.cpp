// The one-copy lock on a data folder, across processes: held while the holder lives, free the
// moment it dies (SIGKILL included), refused with the holder's process id, and no lock where none
// can be taken.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/platform/InstanceLock.h"
#include "support/TempDir.h"

using engine::InstanceLock;

TEST(InstanceLock, HeldByOneProcessAtATimeAndFreedWhenItDies) {
    testsupport::TempDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string detail;
        char byte = InstanceLock::Acquire(dir.Path(), detail) == InstanceLock::Result::Acquired ? 'A' : 'F';
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ASSERT_EQ(byte, 'A');

    std::string detail;
    EXPECT_EQ(InstanceLock::Acquire(dir.Path(), detail), InstanceLock::Result::HeldByOther);
    EXPECT_NE(detail.find("(process " + std::to_string(child) + ")"), std::string::npos) << detail;
    EXPECT_NE(detail.find(dir.Path()), std::string::npos) << detail;

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(InstanceLock::Acquire(dir.Path(), detail), InstanceLock::Result::Acquired) << detail;
    EXPECT_EQ(InstanceLock::Acquire(dir.Path(), detail), InstanceLock::Result::Acquired);  // held already
    InstanceLock::Release();

    struct Case {
        std::string folder;
    };
    const Case unavailable[] = {{dir.File("missing/folder")}, {"/proc/self"}};
    for (const Case& c : unavailable) {
        EXPECT_EQ(InstanceLock::Acquire(c.folder, detail), InstanceLock::Result::Unavailable) << c.folder;
        EXPECT_NE(detail.find(c.folder), std::string::npos) << detail;
    }
}
