// The player slot manager as the session layer drives it: created when the
// session reports it has started (with the session's maximum of players),
// updated by the session each frame, reset by host, join and leave, destroyed
// by the session's Stop; its event queue reports slots that became active.
// The replicated slots themselves live with the lobby slot layer, which
// installs its manager through the factory.
#pragma once

#include "net/CEventQueue.h"

class CNetPlayerSlotManager {
public:
    using Factory = CNetPlayerSlotManager* (*)(int maxSlots);

    // Creates the manager when absent; -1 when there is still none.
    static int Create(int maxSlots);
    static void Destroy();
    static CNetPlayerSlotManager* GetInstance();
    // It exists and is initialised.
    static bool IsActive();
    // Makes the manager that Create installs; null restores the plain one.
    static void SetFactory(Factory factory);

    explicit CNetPlayerSlotManager(int maxSlots);
    virtual ~CNetPlayerSlotManager();
    CNetPlayerSlotManager(const CNetPlayerSlotManager&) = delete;
    CNetPlayerSlotManager& operator=(const CNetPlayerSlotManager&) = delete;

    virtual void Update() {}
    // A slot for a local player of a peer; 0 on success, negative codes on failure.
    virtual int AddPlayer(int peerId, int localId) {
        (void)peerId;
        (void)localId;
        return 0;
    }
    // Frees every slot for a new session.
    virtual void ResetAll() {}
    // The peer id owning the current slot, -1 when none.
    virtual int GetCurrentSlotOwner() { return -1; }

    int GetMaxSlots() const { return m_maxSlots; }
    // The manager's output; entries expire after 20 network updates.
    CEventQueue& GetEventQueue() { return m_events; }

protected:
    CEventQueue m_events{1};
    int m_maxSlots;
    bool m_bInitialised = true;
};
