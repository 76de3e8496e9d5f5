// The loopback lobby server in room mode, for online play across processes: several clients at
// once (TLS with a certificate, else plain TCP), each logged in under its name, with real rooms.
// A create makes a room owned by its creator; a join adds the member (the others get 17) or is
// refused with 16399 (no such room) or 16398 (full); a leave or a drop tells the others 21 with
// the next owner; a kick tells everyone 32; user parameters reach the others as 38; a launch
// answers the owner 43, then sends the others 44 and 50 with the owner's connection address and
// the ports of its game parameter 1 ("tcp udp"). Tests drop clients, silence the server or delay
// its replies. Its encoding is its own: it does not use the client's packet classes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace online_test {

class LobbyRoomServer {
public:
    // With a certificate and key every connection runs TLS.
    LobbyRoomServer(const std::string& certFile = {}, const std::string& keyFile = {});
    ~LobbyRoomServer();
    LobbyRoomServer(const LobbyRoomServer&) = delete;
    LobbyRoomServer& operator=(const LobbyRoomServer&) = delete;

    uint16_t Port() const { return m_port; }
    // Closes the connection of the client logged in under the name (as if it went away).
    void Drop(const std::string& name);
    // A silent server reads but answers nothing.
    void SetSilent(bool silent);
    // Every reply and notification leaves this much later.
    void SetDelay(int ms);
    // Names of the members of the room with the id, in order; empty when there is none.
    std::vector<std::string> Members(int32_t roomId) const;
    // The number of requests of the type received.
    size_t Count(uint32_t type) const;

private:
    struct Client;
    struct Room;
    void Loop();
    void Accept();
    void Read(Client& client);
    void Handle(Client& client, uint32_t type, const std::string& fields);
    void Send(Client& client, uint32_t type, const std::string& fields);
    void Flush(Client& client);
    void Remove(Client& client, bool announce);
    void LeaveRoom(Client& client, bool announce);
    Room* FindRoom(int32_t id);
    Client* FindClient(const std::string& name);
    std::string MemberFields(const Client& client) const;

    SSL_CTX* m_context = nullptr;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<Client>> m_clients;
    std::map<int32_t, Room> m_rooms;
    int32_t m_nextRoom = 1;
    bool m_silent = false;
    int m_delayMs = 0;
    std::vector<std::string> m_drops;
    std::map<uint32_t, size_t> m_counts;
    std::thread m_thread;
};

}  // namespace online_test
