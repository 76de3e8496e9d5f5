// The academy component against the player-script server on loopback, with recording fakes of
// the game's neighbours (race-time format, track list, car manager, menu call, main menu).
#include "net/AcademyLeaderboard.h"
#include "net/CEventQueue.h"
#include "net/OnlineAcademyBridge.h"
#include "net/PasswordRetrievalListener.h"
#include "Online/KVXPlayerUser.h"
#include "Online/XPlayerConfig.h"
#include "Online/XPlayerUtils.h"
#include "online_support/LoopbackServer.h"
#include "online_support/PlayerScriptServer.h"
#include "swfplayer/as_value.h"

#include "NetworkManagerSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <vector>

namespace {

using online_test::PlayerRequest;
using online_test::PlayerScriptServer;
using online_test::WaitUntil;

// One recorded menu call. String and number arguments go into separate lists, so the order inside
// each kind is kept but the order between the two kinds is not, and arguments of other kinds are
// dropped.
struct MenuCall {
    int32_t menuId = 0;
    std::string path, method;
    std::vector<std::string> texts;
    std::vector<double> numbers;
};

// The hooks capture this object's address, so it must stay in place and outlive every board built
// from Hooks(). As a fixture member it does, because the boards are locals of the test bodies.
struct Neighbours {
    int32_t tracks = 12;
    int32_t cars = 50;
    std::string state = "GS_MenuMain";
    std::vector<MenuCall> calls;
    std::vector<int32_t> shownCars;
    std::vector<int32_t> lookedUpIds;

    AcademyHooks Hooks() {
        AcademyHooks h;
        // Minutes, seconds and milliseconds by integer division: 61000 gives 1, 61 % 60 = 1 and 0,
        // hence "01:01.000".
        h.formatRaceTime = [](int32_t ms) {
            char out[32];
            std::snprintf(out, sizeof out, "%02d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
            return std::string(out);
        };
        h.trackCount = [this] { return tracks; };
        h.carCount = [this] { return cars; };
        h.carIndexById = [this](int32_t id) {
            lookedUpIds.push_back(id);
            // The offset keeps an id and an index apart in the checks: id 43 must reach
            // setShownCar as 143, so passing the id on without a lookup would show.
            return id + 100;
        };
        h.callMethod = [this](int32_t menuId, const char* path, const char* method, const swfplayer::as_value* args,
                              int32_t count) {
            MenuCall call{menuId, path, method, {}, {}};
            for (int32_t i = 0; i < count; ++i) {
                if (args[i].is_string()) call.texts.push_back(args[i].to_string());
                if (args[i].is_number()) call.numbers.push_back(args[i].to_number());
            }
            calls.push_back(call);
            return 1;
        };
        // An empty state stands for "no current state" and yields null. Otherwise the pointer
        // refers to the string's own buffer, so it is valid only until state is changed.
        h.currentStateName = [this] { return state.empty() ? nullptr : state.c_str(); };
        h.setShownCar = [this](int32_t index) { shownCars.push_back(index); };
        return h;
    }
};

class AcademyTest : public ::testing::Test {
protected:
    AcademyTest() {
        XPlayerSetDebugSink([](const std::string&) {});
    }
    ~AcademyTest() override {
        // The sink and the configuration are set through free functions rather than on an object,
        // so both are reset here to keep one test's settings out of the next.
        XPlayerSetDebugSink({});
        XPlayerConfigClear();
    }
    // Every g function answers "g|<n>|r|s|" + the payload set for it.
    void Serve(std::map<int32_t, std::string> payloads) {
        // Keyed by the function letter and number that begin a request, such as g and 32.
        std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer> table;
        for (int32_t n : {30, 31, 32, 101, 112, 113, 114}) {
            table[{'g', n}] = [this, n](const PlayerRequest&) {
                // The answer callbacks may run while the test thread is in Serve, so replies is
                // only touched under the lock.
                std::lock_guard<std::mutex> guard(lock);
                // A function without a payload still gets a success reply, just with no fields
                // after the "s|".
                auto it = replies.find(n);
                std::string payload = it == replies.end() ? "" : it->second;
                // A payload that begins with "e|" takes the place of the "s|" marker: "e|12|" for
                // 101 becomes "g|101|r|e|12|". rfind with position 0 matches at the start only, so
                // an "e|" further inside a payload has no effect.
                if (payload.rfind("e|", 0) == 0) return PlayerScriptServer::Body("g|" + std::to_string(n) + "|r|" + payload);
                return PlayerScriptServer::Body("g|" + std::to_string(n) + "|r|s|" + payload);
            };
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            replies = std::move(payloads);
        }
        // When Serve is called again in the same test, the new server is built before the
        // assignment destroys the old one. Request counts and Sent() then start afresh.
        server = std::make_unique<PlayerScriptServer>(std::move(table));
        // The port belongs to the server just made, so the previous URL has to go before the new
        // one is inserted.
        XPlayerConfigClear();
        XPlayerConfigInsert("XplayerURL", "http://127.0.0.1:" + std::to_string(server->Port()) + "/ope/xplayer.php");
        XPlayerConfigInsert("XPPHPVerNo", "3");
        XPlayerSetGameId(77);
    }
    // Updates until the component has been idle with the expected number of requests answered.
    void PumpUntilRequests(AcademyLeaderboard& board, size_t count) {
        ASSERT_TRUE(WaitUntil([&] {
            board.Update();
            return server->RequestCount() >= count && !board.IsPending();
        }));
    }
    // Puts the HTTP method before the request text, so one vector comparison checks order, method
    // and arguments together.
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        for (const auto& r : server->Requests()) out.push_back(r.http.method + " " + r.text);
        return out;
    }

