// The run's log on standard error: the engine's and the game's log lines from a level up (errors,
// the alerts shown to the player among them, unless told otherwise), one line each, "quorvex: "
// first. Installed by the launcher before the device exists, so the device and everything after
// it log through it.
#pragma once

#include "ILogger.h"

#include <cstdio>

namespace app {

class ConsoleLogger : public zorvik::ILogger {
public:
    explicit ConsoleLogger(std::FILE* out = stderr, zorvik::s32 level = zorvik::ELL_ERROR);

    zorvik::s32 getLogLevel() const override { return m_level; }
    void setLogLevel(zorvik::s32 level) override { m_level = level; }
    void log(const char* text, zorvik::s32 level) override;
    void log(const char* text, const char* hint, zorvik::s32 level) override;
    void log(const wchar_t* text, zorvik::s32 level) override;
    void log(const char* text, const wchar_t* hint, zorvik::s32 level) override;
    void logFormatted(zorvik::s32 level, const char* format, va_list args) override;

private:
    void line(const char* text, const char* hint, zorvik::s32 level);

    std::FILE* m_out;
    zorvik::s32 m_level;
};

// The console logger for a run: installed when no logger is (a test's own logger is kept), taken
// out again at the end of the run when it is still the installed one.
class ConsoleLogScope {
public:
    explicit ConsoleLogScope(zorvik::s32 level = zorvik::ELL_ERROR);
    ~ConsoleLogScope();
    ConsoleLogScope(const ConsoleLogScope&) = delete;
    ConsoleLogScope& operator=(const ConsoleLogScope&) = delete;

private:
    ConsoleLogger* m_logger = nullptr;
};

} // namespace app
