// The multiplayer session as the lower layers see it: peer ids, peer bits,
// the host, the transport kinds, and the process-wide session mode.
#pragma once

#include <cstdint>

enum ENetSessionMode {
    NET_SESSION_MODE_NONE = 0,
    NET_SESSION_MODE_LAN = 1,
    NET_SESSION_MODE_BLUETOOTH = 2,
    NET_SESSION_MODE_ONLINE = 3,
    NET_SESSION_MODE_ONLINE_FLAG = 4,
};

class CNetSession {
public:
    // The current session, or null.
    static CNetSession* GetInstance();
    // Installs the session (owned) in place of the current one, which is deleted.
    static void SetInstance(CNetSession* session);
    static void DestroyInstance();

    static void SetMode(int mode);
    static int GetMode();

    // A session exists, has started, and its own id is the host id.
    static bool IsHost();
    static bool IsHostId(int peerId);

    CNetSession();
    virtual ~CNetSession();
    CNetSession(const CNetSession&) = delete;
    CNetSession& operator=(const CNetSession&) = delete;

    // The address kind of transport index 0, 1 or 2.
    virtual int GetTransportKind(int index) = 0;
    virtual bool IsGameStarted() = 0;
    virtual int GetOwnPeerId() = 0;
    virtual void SetOwnPeerId(int peerId) = 0;
    virtual int GetHostPeerId() = 0;
    // The peer's single-bit mask; 0 for an id without a bit.
    virtual uint32_t PeerBit(int peerId) = 0;
    virtual int AllocatePeerId() = 0;

    bool IsStarted() const { return m_bStarted; }
    void SetStarted(bool started) { m_bStarted = started; }

protected:
    bool m_bStarted = false;
};

// The bit number of a single-bit peer mask, or -1 when the mask has no bit.
int NetPeerBitIndex(uint32_t bit);
