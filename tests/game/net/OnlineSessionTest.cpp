// The online session against the real player-script and lobby servers on loopback (TLS with the
// test authority): the login road, the matchmaker's events, the lobby listener's replies and
// notifications, the session's answers in both phases, the owner's peer ids over real sockets and
// the login file.
#include "net/CNetConnectionManager.h"
#include "net/CNetStreamManager.h"
#include "net/COnlineLobbyListener.h"
#include "net/COnlineMatchmaker.h"
#include "net/COnlineSession.h"
#include "net/CTransportManager.h"
#include "net/NetChannels.h"
#include "net/NetEvents.h"
#include "net/NetHandshake.h"

#include "BaseLib/Configuration.h"
#include "Online/CIPhoneSocket.h"
#include "Online/KVXPlayerServerConfig.h"
#include "Online/KVXPlayerUser.h"
#include "Online/XPlayerConfig.h"
#include "Online/XPlayerUtils.h"
#include "online_support/LobbyTestServer.h"
#include "online_support/LoopbackServer.h"
#include "online_support/PlayerScriptServer.h"
#include "online_support/TestCertificateAuthority.h"
#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "KVLiveManager/PortalProfile.h"

#include "SessionTestSupport.h"

#include "online_support/QuietPing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <tuple>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace online_session_test {

using namespace nettest;
using namespace sessiontest;
using online_test::LobbyTestServer;
using online_test::PlayerRequest;
using online_test::PlayerScriptServer;
using LS = online_test::LobbyTestServer;

namespace {

using online_test::QuietPing;

// The body is captured by value, so the returned answer stays valid after the caller's string is
// gone. It ignores the request: each call with this letter and number gets the same text. Answers
// that depend on the request are written as lambdas in the tests, as for the password reminder.
PlayerScriptServer::Answer Reply(std::string body) {
    return [body](const PlayerRequest&) { return PlayerScriptServer::Body(body); };
}

// Lays out one member record as the lobby frames carry it: name, a filler string "d", one status
// byte, then the parameter string. Frames 16, 17, 18 and 47 are all fed with it, so a change of
// the order here changes what all those tests feed. A test that wants a truncated record builds
// the strings by hand instead.
std::string Member(const std::string& name, const std::string& parameter, uint8_t status = 0) {
    return LS::Bytes16(name) + LS::Bytes16("d") + LS::Byte(status) + LS::Bytes16(parameter);
}

// Builds one entry of a room list reply: id, name, a filler string, four single bytes, the member
// count, another number and finally the packed room as a length-prefixed string. Callers put the
// error code and the number of rooms in front themselves.
std::string Room(int32_t id, const std::string& name, const CNetRoom& room, int32_t members = 1) {
    uint8_t bytes[128] = {};
    const int n = room.ToBytes(bytes, sizeof bytes);
    // ToBytes can answer a negative count, and a direct cast to size_t would turn that into a huge
    // length. The check makes it an empty room string instead.
    return LS::Int(id) + LS::Bytes16(name) + LS::Bytes16("x") + LS::Byte(1) + LS::Byte(2) + LS::Byte(3) + LS::Byte(4) +
           LS::Int(members) + LS::Int(0) + LS::Bytes16(std::string(reinterpret_cast<char*>(bytes), size_t(n < 0 ? 0 : n)));
}

// Counts by taking, so the events are gone afterwards and a second call with the same id answers
// 0. Where an event must stay in the queue for a later check, the tests use Find with false
// instead.
int GameEventCount(int id) {
    int count = 0;
    while (CNetSession::GetGameEvents().Take(id)) ++count;
    return count;
}

// Opened in binary so the login file's bytes come back unchanged, zeros included. A missing file
// gives an empty string, not an error, so callers that depend on the content check its size or
// compare it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Sets up the process-wide state the online code reads (paths, configuration, clock, matchmaker
// and session) and undoes it after each test. A test usually calls StartLobby, StartServers and
// LogIn in that order: the login answers contain the lobby's port, and the login needs both script
// servers running. Pump then drives the session until a condition holds.
class OnlineFixture : public ::testing::Test {
protected:
    // The authority is made once for a suite and shared by its tests. A derived fixture is a suite
    // of its own, so it gets a new authority through these same two functions.
    static void SetUpTestSuite() { authority = std::make_unique<online_test::TestCertificateAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }

    // Settings come before the objects that use them: the folder, the constants file, the
    // certificate authority's file and the TLS rule first, then the clock, the managers and the
    // matchmaker, and the session last.
    void SetUp() override {
        // The sink holds a pointer to this fixture, so TearDown has to replace it before the
        // fixture goes away. Lines are joined without an added separator, and tests search the
        // whole text with find.
        XPlayerSetDebugSink([this](const std::string& line) { debug += line; });
        // mkdtemp writes the chosen name into its argument, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/qx-online-XXXXXX";
        folder = mkdtemp(pattern);
        platform::device::setDocumentsPath(folder);
        XPlayerSetSavePathPrefix(folder + "/");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before anything opens it. Its QZN number is seen again in the requests: the
        // configuration request reads "f|1|i|4242|v|1.0|", with the version text set further down.
        std::ofstream(folder + "/oconf.bar") << "QZN: 4242\nGAME_PARAM_COUNT: 2\nGAME_PARAM_TYPE: 1|1\n";
        KVXPlayerSereverConfig::ResetProcessState();
        XPlayerConfigClear();
        sConfiguration.SetCAFileFullPath(authority->CaFile().c_str());
        KVXPlayerMPLobby::SetPingFactory(&QuietPing);
        KVXPlayerMPLobby::SetRequireTls(true);
        // Network time stands still unless a test or Pump advances it, which makes resends and
        // waits depend on the number of steps and not on the speed of the machine. The fixture
        // keeps the pointer only to move the clock and does not delete it.
        clock = new FakeClock();
        CNetworkClock::SetInstance(clock);
        clock->Start();
        InstallRecordingManagers();
        CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
        COnlineMatchmaker::Install();
        online::VersionText() = "1.0";
        session = new COnlineSession();
        CNetSession::SetInstance(session);
    }
    // Takes things down from the users to what they use: the session layer, then the matchmaker
    // and the online objects, then the settings they read. The three servers are members of the
    // fixture, so they are still running here and stop only when they are replaced or the fixture
    // is destroyed.
    void TearDown() override {
        TearDownSessionLayer();
        CMatchmaker::DestroyInstance();
        CMatchmaker::SetFactory(nullptr);
        online::DestroyProcessObjects();
        online::LobbyEvents().Clear();
        online::SetConfigurationHost("");
        online::VersionText().clear();
        KVXPlayerSereverConfig::ResetProcessState();
        XPlayerConfigClear();
        KVXPlayerMPLobby::SetPingFactory(nullptr);
        sConfiguration.SetCAFileFullPath(nullptr);
        XPlayerSetSavePathPrefix("");
        platform::device::setDocumentsPath("");
        XPlayerSetDebugSink({});
        // A host lookup may still be running on its own after the sockets are gone. Waiting for
        // its end keeps it from reaching into the next test.
        EXPECT_TRUE(online_test::WaitUntil([] { return !CIPhoneSocket::IsLookupRunning(); }));
        // With an error code passed in, remove_all reports a failure there instead of throwing, so
        // a folder that cannot be deleted does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The configuration script (plain) and the service's scripts (TLS).
    void StartServers(std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer> service,
                      std::string configReply = {}) {
        // Two servers are started: the service's scripts over TLS with the test authority's
        // certificate, and a separate plain one that knows only the configuration request. Because
        // they are separate, a test can break the login script and the configuration still
        // arrives.
        online_test::HttpTestServerOptions tls;
        tls.tls = true;
        tls.certFile = authority->Server().certFile;
        tls.keyFile = authority->Server().keyFile;
        scripts = std::make_unique<PlayerScriptServer>(std::move(service), tls);
        if (configReply.empty())
            configReply = "f|1|r|s|XplayerURL|https://127.0.0.1:" + std::to_string(scripts->Port()) +
                          "/ope/xplayer.php|type|t|XPPHPVerNo|3|";
        config = std::make_unique<PlayerScriptServer>(
            std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer>{{{'f', 1}, Reply(configReply)}});
        // This overwrites the configuration host that any earlier line set. A test that wants no
        // host has to clear it after StartServers.
        online::SetConfigurationHost("http://127.0.0.1:" + std::to_string(config->Port()));
    }
    // Has to run before LoginAnswers, which reads the lobby's port through this pointer.
    void StartLobby() {
        lobby = std::make_unique<LobbyTestServer>(online_test::LobbyTestServerOptions{authority->Server().certFile,
                                                                                     authority->Server().keyFile});
    }
    // The service's usual answers; the lobby server at the loopback lobby.
    std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer> LoginAnswers(const std::string& user = "Alice") {
        // The user in answer 15 is the service's own spelling and can differ from what was typed:
        // LogIn types "alice" and the default here answers "Alice", which is the name the lobby
        // login then carries. Answer 61 is a friend list of no entries.
        return {{{'f', 15}, Reply("f|15|r|s|u|" + user + "|t|9|un|42|")},
                {{'f', 107}, Reply("f|107|r|s|127.0.0.1:" + std::to_string(lobby->Port()))},
                {{'f', 17}, Reply("f|17|r|s|")},
                {{'f', 61}, Reply("f|61|r|s|0|")}};
    }
    // One step moves the clocks by 1 ms, updates the session and only then asks the condition. The
    // condition can run many times, so one that takes events has to be true at the first event it
    // takes.
    bool Pump(const std::function<bool()>& done, int timeoutMs = 30000) {
        return online_test::WaitUntil(
            [&] {
                clock->Advance(1);
                if (manualClock) manualClock->advanceMs(1);
                session->Update();
                return done();
            },
            timeoutMs);
    }
    // Dereferences the installed matchmaker without a check, so it is usable from the Install call
    // in SetUp until TearDown destroys the instance.
    COnlineMatchmaker& Matchmaker() { return *COnlineMatchmaker::Find(); }
    // Passing false leaves the event in the queue, so a loop can wait for it and an EXPECT after
    // the loop still finds it.
    bool MatchmakerEvent(int id) { return Matchmaker().GetEventQueue().Find(id, false) != 0; }
    // Start, configuration, login and lobby login.
    void LogIn(const std::string& user = "alice") {
        // The ASSERT macros return from this helper only, not from the test that called it. If the
        // login fails, the test goes on and reports further failures, so the first one is the one
        // to read.
        ASSERT_EQ(session->Start(6), 0);
        // Start answers at once while the configuration is still on its way. The login is refused
        // until it has arrived, so both conditions are pumped for first.
        ASSERT_TRUE(Pump([&] { return session->AreComponentsCreated() && session->IsStarted(); }));
        ASSERT_EQ(Matchmaker().Login(user.c_str(), "secret", "x"), 1);
        ASSERT_TRUE(Pump([&] { return Matchmaker().IsLoggedIn(); }));
        // Drops the events the login itself raised, so a test that starts with LogIn sees only
        // those caused by its own steps.
        ClearEventSets();
    }
    // Counts what the lobby server has received since it was started, by message number. The list
    // is not emptied between steps, so tests compare with a running total: a second room list
    // request makes the count for 96 equal to 2.
    size_t LobbyMessages(uint32_t type) {
        size_t n = 0;
        for (const auto& m : lobby->Received()) n += m.type == type;
        return n;
    }

    static std::unique_ptr<online_test::TestCertificateAuthority> authority;
    std::string folder;
    // All debug lines since the fixture was built, unless a test clears it. Tests use it both
    // ways: to find an expected message and to prove that the password is absent.
    std::string debug;
    FakeClock* clock = nullptr;
    // The player client's clock, when a test replaces it; Pump moves it 1 ms a step.
    platform::clock::ManualTimeSource* manualClock = nullptr;
    // Not owned by the fixture. The tests that log in through the network manager get a new
    // session, so they set this pointer again from COnlineSession::Find() before using it or Pump.
    COnlineSession* session = nullptr;
    std::unique_ptr<PlayerScriptServer> scripts;
    std::unique_ptr<PlayerScriptServer> config;
    std::unique_ptr<LobbyTestServer> lobby;
};
std::unique_ptr<online_test::TestCertificateAuthority> OnlineFixture::authority;

// ---- the login road ----

TEST_F(OnlineFixture, TheLoginRoadsRequestsInOrder) {
    // The whole road is checked from the receiving side: what each server recorded, in which order
    // and with which fields, and then the state the listeners ended in.
    StartLobby();
    StartServers(LoginAnswers());
    EXPECT_EQ(Matchmaker().Login("alice", "secret", "x"), 0) << "before Start";
    EXPECT_EQ(scripts->RequestCount(), 0u);
    LogIn();
    // Configuration, login, lobby server; then hello and the lobby login over TLS.
    ASSERT_EQ(config->Requests().size(), 1u);
    EXPECT_EQ(config->Requests()[0].text, "f|1|i|4242|v|1.0|");
    const auto requests = scripts->Requests();
    // At least two, not exactly two: once the login is through, further requests such as the
    // friend list may already have arrived.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].number, 15);
    EXPECT_EQ(requests[0].Value("u"), "alice");
    EXPECT_EQ(requests[1].number, 107);
    const std::string address = "127.0.0.1:" + std::to_string(lobby->Port());
    EXPECT_STREQ(online::LoginListener().GetLobbyServer(), address.c_str());
    EXPECT_EQ(online::FindLobbyClient()->GetServerAddress(), "tls://" + address);
    const auto messages = lobby->Received();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].type, 1u);
    EXPECT_EQ(messages[1].type, 5u);
    // The number comes from the constants file, and the name is the service's "Alice", not the
    // typed "alice".
    EXPECT_EQ(messages[1].fields, LS::Int(4242) + LS::Bytes16("Alice") + LS::Byte(1));
    EXPECT_EQ(debug.find("secret"), std::string::npos) << "the password is never logged";
    EXPECT_TRUE(online::LobbyListener().IsLoggedIn());
    EXPECT_EQ(online::LobbyListener().GetStatus(), COnlineLobbyListener::STATUS_LOGGED_IN);
}

