/*
 * Takes a lobby slot through joining, active, leaving and free by comparing its replicated state
 * with the last one handled. Join, Leave and Release only set values; Update, which has to be
 * called repeatedly, carries the transition on, posts the events and notes the result in
 * lastState. A side that is not the host only asks to leave or release, and the host turns the
 * request into the real state in its own Update.
 */
#include "net/NetStructPlayerSlot.h"

#include "net/CEventQueue.h"
#include "net/CNetSession.h"
#include "net/NetEvents.h"

namespace {

CNetSession* Session() { return CNetSession::FindInstance(); }

} // namespace

NetStructPlayerSlot::NetStructPlayerSlot() : spare1(0), index(0), owner(-1), localId(-1), state(0u) {
    AddMembers();
}

NetStructPlayerSlot::NetStructPlayerSlot(const NetStructPlayerSlot& other)
    : NetStruct(other), spare1(other.spare1), index(other.index), owner(other.owner), localId(other.localId),
      state(other.state), spare2(other.spare2), spare3(other.spare3), name(other.name), lastState(other.lastState) {
    AddMembers();
}

NetStructPlayerSlot::~NetStructPlayerSlot() = default;

// Both constructors share this list, so a new slot and a copy register the same members in the
// same order.
void NetStructPlayerSlot::AddMembers() {
    AddMember(&spare1);
    AddMember(&index);
    AddMember(&owner);
    AddMember(&localId);
    AddMember(&state);
    AddMember(&spare2);
    AddMember(&spare3);
    AddMember(&name);
}

// Clears the occupancy only: index and name keep their values.
void NetStructPlayerSlot::Reset() {
    owner.Set(-1);
    localId.Set(-1);
    state.Set(unsigned(NET_SLOT_FREE));
}

void NetStructPlayerSlot::Join() { SetState(NET_SLOT_JOINING); }

void NetStructPlayerSlot::Leave() { SetState(CNetSession::IsHost() ? NET_SLOT_LEAVING : NET_SLOT_LEAVE_REQUESTED); }

void NetStructPlayerSlot::Release() {
    if (CNetSession::IsHost()) {
        SetState(NET_SLOT_FREE);
        owner.Set(-1);
        localId.Set(-1);
    } else {
        SetState(NET_SLOT_RELEASE_REQUESTED);
    }
}

bool NetStructPlayerSlot::IsLocallyOwned() const {
    CNetSession* s = Session();
    const int own = s ? s->GetOwnPeerId() : -1;
    // The test for an owner of 0 or more matters without a session: own is then -1, and an unowned
    // slot, also -1, would otherwise match.
    return (CNetSession::IsHost() && owner.Get() < 0) || (owner.Get() >= 0 && owner.Get() == own);
}

bool NetStructPlayerSlot::IsOwnedBy(int peerId) const {
    return (CNetSession::IsHostId(peerId) && owner.Get() < 0) || (owner.Get() >= 0 && owner.Get() == peerId);
}

bool NetStructPlayerSlot::IsOwnerConnected() const {
    CNetSession* s = Session();
    return s && s->IsPeerConnected(owner.Get());
}

bool NetStructPlayerSlot::IsActive() const {
    return index.Get() >= 0 && owner.Get() >= 0 && localId.Get() >= 0 && GetState() == NET_SLOT_ACTIVE;
}

bool NetStructPlayerSlot::IsJoining() const {
    const int s = GetState();
    return index.Get() >= 0 && owner.Get() >= 0 && localId.Get() >= 0 && (s == NET_SLOT_JOINING || s == NET_SLOT_JOINED);
}

bool NetStructPlayerSlot::Update(CEventQueue& internal, CEventQueue& external) {
    bool changed = false;
    if (GetState() != lastState) {
        changed = true;
        const bool host = CNetSession::IsHost();
        const int slotIndex = index.Get();
        // Requests are resolved first, so the steps below see the outcome in the same call: state
        // 5 becomes 4 and posts the leaving event, state 6 becomes 0 and takes the free branch.
        if (host && GetState() == NET_SLOT_LEAVE_REQUESTED) Leave();
        if (host && GetState() == NET_SLOT_RELEASE_REQUESTED) Release();
        // The order lets a join finish in one call: on the owner's side state 1 becomes 2, then 3,
        // one slot-active event is posted and lastState ends at 3.
        if (GetState() == NET_SLOT_JOINING && IsLocallyOwned()) SetState(NET_SLOT_JOINED);
        if (GetState() == NET_SLOT_JOINED) {
            SetLocalOwner(true);
            SetState(NET_SLOT_ACTIVE);
        }
        if (GetState() == NET_SLOT_ACTIVE) {
            internal.Post(NET_EVENT_SLOT_ACTIVE, &slotIndex, sizeof(slotIndex));
            SetLocalOwner(true);
        }
        if (GetState() == NET_SLOT_LEAVING) external.Post(NET_EVENT_SLOT_LEAVING, &slotIndex, sizeof(slotIndex));
        if (GetState() == NET_SLOT_FREE) {
            // A slot freed without passing through leaving still posts that event first, so
            // listeners get leaving before free.
            if (lastState != NET_SLOT_LEAVING) external.Post(NET_EVENT_SLOT_LEAVING, &slotIndex, sizeof(slotIndex));
            external.Post(NET_EVENT_SLOT_FREE, &slotIndex, sizeof(slotIndex));
            Reset();
        }
        // Read again after the transitions, so states set in this call do not count as a change in
        // the next.
        lastState = GetState();
    }
    // Checked on each call, not just on a change, because the acknowledgement comes later. The
    // NetStruct prefix picks the base class's ownership; the slot's own IsLocallyOwned goes by
    // peer id instead.
    if (NetStruct::IsLocallyOwned() && GetState() == NET_SLOT_FREE && IsAcknowledged()) SetLocalOwner(false);
    return changed;
}

NetStructCurrentSlot::NetStructCurrentSlot() : index(0) {
    AddMember(&index);
    index.Set(-1);
}

NetStructPlayerSlot* CreatePlayerSlot() { return new NetStructPlayerSlot(); }

void DestroyPlayerSlot(NetStructPlayerSlot* slot) { delete slot; }
