// The socket base's state machine on a socket that touches no network.
#include "PlayerTestSupport.h"

#include <deque>

namespace {

using xplayer_test::PlayerFixture;

class Bytes : public KVXPlayerSocketObserver {
public:
    explicit Bytes(std::string data) : data(std::move(data)) {}
    const uint8_t* GetSendData() override { return reinterpret_cast<const uint8_t*>(data.data()); }
    int32_t GetSendLength() override { return static_cast<int32_t>(data.size()); }
    void OnReceive(const uint8_t* bytes, int32_t length) override {
        received.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    void SetResponseLength(int32_t length) override { lengths.push_back(length); }
    std::string data;
    std::vector<std::string> received;
    std::vector<int32_t> lengths;
};

// Resolves at once (unless told not to), connects on the first call, takes every byte offered
// and receives what its script holds (a negative entry fails the receive).
class ScriptedSocket : public KVXPlayerSocket {
public:
    ScriptedSocket(KVXPlayerSocketObserver* observer) : KVXPlayerSocket("service.test", 80, observer) {}
    int32_t GetLocalIPAddress(char*, size_t) override { return 0; }
    KVXPlayerHostEntryPtr GetHostByName(const char* name) override {
        ++lookups;
        if (!resolves || !name) return nullptr;
        auto entry = std::make_shared<KVXPlayerHostEntry>();
        entry->name = name;
        return entry;
    }
    int32_t GetHostName(char**) override { return 0; }
    int32_t CreateSocket() override {
        m_socket = 5;
        return 1;
    }
    int32_t GetLastError() override { return 99; }
    int32_t SetNonBlocking() override { return 1; }
    int32_t Connect() override { return 1; }
    int32_t ConnectByName(const char*, int32_t) override { return 1; }
    int32_t CloseSocket() override {
        if (m_socket != -1) ++closes;
        m_socket = -1;
        return 1;
    }
    int32_t Select(int32_t) override { return m_socket >= 0 ? 1 : -1; }
    int32_t Send(const void*, int32_t length) override {
        sends.push_back(length);
        return length;
    }
    int32_t Recv(void* buffer, int32_t capacity) override {
        if (script.empty()) return 0;
        std::string next = script.front();
        script.pop_front();
        if (next == "fail") return -1;
        int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(next.size()));
        std::memcpy(buffer, next.data(), static_cast<size_t>(n));
        return n;
    }
    bool IsSet() override { return true; }
    KVXPlayerSocket* Accept() override { return nullptr; }
    int32_t Bind(const char*, int32_t) override { return -1; }
    int32_t SendTo(const void*, int32_t, const char*, int32_t) override { return -1; }
    int32_t RecvFrom(void*, int32_t) override { return -1; }
    int32_t RecvFromUnkownIP(void*, int32_t, char**, int32_t*) override { return -1; }
    int32_t Listen(int32_t) override { return -1; }
    int32_t ConnectTo(const char*, int32_t) override { return 0; }
    int32_t CreateTCPSocket() override { return 0; }
    int32_t CreateUDPSocket() override { return 0; }
    int32_t CreateICMPSocket() override { return 0; }
    const char* GetLocalHostAddress() override { return nullptr; }
    int32_t GetLocalPort() override { return 0; }
    int32_t SetBroadcast() override { return -1; }
    int32_t SendBroadcast(const void*, int32_t, int32_t) override { return -1; }

    bool resolves = true;
    int lookups = 0;
    int closes = 0;
    std::vector<int32_t> sends;
    std::deque<std::string> script;
};

class SocketRunTest : public PlayerFixture {};

TEST_F(SocketRunTest, ALongRequestGoesOutInPiecesOf2048) {
    Bytes request(std::string(5000, 'r'));
    ScriptedSocket socket(&request);
    socket.Start();
    socket.Run();  // look up and create
    socket.Run();  // connect
    ASSERT_EQ(socket.GetState(), KVXPlayerSocket::kSending);
    std::vector<int32_t> percents;
    while (socket.GetState() == KVXPlayerSocket::kSending) {
        socket.Run();
        percents.push_back(socket.GetSendPercent());
    }
    EXPECT_EQ(socket.sends, (std::vector<int32_t>{2048, 2048, 904}));
    EXPECT_EQ(percents, (std::vector<int32_t>{40, 81, 100}));
    EXPECT_EQ(socket.GetState(), KVXPlayerSocket::kReceiving);
    EXPECT_TRUE(debug.Has("XSocket::Run(): Send successful. \n"));
}

TEST_F(SocketRunTest, CloseActsOnlyOnABusySocket) {
    Bytes request("GET");
    ScriptedSocket socket(&request);
    socket.script = {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};
    socket.Start();
    while (socket.IsBusy()) socket.Run();
    ASSERT_EQ(socket.GetState(), KVXPlayerSocket::kDone);
    ASSERT_EQ(request.received, (std::vector<std::string>{"ok"}));
    int closes = socket.closes;
    socket.Close();
    EXPECT_EQ(socket.GetState(), KVXPlayerSocket::kDone);
    EXPECT_EQ(socket.closes, closes);

    socket.Start();
    socket.Run();
    socket.Run();
    ASSERT_EQ(socket.GetState(), KVXPlayerSocket::kSending);
    ASSERT_EQ(socket.GetDescriptor(), 5);
    socket.Close();
    EXPECT_EQ(socket.GetState(), KVXPlayerSocket::kClosed);
    EXPECT_EQ(socket.GetDescriptor(), -1);
    EXPECT_EQ(socket.closes, closes + 1);
    debug.Clear();
    socket.Run();
    EXPECT_TRUE(debug.Has("KVXPlayerSocket::Run(): m_state is 8, quit Run()!!\n"));
}

TEST_F(SocketRunTest, ALookupThatKeepsFailingGivesUpAt10000Ms) {
    Bytes request("GET");
    ScriptedSocket socket(&request);
    socket.resolves = false;
    socket.Start();
    socket.Run();
    clock.advanceMs(9999);
    socket.Run();
    EXPECT_EQ(socket.GetState(), KVXPlayerSocket::kLookUp);
    clock.advanceMs(1);
    socket.Run();
    EXPECT_EQ(socket.GetState(), KVXPlayerSocket::kError);
    EXPECT_EQ(socket.lookups, 3);
    EXPECT_TRUE(debug.Has("XSocket::Run() err = 99 \n"));
}

TEST_F(SocketRunTest, AFailedReceiveEndsInErrorWithNoReply) {
    Bytes request("GET");
    ScriptedSocket socket(&request);
    socket.script = {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\npart", "fail"};
    socket.Start();
    while (socket.IsBusy()) socket.Run();
    EXPECT_TRUE(socket.HasError());
    EXPECT_TRUE(request.received.empty());
    EXPECT_EQ(request.lengths.back(), 0);
}

}  // namespace
