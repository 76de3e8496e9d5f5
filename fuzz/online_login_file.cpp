// The login file's bytes as the online session reads them: a short or foreign file gives empty
// fields, and a name or password never passes 15 characters, whatever the bytes.
#include "net/COnlineSession.h"

#include "Online/XPlayerUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static COnlineSession* session = [] {
        XPlayerSetDebugSink([](const std::string&) {});
        return new COnlineSession();
    }();
    session->SetUserName("");
    session->SetPassword("");
    const bool read = OnlineDecodeLoginFile(data, size, *session);
    const size_t user = strnlen(session->GetLoginUserName(), COnlineSession::kLoginFieldBytes);
    const size_t password = strnlen(session->GetLoginPassword(), COnlineSession::kLoginFieldBytes);
    if (user >= COnlineSession::kLoginFieldBytes || password >= COnlineSession::kLoginFieldBytes) std::abort();
    if (!read && (user != 0 || password != 0)) std::abort();
    return 0;
}
