/*
 * Keeps a millisecond clock that follows the session host's, and turns session, slot and
 * connection events into game events. Resync sends a request to the host, whose OnSample stamps it
 * and sends it back; the requester's OnSample gathers the answers one by one and finally shifts
 * m_offset, the distance between local and network time. PreUpdate takes in queued packets, Update
 * runs the session and repeats an unanswered request, and PostUpdate sends. DriveSession also
 * creates the stream, message and slot managers once the session starts. Samples are guarded by
 * m_sampleMutex, which must not be held while sending.
 */
#include "net/CNetworkClock.h"

#include "net/CMessageManager.h"
#include "net/CNetConnectionManager.h"
#include "net/CNetPlayerSlotManager.h"
#include "net/CNetSession.h"
#include "net/CNetStreamManager.h"
#include "net/CTransportManager.h"
#include "net/NetChannels.h"
#include "net/NetEvents.h"

#include <sys/time.h>

namespace {

std::atomic<CNetworkClock*> g_clock{nullptr};

void PutWord(uint8_t* out, uint32_t v) {
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v >> 16);
    out[3] = uint8_t(v >> 24);
}

uint32_t GetWord(const uint8_t* in) {
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
}

// Test, then read the 4-byte data and remove. False when the event is absent.
bool PeekId(CEventQueue& queue, int event, int& id) {
    if (!queue.Find(event, false)) return false;
    // A payload of the wrong size still consumes the event and returns true, with id left at -1.
    id = -1;
    if (queue.GetData(event, &id, sizeof(id)) != int(sizeof(id))) id = -1;
    queue.Take(event);
    return true;
}

namespace network_clock {
void PostId(CEventQueue& queue, int event, int id) {
    queue.Post(event, &id, sizeof(id));
}
} // namespace network_clock

} // namespace

void NetClockSample::Encode(uint8_t out[kWireSize]) const {
    PutWord(out, departure);
    PutWord(out + 4, host);
    PutWord(out + 8, arrival);
}

NetClockSample NetClockSample::Decode(const uint8_t in[kWireSize]) {
    NetClockSample sample;
    sample.departure = GetWord(in);
    sample.host = GetWord(in + 4);
    sample.arrival = GetWord(in + 8);
    return sample;
}

CNetworkClock* CNetworkClock::GetInstance() {
    CNetworkClock* clock = g_clock.load();
    if (!clock) {
        clock = new CSystemNetworkClock();
        g_clock.store(clock);
    }
    return clock;
}

CNetworkClock* CNetworkClock::FindInstance() {
    return g_clock.load();
}

// The clock passed in is owned from here on and deleted when another replaces it. Setting the
// current one again does nothing, and null leaves no clock.
void CNetworkClock::SetInstance(CNetworkClock* clock) {
    CNetworkClock* old = g_clock.exchange(clock);
    if (old != clock) delete old;
}

void CNetworkClock::Shutdown() {
    CNetworkClock* clock = g_clock.load();
    if (!clock) return;
    // The session goes first, while g_clock still points to a live clock; Stop then clears the
    // channel before the clock is deleted.
    CNetSession::DestroyInstance();
    clock->Stop();
    SetInstance(nullptr);
}

int CNetworkClock::CurrentUpdateCount() {
    CNetworkClock* clock = g_clock.load();
    return clock ? clock->GetUpdateCount() : 0;
}

CNetworkClock::CNetworkClock() = default;
CNetworkClock::~CNetworkClock() = default;

std::string CNetworkClock::GetLocalHostName() {
    CTransportManager* manager = CTransportManager::GetInstance();
    return manager ? manager->GetLocalHostName() : std::string();
}

void CNetworkClock::Start() {
    if (m_bSyncStarted) return;
    m_startTime.store(GetTimeSource());
    // With a zero offset, network time equals local time until the first correction.
    m_offset.store(0);
    NetSetKnownPeerHandler(NET_CHANNEL_CLOCK, 0, [](int peerId, const uint8_t* data, int length) {
        if (CNetworkClock* clock = CNetworkClock::FindInstance()) clock->OnSample(peerId, data, length);
    });
    m_bSyncStarted = true;
    m_timeOfDayStamp = GetTimeSource();
}

