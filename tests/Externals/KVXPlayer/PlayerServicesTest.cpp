// The leaderboard, message, friend and user components against the player-script server on
// loopback, and their reply parsers over tables of replies, hostile ones included.
#include "Online/KVXPlayerLeaderboard.h"
#include "Online/KVXPlayerMessage.h"
#include "Online/KVXPlayerUser.h"
#include "PlayerTestSupport.h"
#include "online_support/PlayerScriptServer.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using online_test::PlayerRequest;
using online_test::PlayerScriptServer;
using online_test::WaitUntil;
using xplayer_test::PlayerFixture;
using xplayer_test::RecordingListener;
using xplayer_test::Report;

class PlayerServicesTest : public PlayerFixture {
protected:
    // A server answering every function of the table with "f|<n>|r|s|" and the payload.
    std::unique_ptr<PlayerScriptServer> Serve(std::vector<std::pair<int32_t, std::string>> replies) {
        std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer> table;
        for (auto& [number, payload] : replies) {
            std::string body = "f|" + std::to_string(number) + "|r|s|" + payload;
            table[{'f', number}] = [body](const PlayerRequest&) { return PlayerScriptServer::Body(body); };
        }
        auto server = std::make_unique<PlayerScriptServer>(std::move(table));
        UseService("http://127.0.0.1:" + std::to_string(server->Port()) + "/ope/xplayer.php");
        return server;
    }
    template <class Component>
    void Prepare(Component& c, RecordingListener& listener) {
        c.SetListener(&listener);
        c.SetUserName("bob");
    }
};

TEST_F(PlayerServicesTest, LeaderboardRequestTexts) {
    struct Case {
        const char* name;
        std::function<int32_t(KVXPlayerLeaderboard&)> send;
        std::string text;
        bool withTexts;
    } cases[] = {
        {"around, no l", [](auto& b) { return b.sendRankGetAroundPlayer_new(-1, 5, 2); }, "f|112|i|77|u|bob|p|5|t|2|", false},
        {"around, l 0", [](auto& b) { return b.sendRankGetAroundPlayer_new(0, 0, 1); }, "f|112|i|77|u|bob|p|0|t|1|l|0|", false},
        {"rank list with texts", [](auto& b) { return b.sendRankGet_new(3, 0, 10, 2, true); },
         "f|111|i|77|u|bob|p|10|t|2|x|0|c|1|l|3|", true},
        {"rank list, no l", [](auto& b) { return b.sendRankGet_new(-1, 0, 10, 2, false); },
         "f|111|i|77|u|bob|p|10|t|2|x|0|c|0|", false},
        {"two score groups",
         [](auto& b) {
             std::string scores;
             KVXPlayerLeaderboard::AppendHighscores(scores, 900, 4, 2, nullptr, 0);
             const int32_t extras[] = {11, 12};
             KVXPlayerLeaderboard::AppendHighscores(scores, 700, 4, 1, extras, 2);
             return b.sendMultipleHighscores_new(scores.c_str());
         },
         "f|110|i|77|u|bob|l|4|t|2|sl|0|s|900|l|4|t|1|sl|0|s|700|l|4|t|1|sl|1|s|11|l|4|t|1|sl|2|s|12|", false},
    };
    for (const Case& c : cases) {
        auto server = Serve({{110, ""}, {111, ""}, {112, ""}});
        KVXPlayerLeaderboard board;
        RecordingListener listener;
        Prepare(board, listener);
        ASSERT_EQ(c.send(board), 1) << c.name;
        EXPECT_EQ(board.GetWithTexts(), c.withTexts) << c.name;
        ASSERT_TRUE(PumpUntilReport(board, listener)) << c.name;
        ASSERT_EQ(server->RequestCount(), 1u) << c.name;
        EXPECT_EQ(server->Requests()[0].text, c.text) << c.name;
        EXPECT_EQ(server->Requests()[0].http.method, "GET") << c.name;
    }
}

