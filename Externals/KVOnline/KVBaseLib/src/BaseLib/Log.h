// The online libraries' one log. Messages carry a level (1 error, 4 notice, 5 trace) and pass
// when it is at most the log's level (3 at start, 0 silences all, 5 lets everything through);
// each passing message goes as a LogEvent (type 0) to the one listener the game registers. With
// no listener a usage text on how to register one is printed instead.
#pragma once

#include "BaseLib/EventDispatcher.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

namespace KVBaseLib {

// One instance of T in a function-local static, made on first use and destroyed at exit.
template <class T>
class KVXSingleton {
public:
    static T* Instance() {
        static T instance;
        return &instance;
    }
};

class LogEvent : public KVXEvent {
public:
    LogEvent() : KVXEvent(0) {}
    const std::string& GetSender() const { return sender; }
    const std::string& GetErrorMsg() const { return errorMsg; }

    std::string sender;
    std::string errorMsg;
    int32_t level = 0;
};

class Log : public EventDispatcher {
public:
    static constexpr int32_t KVONLINE_LOG_ERROR = 1;
    static constexpr int32_t KVONLINE_LOG_NOTICE = 4;
    static constexpr int32_t KVONLINE_LOG_TRACE_ALL = 5;
    static constexpr int32_t kDefaultLevel = 3;
    // Longest message kept; longer ones are cut.
    static constexpr size_t kMaxMessage = 1022;

    using Listener = void (*)(EventDispatcher& sender, KVXEvent& e);

    // 0 to 5; any other value is ignored.
    static void SetLogLevel(int32_t level);
    static int32_t GetLogLevel();
    // Registers the listener under event type 0; a second one is refused (false).
    static bool AddLogListener(Listener function);
    // True when a message of the level would pass.
    static bool IsEnabled(int32_t level) { return level <= GetLogLevel(); }

    static void WriteFormat(const char* file, const char* function, int32_t line, int32_t level, const char* format,
                            ...) __attribute__((format(printf, 5, 6)));
    static void WriteFormatV(const char* file, const char* function, int32_t line, int32_t level, const char* format,
                             va_list args);
    static void WriteLine(const char* file, const char* function, int32_t line, int32_t level, const char* message);
    static void Write(const char* sender, int32_t level, const char* message);

    // The text printed when a message passes with no listener registered, as stored (each "%%"
    // prints as one "%").
    static const char* UsageText();

    Log() = default;

private:
    void Emit(const char* sender, int32_t level, const char* message);

    std::atomic<int32_t> m_level{kDefaultLevel};
};

// The levels under the short names the online libraries' sources log with.
inline constexpr int32_t kError = Log::KVONLINE_LOG_ERROR;
inline constexpr int32_t kNotice = Log::KVONLINE_LOG_NOTICE;
inline constexpr int32_t kTrace = Log::KVONLINE_LOG_TRACE_ALL;

}  // namespace KVBaseLib

// Writes a message with the calling function and line as its sender.
#define KV_LOG(level, ...) ::KVBaseLib::Log::WriteFormat(__FILE__, __FUNCTION__, __LINE__, (level), __VA_ARGS__)