void CNetworkClock::Stop() {
    m_bSyncStarted = false;
    NetClearChannel(NET_CHANNEL_CLOCK);
    m_events.Clear();
}

bool CNetworkClock::IsTimeAuthority() {
    return !m_bNetworkGameActive.load() || CNetSession::IsHost();
}

bool CNetworkClock::IsSynced() {
    return IsTimeAuthority() || m_bSynced.load();
}

int CNetworkClock::GetLocalTime() {
    // Unsigned subtraction stays right when the 32-bit source wraps: start 0xFFFFFF00 and now
    // 0x00000100 give 512 ms.
    return int(uint32_t(GetTimeSource()) - uint32_t(m_startTime.load()));
}

int CNetworkClock::GetNetworkTime() {
    // A negative offset puts network time ahead: local 1100 with offset -3950 reads 5050.
    return int(uint32_t(int64_t(GetLocalTime()) - m_offset.load()));
}

size_t CNetworkClock::GetSampleCount() {
    CNetMutexLock lock(m_sampleMutex);
    return m_samples.size();
}

void CNetworkClock::SendRequest() {
    NetClockSample sample;
    const int now = GetNetworkTime();
    sample.departure = uint32_t(now);
    // Noted before the checks below, so a request that can't be sent is also not tried again by
    // Update until kResendMs has passed.
    m_lastRequestTime.store(now);
    CNetSession* session = CNetSession::FindInstance();
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    if (!session || !connections) return;
    const int host = session->GetHostPeerId();
    if (host < 0) return;
    uint8_t payload[NetClockSample::kWireSize];
    sample.Encode(payload);
    connections->SendTo(NET_CHANNEL_CLOCK, host, payload, sizeof(payload));
}

// The request goes out after the sample mutex is released: sending takes the
// connection mutex, which the receiving thread holds before it takes ours.
void CNetworkClock::Resync() {
    // The authority's own clock is the reference, so it counts as synced without samples and its
    // offset stays as it is.
    if (IsTimeAuthority()) {
        m_bSynced.store(true);
        return;
    }
    {
        CNetMutexLock lock(m_sampleMutex);
        m_samples.clear();
        m_bSynced.store(false);
    }
    SendRequest();
}

// Only a connected peer's 12-byte samples count; a requester takes answers
// from the host alone.
void CNetworkClock::OnSample(int peerId, const uint8_t* data, int length) {
    if (!data || length != NetClockSample::kWireSize) return;
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    if (!connections || !connections->IsPeerConnected(peerId)) return;
    NetClockSample sample = NetClockSample::Decode(data);

    // The host keeps no state for a request: it returns the departure time untouched, so the
    // requester can work out the round trip from its own clock alone.
    if (CNetSession::IsHost()) {
        sample.host = uint32_t(GetNetworkTime());
        uint8_t payload[NetClockSample::kWireSize];
        sample.Encode(payload);
        connections->SendTo(NET_CHANNEL_CLOCK, peerId, payload, sizeof(payload));
        return;
    }

    CNetSession* session = CNetSession::FindInstance();
    if (!session || peerId != session->GetHostPeerId()) return;
    bool requestMore = false;
    {
        CNetMutexLock lock(m_sampleMutex);
        if (m_bSynced.load()) return;
        sample.arrival = uint32_t(GetNetworkTime());
        m_samples.push_back(sample);
        // Each answer short of the full number triggers the next request, so a sync is a chain of
        // round trips rather than a burst.
        if (m_samples.size() < size_t(kSamplesPerSync)) {
            requestMore = true;
        } else {
            uint64_t sum = 0;
            for (const NetClockSample& s : m_samples) sum += uint32_t(s.arrival - s.departure);
            const uint64_t meanRoundTrip = sum / uint64_t(m_samples.size());
            const NetClockSample& last = m_samples.back();
            // Estimates the host's time at arrival as its stamp plus half the mean round trip.
            // With departure 1000, host 5000, arrival 1100 and a mean of 100, the correction is
            // 5000 + 50 - 1100 = 3950; taking it off m_offset moves network time from 1100 to
            // 5050. The signed cast lets a host that is behind set the clock back.
            const int64_t correction = int32_t(last.host + uint32_t(meanRoundTrip / 2) - last.arrival);
            m_offset.fetch_sub(correction);
            m_bSynced.store(true);
            m_samples.clear();
        }
    }
    if (requestMore) SendRequest();
}

