// The portal's user component: its five requests against the portal's script server, the -100
// refusals, the reply parsers, the store value written through the manager's writer, and
// hostile servers that must reach nothing.
#include "PortalTestSupport.h"

#include "online_support/HttpTestServer.h"
#include "online_support/PortalScriptServer.h"

#include <functional>
#include <memory>

namespace {

using kvlive::KVXPlayerUser;
using kvlive_test::RecordingObserver;
using online_test::HttpReply;
using online_test::HttpResponseText;
using online_test::HttpTestServer;
using online_test::PortalScriptServer;
using online_test::WaitUntil;

// Connects a user component to recorders held by the fixture: reports, written store values and
// alerts. The callbacks capture the fixture, so a component must not outlive its test.
class PortalUserComponentTest : public kvlive_test::PortalFixture {
protected:
    // The configuration with the server's port is written before the component is built, so the
    // address is in place whenever the component looks for it.
    std::unique_ptr<KVXPlayerUser> MakeUser(uint16_t port) {
        WriteConfigFor(port);
        auto user = std::make_unique<KVXPlayerUser>();
        user->SetListener(&observer);
        user->SetUserName("u1");
        // writerWorks is read at each call, not when the writer is set, so a test may change it
        // after MakeUser.
        user->SetStoreWriter([this](const std::string& value) {
            written.push_back(value);
            return writerWorks;
        });
        user->SetAlertSink([this](const std::string& text) { alerts.push_back(text); });
        return user;
    }

    RecordingObserver observer;
    std::vector<std::string> written;
    std::vector<std::string> alerts;
    bool writerWorks = true;
};

TEST_F(PortalUserComponentTest, RequestTable) {
    // The 7 matches the game id that WriteConfigFor writes by default; it returns as "i|7" in
    // every request text below.
    PortalScriptServer server(7);
    server.Store("u1", "saveFile", "mine");
    server.Store("42", "saveFile", "theirs");
    std::unique_ptr<KVXPlayerUser> user = MakeUser(server.Port());
    const int32_t three[] = {3, 12, 40};
    const int32_t one[] = {9};
    std::vector<int32_t> many(300);
    std::string manyText;
    // Gives "1000,1001,...,1299", with a comma before each id but the first. At 1499 characters it
    // shows that a long list is sent uncut.
    for (int32_t i = 0; i < 300; ++i) {
        many[static_cast<size_t>(i)] = 1000 + i;
        manyText += (i ? "," : "") + std::to_string(1000 + i);
    }
    // Each row pairs a call with the exact text the server must receive, a chain of name|value|
    // fields where f is the function number. Page -1 leaves the p field out and 2 adds "p|2|". A
    // photo name beginning with s is cut at its dash, so "sAvatar-77" is sent as "sAvatar" while
    // "photo-1" stays whole.
    struct Case {
        const char* name;
        std::function<int32_t()> send;
        const char* method;
        std::string text;
        std::string reply;  // the success text the observer hears
    } cases[] = {
        {"trophy list", [&] { return user->sendGetGameTrophyList(-1); }, "GET", "f|86|i|7|u|u1|", "1^a^b^5^c"},
        {"trophy list page", [&] { return user->sendGetGameTrophyList(2); }, "GET", "f|86|i|7|u|u1|p|2|", "1^a^b^5^c"},
        {"award three", [&] { return user->sendAwardTrophy(three, 3); }, "GET", "f|85|i|7|u|u1|t|3,12,40|", ""},
        {"award one", [&] { return user->sendAwardTrophy(one, 1); }, "GET", "f|85|i|7|u|u1|t|9|", ""},
        {"award every id", [&] { return user->sendAwardTrophy(many.data(), 300); }, "GET",
         "f|85|i|7|u|u1|t|" + manyText + "|", ""},
        {"store read", [&] { return user->sendGetUserStoreData("saveFile", nullptr); }, "GET",
         "f|65|i|7|u|u1|k|saveFile|", "mine|"},
        {"store read of another user", [&] { return user->sendGetUserStoreData("saveFile", "42"); }, "GET",
         "f|65|i|7|u|u1|k|saveFile|un|42|", "n|42|theirs|"},
        {"photo", [&] { return user->sendUploadUserPhoto("photo-1"); }, "POST", "f|71|i|7|u|u1|d|photo-1|", ""},
        {"photo beginning with s", [&] { return user->sendUploadUserPhoto("sAvatar-77"); }, "POST",
         "f|71|i|7|u|u1|d|sAvatar|", ""},
        {"store write", [&] { return user->sendSetUserStoreData("saveFile", "abc"); }, "POST",
         "f|66|i|7|u|u1|k|saveFile|d|abc|", ""},
    };
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        observer.reports.clear();
        // 1 means only that the request was accepted; the reply arrives through the updates Pump
        // makes.
        EXPECT_EQ(c.send(), 1);
        ASSERT_TRUE(Pump(*user));
        // The server's list grows over the whole table, so the newest request is at index seen,
        // and a size of seen + 1 proves that the call sent exactly one.
        std::vector<online_test::PlayerRequest> requests = server.Requests();
        ASSERT_EQ(requests.size(), seen + 1);
        EXPECT_EQ(requests[seen].http.method, c.method);
        EXPECT_EQ(requests[seen].text, c.text);
        EXPECT_EQ(requests[seen].version, "3");
        ++seen;
        ASSERT_EQ(observer.reports.size(), 1u);
        EXPECT_EQ(observer.reports[0].kind, "success");
        EXPECT_EQ(observer.reports[0].text, c.reply);
    }
    EXPECT_EQ(server.Awarded().size(), 3u + 1u + 300u);
    EXPECT_EQ(server.Photo(), "sAvatar");
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ((server.StoreContents()[{"u1", "saveFile"}]), "abc");
    // The two reads: the own value, then the third field of the named reply.
    EXPECT_EQ(written, (std::vector<std::string>{"mine", "theirs"}));
    // One alert for each of the two values the writer accepted; the other requests show none.
    EXPECT_EQ(alerts, (std::vector<std::string>{"Download done", "Download done"}));
    // The name comes from the reply "n|42|theirs|" of the read for another user.
    EXPECT_EQ(user->GetReplyName(), "42");
}

