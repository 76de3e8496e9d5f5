// The registration machine and the ads feed over the real player client against the player-script
// server on loopback, on a replaced clock: every road of a run, the waits, arming and abandoning,
// and the news number kept in "ads.dat".
#include "services/push/KVAdAdvRss.h"
#include "services/push/KVAppleMain.h"

#include "Externals/KVXPlayer/PlayerTestSupport.h"
#include "Online/KVXPlayerServerConfig.h"
#include "online_support/PlayerScriptServer.h"
#include "platform/device/Documents.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using online_test::PlayerRequest;
using online_test::PlayerScriptServer;
using xplayer_test::Report;

// An empty list gives a channel without items, which the walk must tell apart from a feed with no
// channel at all.
std::string Feed(const std::vector<std::string>& ids) {
    std::string text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title>";
    for (const std::string& id : ids) text += "<item><id>" + id + "</id><title>t</title></item>";
    return text + "</channel></rss>";
}

PlayerScriptServer::Answer Reply(std::string body) {
    // The body is captured by value because the answer is produced when a request arrives, after
    // the caller's string may be gone.
    return [body](const PlayerRequest&) { return PlayerScriptServer::Body(body); };
}

// Gives each test an empty save folder with a known game id, and clears the configuration, script
// address and push token, which live in the process. They are cleared both before and after, so
// that neither an earlier test nor this one leaves a configuration that would make a run skip its
// first request.
class PushRegistrationTest : public xplayer_test::PlayerFixture {
protected:
    PushRegistrationTest() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/qx-push-XXXXXX";
        folder = mkdtemp(pattern);
        // The save path is a bare prefix put directly before file names, so it needs the trailing
        // slash; the documents path is set without one.
        XPlayerSetSavePathPrefix(folder + "/");
        platform::device::setDocumentsPath(folder);
        // The source of the 4242 that requests are expected to carry as the game id.
        std::ofstream(folder + "/oconf.bar") << "QZN: 4242\n";
        KVXPlayerSereverConfig::ResetProcessState();
        std::memset(sPushTokenText, 0, sizeof sPushTokenText);
    }
    ~PushRegistrationTest() override {
        KVXPlayerSereverConfig::ResetProcessState();
        KVXPlayerSereverConfig::SetScriptAddress("");
        platform::device::setDocumentsPath("");
        XPlayerSetSavePathPrefix("");
        XPlayerSetGameVersion("");
        XPlayerSetGameId(0);
        std::memset(sPushTokenText, 0, sizeof sPushTokenText);
        std::error_code ignored;
        // The overload with an error code does not throw on a failed removal, which matters inside
        // a destructor.
        std::filesystem::remove_all(folder, ignored);
    }

    static std::string Address(const PlayerScriptServer& server) {
        return "http://127.0.0.1:" + std::to_string(server.Port());
    }
    // A player service on one server: its configuration reply names the server itself as the
    // player service; other scripts answer from the table.
    std::unique_ptr<PlayerScriptServer> SelfNamingService(std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer> scripts) {
        // The script table must be handed over before the server exists, but the port is known
        // only afterwards. The answer therefore reads a shared cell that is filled once the server
        // is built. The script address is set last, so no client can ask before the cell holds the
        // port. The cell is shared because the answer outlives this function.
        auto port = std::make_shared<uint16_t>(0);
        scripts[{'f', 1}] = [port](const PlayerRequest&) {
            return PlayerScriptServer::Body("f|1|r|s|XplayerURL|http://127.0.0.1:" + std::to_string(*port) +
                                            "/x.php|type|t|XPPHPVerNo|3|");
        };
        auto server = std::make_unique<PlayerScriptServer>(std::move(scripts));
        *port = server->Port();
        KVXPlayerSereverConfig::SetScriptAddress(Address(*server));
        return server;
    }

    // The callbacks capture the fixture, so the machine must not outlive it. The language is read
    // when the machine asks for it, not when it is built.
    KVAppleMain::Inputs InputsFor(int32_t chosen) {
        KVAppleMain::Inputs inputs;
        inputs.language = [this] { return language; };
        inputs.gameVersion = [] { return std::string("1.2.3"); };
        inputs.log = [this](const char* text) { log.push_back(text); };
        language = chosen;
        return inputs;
    }
    // Steps once a frame until the machine rests (real time bounds the replies).
    bool RunFrames(KVAppleMain& machine) {
        // The replaced clock stands still here, so the machine's own time limits cannot pass
        // during the loop: it reaches End through replies, or the wait gives up and the result is
        // false. Despite its name, RunToEnd returns while a reply is outstanding and has to be
        // called again.
        return online_test::WaitUntil([&] {
            machine.RunToEnd();
            return machine.GetState() == KVAppleMain::End;
        });
    }
    int LogCount(const std::string& line) const {
        int n = 0;
        for (const std::string& l : log) n += l == line ? 1 : 0;
        return n;
    }
    static std::vector<int32_t> Functions(const PlayerScriptServer& server) {
        std::vector<int32_t> out;
        for (const PlayerRequest& r : server.Requests()) out.push_back(r.number);
        return out;
    }

    std::string folder;
    int32_t language = 1;
    std::vector<std::string> log;
};

