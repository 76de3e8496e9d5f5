/*
 * Simulates a lobby with rooms on a single thread that does all the socket work. Loop polls the
 * listening socket and the clients; Read cuts the incoming bytes into frames, Handle changes
 * clients and rooms and queues answers through Send, and Flush writes them on a later pass once
 * they are due. Tests act from other threads only by setting or reading state under m_lock, so a
 * drop, silence or delay takes effect when the loop next looks. The private helpers that touch
 * clients and rooms do not lock: Loop holds m_lock around them, except for Accept, which takes it
 * itself.
 */
#include "online_support/LobbyRoomServer.h"
#include "online_support/ServerSetup.h"

#include "online_support/LobbyTestServer.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace online_test {

namespace {

using LS = LobbyTestServer;

constexpr int32_t kErrorFull = 16398;
constexpr int32_t kErrorNotFound = 16399;

// Steady time, so a change of the system clock cannot hold back or hurry queued bytes.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads the fields of a request; every read past the end fails.
struct Fields {
    // Only a reference, so the request's bytes must outlive the reader.
    const std::string& bytes;
    size_t at = 0;
    // Once false it stays false, and later reads give 0 or an empty text. A request cut short is
    // therefore handled with those values for its missing fields.
    bool ok = true;
    // Reads n bytes, high byte first: 01 02 gives 1 * 256 + 2 = 258. The result has room for four
    // bytes.
    uint32_t Big(int n) {
        if (!ok || at + size_t(n) > bytes.size()) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | uint8_t(bytes[at++]);
        return v;
    }
    std::string Text() {
        const size_t n = Big(2);
        if (!ok || at + n > bytes.size()) {
            ok = false;
            return {};
        }
        std::string out = bytes.substr(at, n);
        at += n;
        return out;
    }
    // The parameters of a query: a count, then index, type, 16-bit length and text each.
    std::map<int, std::string> Query() {
        std::map<int, std::string> out;
        // A request may end before its query; that gives no parameters and does not count as a
        // failed read.
        if (at >= bytes.size()) return out;
        const int count = int(Big(1));
        for (int i = 0; i < count && ok; ++i) {
            const int index = int(Big(1));
            // The type byte is skipped, as the values are kept as text.
            Big(1);
            out[index] = Text();
        }
        return out;
    }
};

}  // namespace

struct LobbyRoomServer::Client {
    int fd = -1;
    SSL* ssl = nullptr;
    std::string input;
    std::string name;
    std::string userParameter;
    uint8_t status = 0;
    // 0 means no room; ids start at 1, so FindRoom(0) finds nothing.
    int32_t room = 0;
    std::string host;
    // Bytes due at a time, in order.
    std::vector<std::pair<int64_t, std::string>> out;
    bool closed = false;
};

struct LobbyRoomServer::Room {
    int32_t id = 0;
    std::string name;
    int maxPlayers = 6;
    std::string description;
    std::map<int, std::string> parameters;
    // In order of joining; the first one is the owner. The pointers stay valid because client
    // records remain in m_clients until the server is destroyed, even after their sockets are
    // closed.
    std::vector<Client*> members;
    // A launched room refuses joins and no longer shows up in room lists.
    bool launched = false;
};

LobbyRoomServer::LobbyRoomServer(const std::string& certFile, const std::string& keyFile) {
    m_context = ServerTlsContext(certFile, keyFile);
    m_listen = ListenOnLoopback(16, m_port);
    // Started last, since Loop uses the context and the listening socket at once.
    m_thread = std::thread([this] { Loop(); });
}

// With the thread joined nothing else uses the clients, so they are freed without the lock. A
// descriptor of -1 marks a client whose socket Loop has already closed.
LobbyRoomServer::~LobbyRoomServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    for (auto& client : m_clients) {
        if (client->ssl) SSL_free(client->ssl);
        if (client->fd >= 0) ::close(client->fd);
    }
    ::close(m_listen);
    if (m_context) SSL_CTX_free(m_context);
}

void LobbyRoomServer::Drop(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Only noted here, because the loop's thread may be using the socket. Loop carries it out on
    // its next pass, so Members can still show the client for a moment, and a name that no open
    // client has is forgotten.
    m_drops.push_back(name);
}

void LobbyRoomServer::SetSilent(bool silent) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Checked when an answer is queued, so those already waiting still go out.
    m_silent = silent;
}

