/*
 * Carries each message down one chain, from formatting through the sender text to an event, and
 * hands that event to the registered listener. The entry points can be called at different depths,
 * so each stage tests the level for itself. All of them share the single Log instance, whose
 * atomic level can be changed while other threads log. When the dispatch reports no delivery, the
 * usage text goes to stdout and the message itself is not printed.
 */
#include "BaseLib/Log.h"

#include <cstdio>
#include <cstring>

namespace KVBaseLib {

namespace {

Log& Instance() { return *KVXSingleton<Log>::Instance(); }

const char kUsage[] =
    "\r\n"
    "===============================================================\r\n"
    "\r\n"
    "You must handle log in your code.\r\n"
    "Log usage:\r\n"
    "//First add log handle function:\r\n"
    "void PrintfLog(EventDispatcher& sender, KVXEvent &e)\r\n"
    "{\r\n"
    "\tLogEvent *log = (LogEvent*)&e ;\r\n"
    "\t//You can printf to console or write to file.\r\n"
    "\tprintf(\"Class:%%s\\t\",log->GetSender().c_str()) ; \r\n"
    "\tprintf(\"%%s\\r\\n\", log->GetErrorMsg().c_str()) ;\r\n"
    "}\r\n"
    "\r\n"
    "In your main function, call below function\r\n"
    "Log::SetLogLevel(Log::KVONLINE_LOG_TRACE_ALL);\r\n"
    "Log::AddLogListener(PrintfLog) ;\r\n"
    "===============================================================\r\n";

}  // namespace

const char* Log::UsageText() { return kUsage; }

void Log::SetLogLevel(int32_t level) {
    // The unsigned cast rejects negative values with the same test: -1 becomes 4294967295, which
    // is above 5, so the level stays as it was.
    if (static_cast<uint32_t>(level) <= 5u) Instance().m_level.store(level, std::memory_order_relaxed);
}

int32_t Log::GetLogLevel() { return Instance().m_level.load(std::memory_order_relaxed); }

bool Log::AddLogListener(Listener function) {
    if (!function) return false;
    return Instance().AddListener(0, new Delegate(new GlobalFuncWraper<Listener>(function)));
}

void Log::WriteFormat(const char* file, const char* function, int32_t line, int32_t level, const char* format, ...) {
    // Filtered messages cost no formatting.
    if (!IsEnabled(level)) return;
    va_list args;
    va_start(args, format);
    WriteFormatV(file, function, line, level, format, args);
    va_end(args);
}

// Formatting consumes args, so a caller that needs them again must va_copy first.
void Log::WriteFormatV(const char* file, const char* function, int32_t line, int32_t level, const char* format,
                       va_list args) {
    if (!IsEnabled(level)) return;
    char message[1024];
    std::memset(message, 0, sizeof message);
    // The size counts the terminator, so at most 1022 characters are kept: a 1500-character result
    // loses its last 478. With a null format the zeroed buffer gives an empty message.
    if (format) std::vsnprintf(message, kMaxMessage + 1, format, args);
    WriteLine(file, function, line, level, message);
}

void Log::WriteLine(const char* file, const char* function, int32_t line, int32_t level, const char* message) {
    (void)file;
    if (!IsEnabled(level)) return;
    char sender[1024];
    std::memset(sender, 0, sizeof sender);
    std::snprintf(sender, sizeof sender - 1, "%s[LINE:%d]", function ? function : "", line);
    Write(sender, level, message);
}

void Log::Write(const char* sender, int32_t level, const char* message) {
    if (!IsEnabled(level)) return;
    Instance().Emit(sender, level, message);
}

void Log::Emit(const char* sender, int32_t level, const char* message) {
    if (!IsEnabled(level)) return;
    LogEvent e;
    e.sender = sender ? sender : "";
    e.errorMsg = message ? message : "";
    // A text handed to WriteLine directly is cut like a formatted one.
    if (e.errorMsg.size() > kMaxMessage) e.errorMsg.resize(kMaxMessage);
    e.level = level;
    if (!Dispatch(e)) {
        // Printed as a format of its own: each "%%" comes out as one "%".
        static const std::string printed = [] {
            std::string text(kUsage);
            // The search resumes after the "%" that was kept. Starting at the same place would
            // pair it with the next one and shrink "%%%%" to "%" instead of "%%".
            for (size_t at = text.find("%%"); at != std::string::npos; at = text.find("%%", at + 1)) text.erase(at, 1);
            return text;
        }();
        std::fputs(printed.c_str(), stdout);
    }
}

}  // namespace KVBaseLib