// One event goes out, never both: (6, 0) posts the code 6, (6, 3) posts the value 3, and (0, 0)
// posts the value 0.
void CNetworkClock::ReportError(int code, int value) {
    if (code == 0 || value != 0)
        m_events.Post(NET_EVENT_CLOCK_ERROR_VALUE, &value, sizeof(value));
    else
        m_events.Post(NET_EVENT_CLOCK_ERROR_CODE, &code, sizeof(code));
}

void CNetworkClock::PostConnectEvent() {
    m_events.Post(NET_EVENT_CLOCK_CONNECT);
}

// A true result restarts the interval from now, so time beyond ms is not carried over: asked for
// 250 after 400 have passed, the next interval again needs a full 250.
bool CNetworkClock::ElapsedAtLeast(uint32_t ms) {
    const uint32_t now = GetTimeSource();
    if (now - m_timeOfDayStamp < ms) return false;
    m_timeOfDayStamp = now;
    return true;
}

void CNetworkClock::PreUpdate() {
    if (CNetSession::GetMode() == NET_SESSION_MODE_BLUETOOTH && CTransportManager::IsInitialised())
        CTransportManager::GetInstance()->Update();
    // Taken once, before ReceiveTick runs the stream handlers, so m_frameNetworkTime doesn't move
    // while packets are read.
    m_frameNetworkTime = GetNetworkTime();
    m_updateCount.fetch_add(1);
    if (CMessageManager::IsActive()) CMessageManager::FindInstance()->PurgeInbox();
    if (CNetStreamManager::IsActive()) CNetStreamManager::GetInstance()->ReceiveTick();
}

void CNetworkClock::Update() {
    if (!m_bSyncStarted) return;
    if (CNetSession* session = CNetSession::FindInstance()) session->Update();
    OnUpdate();
    // A lost request or answer would break the chain in OnSample, since only an answer prompts the
    // next request; this starts it again.
    if (!IsSynced() && int(uint32_t(GetNetworkTime()) - uint32_t(m_lastRequestTime.load())) > kResendMs) SendRequest();
}

void CNetworkClock::PostUpdate() {
    if (CNetStreamManager::IsActive()) CNetStreamManager::GetInstance()->SendTick();
    if (CMessageManager::IsActive()) CMessageManager::FindInstance()->UpdateOutbox();
}

