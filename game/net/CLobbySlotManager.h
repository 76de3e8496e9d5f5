// The lobby's player slots: the host assigns slots to joining players and frees
// them when they leave or their peers disconnect; clients ask with join requests
// and see the host's list through replication on stream 2.
#pragma once

#include "net/CEventQueue.h"
#include "net/CNetPlayerSlotManager.h"
#include "net/NetStructPlayerSlot.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class NetBitBuffer;

class CLobbySlotManager : public CNetPlayerSlotManager {
public:
    static constexpr int kStream = 2;
    enum EAddResult {
        ADD_OK = 0,
        ADD_FULL = -998,
        ADD_TAKEN = -999,
        ADD_NOT_CONNECTED = -1000,
    };

    // Makes this the manager that CNetPlayerSlotManager::Create installs.
    static void Install();

    explicit CLobbySlotManager(int maxSlots);
    ~CLobbySlotManager() override;

    void Update() override;
    int AddPlayer(int peerId, int localId) override;
    void ResetAll() override;
    int GetCurrentSlotOwner() override;

    // The slot, or the placeholder when it is missing or (unless includeInactive) not active.
    NetStructPlayerSlot& GetSlot(int index, bool includeInactive);
    NetStructPlayerSlot* GetSlotByIndex(int index);
    NetStructPlayerSlot* FindSlot(int peerId, int localId);
    NetStructPlayerSlot& FindSlotOrDefault(int peerId, int localId, bool includeInactive);
    int FirstFreeSlot();
    int GetCurrentSlot() const { return m_currentSlot.index.Get(); }
    const std::vector<int>& GetActiveSlotIndices();
    int CountActiveSlots();
    std::vector<int> GetPeerSlotIndices(int peerId);
    void ReleaseSlot(int index);
    std::string MakeUniqueName(const std::string& name, int peerId);
    size_t GetJoinRequestCount() const { return m_joinRequests.size(); }
    const NetStructPlayerSlot& GetPlaceholder() const { return *m_placeholder; }

    bool WriteStream(int peerId, uint16_t sequence, NetBitBuffer& buffer);
    void ReadStream(int peerId, uint16_t sequence, NetBitBuffer& buffer);
    void OnPacketAcked(int peerId, uint16_t sequence);
    void OnPacketLost(int peerId, uint16_t sequence);

private:
    void DestroySlots();
    void InvalidateSlotCache() { m_bCacheDirty = true; }
    void RebuildCache();
    static bool IsAuthority();

    CEventQueue m_internal{1};
    NetStructCurrentSlot m_currentSlot;
    NetStructPlayerSlot* m_placeholder = nullptr;
    std::vector<NetStructPlayerSlot*> m_slots;
    std::vector<NetStructPlayerSlot*> m_joinRequests;
    int m_lastCurrentSlot = -1;
    bool m_bCacheDirty = true;
    std::vector<int> m_activeCache;
    std::map<int, std::vector<int>> m_peerCache;
    bool m_bOwnsStream = false;
};