TEST_F(PushRegistrationTest, EveryRoadOfARun) {
    struct Case {
        const char* name;
        int32_t language;
        bool configured;         // the configuration is known before the run
        std::string reply115;
        // The numbers of the requests expected in order: 1 asks for the configuration, 115 sends
        // the user information, 204 fetches the ads feed. Each one depends on the previous step
        // having succeeded.
        std::vector<int32_t> functions;
        const char* languageField;
    };
    const Case cases[] = {
        {"all replies successful", 1, false, "f|115|r|s|", {1, 115, 204}, "EN"},
        {"configuration known", 1, true, "f|115|r|s|", {115, 204}, "EN"},
        {"a failure reply to 115 skips the ads", 2, false, "f|115|r|e|7|", {1, 115}, "FR"},
        {"language 9", 9, true, "f|115|r|s|", {115, 204}, "KO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the configuration of the previous case, which would otherwise make the next one
        // skip request 1.
        KVXPlayerSereverConfig::ResetProcessState();
        log.clear();
        auto service = SelfNamingService(
            {{{'f', 115}, Reply(c.reply115)}, {{'f', 204}, Reply("f|204|r|s|" + Feed({"3"}))}});
        if (c.configured) {
            // A first configuration run, then only the machine's requests count.
            KVXPlayerSereverConfig config("1.2.3");
            xplayer_test::RecordingListener heard;
            config.SetListener(&heard);
            int32_t result = 0;
            config.GetWebConfig(&result);
            // The configuration object has to be pumped until its listener hears a report; only
            // then is the configuration known to the process.
            ASSERT_TRUE(online_test::WaitUntil([&] {
                config.Update();
                return !heard.reports.empty();
            }));
            ASSERT_TRUE(KVXPlayerSereverConfig::IsConfigured());
        }
        // Counted after the preparing run, so that its request 1 is not taken for one of the
        // machine's.
        const size_t before = service->RequestCount();

        KVAppleMain machine(InputsFor(c.language));
        machine.SetInitState();
        ASSERT_TRUE(RunFrames(machine));
        // A finished run holds nothing any more: both its components and its observer are released
        // on reaching End.
        EXPECT_FALSE(machine.HasComponents());
        EXPECT_FALSE(machine.HasObserver());
        std::vector<int32_t> sent;
        const std::vector<PlayerRequest> requests = service->Requests();
        for (size_t i = before; i < requests.size(); ++i) sent.push_back(requests[i].number);
        EXPECT_EQ(sent, c.functions);
        for (size_t i = before; i < requests.size(); ++i) {
            const PlayerRequest& r = requests[i];
            if (r.number == 115) {
                EXPECT_EQ(r.Value("l"), c.languageField);
                EXPECT_EQ(r.Value("u"), "Korvalis");
                EXPECT_EQ(r.Value("s"), "full");
                EXPECT_EQ(r.Value("i"), "4242");
                char id[256] = {};
                GetDeviceUniqueIdentifier(id);
                EXPECT_FALSE(std::string(id).empty());
                EXPECT_EQ(r.Value("udid"), id);
                // No push service: the token field is empty.
                EXPECT_NE(r.text.find("|d||udid|"), std::string::npos) << r.text;
            }
            if (r.number == 204) {
                EXPECT_EQ(r.Value("l"), c.languageField);
                EXPECT_EQ(r.Value("y"), "2");
                EXPECT_EQ(r.Value("u"), "4242");
            }
        }
        EXPECT_EQ(LogCount("KVAppleMain---NS_END"), 1);
        // The logged result tells the roads apart: 1 when the configuration is already known, 0
        // when a request goes out and must be waited for, and -1, seen in a later test, when it
        // cannot be asked for.
        EXPECT_EQ(LogCount(c.configured ? "SendGetServerConfig ret = 1" : "SendGetServerConfig ret = 0"), 1);
    }
}

TEST_F(PushRegistrationTest, OneStepAFrame) {
    // A reply that never comes: the machine rests in its wait and each frame returns.
    PlayerScriptServer service({{{'f', 1}, [](const PlayerRequest&) { return online_test::HttpReply::Never(); }}});
    KVXPlayerSereverConfig::SetScriptAddress(Address(service));
    KVAppleMain machine(InputsFor(1));
    machine.SetInitState();
    // One call carries the machine from Init through sending into its wait, then returns without
    // blocking.
    machine.RunToEnd();
    EXPECT_EQ(machine.GetState(), KVAppleMain::WaitServerConfig);
    // The frames go on until the request is in; the machine still waits.
    ASSERT_TRUE(online_test::WaitUntil([&] {
        machine.RunToEnd();
        return service.RequestCount() == 1;
    }));
    // Further frames must not send the request again; the single entry in the final check proves
    // that they did not.
    for (int i = 0; i < 20; ++i) machine.RunToEnd();
    EXPECT_EQ(machine.GetState(), KVAppleMain::WaitServerConfig);
    // The component's own time-out (18001 ms) ends the wait; no saved file answers.
    clock.advanceMs(18001);
    // With no configuration the run goes straight to its end, without requests 115 or 204.
    ASSERT_TRUE(RunFrames(machine));
    EXPECT_EQ(Functions(service), std::vector<int32_t>{1});
}

TEST_F(PushRegistrationTest, NoLanguageSendsNothingAndTheWaitEndsAtItsLimit) {
    auto service = SelfNamingService({{{'f', 115}, Reply("f|115|r|s|")}});
    // Language -1 has no code, so no user information can be sent. The machine enters the wait all
    // the same, and as no reply can come, only the limit gets it out.
    KVAppleMain machine(InputsFor(-1));
    machine.SetInitState();
    ASSERT_TRUE(online_test::WaitUntil([&] {
        machine.RunToEnd();
        return machine.GetState() == KVAppleMain::WaitUserInfo;
    }));
    // One millisecond short of the limit the machine still waits; exactly at the limit it leaves.
    // The clock did not move before this, so the whole limit is measured from entering the wait.
    clock.advanceMs(KVAppleMain::kWaitLimitMs - 1);
    machine.RunToEnd();
    EXPECT_EQ(machine.GetState(), KVAppleMain::WaitUserInfo);
    clock.advanceMs(1);
    machine.RunToEnd();
    EXPECT_EQ(machine.GetState(), KVAppleMain::Finish);
    // Finish is a state of its own and takes one more frame to become End.
    machine.RunToEnd();
    EXPECT_EQ(machine.GetState(), KVAppleMain::End);
    EXPECT_EQ(Functions(*service), std::vector<int32_t>{1});
}

TEST_F(PushRegistrationTest, ConfigurationUnobtainableFinishes) {
    // No game id ("oconf.bar" gone): nothing is sent.
    std::remove((folder + "/oconf.bar").c_str());
    // The id is also kept in the process, so removing the file alone would not be enough to leave
    // the machine without one.
    XPlayerSetGameId(0);
    PlayerScriptServer service({});
    KVXPlayerSereverConfig::SetScriptAddress(Address(service));
    KVAppleMain machine(InputsFor(1));
    machine.SetInitState();
    machine.RunToEnd();
    // Reached within the first frame: when the request cannot be made there is nothing to wait
    // for.
    EXPECT_EQ(machine.GetState(), KVAppleMain::Finish);
    EXPECT_EQ(LogCount("SendGetServerConfig ret = -1"), 1);
    machine.RunToEnd();
    EXPECT_EQ(machine.GetState(), KVAppleMain::End);
    EXPECT_EQ(service.RequestCount(), 0u);
}

TEST_F(PushRegistrationTest, SavedConfigurationAnsweringAtOnceMovesOn) {
    // Without a script address the saved configuration answers inside the request call: the run
    // goes on to the token at once instead of waiting out its limit.
    PlayerScriptServer service({{{'f', 115}, Reply("f|115|r|e|1|")}});
    // The version and the QZN number repeat what InputsFor and oconf.bar supply, and the service
    // address leads to this server, so that request 115 arrives here.
    std::ofstream(folder + "/serverConfig.sav") << "GameVer: 1.2.3\r\nQZN: 4242\r\nDate: 1-1\r\nXplayerURL: http://127.0.0.1:"
                                                 << service.Port() << "/x.php\r\ntype: t\r\nXPPHPVerNo: 3\r\n";
    KVAppleMain machine(InputsFor(1));
    machine.SetInitState();
    machine.RunToEnd();
    // The wait has already been passed within this one frame, because the answer came during the
    // request call itself.
    EXPECT_EQ(machine.GetState(), KVAppleMain::SendUserInfo);
    ASSERT_TRUE(RunFrames(machine));
    // No request 1, as the saved file replaced it, and no 204, as the reply to 115 is a failure.
    EXPECT_EQ(Functions(service), std::vector<int32_t>{115});
}

TEST_F(PushRegistrationTest, ArmingRestartingAndAbandoning) {
    KVAppleMain machine(InputsFor(1));
    EXPECT_EQ(machine.GetState(), KVAppleMain::End);
    EXPECT_FALSE(machine.IsStarted());
    // In End nothing happens and nothing is logged.
    machine.SetEndState();
    machine.RunToEnd();
    EXPECT_TRUE(log.empty());

    machine.SetInitState();
    machine.SetInitState();
    // The second arming is ignored: it neither logs nor disturbs the state.
    EXPECT_EQ(LogCount("KVAppleMain::SetInitState"), 1);
    EXPECT_EQ(machine.GetState(), KVAppleMain::Init);

    // Abandoned mid-run: components and observer go; a later arming does nothing.
    PlayerScriptServer service({{{'f', 1}, [](const PlayerRequest&) { return online_test::HttpReply::Never(); }}});
    KVXPlayerSereverConfig::SetScriptAddress(Address(service));
    machine.RunToEnd();
    ASSERT_EQ(machine.GetState(), KVAppleMain::WaitServerConfig);
    EXPECT_TRUE(machine.HasComponents());
    machine.SetEndState();
    EXPECT_EQ(LogCount("KVAppleMain::SetEndState!!!!!"), 1);
    EXPECT_EQ(machine.GetState(), KVAppleMain::End);
    EXPECT_FALSE(machine.HasComponents());
    EXPECT_FALSE(machine.HasObserver());
    // Abandoning is final for SetInitState. The machine stays in End until Restart is called.
    machine.SetInitState();
    EXPECT_EQ(machine.GetState(), KVAppleMain::End);

    // Restart arms again with a new observer, also after a finished run.
    machine.Restart();
    EXPECT_EQ(machine.GetState(), KVAppleMain::Init);
    EXPECT_TRUE(machine.IsStarted());
    EXPECT_TRUE(machine.HasObserver());
    // A restart in the middle of a run drops what the run held.
    machine.RunToEnd();
    ASSERT_EQ(machine.GetState(), KVAppleMain::WaitServerConfig);
    machine.Restart();
    // Restart releases the components of the interrupted run before arming, so no old request is
    // left to report into the new run.
    EXPECT_FALSE(machine.HasComponents());
    EXPECT_EQ(machine.GetState(), KVAppleMain::Init);
}

TEST_F(PushRegistrationTest, TheRequestLogLeavesOutIdentifierAndToken) {
    const unsigned char token[] = {0xde, 0xad, 0x01, 0xf0};
    SetPushTokenBytes(token, sizeof token);
    // Each byte becomes two lower-case hex digits with the leading zero kept, so 0x01 gives 01 and
    // not 1.
    EXPECT_STREQ(sPushTokenText, "dead01f0");
    // Nothing has to answer at this address; the test looks only at the request text and the log.
    UseService("http://127.0.0.1:1/x.php");
    KVAddAppleUserInfo info;
    const std::string text = info.BuildRequestText("install-7", sPushTokenText, "ja");
    EXPECT_EQ(text, "f|115|i|77|u|Korvalis|d|dead01f0|udid|install-7|l|JA|s|full");
    info.SendAppleUserInfo("install-7", sPushTokenText, "ja");
    // Checked first, since the two absences below would also hold if nothing had been logged at
    // all.
    EXPECT_TRUE(debug.Has("KVAPPLE: KVAddAppleUserInfo::SendAppleUserInfo"));
    EXPECT_FALSE(debug.Has("install-7"));
    EXPECT_FALSE(debug.Has("dead01f0"));
}

TEST_F(PushRegistrationTest, LanguageCodes) {
    const std::pair<int32_t, const char*> table[] = {{1, "en"}, {2, "fr"}, {3, "de"}, {4, "es"}, {5, "it"},
                                                     {6, "ja"}, {7, "pt"}, {8, "zh"}, {9, "ko"}};
    for (const auto& [language, code] : table) EXPECT_STREQ(PushLanguageCode(language), code);
    // Outside 1 to 9 the result is null, not a default language, and a run with such a number
    // sends no user information.
    for (int32_t language : {-1, 0, 10}) EXPECT_EQ(PushLanguageCode(language), nullptr);
}

// ---- the ads feed ----

class AdsFeedTest : public PushRegistrationTest {
protected:
    std::string AdsPath() const { return folder + "/ads.dat"; }
    void Store(const std::string& bytes) { std::ofstream(AdsPath(), std::ios::binary) << bytes; }
    // Four bytes, lowest first: 300 is 0x012C and gives 2C 01 00 00. The conversion to unsigned
    // keeps the shifts well defined for negative numbers, and the braced list keeps zero bytes
    // that a C string would end at.
    static std::string Le(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                           static_cast<char>(u >> 24)};
    }
    std::string Stored() const {
        std::ifstream in(AdsPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(AdsFeedTest, RequestCarriesTheStoredNumber) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        const char* nid;
    };
    // The short file holds 07 00 but yields 0 and not 7: fewer than four bytes count as no number.
    // Its string is built with an explicit length, or the zero byte would be lost.
    const Case cases[] = {
        {"no file", std::nullopt, "0"},
        {"seven", Le(7), "7"},
        {"a short file", std::string("\x07\x00", 2), "0"},
        {"a longer file reads its first four bytes", Le(300) + "xy", "300"},
    };
    PlayerScriptServer service({{{'f', 204}, Reply("f|204|r|s|")}});
    UseService("http://127.0.0.1:" + std::to_string(service.Port()) + "/x.php");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the previous case would otherwise stay and answer for a case that stores
        // none.
        std::remove(AdsPath().c_str());
        if (c.file) Store(*c.file);
        xplayer_test::RecordingListener heard;
        KVAdAdvRss feed;
        feed.SetListener(&heard);
        ASSERT_EQ(feed.SendAdvRssRequest(-1, "en"), 1);
        ASSERT_TRUE(PumpUntilReport(feed, heard));
        const PlayerRequest last = service.Requests().back();
        // With -1 as its first argument the request carries the same number in the u field as in
        // i, here 77.
        EXPECT_EQ(last.text, std::string("f|204|i|77|u|77|y|2|nid|") + c.nid + "|l|EN");
    }
}