void CNetworkClock::DriveSession(CNetSession& session) {
    CEventQueue& sessionEvents = CNetSession::GetSessionEvents();
    CEventQueue& gameEvents = CNetSession::GetGameEvents();

    // Handled before the IsStarted test below, as it is what sets that flag and creates the
    // managers used further down. Events taken after that test stay queued until the session has
    // started.
    if (sessionEvents.Take(NET_SESSION_STARTED)) {
        session.SetStarted(true);
        CNetStreamManager::Create();
        CMessageManager::Create();
        CNetPlayerSlotManager::Create(session.GetMaxPlayers());
        gameEvents.Post(NET_GAME_SESSION_STARTED);
    }
    if (sessionEvents.Take(NET_SESSION_ONLINE_B) || sessionEvents.Take(NET_SESSION_ONLINE_A))
        gameEvents.Post(NET_GAME_ONLINE);
    if (sessionEvents.Take(NET_SESSION_INVITES_SENT)) gameEvents.Post(NET_GAME_INVITES_SENT);
    if (!session.IsStarted()) return;

    CNetPlayerSlotManager* slots = CNetPlayerSlotManager::GetInstance();
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    const int own = session.GetOwnPeerId();
    int id = -1;

    if (sessionEvents.Take(NET_SESSION_JOINED)) {
        if (slots) slots->AddPlayer(own, 0);
        Resync();
    }
    if (sessionEvents.Take(NET_SESSION_FOUND_GONE)) gameEvents.Post(NET_GAME_FOUND_GONE);
    if (sessionEvents.Take(NET_SESSION_FULL)) gameEvents.Post(NET_GAME_SESSION_FULL);
    if (sessionEvents.Take(NET_SESSION_RACING)) gameEvents.Post(NET_GAME_SESSION_RACING);
    // Over Bluetooth the connections are kept when the session is left; in other modes they are
    // all closed.
    if (sessionEvents.Take(NET_SESSION_LEFT)) {
        if (slots) slots->ResetAll();
        if (CNetSession::GetMode() != NET_SESSION_MODE_BLUETOOTH && connections) connections->CloseAll();
        if (CMessageManager* messages = CMessageManager::FindInstance()) messages->Clear(true);
        gameEvents.Post(NET_GAME_LEFT);
    }
    // Taken without any action, so that it doesn't stay in the queue.
    sessionEvents.Take(NET_SESSION_REFRESH);
    if (sessionEvents.Take(NET_SESSION_FOUND_CHANGED)) gameEvents.Post(NET_GAME_FOUND_CHANGED);
    if (sessionEvents.Take(NET_SESSION_NONE_FOUND)) gameEvents.Post(NET_GAME_NONE_FOUND);

    CNetRoom* room = session.GetLobbyState();
    if (room && room->TakeChanged()) {
        gameEvents.Post(NET_GAME_ROOM_CHANGED);
        const int slotOwner = slots ? slots->GetCurrentSlotOwner() : -1;
        // The slotOwner >= 0 test matters because own may be negative too: without it, no owner
        // and no own id would both be -1 and match.
        if (session.IsLocalHost() || (slotOwner >= 0 && slotOwner == own)) room->ResetDeliveryToAll();
    }
    if (slots && slots->GetEventQueue().Take(NET_EVENT_SLOT_ACTIVE_LOCAL)) {
        gameEvents.Post(NET_GAME_LOCAL_SLOT_ACTIVE);
        Resync();
    }
    if (PeekId(sessionEvents, NET_SESSION_PEER_JOINED, id)) network_clock::PostId(gameEvents, NET_GAME_PEER_JOINED, id);
    if (sessionEvents.Take(NET_SESSION_HOST_CHANGED)) {
        session.GetPeerTable().SetLocalOwnerAll(session.IsLocalHost());
        gameEvents.Post(NET_GAME_HOST_CHANGED);
    }
    // PeekId runs before the count, so the closed event is consumed even when other connections
    // remain and nothing is posted.
    if (connections && PeekId(connections->GetEventQueue(), NET_EVENT_CLOSED, id) && connections->CountConnections() == 0)
        m_events.Post(NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED);
    // The host's table may say a peer left before this side's own link to it has timed out (a
    // client's link to another client carries only heartbeats, heard later than the host heard
    // the peer's last frame when this side was slow): the link closes without a word, and the
    // game hears of the departure all the same, since nothing else would tell it.
    if (PeekId(sessionEvents, NET_SESSION_PEER_LEFT, id)) {
        if (connections && connections->IsPeerConnected(id)) connections->RemovePeer(id, false);
        network_clock::PostId(gameEvents, NET_GAME_PEER_LEFT, id);
    }
    if (connections && PeekId(connections->GetEventQueue(), NET_EVENT_REMOVED, id)) {
        if (id == own) {
            network_clock::PostId(gameEvents, NET_GAME_REMOVED_SELF, id);
            // With value 0 this goes out as a code event, so the 6 reaches the listener.
            ReportError(6, 0);
        } else {
            network_clock::PostId(gameEvents, NET_GAME_PEER_REMOVED, id);
        }
    }
}

uint32_t CSystemNetworkClock::GetTimeSource() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    // The product is formed in 64 bits because seconds times 1000 overflows 32. The cut to 32 bits
    // wraps about every 49.7 days, so the result is meant for differences, not as a date.
    return uint32_t(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
}
