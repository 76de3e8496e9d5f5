#include "support/HelperProcess.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qxtest {

namespace {

// Tied to the thread that forked: SIGKILL once it is gone, and at once when it went before the
// tie was made (the child then has another parent already). Only async-signal-safe calls.
bool tieToParent(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    return ::getppid() == parent;
}

// Opens path as descriptor fd in a forked child.
bool openAs(const char* path, int flags, int fd) {
    const int opened = ::open(path, flags, 0644);
    if (opened < 0) return false;
    if (opened == fd) return true;
    const bool ok = ::dup2(opened, fd) == fd;
    ::close(opened);
    return ok;
}

[[noreturn]] void failChild(int report) {
    const int error = errno;
    // The parent reads the reason; a short write leaves it with "could not start" all the same.
    [[maybe_unused]] const ssize_t n = ::write(report, &error, sizeof error);
    ::_exit(127);
}

} // namespace

pid_t startHelper(const std::vector<std::string>& argv, const HelperOptions& options) {
    if (argv.empty()) {
        errno = EINVAL;
        return -1;
    }
    // Everything the child needs is made before the fork: between fork and exec it may not allocate.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    if (options.useEnv) {
        for (const std::string& e : options.env) env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
    }
    char* const* envp = options.useEnv ? env.data() : environ;
    const bool onPath = argv[0].find('/') == std::string::npos;

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    // Well above the numbers a helper is handed, so that no hand-over closes it early.
    const int reportEnd = ::fcntl(report[1], F_DUPFD_CLOEXEC, 100);
    ::close(report[1]);
    if (reportEnd < 0) {
        ::close(report[0]);
        return -1;
    }

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(reportEnd);
        errno = error;
        return -1;
    }
    if (pid == 0) {
        if (!tieToParent(parent)) ::_exit(127);
        if (!options.in.empty() && !openAs(options.in.c_str(), O_RDONLY, 0)) failChild(reportEnd);
        if (!options.out.empty() && !openAs(options.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1)) failChild(reportEnd);
        if (options.errToOut) {
            if (::dup2(1, 2) != 2) failChild(reportEnd);
        } else if (!options.err.empty() && !openAs(options.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2)) {
            failChild(reportEnd);
        }
        for (const auto& [from, to] : options.handOver) {
            // dup2 onto itself keeps close-on-exec: clear it by hand.
            if (from == to ? ::fcntl(to, F_SETFD, 0) != 0 : ::dup2(from, to) != to) failChild(reportEnd);
        }
        if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0) failChild(reportEnd);
        if (onPath)
            ::execvpe(args[0], args.data(), envp);
        else
            ::execve(args[0], args.data(), envp);
        failChild(reportEnd);
    }
    ::close(reportEnd);
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == 0) return pid; // the report end closed at exec: the program runs
    waitHelper(pid);
    errno = n == sizeof error ? error : ECHILD;
    return -1;
}

pid_t forkHelper() {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0 && !tieToParent(parent)) ::_exit(127);
    return pid;
}

Starter forkStarter(const std::function<pid_t()>& start) {
    Starter starter;
    int fds[2];
    if (::pipe(fds) != 0) return starter;
    starter.pid = forkHelper();
    if (starter.pid == 0) {
        ::close(fds[0]);
        const pid_t started = start();
        if (::write(fds[1], &started, sizeof started) != sizeof started) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    if (starter.pid > 0) {
        pid_t started = -1;
        ssize_t n;
        do {
            n = ::read(fds[0], &started, sizeof started);
        } while (n < 0 && errno == EINTR);
        if (n == sizeof started) starter.started = started;
    }
    ::close(fds[0]);
    return starter;
}

int waitHelper(pid_t pid) {
    if (pid <= 0) return -1;
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void killHelper(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    waitHelper(pid);
}

HelperRun runHelper(const std::vector<std::string>& argv, HelperOptions options) {
    HelperRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return run;
    options.out.clear();
    options.err.clear();
    options.errToOut = false;
    options.handOver.push_back({fds[1], 1});
    options.handOver.push_back({fds[1], 2});
    const pid_t pid = startHelper(argv, options);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return run;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            run.output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    run.status = waitHelper(pid);
    return run;
}

bool processGone(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    // "pid (name) state ...": the name may hold anything, the state follows its last ')'.
    const size_t close = stat.rfind(')');
    if (!in || close == std::string::npos || close + 2 >= stat.size()) return true;
    const char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

} // namespace qxtest