TEST_F(AdsFeedTest, ItemWalkKeepsTheLastDifferingId) {
    struct Case {
        const char* name;
        std::optional<int32_t> stored;
        std::string reply;
        int32_t kept;
        int32_t writes;
    };
    // Each id is compared with the number currently kept, and a differing one is written at once.
    // Over 5, the ids 5, 9, 9 write only at the first 9. Over 0, the ids 12, 10 write twice and
    // end at 10: the last one wins, not the largest. An item without an id counts as 0, which
    // differs from 4 and so replaces it.
    const Case cases[] = {
        {"5, 9, 9 over 5", 5, Feed({"5", "9", "9"}), 9, 1},
        {"12, 10 over 0", std::nullopt, Feed({"12", "10"}), 10, 2},
        {"an empty channel", 4, Feed({}), 4, 0},
        {"no channel", 4, "<rss><title>x</title></rss>", 4, 0},
        {"not a document", 4, "plain words", 4, 0},
        {"an item without id counts as 0", 4, "<rss><channel><item><title>a</title></item></channel></rss>", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(AdsPath().c_str());
        if (c.stored) Store(Le(*c.stored));
        PlayerScriptServer service({{{'f', 204}, Reply("f|204|r|s|" + c.reply)}});
        UseService("http://127.0.0.1:" + std::to_string(service.Port()) + "/x.php");
        xplayer_test::RecordingListener heard;
        KVAdAdvRss feed;
        feed.SetListener(&heard);
        feed.SendAdvRssRequest(-1, "de");
        ASSERT_TRUE(PumpUntilReport(feed, heard));
        // The listener still hears the success, with the feed as its payload.
        ASSERT_EQ(heard.reports.size(), 1u);
        EXPECT_EQ(heard.reports[0].kind, Report::Success);
        EXPECT_EQ(heard.reports[0].id, 204);
        EXPECT_EQ(heard.reports[0].payload, c.reply);
        EXPECT_EQ(feed.GetLastNewsId(), c.kept);
        EXPECT_EQ(feed.GetWriteCount(), c.writes);
        // The condition covers a case with neither a stored number nor a write, where no file
        // would exist to compare.
        if (c.writes > 0 || c.stored) EXPECT_EQ(Stored(), Le(c.kept));
        // Reads the file again, so the number on disk must agree with the one held by the feed
        // object.
        EXPECT_EQ(KVAdAdvRss::ReadStoredNewsId(), c.kept);
    }
}

// A failure reply is reported to the listener with its code, and the stored number stays, so the
// next request still carries 6.
TEST_F(AdsFeedTest, FailureLeavesTheFileAlone) {
    Store(Le(6));
    PlayerScriptServer service({{{'f', 204}, Reply("f|204|r|e|3|")}});
    UseService("http://127.0.0.1:" + std::to_string(service.Port()) + "/x.php");
    xplayer_test::RecordingListener heard;
    KVAdAdvRss feed;
    feed.SetListener(&heard);
    feed.SendAdvRssRequest(-1, "en");
    ASSERT_TRUE(PumpUntilReport(feed, heard));
    ASSERT_EQ(heard.reports.size(), 1u);
    EXPECT_EQ(heard.reports[0].kind, Report::Failure);
    EXPECT_EQ(heard.reports[0].code, 3);
    EXPECT_EQ(Stored(), Le(6));
    EXPECT_EQ(feed.GetWriteCount(), 0);
}

}  // namespace
