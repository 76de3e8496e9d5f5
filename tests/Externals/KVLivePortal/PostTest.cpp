// The portal's background posts against the loopback portal web server: body and cookie sent,
// the answer handed over from Update, the 10 s time-out on the replaced clock, a busy post refusing
// a second one.
#include "Externals/KVLivePortal/PortalTestSupport.h"

#include "KVLivePortal/KVLivePost.h"
#include "platform/clock/Clock.h"

using kvlive::PortalPost;

namespace {

// Sends background posts to loopback HTTPS servers and checks what arrives, what is handed back
// and when a post gives up. Post only starts the exchange; the result callback runs from Update,
// so the tests keep calling Update until a result is recorded. One PortalPost carries one exchange
// at a time and refuses another while it is busy. The time-out is measured on the replaced clock,
// so ten seconds pass without waiting.
class PortalPostTest : public portal_test::PortalNetFixture {};

TEST_F(PortalPostTest, APostSendsItsBodyAndCookieAndHandsTheAnswerOver) {
    online_test::PortalWebServer server(portal_test::Authority().Server());
    server.SetPage("/kvlive/friends/save-facebook-data", online_test::PortalPage{"saved", 200});
    kvlive::PortalCookieJar jar;
    jar.SetHost("127.0.0.1");
    jar.Store("127.0.0.1", "kvsession=abc");
    PortalPost post(&jar);
    std::vector<PortalPost::Result> results;
    ASSERT_TRUE(post.Post(server.Base() + "/kvlive/friends/save-facebook-data", "&id=12&name=Ann%20B",
                          [&](const PortalPost::Result& r) { results.push_back(r); }));
    EXPECT_FALSE(post.Post(server.Base() + "/x", "", nullptr));  // one at a time
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(online_test::WaitUntil([&] {
        post.Update();
        return !results.empty();
    }, 10000));
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].status, 200);
    EXPECT_EQ(results[0].body, "saved");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The body arrives byte for byte, with its leading & and the %20 kept: Post does not encode,
    // so the caller has to.
    EXPECT_EQ(requests[0].body, "&id=12&name=Ann%20B");
    EXPECT_EQ(requests[0].Field("Cookie"), "kvsession=abc");
    EXPECT_FALSE(post.Busy());
    // The post is idle again here, so the refusal comes from the plain http address.
    EXPECT_FALSE(post.Post("http://127.0.0.1:1/x", "a=1", nullptr));
}

TEST_F(PortalPostTest, APostWithoutAnAnswerTimesOutAfterTenSeconds) {
    // This clock takes the place of the fixture's within the test, and its later base keeps time
    // from running backwards for the code that reads it.
    platform::clock::ManualTimeSource clock(portal_test::NextClockBase());
    platform::clock::ScopedTimeSource scoped(&clock);
    online_test::HttpTestServerOptions options;
    options.tls = true;
    options.certFile = portal_test::Authority().Server().certFile;
    options.keyFile = portal_test::Authority().Server().keyFile;
    online_test::HttpTestServer silent({{online_test::HttpReply::Never()}}, options);
    kvlive::PortalCookieJar jar;
    PortalPost post(&jar);
    std::vector<PortalPost::Result> results;
    ASSERT_TRUE(post.Post("https://127.0.0.1:" + std::to_string(silent.Port()) + "/kvlive/account/facebook-login",
                          "&id=1&name=x", [&](const PortalPost::Result& r) { results.push_back(r); }));
    // The request must have reached the server first, so that the wait measured below is the wait
    // for an answer. The server is set up never to reply.
    ASSERT_TRUE(online_test::WaitUntil([&] {
        post.Update();
        return silent.RequestCount() == 1;
    }, 10000));
    // One millisecond before the limit nothing may be reported. The 2 ms added next bring the
    // total to kTimeoutMs + 1, just past it.
    clock.advanceMs(PortalPost::kTimeoutMs - 1);
    post.Update();
    EXPECT_TRUE(results.empty());
    clock.advanceMs(2);
    ASSERT_TRUE(online_test::WaitUntil([&] {
        post.Update();
        return !results.empty();
    }));
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(results[0].error, "Timeout");
}

}  // namespace
