// The configuration component: fetches the game's flat configuration object over plain HTTP and
// keeps its members as texts; the first value of a name is kept for the process's life. Among the
// members is the locator's address ("strovel"). One instance serves the process
// (ServerConfig::Instance), made on first use and released by the game's teardown.
#pragma once

#include "OnlineLib/APIBase.h"

#include <map>
#include <mutex>
#include <string>

namespace KVonlineLib {

class Uzo : public APIBase {
public:
    virtual const std::string& GetStrovelUrl() = 0;
    virtual const std::string& GetStatus() = 0;
};

// Where the configuration is fetched: scheme, host, port and path. The host is deployment data
// and empty by default; with no host the configuration is never requested.
struct ConfigServerAddress {
    std::string scheme = "http";
    std::string host;
    uint16_t port = 20001;
    std::string path = "/config/";
};

class UzoComponent : public Uzo {
public:
    UzoComponent();
    ~UzoComponent() override;

    // Sends the configuration request for the client id of param; false when it did not go out
    // (no server address set, or a request is still outstanding).
    bool Initialize(const AuthorizeParam& param, int32_t keepAliveSeconds) override;
    bool OnResponseSuccess(KVBaseLib::KVXHttpEventResponseReady& reply) override;

    const std::string& GetStrovelUrl() override { return GetValue("strovel"); }
    const std::string& GetStatus() override { return GetValue("status"); }
    // The stored text of a member, or an empty text.
    const std::string& GetValue(const std::string& key) const;
    const std::map<std::string, std::string>& GetValues() const { return values; }
    // Forgets every stored member (the configuration of another server follows).
    void Clear() { values.clear(); }

    // The request URL for a client id: scheme "://" host [":" port] path and the client id.
    static std::string ConfigUrl(const ConfigServerAddress& address, const std::string& clientId);
    // Reads one reply into the members (names already present keep their value); false when the
    // text is not a JSON object.
    static bool ReadConfiguration(const std::string& body, std::map<std::string, std::string>& into);

private:
    const std::string emptyValue;
    std::map<std::string, std::string> values;
};

class ServerConfig {
public:
    // The process's configuration component, made on the first call (any thread).
    static UzoComponent* Instance();
    // Destroys it; the game's teardown calls this while the log still exists (an exit handler
    // could run after the log is gone). A later Instance makes a new one.
    static void Release();

    // Reads "HOST" or "HOST:PORT" (the port 1 to 65535, else 20001) into an address with the
    // default scheme and path; false with the reason for anything else.
    static bool ParseAddress(const std::string& text, ConfigServerAddress& out, std::string& error);
    // A new address also forgets what the previous server sent.
    static void SetAddress(const ConfigServerAddress& address);
    static ConfigServerAddress GetAddress();

private:
    static std::mutex lock;
    static ConfigServerAddress address;
    static UzoComponent* instance;
};

}  // namespace KVonlineLib
