// Two game programs on one machine race each other through the menus, headless and scripted as a
// player taps: one hosts a room, the other finds it and joins, the lobby fills, the race loads on
// both, both reach the multiplayer results and the host goes back to the multiplayer menu by the
// lobby button. Over the LAN the games stay on loopback (--lan-local, a port of the test's own);
// over Bluetooth they meet at a peer broker the test starts. Online, the games log in against the
// loopback online services tool as players type their logins, and meet in the tool's lobby.
#include "platform/peer/PeerClient.h"
#include "support/HelperProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace two_games_test {

struct Process {
    pid_t pid = -1;
    std::string outFile;
};

// lifeline: the program is handed this process's lifeline, so that it ends with this process.
Process spawn(std::vector<std::string> words, const std::string& outFile, bool lifeline = false) {
    Process p;
    p.outFile = outFile;
    qxtest::HelperOptions io;
    io.out = outFile;
    io.err = outFile + ".err";
    if (lifeline) io.handOver.push_back({platform::peer::LifelineFd(), platform::peer::kBrokerLifelineFd});
    p.pid = qxtest::startHelper(words, io);
    if (p.pid < 0) ADD_FAILURE() << "cannot start " << words[0];
    return p;
}

// A game of the pair: the sample content, a documents folder of its own, the small screen the
// scripts tap, one lap, the developers' keys (the scripts end the lap with 'W'). The tablet row
// without the double resolution (11): the same layout and flow as the default row, whose race
// frames would draw through the large bloom target that these checks do not read.
Process startGame(const qxtest::TempDir& tmp, const std::string& name, const std::string& script,
                  const std::vector<std::string>& network) {
    std::vector<std::string> words = {qxtest::binaryDir() + "/app/quorvex",
                                      "--headless",
                                      "--verbose",
                                      "--menus",
                                      "--debug-keys",
                                      "--laps",
                                      "1",
                                      "--frame-ms",
                                      "33",
                                      "--frames",
                                      "400000",
                                      "--screensize",
                                      "480x320",
                                      "--device-model",
                                      "11",
                                      "--data-dir",
                                      qxtest::binaryDir() + "/content",
                                      "--documents-dir",
                                      tmp.file(name + "-docs"),
                                      "--script",
                                      qxtest::sourceDir() + "/tests/app/scripts/" + script};
    words.insert(words.end(), network.begin(), network.end());
    return spawn(words, tmp.file(name + "-stdout.txt"));
}

struct Ended {
    int status = -1;
    std::string out;
};

Ended finish(const Process& p) {
    Ended e;
    e.status = qxtest::waitHelper(p.pid);
    if (e.status < 0) return e;
    e.out = qxtest::readFileBytes(p.outFile);
    return e;
}

// The state changes ("from>to") the run went through, in order.
std::vector<std::string> stateSteps(const std::string& out) {
    std::vector<std::string> steps;
    const std::regex change("quorvex: state (\\d+) -> (\\d+)\n");
    for (std::sregex_iterator it(out.begin(), out.end(), change), end; it != end; ++it)
        steps.push_back((*it)[1].str() + ">" + (*it)[2].str());
    return steps;
}

// The first of the wanted steps the run does not go through in this order; empty when none.
std::string firstMissing(const std::string& out, const std::vector<std::string>& wanted) {
    const std::vector<std::string> steps = stateSteps(out);
    size_t at = 0;
    for (const std::string& w : wanted) {
        while (at < steps.size() && steps[at] != w) ++at;
        if (at == steps.size()) return w;
        ++at;
    }
    return "";
}

// A free port on loopback for the games' discovery (UDP) and their transports.
int freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// A peer broker of the test's own on a free port. It ends with the test, also when the test is
// killed hard (its lifeline), and at the end of the test, also when a check fails.
struct TestBroker {
    Process process;
    std::string port;