    std::mutex lock;
    std::map<int32_t, std::string> replies;
    // Declared after lock and replies and therefore destroyed before them, which matters because
    // the server's callbacks read both through the captured fixture pointer.
    std::unique_ptr<PlayerScriptServer> server;
    Neighbours fakes;
};

TEST_F(AcademyTest, WeekOneGoesStraightToTheTrackQueryByGet) {
    // The reply to 32 carries the week, and 1 means that 114 is skipped. The fourth field of 30 is
    // the track and the fourth of 31 the car. In 112 the "y" announces the player's own row (rank
    // 3, time 65000, one extra value), followed by entries of four fields each: rank, name, time,
    // extra.
    Serve({{32, "1|"}, {30, "7|1|2|3|"}, {31, "x|4|5|36|"}, {112, "8|9|y|3|x|65000|1|1|ann|61000|0|2|bo|62500|0|"}});
    AcademyLeaderboard board(fakes.Hooks());
    board.SetUserName("bob");
    ASSERT_EQ(board.SendGetChallenge(), 1);
    EXPECT_TRUE(board.m_challengeMode);
    PumpUntilRequests(board, 4);
    const std::vector<std::string> expected = {
        "POST g|32|i|77|u|bob|l|30|",
        "GET g|30|i|77|u|bob|l|30|",
        "POST g|31|i|77|u|bob|l|30|",
        "POST g|112|i|77|u|bob|p|5|t|2|l|30|x|0|w|1|",  // the challenge's week
    };
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(board.m_week, 1);
    // 114 was not asked, so the value stays at -1.
    EXPECT_EQ(board.m_previousWeekValue, -1);
    EXPECT_EQ(board.m_challengeValue, 7);
    EXPECT_EQ(board.m_challengeTrack, 3);
    EXPECT_EQ(board.m_challengeCar, 43);  // car 36 is shown as 43
    EXPECT_FALSE(board.m_challengeMode);
    EXPECT_EQ(board.m_playerRank, 3);
    EXPECT_EQ(board.GetEntryCount(), 2);
    ASSERT_EQ(fakes.calls.size(), 1u);
    const MenuCall& call = fakes.calls[0];
    EXPECT_EQ(call.menuId, 5);
    EXPECT_EQ(call.path, "_root");
    EXPECT_EQ(call.method, "updateAcademyChallenge");
    // The best listed time (ann, 61000), then the player's own time (65000), then the own rank as
    // text.
    EXPECT_EQ(call.texts, (std::vector<std::string>{"01:01.000", "01:05.000", "3"}));
    EXPECT_EQ(call.numbers, (std::vector<double>{1, 43}));  // track 3 → the order table's entry before it
    // The car is looked up and shown only because the fake state is GS_MenuMain; the next test
    // uses another state and expects no car.
    EXPECT_EQ(fakes.lookedUpIds, (std::vector<int32_t>{43}));
    EXPECT_EQ(fakes.shownCars, (std::vector<int32_t>{143}));
}

TEST_F(AcademyTest, LaterWeekAsksForThePreviousWeekByPostFirst) {
    Serve({{32, "5|"}, {114, "1|2|n|"}, {30, "7|1|2|12|"}, {31, "x|4|5|99|"}, {112, "8|9|n|"}});
    fakes.state = "GS_Race";
    AcademyLeaderboard board(fakes.Hooks());
    board.SetUserName("bob");
    // Preset to something other than -1, so that the check below proves the "n" reply wrote the
    // field.
    board.m_previousWeekValue = 3;
    ASSERT_EQ(board.SendGetChallenge(), 1);
    PumpUntilRequests(board, 5);
    // The week asked for in 114 is one below the reply to 32: 5 gives "w|4". The closing 112 goes
    // back to week 5.
    const std::vector<std::string> expected = {
        "POST g|32|i|77|u|bob|l|30|",
        "POST g|114|i|77|u|bob|t|2|l|30|w|4|",
        "GET g|30|i|77|u|bob|l|30|",
        "POST g|31|i|77|u|bob|l|30|",
        "POST g|112|i|77|u|bob|p|5|t|2|l|30|x|0|w|5|",
    };
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(board.m_previousWeekValue, -1);  // "n"
    EXPECT_EQ(board.m_challengeTrack, 0);      // 12 of 12 tracks is out of range
    EXPECT_EQ(board.m_challengeCar, 0);        // 99 of 50 cars too
    // No entry and no own time: "--:--.---" twice and N/A; not on the main menu, no car shown.
    ASSERT_EQ(fakes.calls.size(), 1u);
    EXPECT_EQ(fakes.calls[0].texts, (std::vector<std::string>{"--:--.---", "--:--.---", "N/A"}));
    EXPECT_EQ(fakes.calls[0].numbers, (std::vector<double>{0, 0}));
    EXPECT_TRUE(fakes.shownCars.empty());
}

// Feeds replies straight into HandleReply. The ids are the request numbers plus 500, so 612
// handles the answer to 112 and 530 the answer to 30. No challenge is running, so the m_challenge
// fields must keep their -1 while the plain index fields are set.
TEST_F(AcademyTest, ReplyHandlersOutsideTheChain) {
    struct Case {
        const char* name;
        int32_t id;
        std::string payload;
        std::function<void(AcademyLeaderboard&)> check;
    } cases[] = {
        {"614 n", 614, "1|2|n|", [](auto& b) { EXPECT_EQ(b.m_previousWeekValue, -1); EXPECT_EQ(b.m_valueB, 2); }},
        {"614 number", 614, "1|2|17|", [](auto& b) { EXPECT_EQ(b.m_previousWeekValue, 17); }},
        {"530 in range, no challenge", 530, "7|1|2|11|",
         [](auto& b) {
             EXPECT_EQ(b.m_trackIndex, 11);
             EXPECT_EQ(b.m_challengeTrack, -1);
         }},
        {"530 track 12 of 12", 530, "7|1|2|12|", [](auto& b) { EXPECT_EQ(b.m_trackIndex, 0); }},
        {"530 negative track", 530, "7|1|2|-3|", [](auto& b) { EXPECT_EQ(b.m_trackIndex, 0); }},
        {"531 car, no challenge", 531, "x|1|2|36|",
         [](auto& b) {
             // Stored as received: the change from 36 to 43 seen in the challenge does not apply
             // to this field.
             EXPECT_EQ(b.m_carIndex, 36);
             EXPECT_EQ(b.m_challengeCar, -1);
         }},
        {"612 outside challenge mode", 612, "1|2|y|4|x|900|5|1|a|800|3|2|b|850|4|",
         [](auto& b) {
             EXPECT_TRUE(b.m_listReady);
             EXPECT_EQ(b.m_playerRank, 4);
             EXPECT_EQ(b.m_playerScore, 900);
             EXPECT_EQ(b.m_playerExtras, (std::vector<int32_t>{5}));
             EXPECT_EQ(b.GetEntryCount(), 2);
             EXPECT_STREQ(b.GetEntryName(1), "b");
             EXPECT_EQ(b.GetEntryScore(1), 850);
             // Reading past the last entry is allowed and gives a distinct "nothing" for each
             // getter: null, -1 and kXPlayerNoData.
             EXPECT_EQ(b.GetEntryName(2), nullptr);
             EXPECT_EQ(b.GetEntryRank(2), -1);
             EXPECT_EQ(b.GetEntryScore(2), kXPlayerNoData);
         }},
        {"612 negative rank", 612, "1|2|y|-1|x|x|x|1|a|800|3|",
         [](auto& b) {
             // A negative rank means no own result, yet the four fields of the own row are still
             // consumed; otherwise the entry "1|a|800|3|" after them would be read out of step.
             EXPECT_EQ(b.m_playerRank, kXPlayerNoData);
             EXPECT_EQ(b.m_playerScore, kXPlayerNoData);
             EXPECT_EQ(b.GetEntryCount(), 1);
         }},
        {"612 unexpected first field", 612, "1|2|q|1|a|800|3|",
         [](auto& b) {
             // Anything but "y" or "n" leaves the count at -1, which differs from 0 for a list
             // that was understood but is empty. The list is flagged ready all the same, so ready
             // does not imply a usable count.
             EXPECT_EQ(b.GetEntryCount(), -1);
             EXPECT_TRUE(b.m_listReady);
         }},
        {"hostile 612: counts beyond the data, long names", 612, "1|2|n|1|" + std::string(3000, 'n') + "|x|",
         [](auto& b) {
             // After the "n" only three fields remain (rank, long name, x), one short of a full
             // entry, so the incomplete entry is dropped.
             EXPECT_EQ(b.GetEntryCount(), 0);
         }},
        {"hostile 612: no fields", 612, "", [](auto& b) { EXPECT_EQ(b.GetEntryCount(), -1); }},
    };
    for (const Case& c : cases) {
        // A fresh server and board per case; the server is there to show that handling a reply
        // sends no request.
        Serve({});
        AcademyLeaderboard board(fakes.Hooks());
        board.HandleReply(c.id, c.payload);
        c.check(board);
        EXPECT_EQ(server->RequestCount(), 0u) << c.name;
        EXPECT_TRUE(fakes.calls.empty()) << c.name;
    }
}

// Ten entries make a full page. Nine lead to a 112 request for the same week, ten do not, so the
// two blocks sit on either side of that limit.
TEST_F(AcademyTest, ShortRankPageAsksForTheListAroundThePlayer) {
    // Builds entry i as rank i+1, name p<i>, score 1000+i and one extra: i = 9 gives
    // "10|p9|1009|0|".
    auto page = [](int entries) {
        std::string s = "1|2|";
        for (int i = 0; i < entries; ++i) s += std::to_string(i + 1) + "|p" + std::to_string(i) + "|" + std::to_string(1000 + i) + "|0|";
        return s;
    };
    {
        Serve({{113, page(9)}, {112, "1|2|n|1|a|800|0|"}});
        AcademyLeaderboard board(fakes.Hooks());
        board.SetUserName("bob");
        ASSERT_EQ(board.SendGetRankPage(3, 2), 1);
        EXPECT_TRUE(board.m_pageRequest);
        PumpUntilRequests(board, 2);
        const std::vector<std::string> expected = {"POST g|113|i|77|u|bob|p|2|t|2|l|30|w|3|",
                                                   "POST g|112|i|77|u|bob|p|10|t|2|l|30|x|0|w|3|"};
        EXPECT_EQ(Sent(), expected);
        EXPECT_FALSE(board.m_pageRequest);
        EXPECT_TRUE(board.m_listReady);  // the 612 that followed
        // The follow-up list replaces the nine entries of the page instead of adding to them.
        EXPECT_EQ(board.GetEntryCount(), 1);
    }
    {
        Serve({{113, page(10)}});
        AcademyLeaderboard board(fakes.Hooks());
        board.SetUserName("bob");
        // A week of -1 leaves the "w" field out of the request altogether.
        ASSERT_EQ(board.SendGetRankPage(-1, 1), 1);
        PumpUntilRequests(board, 1);
        EXPECT_EQ(Sent(), (std::vector<std::string>{"POST g|113|i|77|u|bob|p|1|t|2|l|30|"}));
        EXPECT_TRUE(board.m_listReady);
        ASSERT_EQ(board.GetEntryCount(), 10);
        EXPECT_STREQ(board.GetEntryName(9), "p9");
        EXPECT_EQ(board.GetEntryScore(9), 1009);
        EXPECT_EQ(board.GetEntryRank(0), 1);
    }
}

TEST_F(AcademyTest, ScoreSubmissionAndItsErrorReply) {
    Serve({{101, "e|12|"}});
    AcademyLeaderboard board(fakes.Hooks());
    board.SetUserName("bob");
    ASSERT_EQ(board.SendSubmitScore(61234, 3), 1);
    // Sending sets the status to 0; the error reply then turns it into -1.
    EXPECT_EQ(board.m_submitStatus, 0);
    PumpUntilRequests(board, 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"GET g|101|i|77|u|bob|t|2|l|30|s|61234|rl|3|"}));
    EXPECT_EQ(board.m_submitStatus, -1);
    // A refused score does not block the component, and the filtered variant does not mark itself
    // as a page request.
    ASSERT_EQ(board.SendGetRankPageFiltered(-1, 10, 1), 1);
    EXPECT_FALSE(board.m_pageRequest);
}

