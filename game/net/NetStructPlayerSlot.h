// One lobby player slot as it is replicated: owner peer, local player, name and
// join state; and the replicated index of the current slot.
#pragma once

#include "net/CEventQueue.h"
#include "net/NetStruct.h"
#include "net/NetStructMembers.h"

#include <string>

enum ENetSlotState {
    NET_SLOT_FREE = 0,
    NET_SLOT_JOINING = 1,
    NET_SLOT_JOINED = 2,
    NET_SLOT_ACTIVE = 3,
    NET_SLOT_LEAVING = 4,
    NET_SLOT_LEAVE_REQUESTED = 5,
    NET_SLOT_RELEASE_REQUESTED = 6,
};

class NetStructPlayerSlot : public NetStruct {
public:
    static constexpr int kPlaceholderIndex = -64;

    NetStructPlayerSlot();
    // Same values, bookkeeping and history; the copy lists its own members.
    NetStructPlayerSlot(const NetStructPlayerSlot& other);
    NetStructPlayerSlot& operator=(const NetStructPlayerSlot& other) = default;
    ~NetStructPlayerSlot() override;

    // Acts on a state change; posts slot-active events on `internal`, leave and
    // free events on `external`. True when the state changed since the last call.
    bool Update(CEventQueue& internal, CEventQueue& external);
    void Reset();
    // The host, for a slot without an owner, or the slot's owner is this side.
    bool IsLocallyOwned() const;
    bool IsOwnedBy(int peerId) const;
    bool IsOwnerConnected() const;
    bool IsActive() const;
    bool IsJoining() const;

    void Join();
    void Leave();
    void Release();

    int GetIndex() const { return index.Get(); }
    int GetOwner() const { return owner.Get(); }
    int GetLocalId() const { return localId.Get(); }
    int GetState() const { return int(state.Get()); }
    const std::string& GetName() const { return name.Get(); }
    void SetState(int s) { state.Set(unsigned(s)); }

    NetStructInt<17u> spare1;
    NetStructInt<8u> index;
    NetStructInt<17u> owner;
    NetStructInt<16u> localId;
    NetStructUInt<8u> state;
    NetStructUInt<8u> spare2;
    NetStructUInt<8u> spare3;
    NetStructString<32u> name;
    // Not replicated: the state the last Update acted on.
    int lastState = NET_SLOT_FREE;

private:
    void AddMembers();
};

class NetStructCurrentSlot : public NetStruct {
public:
    NetStructCurrentSlot();
    NetStructInt<6u> index;
};

NetStructPlayerSlot* CreatePlayerSlot();
void DestroyPlayerSlot(NetStructPlayerSlot* slot);