void LobbyRoomServer::SetDelay(int ms) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_delayMs = ms;
}

std::vector<std::string> LobbyRoomServer::Members(int32_t roomId) const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> out;
    auto it = m_rooms.find(roomId);
    if (it != m_rooms.end())
        for (const Client* c : it->second.members) out.push_back(c->name);
    return out;
}

size_t LobbyRoomServer::Count(uint32_t type) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_counts.find(type);
    return it == m_counts.end() ? 0 : it->second;
}

LobbyRoomServer::Room* LobbyRoomServer::FindRoom(int32_t id) {
    auto it = m_rooms.find(id);
    return it == m_rooms.end() ? nullptr : &it->second;
}

LobbyRoomServer::Client* LobbyRoomServer::FindClient(const std::string& name) {
    // Closed clients are passed over, so a client that logs in again under the same name is the
    // one found.
    for (auto& c : m_clients)
        if (!c->closed && c->name == name) return c.get();
    return nullptr;
}

// The layout of one member, shared by the join notice (17) and the member list (16) so that the
// two agree.
std::string LobbyRoomServer::MemberFields(const Client& client) const {
    return LS::Bytes16(client.name) + LS::Bytes16("") + LS::Byte(client.status) + LS::Bytes16(client.userParameter);
}

void LobbyRoomServer::Send(Client& client, uint32_t type, const std::string& fields) {
    if (m_silent || client.closed) return;
    client.out.push_back({NowMs() + m_delayMs, LS::Frame(type, fields)});
}

void LobbyRoomServer::Flush(Client& client) {
    const int64_t now = NowMs();
    // Looks only at the front, which keeps the order even if the delay shrinks: an answer queued
    // with no delay still waits behind one due in 500 ms.
    while (!client.out.empty() && client.out.front().first <= now && !client.closed) {
        const std::string bytes = client.out.front().second;
        client.out.erase(client.out.begin());
        size_t at = 0;
        // A write may take only part of the bytes, so the rest is sent from where it stopped.
        while (at < bytes.size()) {
            const long sent = client.ssl ? SSL_write(client.ssl, bytes.data() + at, int(bytes.size() - at))
                                         : long(::send(client.fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL));
            if (sent <= 0) {
                client.closed = true;
                break;
            }
            at += size_t(sent);
        }
    }
}

// Does nothing more than clear the room id when the client is in no room.
void LobbyRoomServer::LeaveRoom(Client& client, bool announce) {
    Room* room = FindRoom(client.room);
    client.room = 0;
    if (!room) return;
    auto& members = room->members;
    members.erase(std::remove(members.begin(), members.end(), &client), members.end());
    if (members.empty()) {
        m_rooms.erase(room->id);
        // The erase has destroyed the room, and with it the list that members refers to.
        return;
    }
    // The first member left owns the room.
    if (announce)
        for (Client* other : members) Send(*other, 21, LS::Bytes16(members.front()->name) + LS::Bytes16(client.name));
}

// Leaves the socket open; Loop closes it at the end of the pass, when its poll results are no
// longer needed.
void LobbyRoomServer::Remove(Client& client, bool announce) {
    LeaveRoom(client, announce);
    client.closed = true;
}

