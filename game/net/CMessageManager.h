// The message manager as the session layer drives it: created when the session
// reports it has started, purged and flushed by the network clock each frame,
// cleared by the session's host, join and leave, destroyed by the session's Stop.
// The message types and the stream-1 traffic live with the message layer,
// which installs its manager through the factory.
#pragma once

class CMessage;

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

    // Sending takes ownership of the message. Without the message layer it is dropped.
    virtual void Queue(CMessage* message);
    // To every peer.
    virtual void Broadcast(CMessage* message);
    // To one peer; to this side's own id straight into the inbox.
    virtual void SendTo(CMessage* message, int peerId);
    // The oldest inbox message of the type not yet done, or null; the caller sets its done flag.
    virtual CMessage* FindMessage(const char* typeName) {
        (void)typeName;
        return nullptr;
    }

protected:
    bool m_bInitialised = true;
};