// The reply's length is given by the third argument and not by a terminator. For "h:1|tail" with
// length 3 only "h:1" may be stored. At most 127 characters are kept, so 200 bytes are cut to 127,
// and a length of 0 stores an empty string although text follows.
TEST_F(OnlineFixture, ALobbyServerReplyOfNBytesIsStoredAsNBytes) {
    struct Case {
        std::string payload;
        std::string stored;
    };
    const Case cases[] = {
        {"h:1", "h:1"},
        {std::string(127, 'a'), std::string(127, 'a')},
        {std::string(200, 'b'), std::string(127, 'b')},
        {"", ""},
    };
    for (const Case& c : cases) {
        COnlineLoginListener listener;
        listener.OnRequestSuccess(107, (c.payload + "|tail").c_str(), int32_t(c.payload.size()));
        EXPECT_EQ(std::string(listener.GetLobbyServer()), c.stored);
        EXPECT_EQ(listener.GetStatus(), 0);
    }
}

TEST_F(OnlineFixture, StartWithoutAConfigurationHostSendsNothing) {
    StartLobby();
    StartServers(LoginAnswers());
    // Cleared after StartServers, which sets it. The servers run all the same, so the zero
    // requests further down mean that nothing was sent and not that nobody was listening.
    online::SetConfigurationHost("");
    EXPECT_EQ(session->Start(6), -1);
    // What is missing is named: the address, not the constants file the game has.
    EXPECT_NE(debug.find("no address of the multiplayer service's configuration (--multiplayer-config)"),
              std::string::npos);
    EXPECT_EQ(debug.find("oconf.bar not found!"), std::string::npos);
    // Many updates without a reply to wait for: a request that was merely delayed would have a
    // chance to show up in the count.
    for (int i = 0; i < 50; ++i) session->Update();
    EXPECT_EQ(config->Requests().size(), 0u);
    EXPECT_FALSE(session->AreComponentsCreated());
    EXPECT_EQ(session->Start(6), -1) << "still not started: the configuration is asked again";
}

// Start may be called again once the session is started: it answers 0 like the first time but
// sends no second configuration request. The updates before the count give a wrong second request
// time to go out.
TEST_F(OnlineFixture, ASecondStartDoesNotAskAgain) {
    StartLobby();
    StartServers(LoginAnswers());
    ASSERT_EQ(session->Start(6), 0);
    ASSERT_TRUE(Pump([&] { return session->IsStarted(); }));
    EXPECT_EQ(session->Start(6), 0);
    for (int i = 0; i < 20; ++i) session->Update();
    EXPECT_EQ(config->Requests().size(), 1u);
}

// ---- matchmaker events ----

TEST_F(OnlineFixture, MatchmakerEventTable) {
    // An empty configReply selects the default configuration and an empty loginReply keeps the
    // usual login answer, so each row breaks exactly one step of the road. Codes 1 and 67 count as
    // a refusal, code 2 as another failure, and the two have different events.
    struct Case {
        const char* name;
        std::string configReply;
        std::string loginReply;
        int event;
    };
    const Case cases[] = {
        {"configuration code 101", "f|1|r|e|101|", "", ONLINE_MM_CONFIG_FAILED},
        {"login code 1", "", "f|15|r|e|1|", ONLINE_MM_LOGIN_REFUSED},
        {"login code 67", "", "f|15|r|e|67|", ONLINE_MM_LOGIN_REFUSED},
        {"login code 2", "", "f|15|r|e|2|", ONLINE_MM_LOGIN_FAILED},
    };
    StartLobby();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs untouched process state, so the fixture is taken down and set up by hand.
        // The framework's SetUp pairs with the first TearDown here, and its final TearDown pairs
        // with the last SetUp. The lobby server is not part of either and serves all rows.
        TearDown();
        SetUp();
        auto answers = LoginAnswers();
        if (!c.loginReply.empty()) answers[{'f', 15}] = Reply(c.loginReply);
        StartServers(answers, c.configReply);
        session->Start(6);
        // With the configuration refused the session does not become started, so there is no login
        // to try and the row ends here.
        if (c.event == ONLINE_MM_CONFIG_FAILED) {
            EXPECT_TRUE(Pump([&] { return MatchmakerEvent(c.event); }));
            continue;
        }
        ASSERT_TRUE(Pump([&] { return session->IsStarted(); }));
        Matchmaker().Login("alice", "pw", "");
        ASSERT_TRUE(Pump([&] { return MatchmakerEvent(c.event); }));
        EXPECT_FALSE(Matchmaker().IsLoggedIn());
        // A failed login leaves no steps waiting in the matchmaker, so nothing of the old attempt
        // runs on into a later one.
        EXPECT_EQ(Matchmaker().GetStepQueue().Count(), 0);
    }
}

TEST_F(OnlineFixture, AClosingServerIsEventEightWithTheClockError) {
    StartLobby();
    // Only the login script is broken: it drops the connection without an answer. The
    // configuration is served by the other server, so the session still starts.
    StartServers({{{'f', 15}, [](const PlayerRequest&) { return online_test::HttpReply::Reset(); }}});
    session->Start(6);
    ASSERT_TRUE(Pump([&] { return session->IsStarted(); }));
    Matchmaker().Login("alice", "pw", "");
    ASSERT_TRUE(Pump([&] { return MatchmakerEvent(ONLINE_MM_NETWORK_ERROR); }));
    EXPECT_FALSE(MatchmakerEvent(ONLINE_MM_LOGIN_STARTED)) << "the reset emptied the queue before the report";
    EXPECT_TRUE(CNetworkClock::GetInstance()->GetEventQueue().Find(NET_EVENT_CLOCK_ERROR_VALUE, false));
    EXPECT_EQ(Matchmaker().GetStepQueue().Count(), 0);
    // The login listener keeps -2 as its status, the same number the lobby listener test passes to
    // OnError for a lost connection.
    EXPECT_EQ(online::LoginListener().GetStatus(), -2);
}

// The limit is exclusive. At exactly 18000 ms after the request the login still waits, and the
// next millisecond ends it. All of that time is moved by hand, so the test does not wait for it.
TEST_F(OnlineFixture, SilenceIsEventNineAt18001Ms) {
    StartLobby();
    StartServers({{{'f', 15}, [](const PlayerRequest&) { return online_test::HttpReply::Never(); }}});
    session->Start(6);
    ASSERT_TRUE(Pump([&] { return session->IsStarted(); }));
    // Installed only after the configuration has arrived, so the hand-moved time covers the login
    // alone. The start value is beyond 32 bits, and its low 32 bits are just 5000. The scoped
    // object is declared second and therefore destroyed first, before the source it points to.
    platform::clock::ManualTimeSource manual((uint64_t(1) << 40) + 5000);
    platform::clock::ScopedTimeSource scoped(&manual);
    Matchmaker().Login("alice", "pw", "");
    // The request has to reach the server before time is moved. This wait updates the session
    // without advancing the manual source, so the full 18000 ms are still ahead when it ends.
    ASSERT_TRUE(online_test::WaitUntil([&] {
        session->Update();
        return scripts->RequestCount() == 1;
    }));
    manual.advanceMs(18000);
    for (int i = 0; i < 20; ++i) session->Update();
    EXPECT_FALSE(MatchmakerEvent(ONLINE_MM_TIMEOUT)) << "not yet at 18000 ms";
    manual.advanceMs(1);
    // Stops at the first update that reports the event. The bound of 20 keeps a missing timeout a
    // failed check instead of an endless loop.
    for (int i = 0; i < 20 && !MatchmakerEvent(ONLINE_MM_TIMEOUT); ++i) session->Update();
    EXPECT_TRUE(MatchmakerEvent(ONLINE_MM_TIMEOUT));
    EXPECT_EQ(online::LoginListener().GetStatus(), 41);
}

