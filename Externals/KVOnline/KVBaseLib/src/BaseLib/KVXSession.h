// A session turns a connection into a small state machine that the caller advances with Update:
// idle, connecting, connected, closing. Outgoing ByteBuffers wait in a swap queue (any thread may
// add) and go out one at a time; what happens is dispatched as session events on the caller's
// thread, each living only for its dispatch. Update never waits: the game steps its sessions from
// the frame. A session may instead run on a thread of its own (KVXSessionThread), which waits
// between steps until there is something to do.
#pragma once

#include "BaseLib/EventDispatcher.h"
#include "BaseLib/Mutex.h"
#include "BaseLib/Thread.h"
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

    // Takes ownership of the buffer (any thread); a waiting session thread wakes up for it. A
    // thread that is not waiting sees the buffer before it next waits, so it is not signalled.
    void Enqueue(ByteBuffer* buffer) {
        sendQueue.Enqueue(buffer);
        if (waiting.load()) Wake();
    }

    // For a session that runs on a thread of its own: opens the wake-up that Enqueue, Start, Stop
    // and Wake signal (false when the system gives none; WaitForWork then waits in short steps).
    // Called before the thread starts.
    bool EnableWaiting();
    // Waits at most timeoutMs until the next Update has something to do: data or a close to read,
    // room to write while something is waiting to be sent, a new buffer, a change of state, a
    // Wake. While the connect runs (name lookup, TCP connect, TLS handshake, each on its own
    // clock) it waits at most kConnectStepMs. Returns at once in the closing state.
    void WaitForWork(int32_t timeoutMs);
    // Ends a wait of WaitForWork (any thread).
    void Wake();
    static constexpr int32_t kConnectStepMs = 5;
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
    // The wake-up of a waiting session thread (an eventfd), -1 without one.
    std::atomic<int> wakeDescriptor{-1};
    // Set by WaitForWork before it looks at the queue, until its wait ends: Enqueue signals the
    // wake-up only then (the store and Enqueue's load, both sequentially consistent, with the
    // queue's lock between, mean either the wait sees the buffer or Enqueue sees the flag).
    std::atomic<bool> waiting{false};
    // What the last WaitForWork found the socket ready for (KVXSockImp::Wait's bits), taken by
    // the next connected step instead of polling again; -1 when unknown (the step polls).
    int32_t knownReadiness = -1;
};

// Runs a session on a thread of its own: each turn is one Update and then a wait for work
// (KVXSession::WaitForWork, at most idleWaitMs). The session's events are dispatched on this
// thread, so its listeners must be safe to call from it. While the thread runs, only Enqueue may
// be called on the session from other threads: Start the session before Start of the thread and
// Stop it after Stop of the thread (which wakes the wait and joins).
class KVXSessionThread : public Thread {
public:
    static constexpr int32_t kIdleWaitMs = 1000;

    explicit KVXSessionThread(KVXSession& session, int32_t idleWaitMs = kIdleWaitMs);
    // Stops the thread when it still runs.
    ~KVXSessionThread() override;

protected:
    int32_t RunOnce() override;
    void WakeForStop() override { session.Wake(); }

private:
    KVXSession& session;
    int32_t idleWaitMs;
    bool running = false;

    int32_t OnThreadStart() override;
    int32_t OnThreadStop() override;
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
