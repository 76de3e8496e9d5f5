#include "core/OnlineLogListener.h"

#include "BaseLib/Log.h"

#include <cstdio>

void PrintOnlineLog(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e) {
    (void)sender;
    auto& log = static_cast<KVBaseLib::LogEvent&>(e);
    std::printf("Class:%s\t", log.GetSender().c_str());
    std::printf("%s\r\n", log.GetErrorMsg().c_str());
}

void InstallOnlineLogListener() {
    KVBaseLib::Log::SetLogLevel(KVBaseLib::Log::KVONLINE_LOG_TRACE_ALL);
    KVBaseLib::Log::AddLogListener(&PrintOnlineLog);
}
