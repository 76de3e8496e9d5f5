// A headless multiplayer peer: runs the real network stack (transports, clock,
// LAN session, messages, player slots, sync points) with a role given by a small
// script, and prints one JSON line per event on standard output.
//
// Usage: qxnetpeer --port P [--max N] [--loss F] [--dup F] [--reorder F]
//                  [--delay MS] [--jitter MS] [--tcp-delay MS] [--seed S]
//                  [--bluetooth BROKER_PORT] SCRIPT...
// --bluetooth plays the Bluetooth session through the local peer broker on that port.
// Prints "started" (the discovery port and its own UDP port) once the stack runs.
// Script steps, run in order; "@MS" waits until that many ms since the start:
//   host | join | send:N (broadcast N numbered messages) | sync | leave | exit
//   wait:EVENT (until that event was printed: joined, synced, host)
//   burst:N (broadcast N messages stamped with the sending time, for latency)
// A join the session refuses prints "join_refused" (and "full" when it is full).
// With --online CONFIG_URL [--ca FILE] [--home DIR] the peer plays the online session (OnlinePeer.h).
// With --manager NAME the peer runs the game's network manager instead (ManagerPeer.h): a lobby
// player called NAME who races stand-in cars.
#include "net/CLanSession.h"
#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/CNetLinkConditioner.h"
#include "net/CNetPlayerSlotManager.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/CSyncPointManager.h"
#include "net/CTransportManager.h"
#include "net/NetEvents.h"
#include "net/CBluetoothController.h"
#include "net/NetServices.h"
#include "Online/XPlayerUtils.h"
#include "BaseLib/Log.h"

#include "ManagerPeer.h"
#include "OnlinePeer.h"
#include "PeerText.h"

#include <arpa/inet.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    uint16_t port = 0;
    int maxPlayers = 4;
    NetLinkSettings link;
    std::vector<std::string> script;
    std::string managerName;
    int brokerPort = 0; // Bluetooth play through the local peer broker on this port
    OnlinePeerOptions online; // online play when its configuration address is set
};

int64_t g_start = 0;

// The system-wide monotonic clock, the same in every process.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Print(const char* event, const std::string& fields = std::string()) {
    CNetSession* s = CNetSession::FindInstance();
    std::printf("{\"t\":%lld,\"event\":\"%s\",\"id\":%d,\"host\":%d%s%s}\n", (long long)(SteadyMs() - g_start), event,
                s ? s->GetOwnPeerId() : -1, s ? s->GetHostPeerId() : -1, fields.empty() ? "" : ",", fields.c_str());
    std::fflush(stdout);
}


// A number option's value, whole and within its range; false with the fault printed.
bool ReadNumber(const char* option, const char* text, double low, double high, bool whole, double& out) {
    char* end = nullptr;
    errno = 0;
    const double v = text ? std::strtod(text, &end) : 0;
    if (!text || end == text || *end != 0 || errno == ERANGE || !std::isfinite(v)) {
        std::fprintf(stderr, "qxnetpeer: %s needs a number, not \"%s\"\n", option, text ? text : "");
        return false;
    }
    if (v < low || v > high || (whole && v != std::floor(v))) {
        std::fprintf(stderr, "qxnetpeer: %s %s is out of range (%s%g to %g)\n", option, text, whole ? "a whole number, " : "",
                     low, high);
        return false;
    }
    out = v;
    return true;
}

// False with the fault printed (a usage line follows).
bool ParseOptions(int argc, char** argv, Options& o) {
    struct Numeric {
        const char* name;
        double low, high;
        bool whole;
    };
    static const Numeric kNumbers[] = {
        {"--port", 1, 65535, true},      {"--max", 1, 32, true},         {"--loss", 0, 1, false},
        {"--dup", 0, 1, false},          {"--reorder", 0, 1, false},     {"--delay", 0, 600000, true},
        {"--jitter", 0, 600000, true},   {"--tcp-delay", 0, 600000, true}, {"--seed", 0, 4294967295.0, true},
        {"--bluetooth", 1, 65535, true},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const Numeric* numeric = nullptr;
        for (const Numeric& n : kNumbers)
            if (a == n.name) numeric = &n;
        if (numeric) {
            double v = 0;
            if (i + 1 >= argc) {
                std::fprintf(stderr, "qxnetpeer: %s needs a value\n", a.c_str());
                return false;
            }
            if (!ReadNumber(numeric->name, argv[++i], numeric->low, numeric->high, numeric->whole, v)) return false;
            if (a == "--port") o.port = uint16_t(v);
            else if (a == "--max") o.maxPlayers = int(v);
            else if (a == "--loss") o.link.loss = v;
            else if (a == "--dup") o.link.duplicate = v;
            else if (a == "--reorder") o.link.reorder = v;
            else if (a == "--delay") o.link.delayMs = int(v);
            else if (a == "--jitter") o.link.jitterMs = int(v);
            else if (a == "--tcp-delay") o.link.tcpDelayMs = int(v);
            else if (a == "--seed") o.link.seed = uint32_t(v);
            else o.brokerPort = int(v);
            continue;
        }
        const bool text = a == "--manager" || a == "--online" || a == "--ca" || a == "--home";
        if (text && i + 1 >= argc) {
            std::fprintf(stderr, "qxnetpeer: %s needs a value\n", a.c_str());
            return false;
        }
        if (a == "--manager") o.managerName = argv[++i];
        else if (a == "--online") o.online.configUrl = argv[++i];
        else if (a == "--ca") o.online.caFile = argv[++i];
        else if (a == "--home") o.online.home = argv[++i];
        else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "qxnetpeer: unknown option %s\n", a.c_str());
            return false;
        } else o.script.push_back(a);
    }
    o.online.maxPlayers = o.maxPlayers;
    if (o.port == 0 && o.brokerPort == 0 && o.online.configUrl.empty()) {
        std::fprintf(stderr, "qxnetpeer: give --port, --bluetooth or --online\n");
        return false;
    }
    return true;
}