void LobbyRoomServer::Handle(Client& client, uint32_t type, const std::string& body) {
    // Counted before anything else, so silent mode and unknown types count too.
    ++m_counts[type];
    Fields in{body};
    const std::string ok = LS::Int(0);
    switch (type) {
    case 1: Send(client, 2, LS::Int(1)); break;
    case 3: Send(client, 4, ""); Remove(client, true); break;
    case 5: {
        in.Big(4);
        client.name = in.Text();
        Send(client, 6, ok);
        break;
    }
    case 9: Send(client, 10, ok); break;
    case 11: {
        Room room;
        room.id = m_nextRoom++;
        in.Text();
        in.Big(1);
        in.Big(1);
        // Taken as a signed 16-bit number: FF FF becomes -1, and a room with that limit refuses
        // joins as full.
        room.maxPlayers = int(int16_t(in.Big(2)));
        room.description = in.Text();
        client.userParameter = in.Text();
        room.parameters = in.Query();
        // A room carries its creator's name and keeps it when ownership passes on.
        room.name = client.name;
        // Leaves the old room first, so the client is not listed in two rooms.
        LeaveRoom(client, true);
        // The member must be added before the room is copied into the map.
        room.members.push_back(&client);
        client.room = room.id;
        m_rooms[room.id] = room;
        Send(client, 12, ok + LS::Int(room.id));
        break;
    }
    case 15: {
        const int32_t id = int32_t(in.Big(4));
        in.Big(1);
        // Read before the checks but stored only when the join succeeds, so a refused client keeps
        // its old parameter.
        const std::string parameter = in.Text();
        Room* room = FindRoom(id);
        if (!room || room->launched) {
            Send(client, 16, LS::Int(kErrorNotFound));
            break;
        }
        // With a limit of 2, the second client gets in (1 < 2) and the third is refused (2 >= 2).
        if (int(room->members.size()) >= room->maxPlayers) {
            Send(client, 16, LS::Int(kErrorFull));
            break;
        }
        LeaveRoom(client, true);
        client.userParameter = parameter;
        // Told before the newcomer is added, so it gets no notice about itself. Its own answer
        // lists the full room instead: when C joins A and B, the count is 3 and the members are A,
        // B, C.
        for (Client* other : room->members) Send(*other, 17, MemberFields(client));
        room->members.push_back(&client);
        client.room = id;
        std::string list = ok + LS::Int(int32_t(room->members.size()));
        for (const Client* m : room->members) list += MemberFields(*m);
        Send(client, 16, list);
        break;
    }
    case 19: LeaveRoom(client, true); Send(client, 20, ok); break;
    case 24: {
        const std::string name = in.Text();
        Room* room = FindRoom(client.room);
        Client* kicked = FindClient(name);
        // Only the owner may kick, and only someone in the same room. The null checks come first
        // because the later ones use both pointers.
        if (!room || !kicked || kicked->room != room->id || room->members.front() != &client) {
            Send(client, 25, LS::Int(kErrorNotFound));
            break;
        }
        // Sent while the kicked client is still a member, so it hears of it too.
        for (Client* m : room->members) Send(*m, 32, LS::Bytes16(client.name) + LS::Bytes16(name));
        auto& members = room->members;
        members.erase(std::remove(members.begin(), members.end(), kicked), members.end());
        kicked->room = 0;
        Send(client, 25, ok);
        break;
    }
    case 33: {
        const std::string text = in.Text();
        Room* room = FindRoom(client.room);
        if (room) {
            room->description = text;
            // Merges: indexes named in the request are replaced, and the others keep their values.
            for (const auto& [index, value] : in.Query()) room->parameters[index] = value;
        }
        Send(client, 34, ok);
        break;
    }
    case 36: {
        client.userParameter = in.Text();
        if (Room* room = FindRoom(client.room))
            for (Client* m : room->members)
                if (m != &client)
                    Send(*m, 38, LS::Bytes16(client.name) + LS::Bytes16("") + LS::Bytes16(client.userParameter));
        Send(client, 37, ok);
        break;
    }
    case 39: client.status = uint8_t(in.Big(1)); Send(client, 40, ok); break;
    case 42: {
        Room* room = FindRoom(client.room);
        if (!room || room->members.front() != &client) {
            Send(client, 43, LS::Int(kErrorNotFound));
            break;
        }
        room->launched = true;
        Send(client, 43, ok);
        // The count check keeps operator[] from adding an empty parameter 1.
        const std::string ports = room->parameters.count(1) ? room->parameters[1] : std::string();
        // atoi stops at the space, so "6112 6113" gives tcp 6112 here and udp 6113 below. Without
        // a space udp is 0, and without the parameter both are.
        const int tcp = std::atoi(ports.c_str());
        const size_t space = ports.find(' ');
        const int udp = space == std::string::npos ? 0 : std::atoi(ports.c_str() + space + 1);
        for (Client* m : room->members) {
            if (m == &client) continue;
            Send(*m, 44, "");
            // The casts keep a port's 16 bits: 40000 is passed as -25536, which has the same bit
            // pattern.
            Send(*m, 50, LS::Bytes16(client.host) + LS::Short(int16_t(tcp)) + LS::Short(int16_t(udp)) + LS::Int(0));
        }
        break;
    }
    case 96:
    case 97: {
        std::string name;
        // Request 97 asks for rooms of one name, after fields that are skipped; 96 asks for all
        // that are not launched.
        if (type == 97) {
            in.Big(4);
            in.Big(1);
            in.Big(4);
            name = in.Text();
        }
        // Collected apart from the answer, because the count has to stand in front of the rooms.
        std::string rooms;
        int32_t count = 0;
        for (const auto& [id, room] : m_rooms) {
            if (room.launched || (type == 97 && room.name != name)) continue;
            ++count;
            rooms += LS::Int(id) + LS::Bytes16(room.name) + LS::Bytes16("") + std::string(4, '\0') +
                     LS::Int(int32_t(room.members.size())) + LS::Int(room.maxPlayers) + LS::Bytes16(room.description);
        }
        Send(client, type == 96 ? 97 : 98, ok + LS::Int(count) + rooms);
        break;
    }
    // Unknown types get no answer.
    default: break;
    }
}

