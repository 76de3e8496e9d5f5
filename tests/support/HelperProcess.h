// Helper processes a test starts (the game program, the broker, tools, a forked copy of the test)
// end with the test, also when the test is killed hard (SIGKILL on a CTest time-out): each is
// started tied to the thread that starts it, and gets SIGKILL once that thread is gone. Start
// them from the test's own thread, not from a thread that ends before they do.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qxtest {

// How a helper's descriptors and surroundings are laid out; empty fields keep this process's.
struct HelperOptions {
    std::string in;  // standard input read from this file
    std::string out; // standard output written to this file (made or emptied)
    std::string err; // standard error written to this file (made or emptied)
    bool errToOut = false; // standard error goes where standard output goes
    // Descriptors handed over after the files are opened: {this process's, the helper's number}.
    std::vector<std::pair<int, int>> handOver;
    std::string workDir;
    // The whole environment ("NAME=value"), when useEnv is set; else this process's.
    std::vector<std::string> env;
    bool useEnv = false;
};

// Starts the program argv[0] (looked up on PATH when it holds no '/') with argv. The process id,
// or -1 with errno set when it could not be started (no such program, a file that cannot be opened).
pid_t startHelper(const std::vector<std::string>& argv, const HelperOptions& options = {});

// fork() for a child that runs test code: the child (0 returned) is tied as a started helper is.
pid_t forkHelper();

// A forked child that calls start and then waits to be killed: the stand-in for a test that
// starts a process and is then killed hard. start runs in the child; what it gives comes back.
struct Starter {
    pid_t pid = -1;     // the child (to kill and reap); -1 when it could not be made
    pid_t started = -1; // start's answer in it; -1 as well when the child gave none
};
Starter forkStarter(const std::function<pid_t()>& start);

// Waits for a helper to end: its exit code, 128 + the signal that ended it, or -1 when it was
// not a child of this process.
int waitHelper(pid_t pid);

// Ends a helper that may still run (SIGKILL) and reaps it; nothing for pid <= 0.
void killHelper(pid_t pid);

struct HelperRun {
    int status = -1; // as waitHelper gives it; -1 as well when it could not be started
    std::string output; // standard output and error, in the order written
};

// Runs a helper to its end with its output collected (the options' out, err and errToOut are
// replaced by the collection).
HelperRun runHelper(const std::vector<std::string>& argv, HelperOptions options = {});

// True when the process no longer runs: gone, or ended and waiting for a parent to reap it.
bool processGone(pid_t pid);

} // namespace qxtest