TEST_F(OnlineFixture, NotificationEightyIsEventTen) {
    StartLobby();
    StartServers(LoginAnswers());
    LogIn();
    // Nobody asked for this frame: the server sends it on its own, with no fields, and the client
    // has to handle it outside any request.
    lobby->Inject(LS::Frame(80, ""));
    ASSERT_TRUE(Pump([&] { return MatchmakerEvent(ONLINE_MM_LOBBY_KICKED); }));
}

TEST_F(OnlineFixture, ARequestBeforeTheAddressIsFiftyThenTheLoginWorks) {
    StartLobby();
    StartServers(LoginAnswers());
    CNetRoomFilter filter;
    // The call itself answers 0 and the failure shows up as the listener's last error. No lobby
    // address is known yet, so a client created at this point would hold an empty one.
    EXPECT_EQ(session->JoinSession(filter), 0);
    EXPECT_EQ(online::LobbyListener().GetLastError(), KVXPlayerMPLobby::kErrorNotLoggedIn);
    EXPECT_EQ(online::FindLobbyClient(), nullptr) << "no client kept with an empty address";
    // The client is created during this login, when the address is known, which is why the next
    // check finds the real address and not a leftover.
    LogIn();
    EXPECT_EQ(online::FindLobbyClient()->GetServerAddress(), "tls://127.0.0.1:" + std::to_string(lobby->Port()));
}

// ---- the lobby through the lobby server ----

TEST_F(OnlineFixture, HostingCreatesTheRoomWithTheGamePorts) {
    StartLobby();
    StartServers(LoginAnswers());
    LogIn();
    // The reply to a create request is an error code, 0 for success, followed by the new room's
    // id. That id 7 is what the listener has to report below.
    lobby->SetReply(11, 12, LS::Int(0) + LS::Int(7));
    CNetRoom room;
    room.SetSlot(1, 4);
    ASSERT_EQ(session->Host(true, room), 0);
    ASSERT_TRUE(Pump([&] { return CNetSession::GetGameEvents().Find(NET_GAME_LOCAL_SLOT_ACTIVE, false) != 0; }));
    EXPECT_TRUE(session->OwnsRoom());
    EXPECT_EQ(online::LobbyListener().GetRoomId(), 7);
    // The create reply carries no member list, yet the owner is already listed, under the name the
    // service gave at the login.
    ASSERT_EQ(online::LobbyListener().GetMembers().size(), 1u);
    EXPECT_EQ(online::LobbyListener().GetMembers()[0].name, "Alice");
    ASSERT_TRUE(online_test::WaitUntil([&] { return LobbyMessages(39) == 1; }));
    // The create request carries the game ports as parameter 1, "tcp udp".
    const NetAddress local = CTransportManager::GetInstance()->GetLocalAddress(0);
    // Both numbers are read from the transport that is really open, so the expected text follows
    // whatever ports this run was given.
    const std::string ports = std::to_string(local.GetPort(NET_KIND_TCP)) + " " + std::to_string(local.GetPort(NET_KIND_UDP));
    std::string create;
    // Keeps the fields of the last create request. If none arrived the string stays empty and the
    // search below fails.
    for (const auto& m : lobby->Received())
        if (m.type == 11) create = m.fields;
    // The searched bytes are two ones, the text's length as a 16-bit number and the text itself.
    // With ports 4000 and 4001 the text is "4000 4001" and the length 9. Including the length
    // makes sure the text is the whole value and not a part of a longer one.
    EXPECT_NE(create.find(std::string(1, '\1') + std::string(1, '\1') + LS::Short(int16_t(ports.size())) + ports),
              std::string::npos);
    EXPECT_EQ(session->DisconnectPeer(5), 1) << "no member with that id";
}

TEST_F(OnlineFixture, JoinRefusalsAreTheGamesRoomGoneAndRoomFull) {
    StartLobby();
    StartServers(LoginAnswers());
    LogIn();
    // The lobby's refusal codes with the session event each one has to become.
    const std::pair<int32_t, int> cases[] = {{16399, NET_SESSION_FOUND_GONE}, {16398, NET_SESSION_FULL}};
    for (const auto& entry : cases) {
        const int32_t code = entry.first;
        const int event = entry.second;
        lobby->SetReply(15, 16, LS::Int(code));
        ASSERT_EQ(session->JoinFound(9), 0);
        // The listener knows the code first. The additional update after it lets the session turn
        // the code into an event.
        ASSERT_TRUE(Pump([&] { return online::LobbyListener().GetLastError() == code; }));
        session->Update();
        // The event may still be in the session's queue or may already have been passed on as its
        // counterpart in the game's queue, so either place counts.
        EXPECT_TRUE(CNetSession::GetSessionEvents().Find(event, false) ||
                    CNetSession::GetGameEvents().Find(event == NET_SESSION_FULL ? NET_GAME_SESSION_FULL : NET_GAME_FOUND_GONE, false));
        // Without this the second row could be satisfied by something the first one left behind.
        ClearEventSets();
    }
}

TEST_F(OnlineFixture, RoomListsAreFilteredAndTheLaterOfTwoNamesKept) {
    StartLobby();
    StartServers(LoginAnswers());
    LogIn();
    CNetRoom a, b, other;
    a.SetSlot(1, 1);
    b.SetSlot(1, 2);
    other.SetSlot(1, 3);
    // Slot 0 has to hold the protocol number for a room to be listed. All three get it, and then
    // the third is given 5 instead, so that room is well formed but foreign.
    for (CNetRoom* r : {&a, &b, &other}) r->SetSlot(0, CNetRoom::kProtocolMagic);
    other.SetSlot(0, 5);
    // Rooms 1 and 2 share the name "Bob", and room 3 is the foreign one. Of the three, one
    // survives: room 2, the later "Bob", with its three players and its slot 1 value of 2. This
    // shows that the entry is replaced as a whole and not just its id.
    lobby->SetReply(96, 97, LS::Int(0) + LS::Int(3) + Room(1, "Bob", a) + Room(2, "Bob", b, 3) + Room(3, "Eve", other));
    CNetRoomFilter filter;
    ASSERT_EQ(session->Join(filter), 0);
    ASSERT_TRUE(Pump([&] { return session->GetRequestState() == COnlineSession::REQUEST_IDLE; }));
    std::vector<NetFoundSessionInfo> found;
    session->GetFoundSessions(found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].key, 2u);
    EXPECT_EQ(found[0].playerCount, 3);
    EXPECT_EQ(found[0].room.GetSlot(1), 2);
    CNetRoom copy;
    // Found sessions are looked up by room id. Id 3 was in the reply but was filtered out, so it
    // is not found here either.
    EXPECT_TRUE(session->GetFoundSession(copy, 2));
    EXPECT_FALSE(session->GetFoundSession(copy, 3));

    // A second search is answered by its own reply, not by the status the first list left.
    lobby->SetSilent(96);
    // The server still records the request but gives no answer, which holds the session in the
    // listing state. If the session judged by the status of the first list, it would go idle
    // during the 20 updates.
    ASSERT_EQ(session->Join(filter), 0);
    ASSERT_TRUE(Pump([&] { return LobbyMessages(96) == 2; }));
    for (int i = 0; i < 20; ++i) session->Update();
    EXPECT_EQ(session->GetRequestState(), COnlineSession::REQUEST_LISTING) << "no reply yet";
    // The late answer is sent by hand. Its single room, id 4, has to replace the old list, not be
    // added to it.
    lobby->Inject(LS::Frame(97, LS::Int(0) + LS::Int(1) + Room(4, "Ann", a, 2)));
    ASSERT_TRUE(Pump([&] { return session->GetRequestState() == COnlineSession::REQUEST_IDLE; }));
    session->GetFoundSessions(found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].key, 4u) << "the new list";
}

// ---- the listener's replies and notifications through the lobby client's reader ----

class LobbyListenerTest : public OnlineFixture {
public:
    void SetUp() override {
        OnlineFixture::SetUp();
        online::LoginListener().OnRequestSuccess(107, "127.0.0.1:1", 11);
        client = online::LobbyClient();
        client->mpSendEstablishConnection();
        Feed(2, "");
        online::LoginComponent()->SetUserName("alice");
    }
    // Puts a frame into the client's incoming queue as if the socket had delivered it and
    // processes it at once, so its effects can be checked on the next line without pumping. The
    // frame still goes through the real deserializer, which has to answer more than 0. release()
    // hands the packet over to the connection.
    void Feed(uint32_t type, const std::string& fields) {
        const std::string frame = LS::Frame(type, fields);
        auto packet = std::make_unique<DataPacketLobby>();
        ASSERT_GT(packet->deserialize(reinterpret_cast<const uint8_t*>(frame.data()), int32_t(frame.size())), 0);
        client->GetConnection()->addIncomingPacket(packet.release());
        client->HandleReply();
    }
    // A join reply with these members.
    void Joined(const std::vector<std::string>& names) {
        // The reply is the error code 0, the member count and the records in order. The login and
        // the join are both sent before their replies 6 and 16 are fed. Calling it again replaces
        // the member list, so table rows can each start with their own members.
        std::string fields = LS::Int(0) + LS::Int(int32_t(names.size()));
        for (const auto& n : names) fields += Member(n, "1 2 3 4 5 6 0 0");
        client->mpSendLobbyLogin(1, "alice", 5, 1);
        Feed(6, LS::Int(0));
        client->mpSendJoinLobby(3, 3, "", 0);
        Feed(16, fields);
    }
    // Writes members as "id:name", so one comparison checks order, ids and names together. A
    // member without an id appears as "-1:eve".
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const auto& m : online::LobbyListener().GetMembers()) out.push_back(std::to_string(m.id) + ":" + m.name);
        return out;
    }
    // Borrowed from online::LobbyClient(), not owned by the fixture.
    KVXPlayerMPLobby* client = nullptr;
};

