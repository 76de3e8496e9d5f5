// What the lobby tests share: a listener that records every callback in order (reading the reply
// bodies as the multiplayer code does), a folder for "oconf.bar", and pumping helpers.
#pragma once

#include "Online/KVXPlayerMPLobby.h"
#include "PlayerTestSupport.h"
#include "online_support/LobbyTestServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace xplayer_test {

class RecordingLobbyListener : public KVXPlayerMPListener {
public:
    struct Event {
        std::string name;
        int32_t code = 0;
        std::string text;
    };
    void OnError(int32_t code) override { events.push_back({"error", code}); }
    void OnServerError(const char* text, int32_t code) override {
        events.push_back({"server-error", code, text ? text : ""});
    }
    void OnConnected() override { events.push_back({"connected"}); }
    void OnDisconnected() override { events.push_back({"disconnected"}); }
    void OnLoggedIn(DataPacket*) override { events.push_back({"logged-in"}); }
    void OnLobbyCreated(DataPacket* packet) override {
        int32_t id = -1;
        bool read = packet->readInt(&id);
        events.push_back({"created", read ? id : -1});
    }
    void OnLobbyList(DataPacket* packet) override {
        lobbies.clear();
        bool read = lobby_reply::ReadLobbyList(packet, lobbies);
        events.push_back({"list", read ? static_cast<int32_t>(lobbies.size()) : -1});
    }
    void OnLobbyJoined(DataPacket* packet) override {
        bool read = lobby_reply::ReadMemberList(packet, members);
        events.push_back({"joined", read ? static_cast<int32_t>(members.size()) : -1});
    }
    void OnLobbyLeft() override { events.push_back({"left"}); }
    void OnKickOutDone() override { events.push_back({"kicked"}); }
    void OnGameLaunched(DataPacket*) override { events.push_back({"launched"}); }
    void OnRequestDone(int32_t type) override { events.push_back({"done", type}); }
    void OnNotification(DataPacket* packet, int32_t type) override {
        Event event{"notification", type};
        if (type == 50) {
            lobby_reply::GameAddress address;
            if (lobby_reply::ReadGameAddress(packet, address))
                event.text = address.host + ":" + std::to_string(address.portA) + "/" + std::to_string(address.portB);
        }
        events.push_back(event);
    }
    void OnPredefinedRoomJoined(DataPacket*) override { events.push_back({"predefined"}); }

    bool Has(const std::string& name, int32_t code = INT32_MIN) const {
        for (const auto& e : events)
            if (e.name == name && (code == INT32_MIN || e.code == code)) return true;
        return false;
    }
    std::vector<Event> events;
    std::vector<lobby_reply::Member> members;
    std::vector<lobby_reply::Lobby> lobbies;
};

// A folder of its own for "oconf.bar" and the saved configuration.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/qx-lobby-XXXXXX";
        path = mkdtemp(pattern);
        XPlayerSetSavePathPrefix(path + "/");
    }
    ~ScratchFolder() {
        XPlayerSetSavePathPrefix("");
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name, std::ios::binary) << text;
    }
    std::string path;
};

}  // namespace xplayer_test
