// The lobby client against the loopback lobby server: the session from hello to launch, the
// refusals, the time-outs on the replaced clock, connection loss, the request fields on the wire,
// the game parameters from "oconf.bar", and a hostile server.
#include "LobbyTestSupport.h"

#include "BaseLib/Configuration.h"
#include "online_support/TestCertificateAuthority.h"

#include <thread>

namespace xplayer_test {
namespace {

using online_test::LobbyTestServer;
using LS = LobbyTestServer;

// A ping whose socket never opens: Start fails and the result stays -1.
class ClosedPingSocket : public PingSocket {
public:
    bool Open() override { return false; }
    bool Resolve(const std::string&, std::string&) override { return false; }
    int32_t SendTo(const uint8_t*, int32_t, const std::string&) override { return -1; }
    int32_t Poll() override { return -1; }
    int32_t Receive(uint8_t*, int32_t, int32_t*, std::string*) override { return -1; }
    uint16_t ReplyIdentifier(uint16_t sent) const override { return sent; }
};

// Hosts for which a ping was made, in order. It is a global because the factory is a plain
// function pointer and cannot carry a fixture; the fixture's constructor empties it.
std::vector<std::string> g_pingHosts;

// Notes the host and returns a real ping object on a socket that refuses to open, so the lobby's
// ping code runs without touching the network.
std::unique_ptr<KVXPlayerPing> MakeClosedPing(const std::string& host) {
    g_pingHosts.push_back(host);
    return std::make_unique<KVXPlayerPing>(host.c_str(), 0, std::make_unique<ClosedPingSocket>());
}

// The ping factory and the TLS demand are process-wide settings, so the constructor sets them and
// the destructor restores them for later tests. A client moves forward only when Update is called,
// hence the pumping helpers. Tests make their clients as locals, which therefore end before the
// server and the listener they point to.
class LobbyClientTest : public PlayerFixture {
protected:
    LobbyClientTest() {
        g_pingHosts.clear();
        KVXPlayerMPLobby::SetPingFactory(&MakeClosedPing);
        // The loopback server here is plain TCP; TlsLobbyTest runs the TLS path.
        KVXPlayerMPLobby::SetRequireTls(false);
    }
    ~LobbyClientTest() override {
        KVXPlayerMPLobby::SetPingFactory(nullptr);
        KVXPlayerMPLobby::SetRequireTls(true);
    }