TEST_F(PlayerServicesTest, RankListRepliesOverTheServer) {
    auto server = Serve({{111, "y|4|x|me|321|1|ann|ta|100|2|cid|tb|c|"}});
    KVXPlayerLeaderboard board;
    RecordingListener listener;
    Prepare(board, listener);
    EXPECT_EQ(board.GetEntryCount(), -1);
    ASSERT_EQ(board.sendRankGet_new(-1, 0, 10, 2, true), 1);
    ASSERT_TRUE(PumpUntilReport(board, listener));
    ASSERT_EQ(listener.reports[0].kind, Report::Success);
    EXPECT_EQ(listener.reports[0].id, 111);
    EXPECT_EQ(board.GetPlayerRank(), 4);
    EXPECT_EQ(board.GetPlayerText(), "me");
    EXPECT_EQ(board.GetPlayerScore(), 321);
    ASSERT_EQ(board.GetEntryCount(), 2);
    EXPECT_STREQ(board.GetEntryName(0), "ann");
    EXPECT_STREQ(board.GetEntryText(0), "ta");
    EXPECT_EQ(board.GetEntryScore(0), 100);
    EXPECT_EQ(board.GetEntryScore(1), 0);  // "c" is no number
    // Index equal to the count answers the out-of-range values.
    EXPECT_EQ(board.GetEntryName(2), nullptr);
    EXPECT_EQ(board.GetEntryRank(2), -1);
    EXPECT_EQ(board.GetEntryScore(2), kXPlayerNoData);
    EXPECT_EQ(board.GetEntryExtras(2), nullptr);
    EXPECT_EQ(board.GetEntryRank(-1), -1);
}

struct ListCase {
    const char* name;
    int32_t function;
    bool withTexts;
    int32_t extras;
    std::string payload;
    int32_t count;  // as the accessor answers
    int32_t playerRank;
    int32_t playerScore;
    std::vector<std::pair<std::string, int32_t>> entries;  // name, score
};

TEST_F(PlayerServicesTest, LeaderboardReplyTable) {
    const ListCase cases[] = {
        {"y, rank, no texts", 111, false, 0, "y|2|x|50|1|a|10|2|b|20|", 2, 2, 50, {{"a", 10}, {"b", 20}}},
        {"with texts one more field", 111, true, 0, "y|2|x|t|50|1|a|ta|10|", 1, 2, 50, {{"a", 10}}},
        {"y, negative rank", 111, false, 0, "y|-1|x|x|1|a|10|", 1, kXPlayerNoData, kXPlayerNoData, {{"a", 10}}},
        {"y, negative rank, one extra", 111, false, 1, "y|-1|x|x|x|1|a|10|5|", 1, kXPlayerNoData, kXPlayerNoData, {{"a", 10}}},
        {"n", 111, false, 0, "n|1|a|10|2|b|20|", 2, kXPlayerNoData, kXPlayerNoData, {{"a", 10}, {"b", 20}}},
        {"another first field", 111, false, 0, "q|1|a|10|", -1, kXPlayerNoData, kXPlayerNoData, {}},
        {"incomplete last entry dropped", 111, false, 0, "n|1|a|10|2|b", 1, kXPlayerNoData, kXPlayerNoData, {{"a", 10}}},
        {"around the player", 112, false, 1, "1|a|10|7|2|b|20|8|", 2, kXPlayerNoData, kXPlayerNoData, {{"a", 10}, {"b", 20}}},
        {"around, empty", 112, false, 0, "", 0, kXPlayerNoData, kXPlayerNoData, {}},
        {"submission rank", 110, false, 0, "a|b|c|17|", -1, 17, kXPlayerNoData, {}},
        {"hostile: separators only", 112, false, 0, "||||||", 2, kXPlayerNoData, kXPlayerNoData, {{"", 0}, {"", 0}}},
        {"hostile: long name kept whole", 112, false, 0, "1|" + std::string(5000, 'n') + "|3|", 1, kXPlayerNoData,
         kXPlayerNoData, {{std::string(5000, 'n'), 3}}},
        {"hostile: huge numbers clamp", 112, false, 0, "99999999999999|a|-99999999999999|", 1, kXPlayerNoData,
         kXPlayerNoData, {{"a", INT32_MIN}}},
    };
    for (const ListCase& c : cases) {
        UseService("http://127.0.0.1:9/x.php");
        KVXPlayerLeaderboard board;
        board.sendRankGet_new(-1, 0, 0, 0, c.withTexts);  // only to set the flag
        board.Cancel();
        board.SetExtraCount(c.extras);
        board.ParseReply(c.function, c.payload);
        EXPECT_EQ(board.GetEntryCount(), c.count) << c.name;
        EXPECT_EQ(board.GetPlayerRank(), c.playerRank) << c.name;
        EXPECT_EQ(board.GetPlayerScore(), c.playerScore) << c.name;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            ASSERT_NE(board.GetEntryName(static_cast<int32_t>(i)), nullptr) << c.name;
            EXPECT_EQ(board.GetEntryName(static_cast<int32_t>(i)), c.entries[i].first) << c.name;
            EXPECT_EQ(board.GetEntryScore(static_cast<int32_t>(i)), c.entries[i].second) << c.name;
        }
        EXPECT_EQ(board.GetEntryName(static_cast<int32_t>(c.entries.size())), nullptr) << c.name;
    }
}

