/*
 * Keeps the process-wide CA path as one owned heap copy, which ConnectBySSL loads when it builds a
 * TLS context.
 */
#include "BaseLib/Configuration.h"

#include "BaseLib/KVXPorting.h"
#include "BaseLib/Log.h"

namespace KVBaseLib {

const char* ConfigurationComponent::SetCAFileFullPath(const char* path) {
    // The earlier copy is freed here, so pointers returned by previous calls must not be used
    // afterwards.
    delete[] caFileFullPath;
    caFileFullPath = KV_API_STRDUP(path);
    return caFileFullPath;
}

const char* ConfigurationComponent::GetCAFileFullPath() {
    if (caFileFullPath) return caFileFullPath;
    KV_LOG(Log::KVONLINE_LOG_TRACE_ALL,
           "Because you use HTTPS to connect server, so you need call sConfiguration.SetCAFileFullPath to set CA "
           "file path.");
    KV_LOG(Log::KVONLINE_LOG_TRACE_ALL, "You can copy CA file from [\"trunk/cert/KorvalisCA.pem\"] to  your project.");
    return "";
}

ConfigurationComponent::~ConfigurationComponent() {
    delete[] caFileFullPath;
    caFileFullPath = nullptr;
}

ConfigurationComponent& ConfigurationInstance() {
    // Construction happens once even when threads race; the members have no lock.
    static ConfigurationComponent instance;
    return instance;
}

}  // namespace KVBaseLib