    explicit TestBroker(const qxtest::TempDir& tmp) {
        const std::string portFile = tmp.file("broker-port");
        process = spawn({qxtest::binaryDir() + "/tools/qxpeerbroker", "--port", "0", "--port-file", portFile,
                         "--watch-fd", std::to_string(platform::peer::kBrokerLifelineFd)},
                        tmp.file("broker-stdout.txt"), true);
        if (process.pid <= 0) return;
        // The broker writes its port once it listens.
        for (int i = 0; i < 3000 && port.empty(); ++i) {
            port = qxtest::readFileBytes(portFile);
            while (!port.empty() && (port.back() == '\n' || port.back() == ' ')) port.pop_back();
            if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;
    ~TestBroker() { stop(); }

    void stop() {
        if (process.pid <= 0) return;
        ::kill(process.pid, SIGTERM);
        qxtest::waitHelper(process.pid);
        process.pid = -1;
    }
};

void expectTheRoad(const Ended& host, const Ended& join) {
    ASSERT_EQ(host.status, 0) << host.out;
    ASSERT_EQ(join.status, 0) << join.out;
    for (const Ended* e : {&host, &join}) {
        EXPECT_EQ(e->out.find("ran out"), std::string::npos) << e->out;
        // The menus to the multiplayer menu, the race loaded from its lobby, the lap, the outro,
        // the multiplayer results.
        EXPECT_EQ(firstMissing(e->out, {"4>5", "5>11", "11>38", "41>42", "42>47", "47>50"}), "") << e->out;
    }
    EXPECT_EQ(firstMissing(host.out, {"47>50", "50>11"}), "") << "the results page leads back\n" << host.out;
}

// What a run's "show" line said of a field of the movie: the text, "(hidden)" for a hidden field,
// "(none)" when the run had no such line.
std::string shown(const std::string& out, const std::string& movie, const std::string& field) {
    const std::string prefix = "quorvex: " + movie + " " + field + " shows ";
    const size_t at = out.find(prefix);
    if (at == std::string::npos) return "(none)";
    const size_t start = at + prefix.size();
    const std::string said = out.substr(start, out.find('\n', start) - start);
    if (said == "nothing: it is hidden") return "(hidden)";
    return said.size() >= 2 && said.front() == '"' && said.back() == '"' ? said.substr(1, said.size() - 2) : said;
}

// The lobby reads alike on both sides: the host's seat first with the host's mark, the joiner's
// whole 15-letter name second; the host has Start, the joiner is told that the host starts (the
// host's Ready is gone). The standings beside the outro never put a car out that finished, and
// both sides agree on who heads them; each side's title follows its own player's place there
// (both players ended their lap by 'W': the one whose finish came second is on the podium, it did
// not win).
void expectThePages(const Ended& host, const Ended& join) {
    const std::string lobby = "menu_lobby.";
    const std::string endScreen = "hud.hud_movie_clip_controller.mc_endScreen.";
    const std::string first = shown(host.out, "hud", endScreen + "mc_standings.row1.name");
    EXPECT_TRUE(first == "John_Doe" || first == "Bartholomew_Lee") << first;
    EXPECT_EQ(shown(join.out, "hud", endScreen + "mc_standings.row1.name"), first);
    for (const Ended* e : {&host, &join}) {
        SCOPED_TRACE(e == &host ? "host" : "joiner");
        EXPECT_EQ(shown(e->out, "menu_multiplayer", lobby + "slot_0.slot_name"), "John_Doe");
        EXPECT_EQ(shown(e->out, "menu_multiplayer", lobby + "slot_1.slot_name"), "Bartholomew_Lee");
        EXPECT_EQ(shown(e->out, "menu_multiplayer", lobby + "slot_0.host_mark.host_text"), "Host");
        for (const char* row : {"row1", "row2"}) {
            const std::string time = shown(e->out, "hud", endScreen + "mc_standings." + row + ".time");
            EXPECT_EQ(time.find("out after"), std::string::npos) << row << ": " << time;
            EXPECT_NE(time, "(none)") << row;
        }
        const std::string own = e == &host ? "John_Doe" : "Bartholomew_Lee";
        // The scripts' first tap chose Italian: "Race won!", "Podium finish!".
        EXPECT_EQ(shown(e->out, "hud", endScreen + "mc_title.result"), first == own ? "Gara vinta!" : "Sul podio!");
        // The log's results line reads the same standings: both cars finished, none is out.
        std::smatch found;
        EXPECT_TRUE(std::regex_search(e->out, found, std::regex("quorvex: results: ([^\n]*)\n"))) << e->out;
        const std::string results = found.empty() ? std::string() : found[1].str();
        const std::regex both(R"(1\. car [01]( \(player\))? \d\d:\d\d\.\d\d, 2\. car [01]( \(player\))? \d\d:\d\d\.\d\d)");
        EXPECT_TRUE(std::regex_match(results, both)) << results;
        EXPECT_EQ(results.rfind("1. car 0 (player)", 0) == 0, first == own) << results;
    }
    // The scripts' first tap chose Italian.
    EXPECT_EQ(shown(host.out, "menu_multiplayer", lobby + "start.start_host.btn_readyStart.label"), "Avvia");
    EXPECT_EQ(shown(host.out, "menu_multiplayer", lobby + "start.start_join.start_wait.host_starts"), "(hidden)");
    EXPECT_EQ(shown(join.out, "menu_multiplayer", lobby + "start.start_host.btn_readyStart.label"), "(hidden)");
    EXPECT_EQ(shown(join.out, "menu_multiplayer", lobby + "start.start_join.start_wait.host_starts"),
              "L'host avvia la gara.");
}

TEST(TwoGamesLan, TwoGamesOnOneMachineHostJoinAndRaceToTheMultiplayerResults) {
    qxtest::TempDir tmp;
    const int port = freeUdpPort();
    ASSERT_GT(port, 0);
    // The local game's button asks whether there is Bluetooth, which finds or starts the peer
    // broker: the games find the test's, so that none starts the machine's, which would outlive
    // the test.
    const TestBroker broker(tmp);
    ASSERT_GT(broker.process.pid, 0);
    ASSERT_FALSE(broker.port.empty()) << "the broker never listened";
    const std::vector<std::string> lan = {"--lan-local", std::to_string(port), "--peer-broker-port", broker.port};
    const Process host = startGame(tmp, "host", "two-games-lan-host.txt", lan);
    const Process join = startGame(tmp, "join", "two-games-lan-join.txt", lan);
    const Ended hostEnd = finish(host);
    const Ended joinEnd = finish(join);
    expectTheRoad(hostEnd, joinEnd);
    expectThePages(hostEnd, joinEnd);
}

TEST(TwoGamesBluetooth, TwoGamesMeetAtThePeerBrokerAndRaceToTheMultiplayerResults) {
    qxtest::TempDir tmp;
    TestBroker broker(tmp);
    ASSERT_GT(broker.process.pid, 0);
    ASSERT_FALSE(broker.port.empty()) << "the broker never listened";
    const std::vector<std::string> bluetooth = {"--peer-broker-port", broker.port};
    const Process host = startGame(tmp, "host", "two-games-bluetooth-host.txt", bluetooth);
    const Process join = startGame(tmp, "join", "two-games-bluetooth-join.txt", bluetooth);
    const Ended hostEnd = finish(host);
    const Ended joinEnd = finish(join);
    broker.stop();
    expectTheRoad(hostEnd, joinEnd);
    expectThePages(hostEnd, joinEnd);
}

// The value of a text field of a JSON line ("key":"value", no escapes); empty when absent.
std::string jsonText(const std::string& line, const std::string& key) {
    const std::string mark = "\"" + key + "\":\"";
    const size_t at = line.find(mark);
    if (at == std::string::npos) return {};
    const size_t from = at + mark.size();
    const size_t to = line.find('"', from);
    return to == std::string::npos ? std::string() : line.substr(from, to - from);
}

struct OnlineServices {
    Process process;
    std::string config;
    std::string ca;
};

// The loopback online services tool, once it listens: its configuration address and its CA.
OnlineServices startOnlineServices(const qxtest::TempDir& tmp) {
    OnlineServices s;
    const std::string infoFile = tmp.file("online-info");
    s.process = spawn({qxtest::binaryDir() + "/tools/qxonlineservers", "--info-file", infoFile},
                      tmp.file("services-stdout.txt"));
    if (s.process.pid <= 0) return s;
    // The tool writes its ready line once every server listens (a hang guard only).
    std::string ready;
    for (int i = 0; i < 6000 && ready.empty(); ++i) {
        ready = qxtest::readFileBytes(infoFile);
        if (ready.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    s.config = jsonText(ready, "config");
    s.ca = jsonText(ready, "ca");
    return s;
}

Ended stopOnlineServices(const OnlineServices& s) {
    if (s.process.pid > 0) ::kill(s.process.pid, SIGTERM);
    return finish(s.process);
}

// The player types the login into the multiplayer screen's fields and confirms; the game trusts
// the tool's CA by --online-ca, and the tool sees the typed login (never the password), the
// game reaches the lobby logged in.
TEST(OnlineLoginRun, TheTypedLoginReachesTheLoopbackServicesAndTheGameLogsIn) {
    qxtest::TempDir tmp;
    const OnlineServices services = startOnlineServices(tmp);
    ASSERT_GT(services.process.pid, 0);
    ASSERT_FALSE(services.config.empty()) << "the online services never listened";
    ASSERT_NE(services.ca.find('/'), std::string::npos) << services.ca;
    const Process game = startGame(tmp, "player", "online-login.txt",
                                   {"--multiplayer-config", services.config, "--online-ca", services.ca});
    const Ended played = finish(game);
    const Ended tool = stopOnlineServices(services);
    ASSERT_EQ(played.status, 0) << played.out;
    EXPECT_EQ(played.out.find("ran out"), std::string::npos) << played.out;
    EXPECT_EQ(firstMissing(played.out, {"4>5", "5>11"}), "") << played.out;
    EXPECT_EQ(tool.status, 0) << tool.out;
    EXPECT_NE(tool.out.find("{\"event\":\"login\",\"user\":\"rider7\",\"accepted\":true}"), std::string::npos)
        << tool.out;
    EXPECT_NE(tool.out.find("{\"event\":\"exit\"}"), std::string::npos) << tool.out;
    for (const std::string& text : {played.out, tool.out, qxtest::readFileBytes(game.outFile + ".err"),
                                    qxtest::readFileBytes(services.process.outFile + ".err")})
        EXPECT_EQ(text.find("s3cret_pw"), std::string::npos) << "the password stays out of every output";
}

// ---- Players who come and go ----

// The file holds the text (the helper is still running, or ends without it: false then). The
// games go on as they were scripted; this waits for what they print.
bool waitForText(const std::string& file, const std::string& text, pid_t pid) {
    // A hang guard only: the games print it long before.
    for (int i = 0; i < 60000; ++i) {
        if (qxtest::readFileBytes(file).find(text) != std::string::npos) return true;
        if (pid > 0 && qxtest::processGone(pid)) return qxtest::readFileBytes(file).find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A stand-in player (tools/qxnetpeer) with its options and steps.
Process startPeer(const qxtest::TempDir& tmp, const std::string& name, std::vector<std::string> words) {
    words.insert(words.begin(), qxtest::binaryDir() + "/tools/qxnetpeer");
    return spawn(words, tmp.file(name + "-peer.txt"));
}

// What a game wrote to standard error: with --verbose, the engine's log ("quorvex: ..." lines).
std::string logOf(const Process& p) { return qxtest::readFileBytes(p.outFile + ".err"); }

// Over the LAN, one game pair and two stand-ins (qxnetpeer --manager): the first game hosts,
// the second (named Bert) joins; the first leaves the lobby, and Bert is told it hosts the room
// now, which is found again under Bert's name; the first game joins again and is minimised in the
// lobby for longer than a pause may last, while two stand-ins join and Bert starts the race of
// four (the stand-ins send their controls, as a game's race start does, so that it starts); in the
// race the first game gives up through the pause menu (whose Restart a network race does not
// have) and a stand-in is killed: Bert is told each time who left, races on and reaches the
// results, and the stand-in that stayed shows the same departures. About three minutes of the
// sanitizer build, most of it the games' start-up and menus and the killed stand-in's 15 s.
TEST(TwoGamesLanPeopleComeAndGo, APlayerWhoLeavesOrIsKilledLeavesTheOthersRacingToTheResults) {
    qxtest::TempDir tmp;
    const int port = freeUdpPort();
    ASSERT_GT(port, 0);
    const TestBroker broker(tmp);
    ASSERT_FALSE(broker.port.empty()) << "the broker never listened";
    const std::vector<std::string> lan = {"--lan-local", std::to_string(port), "--peer-broker-port", broker.port};
    const Process first = startGame(tmp, "first", "two-games-lan-come-and-go-first.txt", lan);
    const Process bert = startGame(tmp, "bert", "two-games-lan-come-and-go-second.txt", lan);
    // The stand-ins join once Bert hosts the room (else one of them might take it over).
    ASSERT_TRUE(waitForText(bert.outFile + ".err", "hosts the room now", bert.pid)) << logOf(bert);
    const std::vector<std::string> peer = {"--port", std::to_string(port)};
    auto standIn = [&](const std::string& name, std::vector<std::string> steps) {
        std::vector<std::string> words = peer;
        words.insert(words.end(), {"--manager", name, "lan", "join", "players:4", "race"});
        words.insert(words.end(), steps.begin(), steps.end());
        return startPeer(tmp, name, words);
    };
    const Process killed = standIn("Kim", {"@3600000"});
    const Process stays = standIn("Sam", {"finish:60000", "results", "exit"});
    ASSERT_TRUE(waitForText(killed.outFile, "\"race_start\"", killed.pid)) << qxtest::readFileBytes(killed.outFile);
    ASSERT_TRUE(waitForText(bert.outFile, "state 41 -> 42", bert.pid)) << bert.outFile;
    qxtest::killHelper(killed.pid);
    const Ended firstEnd = finish(first);
    const Ended bertEnd = finish(bert);
    const Ended stayed = finish(stays);
    ASSERT_EQ(firstEnd.status, 0) << firstEnd.out;
    ASSERT_EQ(bertEnd.status, 0) << bertEnd.out;
    const std::string firstLog = logOf(first), bertLog = logOf(bert);
    // The first game: host, room left, the room found again under its new host's name, the race
    // reached while minimised, given up for the main menu.
    EXPECT_EQ(firstMissing(firstEnd.out, {"5>11", "11>38", "41>42", "42>5"}), "") << firstEnd.out;
    EXPECT_NE(firstLog.find("NetworkManager: rooms: Bert (1)"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("GS_Race: the player leaves the race"), std::string::npos) << firstLog;
    // Bert: told it hosts, the race started by it with four, the departures told, the results.
    EXPECT_NE(bertLog.find("told 4014E "), std::string::npos) << "\"The host left: you host the race now.\"\n" << bertLog;
    EXPECT_EQ(firstMissing(bertEnd.out, {"11>38", "41>42", "42>47", "47>50", "50>11"}), "") << bertEnd.out;
    EXPECT_NE(bertLog.find("GS_Race: John_Doe left the race"), std::string::npos) << bertLog;
    EXPECT_NE(bertLog.find("GS_Race: Kim left the race"), std::string::npos) << bertLog;
    // The stand-in that stayed sent its finish (60 s) without driving a metre: the log's results
    // line reads it finished with the room's time, as the standings page does.
    EXPECT_TRUE(std::regex_search(bertEnd.out, std::regex(R"(quorvex: results: [^\n]*\d\. car \d 01:00\.00)")))
        << bertEnd.out;
    for (const std::string& log : {firstLog, bertLog}) {
        EXPECT_EQ(log.find("GS_Race: connection"), std::string::npos) << log;
        EXPECT_EQ(log.find("told 60107 "), std::string::npos) << "\"The connection was lost.\"\n" << log;
    }
    // The stand-in that stayed: the race started, the two who left have time 0.
    EXPECT_EQ(stayed.status, 0) << stayed.out;
    EXPECT_NE(stayed.out.find("\"race_start\""), std::string::npos) << stayed.out;
    EXPECT_NE(stayed.out.find("[\"John_Doe\",0]"), std::string::npos) << stayed.out;
    EXPECT_NE(stayed.out.find("[\"Kim\",0]"), std::string::npos) << stayed.out;
}

// Over Bluetooth, one game pair and stand-ins: a stand-in fills the host's room, and the other
// game finds it listed full and is told so by Play now; the stand-in killed, the game joins,
// leaves, finds the room again and joins again; in the race a late stand-in finds the room
// racing and is refused; the host killed, the game is told its host left, races on alone and
// reaches the results; from there its main menu leads to a new host's room, whose race starts
// with both players' controls. About four minutes of the sanitizer build.
TEST(TwoGamesBluetoothPeopleComeAndGo, AFullRoomIsToldARoomIsFoundAgainAndTheRaceOutlivesItsHost) {
    qxtest::TempDir tmp;
    TestBroker broker(tmp);
    ASSERT_FALSE(broker.port.empty()) << "the broker never listened";
    const std::vector<std::string> bluetooth = {"--peer-broker-port", broker.port};
    const Process host = startGame(tmp, "host", "two-games-bluetooth-come-and-go-host.txt", bluetooth);
    const Process join = startGame(tmp, "join", "two-games-bluetooth-come-and-go-join.txt", bluetooth);
    // The stand-in joins the host's room as soon as there is one, and stays until it is killed.
    const Process filler = startPeer(tmp, "filler", {"--bluetooth", broker.port, "join", "wait:joined", "@3600000"});
    ASSERT_TRUE(waitForText(join.outFile + ".err", "told 40041 ", join.pid)) << "\"This race is full.\"\n" << logOf(join);
    qxtest::killHelper(filler.pid);
    ASSERT_TRUE(waitForText(join.outFile, "state 41 -> 42", join.pid)) << qxtest::readFileBytes(join.outFile);
    const Process late = startPeer(tmp, "late", {"--bluetooth", broker.port, "join", "wait:racing", "exit"});
    const Ended lateEnd = finish(late);
    ::kill(host.pid, SIGKILL);
    const Ended hostEnd = finish(host);
    // At the results the game goes back to the main menu and finds a new host (a stand-in), whose
    // race starts once the game's controls are in.
    ASSERT_TRUE(waitForText(join.outFile, "state 47 -> 50", join.pid)) << qxtest::readFileBytes(join.outFile);
    const Process next = startPeer(tmp, "next", {"--manager", "Bob", "--bluetooth", broker.port, "bluetooth", "host",
                                                 "players:2", "load", "race", "controls:1", "@1000", "exit"});
    const bool controls = waitForText(next.outFile, "\"event\":\"controls\"", next.pid);
    const Ended joinEnd = finish(join);
    qxtest::killHelper(next.pid);
    broker.stop();
    ASSERT_EQ(joinEnd.status, 0) << joinEnd.out;
    const std::string joinLog = logOf(join);
    EXPECT_EQ(lateEnd.status, 0) << lateEnd.out;
    EXPECT_NE(lateEnd.out.find("\"event\":\"racing\""), std::string::npos) << lateEnd.out;
    // Full, then joined twice (in, out, in again), the race, the host gone, the results.
    EXPECT_NE(joinLog.find("(2, full)"), std::string::npos) << joinLog;
    EXPECT_EQ(firstMissing(joinEnd.out, {"5>11", "11>38", "41>42", "42>47", "47>50", "50>11", "11>38", "41>42"}), "")
        << joinEnd.out;
    EXPECT_NE(joinLog.find("GS_Race: John_Doe left the race"), std::string::npos) << joinLog;
    EXPECT_EQ(joinLog.find("GS_Race: connection"), std::string::npos) << joinLog;
    // The game that had taken its first race over got the new host's controls, and the new host
    // the game's: each side's start had both.
    EXPECT_TRUE(controls) << qxtest::readFileBytes(next.outFile);
    EXPECT_NE(joinLog.find("NetworkManager: rooms: Bob (1)"), std::string::npos) << joinLog;
    EXPECT_NE(joinLog.find("NetworkManager: the controls of 1 are in"), std::string::npos) << joinLog;
    EXPECT_EQ(joinLog.find("told 60107 "), std::string::npos) << "\"The connection was lost.\"\n" << joinLog;
    EXPECT_EQ(hostEnd.status, 128 + SIGKILL);
}

// Two players online through the menus: each types a login on the login page (the host taps its
// fields and Log in, the other goes by the keys: Tab from the user name to the password, then to
// Log in), the host hosts from the page the login leads to, the other finds the room and joins it,
// the host starts, both race to the multiplayer results and the host's main menu button leads back
// to the login page.
TEST(TwoGamesOnline, TwoGamesLogInHostJoinAndRaceToTheMultiplayerResults) {
    qxtest::TempDir tmp;
    const OnlineServices services = startOnlineServices(tmp);
    ASSERT_GT(services.process.pid, 0);
    ASSERT_FALSE(services.config.empty()) << "the online services never listened";
    const std::vector<std::string> online = {"--multiplayer-config", services.config, "--online-ca", services.ca};
    const Process host = startGame(tmp, "host", "two-games-online-host.txt", online);
    const Process join = startGame(tmp, "join", "two-games-online-join.txt", online);
    const Ended hostEnd = finish(host);
    const Ended joinEnd = finish(join);
    const Ended tool = stopOnlineServices(services);
    expectTheRoad(hostEnd, joinEnd);
    // The keys put the name and the password each into its own field before Log in took them.
    EXPECT_EQ(shown(joinEnd.out, "menu_multiplayer", "menu_10.login_fields.UserName_txt"), "joinrider");
    EXPECT_EQ(shown(joinEnd.out, "menu_multiplayer", "menu_10.login_fields.Password_txt"), "*******");
    for (const char* user : {"hostrider", "joinrider"})
        EXPECT_NE(tool.out.find(std::string("{\"event\":\"login\",\"user\":\"") + user + "\",\"accepted\":true}"),
                  std::string::npos)
            << user << "\n" << tool.out;
    for (const std::string& text : {hostEnd.out, joinEnd.out, tool.out, qxtest::readFileBytes(host.outFile + ".err"),
                                    qxtest::readFileBytes(join.outFile + ".err")})
        for (const char* password : {"h0st_pw", "j0in_pw"})
            EXPECT_EQ(text.find(password), std::string::npos) << "the passwords stay out of every output";
}

} // namespace two_games_test
