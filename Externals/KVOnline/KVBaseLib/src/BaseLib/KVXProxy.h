// The proxy chain in front of a session: each KVXProxy forwards connects and data to the next
// element and re-raises its events; the last element, KVXProxyNone, owns the TCP session and
// turns its events into proxy events. No proxy server is configured anywhere, so a chain is one
// KVXProxyNone.
#pragma once

#include "BaseLib/EventDispatcher.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KVBaseLib {

class KVXSessionTcp;

// A proxy setting; a proxy keeps its own copy. An empty text is none.
struct ProxyInfo {
    // A proxy host meaning "the remote host's name".
    static constexpr const char* kSameWithRemoteName = "ProxySameWithRemoteName";

    int32_t kind = 0;
    std::string proxyHost;
    uint16_t proxyPort = 0;
    int32_t enabled = 0;
    std::string user;
    std::string password;
    // The following element's setting, not owned.
    const ProxyInfo* next = nullptr;
};

// The setting the HTTP component builds its chain from; nothing sets it.
extern const ProxyInfo* g_proxySetting;

class KVXProxyEvent : public KVXEvent {
public:
    static constexpr int32_t kConnected = 0;
    static constexpr int32_t kConnectFailed = 1;
    static constexpr int32_t kDisconnected = 2;
    static constexpr int32_t kVerificationFailed = 3;
    static constexpr int32_t kDataSent = 4;
    static constexpr int32_t kDataReceived = 5;

    explicit KVXProxyEvent(int32_t eventType) : KVXEvent(eventType) {}
    KVXEvent* Clone() const override;

    // "" when none.
    const char* GetDescription() const { return description.c_str(); }
    void SetDescription(const char* text) { description = text ? text : ""; }

    int32_t errorCode = 0;
    std::string description;
    // The next element's event this one re-raises, and the setting of the raising proxy; neither
    // owned.
    KVXEvent* wrapped = nullptr;
    const ProxyInfo* setting = nullptr;
};

// Type 5: an owned copy of the bytes followed by one zero byte.
class KVXProxyEventReceiveData : public KVXProxyEvent {
public:
    KVXProxyEventReceiveData(const uint8_t* bytes, int32_t length);
    KVXEvent* Clone() const override;

    // Null when the length is 0.
    const uint8_t* GetData() const { return length > 0 ? data.data() : nullptr; }
    int32_t GetDataLength() const { return length; }

private:
    std::vector<uint8_t> data;
    int32_t length = 0;
};

class KVXProxy : public EventDispatcher {
public:
    KVXProxy(const char* remoteHost, uint16_t remotePort, const ProxyInfo* setting, uint8_t useTls);
    ~KVXProxy() override;

    virtual int32_t BeginConnect();
    virtual int32_t BeginSend(const uint8_t* data, uint32_t length) = 0;
    virtual int32_t EndConnect() = 0;
    virtual int32_t Update();

    // Handlers registered on the next element.
    virtual void OnConnectSuccess(EventDispatcher& sender, KVXEvent& e);
    virtual void OnConnectFailed(EventDispatcher& sender, KVXEvent& e);
    virtual void OnDisconnect(EventDispatcher& sender, KVXEvent& e);
    virtual void OnProxyVerificationFailed(EventDispatcher& sender, KVXEvent& e);
    virtual void OnDataRecvSuccess(EventDispatcher& sender, KVXEvent& e);
    virtual void OnDataSendSuccess(EventDispatcher& sender, KVXEvent& e);

    // "No proxy", or "[host:port]" of the proxy server.
    std::string GetDescription() const;
    const ProxyInfo& GetSetting() const { return setting; }
    const std::string& GetRemoteHost() const { return remoteHost; }
    uint16_t GetRemotePort() const { return remotePort; }
    KVXProxy* GetNextProxy() const { return nextProxy; }

protected:
    // Dispatches a new event of the received one's type, described by this proxy.
    void Rewrap(KVXEvent& e);

    std::string remoteHost;
    uint16_t remotePort = 0;
    ProxyInfo setting;
    KVXProxy* nextProxy = nullptr;
    uint8_t useTls = 0;
};

// The direct connection, owning its session.
class KVXProxyNone : public KVXProxy {
public:
    KVXProxyNone(const char* remoteHost, uint16_t remotePort, const ProxyInfo* setting, uint8_t useTls)
        : KVXProxy(remoteHost, remotePort, setting, useTls) {}
    ~KVXProxyNone() override;

    int32_t BeginConnect() override;
    // Queues the bytes for the session (any length); 0.
    int32_t BeginSend(const uint8_t* data, uint32_t length) override;
    int32_t EndConnect() override;
    int32_t Update() override;

    // The session's close: a type-2 event.
    void OnDisconnect(EventDispatcher& sender, KVXEvent& e) override;

    KVXSessionTcp* GetSession() const { return session; }

private:
    int32_t ConnectTo(const char* host, uint16_t port);
    void OnTcpConnected(EventDispatcher& sender, KVXEvent& e);
    void OnSocketIoError(EventDispatcher& sender, KVXEvent& e);
    void OnTcpSendComplete(EventDispatcher& sender, KVXEvent& e);
    void OnTcpDataRecv(EventDispatcher& sender, KVXEvent& e);

    KVXSessionTcp* session = nullptr;
};

// A KVXProxyNone when the setting is none or not enabled; none otherwise (no proxy-server element
// exists).
KVXProxy* CreateProxy(const char* remoteHost, uint16_t remotePort, const ProxyInfo* setting, uint8_t useTls);

}  // namespace KVBaseLib