class Peer {
public:
    explicit Peer(const Options& o) : m_options(o) {}

    int Run() {
        CNetworkClock* clock = CNetworkClock::GetInstance();
        clock->Start();
        clock->SetNetworkGameActive(true);
        CNetSession* session = CNetSession::GetInstance();
        if (!session || session->Start(m_options.maxPlayers) != 0) {
            Print("error", "\"what\":\"no session\"");
            return 1;
        }
        CSyncPointManager::GetInstance().Register(CSyncPointManager::kGameStream);
        if (CTransportManager* transports = CTransportManager::GetInstance()) {
            const NetAddress local = transports->GetLocalAddress(NET_KIND_UDP);
            Print("started", "\"discovery\":" + std::to_string(m_options.port) +
                                 ",\"port\":" + std::to_string(local.GetPort(NET_KIND_UDP)));
        }
        size_t step = 0;
        while (step <= m_options.script.size()) {
            clock->PreUpdate();
            clock->Update();
            Observe(*session);
            clock->PostUpdate();
            if (m_bSyncing && CSyncPointManager::GetInstance().Sync(1, 0xFFFFFFFFu)) {
                m_bSyncing = false;
                m_printed.insert("synced");
                Print("synced");
            }
            if (step == m_options.script.size()) break;
            if (Perform(*session, m_options.script[step])) ++step;
            if (m_bFailed) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        Print("exit");
        CSyncPointManager::GetInstance().Unregister();
        CNetworkClock::Shutdown();
        return m_bFailed ? 1 : 0;
    }

private:
    // True when the step is done.
    bool Perform(CNetSession& session, const std::string& step) {
        if (step[0] == '@') return SteadyMs() - g_start >= std::atoll(step.c_str() + 1);
        if (step == "host") {
            CNetRoom room;
            if (session.Host(true, room) != 0) return false;
            Print("hosting");
            return true;
        }
        if (step == "join") {
            if (!m_bJoinStarted) {
                CNetRoomFilter filter;
                m_bJoinStarted = session.Join(filter) == 0;
                return false;
            }
            std::vector<NetFoundSessionInfo> found;
            session.GetFoundSessions(found);
            if (found.empty()) return false;
            // A refusal (session gone or full) is printed; the step is done either way.
            if (session.JoinFound(found.front().key) != 0) Print("join_refused");
            return true;
        }
        if (step.rfind("wait:", 0) == 0) return m_printed.count(step.substr(5)) != 0;
        if (step.rfind("send:", 0) == 0) {
            const int count = std::atoi(step.c_str() + 5);
            for (int i = 0; i < count; ++i) {
                auto* m = static_cast<MsgTotalTime*>(CMessage::CreateByName("MsgTotalTime", true));
                m->SetPeerId(session.GetOwnPeerId());
                m->SetTotalTimeMs(m_sent++);
                CMessageManager::GetInstance()->Broadcast(m);
            }
            Print("sent", "\"count\":" + std::to_string(count));
            return true;
        }
        if (step.rfind("burst:", 0) == 0) {
            const int count = std::atoi(step.c_str() + 6);
            for (int i = 0; i < count; ++i) {
                auto* m = static_cast<MsgCarState*>(CMessage::CreateByName("MsgCarState", true));
                m->SetOwnerId(session.GetOwnPeerId());
                m->SetIntValue(0, i);
                m->SetIntValue(1, int32_t(uint32_t(SteadyMs())));
                CMessageManager::GetInstance()->Broadcast(m);
            }
            Print("sent", "\"count\":" + std::to_string(count));
            return true;
        }
        if (step == "sync") {
            m_bSyncing = true;
            return true;
        }
        if (step == "leave") {
            session.LeaveSession();
            Print("left");
            return true;
        }
        if (step == "exit") return true;
        Print("error", NetPeerUnknownStep(step));
        m_bFailed = true;
        return true;
    }

    void Observe(CNetSession& session) {
        CEventQueue& game = CNetSession::GetGameEvents();
        struct Watch {
            int id;
            const char* name;
        };
        static const Watch watches[] = {
            {NET_GAME_LOCAL_SLOT_ACTIVE, "joined"}, {NET_GAME_HOST_CHANGED, "host"},
            {NET_GAME_SESSION_FULL, "full"},       {NET_GAME_PEER_JOINED, "peer_joined"},
            {NET_GAME_PEER_LEFT, "peer_left"},     {NET_GAME_FOUND_CHANGED, "found"},
            {NET_GAME_LEFT, "session_left"},
        };
        for (const Watch& w : watches) {
            while (game.Find(w.id, false)) {
                int data = -1;
                game.GetData(w.id, &data, sizeof(data));
                game.Take(w.id);
                if (w.id == NET_GAME_FOUND_CHANGED && m_printed.count("found")) continue;
                m_printed.insert(w.name);
                Print(w.name, "\"data\":" + std::to_string(data));
            }
        }
        if (CNetworkClock* clock = CNetworkClock::FindInstance()) {
            CEventQueue& events = clock->GetEventQueue();
            while (events.Find(NET_EVENT_CLOCK_ERROR_VALUE, false)) {
                int value = -1;
                events.GetData(NET_EVENT_CLOCK_ERROR_VALUE, &value, sizeof(value));
                events.Take(NET_EVENT_CLOCK_ERROR_VALUE);
                m_printed.insert("clock_error");
                Print("clock_error", "\"data\":" + std::to_string(value));
            }
        }
        if (session.GetOwnPeerId() != m_lastId || session.GetHostPeerId() != m_lastHost ||
            session.IsConnected() != m_bLastConnected) {
            m_lastId = session.GetOwnPeerId();
            m_lastHost = session.GetHostPeerId();
            m_bLastConnected = session.IsConnected();
            Print("state", std::string("\"connected\":") + (m_bLastConnected ? "true" : "false"));
        }
        if (!CMessageManager::IsActive()) return;
        while (CMessage* m = CMessageManager::GetInstance()->FindMessage("MsgCarState")) {
            auto* c = static_cast<MsgCarState*>(m);
            const uint32_t latency = uint32_t(SteadyMs()) - uint32_t(c->GetIntValue(1));
            Print("stamped", "\"from\":" + std::to_string(m->m_sender) + ",\"n\":" + std::to_string(c->GetIntValue(0)) +
                                 ",\"latency\":" + std::to_string(latency));
            m->m_bDone = true;
        }
        while (CMessage* m = CMessageManager::GetInstance()->FindMessage("MsgTotalTime")) {
            auto* t = static_cast<MsgTotalTime*>(m);
            Print("message", "\"from\":" + std::to_string(m->m_sender) + ",\"n\":" + std::to_string(t->GetTotalTimeMs()));
            m->m_bDone = true;
        }
        }

    Options m_options;
    bool m_bJoinStarted = false;
    bool m_bSyncing = false;
    bool m_bFailed = false;
    int m_sent = 0;
    int m_lastId = -1;
    int m_lastHost = -2;
    bool m_bLastConnected = false;
    std::set<std::string> m_printed;
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: qxnetpeer --port P [--max N] [--loss F] [--dup F] [--reorder F] [--delay MS] "
                             "[--jitter MS] [--tcp-delay MS] [--seed S] [--manager NAME] [--bluetooth BROKER_PORT] [--online URL --ca FILE --home DIR] SCRIPT...\n");
        return 2;
    }
    g_start = SteadyMs();
    // Standard output carries the events alone; the online client's diagnostics go with the others.
    XPlayerSetDebugSink([](const std::string& text) { std::fputs(text.c_str(), stderr); });
    KVBaseLib::Log::AddLogListener([](KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
        const auto& log = static_cast<KVBaseLib::LogEvent&>(e);
        std::fprintf(stderr, "%s %s\n", log.GetSender().c_str(), log.GetErrorMsg().c_str());
    });
    NetTransportSettings settings;
    settings.broadcastIpv4 = htonl(0x7FFFFFFFu);
    settings.discoveryPort = options.port;
    settings.advertisedIpv4 = htonl(0x7F000001u);
    CTransportManager::SetSettings(settings);
    CNetLinkConditioner::GetInstance().Configure(options.link);
    NetInstallSessionServices();
    if (options.brokerPort) CBluetoothController::SetBroker("127.0.0.1", options.brokerPort);
    if (!options.managerName.empty()) {
        // The manager plays online through the same servers as the online role.
        if (!options.online.configUrl.empty()) PrepareOnlinePeer(options.online);
        return RunManagerPeer(options.script, options.managerName, g_start);
    }
    if (!options.online.configUrl.empty()) return RunOnlinePeer(options.script, options.online, g_start);
    if (options.brokerPort) {
        CNetSession::SetMode(NET_SESSION_MODE_BLUETOOTH);
    } else {
        CNetSession::SetMode(NET_SESSION_MODE_LAN);
    }
    Peer peer(options);
    return peer.Run();
}
