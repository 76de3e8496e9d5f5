/*
 * Turns messages from the run, the engine and the libraries into text on the process's standard
 * streams. Say and Detail format their arguments and write to standard output. The engine's
 * messages pass through RunLogger and FormatRunLogLine to standard error, and the libraries' texts
 * get there through libraryText. These routes share one lock, and all but Say depend on the
 * verbose flag, which is read anew for each message. InstallRunLog connects the sinks and the
 * engine's logger, and RemoveRunLog disconnects them.
 */
#include "app/RunLog.h"

#include "KVLiveManager/KVLivePort.h"
#include "KVLiveManager/PortalProfile.h"
#include "Online/XPlayerUtils.h"

#include "platform/audio/AudioSink.h"

#include "ILogger.h"
#include "os.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>

namespace app {

namespace {

// Atomic, so a thread that logs may read the flag while another sets it.
std::atomic<bool> s_verbose{false};
std::mutex s_writeLock;

// Formats in two passes: the first only measures, the second writes. The measuring pass uses up
// its argument list, hence the copy. An empty result and a formatting error both come back as an
// empty string.
std::string formatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    // One byte more than the text, for the terminator vsnprintf writes; "%d" with 42 gives n = 2,
    // a buffer of 3 and, after the resize, a string of 2.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// Each wide character outside ASCII becomes one '?'; null gives an empty string.
std::string narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

// One line: blank lines and the library texts' own line ends are trimmed.
std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == '\n' || text[start] == ' ')) ++start;
    return text.substr(start);
}

// The lock keeps lines of different threads from mixing, and the flush shows each line even if the
// run ends abruptly after it.
void writeLine(std::FILE* stream, const std::string& line) {
    if (line.empty()) return;
    std::lock_guard<std::mutex> guard(s_writeLock);
    std::fprintf(stream, "quorvex: %s\n", line.c_str());
    std::fflush(stream);
}

// A library's debug text, as the library wrote it, on standard error only with --verbose.
void libraryText(const std::string& text) {
    if (!IsVerbose() || text.empty()) return;
    std::lock_guard<std::mutex> guard(s_writeLock);
    // Written with fputs and not as a format, so a percent sign in a library's text is printed as
    // it is.
    std::fputs(text.c_str(), stderr);
    if (text.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
}

class RunLogger final : public zorvik::ILogger {
public:
    zorvik::s32 getLogLevel() const override { return IsVerbose() ? zorvik::ELL_INFORMATION : zorvik::ELL_NONE; }
    // The level follows --verbose.
    void setLogLevel(zorvik::s32) override {}
    void log(const char* text, zorvik::s32 level) override { emit(FormatRunLogLine(text, nullptr, level)); }
    void log(const char* text, const char* hint, zorvik::s32 level) override {
        emit(FormatRunLogLine(text, hint, level));
    }
    void log(const wchar_t* text, zorvik::s32 level) override {
        emit(FormatRunLogLine(narrow(text).c_str(), nullptr, level));
    }
    void log(const char* text, const wchar_t* hint, zorvik::s32 level) override {
        const std::string h = narrow(hint);
        emit(FormatRunLogLine(text, h.c_str(), level));
    }
    void logFormatted(zorvik::s32 level, const char* format, va_list args) override {
        // Checked before formatting, so a quiet run doesn't pay for building text that
        // FormatRunLogLine would discard.
        if (level < getLogLevel()) return;
        emit(FormatRunLogLine(formatV(format, args).c_str(), nullptr, level));
    }

private:
    static void emit(const std::string& line) {
        if (!line.empty()) writeLine(stderr, line);
    }
};

RunLogger& runLogger() {
    // Never deleted through drop: the one reference taken here stays.
    static RunLogger* logger = [] {
        // Only the pointer is static, so no destructor runs at exit and a message logged late
        // still finds its logger.
        auto* l = new RunLogger();
        l->grab();
        return l;
    }();
    return *logger;
}

// True only while the engine's logger is the one InstallRunLog set, so that RemoveRunLog leaves
// another's alone.
bool s_installed = false;

} // namespace

void SetVerbose(bool on) { s_verbose = on; }
bool IsVerbose() { return s_verbose; }

void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatV(format, args);
    va_end(args);
    writeLine(stdout, text);
}

void Detail(const char* format, ...) {
    if (!IsVerbose()) return;
    va_list args;
    va_start(args, format);
    const std::string text = formatV(format, args);
    va_end(args);
    writeLine(stdout, text);
}

// Joins text and hint into one line with a prefix for its level: "cannot open\n" with the hint
// "a.png" at warning level gives "warning: cannot open a.png". Null text counts as empty, and then
// the hint stands without a leading space.
std::string FormatRunLogLine(const char* text, const char* hint, int level) {
    // The engine reports the files it probes for and does not find at its error level too: its
    // log is only shown when asked for.
    if (!IsVerbose() || level < zorvik::ELL_INFORMATION || level >= zorvik::ELL_NONE) return {};
    std::string line = oneLine(text ? text : "");
    if (hint && *hint) line += (line.empty() ? "" : " ") + oneLine(hint);
    if (line.empty()) return {};
    if (level == zorvik::ELL_ERROR) return "error: " + line;
    if (level == zorvik::ELL_WARNING) return "warning: " + line;
    return line;
}

void InstallRunLog() {
    XPlayerSetDebugSink(libraryText);
    kvlive::PortSetPrintSink(libraryText);
    portal::SetProfileLogSink(libraryText);
    platform::audio::setSystemAudioLog(libraryText);
    if (!zorvik::os::Log::getLogger()) {
        zorvik::os::Log::setLogger(&runLogger());
        s_installed = true;
    }
}

void RemoveRunLog() {
    XPlayerSetDebugSink(nullptr);
    kvlive::PortSetPrintSink(nullptr);
    portal::SetProfileLogSink(nullptr);
    platform::audio::setSystemAudioLog(nullptr);
    // A logger that someone else set after the installation is kept.
    if (s_installed && zorvik::os::Log::getLogger() == &runLogger()) zorvik::os::Log::setLogger(nullptr);
    s_installed = false;
}

} // namespace app
