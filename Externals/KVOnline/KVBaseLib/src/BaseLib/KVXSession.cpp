/*
 * Drives a connection through idle, connecting, connected and closing, one step per Update. Start
 * only sets the state, and the connect itself runs in the following steps until it succeeds or
 * fails. Once connected, a step reads at most once, then sends from the buffer at the head of the
 * queue. Failures and the peer's close set the closing state before their event is dispatched, and
 * the next Update discards unsent buffers, closes the socket and returns to idle. On a session
 * thread each step is followed by WaitForWork, whose answer replaces the next step's own polls.
 */
#include "BaseLib/KVXSession.h"

#include "BaseLib/ByteBuffer.h"
#include "BaseLib/KVXConnect.h"
#include "BaseLib/Log.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace KVBaseLib {

KVXSessionEventDataRecv::KVXSessionEventDataRecv() : KVXSessionEvent(kType, 0), buffer(new ByteBuffer()) {}

KVXSessionEventDataRecv::~KVXSessionEventDataRecv() { delete buffer; }

// The copy gets a buffer of its own, since each event deletes its buffer. A listener that wants
// the data after the dispatch needs such a copy.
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
    // The exchange leaves -1 behind, so the descriptor is closed once and a later Wake does
    // nothing.
    const int wake = wakeDescriptor.exchange(-1);
    if (wake >= 0) ::close(wake);
}

// May be called again: an open descriptor is kept. If two callers race, the loser closes the one
// it just made.
bool KVXSession::EnableWaiting() {
    if (wakeDescriptor.load(std::memory_order_acquire) >= 0) return true;
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) return false;
    int expected = -1;
    if (!wakeDescriptor.compare_exchange_strong(expected, wake)) ::close(wake);
    return true;
}

void KVXSession::Wake() {
    const int wake = wakeDescriptor.load(std::memory_order_acquire);
    if (wake < 0) return;
    const uint64_t one = 1;
    // A full counter still reads as ready: a failed write loses no wake-up.
    [[maybe_unused]] ssize_t written = ::write(wake, &one, sizeof one);
}

void KVXSession::WaitForWork(int32_t timeoutMs) {
    // Forgotten first, so each early return below leaves the next step to poll for itself.
    knownReadiness = -1;
    const int wake = wakeDescriptor.load(std::memory_order_acquire);
    int32_t s = GetState();
    // Closing needs an Update at once to get back to idle; a wait would only delay it.
    if (s == kClosing) return;
    KVXSockImp* socket = connection ? connection->GetSockImp() : nullptr;
    bool forWrite = false;
    int32_t waitMs = timeoutMs;
    // From here a new buffer signals the wake-up (cleared when the wait is over).
    waiting.store(true);
    // Clears the flag on every way out, including the early return for buffered data.
    struct EndWaiting {
        std::atomic<bool>& flag;
        ~EndWaiting() { flag.store(false, std::memory_order_relaxed); }
    } endWaiting{waiting};
    if (s == kConnected && socket && socket->GetDescriptor() >= 0) {
        // Bytes the TLS layer has already taken from the socket are not seen by a wait on it.
        if (connection->HasBufferedData()) return;
        // Room to write is watched only while something waits to go out. A connected socket is
        // nearly always writable, so asking for it with an empty queue would end each wait at once
        // and spin the thread.
        forWrite = sending != nullptr || !sendQueue.Empty();
    } else {
        // The connect's steps (name lookup, TCP connect, TLS handshake) are polled.
        if (s == kConnecting && (waitMs < 0 || waitMs > kConnectStepMs)) waitMs = kConnectStepMs;
        // Outside the connected state the socket is not watched: only a wake-up or the time limit
        // ends the wait.
        socket = nullptr;
    }
    // Without a descriptor nothing can end the wait early, so it is kept short: 1000 or -1 becomes
    // 5, while 3 stays 3.
    if (wake < 0 && (waitMs < 0 || waitMs > kConnectStepMs)) waitMs = kConnectStepMs;
    int32_t ready = socket ? socket->Wait(forWrite, wake, waitMs) : 0;
    if (!socket) {
        // With no wake-up descriptor the count is 0 and poll is a plain sleep.
        pollfd p{};
        p.fd = wake;
        p.events = POLLIN;
        ::poll(&p, wake >= 0 ? 1 : 0, waitMs < 0 ? -1 : waitMs);
        ready = (p.revents & POLLIN) ? KVXSockImp::kWoken : 0;
    }
    // The sign is tested first because -1, a failed wait, has every bit set. The read puts the
    // counter back to 0, so several wake-ups end one wait together; left unread, it would end
    // every later wait at once.
    if (ready > 0 && (ready & KVXSockImp::kWoken)) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t taken = ::read(wake, &count, sizeof count);
    }
    // A wake-up may have come for something the wait did not watch (a new buffer to send while
    // it watched for reading only): the step then polls for itself. Watching both, the socket's
    // answer stands.
    if (socket && ready > 0 && (forWrite || !(ready & KVXSockImp::kWoken))) {
        knownReadiness = ready & (KVXSockImp::kReadable | KVXSockImp::kWritable);
    }
}

