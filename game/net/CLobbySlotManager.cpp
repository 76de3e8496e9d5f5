/*
 * Keeps the table of player slots that the peers of a session share. AddPlayer fills a free slot
 * directly on the host, while another peer queues a join request that travels in WriteStream and
 * that the host turns into a slot in ReadStream. Update then advances the slots, turns their
 * internal events into outside ones, and drops a request once its slot is active. ReadStream must
 * consume exactly the sequence WriteStream produces: current slot, slots in list order, requests,
 * closing zero bit. Lookups of active slots go through a cache that has to be invalidated whenever
 * a slot changes state or owner.
 */
#include "net/CLobbySlotManager.h"

#include "net/CNetSession.h"
#include "net/CNetStreamManager.h"
#include "net/CNetworkClock.h"
#include "net/NetBitBuffer.h"
#include "net/NetEvents.h"

namespace {

CNetSession* Session() { return CNetSession::FindInstance(); }

int OwnId() {
    CNetSession* s = Session();
    return s ? s->GetOwnPeerId() : -1;
}

} // namespace

void CLobbySlotManager::Install() {
    CNetPlayerSlotManager::SetFactory([](int maxSlots) -> CNetPlayerSlotManager* {
        return new CLobbySlotManager(maxSlots);
    });
}

// A negative limit becomes 0, which gives a manager with an empty slot list. The stream is
// registered only if nobody holds it yet, and m_bOwnsStream remembers that, so that the destructor
// of a second manager does not unregister the stream of the first.
CLobbySlotManager::CLobbySlotManager(int maxSlots) : CNetPlayerSlotManager(maxSlots < 0 ? 0 : maxSlots) {
    ResetAll();
    m_bOwnsStream = !CNetStreamManager::IsStreamRegistered(kStream);
    if (m_bOwnsStream)
        CNetStreamManager::RegisterStreamOf(kStream, this);
    InvalidateSlotCache();
    m_bInitialised = true;
}

CLobbySlotManager::~CLobbySlotManager() {
    m_bInitialised = false;
    DestroySlots();
    if (m_bOwnsStream) CNetStreamManager::UnregisterStream(kStream);
    m_events.Clear();
}

// The manager owns the slots, the requests and the placeholder. Any pointer or reference handed
// out by the lookups dangles after this call, and the caches are emptied because their indices
// refer to the destroyed list.
void CLobbySlotManager::DestroySlots() {
    for (NetStructPlayerSlot* slot : m_slots) DestroyPlayerSlot(slot);
    for (NetStructPlayerSlot* slot : m_joinRequests) DestroyPlayerSlot(slot);
    m_slots.clear();
    m_joinRequests.clear();
    DestroyPlayerSlot(m_placeholder);
    m_placeholder = nullptr;
    m_activeCache.clear();
    m_peerCache.clear();
    m_bCacheDirty = true;
}

// Slot i is stored at list position i and carries i as its index. The last current slot goes back
// to -1 so that the next Update records the current slot without reporting a change.
void CLobbySlotManager::ResetAll() {
    DestroySlots();
    m_placeholder = CreatePlayerSlot();
    m_placeholder->index.Set(NetStructPlayerSlot::kPlaceholderIndex);
    m_placeholder->Reset();
    for (int i = 0; i < m_maxSlots; ++i) {
        NetStructPlayerSlot* slot = CreatePlayerSlot();
        slot->index.Set(i);
        slot->Reset();
        slot->SetLocalOwner(false);
        m_slots.push_back(slot);
    }
    m_lastCurrentSlot = -1;
}

// Without an active network game this side decides everything itself; during one, only the host
// does.
bool CLobbySlotManager::IsAuthority() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return !(clock && clock->IsNetworkGameActive()) || CNetSession::IsHost();
}

