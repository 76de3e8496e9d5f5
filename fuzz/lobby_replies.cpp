// Lobby packets from a hostile server through the lobby client's reply handling. The input is a
// stream of records: one byte choosing the request to leave pending (or none), then a frame
// (16-bit big-endian length and body) decoded by the packet class. Each body is handed to the
// client as a received packet, and the listener reads the reply bodies as the multiplayer code
// does. Nothing may read past a packet or crash, whatever the bytes.
#include "Online/KVXPlayerMPLobby.h"
#include "Online/XPlayerUtils.h"

#include "../tests/online_support/QuietPing.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class ReadingListener : public KVXPlayerMPListener {
public:
    void OnError(int32_t) override {}
    void OnServerError(const char* text, int32_t) override { sink += text ? std::strlen(text) : 0; }
    void OnConnected() override {}
    void OnDisconnected() override {}
    void OnLoggedIn(DataPacket*) override {}
    void OnLobbyCreated(DataPacket* packet) override {
        int32_t id;
        packet->readInt(&id);
    }
    void OnLobbyList(DataPacket* packet) override {
        std::vector<lobby_reply::Lobby> lobbies;
        lobby_reply::ReadLobbyList(packet, lobbies);
        sink += lobbies.size();
    }
    void OnLobbyJoined(DataPacket* packet) override {
        std::vector<lobby_reply::Member> members;
        lobby_reply::ReadMemberList(packet, members);
        sink += members.size();
    }
    void OnLobbyLeft() override {}
    void OnKickOutDone() override {}
    void OnGameLaunched(DataPacket*) override {}
    void OnRequestDone(int32_t) override {}
    void OnNotification(DataPacket* packet, int32_t type) override {
        lobby_reply::Member member;
        lobby_reply::GameAddress address;
        std::string a, b;
        switch (type) {
        case 17: case 18: case 47: lobby_reply::ReadMember(packet, member); break;
        case 21: case 32: lobby_reply::ReadText16(packet, a) && lobby_reply::ReadText16(packet, b); break;
        case 50: lobby_reply::ReadGameAddress(packet, address); break;
        default: {
            char* text = nullptr;
            int32_t length = 0;
            packet->readString16(&text, &length);
            delete[] text;
        }
        }
    }
    void OnPredefinedRoomJoined(DataPacket*) override {}
    size_t sink = 0;
};

using online_test::QuietPing;

void Pend(KVXPlayerMPLobby& client, uint8_t choice, CLobbyParameterAndQuery& parameters) {
    switch (choice % 16) {
    case 1: client.mpSendLobbyLogin(1, "u", 1, 1); break;
    case 2: client.mpSendCreateLobby("r", 1, 2, 3, "a", 1, "b", 1, &parameters); break;
    case 3: client.mpSendJoinLobby(1, 0, "x", 1); break;
    case 4: client.mpSendLeaveLobby(); break;
    case 5: client.mpSendKickOut("m"); break;
    case 6: client.mpSendSetGameParameter("g", 1, &parameters); break;
    case 7: client.mpSendSetUserParameter("u", 1); break;
    case 8: client.mpSendSetPlayerStatus(3); break;
    case 9: client.mpSendLaunchLobbyGame(); break;
    case 10: client.mpSendFindLobbyByName("n"); break;
    case 11: client.mpSendGetLobbyListWithGameParam(0, 0, 15, nullptr, 0); break;
    case 12: client.mpSendGetLobbyForName("n"); break;
    case 13: client.mpSendLogout(); break;
    default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        XPlayerSetDebugSink([](const std::string&) {});
        KVXPlayerMPLobby::SetPingFactory(&QuietPing);
        return true;
    }();
    (void)quiet;
    ReadingListener listener;
    KVXPlayerMPLobby client(&listener, "tls://127.0.0.1:1");
    CLobbyParameterAndQuery parameters(2, {1, 2});
    parameters.SetParameter(0, "p");
    size_t at = 0;
    while (at < size) {
        uint8_t choice = data[at++];
        // A fresh connection object (never connected) to hand the packets to.
        if (!client.GetConnection()) client.mpSendEstablishConnection();
        Pend(client, choice, parameters);
        if (!client.GetConnection()) client.mpSendEstablishConnection();
        auto packet = std::make_unique<DataPacketLobby>();
        int32_t used = packet->deserialize(data + at, static_cast<int32_t>(size - at));
        if (used < 0) break;
        at += static_cast<size_t>(used);
        client.GetConnection()->addIncomingPacket(packet.release());
        client.HandleReply();
    }
    return 0;
}
