// The lobby connection against the loopback lobby server: connecting, the hello, framing limits,
// headers and bodies over any number of reads, the queues.
#include "Online/Connection.h"
#include "Online/KVXPlayerSocket.h"
#include "LobbyTestSupport.h"

#include <thread>

namespace xplayer_test {
namespace {

using online_test::LobbyTestServer;

// Each test talks to a real server on the loopback address and drives the client by polling.
// connectStep() is called until it returns 1, then receiveDataLen() moves bytes in from the socket
// and getIncomingPacket() hands over a finished packet. The client's own hello is the first
// message the server records, so tests that go through Connect() find their own messages from
// index 1.
class LobbyConnectionTest : public PlayerFixture {
protected:
    // Connects and takes the server's hello.
    std::unique_ptr<ConnectionLobby> Connect() {
        auto connection = std::make_unique<ConnectionLobby>("127.0.0.1", server.Port());
        // The step that completes the connection returns 1 and later steps return 0, so the wait
        // has to stop on that very call.
        EXPECT_TRUE(online_test::WaitUntil([&] { return connection->connectStep() == 1; }));
        EXPECT_TRUE(connection->IsOpen());
        // Taking the hello here means the next Receive() returns the packet the test itself
        // provoked. The checks are EXPECT because ASSERT macros need a function that returns void.
        std::unique_ptr<DataPacket> hello(Receive(*connection));
        EXPECT_NE(hello, nullptr);
        return connection;
    }
    // Receives until a packet is complete or the connection closes.
    DataPacket* Receive(ConnectionLobby& connection) {
        DataPacket* packet = nullptr;
        // The caller owns the result. It is null when the connection closed first or the wait ran
        // out, so tests that expect null also check IsOpen(). A packet finished in the same round
        // as a close is still returned.
        online_test::WaitUntil([&] {
            connection.receiveDataLen();
            packet = connection.getIncomingPacket();
            return packet != nullptr || !connection.IsOpen();
        });
        return packet;
    }
    // The body length goes out high byte first: 4096 gives 0x10 0x00 and 4097 gives 0x10 0x01. The
    // braces build a string of exactly two chars, so a zero byte is kept.
    static std::string Header(size_t length) {
        return std::string{static_cast<char>(length >> 8), static_cast<char>(length & 0xff)};
    }
    LobbyTestServer server;
};

TEST_F(LobbyConnectionTest, ConnectSendsTheHelloAndReceivesTheAnswer) {
    auto connection = std::make_unique<ConnectionLobby>("127.0.0.1", server.Port());
    // Constructing the connection does not start connecting; the first connectStep() does.
    EXPECT_EQ(connection->GetConnectStep(), Connection::kStepNone);
    ASSERT_TRUE(online_test::WaitUntil([&] { return connection->connectStep() == 1; }));
    EXPECT_EQ(connection->GetConnectStep(), Connection::kStepConnected);
    // The next steps do nothing more.
    EXPECT_EQ(connection->connectStep(), 0);
    // The server records messages on its own time, so the wait must succeed before element 0 is
    // read.
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_EQ(server.Received()[0].type, 1u);
    EXPECT_EQ(server.Received()[0].fields.size(), 4u);
    std::unique_ptr<DataPacket> hello(Receive(*connection));
    ASSERT_NE(hello, nullptr);
    // The two bytes ahead of the message type are stepped over, because readMessageType() reads
    // from the cursor.
    uint8_t b;
    hello->readByte(&b);
    hello->readByte(&b);
    EXPECT_EQ(hello->readMessageType(), 2);
}

TEST_F(LobbyConnectionTest, BodyLengthLimit) {
    struct Case {
        size_t length;
        bool accepted;
    };
    for (Case c : {Case{4096, true}, Case{4097, false}}) {
        SCOPED_TRACE(c.length);
        // The refused case closes its connection, so each case opens its own.
        auto connection = Connect();
        std::string body(c.length, 'x');
        // For 4097 just 10 body bytes follow the header. The refusal must therefore come from the
        // length alone, as a connection waiting for the body would still lack 4087 bytes.
        server.Inject(Header(c.length) + (c.accepted ? body : body.substr(0, 10)));
        std::unique_ptr<DataPacket> packet(Receive(*connection));
        if (c.accepted) {
            ASSERT_NE(packet, nullptr);
            EXPECT_EQ(packet->getSize(), 4096);
            EXPECT_TRUE(connection->IsOpen());
        } else {
            EXPECT_EQ(packet, nullptr);
            EXPECT_FALSE(connection->IsOpen());
            EXPECT_EQ(connection->GetSocket(), nullptr);
            EXPECT_TRUE(debug.Has("error,more than 2048 ONLINE_MAX_PACKET_SIZE"));
        }
    }
}

TEST_F(LobbyConnectionTest, HeaderAndBodyArriveInPieces) {
    auto connection = Connect();
    const std::string frame = LobbyTestServer::Frame(50, LobbyTestServer::Int(77));
    // The first header byte alone, read on its own.
    server.Inject(frame.substr(0, 1));
    // Nothing observable changes after half a header, so a fixed 50 rounds of at least 1 ms give
    // the byte time to arrive and be consumed. It must be kept until its partner comes.
    for (int i = 0; i < 50; ++i) {
        connection->receiveDataLen();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(connection->getIncomingPacket(), nullptr);
    // The second header byte, then the body in three pieces.
    server.Inject(frame.substr(1, 1));
    // These rounds let the length be completed before any body byte exists, so it has to be
    // remembered between calls.
    for (int i = 0; i < 50; ++i) {
        connection->receiveDataLen();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server.Inject(frame.substr(2, 3));
    server.Inject(frame.substr(5, 4));
    server.Inject(frame.substr(9));
    std::unique_ptr<DataPacket> packet(Receive(*connection));
    ASSERT_NE(packet, nullptr);
    // The packet holds the body without its two length bytes. Building the string from pointer and
    // size keeps the zero bytes inside it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet->getBuffer()), packet->getSize()), frame.substr(2));
}

TEST_F(LobbyConnectionTest, PeerCloseDisconnects) {
    auto connection = Connect();
    server.CloseClient();
    std::unique_ptr<DataPacket> packet(Receive(*connection));
    EXPECT_EQ(packet, nullptr);
    EXPECT_FALSE(connection->IsOpen());
}

// Counts its deletion.
class CountedPacket : public DataPacketLobby {
public:
    explicit CountedPacket(int* deleted) : deleted(deleted) {}
    // The counter is borrowed and must outlive the packet. The destructor overrides a virtual one,
    // so deleting through a base pointer is counted too.
    ~CountedPacket() override { ++*deleted; }
    int* deleted;
};

TEST_F(LobbyConnectionTest, PacketForAClosedConnectionIsDeleted) {
    int deleted = 0;
    ConnectionLobby never("127.0.0.1", server.Port());
    // addOutgoingPacket() takes ownership even when it cannot queue: the packet is gone by the
    // time the call returns, and the caller must not use it again.
    never.addOutgoingPacket(new CountedPacket(&deleted));
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(never.HasOutgoing());

    auto connection = Connect();
    connection->Disconnect();
    connection->addOutgoingPacket(new CountedPacket(&deleted));
    EXPECT_EQ(deleted, 2);
    // Only the hello arrived.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server.Received().size(), 1u);
}

TEST_F(LobbyConnectionTest, QueuedPacketsGoOutInOrder) {
    auto connection = Connect();
    for (uint32_t type : {60u, 61u, 62u}) connection->SendEmptyMessage(type);
    // Four messages are the hello plus the three sent here, which is why the checks start at index
    // 1.
    ASSERT_TRUE(server.WaitForMessages(4));
    auto received = server.Received();
    EXPECT_EQ(received[1].type, 60u);
    EXPECT_EQ(received[2].type, 61u);
    EXPECT_EQ(received[3].type, 62u);
    EXPECT_FALSE(connection->HasOutgoing());
}

TEST_F(LobbyConnectionTest, RefusedConnectFails) {
    // The inner scope destroys the server before its port is used, leaving a port where that
    // server no longer listens.
    uint16_t port;
    {
        LobbyTestServer gone;
        port = gone.Port();
    }
    ConnectionLobby connection("127.0.0.1", port);
    // A 1 from connectStep() reports success, so failure has to be read from GetConnectStep().
    EXPECT_TRUE(online_test::WaitUntil([&] {
        connection.connectStep();
        return connection.GetConnectStep() == Connection::kStepFailed;
    }));
    EXPECT_FALSE(connection.IsOpen());
    ConnectionLobby noPort("127.0.0.1", 0);
    // Port 0 fails on the first step, without any waiting.
    noPort.connectStep();
    EXPECT_EQ(noPort.GetConnectStep(), Connection::kStepFailed);
}

TEST_F(LobbyConnectionTest, BaseConnectionFramesWithOneByte) {
    using online_test::ServerStep;
    // The two greeting bodies ('s' 'w' and 's' 'r' with one random number), then a reply of 3
    // bytes sent in two pieces, then one empty body.
    online_test::LoopbackServer base({{ServerStep::Read(14), ServerStep::SendBytewise(std::string("\x03" "abc" "\x00", 5)),
                                       ServerStep::Read(3), ServerStep::StaySilent()}});
    Connection connection("127.0.0.1", base.Port());
    ASSERT_TRUE(online_test::WaitUntil([&] { return connection.connectStep() == 1; }));
    ASSERT_TRUE(online_test::WaitUntil([&] { return base.Received(0).size() >= 14; }));
    // Each greeting is 7 bytes: the length 6, two letters and a four-byte number. The numbers sit
    // at offsets 3 and 10 and must match.
    const std::string greeting = base.Received(0);
    EXPECT_EQ(greeting.substr(0, 3), std::string("\x06sw", 3));
    EXPECT_EQ(greeting.substr(7, 3), std::string("\x06sr", 3));
    EXPECT_EQ(greeting.substr(3, 4), greeting.substr(10, 4));
    EXPECT_TRUE(debug.Has("EstablishConnection random = "));

    std::vector<std::string> bodies;
    ASSERT_TRUE(online_test::WaitUntil([&] {
        connection.receiveDataLen();
        // One receive may complete several packets, so the queue is drained each round. Each
        // packet belongs to the caller and its bytes are copied before the delete.
        while (DataPacket* p = connection.getIncomingPacket()) {
            bodies.emplace_back(reinterpret_cast<const char*>(p->getBuffer()), p->getSize());
            delete p;
        }
        return bodies.size() >= 2;
    }));
    EXPECT_EQ(bodies[0], "abc");
    // A length of 0 still yields a packet, with an empty body, rather than null.
    EXPECT_EQ(bodies[1], "");
    // The close body.
    connection.CloseConnection();
    // The close adds 3 bytes to the 14 of the greetings: the length 2 and two letters.
    ASSERT_TRUE(online_test::WaitUntil([&] { return base.Received(0).size() >= 17; }));
    EXPECT_EQ(base.Received(0).substr(14), std::string("\x02sx", 3));
}

}  // namespace
}  // namespace xplayer_test
