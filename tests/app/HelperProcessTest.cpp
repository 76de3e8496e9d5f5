// The processes a test starts end with it, also when it is killed hard, as CTest kills a test on
// its time-out: the game program, the peer broker, any program, and a forked copy of the test.
#include "support/HelperProcess.h"
#include "support/TestSupport.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace helper_process_test {

// Long enough for the game program to start on a loaded machine (a hang guard only).
constexpr int kStartGuardMs = 120000;

struct Case {
    const char* name;
    std::vector<std::string> argv; // empty: a forked copy of the test that waits to be killed
    std::string out;               // its standard output
    // Once this file holds the text, the helper has started (empty: running is enough).
    std::string readyFile;
    std::string readyText;
};

TEST(HelperProcesses, AHelperEndsWhenTheTestThatStartedItIsKilledHard) {
    qxtest::TempDir tmp;
    const std::string bin = qxtest::binaryDir();
    const std::vector<Case> cases = {
        {"a program on the path", {"sleep", "600"}, "", "", ""},
        {"the game program",
         {bin + "/app/quorvex", "--headless", "--verbose", "--menus", "--frames", "400000", "--frame-ms", "33",
          "--screensize", "96x64", "--data-dir", bin + "/content", "--documents-dir", tmp.file("docs"), "--frame-dir",
          tmp.file("frames")},
         tmp.file("game-stdout.txt"),
         tmp.file("game-stdout.txt"),
         "quorvex: state"},
        {"the peer broker",
         {bin + "/tools/qxpeerbroker", "--port", "0", "--port-file", tmp.file("broker-port")},
         "",
         tmp.file("broker-port"),
         ""},
        {"a forked copy of the test", {}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test killed hard: a child of this process starts the helper, then waits to be killed.
        const qxtest::Starter started = qxtest::forkStarter([&] {
            if (c.argv.empty()) {
                const pid_t helper = qxtest::forkHelper();
                if (helper == 0)
                    for (;;) pause();
                return helper;
            }
            qxtest::HelperOptions options;
            options.out = c.out;
            options.errToOut = !c.out.empty();
            return qxtest::startHelper(c.argv, options);
        });
        ASSERT_GE(started.pid, 0);
        const pid_t starter = started.pid, helper = started.started;
        if (helper <= 0) {
            qxtest::killHelper(starter);
            FAIL() << "the helper did not start";
        }
        const bool ready = qxtest::waitUntil(
            [&] {
                if (qxtest::processGone(helper)) return true;
                if (c.readyFile.empty()) return true;
                const std::string text = qxtest::readFileBytes(c.readyFile);
                return !text.empty() && text.find(c.readyText) != std::string::npos;
            },
            {}, 20, kStartGuardMs);
        EXPECT_TRUE(ready && !qxtest::processGone(helper)) << "the helper ended by itself";

        ::kill(starter, SIGKILL);
        EXPECT_EQ(qxtest::waitHelper(starter), 128 + SIGKILL);
        const bool gone = qxtest::waitUntil([&] { return qxtest::processGone(helper); }, {}, 10);
        EXPECT_TRUE(gone) << "the helper outlived the process that started it";
        if (!gone) ::kill(helper, SIGKILL);
    }
}

// The support's answers: the exit code, the output in order, a program that cannot start.
TEST(HelperProcesses, RunsAProgramToItsEndWithItsOutputAndTellsAProgramThatCannotStart) {
    qxtest::TempDir tmp;
    const struct {
        std::vector<std::string> argv;
        std::string workDir;
        int status;
        std::string output;
    } cases[] = {
        {{"sh", "-c", "echo out; echo err >&2; exit 3"}, "", 3, "out\nerr\n"},
        {{"/bin/sh", "-c", "pwd"}, tmp.path().string(), 0, tmp.path().string() + "\n"},
        {{"sh", "-c", "kill -TERM $$"}, "", 128 + SIGTERM, ""},
        {{tmp.file("no-such-program")}, "", -1, ""},
        {{"sh"}, tmp.file("no-such-folder"), -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.front() + " in " + c.workDir);
        qxtest::HelperOptions options;
        options.workDir = c.workDir;
        const qxtest::HelperRun run = qxtest::runHelper(c.argv, options);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
    }
    errno = 0;
    EXPECT_EQ(qxtest::startHelper({tmp.file("no-such-program")}), -1);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace helper_process_test