TEST_F(LobbyListenerTest, MemberListTable) {
    // notify gets the fixture as an argument because Feed is a member function and the rows are
    // plain data. joinedEvents counts the join events the game may see: a new member told by 17
    // raises one, the other rows none.
    struct Case {
        const char* name;
        std::vector<std::string> members;
        std::function<void(LobbyListenerTest&)> notify;
        std::vector<std::string> expected;
        int joinedEvents;
    };
    const std::string forty(40, 'n');
    const Case cases[] = {
        {"a middle member leaves", {"alice", "bob", "carl", "dora"},
         [](LobbyListenerTest& t) { t.Feed(21, LS::Bytes16("alice") + LS::Bytes16("bob")); },
         {"0:alice", "1:carl", "2:dora"}, 0},
        {"a 40-character name", {"alice"},
         [&](LobbyListenerTest& t) { t.Feed(17, Member(forty, "p")); },
         {"0:alice", "1:" + forty.substr(0, 31)}, 1},
        {"a joined member with short data is not added", {"alice"},
         [](LobbyListenerTest& t) { t.Feed(17, LS::Bytes16("eve") + LS::Bytes16("d")); },
         {"0:alice"}, 0},
        {"the second join form has no id", {"alice"},
         [](LobbyListenerTest& t) { t.Feed(18, Member("eve", "p")); },
         {"0:alice", "-1:eve"}, 0},
        {"a member's data adds an unknown name", {"alice"},
         [](LobbyListenerTest& t) { t.Feed(47, Member("eve", "9 9 9 9 9 9 1 0", 4)); },
         {"0:alice", "-1:eve"}, 0},
        {"another member kicked", {"alice", "bob", "carl"},
         [](LobbyListenerTest& t) { t.Feed(32, LS::Bytes16("x") + LS::Bytes16("bob")); },
         {"0:alice", "1:carl"}, 0},
    };
    // In the first row bob leaves from position 1, and the ids close up: carl goes from 2 to 1 and
    // dora from 3 to 2. Names are cut to 31 characters, so the 40-character one is stored with its
    // first 31. The two frames that add a member without a position give it the id -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the join, so events left by the row before cannot be counted in this one.
        ClearEventSets();
        Joined(c.members);
        c.notify(*this);
        EXPECT_EQ(Names(), c.expected);
        EXPECT_EQ(GameEventCount(NET_GAME_PEER_JOINED), c.joinedEvents);
    }
}

// The limit of 16 concerns later joins. The reply to the own join fills all 16 places, and a
// notification for one more leaves the list alone, records -1 as the last join result and tells
// the game nothing.
TEST_F(LobbyListenerTest, TheSeventeenthMemberIsDropped) {
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) names.push_back("m" + std::to_string(i));
    Joined(names);
    EXPECT_EQ(online::LobbyListener().GetMembers().size(), 16u) << "a join reply keeps every member";
    EXPECT_TRUE(online::LobbyListener().IsFull());
    Feed(17, Member("late", "p"));
    EXPECT_EQ(online::LobbyListener().GetMembers().size(), 16u);
    EXPECT_EQ(online::LobbyListener().GetLastJoinResult(), -1);
    EXPECT_EQ(GameEventCount(NET_GAME_PEER_JOINED), 0);
}

TEST_F(LobbyListenerTest, KicksAndOwnerChanges) {
    Joined({"bob", "alice", "carl"});
    EXPECT_EQ(online::LobbyListener().GetOwnIndex(), 1);
    // Not logged in through the matchmaker: its user name is empty, so 21 naming alice changes nothing.
    ASSERT_TRUE(COnlineMatchmaker::Find());
    // Start and Login give the matchmaker a user name, in capitals to show that letter case does
    // not matter in the comparison that follows. No server answers this login.
    COnlineMatchmaker::Find()->Start();
    COnlineMatchmaker::Find()->Login("ALICE", "pw", "");
    // The owner change is reported in the slot manager's queue, so the manager has to exist before
    // frame 21 arrives.
    CNetPlayerSlotManager::Create(6);
    // Frame 21 names the new owner first and the member who left second. Here alice takes over,
    // bob at position 0 goes, and alice moves from id 1 to 0.
    Feed(21, LS::Bytes16("alice") + LS::Bytes16("bob"));
    EXPECT_TRUE(client->IsLobbyHost()) << "21 naming this side (any case) makes it the owner";
    EXPECT_TRUE(CNetPlayerSlotManager::GetInstance()->GetEventQueue().Take(NET_EVENT_SLOT_CURRENT_CHANGED));
    EXPECT_EQ(Names(), (std::vector<std::string>{"0:alice", "1:carl"}));
    // A kick of this side: one 0x40000a, the list emptied, a leave sent.
    ClearEventSets();
    // The second string is the member removed. The same frame with another member's name only
    // shortens the list, as the member table shows.
    Feed(32, LS::Bytes16("x") + LS::Bytes16("alice"));
    EXPECT_TRUE(online::LobbyListener().GetMembers().empty());
    EXPECT_EQ(GameEventCount(NET_GAME_REMOVED_SELF), 1);
    CNetPlayerSlotManager::Destroy();
}

TEST_F(LobbyListenerTest, ParametersStatusesAndCountsBeyondTheData) {
    Joined({"alice", "bob"});
    // Frames 38 and 41 find the member by its name in the first string and change only the
    // parameter or the status. The checks then read the same member by id, and bob is id 1.
    Feed(38, LS::Bytes16("bob") + LS::Bytes16("x") + LS::Bytes16("7 7 7 7 7 7 1 1"));
    EXPECT_EQ(online::LobbyListener().GetMember(1).userParameter, "7 7 7 7 7 7 1 1");
    Feed(41, LS::Bytes16("bob") + LS::Bytes16("x") + LS::Byte(9));
    EXPECT_EQ(online::LobbyListener().GetMember(1).status, 9);
    Feed(41, LS::Bytes16("nobody") + LS::Bytes16("x") + LS::Byte(9));
    EXPECT_EQ(online::LobbyListener().GetMember(-5).id, -1) << "an unknown id answers the empty member";
    // A join reply promising five members with two present keeps the two whole ones.
    client->mpSendJoinLobby(3, 3, "", 0);
    // The count in a reply is a promise and not a fact. Five are announced, two records are whole
    // and the third ends after its name, so reading stops there and the partial record is not
    // added.
    Feed(16, LS::Int(0) + LS::Int(5) + Member("x1", "a") + Member("x2", "b") + LS::Bytes16("x3"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"0:x1", "1:x2"}));
    // A room list promising more rooms than it holds keeps the whole ones.
    CNetRoom r;
    client->mpSendGetLobbyListWithGameParam(0, 0, 15, nullptr, 1);
    // The same rule for rooms: four announced, one whole, and then only the id of a second one.
    Feed(97, LS::Int(0) + LS::Int(4) + Room(1, "a", r) + LS::Int(2));
    EXPECT_EQ(online::LobbyListener().GetRooms().size(), 1u);
}