// The host joins the player into the lowest free slot at once. Elsewhere ADD_OK means only that a
// request is queued, and asking again for a local id that is already queued returns ADD_OK without
// a second request.
int CLobbySlotManager::AddPlayer(int peerId, int localId) {
    CNetSession* s = Session();
    if (!s || !s->IsConnected() || peerId < 0 || localId < 0) return ADD_NOT_CONNECTED;
    if (CountActiveSlots() >= m_maxSlots) return ADD_FULL;
    NetStructPlayerSlot* existing = FindSlot(peerId, localId);
    if (existing && existing->GetState() != NET_SLOT_FREE) return ADD_TAKEN;
    NetStructPlayerSlot* slot = nullptr;
    int index = 0;
    if (CNetSession::IsHost()) {
        index = FirstFreeSlot();
        if (index < 0) return ADD_FULL;
        slot = m_slots[size_t(index)];
        // The first player added on the host makes its slot current, if none is yet.
        if (m_currentSlot.index.Get() < 0) m_currentSlot.index.Set(index);
    } else {
        for (NetStructPlayerSlot* request : m_joinRequests)
            if (request->GetLocalId() == localId) return ADD_OK;
        slot = CreatePlayerSlot();
        // Requests get negative indices, local player 0 becoming -1 and player 1 becoming -2, so
        // they cannot be mistaken for a position in the slot list.
        index = -1 - localId;
        m_joinRequests.push_back(slot);
    }
    std::string peerName;
    s->GetPeerName(peerName, peerId);
    slot->name.Set(MakeUniqueName(peerName, peerId));
    slot->index.Set(index);
    slot->owner.Set(peerId);
    slot->localId.Set(localId);
    slot->SetLocalOwner(true);
    slot->Join();
    InvalidateSlotCache();
    return ADD_OK;
}

int CLobbySlotManager::GetCurrentSlotOwner() {
    NetStructPlayerSlot* slot = GetSlotByIndex(m_currentSlot.index.Get());
    return slot ? slot->GetOwner() : -1;
}

// An unknown index, or an inactive slot that was not asked for, yields the shared placeholder, so
// callers need no null check but must not store data in the result without knowing which slot they
// got.
NetStructPlayerSlot& CLobbySlotManager::GetSlot(int index, bool includeInactive) {
    NetStructPlayerSlot* slot = GetSlotByIndex(index);
    if (slot && (includeInactive || slot->IsActive())) return *slot;
    return *m_placeholder;
}

NetStructPlayerSlot* CLobbySlotManager::GetSlotByIndex(int index) {
    return (index >= 0 && index < int(m_slots.size())) ? m_slots[size_t(index)] : nullptr;
}

// The state is not looked at, so a caller that needs a living player must check it, as AddPlayer
// does for free slots.
NetStructPlayerSlot* CLobbySlotManager::FindSlot(int peerId, int localId) {
    for (NetStructPlayerSlot* slot : m_slots)
        if (slot->GetOwner() == peerId && slot->GetLocalId() == localId) return slot;
    return nullptr;
}

NetStructPlayerSlot& CLobbySlotManager::FindSlotOrDefault(int peerId, int localId, bool includeInactive) {
    NetStructPlayerSlot* slot = FindSlot(peerId, localId);
    if (slot && (includeInactive || slot->IsActive())) return *slot;
    return *m_placeholder;
}

int CLobbySlotManager::FirstFreeSlot() {
    for (int i = 0; i < int(m_slots.size()) && i < m_maxSlots; ++i)
        if (m_slots[size_t(i)]->GetState() == NET_SLOT_FREE) return i;
    return -1;
}

// Does nothing until the cache is marked dirty. Slots are visited in ascending order, so the front
// of either list is the lowest active index, which Update relies on when it chooses a new current
// slot.
void CLobbySlotManager::RebuildCache() {
    if (!m_bCacheDirty) return;
    m_activeCache.clear();
    m_peerCache.clear();
    // Positions in the list: the replicated index member is only what the host said.
    for (int i = 0; i < int(m_slots.size()); ++i)
        if (m_slots[size_t(i)]->IsActive()) {
            m_activeCache.push_back(i);
            m_peerCache[m_slots[size_t(i)]->GetOwner()].push_back(i);
        }
    m_bCacheDirty = false;
}

const std::vector<int>& CLobbySlotManager::GetActiveSlotIndices() {
    RebuildCache();
    return m_activeCache;
}

int CLobbySlotManager::CountActiveSlots() {
    return int(GetActiveSlotIndices().size());
}

// Returns a copy, so the result survives a later rebuild, unlike the reference from
// GetActiveSlotIndices.
std::vector<int> CLobbySlotManager::GetPeerSlotIndices(int peerId) {
    RebuildCache();
    auto it = m_peerCache.find(peerId);
    return it == m_peerCache.end() ? std::vector<int>() : it->second;
}

void CLobbySlotManager::ReleaseSlot(int index) {
    if (NetStructPlayerSlot* slot = GetSlotByIndex(index)) {
        slot->Release();
        InvalidateSlotCache();
    }
}

