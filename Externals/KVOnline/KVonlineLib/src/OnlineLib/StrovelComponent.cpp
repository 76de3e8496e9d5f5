#include "OnlineLib/Strovel.h"

#include "BaseLib/Log.h"
#include "BaseLib/RequestRedaction.h"
#include "OnlineLib/ServiceText.h"
#include "OnlineLib/Uzo.h"

namespace KVonlineLib {

using namespace KVBaseLib;

StrovelComponent::StrovelComponent() { SetState(Idle); }

StrovelComponent::~StrovelComponent() = default;

bool StrovelComponent::Sendlocate(const std::string& service) {
    std::string url = ServerConfig::Instance()->GetStrovelUrl();
    if (url.empty()) {
        KV_LOG(kNotice, "%s", "Get strovel url error, you MUST first initialize ServerConfig::Instance().");
        return false;
    }
    url += "/locate";
    HttpStringMap parameters;
    parameters["service"] = service;
    host.clear();
    port = 0;
    if (Log::IsEnabled(kTrace)) KV_LOG(kTrace, "%s", RedactRequestText(url).c_str());
    return GetRequest(APIBaseEvent::OP_LOCATE, url, parameters);
}

bool StrovelComponent::ReadAnswer(const std::string& body, std::string& hostOut, uint16_t& portOut) {
    size_t colon = body.find(':');
    if (colon == std::string::npos || body.find(':', colon + 1) != std::string::npos) return false;
    std::string name = body.substr(0, colon);
    int64_t number = ReadDecimal(body.substr(colon + 1));
    // The port is taken whole: a value the 16 bits cannot hold would connect somewhere else.
    if (name.empty() || number < 0 || number > 65535) return false;
    hostOut = name;
    portOut = static_cast<uint16_t>(number);
    return true;
}

bool StrovelComponent::OnResponseSuccess(KVXHttpEventResponseReady& reply) {
    const std::string body = reply.body;
    if (Log::IsEnabled(kTrace)) KV_LOG(kTrace, "%s", RedactRequestText(body).c_str());
    std::string name;
    uint16_t number = 0;
    bool wellFormed = ReadAnswer(body, name, number);
    APIBaseEvent e(wellFormed ? APIBaseEvent::kSuccess : APIBaseEvent::kHttpFailure);
    e.SetOpCode(APIBaseEvent::OP_LOCATE);
    e.SetStatus(wellFormed ? 0 : 1);
    e.SetResponse(body);
    if (wellFormed) {
        host = name;
        port = number;
    }
    Dispatch(e);
    return wellFormed;
}

}  // namespace KVonlineLib
