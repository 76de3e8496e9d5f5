// The page model against the loopback portal web server over HTTPS with the test CA: loads,
// navigation types, cookies, redirects, failures.
#include "Externals/KVLivePortal/PortalTestSupport.h"

#include "BaseLib/Configuration.h"

using kvlive::NavigationType;
using kvlive::PageView;
using kvlive::PortalCookieJar;
using online_test::PortalPage;
using online_test::PortalPageHtml;
using online_test::PortalWebServer;
using portal_test::PumpPage;
using portal_test::RecordingDelegate;

namespace {

// Loads pages through a PageView from a loopback HTTPS server and checks navigation types,
// cookies, redirects, stops and failures. A load call asks the delegate and only starts the work;
// PumpPage then calls Update until loading ends, and the recorder holds the decisions, starts,
// finishes and failures that the tests compare with the server's request list. The jar is declared
// ahead of the page because the page takes its address and must be destroyed before it. The jar's
// host is the loopback address, which decides where cookies are sent.
class PageViewTest : public portal_test::PortalNetFixture {
protected:
    PageViewTest() : server(portal_test::Authority().Server()) {
        jar.SetHost("127.0.0.1");
        page.SetDelegate(&recorder);
    }
    PortalWebServer server;
    PortalCookieJar jar;
    PageView page{&jar};
    RecordingDelegate recorder;
};

TEST_F(PageViewTest, LoadsAPageAndReadsItsVariables) {
    // Variable values are given as script source, so a text brings its own quotes and a number
    // does not. Evaluate hands both back as plain text.
    server.SetPage("/kvlive/", PortalPageHtml("Home page", {{"sButton", "\"login\""}, {"iInboxMessages", "3"},
                                                            {"ids", "[\"7\", \"9\"]"}},
                                              {{"/kvlive/friends/", "Friends"}}));
    ASSERT_TRUE(page.LoadUrl(server.Base() + "/kvlive/?data=secret%2Bvalue&enc=2"));
    // the start is reported after the call, as a web view does
    EXPECT_EQ(recorder.starts, 0);
    page.Update();
    EXPECT_EQ(recorder.starts, 1);
    ASSERT_TRUE(PumpPage(page));
    ASSERT_EQ(recorder.finishes, 1) << (recorder.failures.empty() ? "" : recorder.failures[0]);
    EXPECT_EQ(page.Evaluate("document.title"), "Home page");
    EXPECT_EQ(page.Evaluate("sButton"), "login");
    EXPECT_EQ(page.Evaluate("iInboxMessages"), "3");
    EXPECT_EQ(page.Evaluate("ids[1]"), "9");
    EXPECT_EQ(page.Evaluate("missing"), "");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // the query arrives with its values intact; nothing is cached
    EXPECT_NE(requests[0].target.find("data=secret%2Bvalue"), std::string::npos) << requests[0].target;
    EXPECT_NE(requests[0].target.find("enc=2"), std::string::npos);
    EXPECT_EQ(requests[0].Field("Cache-Control"), "no-cache");
    // the logged address hides the login data
    EXPECT_TRUE(prints.Has("/kvlive/?data=***"));
    EXPECT_FALSE(prints.Has("secret"));
}

// The type follows from the call that started the load: LoadUrl gives kOther, TapLink
// kLinkClicked, Reload kReload and SubmitForm kFormSubmitted. Each load asks for one decision, so
// five loads must give five entries in the same order.
TEST_F(PageViewTest, NavigationTypesOfEachWayIn) {
    server.SetPage("/a", PortalPageHtml("A", {}, {{"/b", "to b"}},
                                        "<form action=\"/c\" method=\"post\"><input name=\"user\">"
                                        "<input type=\"password\" name=\"pw\"><input type=\"submit\" value=\"Go\"></form>"));
    server.SetPage("/b", PortalPageHtml("B"));
    server.SetPage("/c", PortalPageHtml("C"));
    ASSERT_TRUE(page.LoadUrl(server.Base() + "/a"));
    ASSERT_TRUE(PumpPage(page));
    ASSERT_TRUE(page.TapLink(0));
    ASSERT_TRUE(PumpPage(page));
    EXPECT_EQ(page.Evaluate("document.title"), "B");
    ASSERT_TRUE(page.Reload());
    ASSERT_TRUE(PumpPage(page));
    // The form stands on /a, so that page has to be loaded again before its fields can be set.
    ASSERT_TRUE(page.LoadUrl(server.Base() + "/a"));
    ASSERT_TRUE(PumpPage(page));
    // The arguments are the form, the field within it and the value. The body encodes "ann b" as
    // ann+b and "p&w" as p%26w, and the submit button, which has no name, adds nothing to it.
    ASSERT_TRUE(page.SetFieldValue(0, 0, "ann b"));
    ASSERT_TRUE(page.SetFieldValue(0, 1, "p&w"));
    ASSERT_TRUE(page.SubmitForm(0));
    ASSERT_TRUE(PumpPage(page));
    EXPECT_EQ(page.Evaluate("document.title"), "C");

    struct Expected {
        std::string path;
        NavigationType type;
    } expected[] = {{"/a", NavigationType::kOther},      {"/b", NavigationType::kLinkClicked},
                    {"/b", NavigationType::kReload},     {"/a", NavigationType::kOther},
                    {"/c", NavigationType::kFormSubmitted}};
    ASSERT_EQ(recorder.decisions.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(recorder.decisions[i].url, server.Base() + expected[i].path) << i;
        EXPECT_EQ(recorder.decisions[i].type, expected[i].type) << i;
    }
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[4].method, "POST");
    EXPECT_EQ(requests[4].body, "user=ann+b&pw=p%26w");
    // Page C has neither links nor forms, so both indexes are out of range; the calls answer false
    // and start nothing.
    EXPECT_FALSE(page.TapLink(7));
    EXPECT_FALSE(page.SubmitForm(3));
}

