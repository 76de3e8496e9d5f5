// The online log's listener for the tests: the first registration in the process keeps every
// message it receives until cleared.
#pragma once

#include "BaseLib/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace kvbaselib_test {

struct LogRecord {
    std::string sender;
    std::string message;
    int level;
};

struct LogRecorder {
    std::mutex lock;
    std::vector<LogRecord> records;

    static LogRecorder& Get() {
        static LogRecorder recorder;
        return recorder;
    }
    static void Listener(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
        auto& log = static_cast<KVBaseLib::LogEvent&>(e);
        LogRecorder& r = Get();
        std::lock_guard<std::mutex> guard(r.lock);
        r.records.push_back({log.GetSender(), log.GetErrorMsg(), log.level});
    }
    // Registers the listener once per process and empties the record.
    static LogRecorder& Install() {
        static const bool registered = KVBaseLib::Log::AddLogListener(&LogRecorder::Listener);
        (void)registered;
        LogRecorder& r = Get();
        std::lock_guard<std::mutex> guard(r.lock);
        r.records.clear();
        return r;
    }
    std::vector<LogRecord> Take() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<LogRecord> out;
        out.swap(records);
        return out;
    }
};

// Puts back the log level a test changed.
struct LogLevelGuard {
    int saved = KVBaseLib::Log::GetLogLevel();
    ~LogLevelGuard() { KVBaseLib::Log::SetLogLevel(saved); }
};

}  // namespace kvbaselib_test
