#include "BaseLib/KVXSession.h"

#include "BaseLib/ByteBuffer.h"
#include "BaseLib/KVXConnect.h"
#include "BaseLib/Log.h"

#include <cerrno>

namespace KVBaseLib {

KVXSessionEventDataRecv::KVXSessionEventDataRecv() : KVXSessionEvent(kType, 0), buffer(new ByteBuffer()) {}

KVXSessionEventDataRecv::~KVXSessionEventDataRecv() { delete buffer; }

KVXEvent* KVXSessionEventDataRecv::Clone() const {
    auto* copy = new KVXSessionEventDataRecv();
    *copy->buffer = *buffer;
    return copy;
}

// ---- KVXSession ----

KVXSession::~KVXSession() {
    delete connection;
    connection = nullptr;
    DiscardQueue();
}

void KVXSession::SetState(int32_t s) {
    MutexGuard guard(stateLock);
    state.store(s, std::memory_order_release);
}

void KVXSession::DiscardQueue() {
    ByteBuffer* buffer = nullptr;
    while (sendQueue.Dequeue(buffer) == 0) delete buffer;
    delete sending;
    sending = nullptr;
    sendingOffset = 0;
}

int32_t KVXSession::Update() {
    int32_t s = GetState();
    if (initialised != 1 && s != kConnected) return 0;
    switch (s) {
    case kIdle: handleStatusIdle(); break;
    case kConnecting: handleStatusInit(); break;
    case kConnected: handleStatusConnected(); break;
    case kClosing: handleStatusClose(); break;
    default: break;
    }
    return 1;
}

void KVXSession::handleStatusClose() {
    DiscardQueue();
    if (connection) connection->CloseSocket();
    SetState(kIdle);
}

// ---- KVXSessionTcp ----

KVXSessionTcp::KVXSessionTcp(const SessionParams& p) : KVXSession(p) {
    initialised = 0;
    if (InitConnection()) {
        SetState(kIdle);
        initialised = 1;
    } else {
        SetState(kClosing);
    }
}

int32_t KVXSessionTcp::InitConnection() {
    if (!params.hasHost || params.port == 0) return 0;
    delete connection;
    connection = nullptr;
    if (params.connectionType != SessionParams::kPlainTcp && params.connectionType != SessionParams::kTls) {
        KV_LOG(kError, "no this socket type\n");
        return 0;
    }
    connection = new KVXTcpConnect(params.host.c_str(), params.port);
    return 1;
}

void KVXSessionTcp::Start() {
    MutexGuard guard(stateLock);
    if (state.load(std::memory_order_relaxed) != kIdle || !connection) return;
    state.store(kConnecting, std::memory_order_release);
    connection->GetSockImp()->SetConnectState(KVXSockImp::kConnectIdle);
}

void KVXSessionTcp::Stop() {
    DiscardQueue();
    if (connection) connection->CloseSocket();
    SetState(kIdle);
}

void KVXSessionTcp::handleStatusInit() {
    KVXSockImp* socket = connection->GetSockImp();
    if (socket->GetDescriptor() == -1) {
        if (!connection->CreateSocket()) {
            SetState(kClosing);
            KVXSessionEventIoError e(connection->GetSockImp()->GetLastError());
            Dispatch(e);
            return;
        }
        connection->SetUseSSL(params.connectionType == SessionParams::kTls ? 1 : 0);
    }
    if (params.hasHost && params.port != 0) connection->SetConnectAddr(params.host.c_str(), params.port);
    if (connection->Connect()) {
        KV_LOG(kTrace, "Connect success...");
        SetState(kConnected);
        KVXSessionEventConnectSuccess e;
        Dispatch(e);
        return;
    }
    if (connection->GetNonBlockConnectState() == KVXSockImp::kConnectFailed) {
        KV_LOG(kError, "Connect error.\n");
        SetState(kClosing);
        KVXSessionEventIoError e(connection->GetSockImp()->GetLastError());
        Dispatch(e);
        return;
    }
    KV_LOG(kTrace, "Connecting...");
}

void KVXSessionTcp::handleStatusConnected() {
    KVXSockImp* socket = connection->GetSockImp();
    if (socket->Select(KVXSockImp::kSelectRead) != 0) HandleRecv();
    if (GetState() != kConnected) return;
    if (socket->Select(KVXSockImp::kSelectWrite) != 0) HandleSend();
}

void KVXSessionTcp::HandleRecv() {
    const uint8_t* data = nullptr;
    int32_t received = connection->RecvData(&data);
    if (received == KVXConnect::kReceivePending) return;
    if (received < 0) {
        int32_t error = connection->GetSockImp()->GetLastError();
        connection->HandleError(error == EAGAIN || error == EWOULDBLOCK ? 2 : 1);
        SetState(kClosing);
        KVXSessionEventIoError e(error);
        Dispatch(e);
        return;
    }
    if (received == 0) {
        connection->HandleError(0);
        SetState(kClosing);
        KVXSessionEventDisconnect e;
        Dispatch(e);
        return;
    }
    KVXSessionEventDataRecv e;
    e.buffer->Write(data, static_cast<uint32_t>(received));
    Dispatch(e);
}

void KVXSessionTcp::HandleSend() {
    if (connection->IsSendIdle()) {
        if (!sending) {
            if (sendQueue.Dequeue(sending) != 0) return;
            sendingOffset = 0;
        }
        if (sending->Size() == 0) {
            // Nothing to send: done at once.
            delete sending;
            sending = nullptr;
            KVXSessionEventSendComplete e;
            Dispatch(e);
            return;
        }
        sendingOffset += connection->SetSendData(*sending, sendingOffset);
    }
    int32_t sent = connection->SendData();
    if (sent > 0) {
        if (connection->IsSendIdle() && sendingOffset >= sending->Size()) {
            delete sending;
            sending = nullptr;
            sendingOffset = 0;
            KVXSessionEventSendComplete e;
            Dispatch(e);
        }
        return;
    }
    if (sent == -2) return;
    // The listener hears of the failure before the close.
    SetState(kClosing);
    KVXSessionEventIoError e(connection->GetSockImp()->GetLastError());
    Dispatch(e);
}

}  // namespace KVBaseLib