TEST_F(AcademyTest, MenuTrackNumbers) {
    // Not a one-to-one mapping: tracks 0 and 1 both give 0, and 9 does not occur. An index below
    // the range gives 0 too.
    const int32_t expected[] = {0, 0, 4, 1, 3, 7, 2, 8, 5, 6, 11, 10};
    for (int32_t t = 0; t < 12; ++t) EXPECT_EQ(AcademyLeaderboard::MenuTrackNumber(t), expected[t]) << t;
    EXPECT_EQ(AcademyLeaderboard::MenuTrackNumber(-1), 0);
}

TEST_F(AcademyTest, PasswordRetrievalPostsItsEvents) {
    struct Case {
        std::string reply;
        int event;
    } cases[] = {{"s|", PasswordRetrievalListener::kEventRetrieved}, {"e|3|", PasswordRetrievalListener::kEventFailed}};
    for (const Case& c : cases) {
        std::string body = "f|52|r|" + c.reply;
        PlayerScriptServer passwords({{{'f', 52}, [body](const PlayerRequest&) { return PlayerScriptServer::Body(body); }}});
        XPlayerConfigClear();
        XPlayerConfigInsert("XplayerURL", "http://127.0.0.1:" + std::to_string(passwords.Port()) + "/x.php");
        XPlayerConfigInsert("XPPHPVerNo", "3");
        // Queue, listener and user are declared in this order because each one points to the one
        // before; destruction runs in reverse.
        CEventQueue queue;
        PasswordRetrievalListener listener(&queue);
        KVXPlayerUser user;
        user.SetListener(&listener);
        ASSERT_EQ(user.sendRetrievalPassword("carol"), 1);
        ASSERT_TRUE(WaitUntil([&] {
            user.Update();
            return queue.Count() > 0;
        }));
        // Passing true also takes the event out, which is why the queue must be empty afterwards.
        EXPECT_EQ(queue.Find(c.event, true), 1) << c.reply;
        EXPECT_EQ(queue.Count(), 0);
    }
    CEventQueue queue;
    PasswordRetrievalListener listener(&queue);
    KVXPlayerUser user;
    user.SetListener(&listener);
    // A null name fails at once: the event is there without any Update.
    user.sendRetrievalPassword(nullptr);
    EXPECT_EQ(queue.Find(PasswordRetrievalListener::kEventFailed, true), 1);
    listener.OnRequestSuccess(53, "", 0);  // another function's reply posts nothing
    EXPECT_EQ(queue.Count(), 0);
}

}  // namespace