TEST_F(PlayerServicesTest, OnlineMessageArguments) {
    struct Case {
        const char* name;
        const char* text;
        int32_t type;
        const char* l;
        const char* o;
        bool useUn;
        std::string sent;  // empty: refused with (77, -100)
    } cases[] = {
        {"type 8, null l and o", "hi", 8, nullptr, nullptr, false, "f|77|i|77|u|bob|t|8|l||o||n|hi|"},
        {"type 8 ignores l and o", "hi", 8, "x", "y", true, "f|77|i|77|u|bob|t|8|l||o||un|hi|"},
        {"type 2 whole", "hi", 2, "5", "ann", true, "f|77|i|77|u|bob|t|2|l|5|o|ann|un|hi|"},
        {"type 1 refused", "hi", 1, "5", "ann", false, ""},
        {"empty o refused", "hi", 2, "5", "", false, ""},
        {"null l refused", "hi", 2, nullptr, "ann", false, ""},
        {"null text refused", nullptr, 8, nullptr, nullptr, false, ""},
        {"separator in the text refused", "a|k|v", 8, nullptr, nullptr, false, ""},
    };
    for (const Case& c : cases) {
        auto server = Serve({{77, "ok"}});
        KVXPlayerMessage messages;
        RecordingListener listener;
        Prepare(messages, listener);
        int32_t result = messages.SendOnlineMessage(c.text, c.type, c.l, c.o, c.useUn);
        if (c.sent.empty()) {
            EXPECT_EQ(result, 0) << c.name;
            ASSERT_EQ(listener.reports.size(), 1u) << c.name;
            EXPECT_EQ(listener.reports[0].kind, Report::Failure) << c.name;
            EXPECT_EQ(listener.reports[0].id, 77) << c.name;
            EXPECT_EQ(listener.reports[0].code, kXPlayerErrorArgument) << c.name;
            EXPECT_FALSE(messages.IsPending()) << c.name;
            continue;
        }
        ASSERT_EQ(result, 1) << c.name;
        ASSERT_TRUE(PumpUntilReport(messages, listener)) << c.name;
        ASSERT_EQ(server->RequestCount(), 1u) << c.name;
        EXPECT_EQ(server->Requests()[0].text, c.sent) << c.name;
        if (c.type == 8) EXPECT_EQ(server->Requests()[0].Value("o"), "") << c.name;
    }
}