TEST_F(PageViewTest, ARefusedDecisionLoadsNothing) {
    server.SetPage("/a", PortalPageHtml("A"));
    recorder.refuse = [](const std::string& url) { return url.find("/a") != std::string::npos; };
    // A refusal shows at once as a false result. The Update that follows must not report a start
    // or reach the server either.
    EXPECT_FALSE(page.LoadUrl(server.Base() + "/a"));
    EXPECT_EQ(recorder.starts, 0);
    page.Update();
    EXPECT_EQ(server.Requests().size(), 0u);
    // plain http is never loaded: the portal's pages carry login data
    recorder.refuse = nullptr;
    EXPECT_FALSE(page.LoadUrl("http://127.0.0.1:" + std::to_string(server.Port()) + "/a"));
    // Still one decision, the refused one: an http address is turned down before the delegate is
    // asked.
    EXPECT_EQ(recorder.decisions.size(), 1u);
}

TEST_F(PageViewTest, CookiesGoBackToThePortalHostOnly) {
    server.SetPage("/one", PortalPageHtml("One"));
    server.SetPage("/two", PortalPageHtml("Two"));
    ASSERT_TRUE(page.LoadUrl(server.Base() + "/one"));
    ASSERT_TRUE(PumpPage(page));
    ASSERT_TRUE(page.LoadUrl(server.Base() + "/two"));
    ASSERT_TRUE(PumpPage(page));
    // the same server under another host name: not the portal host
    ASSERT_TRUE(page.LoadUrl("https://localhost:" + std::to_string(server.Port()) + "/two"));
    ASSERT_TRUE(PumpPage(page));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The jar is empty for the first request. The answer sets the session cookie, the second
    // request returns it, and the third goes without because "localhost" differs from the jar's
    // host, although the same server answers.
    EXPECT_EQ(requests[0].FieldCount("Cookie"), 0u);
    EXPECT_EQ(requests[1].Field("Cookie"), std::string("kvsession=") + server.SessionValue());
    EXPECT_EQ(requests[2].FieldCount("Cookie"), 0u);

    // Host names match in any letter case and a store from another host is ignored. Attributes
    // such as Path are dropped from the sent header, Max-Age=0 removes the stored c, and an entry
    // with a line break is not kept, so only b=2 is left.
    PortalCookieJar j;
    j.SetHost("Portal.Test");
    j.Store("other.test", "a=1");
    j.Store("portal.test", "b=2; Path=/; HttpOnly");
    j.Store("portal.test", "c=3");
    j.Store("portal.test", "c=; Max-Age=0");
    j.Store("portal.test", "bad\r\n=x");
    EXPECT_EQ(j.HeaderFor("PORTAL.test"), "b=2");
    EXPECT_EQ(j.HeaderFor("other.test"), "");
}