// ---- the academy as the network manager reads it ----

namespace {

class AcademyBridgeTest : public AcademyTest {
protected:
    // The session mode is static state shared by all tests, so the destructor sets it back to
    // NONE.
    AcademyBridgeTest() {
        CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
        net.SetBridge(&game);
    }
    ~AcademyBridgeTest() override {
        net.ClearPlayers();
        // The manager was given the address of a view owned by a bridge in the test body. That
        // bridge is gone by now, so the pointer must be cleared before net is destroyed.
        net.SetAcademyComponent(nullptr);
        CNetSession::SetMode(NET_SESSION_MODE_NONE);
    }
    // Updates the component and the bridge until `count` requests are answered.
    void PumpBridge(AcademyLeaderboard& board, OnlineAcademyBridge& bridge, size_t count) {
        ASSERT_TRUE(WaitUntil([&] {
            board.Update();
            bridge.Sync("bo");
            return server->RequestCount() >= count && !board.IsPending();
        }));
        bridge.Sync("bo");
    }
    // Hands over the recorded calls and empties the record, so each check sees only what was
    // called since the last one.
    std::vector<std::string> Menu() {
        std::vector<std::string> out;
        out.swap(game.menu);
        return out;
    }

    // Declared before net, which holds its address, so it is destroyed after it.
    nmtest::RecordingGame game;
    NetworkManager net;
};

// The challenge gives the manager its car, track (through the track table) and week; a rank
// list gives the listed week's dates and its entries, shown on the academy page.
TEST_F(AcademyBridgeTest, TheChallengeAndTheRankListsBecomeTheManagersAcademyValues) {
    // The first two fields of 112 and 113 are the first and last day of the week. The 113 page
    // holds exactly ten entries, so no 112 follows it and the request totals below stay exact.
    Serve({{32, "5|"},
           {114, "1|2|n|"},
           {30, "7|1|2|3|"},
           {31, "x|4|5|12|"},
           {112, "20261214|20261220|y|2|x|62500|0|1|ann|61000|0|2|bo|62500|0|"},
           {113, "20261207|20261213|1|cy|60000|0|2|di|60500|0|3|ed|61000|0|4|fa|61500|0|5|gi|62000|0|6|ho|62500|0|"
                 "7|io|63000|0|8|ju|63500|0|9|ka|64000|0|10|lu|64500|0|"}});
    AcademyLeaderboard board(fakes.Hooks());
    board.SetUserName("bo");
    OnlineAcademyBridge bridge(board);
    net.SetAcademyComponent(&bridge.View());
    EXPECT_EQ(net.GetAcademyCarId(), -1) << "nothing known before the challenge";
    net.ShowAcademyChallenge();
    EXPECT_TRUE(fakes.calls.empty()) << "no challenge to show yet";

    net.RequestAcademyChallenge();
    // Five requests: 32, 114, 30, 31 and 112, since week 5 includes the question about the week
    // before.
    PumpBridge(board, bridge, 5);
    ASSERT_EQ(fakes.calls.size(), 1u) << "the chain shows the challenge";
    net.ShowAcademyChallenge();
    ASSERT_EQ(fakes.calls.size(), 2u) << "and shows it again on request";
    EXPECT_EQ(fakes.calls[1].method, "updateAcademyChallenge");
    EXPECT_EQ(fakes.calls[1].numbers, fakes.calls[0].numbers);
    EXPECT_EQ(net.GetAcademyCarId(), 12);
    EXPECT_EQ(net.GetOnlineAcademyChallenge(), 4) << "track index 3 is track id 4";
    EXPECT_EQ(bridge.View().currentWeek, 5);
    EXPECT_EQ(bridge.View().shownWeek, 5);
    Menu();

    // The top list of the current week: the list around the player.
    net.RequestAcademyRanks(false);
    EXPECT_TRUE(net.m_bAcademyQueryPending);
    PumpBridge(board, bridge, 6);
    EXPECT_EQ(Sent().back(), "POST g|112|i|77|u|bo|p|10|t|2|l|30|x|0|w|5|");
    EXPECT_TRUE(bridge.View().dataReady);
    net.ShowAcademyLeaderboard();
    std::vector<std::string> menu = Menu();
    // One call for the week and ten for the rows, whatever the number of entries. Two entries
    // leave eight rows filled with dashes.
    ASSERT_EQ(menu.size(), 11u);
    EXPECT_EQ(menu[0], "setAcademyWeek(\"14/12/2026 - 20/12/2026\",false,true)");
    EXPECT_EQ(menu[1], "addAcademyEntry(0,1,\"ann\",\"t61000\",false)");
    EXPECT_EQ(menu[2], "addAcademyEntry(1,2,\"bo\",\"t62500\",true)");
    EXPECT_EQ(menu[3], "addAcademyEntry(2,\"-\",\"-\",\"-\",false)");

    // The week before with the same choice, then its page of ten.
    net.AcademyGoPreviousWeek();
    EXPECT_FALSE(bridge.View().dataReady) << "the old list is not taken for the new request";
    EXPECT_EQ(bridge.View().shownWeek, 4);
    PumpBridge(board, bridge, 7);
    EXPECT_EQ(Sent().back(), "POST g|112|i|77|u|bo|p|10|t|2|l|30|x|0|w|4|");
    net.RequestAcademyRanks(true);
    PumpBridge(board, bridge, 8);
    EXPECT_EQ(Sent().back(), "POST g|113|i|77|u|bo|p|5|t|2|l|30|w|4|");
    net.ShowAcademyLeaderboard();
    menu = Menu();
    ASSERT_EQ(menu.size(), 11u);
    // The first flag was false for the current week and is true now that an earlier week is shown.
    EXPECT_EQ(menu[0], "setAcademyWeek(\"07/12/2026 - 13/12/2026\",true,true)");
    EXPECT_EQ(menu[1], "addAcademyEntry(0,1,\"cy\",\"t60000\",false)");
    EXPECT_EQ(menu[10], "addAcademyEntry(9,10,\"lu\",\"t64500\",false)");

    // The academy race runs on the challenge's track with its car; the time goes to the service.
    net.StartRaceAcademy();
    EXPECT_EQ(game.preparedTrack, 4);
    ASSERT_FALSE(game.preparedCars.empty());
    EXPECT_EQ(game.preparedCars[0], 12);
    net.SendAcademyScore(61234);
    PumpBridge(board, bridge, 9);
    // The score carries "rl|5" although week 4 was the last one browsed.
    EXPECT_EQ(Sent().back(), "GET g|101|i|77|u|bo|t|2|l|30|s|61234|rl|5|");
}

// The component carries one request at a time: a rank request made while the challenge chain
// runs is sent once the chain has ended; a failed chain leaves the values as they were and the
// next list is a list, not a challenge; before a challenge told the week, the service's current
// week is asked for.
TEST_F(AcademyBridgeTest, RequestsWaitForTheRunningOneAndAFailedChainKeepsTheValues) {
    // Week 1 skips 114, and the refusal of 30 ends the chain before 31 and 112. The 113 page has
    // no entries, so it counts as short.
    Serve({{32, "1|"}, {30, "e|3|"}, {113, "1|2|"}, {112, "1|2|n|"}});
    AcademyLeaderboard board(fakes.Hooks());
    board.SetUserName("bo");
    OnlineAcademyBridge bridge(board);
    net.SetAcademyComponent(&bridge.View());

    net.RequestAcademyRanks(false);
    PumpBridge(board, bridge, 1);
    EXPECT_EQ(Sent().back(), "POST g|112|i|77|u|bo|p|10|t|2|l|30|x|0|");
    EXPECT_TRUE(bridge.View().dataReady);
    // An empty list still counts as ready data.
    EXPECT_TRUE(bridge.View().entries.empty());

    net.RequestAcademyChallenge();
    ASSERT_TRUE(board.IsPending());
    net.RequestAcademyRanks(true);
    EXPECT_TRUE(board.m_challengeMode) << "the chain was not replaced";
    PumpBridge(board, bridge, 3);
    // Five in total: the first list, the two of the broken chain, the 113 that waited and the 112
    // brought on by its empty page.
    PumpBridge(board, bridge, 5);
    const std::vector<std::string> expected = {
        "POST g|112|i|77|u|bo|p|10|t|2|l|30|x|0|",
        "POST g|32|i|77|u|bo|l|30|",
        "GET g|30|i|77|u|bo|l|30|",                 // refused: the chain ends here
        "POST g|113|i|77|u|bo|p|5|t|2|l|30|",       // the request that waited
        "POST g|112|i|77|u|bo|p|10|t|2|l|30|x|0|",  // a short page brings the list around the player
    };
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(net.GetAcademyCarId(), -1);
    EXPECT_EQ(net.GetOnlineAcademyChallenge(), 1);
    EXPECT_EQ(bridge.View().currentWeek, 1);
    EXPECT_TRUE(bridge.View().dataReady);
    // Reply 612 serves both the challenge and the plain list. Had the failed chain left challenge
    // mode on, the last list would have been shown as a challenge.
    EXPECT_TRUE(fakes.calls.empty()) << "no challenge shown from the list";
}

} // namespace
