/*
 * Passes the online libraries' log events on to the engine's log, one line each, once the listener
 * is installed.
 */
#include "core/OnlineLogListener.h"

#include "BaseLib/Log.h"

#include "ILogger.h"
#include "os.h"

#include <string>

void PrintOnlineLog(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e) {
    (void)sender;
    // Unchecked cast: the listener must only receive log events.
    auto& log = static_cast<KVBaseLib::LogEvent&>(e);
    const std::string line = "Class:" + log.GetSender() + "\t" + log.GetErrorMsg();
    zorvik::os::Log::write(line.c_str(), zorvik::ELL_INFORMATION);
}

void InstallOnlineLogListener() {
    KVBaseLib::Log::SetLogLevel(KVBaseLib::Log::KVONLINE_LOG_TRACE_ALL);
    KVBaseLib::Log::AddLogListener(&PrintOnlineLog);
}
