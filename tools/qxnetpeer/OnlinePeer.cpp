// The test peer's online role: the game's online session on the real stack. It prints the lobby's
// events, the phase change, its own id and the member table (peer id, name, member id) once every
// member has a peer id.
#include "OnlinePeer.h"
#include "PeerText.h"

#include "net/CNetConnectionManager.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/COnlineLobbyListener.h"
#include "net/COnlineMatchmaker.h"
#include "net/COnlineSession.h"
#include "net/NetEvents.h"

#include "BaseLib/Configuration.h"
#include "Online/XPlayerUtils.h"
#include "platform/device/Documents.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace {

// Plays a script of steps against the online session, one frame at a time, and reports as JSON
// lines. Each frame updates the network clock, lets Observe turn queued events and changed state
// into output, then polls the current step through Perform, which moves on only when that step
// reports itself done. Print ties the two halves together: it records each event name in g_events,
// and steps such as "wait:" and "host" look there for what Observe has seen. PrepareOnlinePeer
// sets the paths, host and version before the session starts.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t g_start = 0;
// Names are added by Print and stay for the whole run, so a "wait:" step passes at once if its
// event was printed earlier.
std::set<std::string> g_events;

// `fields` is ready-made JSON without a leading comma, so callers must quote text values
// themselves. Both ids read -1 while there is no session. The flush lets a program reading through
// a pipe see each line as it happens.
void Print(const char* event, const std::string& fields = std::string()) {
    g_events.insert(event);
    CNetSession* s = CNetSession::FindInstance();
    std::printf("{\"t\":%lld,\"event\":\"%s\",\"id\":%d,\"host\":%d%s%s}\n", (long long)(SteadyMs() - g_start), event,
                s ? s->GetOwnPeerId() : -1, s ? s->GetHostPeerId() : -1, fields.empty() ? "" : ",", fields.c_str());
    std::fflush(stdout);
}

class OnlinePeer {
public:
    explicit OnlinePeer(const OnlinePeerOptions& o) : m_options(o) {}