TEST_F(LobbyListenerTest, ErrorCodesBecomeLobbyEvents) {
    // A zero in either event column means the row does not check that queue.
    struct Case {
        int32_t code;
        int lobbyEvent;
        int gameEvent;
    };
    const Case cases[] = {
        {16398, ONLINE_LOBBY_FULL, 0},
        {16399, ONLINE_LOBBY_NOT_FOUND, 0},
        {16430, 0, NET_GAME_FOUND_GONE},
    };
    Joined({"alice"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Both queues are emptied and a new join is sent for each code, so each refusal answers a
        // request of its own.
        online::LobbyEvents().Clear();
        ClearEventSets();
        client->mpSendJoinLobby(3, 3, "", 0);
        Feed(16, LS::Int(c.code));
        EXPECT_EQ(online::LobbyListener().GetLastError(), c.code);
        if (c.lobbyEvent) EXPECT_TRUE(online::LobbyEvents().Take(c.lobbyEvent));
        if (c.gameEvent) EXPECT_EQ(GameEventCount(c.gameEvent), 1);
    }
    // A lost connection is lobby event 12.
    online::LobbyListener().OnError(-2);
    // This direct call uses the connection error, and it reports an event, unlike the two timeout
    // codes of the next test.
    EXPECT_TRUE(online::LobbyEvents().Take(ONLINE_LOBBY_CONNECTION_FAILED));
    EXPECT_FALSE(online::LobbyListener().IsConnected());
}

TEST_F(LobbyListenerTest, TimeoutsClearTheStateAndAreKept) {
    Joined({"alice"});
    for (int32_t code : {KVXPlayerMPLobby::kErrorTimeoutBeforeLogin, KVXPlayerMPLobby::kErrorTimeoutAfterLogin}) {
        // Marked as connected again before each code, so the check for the lost connection proves
        // a change and does not just find the state of the pass before.
        online::LobbyListener().OnConnected();
        online::LobbyListener().OnError(code);
        EXPECT_EQ(online::LobbyListener().GetLastError(), code);
        EXPECT_FALSE(online::LobbyListener().IsConnected());
        EXPECT_FALSE(online::LobbyListener().IsInRoom());
        EXPECT_FALSE(online::LobbyEvents().Find(ONLINE_LOBBY_CONNECTION_FAILED, false));
    }
}

TEST_F(OnlineFixture, ALobbyRequestWithoutAnswerTimesOutAndDropsTheConnection) {
    platform::clock::ManualTimeSource manual((uint64_t(1) << 42) + 5000);
    platform::clock::ScopedTimeSource scoped(&manual);
    // Login timers run on the manual source here, so Pump has to move it along with the network
    // clock. The pointer refers to a local object, so Pump may be used only while the test body
    // runs.
    manualClock = &manual;
    StartLobby();
    StartServers(LoginAnswers());
    LogIn();
    // The join request will reach the server and stay unanswered.
    lobby->SetSilent(15);
    ASSERT_EQ(session->JoinFound(3), 0);
    // The web requests of the login are answered first: the jump would time them out too.
    ASSERT_TRUE(online_test::WaitUntil([&] {
        // Only the session is updated and no clock is moved, so the join's waiting time is still 0
        // when this ends.
        session->Update();
        return LobbyMessages(15) == 1 && !online::FindLoginComponent()->IsPending() &&
               !session->GetFriendsComponent()->IsPending();
    }));
    // Forgets earlier output, so a timeout message found below comes from this request.
    debug.clear();
    // The limit is exclusive, as for the login: at the limit itself nothing happens, and one
    // millisecond later the request is given up.
    manual.advanceMs(KVXPlayerMPLobby::kReplyTimeoutMs);
    session->Update();
    EXPECT_EQ(debug.find("Timeout expired!"), std::string::npos) << "not at 18000 ms";
    manual.advanceMs(1);
    session->Update();
    // The client times the request out (16434 after the login) and drops the connection; the
    // listener then hears the lost connection, which reaches the game as lobby event 12.
    EXPECT_NE(debug.find("Timeout expired! m_LobbyStatus = 14"), std::string::npos);
    EXPECT_EQ(online::FindLobbyClient()->GetLastError(), KVXPlayerMPLobby::kErrorConnection);
    EXPECT_FALSE(online::LobbyListener().IsConnected());
    EXPECT_TRUE(online::LobbyEvents().Find(ONLINE_LOBBY_CONNECTION_FAILED, false));
}

TEST_F(LobbyListenerTest, GameAddressStartsTheRaceOnlyForAMemberWithARealPort) {
    // Outside a room notification 50 is ignored.
    Feed(50, LS::Bytes16("127.0.0.1") + LS::Short(4000) + LS::Short(4001) + LS::Int(0));
    EXPECT_FALSE(online::IsAllReady());
    Joined({"bob", "alice"});
    // The first port is 0 and the second is a real one, so the second alone is not enough to
    // start. The frame after it has two real ports but an empty host, and that starts nothing
    // either.
    Feed(50, LS::Bytes16("127.0.0.1") + LS::Short(0) + LS::Short(4001) + LS::Int(0));
    EXPECT_FALSE(online::IsAllReady()) << "port 0 starts nothing";
    Feed(50, LS::Bytes16("") + LS::Short(4000) + LS::Short(4001) + LS::Int(0));
    EXPECT_FALSE(online::IsAllReady()) << "no host starts nothing";
}

// ---- the session's answers ----

TEST_F(OnlineFixture, OwnPositionInAnyLetterCaseAndTheLoginFields) {
    StartLobby();
    StartServers(LoginAnswers("Alice"));
    // Three spellings of one name meet in this test: typed "aLiCe", answered "Alice" and listed
    // "ALICE". The own position still has to be found.
    LogIn("aLiCe");
    EXPECT_EQ(session->GetOwnPeerId(), -1) << "not in a room";
    // The list is written straight into the listener, without a join. Positions can therefore be
    // asked for, while the questions that need a room still answer as outside one.
    online::LobbyListener().GetMembers() = {tMemberInfo{0, "", "", 0, "bob", 0, true},
                                             tMemberInfo{1, "", "", 0, "ALICE", 0, true}};
    EXPECT_EQ(session->GetOwnPeerId(), 1);
    EXPECT_EQ(session->GetHostPeerId(), 0);
    // Lobby phase: connections are positions.
    EXPECT_FALSE(session->IsPeerConnected(0)) << "not in a room: no players";
    // A user name can have 15 characters. A longer one is refused by answering its length, 16 or
    // 17 here, and the name set before stays, so "short" is still there at the end. The user
    // parameter has another convention: up to 128 characters give 0, and more give -1.
    EXPECT_EQ(session->SetUserName(std::string(16, 'u')), 16);
    EXPECT_EQ(session->SetUserName("short"), 0);
    EXPECT_EQ(session->SetUserName(std::string(17, 'v')), 17);
    EXPECT_STREQ(session->GetLoginUserName(), "short");
    EXPECT_EQ(session->SetPassword(std::string(15, 'p')), 0);
    EXPECT_EQ(session->SetUserParameter(std::string(129, '1'), false), -1);
    EXPECT_EQ(session->SetUserParameter(std::string(128, '1'), false), 0);
    EXPECT_EQ(session->DisconnectPeer(1), 1) << "not the owner: nothing sent";
    EXPECT_EQ(session->AllocatePeerId(), -1) << "the lobby phase hands out no ids";
    EXPECT_EQ(session->GetTransportKind(0), NET_KIND_UDP);
    EXPECT_EQ(session->GetTransportKind(1), NET_KIND_TCP);
    EXPECT_EQ(session->GetTransportKind(2), NET_KIND_UDP);
    EXPECT_EQ(session->GetTransportKind(3), 0);
    // 17 is the first id an owner gives out in the race phase. It maps to the bit value 2, and id
    // 0 maps to no bit at all.
    EXPECT_EQ(session->PeerBit(17), 2u);
    EXPECT_EQ(session->PeerBit(0), 0u);
}

// The owner in the race phase over real sockets: 17, 33, 49 in the order of first requests, a
// repeated request answered with its id, strangers refused before the launch and once everyone
// is in, and IsGameStarted true only then.
TEST_F(OnlineFixture, TheOwnersPeerIdsAndTheGameStartedRule) {
    StartLobby();
    StartServers(LoginAnswers());
    LogIn();
    lobby->SetReply(11, 12, LS::Int(0) + LS::Int(7));
    CNetRoom room;
    // As the network manager hosts: the lobby frozen first.
    session->Freeze(false);
    ASSERT_EQ(session->Host(true, room), 0);
    ASSERT_TRUE(Pump([&] { return online::LobbyListener().GetStatus() == COnlineLobbyListener::STATUS_CREATED; }));
    const uint16_t port = CTransportManager::GetInstance()->GetLocalAddress(NET_KIND_UDP).GetPort(NET_KIND_UDP);
    RawUdpPeer stranger;
    EXPECT_TRUE(session->IsGameStarted()) << "the hosting owner froze its lobby";
    // The quiet time limits how long the stranger waits, and -1 means that no id came back.
    EXPECT_EQ(RequestJoin(stranger, port, 900, kQuietMs), -1) << "before the launch";
    // Three members joined the room; then the launch.
    for (const char* name : {"bob", "carl", "dora"}) lobby->Inject(LS::Frame(17, Member(name, "1 1 1 1 1 1 1 0")));
    ASSERT_TRUE(Pump([&] { return online::LobbyListener().GetMembers().size() == 4; }));
    // Message 42 is the launch request and 43 its reply, with error code 0. The owner becomes
    // ready only after that reply has been handled.
    lobby->SetReply(42, 43, LS::Int(0));
    EXPECT_EQ(session->LaunchGame(), 0);
    ASSERT_TRUE(Pump([&] { return online::IsAllReady(); }));
    // The race phase numbers differently from the lobby. The owner was position 0 in the room and
    // has the id 1 from here on.
    EXPECT_EQ(session->GetOwnPeerId(), 1);
    EXPECT_EQ(session->GetHostPeerId(), 1);
    EXPECT_EQ(session->LaunchGame(), 1) << "launched once";
    // The launch makes the rule stricter: before it the frozen lobby was enough, and now the three
    // other members must have connected first.
    EXPECT_FALSE(session->IsGameStarted());
    // The members on machines of their own (one source holds at most two joins open at once).
    RawUdpPeer b(htonl(0x7F000002u)), c(htonl(0x7F000003u)), d(htonl(0x7F000004u));
    // Ids advance by 16 for each new member, 1 + 16 = 17, then 33 and 49. The repeated request
    // with token 501 uses none up, since otherwise the fourth request would get 65 and not 49.
    EXPECT_EQ(RequestJoin(b, port, 501), 17);
    EXPECT_EQ(RequestJoin(c, port, 502), 33);
    EXPECT_EQ(RequestJoin(b, port, 501), 17) << "a repeated request gets its id back";
    EXPECT_EQ(RequestJoin(d, port, 503), 49);
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    // An id handed out is not yet a connection. Each member confirms with its own id and the token
    // of its request, and only then does the manager count it.
    for (auto [peer, id, token] : {std::tuple{&b, 17, 501}, std::tuple{&c, 33, 502}, std::tuple{&d, 49, 503}})
        peer->SendFrame(port, NET_CHANNEL_HANDSHAKE, Encode(Packet(NET_HANDSHAKE_CONFIRM, id, 1, uint64_t(token))));
    ASSERT_TRUE(WaitFor([&] { return connections->CountConnections() == 3; }, [&] {
        CTransportManager::GetInstance()->Update();
        connections->Update();
    }));
    EXPECT_TRUE(session->IsGameStarted()) << "every member of the launch is in";
    EXPECT_EQ(RequestJoin(stranger, port, 900, kQuietMs), -1) << "once all members are in";
    // Three connections and the owner itself.
    EXPECT_EQ(session->GetPlayerCount(), 4);
    EXPECT_TRUE(session->IsConnected());
}

// A member in the race phase connects to the owner at notification 50's address and takes the id
// the owner gives; its own name record carries its login name.
TEST_F(OnlineFixture, AMemberConnectsToTheOwnerAndTakesItsId) {
    StartLobby();
    StartServers(LoginAnswers());
    LogIn();
    // The order of the records decides the positions. Bob comes first and is the host at 0, and
    // the own name is second, so the own id is 1 until the race phase begins.
    lobby->SetReply(15, 16, LS::Int(0) + LS::Int(2) + Member("Bob", "1 1 1 1 1 1 1 1") + Member("Alice", "1 1 1 1 1 1 0 0"));
    ASSERT_EQ(session->JoinFound(7), 0);
    ASSERT_TRUE(Pump([&] { return CNetSession::GetGameEvents().Find(NET_GAME_LOCAL_SLOT_ACTIVE, false) != 0; }));
    EXPECT_FALSE(session->OwnsRoom());
    EXPECT_EQ(session->GetOwnPeerId(), 1);
    EXPECT_EQ(session->GetPlayerCount(), 2);
    // A bare socket plays the owner, so the test decides which requests are answered and can read
    // each one.
    RawUdpPeer owner;
    lobby->Inject(LS::Frame(44, ""));
    // The cast keeps the 16 bits of the port although the number may turn negative: port 40000 is
    // passed as -25536 and has the same bytes in the frame.
    lobby->Inject(LS::Frame(50, LS::Bytes16("127.0.0.1") + LS::Short(int16_t(owner.Port())) +
                                    LS::Short(int16_t(owner.Port())) + LS::Int(0)));
    // The owner drops the member's first two requests; the third, with the same join token, is
    // answered.
    NetHandshakePacket request;
    std::vector<uint64_t> tokens;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Only handshake requests are counted; other frames and unreadable ones are passed
            // over. The last request read stays in the outer variable and is used for the answer.
            std::vector<uint8_t> payload;
            if (owner.ReceiveOn(NET_CHANNEL_HANDSHAKE, payload, 5) &&
                NetReadHandshake(payload.data(), int(payload.size()), request) && request.type == NET_HANDSHAKE_REQUEST)
                tokens.push_back(request.token);
            return tokens.size() == 3;
        },
        [&] {
            // A large step of the network clock, so the member's resends come due within few
            // rounds.
            clock->Advance(100);
            session->Update();
            CTransportManager::GetInstance()->Update();
        },
        10000));
    EXPECT_EQ(tokens[0], tokens[2]) << "a repeated request keeps its token";
    EXPECT_TRUE(online::IsAllReady());
    // The member has no id yet, so it asks with -1.
    EXPECT_EQ(request.id, -1);
    const uint16_t port = CTransportManager::GetInstance()->GetLocalAddress(NET_KIND_UDP).GetPort(NET_KIND_UDP);
    // The accept names the owner as 1 and gives the member 33. It has to repeat the token of the
    // request, which ties the answer to this attempt.
    owner.SendFrame(port, NET_CHANNEL_HANDSHAKE, Encode(Packet(NET_HANDSHAKE_ACCEPT, 1, 33, request.token)));
    ASSERT_TRUE(WaitFor([&] { return CNetConnectionManager::GetInstance()->IsPeerConnected(1); }, [&] {
        CTransportManager::GetInstance()->Update();
        CNetConnectionManager::GetInstance()->Update();
    }));
    // Name records are counted by place and not by id: id 33 uses record 2 and the owner's id 1
    // uses record 0, which fits the id divided by 16.
    ASSERT_TRUE(Pump([&] { return session->GetPeerNameRecord(2).name.Get() == "alice"; }));
    EXPECT_EQ(session->GetOwnPeerId(), 33);
    EXPECT_EQ(session->GetHostPeerId(), 1);
    EXPECT_EQ(CNetConnectionManager::GetInstance()->CountConnections(), 1) << "one id, one connection";
    EXPECT_TRUE(session->IsGameStarted()) << "a member takes no handshakes";
    // The remap: the own name record gives alice id 33; bob waits for the owner's record.
    EXPECT_EQ(session->GetMember(33).name, "Alice");
    EXPECT_EQ(session->GetMember(1).id, -1);
    // Stands in for the record the owner would send. The remap matches record names with the
    // room's member names without regard to case, so "bob" finds "Bob" and gives that member the
    // id 1.
    session->GetPeerNameRecord(0).name.Set("bob");
    session->RemapMemberIds();
    EXPECT_EQ(session->GetMember(1).name, "Bob");
}