TEST_F(PlayerServicesTest, MessageReplyTable) {
    UseService("http://127.0.0.1:9/x.php");
    KVXPlayerMessage m;
    m.ParseReply(74, "x^1^2^3|x^4^5^6|||x^7|x^8^9^10^11");
    EXPECT_EQ(m.GetTable()[0], (std::array<int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(m.GetTable()[1], (std::array<int32_t, 3>{4, 5, 6}));
    EXPECT_EQ(m.GetTable()[2], (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(m.GetTable()[4], (std::array<int32_t, 3>{7, 0, 0}));
    EXPECT_EQ(m.GetTable()[5], (std::array<int32_t, 3>{8, 9, 10}));

    m.ParseReply(75, "x|2|x|5^6^a^b^c^d^1|7^8^e^f^g^" + std::string(300, 'h') + "^0");
    ASSERT_EQ(m.GetMessages().size(), 2u);
    EXPECT_EQ(m.GetMessages()[0].id, 5);
    EXPECT_EQ(m.GetMessages()[0].texts[3], "d");
    EXPECT_TRUE(m.GetMessages()[0].flag);
    EXPECT_EQ(m.GetMessages()[1].texts[3].size(), KVXPlayerMessage::kTextLimit);
    EXPECT_FALSE(m.GetMessages()[1].flag);
    // A count beyond the records keeps the records there are; a missing count gives none.
    m.ParseReply(75, "x|50|x|1^2^a^b^c^d^1");
    EXPECT_EQ(m.GetMessages().size(), 1u);
    m.ParseReply(75, "");
    EXPECT_TRUE(m.GetMessages().empty());

    m.ParseReply(92, "x|1|x|3^p^q^r^s");
    ASSERT_EQ(m.GetNotes().size(), 1u);
    EXPECT_EQ(m.GetNotes()[0].value, 3);
    EXPECT_EQ(m.GetNotes()[0].texts[0], "p");
    m.ParseReply(93, "whole|payload");
    EXPECT_EQ(m.GetPayloadCopy(), "whole|payload");
    m.ParseReply(91, "42|x");
    EXPECT_EQ(m.GetValue(), 42);
    // Replies of other kinds leave the results alone.
    m.ParseReply(61, "1|2|3");
    EXPECT_EQ(m.GetValue(), 42);
    EXPECT_EQ(m.GetNotes().size(), 1u);
}

TEST_F(PlayerServicesTest, FriendListOverTheServerAndHostileRecords) {
    std::string record = "ann^second^third^1.5,3,4^40^50^six^70^GB^nine^ten";
    auto server = Serve({{61, "x|2|x|" + record + "|bo^b2^b3^x^1^2^" + std::string(400, 's') + "^3^FRA^" +
                                   std::string(40, 'z')}});
    KVXPlayerUserFriend friends;
    RecordingListener listener;
    Prepare(friends, listener);
    ASSERT_EQ(friends.sendGetUserFriends(0, 0), 1);
    ASSERT_TRUE(PumpUntilReport(friends, listener));
    EXPECT_EQ(server->Requests()[0].text, "f|61|i|77|u|bob|a|0|c|0|");
    ASSERT_EQ(friends.GetFriendCount(), 2);
    const auto& f = friends.GetFriends()[0];
    EXPECT_EQ(f.name, "ann");
    EXPECT_EQ(f.third, "third");
    EXPECT_DOUBLE_EQ(f.real, 1.5);
    EXPECT_EQ(f.a, 3);
    EXPECT_EQ(f.b, 4);
    EXPECT_EQ(f.value4, 40);
    EXPECT_EQ(f.text6, "six");
    EXPECT_EQ(f.value7, 70);
    EXPECT_EQ(f.code8, "GB");
    EXPECT_EQ(f.text10, "ten");
    const auto& g = friends.GetFriends()[1];
    EXPECT_EQ(g.text6.size(), KVXPlayerUserFriend::kTextLimit);
    EXPECT_EQ(g.code8, "FR");
    EXPECT_EQ(g.text9.size(), 31u);
    EXPECT_EQ(g.text10, "");
    EXPECT_STREQ(friends.GetFriendSecondText(1), "b2");
    EXPECT_EQ(friends.GetFriendValue5(1), 2);
    EXPECT_EQ(friends.GetFriendName(2), nullptr);
    EXPECT_EQ(friends.GetFriendValue5(2), -1);

    // 73 keeps only the count: no record may be read behind it.
    friends.ParseReply(73, "9");
    EXPECT_EQ(friends.GetFriendCount(), 9);
    EXPECT_EQ(friends.GetFriendName(0), nullptr);
    EXPECT_EQ(friends.GetFriendValue5(8), -1);
    friends.ParseReply(61, "x|1000000|x|a^b");
    EXPECT_EQ(friends.GetFriendCount(), 1);
    friends.ParseReply(61, "x|notanumber|x|a^b");
    EXPECT_EQ(friends.GetFriendCount(), 0);
}

TEST_F(PlayerServicesTest, AddFriendRequestTexts) {
    struct Case {
        const char* name;
        const char* message;
        bool useUn;
        std::string text;
    } cases[] = {
        {"ann", nullptr, true, "f|59|i|77|u|bob|un|ann|"},
        {"ann", "hello", false, "f|59|i|77|u|bob|n|ann|m|hello|"},
        {"a|b", nullptr, false, ""},
        {nullptr, nullptr, false, ""},
    };
    for (const Case& c : cases) {
        auto server = Serve({{59, ""}});
        KVXPlayerUserFriend friends;
        RecordingListener listener;
        Prepare(friends, listener);
        int32_t result = friends.sendAddUserFriend(c.name, c.message, c.useUn);
        if (c.text.empty()) {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(listener.reports.size(), 1u);
            EXPECT_EQ(listener.reports[0].code, kXPlayerErrorArgument);
            continue;
        }
        ASSERT_TRUE(PumpUntilReport(friends, listener));
        EXPECT_EQ(server->Requests()[0].text, c.text);
    }
}

TEST_F(PlayerServicesTest, PasswordRetrieval) {
    auto server = Serve({{52, ""}});
    KVXPlayerUser user;
    RecordingListener listener;
    Prepare(user, listener);
    EXPECT_EQ(user.sendRetrievalPassword(nullptr), 0);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].kind, Report::Failure);
    EXPECT_EQ(listener.reports[0].id, 52);
    EXPECT_EQ(listener.reports[0].code, kXPlayerErrorArgument);
    EXPECT_EQ(server->RequestCount(), 0u);
    listener.reports.clear();
    ASSERT_EQ(user.sendRetrievalPassword("carol"), 1);
    ASSERT_TRUE(PumpUntilReport(user, listener));
    EXPECT_EQ(server->Requests()[0].text, "f|52|i|77|u|carol|");
    EXPECT_EQ(listener.reports[0].kind, Report::Success);
    EXPECT_EQ(listener.reports[0].id, 52);
}

TEST_F(PlayerServicesTest, UserReplyTable) {
    UseService("http://127.0.0.1:9/x.php");
    KVXPlayerUser user;
    user.ParseReply(53, "x|the text|y");
    EXPECT_EQ(user.GetText(53), "the text");
    user.ParseReply(89, "kept");
    user.ParseReply(89, "");
    EXPECT_EQ(user.GetText(89), "kept");
    user.ParseReply(65, "n|" + std::string(40, 'N') + "|value");
    EXPECT_EQ(user.GetName(), std::string(15, 'N'));
    EXPECT_EQ(user.GetText(65), "value");
    user.ParseReply(69, "12");
    EXPECT_EQ(user.GetInteger(69), 12);
    user.ParseReply(101, "first");
    EXPECT_EQ(user.GetText(101), "first");
    user.ParseReply(101, "n|nm|third");
    EXPECT_EQ(user.GetText(101), "third");
    EXPECT_EQ(user.GetName(), "nm");
    user.ParseReply(63, "n|nm|a^b^1|c^d^2");
    ASSERT_EQ(user.GetRecords(63).size(), 2u);
    EXPECT_EQ(user.GetRecords(63)[1].second, "d");
    user.ParseReply(103, "a^b^1|c^d^2|e^f^3");
    EXPECT_EQ(user.GetRecords(103).size(), 3u);
    EXPECT_EQ(user.GetRecords(103)[2].value, 3);
    user.ParseReply(64, "x|y");  // no prefix and no "t": nothing stored
    EXPECT_EQ(user.GetText(64), "");
    user.ParseReply(64, "t|5|key|" + std::string(20, 'k') + "|a|9");
    EXPECT_EQ(user.GetInteger(64), 5);
    EXPECT_EQ(user.GetText(64), std::string(15, 'k'));
    user.ParseReply(67, "2.5,7,8");
    EXPECT_DOUBLE_EQ(user.GetReal(), 2.5);
    EXPECT_EQ(user.GetInteger(67), 7);
    user.SetMode(2);
    user.ParseReply(84, "x|B|x|A");
    EXPECT_EQ(user.GetTextA(), "A");
    EXPECT_EQ(user.GetTextB(), "B");
    user.SetMode(-1);
    user.ParseReply(84, "other");
    EXPECT_EQ(user.GetTextA(), "A");
    user.ParseReply(90, "x|text|x|12345678901|x|-4");
    EXPECT_EQ(user.GetText(90), "text");
    EXPECT_EQ(user.GetInteger(90), -4);
    user.ParseReply(70, "d|" + std::string(40, 'd') + "|t|time");
    user.ParseReply(70, "n|nm|d|named|t|later");
    EXPECT_EQ(user.GetDateText(false), std::string(31, 'd'));
    EXPECT_EQ(user.GetTimeText(false), "time");
    EXPECT_EQ(user.GetDateText(true), "named");
    EXPECT_EQ(user.GetTimeText(true), "later");
    user.ParseReply(98, "x|t|second");  // no "d": the first test still takes its field
    EXPECT_EQ(user.GetSecondDateText(), "");
    EXPECT_EQ(user.GetSecondTimeText(), "second");
    std::string profile = "n|nm";
    for (int i = 0; i < 16; ++i) profile += "|k" + std::to_string(i) + "|" + (i == 0 ? std::string(20, 'u') : "v" + std::to_string(i));
    user.ParseReply(81, profile);
    ASSERT_EQ(user.GetProfile().size(), KVXPlayerUser::kProfileValues);
    EXPECT_EQ(user.GetProfile()[0], std::string(15, 'u'));
    EXPECT_EQ(user.GetProfile()[13], "v13");
    user.ParseReply(81, "k|v");
    EXPECT_EQ(user.GetProfile(), (std::vector<std::string>{"v"}));
}

TEST_F(PlayerServicesTest, FeedRepliesFillTheChannelLists) {
    UseService("http://127.0.0.1:9/x.php");
    KVXPlayerUser user;
    user.ParseReply(88, "<rss><channel><title>A</title><item><id>1</id></item><item><id>2</id></item></channel></rss>");
    user.ParseReply(204, "<rss><channel><title>B</title></channel><channel/></rss>");
    ASSERT_EQ(user.GetChannels(0).size(), 1u);
    EXPECT_EQ(user.GetChannels(0).front().items.size(), 2u);
    ASSERT_EQ(user.GetChannels(1).size(), 2u);
    EXPECT_EQ(user.GetChannels(1).front().title, "B");
    // A broken document leaves that list empty and the other alone.
    user.ParseReply(88, "<rss><channel>");
    EXPECT_TRUE(user.GetChannels(0).empty());
    EXPECT_EQ(user.GetChannels(1).size(), 2u);
}

}  // namespace
