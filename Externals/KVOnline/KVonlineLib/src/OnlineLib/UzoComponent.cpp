#include "OnlineLib/Uzo.h"

#include "BaseLib/Log.h"
#include "BaseLib/RequestRedaction.h"
#include "OnlineLib/ServiceText.h"

namespace KVonlineLib {

using namespace KVBaseLib;

std::mutex ServerConfig::lock;
ConfigServerAddress ServerConfig::address;
UzoComponent* ServerConfig::instance = nullptr;

UzoComponent* ServerConfig::Instance() {
    std::lock_guard<std::mutex> guard(lock);
    if (!instance) instance = new UzoComponent();
    return instance;
}

void ServerConfig::Release() {
    UzoComponent* gone = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        gone = instance;
        instance = nullptr;
    }
    delete gone;
}

void ServerConfig::SetAddress(const ConfigServerAddress& value) {
    std::lock_guard<std::mutex> guard(lock);
    address = value;
    if (instance) instance->Clear();
}

ConfigServerAddress ServerConfig::GetAddress() {
    std::lock_guard<std::mutex> guard(lock);
    return address;
}

bool ServerConfig::ParseAddress(const std::string& text, ConfigServerAddress& out, std::string& error) {
    ConfigServerAddress a;
    const size_t colon = text.find(':');
    a.host = text.substr(0, colon);
    if (a.host.empty()) {
        error = "no host";
        return false;
    }
    for (char c : a.host) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= ' ' || u >= 0x7F || c == '/' || c == '@' || c == '?' || c == '#' || c == '[' || c == ']') {
            error = "the host holds a character a host name cannot";
            return false;
        }
    }
    if (colon != std::string::npos) {
        const std::string port = text.substr(colon + 1);
        const bool digits = !port.empty() && port.size() <= 5 &&
                            port.find_first_not_of("0123456789") == std::string::npos;
        const long value = digits ? std::stol(port) : 0;
        if (value < 1 || value > 65535) {
            error = "the port must be 1 to 65535";
            return false;
        }
        a.port = static_cast<uint16_t>(value);
    }
    out = a;
    return true;
}

UzoComponent::UzoComponent() { SetState(Idle); }

UzoComponent::~UzoComponent() = default;

std::string UzoComponent::ConfigUrl(const ConfigServerAddress& a, const std::string& clientId) {
    std::string url = a.scheme + "://" + a.host;
    if (a.port != 80) url += ":" + std::to_string(a.port);
    return url + a.path + PathSegment(clientId);
}

bool UzoComponent::Initialize(const AuthorizeParam& param, int32_t keepAliveSeconds) {
    ConfigServerAddress a = ServerConfig::GetAddress();
    if (a.host.empty()) {
        KV_LOG(kNotice, "%s", "No configuration server set: the online services stay dormant.");
        return false;
    }
    std::string url = ConfigUrl(a, MakeClientId(param));
    APIBase::Initialize(param, keepAliveSeconds);
    if (Log::IsEnabled(kTrace)) KV_LOG(kTrace, "%s", RedactRequestText(url).c_str());
    return GetRequest(APIBaseEvent::OP_GET_CONFIG, url);
}

bool UzoComponent::ReadConfiguration(const std::string& body, std::map<std::string, std::string>& into) {
    Json::Value root;
    if (!ReadJson(body, root) || !root.isObject()) return false;
    for (const std::string& name : root.getMemberNames()) {
        std::string text;
        if (!JsonValueText(root[name], text)) continue;
        into.emplace(name, text);
    }
    return true;
}

bool UzoComponent::OnResponseSuccess(KVXHttpEventResponseReady& reply) {
    const std::string body = reply.body;
    if (Log::IsEnabled(kTrace)) KV_LOG(kTrace, "%s", RedactRequestText(body).c_str());
    ReadConfiguration(body, values);
    return true;
}

const std::string& UzoComponent::GetValue(const std::string& key) const {
    auto found = values.find(key);
    return found != values.end() ? found->second : emptyValue;
}

}  // namespace KVonlineLib