    std::unique_ptr<KVXPlayerMPLobby> MakeClient() {
        return std::make_unique<KVXPlayerMPLobby>(&listener, server.Address().c_str());
    }
    // Updates until the listener heard the event (real time, generous).
    bool PumpUntil(KVXPlayerMPLobby& client, const std::string& name, int32_t code = INT32_MIN) {
        // An event heard earlier satisfies the wait as well, so a test that waits for a second
        // event of the same name and code has to clear the listener's events first.
        return online_test::WaitUntil([&] {
            client.Update();
            return listener.Has(name, code);
        });
    }
    // Updates for a while (for "nothing happens").
    void PumpFor(KVXPlayerMPLobby& client, int ms) {
        // Real time passes here but the replaced clock stands still, so no time-out can fall due
        // during the wait.
        for (int i = 0; i < ms; ++i) {
            client.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A failed ASSERT leaves only this helper; the test that called it runs on. The login state is
    // 1 after the hello and 2 after the login.
    void Connect(KVXPlayerMPLobby& client) {
        client.mpSendEstablishConnection();
        ASSERT_TRUE(PumpUntil(client, "connected"));
        ASSERT_EQ(client.GetLoginState(), 1);
    }
    void Login(KVXPlayerMPLobby& client) {
        Connect(client);
        // The 5 is the length of "racer". On the wire the length travels with the name, so the
        // message is 42, the counted name and the final 1.
        client.mpSendLobbyLogin(42, "racer", 5, 1);
        ASSERT_TRUE(PumpUntil(client, "logged-in"));
        ASSERT_EQ(client.GetLoginState(), 2);
    }
    // The fields of the last message of the type the server received.
    std::string LastFields(uint32_t type) {
        // The loop runs to the end so that the newest message wins. With no such message the
        // result is empty, just as for a message without fields; where that matters, wait for the
        // type first.
        std::string fields;
        for (const auto& m : server.Received())
            if (m.type == type) fields = m.fields;
        return fields;
    }
    bool WaitForType(uint32_t type) {
        // This polls the server without calling Update, so it suits only requests that have
        // already left the client.
        return online_test::WaitUntil([&] {
            for (const auto& m : server.Received())
                if (m.type == type) return true;
            return false;
        });
    }

    ScratchFolder folder;
    LobbyTestServer server;
    RecordingLobbyListener listener;
};

TEST_F(LobbyClientTest, SessionFromHelloToLaunch) {
    auto client = MakeClient();
    EXPECT_EQ(client->GetHost(), "127.0.0.1");
    EXPECT_EQ(client->GetPort(), server.Port());
    Login(*client);
    EXPECT_EQ(LastFields(5), LS::Int(42) + LS::Bytes16("racer") + LS::Byte(1));
    // The ping was started toward the lobby host on the hello.
    EXPECT_EQ(g_pingHosts, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(client->GetPingResult(), -1);

    // Two parameters of types 7 and 9. Only the second one, index 1, gets a value.
    CLobbyParameterAndQuery parameters(2, {7, 9});
    parameters.SetParameter(1, "ab");
    client->mpSendCreateLobby("room", 4, 8, 300, "one", 3, nullptr, 0, &parameters);
    ASSERT_TRUE(PumpUntil(*client, "created", 7));
    // The parameter bytes read: 1 value set, index 1, type 9, length 0x0002, then "ab". Index 0
    // has no value and is left out. The literal is split before "ab" because the hex escape would
    // otherwise swallow those letters, and the explicit 7 keeps the zero byte.
    EXPECT_EQ(LastFields(11), LS::Bytes16("room") + LS::Byte(4) + LS::Byte(8) + LS::Short(300) + LS::Bytes16("one") +
                                  LS::Short(0) + std::string("\x01\x01\x09\x00\x02" "ab", 7));
    EXPECT_TRUE(client->IsInLobby());
    EXPECT_TRUE(client->IsLobbyHost());

    client->mpSendJoinLobby(7, 2, "pw", 2);
    ASSERT_TRUE(PumpUntil(*client, "joined", 1));
    EXPECT_EQ(LastFields(15), LS::Int(7) + LS::Byte(2) + LS::Bytes16("pw"));
    ASSERT_EQ(listener.members.size(), 1u);
    EXPECT_EQ(listener.members[0].name, "host");
    EXPECT_EQ(listener.members[0].detail, "detail");
    EXPECT_EQ(listener.members[0].status, 1);
    EXPECT_EQ(listener.members[0].parameters, "p");
    // Creating the lobby had made this client its host; joining one takes that away again.
    EXPECT_FALSE(client->IsLobbyHost());

    client->mpSendSetUserParameter("car=3", 5);
    // The code of a "done" event is the type of the reply, one above the request: 36 gives 37, 33
    // gives 34 and 39 gives 40.
    ASSERT_TRUE(PumpUntil(*client, "done", 37));
    EXPECT_EQ(LastFields(36), LS::Bytes16("car=3"));
    client->mpSendSetGameParameter("laps", 4, &parameters);
    ASSERT_TRUE(PumpUntil(*client, "done", 34));
    EXPECT_EQ(LastFields(33), LS::Bytes16("laps") + std::string("\x01\x01\x09\x00\x02" "ab", 7));
    client->mpSendSetPlayerStatus(3);
    ASSERT_TRUE(PumpUntil(*client, "done", 40));
    EXPECT_EQ(LastFields(39), LS::Byte(3));

    client->mpSendLaunchLobbyGame();
    ASSERT_TRUE(PumpUntil(*client, "launched"));
    EXPECT_TRUE(client->IsGameLaunched());
    EXPECT_EQ(client->GetRequestStatus(), KVXPlayerMPLobby::kStatusIdle);
    EXPECT_FALSE(client->IsWaiting());

    server.Inject(LS::Frame(50, LS::Bytes16("10.0.0.5") + LS::Short(5000) + LS::Short(5001) + LS::Int(9)));
    ASSERT_TRUE(PumpUntil(*client, "notification", 50));
    EXPECT_EQ(listener.events.back().text, "10.0.0.5:5000/5001");
    EXPECT_EQ(client->GetLastError(), 0);
}

TEST_F(LobbyClientTest, RequestsBeforeLoginAreRefused) {
    auto client = MakeClient();
    Connect(*client);
    // Counted after the hello, so that any growth would be the refused request.
    size_t before = server.Received().size();
    client->mpSendJoinLobby(1, 0, "x", 1);
    // The refusal is reported inside the call itself; no Update has run in between.
    EXPECT_TRUE(listener.Has("error", 50));
    EXPECT_EQ(client->GetLastError(), 50);
    EXPECT_EQ(client->GetRequestStatus(), KVXPlayerMPLobby::kStatusIdle);
    // Gives a request that slipped out time to reach the server before the counts are compared.
    PumpFor(*client, 20);
    EXPECT_EQ(server.Received().size(), before);
}

TEST_F(LobbyClientTest, ReplyForAnotherRequestIsDropped) {
    auto client = MakeClient();
    Login(*client);
    // The server still records the leave request but does not answer it, which keeps the request
    // pending.
    server.SetSilent(19);
    client->mpSendLeaveLobby();
    ASSERT_TRUE(WaitForType(19));
    size_t heard = listener.events.size();
    // A well-formed reply to a join (15 is answered by 16) while the client waits for 20. It must
    // raise no event and must not end the pending leave, whose status 3 stays.
    server.Inject(LS::Frame(16, LS::Int(0) + LS::Int(0)));
    PumpFor(*client, 50);
    EXPECT_EQ(listener.events.size(), heard);
    EXPECT_EQ(client->GetRequestStatus(), 3);
    EXPECT_TRUE(client->IsWaiting());
    // The leave's own reply still ends it.
    server.Inject(LS::Frame(20, LS::Int(0)));
    ASSERT_TRUE(PumpUntil(*client, "left"));
    EXPECT_EQ(client->GetRequestStatus(), KVXPlayerMPLobby::kStatusIdle);
}

TEST_F(LobbyClientTest, LoginRefusedByTheServer) {
    // Replaces the server's answer to the login: type 6 as usual, but with a result other than 0
    // and a text.
    server.SetReply(5, 6, LS::Int(16399) + LS::Bytes16("banned"));
    auto client = MakeClient();
    Connect(*client);
    client->mpSendLobbyLogin(42, "racer", 5, 1);
    ASSERT_TRUE(PumpUntil(*client, "server-error", 16399));
    EXPECT_FALSE(listener.Has("logged-in"));
    EXPECT_EQ(client->GetLoginState(), 2);
    EXPECT_EQ(client->GetLastError(), 16399);
    // The error text is the whole body.
    std::string body = std::string("\x01\x02", 2) + LS::Int(6) + LS::Int(16399) + LS::Bytes16("banned");
    ASSERT_NE(client->GetErrorText(), nullptr);
    // The body contains zero bytes, so it is compared by length; reading it as a C string would
    // stop early.
    EXPECT_EQ(std::string(client->GetErrorText(), body.size()), body);
}

TEST_F(LobbyClientTest, ReplyTimeOuts) {
    struct Case {
        bool login;
        int32_t code;
    };
    // A missing reply has two codes: 41 while the hello is unanswered and 16434 once the player is
    // logged in.
    for (Case c : {Case{false, 41}, Case{true, 16434}}) {
        SCOPED_TRACE(c.code);
        listener.events.clear();
        auto client = MakeClient();
        if (c.login) {
            Login(*client);
            // Silenced only after the login, so that just the list request stays unanswered.
            server.SetSilent(96);
            client->mpSendGetLobbyListWithGameParam(0, 0, 15, nullptr, 0);
            ASSERT_TRUE(WaitForType(96));
        } else {
            server.SetSilent(1);
            // Both cases share one server and its record keeps growing, so arrival is judged by
            // growth and not by a fixed count.
            size_t before = server.Received().size();
            client->mpSendEstablishConnection();
            // The hello goes out only once the connect is through, and that takes updates;
            // WaitForType would not make them.
            ASSERT_TRUE(online_test::WaitUntil([&] {
                client->Update();
                return server.Received().size() > before;
            }));
            ASSERT_TRUE(client->IsWaiting());
        }
        // At exactly 18,000 ms the request is still in time. One millisecond more is too late, and
        // then a single Update reports it and closes the connection.
        clock.advanceMs(18000);
        PumpFor(*client, 20);
        EXPECT_FALSE(listener.Has("error"));
        clock.advanceMs(1);
        client->Update();
        EXPECT_TRUE(listener.Has("error", c.code));
        EXPECT_EQ(client->GetLastError(), c.code);
        EXPECT_EQ(client->GetLoginState(), 0);
        EXPECT_EQ(client->GetRequestStatus(), KVXPlayerMPLobby::kStatusIdle);
        EXPECT_FALSE(client->GetConnection()->IsOpen());
        // Lifts the silence; otherwise the next case would never get past its hello.
        server.ResetReplies();
    }
}

TEST_F(LobbyClientTest, LostConnectionReportsOnEveryUpdate) {
    auto client = MakeClient();
    Login(*client);
    server.CloseClient();
    ASSERT_TRUE(PumpUntil(*client, "error", -2));
    EXPECT_EQ(client->GetLoginState(), 0);
    size_t errors = 0;
    // The wait above ended at the first error. Three more updates add one error each, which makes
    // the 4 expected below.
    for (int i = 0; i < 3; ++i) client->Update();
    for (const auto& e : listener.events) errors += e.name == "error" && e.code == -2;
    EXPECT_EQ(errors, 4u);
    // A new connect starts over.
    listener.events.clear();
    Connect(*client);
    EXPECT_EQ(server.Accepted(), 2u);
}

TEST_F(LobbyClientTest, ConnectWhileConnectedDoesNotReconnect) {
    auto client = MakeClient();
    Connect(*client);
    ConnectionLobby* connection = client->GetConnection();
    // Leaves the list empty so that only the second call's events are counted.
    listener.events.clear();
    client->mpSendEstablishConnection();
    // The event comes from within the call, without an Update, and the connection object and the
    // server's accept count stay as they were.
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].name, "connected");
    EXPECT_EQ(client->GetConnection(), connection);
    EXPECT_EQ(server.Accepted(), 1u);
}

TEST_F(LobbyClientTest, RefusedConnectReportsConnectionError) {
    uint16_t port;
    {
        // Exists only to yield a port on which nobody listens once the block has ended.
        LobbyTestServer gone;
        port = gone.Port();
    }
    std::string address = "socket://127.0.0.1:" + std::to_string(port);
    KVXPlayerMPLobby client(&listener, address.c_str());
    client.mpSendEstablishConnection();
    ASSERT_TRUE(PumpUntil(client, "error", -2));
    EXPECT_EQ(client.GetConnectionStep(), Connection::kStepFailed);
    // Without a port every connect fails.
    KVXPlayerMPLobby noPort(&listener, "socket://127.0.0.1");
    EXPECT_EQ(noPort.GetPort(), 0);
    listener.events.clear();
    noPort.mpSendEstablishConnection();
    ASSERT_TRUE(PumpUntil(noPort, "error", -2));
}

TEST_F(LobbyClientTest, ListQueryFields) {
    auto client = MakeClient();
    Login(*client);
    struct Case {
        const char* name;
        int32_t start, count;
        bool withParameters;
        std::string query;
    };
    CLobbyParameterAndQuery empty(3, {1, 2, 3});
    CLobbyParameterAndQuery one(3, {1, 2, 3});
    // Index 2 has type 3, so its bytes are 1 value set, index 2, type 3, length 0x0001 and "z".
    one.SetParameter(2, "z");
    const Case cases[] = {
        {"count 0 and start -5", -5, 0, false, LS::Byte(0)},
        {"all parameters empty: no query bytes", 3, 15, true, ""},
        {"one parameter", 0, 15, true, std::string("\x01\x02\x03\x00\x01z", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.events.clear();
        // An empty expected query in a row that passes parameters means the object without values.
        // The difference shows on the wire: a null pointer writes a single 0 byte, an object
        // without values writes nothing at all.
        const CLobbyParameterAndQuery* parameters = c.withParameters ? (c.query.empty() ? &empty : &one) : nullptr;
        client->mpSendGetLobbyListWithGameParam(11, c.start, c.count, parameters, 6);
        ASSERT_TRUE(PumpUntil(*client, "list", 0));
        // The client corrects the numbers before it sends them: a count of 0 goes out as 1 and a
        // start of -5 as 0.
        EXPECT_EQ(LastFields(96), LS::Int(11) + LS::Byte(static_cast<uint8_t>(c.count == 0 ? 1 : c.count)) +
                                      LS::Int(c.start < 0 ? 0 : c.start) + c.query + LS::Byte(6));
    }
    // A create without parameters writes one 0 byte; with empty ones nothing.
    client->mpSendCreateLobby("r", 0, 0, 0, nullptr, 0, nullptr, 0, nullptr);
    ASSERT_TRUE(PumpUntil(*client, "created"));
    // The four zero bytes are two single bytes and one short, all 0; the two shorts after them are
    // empty texts, and the last byte stands for the null parameters.
    EXPECT_EQ(LastFields(11), LS::Bytes16("r") + std::string(4, '\0') + LS::Short(0) + LS::Short(0) + LS::Byte(0));
    listener.events.clear();
    client->mpSendCreateLobby("r", 0, 0, 0, nullptr, 0, nullptr, 0, &empty);
    ASSERT_TRUE(PumpUntil(*client, "created"));
    EXPECT_EQ(LastFields(11), LS::Bytes16("r") + std::string(4, '\0') + LS::Short(0) + LS::Short(0));
}

TEST_F(LobbyClientTest, OtherRequestsOnTheWire) {
    auto client = MakeClient();
    Login(*client);
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*send)(KVXPlayerMPLobby&);
        uint32_t type;
        std::string fields;
        std::string event;
        int32_t code;
    };
    // A find is answered with result 0 and one lobby, whose id is 12, name "found" and game
    // parameters "gp"; the checks at the end of the test look for these three.
    server.SetReply(52, 53, LS::Int(0) + LS::Int(1) + LS::Int(12) + LS::Bytes16("found") + LS::Bytes16("d") +
                                std::string("\x01\x02\x03\x04", 4) + LS::Int(5) + LS::Int(6) + LS::Bytes16("gp"));
    // In the last row the names follow the 0 byte of the null parameters: first their count, 2,
    // then each name with its length.
    const Case cases[] = {
        {"kick", [](KVXPlayerMPLobby& c) { c.mpSendKickOut("bob"); }, 24, LS::Bytes16("bob"), "kicked", INT32_MIN},
        {"find", [](KVXPlayerMPLobby& c) { c.mpSendFindLobbyByName("found"); }, 52,
         LS::Int(0) + LS::Byte(0) + LS::Int(0) + LS::Bytes16("found"), "list", 1},
        {"get for name", [](KVXPlayerMPLobby& c) { c.mpSendGetLobbyForName("x"); }, 97,
         LS::Int(0) + LS::Byte(0) + LS::Int(0) + LS::Bytes16("x"), "list", 0},
        {"create with game center names",
         [](KVXPlayerMPLobby& c) { c.mpSendCreateLobbyWithGameCenter("g", 1, 2, 3, "a", 1, "b", 1, nullptr, {"p1", "p2"}); },
         11, LS::Bytes16("g") + LS::Byte(1) + LS::Byte(2) + LS::Short(3) + LS::Bytes16("a") + LS::Bytes16("b") + LS::Byte(0) +
                 LS::Byte(2) + LS::Bytes16("p1") + LS::Bytes16("p2"),
         "created", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.events.clear();
        c.send(*client);
        ASSERT_TRUE(PumpUntil(*client, c.event, c.code));
        EXPECT_EQ(LastFields(c.type), c.fields);
    }
    // The listener keeps the latest list only: the empty answer to "get for name" replaced the
    // lobby that "find" had brought.
    ASSERT_EQ(listener.lobbies.size(), 0u);
    client->mpSendFindLobbyByName("found");
    // Drops the events of the loop, or the "list" event heard there would end the wait below
    // before this reply has arrived.
    listener.events.clear();
    ASSERT_TRUE(PumpUntil(*client, "list", 1));
    ASSERT_EQ(listener.lobbies.size(), 1u);
    EXPECT_EQ(listener.lobbies[0].id, 12);
    EXPECT_EQ(listener.lobbies[0].name, "found");
    EXPECT_EQ(listener.lobbies[0].gameParameters, "gp");
}

TEST_F(LobbyClientTest, GameCenterLoginAndLogout) {
    auto client = MakeClient();
    Connect(*client);
    client->mpSendLobbyLoginWithGameCenter(42, "gc", 2, 1, 1, "gc", "NON");
    ASSERT_TRUE(PumpUntil(*client, "logged-in"));
    // The first three fields match the plain login; a further byte and two counted texts follow
    // them.
    EXPECT_EQ(LastFields(5), LS::Int(42) + LS::Bytes16("gc") + LS::Byte(1) + LS::Byte(1) + LS::Bytes16("gc") + LS::Bytes16("NON"));
    client->mpSendLogout();
    ASSERT_TRUE(PumpUntil(*client, "disconnected"));
    EXPECT_EQ(client->GetLoginState(), 0);
    // The connection object is gone after a logout. A lost connection behaves differently and
    // reports an error on every Update.
    EXPECT_EQ(client->GetConnection(), nullptr);
    // After the logout nothing more is reported.
    size_t heard = listener.events.size();
    PumpFor(*client, 10);
    EXPECT_EQ(listener.events.size(), heard);
}

TEST_F(LobbyClientTest, KeepAliveAfterQuietSends) {
    auto client = MakeClient();
    Login(*client);
    size_t before = server.Received().size();
    // At exactly 10,000 ms of quiet nothing is sent yet; the next millisecond makes the following
    // Update send a message of type 9.
    clock.advanceMs(10000);
    PumpFor(*client, 20);
    EXPECT_EQ(server.Received().size(), before);
    clock.advanceMs(1);
    client->Update();
    ASSERT_TRUE(WaitForType(9));
    // An absent message would give an empty string too; the wait above rules that out.
    EXPECT_EQ(LastFields(9), "");
    PumpFor(*client, 20);
    EXPECT_FALSE(listener.Has("error"));
}

TEST_F(LobbyClientTest, NotificationsAndLobbyState) {
    auto client = MakeClient();
    Login(*client);
    // Each type occurs once in the list, so an earlier notification cannot satisfy a later wait
    // and the events need no clearing.
    for (uint32_t type : {17u, 18u, 21u, 32u, 35u, 38u, 41u, 47u, 80u, 44u}) {
        server.Inject(LS::Frame(type, ""));
        ASSERT_TRUE(PumpUntil(*client, "notification", static_cast<int32_t>(type)));
    }
    // This client never asked for a launch; the server's messages alone brought it into that
    // state.
    EXPECT_TRUE(client->IsGameLaunched());
}

TEST_F(LobbyClientTest, GameParametersFromTheConstants) {
    // The file has to be written before the object is made, because the constructor reads it. It
    // mixes both line endings, starts with a key the parameters do not use and lists four types
    // for a count of 3.
    folder.Write("oconf.bar", "QZN: 42\r\nGAME_PARAM_COUNT:3\nGAME_PARAM_TYPE:1|2|3|4\n");
    CLobbyParameterAndQuery parameters;
    ASSERT_EQ(parameters.GetCount(), 3);
    EXPECT_EQ(parameters.GetType(0), 1);
    EXPECT_EQ(parameters.GetType(1), 2);
    EXPECT_EQ(parameters.GetType(2), 3);
    // The fourth type lies beyond the count, so index 3 answers 0 and not 4.
    EXPECT_EQ(parameters.GetType(3), 0);

    // The count of 12 is cut to 10, so the valid indices are 0 to 9. Only two types are given.
    folder.Write("oconf.bar", "GAME_PARAM_COUNT:12\nGAME_PARAM_TYPE:0|7\n");
    CLobbyParameterAndQuery seven;
    EXPECT_EQ(seven.GetCount(), 10);
    seven.SetParameter(1, "ab");
    // One parameter is stored as its index, its type, a two-byte length with the high byte first,
    // and the text.
    EXPECT_EQ(seven.GetBuffer(1), (std::vector<uint8_t>{0x01, 0x07, 0x00, 0x02, 0x61, 0x62}));
    // Index 10 is the first one out of range. Neither this call nor the null text below changes
    // anything: the query still starts with 1, the number of values set.
    seven.SetParameter(10, "out of range");
    seven.SetParameter(0, nullptr);
    EXPECT_EQ(seven.BuildQuery(), (std::vector<uint8_t>{0x01, 0x01, 0x07, 0x00, 0x02, 0x61, 0x62}));
    // An empty text counts as a value, unlike a null one: index 3 is written with its own type 9
    // and length 0, and the leading count becomes 2.
    seven.SetParameterWithType(3, 9, "");
    EXPECT_EQ(seven.BuildQuery(), (std::vector<uint8_t>{0x02, 0x01, 0x07, 0x00, 0x02, 0x61, 0x62, 0x03, 0x09, 0, 0}));

    // Without the file the count is 0 and the query is empty; it is reported in the debug log
    // only.
    std::remove((folder.path + "/oconf.bar").c_str());
    CLobbyParameterAndQuery none;
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_TRUE(none.BuildQuery().empty());
    EXPECT_TRUE(debug.Has("[CLobbyParameterAndQuery] not found \n"));
}

TEST_F(LobbyClientTest, AddressFromTheConstantsWhenNoneIsGiven) {
    // The path after the port is not part of the host or the port. An address passed to the
    // constructor wins over this one, as the second client shows while the file is still there.
    folder.Write("oconf.bar", "XPlayMPURL: socket://lobby.example:7777/extra\n");
    KVXPlayerMPLobby fromFile(&listener, nullptr);
    EXPECT_EQ(fromFile.GetHost(), "lobby.example");
    EXPECT_EQ(fromFile.GetPort(), 7777);
    KVXPlayerMPLobby given(&listener, "socket://10.1.2.3:81");
    EXPECT_EQ(given.GetHost(), "10.1.2.3");
    EXPECT_EQ(given.GetPort(), 81);
}

TEST_F(LobbyClientTest, HostileServer) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string event;
        int32_t code;
    };
    // Lists that announce more entries than the body holds still end their request, with code -1.
    // The last two rows break the framing itself and lead to -2.
    const Case cases[] = {
        {"login reply without its result", LS::Frame(6, ""), "error", 40},
        {"member count far beyond the data", LS::Frame(16, LS::Int(0) + LS::Int(100000) + LS::Bytes16("a")), "joined", -1},
        {"lobby count far beyond the data", LS::Frame(97, LS::Int(0) + LS::Int(0x7fffffff)), "list", -1},
        {"member name longer than the body", LS::Frame(16, LS::Int(0) + LS::Int(1) + LS::Short(3000) + "ab"), "joined", -1},
        {"body shorter than its header", LS::Short(1) + "x", "error", -2},
        {"garbage framing", std::string("\xff\xff\x00\x01", 4), "error", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.events.clear();
        auto client = MakeClient();
        Login(*client);
        // The reply the injected bytes answer is pending.
        server.SetSilent(15);
        server.SetSilent(96);
        server.SetSilent(36);
        // All four types are silenced after Login; had 5 been silent earlier, the client would
        // never have logged in.
        server.SetSilent(5);
        // A reply counts only for the request that is pending, so each row first sends the one its
        // bytes answer: 15 for "joined", 96 for "list" and 5 for code 40. The framing rows need
        // just some request under way.
        if (c.event == "joined") client->mpSendJoinLobby(1, 0, nullptr, 0);
        else if (c.event == "list") client->mpSendGetLobbyListWithGameParam(0, 0, 1, nullptr, 0);
        else if (c.code == 40) client->mpSendLobbyLogin(1, "x", 1, 0);
        else client->mpSendSetUserParameter("x", 1);
        server.Inject(c.bytes);
        // For the framing rows the server also hangs up, so the client need not wait for the rest
        // of a message that never comes.
        if (c.code == -2) server.CloseClient();
        ASSERT_TRUE(PumpUntil(*client, c.event, c.code));
        // The server is shared by the rows; the next login needs its answer again.
        server.ResetReplies();
    }
}

TEST_F(LobbyClientTest, PlainAddressRefusedWhenTlsIsRequired) {
    // Overrides the fixture's constructor, which allows plain addresses; the destructor sets it
    // back to true in any case.
    KVXPlayerMPLobby::SetRequireTls(true);
    auto client = MakeClient();
    EXPECT_FALSE(client->IsSecure());
    client->mpSendEstablishConnection();
    // Reported inside the call, before a connection object is even made.
    ASSERT_TRUE(listener.Has("error", -2));
    EXPECT_TRUE(debug.Has("the lobby address must be tls://"));
    EXPECT_EQ(client->GetConnection(), nullptr);
    // Leaves time for a stray connect to show up in the accept count.
    PumpFor(*client, 20);
    EXPECT_EQ(server.Accepted(), 0u);
}

// The fixture's own plain server is still created, but these tests talk to a TLS server of their
// own, with a certificate from an authority that is made once for the suite. SetUp runs after the
// constructor, so its TLS demand replaces the constructor's permission for plain addresses.
class TlsLobbyTest : public LobbyClientTest {
protected:
    static void SetUpTestSuite() { authority = std::make_unique<online_test::TestCertificateAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }
    void SetUp() override {
        sConfiguration.SetCAFileFullPath(authority->CaFile().c_str());
        KVXPlayerMPLobby::SetRequireTls(true);
    }
    void TearDown() override {
        // The authority's path is kept in the shared configuration and would otherwise reach later
        // tests.
        sConfiguration.SetCAFileFullPath(nullptr);
        LobbyClientTest::TearDown();
    }
    // Needs the authority, so it may be called only between the suite's set-up and its tear-down.
    static online_test::LobbyTestServerOptions Options() {
        return {authority->Server().certFile, authority->Server().keyFile};
    }
    static std::unique_ptr<online_test::TestCertificateAuthority> authority;
};
std::unique_ptr<online_test::TestCertificateAuthority> TlsLobbyTest::authority;

TEST_F(TlsLobbyTest, SessionOverVerifiedTls) {
    LobbyTestServer secure(Options());
    KVXPlayerMPLobby client(&listener, secure.Address().c_str());
    ASSERT_TRUE(client.IsSecure());
    client.mpSendEstablishConnection();
    ASSERT_TRUE(PumpUntil(client, "connected"));
    // The client's own IsSecure is already true before any connect; this asks the connection that
    // was really made.
    EXPECT_TRUE(client.GetConnection()->IsSecure());
    client.mpSendLobbyLogin(42, "racer", 5, 1);
    ASSERT_TRUE(PumpUntil(client, "logged-in"));
    client.mpSendJoinLobby(7, 2, nullptr, 0);
    ASSERT_TRUE(PumpUntil(client, "joined", 1));
    auto received = secure.Received();
    // Hello, login and join, in that order, so index 1 is the login; its fields are the same as
    // over plain TCP.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].fields, LS::Int(42) + LS::Bytes16("racer") + LS::Byte(1));
    client.mpSendLogout();
    ASSERT_TRUE(PumpUntil(client, "disconnected"));
}

TEST_F(TlsLobbyTest, UnverifiedServerIsNotConnected) {
    LobbyTestServer secure(Options());
    // Without the test authority the server's certificate is refused.
    sConfiguration.SetCAFileFullPath(nullptr);
    KVXPlayerMPLobby client(&listener, secure.Address().c_str());
    client.mpSendEstablishConnection();
    ASSERT_TRUE(PumpUntil(client, "error", -2));
    EXPECT_FALSE(listener.Has("connected"));
    // The client sends not even its hello to a server it could not verify.
    EXPECT_TRUE(secure.Received().empty());
}

}  // namespace
}  // namespace xplayer_test