// One read may bring several frames or part of one, so input keeps the unfinished rest for the
// next call.
void LobbyRoomServer::Read(Client& client) {
    char block[4096];
    long got = client.ssl ? SSL_read(client.ssl, block, sizeof block) : long(::recv(client.fd, block, sizeof block, 0));
    if (got <= 0) {
        Remove(client, true);
        return;
    }
    client.input.append(block, size_t(got));
    while (client.input.size() >= 2) {
        // The length does not include its own two bytes: 00 0A announces 10, so the frame is
        // complete at 12 bytes.
        const size_t length = (size_t(uint8_t(client.input[0])) << 8) | uint8_t(client.input[1]);
        if (client.input.size() < 2 + length) break;
        const std::string body = client.input.substr(2, length);
        client.input.erase(0, 2 + length);
        // Too short to hold the two bytes passed over here and the four of the type. It is already
        // out of input, so the loop moves on to the next frame.
        if (body.size() < 6) continue;
        const uint32_t type = (uint32_t(uint8_t(body[2])) << 24) | (uint32_t(uint8_t(body[3])) << 16) |
                              (uint32_t(uint8_t(body[4])) << 8) | uint8_t(body[5]);
        Handle(client, type, body.substr(6));
    }
}

void LobbyRoomServer::Accept() {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (fd < 0) return;
    auto client = std::make_unique<Client>();
    client->fd = fd;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    client->host = text;
    if (m_context) {
        client->ssl = SSL_new(m_context);
        SSL_set_fd(client->ssl, fd);
        // The handshake runs before the lock is taken, so tests calling the server need not wait
        // for it. A client that fails it is never added.
        if (SSL_accept(client->ssl) != 1) {
            SSL_free(client->ssl);
            ::close(fd);
            return;
        }
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_clients.push_back(std::move(client));
}

void LobbyRoomServer::Loop() {
    while (!m_stop) {
        // The listening socket has index 0, so polled[i] belongs to fds[i + 1]; the two lists must
        // grow together.
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        std::vector<Client*> polled;
        bool buffered = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (const std::string& name : m_drops)
                if (Client* c = FindClient(name)) Remove(*c, true);
            m_drops.clear();
            for (auto& c : m_clients) {
                Flush(*c);
                if (c->closed) continue;
                fds.push_back({c->fd, POLLIN, 0});
                polled.push_back(c.get());
                // Bytes already decrypted do not wake poll, so its timeout drops to 0 while some
                // are waiting. Otherwise 2 ms bounds how late drops, due answers and the stop are
                // noticed.
                buffered |= c->ssl && SSL_pending(c->ssl) > 0;
            }
        }
        ::poll(fds.data(), nfds_t(fds.size()), buffered ? 0 : 2);
        // May grow m_clients, but polled holds the clients' own addresses, which do not move. The
        // new client is first polled on the next pass.
        if (fds[0].revents & POLLIN) Accept();
        std::lock_guard<std::mutex> guard(m_lock);
        for (size_t i = 0; i < polled.size(); ++i) {
            Client& c = *polled[i];
            if (c.closed) continue;
            if ((fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) || (c.ssl && SSL_pending(c.ssl) > 0)) Read(c);
        }
        // Closed clients go once nothing refers to them.
        for (auto& c : m_clients)
            if (c->closed && c->fd >= 0) {
                if (c->ssl) {
                    SSL_free(c->ssl);
                    c->ssl = nullptr;
                }
                ::close(c->fd);
                c->fd = -1;
            }
    }
}

}  // namespace online_test