// ---- the login file ----

TEST_F(OnlineFixture, LoginFileTable) {
    // The checks below fix the file's layout: 64 bytes, the header first, the user name in 16
    // bytes from offset 32 and the password in 16 bytes from offset 48.
    const std::string path = folder + "/profile.sav";
    session->SetRemember(true);
    session->SetUserName("racer");
    session->SetPassword("hunter2");
    ASSERT_EQ(session->SaveLoginFile(), 1);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The file holds a password, so only its owner may read and write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes.substr(0, 31), std::string(portal::kProfileHeader, 31));
    {
        // A second session reads what the first one wrote, so the values must come from the file
        // and not from the writer's memory.
        COnlineSession reader;
        EXPECT_EQ(reader.LoadLoginFile(), 1);
        EXPECT_STREQ(reader.GetLoginUserName(), "racer");
        EXPECT_STREQ(reader.GetLoginPassword(), "hunter2");
        EXPECT_TRUE(reader.GetRemember());
    }
    // Remember off: the password is zeroed in the file and in the session.
    session->SetRemember(false);
    ASSERT_EQ(session->SaveLoginFile(), 1);
    // From offset 48 to the end is the password field. All 16 bytes have to be zero, so no rest of
    // the old password may stay behind a terminator.
    EXPECT_EQ(ReadFile(path).substr(48), std::string(16, '\0'));
    EXPECT_STREQ(session->GetLoginPassword(), "");

    // result is what the load answers: 1 for a usable file and 0 for one it rejects. A rejected
    // file leaves the name and the password empty.
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        std::string user;
    };
    std::string unterminated = ReadFile(path);
    // Fills the name field with 16 letters and no terminator. The load accepts the file but keeps
    // 15, so reading does not run on into the password field.
    unterminated.replace(32, 16, std::string(16, 'Z'));
    const Case cases[] = {
        {"a foreign header", "_KVLive_Profile_Head_V_0.0.0.2" + std::string(34, '\1'), 0, ""},
        {"a short file", ReadFile(path).substr(0, 40), 0, ""},
        {"the header alone", std::string(portal::kProfileHeader, 31), 0, ""},
        {"an unterminated name", unterminated, 1, std::string(15, 'Z')},
    };
    // The foreign header has 30 characters and 34 filler bytes, 64 in all. Its size is right, so
    // only the header can be the reason for the refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        COnlineSession reader;
        EXPECT_EQ(reader.LoadLoginFile(), c.result);
        EXPECT_EQ(std::string(reader.GetLoginUserName()), c.user);
        EXPECT_STREQ(reader.GetLoginPassword(), "");
    }
    // A failed write keeps the old file.
    session->SetUserName("keep");
    ASSERT_EQ(session->SaveLoginFile(), 1);
    const std::string before = ReadFile(path);
    // The temporary file cannot be made (a folder is in its place).
    std::filesystem::create_directory(path + ".tmp");
    // The new content goes to the temporary name first, and the blocked name makes the save fail
    // before the real file is touched.
    session->SetUserName("lost");
    EXPECT_EQ(session->SaveLoginFile(), 0);
    EXPECT_NE(debug.find("SaveProfile(), Error creating file profile.sav \n"), std::string::npos);
    EXPECT_EQ(ReadFile(path), before);
    std::filesystem::remove(path + ".tmp");
    std::remove(path.c_str());
    COnlineSession missing;
    EXPECT_EQ(missing.LoadLoginFile(), 0);
    EXPECT_NE(debug.find("LoadProfile(), File profile.sav not found \n"), std::string::npos);
}

} // namespace online_session_test

namespace online_session_test {

// The friend list, invitations (one at a time through the messages component), the password
// reminder and the leaderboard flag, against the service's scripts.
TEST_F(OnlineFixture, FriendsInvitationsRemindersAndTheLeaderboard) {
    StartLobby();
    auto answers = LoginAnswers();
    // Friends are separated by "|" and their fields by "^". The second field is the id and the
    // sixth the status, so ann is 17 with status 1 (online) and bob 18 with status 3 (not online).
    answers[{'f', 61}] = Reply("f|61|r|s|x|2|x|ann^17^t^1,2,3^4^1^s^7^GB^n^t|bob^18^t^1,2,3^4^3^s^7^GB^n^t");
    answers[{'f', 77}] = Reply("f|77|r|s|");
    // This answer reads the request, because the test needs one reminder that succeeds and one
    // that is refused.
    answers[{'f', 52}] = [](const PlayerRequest& r) {
        return PlayerScriptServer::Body(r.text.find("|nobody|") != std::string::npos ? "f|52|r|e|3|" : "f|52|r|s|");
    };
    StartServers(answers);
    EXPECT_EQ(session->InviteAll("t", "x"), 1) << "no friend list yet";
    LogIn();
    std::vector<OnlineFriend> friends;
    ASSERT_TRUE(Pump([&] { return session->GetFriends(friends, false) == 2; }));
    EXPECT_EQ(friends[0].name, "ann");
    EXPECT_EQ(friends[0].id, 17);
    EXPECT_EQ(friends[1].status, 3);
    // The flag filters only what is put into the vector. The number returned still counts both
    // friends, so callers must not use it as the vector's size.
    EXPECT_EQ(session->GetFriends(friends, true), 2) << "the count is the whole list";
    ASSERT_EQ(friends.size(), 1u) << "offline friends left out";
    EXPECT_TRUE(session->IsFriend("bob", false));
    EXPECT_FALSE(session->IsFriend("bob", true));
    EXPECT_FALSE(session->IsFriend("carl", false));
    std::vector<std::string> users;
    session->GetOnlineUsers(users, true);
    EXPECT_EQ(users, (std::vector<std::string>{"ann"}));

    // Invite all: both friends get an invitation, one request after the other.
    EXPECT_EQ(session->InviteAll("title", "text"), 0);
    EXPECT_TRUE(CNetSession::GetSessionEvents().Find(NET_SESSION_INVITES_SENT, false));
    // Type "8" marks an invitation among the requests with number 77. The count comes from the
    // server's record, so it shows what was really sent.
    auto invitations = [&] {
        size_t n = 0;
        for (const auto& r : scripts->Requests()) n += r.number == 77 && r.Value("t") == "8";
        return n;
    };
    ASSERT_TRUE(Pump([&] { return invitations() == 2; }));
    // Taking the event is harmless inside this wait, as it ends with the first one found.
    ASSERT_TRUE(Pump([&] { return GameEventCount(ONLINE_GAME_INVITE_SENT) > 0; }));
    std::vector<std::string> invited;
    for (const auto& r : scripts->Requests())
        if (r.number == 77) invited.push_back(r.Value("n"));
    // An exact comparison: each friend once, in list order, including the one who is offline.
    EXPECT_EQ(invited, (std::vector<std::string>{"ann", "bob"}));

    // The password reminder: sent and refused.
    session->SendPasswordReminder("alice");
    ASSERT_TRUE(Pump([&] { return CNetSession::GetGameEvents().Find(ONLINE_GAME_REMINDER_SENT, false) != 0; }));
    session->SendPasswordReminder("nobody");
    ASSERT_TRUE(Pump([&] { return CNetSession::GetGameEvents().Find(ONLINE_GAME_REMINDER_FAILED, false) != 0; }));

    // Leaderboard answers (111, 112) set the flag the menus read.
    EXPECT_FALSE(session->IsLeaderboardAnswered());
    // A listener made here is not the one the session uses, yet the session sees the flag, so the
    // flag is shared and not kept in the listener. An empty answer sets it as well.
    COnlineMessageListener listener;
    listener.OnRequestSuccess(112, "", 0);
    EXPECT_TRUE(session->IsLeaderboardAnswered());
}

} // namespace online_session_test

#include "net/AcademyLeaderboard.h"
#include "net/NetworkManager.h"

