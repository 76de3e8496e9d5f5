#include "Online/KVXPlayerSocket.h"

#include "Online/XPlayerUtils.h"

#include <algorithm>
#include <cstring>

KVXPlayerSocket::KVXPlayerSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer)
    : m_port(port), m_observer(observer) {
    if (hostName) {
        m_hostName = hostName;
        m_hasHostName = true;
    }
}

KVXPlayerSocket::~KVXPlayerSocket() = default;

int32_t KVXPlayerSocket::Start() {
    m_state = kLookUp;
    // A descriptor of an earlier request is not reused.
    if (m_socket != -1) CloseSocket();
    m_socket = -1;
    m_hostEntry.reset();
    m_lookupFailTime = 0;
    m_lookupFailing = false;
    m_connecting = kConnectNone;
    m_replyError.clear();
    m_reply.Reset();
    m_sentBytes = 0;
    m_sendPercent = 0;
    m_lastProgress = XPlayerGetTime();
    std::memset(m_recvBuffer, 0, sizeof m_recvBuffer);
    return 1;
}

void KVXPlayerSocket::FailRun() {
    XPlayerDebugPrint("XSocket::Run() err = %d \n", GetLastError());
    CloseSocket();
    m_state = kError;
}

void KVXPlayerSocket::Finish(KVXPlayerReplyAssembler::Status status) {
    if (status == KVXPlayerReplyAssembler::Status::Failed) {
        m_replyError = m_reply.Error();
        XPlayerDebugPrint("XSocket::Run(): reply refused: %s\n", m_replyError.c_str());
        CloseSocket();
        m_state = kError;
        if (m_observer) m_observer->SetResponseLength(0);
        return;
    }
    std::string body = m_reply.TakeContent();
    if (m_observer) m_observer->OnReceive(reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()));
    m_reply.Reset();
    m_state = kDone;
}

void KVXPlayerSocket::Run() {
    switch (m_state) {
    case kLookUp: {
        if (!m_hostEntry) {
            m_hostEntry = GetHostByName(m_hasHostName ? m_hostName.c_str() : nullptr);
            if (!m_hostEntry) {
                if (!m_lookupFailing) {
                    m_lookupFailing = true;
                    m_lookupFailTime = XPlayerGetTime();
                    return;
                }
                if (XPlayerElapsed(m_lookupFailTime) < kLookupGiveUpMs) return;
                XPlayerDebugPrint("XSocket::Run() err = %d \n", GetLastError());
                m_lookupFailing = false;
                m_lookupFailTime = 0;
                m_state = kError;
                return;
            }
            m_lookupFailing = false;
            m_lookupFailTime = 0;
        }
        if (!CreateSocket()) {
            XPlayerDebugPrint("XSocket::Run() err = %d \n", GetLastError());
            m_state = kError;
            return;
        }
        m_state = kConnecting;
        return;
    }
    case kConnecting: {
        if (Connect() == 1) {
            XPlayerDebugPrint("XSocket::Run(): Connected \n");
            m_sentBytes = 0;
            m_sendPercent = 0;
            m_connectTime = XPlayerGetTime();
            m_lastProgress = m_connectTime;
            m_connecting = kConnectNone;
            m_state = kSending;
            return;
        }
        if (m_connecting == kConnectInProgress) {
            XPlayerDebugPrint("XSocket::Run(): Connecting... \n");
            return;
        }
        FailRun();
        m_connecting = kConnectNone;
        return;
    }
    case kSending: {
        int32_t ready = Select(kSelectWrite);
        if (ready < 0) {
            FailRun();
            return;
        }
        if (ready == 0) return;
        const uint8_t* data = m_observer ? m_observer->GetSendData() : nullptr;
        int32_t length = m_observer && data ? m_observer->GetSendLength() : 0;
        if (m_sentBytes < length) {
            int32_t piece = std::min(length - m_sentBytes, kPieceSize);
            int32_t sent = Send(data + m_sentBytes, piece);
            if (sent < 0) {
                FailRun();
                return;
            }
            if (sent > 0) m_lastProgress = XPlayerGetTime();
            m_sentBytes += sent;
            if (length >= 1) m_sendPercent = static_cast<int32_t>(int64_t(m_sentBytes) * 100 / length);
        }
        if (m_sentBytes >= length) {
            XPlayerDebugPrint("XSocket::Run(): Send successful. \n");
            m_reply.Reset();
            XPlayerDebugPrint("XSocket::Run(): The amount of sent is: %d\n", m_sentBytes);
            XPlayerDebugPrint("XSocket::Run(): The time of sent is: %d\n",
                              static_cast<int32_t>(XPlayerElapsed(m_connectTime)));
            m_sendDoneTime = XPlayerGetTime();
            m_state = kReceiving;
        }
        return;
    }
    case kReceiving: {
        if (Select(kSelectRead) < 1) return;
        XPlayerDebugPrint("XSocket::Run(): Have someting to receive. \n");
        std::memset(m_recvBuffer, 0, sizeof m_recvBuffer);
        int32_t received = Recv(m_recvBuffer, kPieceSize);
        if (received < 0) {
            FailRun();
            if (m_observer) m_observer->SetResponseLength(0);
            return;
        }
        if (received == 0) {
            XPlayerDebugPrint("XSocket::Run(): Close connection \n");
            CloseSocket();
            Finish(m_reply.FinishAtClose());
            return;
        }
        m_lastProgress = XPlayerGetTime();
        KVXPlayerReplyAssembler::Status status = m_reply.Feed(m_recvBuffer, static_cast<size_t>(received));
        if (status == KVXPlayerReplyAssembler::Status::Failed) {
            Finish(status);
            return;
        }
        if (m_reply.HeaderPending()) return;
        if (m_observer) m_observer->SetResponseLength(static_cast<int32_t>(m_reply.Content().size()));
        if (status == KVXPlayerReplyAssembler::Status::Complete) {
            m_state = kComplete;
            XPlayerDebugPrint("XSocket::Run(): The amount of recv is: %d\n", static_cast<int32_t>(m_reply.Content().size()));
            XPlayerDebugPrint("XSocket::Run(): The time of recv is: %d\n",
                              static_cast<int32_t>(XPlayerElapsed(m_sendDoneTime)));
        }
        return;
    }
    case kComplete:
        XPlayerDebugPrint("XSocket::Run(): Close connection \n");
        CloseSocket();
        Finish(KVXPlayerReplyAssembler::Status::Complete);
        return;
    case kDone:
        return;
    default:
        XPlayerDebugPrint("KVXPlayerSocket::Run(): m_state is %d, quit Run()!!\n", m_state);
        return;
    }
}

void KVXPlayerSocket::Close() {
    if (m_state == kIdle || m_state == kDone || m_state == kError) return;
    m_state = kClosed;
    m_connecting = kConnectNone;
    CloseSocket();
}