// Adds a mark when the name is a prefix of an active player's name, not just when the two are
// equal: with "Anna" active, "Ann" from peer 2 becomes "Ann (2)".
std::string CLobbySlotManager::MakeUniqueName(const std::string& name, int peerId) {
    int count = 0;
    for (int index : GetActiveSlotIndices())
        if (m_slots[size_t(index)]->GetName().compare(0, name.size(), name) == 0) ++count;
    if (count == 0) return name;
    // The character 48 + peer id ('1' for peer 1, 'A' for 17); ids whose character would not
    // be printable text get their decimal digits.
    const int code = 48 + peerId;
    // Peer 78 is the last with a single character, since 48 + 78 = 126; peer 79 is written as
    // "79".
    const std::string mark = code >= 48 && code <= 126 ? std::string(1, char(code)) : std::to_string(peerId);
    return name + " (" + mark + ")";
}

void CLobbySlotManager::Update() {
    if (!m_bInitialised) return;
    // 1. Each slot acts on its state change.
    for (NetStructPlayerSlot* slot : m_slots)
        if (slot->Update(m_internal, m_events)) InvalidateSlotCache();
    // 2. Slots that became active, reported outside.
    int index = 0;
    while (m_internal.GetData(NET_EVENT_SLOT_ACTIVE, &index, sizeof(index)) == int(sizeof(index))) {
        m_internal.Take(NET_EVENT_SLOT_ACTIVE);
        m_events.Post(NET_EVENT_SLOT_ACTIVE, &index, sizeof(index));
        NetStructPlayerSlot* slot = GetSlotByIndex(index);
        if (slot && slot->IsLocallyOwned()) m_events.Post(NET_EVENT_SLOT_ACTIVE_LOCAL, &index, sizeof(index));
    }
    // 3. The host frees the slots of departed peers and keeps a current slot.
    CNetSession* s = Session();
    if (CNetSession::IsHost() && s && s->IsConnected()) {
        // Slots whose owner is 0 or negative are passed over. This runs before the current slot is
        // checked, so a current slot freed here is replaced in the same Update.
        for (NetStructPlayerSlot* slot : m_slots)
            if (slot->GetOwner() > 0 && !slot->IsOwnerConnected()) {
                slot->Release();
                InvalidateSlotCache();
            }
        NetStructPlayerSlot* current = GetSlotByIndex(m_currentSlot.index.Get());
        if (current && !current->IsActive()) {
            // The replacement is sought first among the same owner's slots, then this side's own,
            // then all active ones. If none is active, the index stays as it is and the search
            // repeats on the next Update.
            std::vector<int> choice = GetPeerSlotIndices(current->GetOwner());
            if (choice.empty()) choice = GetPeerSlotIndices(OwnId());
            if (choice.empty()) choice = GetActiveSlotIndices();
            if (!choice.empty()) m_currentSlot.index.Set(choice.front());
        }
    }
    // 4. A new current slot is reported.
    const int currentIndex = m_currentSlot.index.Get();
    if (m_lastCurrentSlot >= 0 && m_lastCurrentSlot != currentIndex)
        m_events.Post(NET_EVENT_SLOT_CURRENT_CHANGED, &currentIndex, sizeof(currentIndex));
    m_lastCurrentSlot = currentIndex;
    // 5. A client's join request ends when its slot is active.
    if (!m_joinRequests.empty()) {
        // Only the oldest request is examined, so at most one is finished per Update.
        NetStructPlayerSlot* request = m_joinRequests.front();
        NetStructPlayerSlot* slot = FindSlot(request->GetOwner(), request->GetLocalId());
        if (slot && slot->IsActive()) {
            DestroyPlayerSlot(request);
            m_joinRequests.erase(m_joinRequests.begin());
        }
    }
    // 6.
    m_currentSlot.SetLocalOwner(IsAuthority());
}

