// The game binary as a player or a script starts it: values it refuses before anything starts (one
// error line each), one copy per data folder, and local files that must not hold it up.
//
// Sections: running the binary - refused values - one copy per data folder - files that never end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// ---- running the binary --------------------------------------------------------------------------

const std::string GAME = std::string(TILVANA_BINARY_DIR) + "/tilvana";

struct GameRun {
    pid_t pid = -1;
    int errFd = -1;  // the child's stderr
};

// `env`: extra environment entries for the game ("NAME=value").
GameRun Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        for (const auto& entry : env) putenv(const_cast<char*>(entry.c_str()));
        dup2(fds[1], STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv{const_cast<char*>(GAME.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(GAME.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

struct Outcome {
    int code = -1;       // exit code, or 128 + signal
    bool bHung = false;  // still running after the guard time: killed
    std::vector<std::string> errLines;
};

// Waits for the run to end; a run still going after `guardSeconds` is killed and marked hung.
Outcome Finish(GameRun run, int guardSeconds = 60) {
    Outcome out;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
    while (waitpid(run.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            out.bHung = true;
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::string err;
    char buffer[4096];
    ssize_t n;
    while ((n = read(run.errFd, buffer, sizeof(buffer))) > 0) err.append(buffer, static_cast<std::size_t>(n));
    close(run.errFd);
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        out.errLines.push_back(err.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Polls until `done` holds, for at most `seconds`.
template <typename F>
bool WaitFor(F done, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

}  // namespace

// ---- libraries opened on first use ---------------------------------------------------------------

// Sound, the network and pictures other than PNG come from libraries opened when first needed. When
// they cannot be opened (here: files of their names that are no libraries, found first) the game
// says so once and plays on without them; a round of the game's own PNGs never opens SDL2_image.
TEST(CommandLine, LibrariesThatCannotBeOpenedLeaveTheGameRunningWithoutThem) {
    testsupport::TempDir dir;
    const std::string libs = dir.File("libs");
    fs::create_directories(libs);
    for (const char* name : {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so", "libcurl.so.4", "libcurl-gnutls.so.4",
                             "libcurl.so", "libSDL2_image-2.0.so.0", "libSDL2_image.so"})
        testsupport::WriteFile(libs + "/" + name, "not a library");
    // A server the game would ask for its configuration page (it never gets that far).
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(server, 1), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string config = dir.File("config.json");
    testsupport::WriteFile(config, "{\"ServerConfigUrl\": \"http://127.0.0.1:" +
                                       std::to_string(ntohs(address.sin_port)) + "/page.json\"}");
    const std::string data = dir.File("data");
    Outcome played = Finish(Start({"--headless", "--autoplay", "--autoplay-size", "3", "--autoplay-speed", "20",
                                   "--autoplay-quit", "--frames", "20000", "--data-dir", data, "--config", config},
                                  {"LD_LIBRARY_PATH=" + libs}));
    close(server);
    const std::string err = Joined(played.errLines);
    EXPECT_FALSE(played.bHung);
    EXPECT_EQ(played.code, 0) << err;
    EXPECT_TRUE(fs::exists(data + "/ScreenShot.png")) << "the round did not end: " << err;
    EXPECT_NE(err.find("Audio: cannot open the mixer, sound is off: cannot load SDL2_mixer: " + libs), std::string::npos)
        << err;
    EXPECT_NE(err.find("UrlLoader: curl could not be initialised: cannot load libcurl: " + libs), std::string::npos)
        << err;
    EXPECT_EQ(err.find("SDL2_image"), std::string::npos) << err;

    // The title shown for a while opens none of the three (the dynamic loader's own list of what it
    // loaded says so).
    const std::string trace = dir.File("ld");
    Outcome title = Finish(Start({"--headless", "--frames", "30", "--data-dir", data},
                                 {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + trace}));
    EXPECT_EQ(title.code, 0) << Joined(title.errLines);
    std::string loaded;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind("ld.", 0) == 0) loaded += testsupport::ReadFile(entry.path());
    EXPECT_NE(loaded.find("libSDL2_ttf"), std::string::npos) << "no trace of the loader";
    for (const char* name : {"libSDL2_image", "libSDL2_mixer", "libcurl"})
        EXPECT_EQ(loaded.find(name), std::string::npos) << name << " is loaded at start";
}

// ---- refused values ------------------------------------------------------------------------------

TEST(CommandLine, BadValuesAreRefusedWithOneErrorLineBeforeAnythingStarts) {
    testsupport::TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir.File("folder"));
    const std::string data = dir.File("data");
    struct Case {
        std::vector<std::string> args;
        std::string mention;  // the error line names it
    };
    const Case cases[] = {
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames=-5"}, "--frames"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--data-dir="}, "--data-dir"},
        {{"--frames", "2", "--screenshot", fifo}, "not a regular file"},
        {{"--frames", "2", "--screenshot", dir.File("folder")}, "not a regular file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.args[0].rfind("--data-dir", 0) != 0) args.insert(args.end(), {"--data-dir", data});
        SCOPED_TRACE(Joined(args));
        Outcome out = Finish(Start(args));
        EXPECT_FALSE(out.bHung);
        EXPECT_NE(out.code, 0);
        ASSERT_EQ(out.errLines.size(), 1u) << Joined(out.errLines);
        EXPECT_NE(out.errLines[0].find(c.mention), std::string::npos) << out.errLines[0];
        EXPECT_FALSE(fs::exists(data + "/prefs.sqlite")) << "the game started";
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(dir.File("folder")));

    // The same options with good values run and stop by themselves; a screenshot replaces a file.
    const std::string png = dir.File("shot.png");
    testsupport::WriteFile(png, "old");
    Outcome good = Finish(Start({"--headless", "--frames", "3", "--data-dir", data, "--screenshot", png}));
    EXPECT_EQ(good.code, 0) << Joined(good.errLines);
    EXPECT_TRUE(fs::exists(data + "/prefs.sqlite"));
    EXPECT_EQ(testsupport::ReadFile(png).substr(1, 3), "PNG");
}

// ---- one copy per data folder --------------------------------------------------------------------

TEST(CommandLine, ASecondCopyOnTheSameFolderIsRefusedAndAKilledFirstLeavesNoStaleLock) {
    testsupport::TempDir dir;
    const std::string data = dir.File("data");
    GameRun first = Start({"--headless", "--data-dir", data});
    const std::string lockFile = data + "/instance.lock";
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFile(lockFile) == std::to_string(first.pid) + "\n"; }));

    Outcome second = Finish(Start({"--headless", "--frames", "5", "--data-dir", data}));
    EXPECT_EQ(second.code, 3);
    ASSERT_EQ(second.errLines.size(), 1u) << Joined(second.errLines);
    EXPECT_NE(second.errLines[0].find("another copy of the game (process " + std::to_string(first.pid) + ")"),
              std::string::npos)
        << second.errLines[0];
    EXPECT_NE(second.errLines[0].find(fs::absolute(data).string()), std::string::npos) << second.errLines[0];

    // Another folder is another game.
    Outcome elsewhere = Finish(Start({"--headless", "--frames", "5", "--data-dir", dir.File("other")}));
    EXPECT_EQ(elsewhere.code, 0) << Joined(elsewhere.errLines);

    kill(first.pid, SIGKILL);
    Outcome killed = Finish(first);
    EXPECT_EQ(killed.code, 128 + SIGKILL);
    EXPECT_TRUE(fs::exists(lockFile));  // the file stays; its lock went with the process
    Outcome after = Finish(Start({"--headless", "--frames", "5", "--data-dir", data}));
    EXPECT_EQ(after.code, 0) << Joined(after.errLines);
}

// ---- files that never end ------------------------------------------------------------------------

// A FIFO given as configuration (on the command line or as the folder's config.json) is refused at
// once, and so is one the game is sent to read as its configuration page (file://): the game
// starts, runs its frames and still stops on SIGTERM.
TEST(CommandLine, AFifoAsConfigurationNeitherHoldsTheGameNorItsStop) {
    testsupport::TempDir dir;
    const std::string fifo = dir.File("fifo.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string data = dir.File("data");
    fs::create_directories(data);
    fs::create_symlink(fifo, data + "/config.json");

    Outcome framed = Finish(Start({"--headless", "--frames", "20", "--data-dir", data, "--config", fifo}));
    EXPECT_FALSE(framed.bHung) << "the game waited on the FIFO";
    EXPECT_EQ(framed.code, 0) << Joined(framed.errLines);
    EXPECT_NE(Joined(framed.errLines).find("Not a file: " + fifo), std::string::npos) << Joined(framed.errLines);

    const std::string config = dir.File("page.json");
    testsupport::WriteFile(config, "{\"ServerConfigUrl\": \"file://" + fifo + "\"}");
    const std::string fresh = dir.File("fresh");
    GameRun endless = Start({"--headless", "--data-dir", fresh, "--config", config});
    // The page is asked for while the start scene is built, right after the stores are opened.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(fresh + "/prefs.sqlite"); })) << "the game did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(endless.pid, SIGTERM);
    Outcome stopped = Finish(endless);
    EXPECT_FALSE(stopped.bHung) << "SIGTERM did not stop the game";
    EXPECT_EQ(stopped.code, 0) << "not the game's own clean stop";
}