TEST_F(PortalUserComponentTest, MissingArgumentsAreRefusedWithTheirOwnId) {
    PortalScriptServer server(7);
    std::unique_ptr<KVXPlayerUser> user = MakeUser(server.Port());
    const int32_t ids[] = {1};
    // The id is the function number of the refused request, so the observer can tell which call
    // failed. A bar is refused because it separates fields: the key "k|un|42" would otherwise add
    // a un field and ask for another user's value.
    struct Case {
        const char* name;
        std::function<int32_t()> send;
        int32_t id;
    } cases[] = {
        {"no ids", [&] { return user->sendAwardTrophy(nullptr, 3); }, 85},
        {"count 0", [&] { return user->sendAwardTrophy(ids, 0); }, 85},
        {"negative count", [&] { return user->sendAwardTrophy(ids, -1); }, 85},
        {"no photo", [&] { return user->sendUploadUserPhoto(nullptr); }, 71},
        {"no read key", [&] { return user->sendGetUserStoreData(nullptr, "42"); }, 65},
        {"no write key", [&] { return user->sendSetUserStoreData(nullptr, "d"); }, 66},
        {"no write data", [&] { return user->sendSetUserStoreData("k", nullptr); }, 66},
        {"a bar in the key", [&] { return user->sendGetUserStoreData("k|un|42", nullptr); }, 65},
        {"a bar in the data", [&] { return user->sendSetUserStoreData("k", "a|b"); }, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        observer.reports.clear();
        // The refusal happens inside the call: it returns 0, the component stays idle, and the
        // failure is already reported without any update.
        EXPECT_EQ(c.send(), 0);
        EXPECT_FALSE(user->IsEnabled());
        ASSERT_EQ(observer.reports.size(), 1u);
        EXPECT_EQ(observer.reports[0].kind, "failure");
        EXPECT_EQ(observer.reports[0].id, c.id);
        EXPECT_EQ(observer.reports[0].code, KVXPlayerUser::kArgumentError);
    }
    // The user name is part of every request text, so a bar in it is refused as well, even for a
    // call whose own arguments are fine.
    user->SetUserName("u1|x");
    observer.reports.clear();
    EXPECT_EQ(user->sendGetGameTrophyList(-1), 0);
    ASSERT_EQ(observer.reports.size(), 1u);
    EXPECT_EQ(observer.reports[0].id, 86);
    // Holds for the whole test: none of the refused calls reached the server.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(PortalUserComponentTest, UserId) {
    KVXPlayerUser user;
    EXPECT_EQ(user.GetUserId(), 0);
    user.SetUserId("1234");
    EXPECT_EQ(user.GetUserId(), 1234);
    user.SetUserId(nullptr);
    // A null id is kept as null, not turned into an empty text.
    EXPECT_EQ(user.GetUserIdText(), nullptr);
}

// A server answering every request with one body; the request's own function is sent so the
// reply matches it.
struct OneBody {
    // The responder captures this object and reads body at each request, so the object must stay
    // where it was built.
    explicit OneBody(std::string b) : body(std::move(b)) {
        online_test::HttpTestServerOptions options;
        options.responder = [this](const online_test::RecordedRequest&) {
            return HttpReply::Whole(HttpResponseText(200, "OK", body));
        };
        // The list of scripts is empty; the responder alone supplies the replies.
        server = std::make_unique<HttpTestServer>(std::vector<online_test::HttpScript>{}, std::move(options));
    }
    std::string body;
    // Declared after body and therefore destroyed first, so the server is gone before the text its
    // responder reads.
    std::unique_ptr<HttpTestServer> server;
};

TEST_F(PortalUserComponentTest, ReplyParsers) {
    // rest is the part of the reply after "f|id|r|s|", which is also the success text. The rows
    // show rules beyond plain splitting: in a name beginning with s the colon becomes @ and the
    // next text is joined with a dash, so "sa:b" and "x" give "sa@b-x", while "other:1" stays as
    // it is. Long texts are cut, the code of 90 to 7 characters and the text of 53 to 127.
    struct Case {
        int32_t id;
        std::string rest;
        // The checks return nothing because ASSERT leaves the function it stands in; a wrong list
        // size ends the lambda before an entry is read by index.
        std::function<void(const KVXPlayerUser&)> check;
    } cases[] = {
        {103, "sa:b^x^3|other:1^y^4",
         [](const KVXPlayerUser& u) {
             ASSERT_EQ(u.GetList103().size(), 2u);
             EXPECT_EQ(u.GetList103()[0].first, "sa@b-x");
             EXPECT_EQ(u.GetList103()[0].number, 3);
             EXPECT_EQ(u.GetList103()[1].first, "other:1");
             EXPECT_EQ(u.GetList103()[1].second, "y");
         }},
        {63, "n|bob|a^b^1|c^d^2|",
         [](const KVXPlayerUser& u) {
             EXPECT_EQ(u.GetReplyName(), "bob");
             ASSERT_EQ(u.GetList63().size(), 2u);
             EXPECT_EQ(u.GetList63()[1].first, "c");
             EXPECT_EQ(u.GetList63()[1].number, 2);
         }},
        {64, "t|0|a|x^y^7",
         [](const KVXPlayerUser& u) {
             EXPECT_TRUE(u.GetRecord64().flag);
             EXPECT_EQ(u.GetRecord64().first, "x");
             EXPECT_EQ(u.GetRecord64().value, 7);
         }},
        {64, "t|1|a|x^y^7",
         [](const KVXPlayerUser& u) {
             EXPECT_FALSE(u.GetRecord64().flag);
             EXPECT_EQ(u.GetRecord64().value, -1);
             EXPECT_EQ(u.GetRecord64().first, "");
         }},
        {67, "2.5,3,4|",
         [](const KVXPlayerUser& u) {
             EXPECT_DOUBLE_EQ(u.GetTriple67().real, 2.5);
             EXPECT_EQ(u.GetTriple67().second, 4);
         }},
        {69, "n|x|17|", [](const KVXPlayerUser& u) { EXPECT_EQ(u.GetCounter69(), 17); }},
        {79, "23|", [](const KVXPlayerUser& u) { EXPECT_EQ(u.GetCounter79(), 23); }},
        {70, "a|sp:q|b|tail|", [](const KVXPlayerUser& u) { EXPECT_EQ(u.GetText70(), "sp@q-tail"); }},
        {70, "n|nm|a|sp|b|t|", [](const KVXPlayerUser& u) { EXPECT_EQ(u.GetText70(), "sp-t"); }},
        {81, "id|77|name|bob|c|x|d|1|e|y|f|s:1|g|z|h|9|i|j|k|l|m|1|n|o|p|5|q|6|",
         [](const KVXPlayerUser& u) {
             EXPECT_EQ(u.GetUserId(), 77);
             EXPECT_EQ(u.GetProfile81().name, "bob");
             EXPECT_TRUE(u.GetProfile81().flag4);
             EXPECT_EQ(u.GetProfile81().text6, "s@1-z");
             EXPECT_DOUBLE_EQ(u.GetProfile81().value8, 9.0);
             EXPECT_EQ(u.GetProfile81().value14, 6);
         }},
        {90, "a|long text|b|ABCDEFGHIJ|c|12|",
         [](const KVXPlayerUser& u) {
             EXPECT_EQ(u.GetRecord90().text, "long text");
             EXPECT_EQ(u.GetRecord90().code, "ABCDEFG");
             EXPECT_EQ(u.GetRecord90().number, 12);
         }},
        {99, "all|of|it", [](const KVXPlayerUser& u) { EXPECT_EQ(u.GetText99(), "all|of|it"); }},
        {53, "x|" + std::string(200, 'w') + "|",
         [](const KVXPlayerUser& u) { EXPECT_EQ(u.GetText53(), std::string(127, 'w')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.rest);
        OneBody s("f|" + std::to_string(c.id) + "|r|s|" + c.rest);
        observer.reports.clear();
        std::unique_ptr<KVXPlayerUser> user = MakeUser(s.server->Port());
        // The request carries the same function number as the prepared reply, since a reply for
        // another function is reported as an error and would not reach the parser.
        user->SendByGet("f|" + std::to_string(c.id) + "|i|7|u|u1|");
        ASSERT_TRUE(Pump(*user));
        ASSERT_EQ(observer.reports.size(), 1u);
        EXPECT_EQ(observer.reports[0].id, c.id);
        EXPECT_EQ(observer.reports[0].text, c.rest);
        c.check(*user);
    }
    // A failure of 11 with code 48 and "u" keeps the suggested name.
    OneBody s("f|11|r|e|48|u|newname|");
    observer.reports.clear();
    std::unique_ptr<KVXPlayerUser> user = MakeUser(s.server->Port());
    user->SendByGet("f|11|i|7|u|u1|");
    ASSERT_TRUE(Pump(*user));
    ASSERT_EQ(observer.reports.size(), 1u);
    EXPECT_EQ(observer.reports[0].code, 48);
    EXPECT_EQ(user->GetSuggestedName(), "newname");
}

TEST_F(PortalUserComponentTest, AStoreValueThatCannotBeWrittenShowsNoAlert) {
    PortalScriptServer server(7);
    server.Store("u1", "saveFile", "mine");
    std::unique_ptr<KVXPlayerUser> user = MakeUser(server.Port());
    writerWorks = false;
    user->sendGetUserStoreData("saveFile", nullptr);
    ASSERT_TRUE(Pump(*user));
    // The value did reach the writer; the alert is missing only because the writer reported
    // failure.
    EXPECT_EQ(written, std::vector<std::string>{"mine"});
    EXPECT_TRUE(alerts.empty());
    // A key the server does not hold is its failure 64.
    user->sendGetUserStoreData("other", nullptr);
    ASSERT_TRUE(Pump(*user));
    // The reports were not cleared in between: index 0 is the successful read, index 1 the failure
    // for the unknown key.
    ASSERT_EQ(observer.reports.size(), 2u);
    EXPECT_EQ(observer.reports[1].kind, "failure");
    EXPECT_EQ(observer.reports[1].code, 64);
}

TEST_F(PortalUserComponentTest, HostileServersReachNothing) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
    // Every reply but the silent one tries to bring in the value "evil" or too much data. The kind
    // is "timeout" just where the test advances the clock, and "error" where the reply itself is
    // refused or the connection breaks.
    struct Case {
        const char* name;
        HttpReply reply;
        const char* kind;
        bool advanceClock;
    } cases[] = {
        {"truncated", HttpReply::Whole(head + "40\r\n\r\nf|65|r|s|evil|").ThenClose(), "error", false},
        {"oversized length", HttpReply::Whole(head + "99999999\r\n\r\nf|65|r|s|evil|"), "error", false},
        {"oversized body", HttpReply::Whole("HTTP/1.1 200 OK\r\n\r\n" + std::string(300, 'f')), "error", false},
        {"without a length", HttpReply::Whole("HTTP/1.1 200 OK\r\n\r\nf|65|r|s|evil|").ThenClose(), "error", false},
        {"malformed fields", HttpReply::Whole(HttpResponseText(200, "OK", "f65rsevil")), "error", false},
        {"another function", HttpReply::Whole(HttpResponseText(200, "OK", "f|1|r|s|evil|")), "error", false},
        {"reset", HttpReply::Reset(), "error", false},
        {"slow", HttpReply::Slowly(HttpResponseText(200, "OK", "f|65|r|s|evil|"), 200), "timeout", true},
        {"silent", HttpReply::Never(), "timeout", true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a clock that stands still, no request can run out of time by chance on a slow
        // machine; only the advance further down brings a timeout.
        platform::clock::ManualTimeSource clock(1000);
        platform::clock::ScopedTimeSource scoped(&clock);
        // The second script answers the follow-up request with a valid reply for function 86.
        HttpTestServer server({{c.reply}, {HttpReply::Whole(HttpResponseText(200, "OK", "f|86|r|s|ok"))}});
        observer.reports.clear();
        // These records belong to the fixture and outlast a single case, so they are emptied to
        // keep one case from affecting the next.
        written.clear();
        std::unique_ptr<KVXPlayerUser> user = MakeUser(server.Port());
        // 256 bytes leave ample room for the short replies but refuse the body of 300 and the
        // announced 99999999.
        user->SetBodyLimit(256);
        user->sendGetUserStoreData("saveFile", nullptr);
        if (c.advanceClock) {
            // The exchange is first brought to kReceiving, so that the time runs out while waiting
            // for the reply and not while connecting or sending.
            ASSERT_TRUE(WaitUntil([&] {
                user->Update();
                return user->Http().Socket().GetState() == kvlive::KVXPlayerSocket::kReceiving;
            }));
            // An advance of exactly the limit must already be enough for the timeout.
            clock.advanceMs(kvlive::KVXPlayerWebComponent::kTimeoutMs);
        }
        ASSERT_TRUE(Pump(*user));
        ASSERT_EQ(observer.reports.size(), 1u);
        EXPECT_EQ(observer.reports[0].kind, c.kind);
        // Neither the writer nor the component's own store value may have taken anything from the
        // reply, not even the part that did arrive.
        EXPECT_TRUE(written.empty());
        EXPECT_TRUE(user->GetStoreValue().empty());
        // The next request works.
        observer.reports.clear();
        // The same component is used again, which shows that the error or timeout left nothing
        // behind that blocks or falsifies the next exchange.
        user->sendGetGameTrophyList(-1);
        ASSERT_TRUE(Pump(*user));
        ASSERT_EQ(observer.reports.size(), 1u);
        EXPECT_EQ(observer.reports[0].kind, "success");
        EXPECT_EQ(observer.reports[0].text, "ok");
    }
}

}  // namespace
