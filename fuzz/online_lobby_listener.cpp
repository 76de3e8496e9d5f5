// Lobby replies and notifications from a hostile server, through the lobby client's packet reader
// into the online session's lobby listener: [records...], each [choice][16-bit big-endian length]
// [body]. The choice's low bits pick the request left pending (so the replies that answer one are
// taken), bit 0x80 turns the race phase on. Nothing may read past a packet or crash, the member
// list never passes 16 and every name stays within 31 characters.
#include "net/CNetSession.h"
#include "net/COnlineLobbyListener.h"
#include "net/COnlineMatchmaker.h"
#include "net/COnlineSession.h"

#include "Online/CIPhoneSocket.h"
#include "Online/KVXPlayerMPLobby.h"
#include "Online/KVXPlayerServerConfig.h"
#include "Online/XPlayerUtils.h"

#include "../tests/online_support/QuietPing.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using online_test::QuietPing;

// Names never reach a real resolver.
bool NoLookup(const char*, in_addr*) { return false; }

void Pend(KVXPlayerMPLobby& client, uint8_t choice) {
    switch (choice % 8) {
    case 1: client.mpSendLobbyLogin(1, "alice", 5, 1); break;
    case 2: client.mpSendJoinLobby(1, 3, "1 2 3 4 5 6 0 0", 15); break;
    case 3: client.mpSendGetLobbyListWithGameParam(0, 0, 15, nullptr, 1); break;
    case 4: client.mpSendLeaveLobby(); break;
    case 5: client.mpSendLaunchLobbyGame(); break;
    case 6: client.mpSendKickOut("bob"); break;
    default: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        XPlayerSetDebugSink([](const std::string&) {});
        KVXPlayerMPLobby::SetPingFactory(&QuietPing);
        CIPhoneSocket::SetResolver(&NoLookup);
        COnlineMatchmaker::Install();
        CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
        return true;
    }();
    (void)quiet;
    if (size > 65536) return 0;
    auto* session = new COnlineSession();
    CNetSession::SetInstance(session);
    online::LoginListener().OnRequestSuccess(107, "127.0.0.1:1", 11);
    KVXPlayerMPLobby* client = online::LobbyClient();
    online::LoginComponent()->SetUserName("alice");
    size_t at = 0;
    while (at < size) {
        const uint8_t choice = data[at++];
        online::SetAllReady((choice & 0x80) != 0);
        if (!client->GetConnection()) client->mpSendEstablishConnection();
        Pend(*client, choice);
        if (!client->GetConnection()) client->mpSendEstablishConnection();
        auto packet = std::make_unique<DataPacketLobby>();
        const int32_t used = packet->deserialize(data + at, static_cast<int32_t>(size - at));
        if (used < 0) break;
        at += static_cast<size_t>(used);
        client->GetConnection()->addIncomingPacket(packet.release());
        client->HandleReply();
        const COnlineLobbyListener& listener = online::LobbyListener();
        if (listener.GetMembers().size() > 16) std::abort();
        for (const tMemberInfo& m : listener.GetMembers())
            if (m.name.size() > COnlineLobbyListener::kMaxNameChars) std::abort();
        std::string name;
        session->GetPeerName(name, 0);
        session->GetPlayerCount();
    }
    CNetSession::SetInstance(nullptr);
    CNetSession::GetGameEvents().Clear();
    CNetSession::GetSessionEvents().Clear();
    online::LobbyEvents().Clear();
    CMatchmaker::DestroyInstance();
    return 0;
}