// Every hop asks the delegate again with type kOther, but a chain reports one start and one
// finish. Going from /r1 over /r2 to /final therefore gives three decisions, and Url names the
// last address.
TEST_F(PageViewTest, RedirectsStayOnThePortalHost) {
    server.SetPage("/r1", PortalPage{"", 200, "/r2"});
    server.SetPage("/r2", PortalPage{"", 200, "/final"});
    server.SetPage("/final", PortalPageHtml("Final"));
    server.SetPage("/away", PortalPage{"", 200, "https://localhost:" + std::to_string(server.Port()) + "/final"});
    server.SetPage("/loop", PortalPage{"", 200, "/loop"});

    ASSERT_TRUE(page.LoadUrl(server.Base() + "/r1"));
    ASSERT_TRUE(PumpPage(page));
    EXPECT_EQ(recorder.finishes, 1);
    EXPECT_EQ(recorder.starts, 1);
    EXPECT_EQ(page.Url(), server.Base() + "/final");
    EXPECT_EQ(page.Evaluate("document.title"), "Final");
    ASSERT_EQ(recorder.decisions.size(), 3u);
    EXPECT_EQ(recorder.decisions[1].url, server.Base() + "/r2");
    EXPECT_EQ(recorder.decisions[1].type, NavigationType::kOther);

    // the controller's decision refuses the other host: the load fails, nothing more is asked of the server
    recorder.refuse = [](const std::string& url) { return url.find("localhost") != std::string::npos; };
    size_t before = server.Requests().size();
    ASSERT_TRUE(page.LoadUrl(server.Base() + "/away"));
    ASSERT_TRUE(PumpPage(page));
    EXPECT_EQ(recorder.decisions.back().url, "https://localhost:" + std::to_string(server.Port()) + "/final");
    ASSERT_EQ(recorder.failures.size(), 1u);
    // Only the request for /away itself is added; the redirect target is never fetched.
    EXPECT_EQ(server.Requests().size(), before + 1);
    // without a refusing decision the page model still stays on its host
    recorder.refuse = nullptr;
    ASSERT_TRUE(page.LoadUrl(server.Base() + "/away"));
    ASSERT_TRUE(PumpPage(page));
    ASSERT_EQ(recorder.failures.size(), 2u);
    EXPECT_EQ(recorder.failures[1], "redirect to another host refused");
    EXPECT_EQ(server.Requests().size(), before + 2);

    // a few hops at most
    ASSERT_TRUE(page.LoadUrl(server.Base() + "/loop"));
    ASSERT_TRUE(PumpPage(page));
    ASSERT_EQ(recorder.failures.size(), 3u);
    EXPECT_EQ(recorder.failures[2], "too many redirects");
    // The two /away loads make 2, the first request for /loop makes 1, and each followed hop adds
    // one until kMaxRedirects is reached.
    EXPECT_EQ(server.Requests().size(), before + 2 + 1 + PageView::kMaxRedirects);
}

TEST_F(PageViewTest, StopAbandonsALoadSilently) {
    server.SetPage("/a", PortalPageHtml("A"));
    ASSERT_TRUE(page.LoadUrl(server.Base() + "/a"));
    page.Stop();
    EXPECT_FALSE(page.IsLoading());
    // Many updates give a late result the chance to show up. After Stop neither a finish nor a
    // failure may be reported.
    for (int i = 0; i < 50; ++i) page.Update();
    EXPECT_EQ(recorder.finishes, 0);
    EXPECT_TRUE(recorder.failures.empty());
    // and the page can load again
    ASSERT_TRUE(page.LoadUrl(server.Base() + "/a"));
    ASSERT_TRUE(PumpPage(page));
    EXPECT_EQ(recorder.finishes, 1);
}

// Stands apart from PageViewTest because its server must present a certificate of a CA that the
// configured CA file does not hold. The fixture's members would bring a trusted server along.
class UnknownCaTest : public portal_test::PortalNetFixture {};

TEST_F(UnknownCaTest, AServerOfAnUnknownCaFailsTheLoadWithAReason) {
    PortalWebServer stranger(portal_test::Authority().UnknownCa());
    stranger.SetPage("/a", PortalPageHtml("A"));
    PortalCookieJar jar;
    jar.SetHost("127.0.0.1");
    PageView page(&jar);
    RecordingDelegate recorder;
    page.SetDelegate(&recorder);
    // The start succeeds, since the certificate is only checked while connecting. The refusal
    // arrives later as a single failure, and the document stays empty.
    ASSERT_TRUE(page.LoadUrl(stranger.Base() + "/a"));
    ASSERT_TRUE(PumpPage(page));
    EXPECT_EQ(recorder.finishes, 0);
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_FALSE(recorder.failures[0].empty());
    EXPECT_TRUE(prints.Has("Error:")) << recorder.failures[0];
    EXPECT_EQ(page.Evaluate("document.title"), "");
}

}  // namespace
