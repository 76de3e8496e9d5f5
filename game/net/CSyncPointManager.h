// Network barriers: every participant calls Sync with the same id each frame
// until it returns true, which it does on every peer only after all have
// reached it. The state travels as replicated structures on a stream of its own.
#pragma once

#include "net/NetStruct.h"
#include "net/NetStructMembers.h"

#include <cstdint>
#include <functional>

class NetBitBuffer;

class CSyncPointManager {
public:
    static constexpr int kMaxPeers = 32;
    static constexpr int kNoStream = 8;
    // The stream the game uses.
    static constexpr int kGameStream = 4;

    class NetStructSyncPoint : public NetStruct {
    public:
        NetStructSyncPoint();
        void Reset();
        NetStructUInt<3u> m_id;
        NetStructBool m_bReleased;
    };

    class NetStructMemberSync : public NetStruct {
    public:
        NetStructMemberSync();
        NetStructBool m_bReached;
    };

    // The process-wide manager.
    static CSyncPointManager& GetInstance();

    CSyncPointManager();
    ~CSyncPointManager();
    CSyncPointManager(const CSyncPointManager&) = delete;
    CSyncPointManager& operator=(const CSyncPointManager&) = delete;

    // 0 when registered; a stream index already in use gives a nonzero answer and changes nothing.
    int Register(int streamIndex);
    void Unregister();
    // The barrier step; true when the caller may pass.
    bool Sync(int id, uint32_t participants);

    bool WriteStream(int peerId, uint16_t sequence, NetBitBuffer& buffer);
    void ReadStream(int peerId, uint16_t sequence, NetBitBuffer& buffer);
    void OnPacketAcked(int peerId, uint16_t sequence);
    void OnPacketLost(int peerId, uint16_t sequence);

    // Told the time in ms of each read; the game's network-loss watchdog listens.
    void SetReceiveListener(std::function<void(uint32_t ms)> listener) { m_onReceive = std::move(listener); }

    // Back to a closed sync point with no flags (a new game).
    void ResetState();

    int GetStreamIndex() const { return m_streamIndex; }
    NetStructSyncPoint& GetSyncPoint() { return m_syncPoint; }
    NetStructMemberSync& GetPeer(int slot) { return m_peers[slot]; }
    bool IsInitialised() const { return m_bInitialised; }

private:
    static bool IsAuthority();
    static int OwnSlot();
    // Every participating relevant slot has the reached flag equal to `reached`.
    bool AllFlagsAre(bool reached, uint32_t participants);

    NetStructSyncPoint m_syncPoint;
    NetStructMemberSync m_peers[kMaxPeers];
    bool m_bInitialised = false;
    int m_streamIndex = kNoStream;
    std::function<void(uint32_t ms)> m_onReceive;
};
