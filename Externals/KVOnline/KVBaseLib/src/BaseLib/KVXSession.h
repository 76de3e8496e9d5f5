// A session turns a connection into a small state machine that the caller advances with Update:
// idle, connecting, connected, closing. Outgoing ByteBuffers wait in a swap queue (any thread may
// add) and go out one at a time; what happens is dispatched as session events on the caller's
// thread, each living only for its dispatch.
#pragma once

#include "BaseLib/EventDispatcher.h"
#include "BaseLib/Mutex.h"
#include "BaseLib/ThreadSafeSwapQueue.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace KVBaseLib {

class ByteBuffer;
class KVXConnect;

struct SessionParams {
    static constexpr int32_t kPlainTcp = 0;
    static constexpr int32_t kTls = 1;

    SessionParams() = default;
    SessionParams(const char* hostName, uint16_t remotePort, int32_t type)
        : host(hostName ? hostName : ""), hasHost(hostName != nullptr), port(remotePort), connectionType(type) {}

    std::string host;
    bool hasHost = false;
    uint16_t port = 0;
    // 0 plain TCP, 1 TCP with TLS.
    int32_t connectionType = kPlainTcp;
};

class KVXSessionEvent : public KVXEvent {
public:
    KVXSessionEvent(int32_t eventType, int32_t eventValue) : KVXEvent(eventType), value(eventValue) {}
    KVXEvent* Clone() const override { return new KVXSessionEvent(type, value); }

    int32_t value;
};

class KVXSessionEventConnectSuccess : public KVXSessionEvent {
public:
    static constexpr int32_t kType = 0;
    KVXSessionEventConnectSuccess() : KVXSessionEvent(kType, 0) {}
};

class KVXSessionEventIoError : public KVXSessionEvent {
public:
    static constexpr int32_t kType = 1;
    explicit KVXSessionEventIoError(int32_t errorNumber) : KVXSessionEvent(kType, errorNumber) {}
};

class KVXSessionEventDisconnect : public KVXSessionEvent {
public:
    static constexpr int32_t kType = 2;
    KVXSessionEventDisconnect() : KVXSessionEvent(kType, 0) {}
};

class KVXSessionEventSendComplete : public KVXSessionEvent {
public:
    static constexpr int32_t kType = 3;
    KVXSessionEventSendComplete() : KVXSessionEvent(kType, 0) {}
};

// Owns its buffer; the buffer ends with the event.
class KVXSessionEventDataRecv : public KVXSessionEvent {
public:
    static constexpr int32_t kType = 4;
    KVXSessionEventDataRecv();
    ~KVXSessionEventDataRecv() override;
    KVXEvent* Clone() const override;

    ByteBuffer* buffer;
};

class KVXSession : public EventDispatcher {
public:
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kConnecting = 1;
    static constexpr int32_t kConnected = 2;
    static constexpr int32_t kClosing = 3;
    static constexpr uint32_t kMaxReceive = 102400;

    ~KVXSession() override;

    virtual void Start() {}
    virtual void Stop() {}
    // Runs the current state's handler (1) when the connection exists or the state is 2; else 0.
    virtual int32_t Update();

    // Takes ownership of the buffer (any thread).
    void Enqueue(ByteBuffer* buffer) { sendQueue.Enqueue(buffer); }
    int32_t GetState() const { return state.load(std::memory_order_acquire); }
    int32_t IsInitialised() const { return initialised; }
    KVXConnect* GetConnection() const { return connection; }
    const SessionParams& GetParams() const { return params; }
    void SetParams(const SessionParams& p) { params = p; }

protected:
    explicit KVXSession(const SessionParams& p) : params(p) {}

    virtual int32_t InitConnection() = 0;
    virtual void HandleSend() = 0;
    virtual void HandleRecv() = 0;
    virtual void handleStatusIdle() {}
    virtual void handleStatusInit() {}
    virtual void handleStatusConnected() {}
    virtual void handleStatusClose();

    void SetState(int32_t s);
    // Deletes every queued buffer and the one being sent.
    void DiscardQueue();

    SessionParams params;
    std::atomic<int32_t> state{kIdle};
    Mutex stateLock;
    int32_t initialised = 0;
    KVXConnect* connection = nullptr;
    ByteBufferSwapQueue sendQueue;
    // The buffer going out and how much of it was placed in the connection; a buffer longer
    // than the connection's send buffer goes in pieces.
    ByteBuffer* sending = nullptr;
    uint32_t sendingOffset = 0;
};

class KVXSessionTcp : public KVXSession {
public:
    explicit KVXSessionTcp(const SessionParams& p);
    ~KVXSessionTcp() override = default;

    void Start() override;
    void Stop() override;

protected:
    int32_t InitConnection() override;
    void HandleSend() override;
    void HandleRecv() override;
    void handleStatusIdle() override {}
    void handleStatusInit() override;
    void handleStatusConnected() override;
};

}  // namespace KVBaseLib