// The lock keeps this store from falling between Start's test for idle and its own store. GetState
// reads without the lock.
void KVXSession::SetState(int32_t s) {
    MutexGuard guard(stateLock);
    state.store(s, std::memory_order_release);
}

// Deletes the buffers without a send-complete event for them.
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
    // A wait's answer is good for the step right after it only.
    knownReadiness = -1;
    return 1;
}

// Keeps the connection object and raises no event, so the session can be started again.
void KVXSession::handleStatusClose() {
    DiscardQueue();
    if (connection) connection->CloseSocket();
    SetState(kIdle);
}

// ---- KVXSessionTcp ----

KVXSessionTcp::KVXSessionTcp(const SessionParams& p) : KVXSession(p) {
    // Parameters that give no connection leave initialised at 0 and the state at closing: Update
    // then returns 0 and Start does nothing.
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

// Takes effect only from idle, with test and change under one lock, so two calls cannot both start
// a connect. The socket's connect state goes back to idle too, since a finished one makes
// KVXSockPosixImp::ConnectByName return 0 without trying.
void KVXSessionTcp::Start() {
    {
        MutexGuard guard(stateLock);
        if (state.load(std::memory_order_relaxed) != kIdle || !connection) return;
        state.store(kConnecting, std::memory_order_release);
        connection->GetSockImp()->SetConnectState(KVXSockImp::kConnectIdle);
    }
    Wake();
}

// Goes straight to idle without the closing step and without an event.
void KVXSessionTcp::Stop() {
    DiscardQueue();
    if (connection) connection->CloseSocket();
    SetState(kIdle);
    Wake();
}

// One step of the connect, repeated by each Update while the state is connecting. The socket is
// created on the first step, when there is no descriptor yet.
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
    // A false Connect means either still under way or failed; only the socket's connect state
    // tells which.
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
    // Stepped on a session thread right after its wait: the wait's answer stands for the polls.
    const int32_t known = knownReadiness;
    knownReadiness = -1;
    // Records the TLS layer already holds are read whatever the socket says.
    if (connection->HasBufferedData() ||
        (known >= 0 ? (known & KVXSockImp::kReadable) != 0 : socket->Select(KVXSockImp::kSelectRead) != 0)) {
        HandleRecv();
    }
    // The receive may have ended the session, or a listener may have called Stop from its event;
    // sending would then use a closed socket.
    if (GetState() != kConnected) return;
    if (known >= 0 ? (known & KVXSockImp::kWritable) != 0 : socket->Select(KVXSockImp::kSelectWrite) != 0) HandleSend();
}

void KVXSessionTcp::HandleRecv() {
    const uint8_t* data = nullptr;
    int32_t received = connection->RecvData(&data);
    // Nothing complete to hand out yet. Tested first so that it is not taken for an error or a
    // close.
    if (received == KVXConnect::kReceivePending) return;
    if (received < 0) {
        int32_t error = connection->GetSockImp()->GetLastError();
        connection->HandleError(error == EAGAIN || error == EWOULDBLOCK ? 2 : 1);
        SetState(kClosing);
        KVXSessionEventIoError e(error);
        Dispatch(e);
        return;
    }
    // Zero is the peer's orderly close, reported as a disconnect without an error number.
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

// Sends at most one piece per step. New bytes are placed only when the connection has none left
// over from before, so pieces keep their order.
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
        // The offset counts bytes placed, not bytes sent. If the connection took 1000 at a time, a
        // 2500-byte buffer would move it to 1000, 2000 and 2500 over three placements.
        sendingOffset += connection->SetSendData(*sending, sendingOffset);
    }
    int32_t sent = connection->SendData();
    if (sent > 0) {
        // Complete only when the whole buffer was placed and the last piece has left, so a buffer
        // sent in pieces raises one event. It is deleted and cleared before the dispatch, so a
        // listener calling Stop does not delete it twice.
        if (connection->IsSendIdle() && sendingOffset >= sending->Size()) {
            delete sending;
            sending = nullptr;
            sendingOffset = 0;
            KVXSessionEventSendComplete e;
            Dispatch(e);
        }
        return;
    }
    // -2 keeps the state and the buffer for a later step. Any other result that is not positive, 0
    // included, ends the session.
    if (sent == -2) return;
    // The listener hears of the failure before the close.
    SetState(kClosing);
    KVXSessionEventIoError e(connection->GetSockImp()->GetLastError());
    Dispatch(e);
}

// ---- KVXSessionThread ----

KVXSessionThread::KVXSessionThread(KVXSession& s, int32_t waitMs) : session(s), idleWaitMs(waitMs) {
    // The result is not needed: without a wake-up, WaitForWork falls back to its short steps.
    session.EnableWaiting();
}

KVXSessionThread::~KVXSessionThread() {
    // The thread has to end while this object is whole, because its turns run this class's
    // overrides and use its session reference.
    if (running) Stop();
}

int32_t KVXSessionThread::OnThreadStart() {
    running = true;
    return 0;
}

int32_t KVXSessionThread::OnThreadStop() {
    running = false;
    return 0;
}

int32_t KVXSessionThread::RunOnce() {
    session.Update();
    // A stop requested during the update skips the wait, which could otherwise last idleWaitMs.
    if (!IsStopRequested()) session.WaitForWork(idleWaitMs);
    return 0;
}

}  // namespace KVBaseLib