namespace online_session_test {

// Once logged in, the session's academy is what the network manager reads: the challenge asked
// through the manager reaches the service and its car and track come back.
TEST_F(OnlineFixture, TheNetworkManagerReadsTheSessionsAcademy) {
    // The academy asks the game through these functions. They are process-wide, so they are set
    // before the login and emptied at the end of the test.
    AcademyHooks hooks;
    hooks.formatRaceTime = [](int32_t ms) { return std::to_string(ms); };
    hooks.trackCount = [] { return 12; };
    hooks.carCount = [] { return 50; };
    hooks.setShownCar = [](int32_t) {};
    online::SetAcademyHooks(hooks);
    StartLobby();
    auto answers = LoginAnswers();
    // One scripted answer for each request number of the academy. The last field of answer 31, 21,
    // is the car id expected below.
    answers[{'g', 32}] = Reply("g|32|r|s|1|");
    answers[{'g', 30}] = Reply("g|30|r|s|7|1|2|0|");
    answers[{'g', 31}] = Reply("g|31|r|s|x|4|5|21|");
    answers[{'g', 112}] = Reply("g|112|r|s|20261214|20261220|n|1|alice|59000|0|");
    StartServers(answers);
    NetworkManager net;
    EXPECT_EQ(net.GetAcademyCarId(), -1) << "no component before the configuration";
    LogIn();
    ASSERT_NE(session->GetAcademyView(), nullptr);
    net.RequestAcademyChallenge();
    // The request only starts a series of exchanges, so the car is pumped for and does not appear
    // at once.
    EXPECT_TRUE(Pump([&] { return net.GetAcademyCarId() == 21; }));
    EXPECT_EQ(net.GetOnlineAcademyChallenge(), 1) << "track index 0 is track id 1";
    EXPECT_EQ(session->GetAcademyView()->currentWeek, 1);
    EXPECT_EQ(session->GetAcademyView()->loginName, "Alice");
    online::SetAcademyHooks({});
}

} // namespace online_session_test

#include "NetworkManagerSupport.h"

#include "Online/KVXPlayerLeaderboard.h"
#include "net/NetworkNatives.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_value.h"
#include "swfplayer/player.h"

namespace online_session_test {

namespace {

// The game of the login road: a pending invitation and the track list's positions (id + 10).
class InvitedGame : public nmtest::RecordingGame {
public:
    // Set by each test row before the login road runs; ClearPendingInvitation switches it off
    // again.
    bool invited = false;
    bool host = false;
    std::string inviter;
    int cleared = 0;
    // Writes the two output values only when there is an invitation; otherwise the caller's
    // variables stay as they were.
    bool PendingInvitation(std::string& name, bool& asHost) override {
        if (!invited) return false;
        name = inviter;
        asHost = host;
        return true;
    }
    // Counting the calls lets a test tell an invitation taken once from one taken twice or not at
    // all.
    void ClearPendingInvitation() override {
        invited = false;
        ++cleared;
    }
    // A made-up but recognizable mapping: track id 1 gives 11. The manager adds 1 for the request,
    // so "l|12|" in a test means track id 1 went through this function.
    int32_t TrackListPosition(int32_t trackId) override { return trackId + 10; }
    std::string VersionString() override { return "1.0"; }
};

} // namespace

// After the login: without an invitation the login page is told; an invitation to join looks for
// the inviter's room by name; one to host creates a room and invites the inviter. Each time the
// invitation is taken, and the points board around the player is asked for with two extra values.
TEST_F(OnlineFixture, TheLoginRoadTakesThePendingInvitation) {
    StartLobby();
    auto answers = LoginAnswers();
    answers[{'f', 77}] = Reply("f|77|r|s|");
    answers[{'f', 112}] = Reply("f|112|r|s|1|alice|900|3|2|");
    StartServers(answers);
    LogIn();
    InvitedGame game;
    NetworkManager net;
    net.SetBridge(&game);
    // Collects the leaderboard requests from the "|p|" field on, leaving out the user part that is
    // the same for each row.
    auto leaderboardRequests = [&] {
        std::vector<std::string> out;
        for (const auto& r : scripts->Requests())
            if (r.number == 111 || r.number == 112) out.push_back(r.text.substr(r.text.find("|p|")));
        return out;
    };
    struct Case {
        const char* name;
        bool invited, host;
        const char* menu;
    } cases[] = {
        {"no invitation", false, false, "loggin_success(\"alice\",\"\")"},
        {"join", true, false, "nextRaceNotFound()"},
        {"host", true, true, "nextRaceLobby()"},
    };
    // The server's record grows over all rows, so the expected number grows with it and is not
    // reset.
    size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.menu.clear();
        game.invited = c.invited;
        game.host = c.host;
        // Each kind of invitation has its own inviter, so the checks after the loop can tell the
        // join's traffic from the host's.
        game.inviter = c.host ? "dora" : "carl";
        game.cleared = 0;
        net.OnlineLoginRoad();
        // Ends the test if the menu heard nothing, since back() on an empty list is undefined.
        ASSERT_FALSE(game.menu.empty());
        EXPECT_EQ(game.menu.back(), c.menu);
        EXPECT_EQ(game.cleared, c.invited ? 1 : 0);
        EXPECT_TRUE(net.m_bLoggedIn);
        EXPECT_EQ(net.m_leaderboardKind, 2);
        EXPECT_EQ(session->GetLeaderboard()->GetExtraCount(), NetworkManager::kLeaderboardPointsField);
        ++asked;
        ASSERT_TRUE(Pump([&] { return leaderboardRequests().size() == asked && session->IsLeaderboardAnswered(); }));
        EXPECT_EQ(leaderboardRequests().back(), "|p|0|t|1|l|0|");
        // The flag stays set once an answer has come. Without the reset the next row could take
        // this answer for its own.
        session->SetLeaderboardAnswered(false);
    }
    // The join: the room of "carl" looked for, the friend search pending.
    EXPECT_EQ(std::string(net.m_friendRoomName), "carl");
    EXPECT_TRUE(net.m_bJoinFriendPending);
    // Seen from the client, 97 is the search by name, while the same number from the server is a
    // room list. The received list holds only the client's messages, so the two are not mixed up.
    ASSERT_TRUE(online_test::WaitUntil([&] {
        for (const auto& m : lobby->Received())
            if (m.type == 97 && m.fields.find("carl") != std::string::npos) return true;
        return false;
    }));
    // The host: a room on track index 1, the inviter invited.
    EXPECT_TRUE(net.m_bRaceMaster);
    EXPECT_EQ(net.m_trackIndex, 1);
    ASSERT_TRUE(online_test::WaitUntil([&] { return LobbyMessages(11) == 1; }));
    ASSERT_TRUE(Pump([&] {
        for (const auto& r : scripts->Requests())
            if (r.number == 77 && r.Value("n") == "dora" && r.Value("t") == "8") return true;
        return false;
    }));
}

// The login page's road through the manager: the connection starts again in the online mode, the
// login waits for the configuration that start asked for, then login and lobby login follow, the
// page hears "loggin_success", and the remembered name and password are written to the login
// file (with remember off, emptied).
TEST_F(OnlineFixture, TheLoginPagesLoginRunsTheWholeRoad) {
    StartLobby();
    auto answers = LoginAnswers();
    answers[{'f', 112}] = Reply("f|112|r|s|");
    StartServers(answers);
    // Makes the online session the one the manager creates when it starts the connection again.
    // The fixture's first session is then no longer the current one.
    COnlineSession::Install();
    InvitedGame game;
    NetworkManager net;
    net.SetBridge(&game);
    for (bool remember : {true, false}) {
        SCOPED_TRACE(remember);
        game.menu.clear();
        // The choice is made on the session that exists before the login, and the checks below
        // look at its successor.
        if (COnlineSession* current = COnlineSession::Find()) current->SetRemember(remember);
        net.OnlineLogin("alice", "secret", "x");
        session = COnlineSession::Find();
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->GetRemember(), remember) << "the choice survives the new connection";
        auto said = [&](const std::string& call) {
            return std::find(game.menu.begin(), game.menu.end(), call) != game.menu.end();
        };
        // The manager drives its session itself, so this loop updates the manager and does not use
        // Pump.
        ASSERT_TRUE(online_test::WaitUntil([&] {
            clock->Advance(1);
            net.Update(34);
            return said("loggin_success(\"alice\",\"\")");
        }));
        EXPECT_FALSE(said("showErrorMessage(\"T600FF\",\"menu_10\")")) << "the login waited for the configuration";
        EXPECT_TRUE(net.m_bLoggedIn);
        // A newly built session is asked without a load call, so it already carries the login
        // file's content. With remember off, both the name and the password are empty.
        COnlineSession reread;
        EXPECT_STREQ(reread.GetLoginUserName(), remember ? "alice" : "");
        EXPECT_STREQ(reread.GetLoginPassword(), remember ? "secret" : "");
        EXPECT_EQ(debug.find("secret"), std::string::npos) << "the password is never logged";
    }
    // The server's record covers both passes, so the login of the first pass was not sent a second
    // time while waiting.
    size_t logins = 0;
    for (const auto& r : scripts->Requests()) logins += r.number == 15;
    EXPECT_EQ(logins, 2u) << "one login request each";
    net.CloseConnection();
}