    // Returns the process result: 0 once the script has run out, 1 if there is no online session
    // or a step is unknown.
    int Run(const std::vector<std::string>& script) {
        CNetworkClock* clock = CNetworkClock::GetInstance();
        clock->Start();
        clock->SetNetworkGameActive(true);
        CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
        // The cast gives null when the instance is of another session class, which ends the run
        // below.
        m_session = COnlineSession::Find() ? COnlineSession::Find() : dynamic_cast<COnlineSession*>(CNetSession::GetInstance());
        if (!m_session) {
            Print("error", "\"what\":\"no session\"");
            return 1;
        }
        const int started = m_session->Start(m_options.maxPlayers);
        Print("started", "\"data\":" + std::to_string(started));
        size_t step = 0;
        // The `<=` grants one more frame after the last step, so what that step raised can still
        // be printed: with two steps, the pass at step == 2 updates and observes, then breaks. An
        // empty script also gets one frame.
        while (step <= script.size()) {
            clock->PreUpdate();
            clock->Update();
            Observe();
            clock->PostUpdate();
            if (step == script.size()) break;
            // A step that returns false is tried again next frame, so Perform must return promptly
            // for the clock to keep running.
            if (Perform(script[step])) ++step;
            if (m_bFailed) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Print("exit");
        CNetworkClock::Shutdown();
        return m_bFailed ? 1 : 0;
    }

private:
    COnlineMatchmaker* Matchmaker() { return COnlineMatchmaker::Find(); }
    std::vector<tMemberInfo> Members() { return online::LobbyListener().GetMembers(); }

    // Called once a frame for the current step; true means done. Steps that ask for something work
    // in two phases: the first calls send the request until it is accepted and return false, later
    // calls check for the outcome.
    bool Perform(const std::string& step) {
        COnlineSession& s = *m_session;
        // The time counts from the start of the run, not from the previous step: "@1500" after a
        // step that ended at 1400 ms waits only 100 ms more.
        if (step[0] == '@') return SteadyMs() - g_start >= std::atoll(step.c_str() + 1);
        if (step.rfind("login:", 0) == 0) {
            if (!m_bLoginSent) {
                if (!s.AreComponentsCreated()) return false;
                // Only a result of 1 counts as sent; otherwise the login is tried again next
                // frame.
                m_bLoginSent = Matchmaker() && Matchmaker()->Login(step.c_str() + 6, "pw", "") == 1;
                return false;
            }
            if (!Matchmaker()->IsLoggedIn()) return false;
            Print("logged_in", "\"name\":" + NetPeerQuoted(step.substr(6)));
            return true;
        }
        if (step == "host") {
            if (!m_bRequested) {
                CNetRoom room;
                room.SetSlot(1, 0);
                s.Freeze(false);
                m_bRequested = s.Host(true, room) == 0;
                return false;
            }
            // Waits for the "joined" event, which Observe prints when the local slot becomes
            // active.
            if (!g_events.count("joined")) return false;
            m_bRequested = false;
            Print("hosting");
            return true;
        }
        if (step == "list") {
            if (!m_bRequested) {
                CNetRoomFilter filter;
                m_bRequested = s.Join(filter) == 0;
                return false;
            }
            // An idle request state means the search is over. Finding nothing still completes the
            // step, with a count of 0.
            if (s.GetRequestState() != COnlineSession::REQUEST_IDLE) return false;
            m_bRequested = false;
            std::vector<NetFoundSessionInfo> found;
            s.GetFoundSessions(found);
            Print("rooms", "\"data\":" + std::to_string(found.size()));
            return true;
        }
        if (step.rfind("join:", 0) == 0) {
            const std::string owner = step.substr(5);
            if (!m_bRequested) {
                m_bRequested = s.FindRoomByName(owner) == 0;
                return false;
            }
            if (s.GetRequestState() != COnlineSession::REQUEST_IDLE) return false;
            m_bRequested = false;
            std::vector<NetFoundSessionInfo> found;
            s.GetFoundSessions(found);
            // The first room whose name matches exactly is joined. The step ends once the join is
            // asked for, so a script needing the entry itself follows it with "wait:joined".
            // Without a match it prints "no_room" and moves on.
            for (const NetFoundSessionInfo& f : found)
                if (f.name == owner) {
                    s.JoinFound(f.key);
                    Print("joining", "\"data\":" + std::to_string(f.key));
                    return true;
                }
            Print("no_room");
            return true;
        }
        if (step.rfind("param:", 0) == 0) {
            s.SetUserParameter(step.substr(6), true);
            return true;
        }
        // N is a minimum: "members:2" also passes with three.
        if (step.rfind("members:", 0) == 0) return int(Members().size()) >= std::atoi(step.c_str() + 8);
        if (step == "launch") {
            s.LaunchGame();
            Print("launching");
            return true;
        }
        if (step.rfind("kick:", 0) == 0) {
            // Members() returns a copy, so a disconnect can't disturb this loop. If no name
            // matches, nothing is printed and the step still ends.
            for (const tMemberInfo& m : Members())
                if (m.name == step.substr(5)) Print("kick", "\"data\":" + std::to_string(s.DisconnectPeer(m.id)));
            return true;
        }
        if (step == "leave") {
            s.LeaveSession();
            Print("left");
            return true;
        }
        if (step.rfind("connected:", 0) == 0) {
            CNetConnectionManager* c = CNetConnectionManager::GetInstance();
            return c && c->CountConnections() >= std::atoi(step.c_str() + 10);
        }
        if (step == "table") {
            const std::vector<tMemberInfo> members = Members();
            if (!online::IsAllReady() || members.empty()) return false;
            // One member with a negative id holds the whole table back until a later frame.
            for (const tMemberInfo& m : members)
                if (m.id < 0) {
                    // The step is polled about every 10 ms; this limits the waiting line to one
                    // every two seconds. It sets the lobby's members beside the session's name
                    // records and peer ids, showing which of them lags.
                    if (SteadyMs() - m_lastWaitPrint > 2000) {
                        m_lastWaitPrint = SteadyMs();
                        std::string ids, names;
                        for (const tMemberInfo& x : members) ids += std::to_string(x.id) + ":" + x.name + ",";
                        for (int i = 0; i < 32; ++i)
                            if (!m_session->GetPeerNameRecord(i).name.Get().empty())
                                names += std::to_string(i) + ":" + m_session->GetPeerNameRecord(i).name.Get() + ",";
                        std::vector<int> peers;
                        m_session->CollectPeerIds(peers);
                        std::string table;
                        for (int id : peers) table += std::to_string(id) + ",";
                        Print("waiting_table", "\"members\":" + NetPeerQuoted(ids) + ",\"names\":" + NetPeerQuoted(names) + ",\"peers\":" + NetPeerQuoted(table));
                    }
                    return false;
                }
            return PrintTable(members);
        }
        if (step.rfind("wait:", 0) == 0) return g_events.count(step.substr(5)) != 0;
        // Nothing to do here: the run ends when the script runs out.
        if (step == "exit") return true;
        Print("error", NetPeerUnknownStep(step));
        m_bFailed = true;
        return true;
    }

    // Peer id, name and the member id the remap gave, sorted by peer id; one slot per member.
    bool PrintTable(std::vector<tMemberInfo> members) {
        // Sorting gives a stable order, so the tables of several peers can be compared as text;
        // the vector is taken by value for this.
        std::sort(members.begin(), members.end(), [](const tMemberInfo& a, const tMemberInfo& b) { return a.id < b.id; });
        std::string table;
        for (const tMemberInfo& m : members) {
            std::string name;
            m_session->GetPeerName(name, m.id);
            // Each entry is peer id, lobby name, then the session's name for that id. Members 1
            // Bob and 0 Ann give "0:ann:ann,1:bob:bob" when both sources agree; lower case keeps
            // mere case differences out.
            table += (table.empty() ? "" : ",") + std::to_string(m.id) + ":" + OnlineLower(m.name) + ":" + OnlineLower(name);
        }
        Print("table", "\"table\":" + NetPeerQuoted(table) + ",\"data\":" + std::to_string(members.size()));
        return true;
    }

    void Observe() {
        CEventQueue& game = CNetSession::GetGameEvents();
        struct Watch {
            int id;
            const char* name;
        };
        static const Watch watches[] = {
            {NET_GAME_LOCAL_SLOT_ACTIVE, "joined"}, {NET_GAME_PEER_JOINED, "peer_joined"},
            {NET_GAME_REMOVED_SELF, "removed"},     {NET_GAME_PEER_REMOVED, "peer_removed"},
            {NET_GAME_FOUND_GONE, "room_gone"},     {NET_GAME_SESSION_FULL, "full"},
            {NET_GAME_PEER_LEFT, "peer_left"},
        };
        // Events come out in the order of the table above, not of arrival. The data must be read
        // between Find, which leaves the event queued, and Take, which removes it.
        for (const Watch& w : watches)
            while (game.Find(w.id, false)) {
                int data = -1;
                game.GetData(w.id, &data, sizeof data);
                game.Take(w.id);
                Print(w.name, "\"data\":" + std::to_string(data));
            }
        if (CMatchmaker* m = CMatchmaker::GetInstance())
            for (int e = ONLINE_MM_LOGIN_STARTED; e <= ONLINE_MM_LOBBY_KICKED; ++e)
                while (m->GetEventQueue().Take(e))
                    if (e != ONLINE_MM_LOGIN_STARTED) Print("matchmaker", "\"data\":" + std::to_string(e));
        if (online::LobbyEvents().Take(ONLINE_LOBBY_CONNECTION_FAILED)) Print("lobby_lost");
        if (online::LobbyEvents().Take(ONLINE_LOBBY_LAUNCHING)) Print("launched");
        if (CNetworkClock* clock = CNetworkClock::FindInstance()) {
            CEventQueue& events = clock->GetEventQueue();
            while (events.Take(NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED)) Print("connection_lost");
            while (events.Find(NET_EVENT_CLOCK_ERROR_VALUE, false)) {
                int value = -1;
                events.GetData(NET_EVENT_CLOCK_ERROR_VALUE, &value, sizeof value);
                events.Take(NET_EVENT_CLOCK_ERROR_VALUE);
                Print("clock_error", "\"data\":" + std::to_string(value));
            }
        }
        const int error = online::LobbyListener().GetLastError();
        // Only changes are printed. A return to 0 is remembered silently, so 5, 0, 5 prints the
        // error twice.
        if (error != m_lastError) {
            m_lastError = error;
            if (error != 0) Print("lobby_error", "\"data\":" + std::to_string(error));
        }
        // Prints both ways, into the race phase and back out of it; the initial false prints
        // nothing.
        if (online::IsAllReady() != m_bRace) {
            m_bRace = online::IsAllReady();
            Print("phase", std::string("\"race\":") + (m_bRace ? "true" : "false"));
        }
        if (m_bRace && m_session->GetOwnPeerId() != m_lastId) {
            m_lastId = m_session->GetOwnPeerId();
            Print("own_id", "\"data\":" + std::to_string(m_lastId));
        }
        for (const tMemberInfo& m : Members()) {
            // A new name starts with an empty entry, so a member is first printed when its
            // parameter is non-empty.
            std::string& seen = m_parameters[m.name];
            if (seen == m.userParameter) continue;
            seen = m.userParameter;
            Print("member", "\"name\":" + NetPeerQuoted(m.name) + ",\"param\":" + NetPeerQuoted(m.userParameter));
        }
    }

    OnlinePeerOptions m_options;
    COnlineSession* m_session = nullptr;
    bool m_bLoginSent = false;
    bool m_bFailed = false;
    // Shared by "host", "list" and "join:". Only one step runs at a time, and each must clear it
    // before finishing, or the next would skip its own request.
    bool m_bRequested = false;
    bool m_bRace = false;
    int m_lastError = 0;
    int m_lastId = -1;
    int64_t m_lastWaitPrint = 0;
    std::map<std::string, std::string> m_parameters;
};

} // namespace

// Empty caFile or home leaves the existing setting alone.
void PrepareOnlinePeer(const OnlinePeerOptions& options) {
    if (!options.caFile.empty()) sConfiguration.SetCAFileFullPath(options.caFile.c_str());
    if (!options.home.empty()) {
        platform::device::setDocumentsPath(options.home);
        // The prefix gets its own slash: a home of "/tmp/a" becomes "/tmp/a/".
        XPlayerSetSavePathPrefix(options.home + "/");
    }
    XPlayerSetDebugSink([](const std::string&) {});
    online::SetConfigurationHost(options.configUrl);
    online::VersionText() = "1.0";
}

int RunOnlinePeer(const std::vector<std::string>& script, const OnlinePeerOptions& options, int64_t start) {
    // Set before anything prints, since every printed time and "@" step is measured from it.
    g_start = start;
    PrepareOnlinePeer(options);
    OnlinePeer peer(options);
    return peer.Run(script);
}
