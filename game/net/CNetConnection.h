// One remote peer: handshake, heartbeats, silence warning and time-out.
#pragma once

#include "net/NetAddress.h"

#include <cstdint>

class CNetConnection {
public:
    enum EState {
        STATE_NEW = 0,
        STATE_CLOSED = 1,
        STATE_CONNECTING = 2,
        STATE_ACCEPTING = 3,
        STATE_CONNECTED = 4,
    };

    static constexpr int kUnsetPeerId = int(0xFF2245EFu);
    static constexpr int kHandshakeRepeatMs = 63;
    static constexpr int kHeartbeatMs = 2000;
    static constexpr int kSilenceMs = 2000;
    static constexpr int kSilenceClearMs = 1000;
    static constexpr int kDefaultTimeoutMs = 15000;
    // Accepts sent to a joiner that has not confirmed: the first at once, then every 63 ms. A
    // joiner that has not confirmed 63 ms after the last one is given up (about one second).
    static constexpr int kMaxAcceptAnswers = 16;

    CNetConnection();
    virtual ~CNetConnection();
    CNetConnection(const CNetConnection&) = delete;
    CNetConnection& operator=(const CNetConnection&) = delete;

    // This side joins the peer: state 2, requests every 63 ms.
    virtual int Connect(int peerId, const NetAddress& address);
    // This side answers the peer's request: state 3, an accept at once and every 63 ms.
    virtual int Accept(int peerId, const NetAddress& address, uint64_t joinToken);
    virtual int Close();
    virtual void Update();
    // A join that was never confirmed ends: closed without a word to the address (which may be
    // forged) and without an event, since no one above ever saw the peer.
    void Expire();
    // True once an accepting connection has used up its answers and waited its last interval.
    bool HasExpired(int now) const;
    // One frame on the channel's transport kind to the peer; 0 when closed.
    virtual int Send(int channel, const void* data, int len);

    // Heartbeat rule: an empty channel-7 frame after 2 s of quiet.
    void Heartbeat(int now);
    void StampReceive(int now) { m_lastReceiveTime = now; }
    // Adds the kinds of the address to the confirmed address.
    void Confirm(const NetAddress& from);
    // With cookieField, the packet carries the 8-byte cookie field (requests: "this side echoes
    // cookies"; confirms: the echo of a challenge's cookie).
    int SendHandshake(int type, bool cookieField = false, uint64_t cookie = 0);
    // An accepting join whose sender answered a challenge: its address receives what is sent to
    // it, so it is no forged one.
    void SetProven(bool proven) { m_bProven = proven; }
    bool IsProven() const { return m_bProven; }

    int GetState() const { return m_state; }
    int GetPeerId() const { return m_peerId; }
    const NetAddress& GetAddress() const { return m_address; }
    const NetAddress& GetConfirmedAddress() const { return m_confirmedAddress; }
    uint64_t GetJoinToken() const { return m_joinToken; }
    int GetTimeout() const { return m_timeout; }
    void SetTimeout(int timeout) { m_timeout = timeout; }
    int GetLastReceiveTime() const { return m_lastReceiveTime; }
    int GetLastSendTime() const { return m_lastSendTime; }
    bool IsSilenceReported() const { return m_bSilenceReported; }
    int GetAnswersSent() const { return m_answersSent; }
    // Requests sent since Connect.
    int GetRequestsSent() const { return m_requestsSent; }

private:
    int Now() const;
    void PostEvent(int id) const;

    int m_state = STATE_NEW;
    int m_peerId = kUnsetPeerId;
    NetAddress m_address;
    int m_lastReceiveTime = 0;
    int m_lastSendTime = 0;
    int m_lastHeartbeatTime = 0;
    int m_previousUpdateTime = 0;
    int m_silenceTime = 0;
    int m_timeout = kDefaultTimeoutMs;
    bool m_bSilenceReported = false;
    NetAddress m_confirmedAddress;
    uint64_t m_joinToken = 0;
    int m_answersSent = 0; // accepts sent in the current accepting state
    int m_requestsSent = 0;
    bool m_bProven = false;
};
