#include "BaseLib/KVXProxy.h"

#include "BaseLib/ByteBuffer.h"
#include "BaseLib/KVXSession.h"
#include "BaseLib/Log.h"
#include "BaseLib/RequestRedaction.h"

#include <cstring>

namespace KVBaseLib {

const ProxyInfo* g_proxySetting = nullptr;

// ---- events ----

KVXEvent* KVXProxyEvent::Clone() const {
    auto* copy = new KVXProxyEvent(type);
    copy->errorCode = errorCode;
    copy->description = description;
    copy->wrapped = wrapped;
    copy->setting = setting;
    return copy;
}

KVXProxyEventReceiveData::KVXProxyEventReceiveData(const uint8_t* bytes, int32_t count)
    : KVXProxyEvent(kDataReceived) {
    if (bytes && count > 0) {
        data.assign(bytes, bytes + count);
        data.push_back(0);
        length = count;
    }
}

KVXEvent* KVXProxyEventReceiveData::Clone() const {
    auto* copy = new KVXProxyEventReceiveData(GetData(), length);
    copy->errorCode = errorCode;
    copy->description = description;
    copy->wrapped = wrapped;
    copy->setting = setting;
    return copy;
}

// ---- KVXProxy ----

KVXProxy::KVXProxy(const char* host, uint16_t port, const ProxyInfo* proxySetting, uint8_t tls) {
    if (proxySetting) {
        setting = *proxySetting;
        if (setting.enabled) {
            if (setting.proxyHost == ProxyInfo::kSameWithRemoteName) setting.proxyHost = host ? host : "";
            nextProxy = CreateProxy(setting.proxyHost.c_str(), setting.proxyPort, setting.next, tls);
        }
    }
    remoteHost = host ? host : "";
    remotePort = port;
    useTls = tls;
}

KVXProxy::~KVXProxy() {
    KV_LOG(kTrace, "%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
    delete nextProxy;
    nextProxy = nullptr;
}

std::string KVXProxy::GetDescription() const {
    if (!setting.enabled || setting.proxyHost.empty()) return "No proxy";
    return "[" + setting.proxyHost + ":" + std::to_string(setting.proxyPort) + "]";
}

int32_t KVXProxy::BeginConnect() {
    if (!nextProxy) {
        KV_LOG(kError, "You need set nextproxy for tcp/ip\n");
        return 0;
    }
    nextProxy->AddMemberListener(KVXProxyEvent::kConnected, this, &KVXProxy::OnConnectSuccess);
    nextProxy->AddMemberListener(KVXProxyEvent::kConnectFailed, this, &KVXProxy::OnConnectFailed);
    nextProxy->AddMemberListener(KVXProxyEvent::kDisconnected, this, &KVXProxy::OnDisconnect);
    nextProxy->AddMemberListener(KVXProxyEvent::kVerificationFailed, this, &KVXProxy::OnProxyVerificationFailed);
    nextProxy->AddMemberListener(KVXProxyEvent::kDataReceived, this, &KVXProxy::OnDataRecvSuccess);
    nextProxy->AddMemberListener(KVXProxyEvent::kDataSent, this, &KVXProxy::OnDataSendSuccess);
    return nextProxy->BeginConnect();
}

int32_t KVXProxy::Update() { return nextProxy ? nextProxy->Update() : 0; }

void KVXProxy::OnConnectSuccess(EventDispatcher&, KVXEvent& e) {
    KV_LOG(kTrace, "%s", "");
    Dispatch(e);
}

void KVXProxy::OnDataRecvSuccess(EventDispatcher&, KVXEvent& e) {
    KV_LOG(kTrace, "%s", "");
    Dispatch(e);
}

void KVXProxy::OnDataSendSuccess(EventDispatcher&, KVXEvent& e) {
    KV_LOG(kTrace, "%s", "");
    Dispatch(e);
}

void KVXProxy::OnConnectFailed(EventDispatcher&, KVXEvent& e) { Rewrap(e); }

void KVXProxy::OnDisconnect(EventDispatcher&, KVXEvent& e) { Rewrap(e); }

void KVXProxy::OnProxyVerificationFailed(EventDispatcher&, KVXEvent& e) { Rewrap(e); }

void KVXProxy::Rewrap(KVXEvent& e) {
    KV_LOG(kTrace, "%s", "");
    KVXProxyEvent out(e.type);
    auto* received = dynamic_cast<KVXProxyEvent*>(&e);
    std::string text = GetDescription() + (received ? received->GetDescription() : "");
    out.SetDescription(text.c_str());
    if (received) out.errorCode = received->errorCode;
    out.wrapped = &e;
    out.setting = &setting;
    Dispatch(out);
}

// ---- KVXProxyNone ----

KVXProxyNone::~KVXProxyNone() {
    delete session;
    session = nullptr;
}

int32_t KVXProxyNone::BeginConnect() { return ConnectTo(remoteHost.c_str(), remotePort); }

int32_t KVXProxyNone::ConnectTo(const char* host, uint16_t port) {
    SessionParams params(host, port, useTls ? SessionParams::kTls : SessionParams::kPlainTcp);
    if (session) {
        // A session whose connection could not be made stays unusable: no event would follow.
        if (!session->GetConnection()) return 0;
        session->SetParams(params);
        session->Stop();
        session->Start();
        return 1;
    }
    session = new KVXSessionTcp(params);
    if (session->GetState() == KVXSession::kClosing) return 0;
    session->AddMemberListener(KVXSessionEventConnectSuccess::kType, this, &KVXProxyNone::OnTcpConnected);
    session->AddMemberListener(KVXSessionEventDataRecv::kType, this, &KVXProxyNone::OnTcpDataRecv);
    session->AddMemberListener(KVXSessionEventIoError::kType, this, &KVXProxyNone::OnSocketIoError);
    session->AddMemberListener(KVXSessionEventDisconnect::kType, this, &KVXProxyNone::OnDisconnect);
    session->AddMemberListener(KVXSessionEventSendComplete::kType, this, &KVXProxyNone::OnTcpSendComplete);
    session->Start();
    return 1;
}

int32_t KVXProxyNone::BeginSend(const uint8_t* data, uint32_t length) {
    if (!session) {
        KV_LOG(kNotice, "Session is NULL.");
        return 0;
    }
    auto* buffer = new ByteBuffer();
    buffer->Write(data, length);
    session->Enqueue(buffer);
    return 0;
}

int32_t KVXProxyNone::EndConnect() {
    if (session) session->Stop();
    return 0;
}

int32_t KVXProxyNone::Update() {
    if (session) session->Update();
    return 1;
}

void KVXProxyNone::OnTcpConnected(EventDispatcher&, KVXEvent&) {
    KVXProxyEvent out(KVXProxyEvent::kConnected);
    Dispatch(out);
}

void KVXProxyNone::OnSocketIoError(EventDispatcher&, KVXEvent& e) {
    KVXProxyEvent out(KVXProxyEvent::kConnectFailed);
    out.SetDescription("KVXProxyNone::OnSocketIoError");
    out.errorCode = static_cast<KVXSessionEvent&>(e).value;
    Dispatch(out);
}

void KVXProxyNone::OnDisconnect(EventDispatcher&, KVXEvent&) {
    KVXProxyEvent out(KVXProxyEvent::kDisconnected);
    out.SetDescription("KVXProxyNone::OnDisconnect");
    Dispatch(out);
}

void KVXProxyNone::OnTcpSendComplete(EventDispatcher&, KVXEvent&) {
    KVXProxyEvent out(KVXProxyEvent::kDataSent);
    out.SetDescription("KVXProxyNone::OnTcpSendComplete");
    Dispatch(out);
}

void KVXProxyNone::OnTcpDataRecv(EventDispatcher&, KVXEvent& e) {
    const ByteBuffer& received = *static_cast<KVXSessionEventDataRecv&>(e).buffer;
    ByteBuffer copy;
    copy.CopyFrom(received, 0, received.Size());
    KVXProxyEventReceiveData out(copy.Data(), static_cast<int32_t>(copy.Size()));
    if (Log::IsEnabled(kTrace)) {
        std::string text(out.GetData() ? reinterpret_cast<const char*>(out.GetData()) : "");
        KV_LOG(kTrace, "%s", RedactRequestText(text).c_str());
    }
    Dispatch(out);
}

KVXProxy* CreateProxy(const char* remoteHost, uint16_t remotePort, const ProxyInfo* setting, uint8_t useTls) {
    if (!setting || !setting->enabled) return new KVXProxyNone(remoteHost, remotePort, setting, useTls);
    return nullptr;
}

}  // namespace KVBaseLib
