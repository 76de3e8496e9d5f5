// The message manager as the session layer drives it: created when the session
// reports it has started, purged and flushed by the network clock each frame,
// cleared by the session's host, join and leave, destroyed by the session's Stop.
// The message types and the stream-1 traffic live with the message layer,
// which installs its manager through the factory.
#pragma once

class CMessageManager {
public:
    using Factory = CMessageManager* (*)();

    // The manager, created on first use.
    static CMessageManager* GetInstance();
    // The manager when one exists, without creating it.
    static CMessageManager* FindInstance();
    // Creates the manager when absent; -1 when none could be made.
    static int Create();
    static void Destroy();
    // It exists and is initialised.
    static bool IsActive();
    // Makes the manager that Create and GetInstance install; null restores the plain one.
    static void SetFactory(Factory factory);

    CMessageManager();
    virtual ~CMessageManager();
    CMessageManager(const CMessageManager&) = delete;
    CMessageManager& operator=(const CMessageManager&) = delete;

    // Before the reliable channel's receive tick: drops expired and handled inbox messages.
    virtual void PurgeInbox() {}
    // After the reliable channel's send tick: settles the outbox.
    virtual void UpdateOutbox() {}
    // Drops every queued message; full also forgets the senders' numbering.
    virtual void Clear(bool full) { (void)full; }

protected:
    bool m_bInitialised = true;
};