// The owner's lobby through the manager, on the menus: the room carries the login name, and the
// slots follow the room's members without the page asking (a member who joins, a member's new
// user parameter). A search asks the lobby for its rooms again every 3 s while it runs, one
// request at a time, and not while a friend's room is looked for by name.
TEST_F(OnlineFixture, TheOnlineLobbyFollowsItsMembersAndASearchAsksAgain) {
    StartLobby();
    StartServers(LoginAnswers("alice"));
    COnlineSession::Install();
    InvitedGame game;
    game.stateName = "GS_MenuMain";
    game.playerName = "ProfileName";
    NetworkManager net;
    net.SetBridge(&game);
    // Looks for a menu call that begins with the prefix, which lets the checks leave out the later
    // arguments.
    auto said = [&](const std::string& prefix) {
        return std::any_of(game.menu.begin(), game.menu.end(),
                           [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    };
    // Moves network time and frame time by 1 ms a step, so these waits add little to the 3000 ms
    // interval checked further down.
    auto until = [&](const std::function<bool()>& done) {
        return online_test::WaitUntil([&] {
            clock->Advance(1);
            net.Update(1);
            return done();
        });
    };
    net.OnlineLogin("alice", "secret", "x");
    session = COnlineSession::Find();
    ASSERT_TRUE(until([&] { return said("loggin_success("); }));

    net.HostRoom(1, false, false);
    ASSERT_TRUE(until([&] { return said("gotoLobby("); }));
    // One byte more than the 16 that may be written, and zeroed, so the name is terminated at any
    // length.
    char host[17] = {};
    ASSERT_NE(session->GetLobbyState(), nullptr);
    session->GetLobbyState()->GetString(3, host, 16);
    EXPECT_STREQ(host, "alice") << "the login name, not the profile's";
    game.menu.clear();
    // The first number of the parameter is the car, shown as "Car3/10", and the seventh is the
    // ready mark. The later frame 38 changes only that seventh number from 1 to 0, and the drawn
    // slot changes from true to false.
    lobby->Inject(LS::Frame(17, Member("bob", "3 1 2 3 4 5 1 0")));
    ASSERT_TRUE(until([&] { return said("Multiplayer_changeSlot(1,false,\"bob\",\"Car3/10\",true,"); }))
        << "the member who joined, ready";
    game.menu.clear();
    lobby->Inject(LS::Frame(38, LS::Bytes16("bob") + LS::Bytes16("x") + LS::Bytes16("3 1 2 3 4 5 0 0")));
    ASSERT_TRUE(until([&] { return said("Multiplayer_changeSlot(1,false,\"bob\",\"Car3/10\",false,"); }))
        << "its ready mark gone";
    game.menu.clear();
    // Nothing changed: nothing is drawn again.
    for (int i = 0; i < 20; ++i) net.Update(1);
    EXPECT_FALSE(said("Multiplayer_changeSlot("));

    // The room selection: one list, then another 3000 ms of frames after each answer.
    net.EnterRoomSelection();
    ASSERT_TRUE(until([&] { return LobbyMessages(96) == 1 && session->GetRequestState() == COnlineSession::REQUEST_IDLE; }));
    EXPECT_EQ(net.m_state, NetworkManager::kStateSearching);
    // 2000 ms after the answer is too early for a new request. The 1000 ms below complete the
    // interval of 3000.
    net.Update(2000);
    EXPECT_EQ(session->GetRequestState(), COnlineSession::REQUEST_IDLE);
    // While the next list is under way no other is asked for.
    lobby->SetSilent(96);
    net.Update(1000);
    EXPECT_EQ(session->GetRequestState(), COnlineSession::REQUEST_LISTING) << "asked again";
    ASSERT_TRUE(until([&] { return LobbyMessages(96) == 2; }));
    // More than a whole interval passes while the request is open. It must not lead to a third
    // request, which the count of 2 confirms after the answer.
    net.Update(5000);
    // The server may answer again, but the request already swallowed gets its reply by hand: error
    // code 0 and no rooms.
    lobby->ResetReplies();
    lobby->Inject(LS::Frame(97, LS::Int(0) + LS::Int(0)));
    ASSERT_TRUE(until([&] { return session->GetRequestState() == COnlineSession::REQUEST_IDLE; }));
    EXPECT_EQ(LobbyMessages(96), 2u) << "the time counts from the answer";
    // A friend's room looked for by name is asked for once.
    net.m_bJoinFriendPending = true;
    // Twice the interval, and still no new list, because the pending friend search holds the
    // repetition back.
    net.Update(6000);
    EXPECT_EQ(session->GetRequestState(), COnlineSession::REQUEST_IDLE);
    net.m_bJoinFriendPending = false;
    net.CloseConnection();
}

// A configuration refused with code 101 ends the login that waited for it: the page shows the
// configuration error and no login request is sent.
TEST_F(OnlineFixture, ARefusedConfigurationEndsTheWaitingLogin) {
    StartLobby();
    // The login answers are all available, so a login that was sent by mistake would succeed and
    // be counted.
    StartServers(LoginAnswers(), "f|1|r|e|101|");
    COnlineSession::Install();
    InvitedGame game;
    NetworkManager net;
    net.SetBridge(&game);
    net.OnlineLogin("alice", "secret", "x");
    session = COnlineSession::Find();
    // The login is kept back and marked as waiting. The refusal has to clear this mark, or a later
    // configuration could still release the old login.
    EXPECT_TRUE(net.m_bLoginAwaitsConfiguration);
    ASSERT_TRUE(online_test::WaitUntil([&] {
        clock->Advance(1);
        net.Update(34);
        return !game.menu.empty();
    }));
    EXPECT_EQ(game.menu.front(), "showErrorMessage(\"T6017A\",\"menu_3\")");
    EXPECT_FALSE(net.m_bLoginAwaitsConfiguration);
    // Further frames after the error, to show that the login was dropped and not just delayed.
    for (int i = 0; i < 20; ++i) net.Update(34);
    EXPECT_EQ(scripts->RequestCount(), 0u);
    net.CloseConnection();
}

// The menu's natives reach the online session: "Join_Friend_Room" looks for the friend's room by
// name, "queryLeaderboardData" (kind, around me, track index) asks the leaderboard.
TEST_F(OnlineFixture, TheFriendRoomAndLeaderboardNativesReachTheSession) {
    StartLobby();
    auto answers = LoginAnswers();
    answers[{'f', 112}] = Reply("f|112|r|s|");
    StartServers(answers);
    LogIn();
    clock->SetNetworkGameActive(true);
    // The natives work on the shared manager, so the test has to use it too and cannot build its
    // own. The bridge points to a local object, which is why it is taken off again at the end,
    // together with the changed fields.
    NetworkManager& shared = NetworkManager::GetInstance();
    InvitedGame game;
    shared.SetBridge(&game);
    swfplayer::smart_ptr<swfplayer::player> player = new swfplayer::player;
    auto* env = new swfplayer::as_environment(player.get_ptr());
    // Calls a native the way the script player does. Arguments are pushed last to first, so the
    // first one ends on top of the stack, where the index passed in fn_call points. Afterwards as
    // many values are dropped as were pushed.
    auto call = [&](void (*native)(const swfplayer::fn_call&), std::vector<swfplayer::as_value> args) {
        for (int i = int(args.size()) - 1; i >= 0; i--) env->push(args[size_t(i)]);
        swfplayer::as_value result;
        swfplayer::fn_call fn(&result, nullptr, nullptr, env, int(args.size()), env->get_top_index(), "native");
        native(fn);
        env->drop(int(args.size()));
    };
    call(NativeJoinFriendRoom, {swfplayer::as_value("carl")});
    EXPECT_TRUE(shared.m_bJoinFriendPending);
    EXPECT_EQ(session->GetRequestState(), COnlineSession::REQUEST_LISTING);
    ASSERT_TRUE(online_test::WaitUntil([&] {
        for (const auto& m : lobby->Received())
            if (m.type == 97 && m.fields.find("carl") != std::string::npos) return true;
        return false;
    }));
    // Kind 1, around the player, track index 0. That index is track id 1, which the game places at
    // 11, and 1 is added, so the request has to contain "l|12|".
    call(NativeQueryLeaderboardData, {swfplayer::as_value(1), swfplayer::as_value(true), swfplayer::as_value(0)});
    EXPECT_EQ(shared.m_leaderboardKind, 1);
    ASSERT_TRUE(Pump([&] {
        for (const auto& r : scripts->Requests())
            if (r.number == 112 && r.text.find("|p|5|t|2|l|12|") != std::string::npos) return true;
        return false;
    }));
    // The shared manager outlives this test, so the pending search and the leaderboard kind are
    // put back for the tests after it.
    shared.m_bJoinFriendPending = false;
    shared.m_leaderboardKind = -1;
    shared.SetBridge(nullptr);
    delete env;
}

// "queryLeaderboardData": race times per track (the track list's place + 1, type 2, no extra
// values) or points and wins (track 0, type 1, two extra values); around me or the top ten. From
// the main menu the page waits for the answer.
TEST_F(OnlineFixture, LeaderboardQueriesByKind) {
    StartLobby();
    auto answers = LoginAnswers();
    answers[{'f', 111}] = Reply("f|111|r|s|n|");
    answers[{'f', 112}] = Reply("f|112|r|s|");
    StartServers(answers);
    LogIn();
    InvitedGame game;
    NetworkManager net;
    net.SetBridge(&game);
    // request is the full text expected at the server. Around the player it is number 112 with
    // "p|5", and for the top list number 111 with "p|10". Track index 2 is id 6, placed at 16,
    // plus 1 gives "l|17|". Index 12 does not exist and gives "l|0|", the same as the point
    // boards.
    struct Case {
        int32_t kind;
        bool aroundMe;
        int32_t trackIndex;
        const char* state;
        const char* request;
        int32_t extras;
    } cases[] = {
        {1, true, 2, "GS_MenuMain", "f|112|i|4242|u|Alice|p|5|t|2|l|17|", 0},  // track index 2 is id 6
        {1, false, 0, "GS_Race", "f|111|i|4242|u|Alice|p|10|t|2|x|0|c|1|l|12|", 0},
        {1, true, 12, "GS_MenuMain", "f|112|i|4242|u|Alice|p|5|t|2|l|0|", 0},  // no such track index
        {2, true, 5, "GS_MenuMain", "f|112|i|4242|u|Alice|p|5|t|1|l|0|", 2},
        {3, false, 5, "GS_MenuMain", "f|111|i|4242|u|Alice|p|10|t|1|x|0|c|1|l|0|", 2},
    };
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        game.stateName = c.state;
        net.m_bLeaderboardWait = false;
        // Pretends an older answer is present. The query has to clear the flag at once, and
        // otherwise the page would show old rows as the new result.
        session->SetLeaderboardAnswered(true);
        net.QueryLeaderboard(c.kind, c.aroundMe, c.trackIndex);
        EXPECT_EQ(net.m_leaderboardKind, c.kind);
        EXPECT_EQ(session->GetLeaderboard()->GetExtraCount(), c.extras);
        EXPECT_FALSE(session->IsLeaderboardAnswered()) << "an older answer is not shown for this one";
        // Only a query from the main menu makes the page wait; the same query during a race leaves
        // the flag off.
        EXPECT_EQ(net.m_bLeaderboardWait, std::string(c.state) == "GS_MenuMain");
        ++count;
        // Keeps the whole text of each leaderboard request, so the comparison below also covers
        // the user name and the order of the fields.
        auto boards = [&] {
            std::vector<std::string> out;
            for (const auto& r : scripts->Requests())
                if (r.number == 111 || r.number == 112) out.push_back(r.text);
            return out;
        };
        ASSERT_TRUE(Pump([&] { return boards().size() == count && session->IsLeaderboardAnswered(); }));
        EXPECT_EQ(boards().back(), c.request);
    }
}

} // namespace online_session_test