bool CLobbySlotManager::WriteStream(int peerId, uint16_t sequence, NetBitBuffer& buffer) {
    const bool host = CNetSession::IsHost();
    m_currentSlot.SetLocalOwner(IsAuthority());
    bool wrote = m_currentSlot.WriteStreamIf(host, buffer, peerId, sequence) != NetStruct::WRITE_NOTHING;
    for (NetStructPlayerSlot* slot : m_slots) {
        bool send = false;
        switch (slot->GetState()) {
        case NET_SLOT_JOINED:
        case NET_SLOT_ACTIVE:
        case NET_SLOT_LEAVE_REQUESTED:
        case NET_SLOT_RELEASE_REQUESTED:
            // An owner sends its own slot, and the host passes it on to everybody but that owner.
            // With a slot of peer 3, the host writes it to peer 2 and not back to peer 3.
            send = slot->IsLocallyOwned() || (host && !slot->IsOwnedBy(peerId));
            break;
        case NET_SLOT_FREE:
        case NET_SLOT_LEAVING:
            send = host;
            break;
        case NET_SLOT_JOINING:
            // While a slot is joining, only the peer that will own it hears of it from the host.
            send = host && slot->GetOwner() == peerId;
            break;
        default:
            break;
        }
        // The |= evaluates the call even when wrote is already true; a short-circuiting || would
        // leave out the remaining slots and break the layout the reader expects.
        wrote |= slot->WriteStreamIf(send, buffer, peerId, sequence) != NetStruct::WRITE_NOTHING;
    }
    for (NetStructPlayerSlot* request : m_joinRequests) {
        if (!request->HasPendingFor(peerId)) continue;
        // A 1 bit announces another request and the 0 bit after the loop ends the list. The local
        // id takes 8 bits, so only 0 to 255 arrive unchanged.
        buffer.WriteBit(1);
        buffer.WriteUInt(uint32_t(request->GetLocalId()) & 0xFFu, 8);
        request->WriteStream(buffer, peerId, sequence);
    }
    buffer.WriteBit(0);
    return wrote || !m_joinRequests.empty();
}

void CLobbySlotManager::ReadStream(int peerId, uint16_t sequence, NetBitBuffer& buffer) {
    const bool host = CNetSession::IsHost();
    // The current slot and the list are the host's: others take them only from the host,
    // and the host takes a slot's data only from the slot's owner.
    const bool fromHost = CNetSession::IsHostId(peerId);
    m_currentSlot.ReadStreamIf(!host && fromHost, buffer, peerId, 0);
    for (NetStructPlayerSlot* slot : m_slots) {
        bool accept = false;
        switch (slot->GetState()) {
        case NET_SLOT_FREE:
        case NET_SLOT_LEAVING:
        case NET_SLOT_LEAVE_REQUESTED:
        case NET_SLOT_RELEASE_REQUESTED:
            accept = !host;
            break;
        case NET_SLOT_JOINED:
        case NET_SLOT_ACTIVE:
            accept = true;
            break;
        case NET_SLOT_JOINING:
            accept = host;
            break;
        default:
            break;
        }
        // The state decides whether this side may take the data at all, this line whether the
        // sender may supply it. A host refuses peer 2's data for a slot of peer 3.
        accept = accept && (host ? slot->GetOwner() == peerId : fromHost);
        const int before = slot->GetState();
        slot->ReadStreamIf(accept, buffer, peerId, sequence);
        if (slot->GetState() != before) InvalidateSlotCache();
    }
    while (buffer.GetUnreadBits() > 0 && buffer.ReadBit()) {
        const int localId = int(buffer.ReadUInt(8));
        if (buffer.HasError()) return;
        NetStructPlayerSlot* slot = nullptr;
        const int free = FirstFreeSlot();
        // A request repeated by the sender finds the slot already made for its peer and local id,
        // so it does not take a second one. It is still skipped through the placeholder, because
        // the next request starts right behind its bits.
        if (host && peerId >= 0 && !FindSlot(peerId, localId) && free >= 0) slot = m_slots[size_t(free)];
        if (!slot) {
            m_placeholder->SkipStream(buffer);
            continue;
        }
        slot->SetLocalOwner(false);
        slot->ReadStream(buffer, peerId, sequence);
        slot->SetLocalOwner(true);
        // The request names its sender and local player; the connection decides who that is.
        slot->owner.Set(peerId);
        slot->localId.Set(localId);
        slot->Join();
        slot->index.Set(free);
        slot->name.Set(MakeUniqueName(slot->GetName(), peerId));
        InvalidateSlotCache();
    }
}

void CLobbySlotManager::OnPacketAcked(int peerId, uint16_t sequence) {
    m_currentSlot.OnPacketAcked(peerId, sequence);
    for (NetStructPlayerSlot* slot : m_slots) slot->OnPacketAcked(peerId, sequence);
    for (NetStructPlayerSlot* slot : m_joinRequests) slot->OnPacketAcked(peerId, sequence);
}

void CLobbySlotManager::OnPacketLost(int peerId, uint16_t sequence) {
    m_currentSlot.OnPacketLost(peerId, sequence);
    for (NetStructPlayerSlot* slot : m_slots) slot->OnPacketLost(peerId, sequence);
    for (NetStructPlayerSlot* slot : m_joinRequests) slot->OnPacketLost(peerId, sequence);
}
