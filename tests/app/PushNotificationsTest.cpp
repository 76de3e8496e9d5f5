// Pushed notifications and promotion links: launch and running payloads with their alerts and
// tracking events, the alert answers, the alert texts by language, the links' templates, the link
// request's failure and reply paths, the pending promotion of a launch, the promotion view and the
// launcher's push options and script lines.
#include "app/Alerts.h"
#include "app/AppDelegate.h"
#include "app/GameApp.h"
#include "app/Launcher.h"
#include "app/MainLoop.h"
#include "app/PushNotifications.h"
#include "app/ViewInput.h"

#include "game/core/HeadlessGame.h"
#include "LaunchArgs.h"

#include "menus/GS_MenuMain.h"
#include "menus/TextManager.h"

#include "online_support/HttpTestServer.h"
#include "platform/notify/RemotePayload.h"
#include "services/promo/GameInfoSender.h"
#include "services/promo/IgpPage.h"
#include "services/promo/PromoLinks.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <utility>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace push_notifications_test {

// Uses EXPECT because an ASSERT cannot return from a function that has a return value. After a
// failed parse the test goes on with whatever the reader left in the payload.
platform::notify::RemotePayload payload(const std::string& json) {
    platform::notify::RemotePayload p;
    std::string error;
    EXPECT_TRUE(platform::notify::ReadRemotePayload(json, p, error)) << error << " in " << json;
    return p;
}

// One recorded tracking event with its values in order. The equality lets whole lists be compared,
// so an extra event or a swapped value fails the test.
struct Tracked {
    int event;
    std::vector<int> values;
    bool operator==(const Tracked& o) const { return event == o.event && values == o.values; }
};

// A link request answered as the test says.
struct FakeLink : push::LinkTransport {
    // Points into the fixture, not into the link, because the code under test owns the link. The
    // addresses asked for can still be read after the link is gone.
    std::vector<std::string>* urls;
    bool start = true;
    // Also a pointer, so a test can end a request that is already running by setting the fixture's
    // flag.
    bool* finish;
    bool ok;
    std::string body, error;
    // Records the address before it reports the start result, so a connection that cannot be made
    // still leaves its address in the list.
    bool Get(const std::string& url, int timeoutMs) override {
        EXPECT_EQ(timeoutMs, 13000);
        urls->push_back(url);
        return start;
    }
    void Update() override {}
    bool Finished() const override { return *finish; }
    bool Succeeded() const override { return ok; }
    const std::string& Body() const override { return body; }
    const std::string& Error() const override { return error; }
};

class PushTest : public ::testing::Test {
protected:
    // State and alerts are cleared before the hooks go in, so nothing left by an earlier test
    // reaches the recorders. Scripted mode leaves an alert open until the test answers it.
    void SetUp() override {
        push::ResetState();
        app::ClearAlerts();
        app::SetAlertMode(app::AlertMode::Scripted);
        push::Hooks& h = push::GetHooks();
        h.track = [this](int e, const std::vector<int>& v) { tracked.push_back({e, v}); };
        h.remoteLaunch = [this](const std::string& user) { launches.push_back(user); };
        // Read when the hook is called, so a test can change raceOnTop between two notifications.
        h.raceOnTop = [this] { return raceOnTop; };
        h.pauseRace = [this] { calls.push_back("pause race"); };
        h.pauseGame = [this] { calls.push_back("pause game"); return true; };
        h.resumeGame = [this] { calls.push_back("resume game"); return true; };
        h.playerLanguage = [this] { return language; };
        h.starsAndMoney = [] { return std::pair<int, int>{12, 3400}; };
        h.openAddress = [this](const std::string& a) { opened.push_back(a); return true; };
        // Runs once for a new link. The start result, outcome and body are copied at that moment
        // and must be set before the request begins; the finish flag is shared and may change
        // later.
        push::SetLinkTransportFactory([this] {
            auto link = std::make_unique<FakeLink>();
            link->urls = &urls;
            link->start = linkStarts;
            link->finish = &linkFinished;
            link->ok = linkOk;
            link->body = linkBody;
            link->error = "refused";
            return link;
        });
        // Only the redirect host is filled in. The first entry, which the promotion page needs,
        // stays empty.
        promo::SetPromoHosts({"", "redir.test", "", ""});
        SetIGPGameCode("QRVX");
    }
    void TearDown() override {
        push::SetLinkTransportFactory({});
        push::SetReplyHostAllowList({});
        push::ResetHooks();
        push::ResetState();
        app::ClearAlerts();
        app::SetAlertMode(app::AlertMode::Headless);
        promo::SetPromoHosts({});
    }
    // Needs at least one alert in the history, since back() on an empty list is undefined.
    const app::ShownAlert& lastAlert() { return app::AlertHistory().back(); }

    std::vector<Tracked> tracked;
    std::vector<std::string> launches, calls, opened, urls;
    bool raceOnTop = false;
    int language = 1;
    bool linkStarts = true, linkFinished = false, linkOk = true;
    std::string linkBody;
};

// The sender number decides whether an invitation is taken. 1790 as a number and "1791 " as text
// with a trailing blank are accepted in the tests below, while "77" is refused.
const char* kInvite = R"({"type":"play","fromQZN":1790,"username":"ann","button_ignore":"Later","button_play":"Race",
                          "aps":{"alert":{"body":"ann invites you"}}})";
const char* kInviteOther = R"({"type":"play","fromQZN":"77","username":"bob","aps":{"alert":{"body":"x"}}})";
const char* kPromo = R"({"type":"igpcode","igpcode":"QRX2","button_ignore":"No",
                         "aps":{"alert":{"body":"New game!","action-loc-key":"Show"}}})";
// Here the alert is a plain string instead of an object with a body, so both forms of the payload
// go through the reader.
const char* kOther = R"({"type":"news","button_ok":"Fine","aps":{"alert":"Hello"}})";

// A payload that started the application acts at once and asks nothing. An accepted invitation
// passes its user to the remoteLaunch hook, a promotion is kept pending for later, and other types
// give code 0.
TEST_F(PushTest, LaunchPayloads) {
    const struct {
        const char* json;
        int code;
        std::vector<std::string> launches;
        bool pendingPromotion;
    } rows[] = {
        {kInvite, 20227, {"ann"}, false},
        {R"({"type":"play","fromQZN":"1791 ","username":"cy"})", 20227, {"cy"}, false},
        {kInviteOther, 0, {}, false},
        {kPromo, 19486, {}, true},
        {kOther, 0, {}, false},
        {R"({"aps":{"alert":"no type"}})", 0, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        push::ResetState();
        launches.clear();
        EXPECT_EQ(push::HandleLaunchPayload(payload(row.json)), row.code);
        EXPECT_EQ(launches, row.launches);
        // The name has already gone to the hook, so no invitation is left that could block a later
        // one.
        EXPECT_TRUE(push::PendingInvitationUser().empty());
        EXPECT_EQ(push::IsPromotionPending(), row.pendingPromotion);
        if (row.pendingPromotion) {
            EXPECT_EQ(push::PromotionCode(), "QRX2");
            EXPECT_EQ(push::PushCategory(), "PUSH_R");
        }
    }
    // Checked once after the loop, because nothing inside it clears the two lists: no row showed
    // an alert or recorded an event.
    EXPECT_TRUE(app::AlertHistory().empty());
    EXPECT_TRUE(tracked.empty());
}

// The same payloads while the game runs. An accepted one shows an alert, pauses what has to wait
// and records one event. The kOther payload, which gives 0 at launch, is recorded here with 19486.
TEST_F(PushTest, RunningNotificationsShowAlertsAndRecordTheirEvent) {
    const struct {
        const char* json;
        // With a race on top an accepted invitation pauses the race first. The refused invitation
        // also runs with a race on top and must not pause it.
        bool race;
        std::vector<std::string> buttons; // none: no alert
        std::vector<std::string> calls;
        int code; // 0: nothing recorded
    } rows[] = {
        {kInvite, false, {"Later", "Race"}, {}, 20227},
        {kInvite, true, {"Later", "Race"}, {"pause race"}, 20227},
        {kInviteOther, true, {}, {}, 0},
        {kPromo, false, {"No", "Show"}, {"pause game"}, 19486},
        {kOther, false, {"Fine"}, {}, 19486},
        {R"({"aps":{"alert":{"body":"typeless"}},"button_ok":"OK"})", false, {"OK"}, {}, 19486},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        push::ResetState();
        app::ClearAlerts();
        tracked.clear();
        calls.clear();
        raceOnTop = row.race;
        push::HandleRemoteNotification(payload(row.json));
        if (row.buttons.empty()) {
            EXPECT_TRUE(app::AlertHistory().empty());
            // A refused sender's name is not left pending.
            EXPECT_TRUE(push::PendingInvitationUser().empty());
        } else {
            ASSERT_EQ(app::AlertHistory().size(), 1u);
            EXPECT_EQ(lastAlert().title, "Quorvex");
            EXPECT_EQ(lastAlert().buttons, row.buttons);
        }
        EXPECT_EQ(calls, row.calls);
        // The values are the code followed by the pair from the starsAndMoney hook, so the first
        // row expects event 14490 with 20227, 12 and 3400.
        if (row.code)
            EXPECT_EQ(tracked, (std::vector<Tracked>{{14490, {row.code, 12, 3400}}}));
        else
            EXPECT_TRUE(tracked.empty());
    }
    // The reset clears the pending name left by the loop; otherwise this invitation could be
    // refused as a second one.
    push::ResetState();
    push::HandleRemoteNotification(payload(kInvite));
    EXPECT_EQ(lastAlert().message, "ann invites you");
    EXPECT_EQ(push::PendingInvitationUser(), "ann");
}

// A pending name is the lock: it is set when the alert shows and cleared by either answer. Only
// button 1 launches the user.
TEST_F(PushTest, ASecondInvitationWhileOneIsPendingIsRefusedUntilAnAnswer) {
    push::HandleRemoteNotification(payload(kInvite));
    push::HandleRemoteNotification(payload(kInvite));
    // The second push is dropped whole, with no alert and no event, so both counts stay at 1.
    EXPECT_EQ(app::AlertHistory().size(), 1u);
    EXPECT_EQ(tracked.size(), 1u);
    // Ignored: the name goes, nobody is launched.
    ASSERT_TRUE(app::AnswerAlert(0));
    EXPECT_TRUE(push::PendingInvitationUser().empty());
    EXPECT_TRUE(launches.empty());
    push::HandleRemoteNotification(payload(kInvite));
    ASSERT_EQ(app::AlertHistory().size(), 2u);
    ASSERT_TRUE(app::AnswerAlert(1));
    EXPECT_EQ(launches, (std::vector<std::string>{"ann"}));
    // Accepting records its own event after the one for the shown alert, and its single value is
    // the invitation's code.
    EXPECT_EQ(tracked.back(), (Tracked{20223, {20227}}));
    EXPECT_TRUE(push::PendingInvitationUser().empty());
    // A message answered while an invitation waits leaves the invitation as it is.
    push::HandleRemoteNotification(payload(kInvite));
    push::HandleRemoteNotification(payload(kOther));
    ASSERT_TRUE(app::AnswerAlert(0)); // the message, on top
    EXPECT_EQ(push::PendingInvitationUser(), "ann");
    launches.clear();
    // With the message gone the invitation is the open alert again, so button 1 now answers it.
    ASSERT_TRUE(app::AnswerAlert(1));
    EXPECT_EQ(launches, (std::vector<std::string>{"ann"}));
    // A refused sender does not block the next invitation either.
    push::HandleRemoteNotification(payload(kInviteOther));
    push::HandleRemoteNotification(payload(kInvite));
    // Two alerts from the first part, one more invitation, the message and this last invitation
    // make five; the refused sender adds none.
    EXPECT_EQ(app::AlertHistory().size(), 5u);
}

TEST_F(PushTest, APromotionPushPausesAndEitherButtonResumesButtonOneAlsoBuildsTheLink) {
    // Profile language 4 has alert index 4, and index 4 maps to promotion number 3, which is why
    // the number checked below is 3 while the link carries SP.
    language = 4; // Spanish
    // Button 1 leaves a link request running and the window's input off, so it is the last pass of
    // the loop.
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        calls.clear();
        tracked.clear();
        urls.clear();
        push::HandleRemoteNotification(payload(kPromo));
        EXPECT_EQ(calls, (std::vector<std::string>{"pause game"}));
        EXPECT_EQ(push::PromotionAlertId(), lastAlert().id);
        ASSERT_TRUE(app::AnswerAlert(button));
        EXPECT_EQ(calls, (std::vector<std::string>{"pause game", "resume game"}));
        if (button == 0) {
            EXPECT_TRUE(urls.empty());
            // The one event is that of the shown alert; ignoring a promotion records nothing more.
            EXPECT_EQ(tracked.size(), 1u);
            continue;
        }
        EXPECT_EQ(tracked.back(), (Tracked{14533, {20228}}));
        ASSERT_EQ(urls.size(), 1u);
        const std::string& url = urls[0];
        EXPECT_EQ(url.rfind("http://redir.test/redir/?from=QRVX&op=IPHO&game=QRX2&ctg=PUSH_R&pp=1&ver=", 0), 0u) << url;
        EXPECT_NE(url.find("&lg=SP&"), std::string::npos) << url;
        // The last six characters are the parameter name itself, which shows that no value follows
        // it.
        EXPECT_EQ(url.substr(url.size() - 6), "&udid=");
        EXPECT_EQ(push::GetPromotionLanguage(), 3);
        // linkFinished is still false, so the request is running. Until it ends the window takes
        // no input and the activity sign stays up.
        EXPECT_FALSE(push::IsWindowInteractionEnabled());
        EXPECT_TRUE(push::IsActivityShown());
    }
}

// The profile's languages and the alert texts are numbered differently: 4 stays 4, 5 becomes 3, 7
// becomes 8 and 9 becomes 6. A profile without a language (-1) falls back to index 0, the English
// text.
TEST_F(PushTest, AlertTextsByLanguage) {
    // profile language -> the no-network alert's button and the start of its message
    const struct {
        int language;
        int index;
        const char* button;
        const char* start;
    } rows[] = {
        {1, 0, "OK", "Cannot connect"}, {2, 1, "OK", "Impossible de"}, {3, 2, "OK", "Verbindung"},
        {4, 4, "Acep.", "No se puede"},  {5, 3, "OK", "Impossibile"},    {6, 5, "Ok", "\u30cd\u30c3\u30c8"},
        {7, 8, "OK", "N\u00e3o foi"},    {8, 7, "OK", "\u65e0\u6cd5"},    {9, 6, "OK", "\uc11c\ubc84"},
        {-1, 0, "OK", "Cannot connect"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        language = row.language;
        EXPECT_EQ(push::PlayerAlertLanguageIndex(), row.index);
        push::forceAlertMsg();
        EXPECT_EQ(lastAlert().buttons, (std::vector<std::string>{row.button}));
        EXPECT_EQ(lastAlert().message.rfind(row.start, 0), 0u) << lastAlert().message;
        EXPECT_EQ(lastAlert().title, "");
        EXPECT_TRUE(push::IsWindowInteractionEnabled());
    }
    // This table goes by promotion number, not by alert index. The Spanish button is at 3 here,
    // although the Spanish alert index in the rows above is 4.
    EXPECT_EQ(push::NoInternetAlert(3).button, std::string("Acep."));
    EXPECT_EQ(push::NoInternetAlert(4).button, std::string("OK"));
    const std::string japanese = push::NoInternetAlert(5).message;
    EXPECT_EQ(japanese, "\u30a4\u30f3\u30bf\u30fc\u30cd\u30c3\u30c8\u63a5\u7d9a\u3092\u5229\u7528\u3067\u304d\u307e\u305b\u3093\n"
                        "\u30c7\u30d0\u30a4\u30b9\u304c\u30a4\u30f3\u30bf\u30fc\u30cd\u30c3\u30c8\u306b\u63a5\u7d9a\u3055\u308c\u3066\u3044\u308b\u304b\u3054\u78ba\u8a8d\u304f\u3060\u3055\u3044");
    // promotion numbers of the alert indices
    const int numbers[9] = {0, 1, 2, 4, 3, 5, 8, 7, 6};
    // Indices 3 and 4 change places, and so do 6 and 8; the others map to themselves.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(push::PromotionLanguageNumber(i), numbers[i]) << i;
    // The push link's codes go by promotion number: alert index 8 becomes 6, which gives BR. The
    // button link's table has its Spanish code at 4 and answers EN at 8.
    EXPECT_STREQ(push::LinkLanguageCode(6), "BR");
    EXPECT_STREQ(push::ButtonLinkLanguageCode(4), "SP");
    EXPECT_STREQ(push::ButtonLinkLanguageCode(8), "EN");
}

// Values are percent-encoded as they go in: the blank becomes %20, the ampersand %26, the comma
// %2C and the slash %2F, while dots and hyphens stay. An unencoded ampersand would start a new
// parameter.
TEST_F(PushTest, LinkTemplatesAreFilledEncodedAndCarryNoIdentifier) {
    push::LinkValues v;
    v.gameCode = "QRVX";
    v.version = "1.0 beta&x";
    v.language = "DE";
    v.country = "DE";
    v.promotedGame = "LANG"; // a value that looks like a placeholder stays as it is
    v.category = "PUSH_R";
    v.device = "iPad3,1";
    v.firmware = "6.1.0-rc/1";
    EXPECT_EQ(push::BuildPushPromotionLink("redir.test", v),
              "http://redir.test/redir/?from=QRVX&op=IPHO&game=LANG&ctg=PUSH_R&pp=1&ver=1.0%20beta%26x&lg=DE"
              "&country=DE&d=iPad3%2C1&f=6.1.0-rc%2F1&udid=");
    // A button link names the running game in its game parameter; the push link above names the
    // promoted one.
    EXPECT_EQ(push::BuildButtonLink(0, "redir.test", v),
              "http://redir.test/redir/?from=QRVX&op=IPHO&pp=1&t=twitter&game=QRVX&ver=1.0%20beta%26x&lg=DE"
              "&country=DE&d=iPad3%2C1&f=6.1.0-rc%2F1&udid=");
    EXPECT_EQ(push::BuildButtonLink(1, "redir.test", v).rfind("http://redir.test/redir/?from=QRVX&op=IPHO&pp=1&game=QRVX&", 0), 0u);
    EXPECT_EQ(push::BuildButtonLink(2, "redir.test", v).rfind("http://redir.test/redir/?from=QRVX&op=IPHO&ctg=SUPPORT&pp=1&game=QRVX&", 0), 0u);
    // A kind without a template and a missing host both give an empty string, which callers can
    // treat as a failure without asking for anything.
    EXPECT_EQ(push::BuildButtonLink(3, "redir.test", v), "");
    EXPECT_EQ(push::BuildButtonLink(0, "", v), "");
    // Each byte becomes two lowercase hex digits, so 0x00 keeps both zeros. The length is passed
    // because the token may hold zero bytes.
    EXPECT_EQ(push::DeviceTokenText(reinterpret_cast<const unsigned char*>("\x00\xab\x7f"), 3), "00ab7f");
    EXPECT_TRUE(push::GetPushTokenText().empty());
}

// Without an address no transport is asked, and the failure is handled inside the call itself: the
// alert shows, the window takes input again and the activity sign is gone. No pump is needed.
TEST_F(PushTest, WithoutAHostALinkEndsInItsFailurePath) {
    promo::SetPromoHosts({});
    language = 5; // Italian
    push::buttonEventGet(2);
    EXPECT_TRUE(urls.empty());
    EXPECT_TRUE(push::IsWindowInteractionEnabled());
    EXPECT_FALSE(push::IsActivityShown());
    EXPECT_EQ(lastAlert().message.rfind("Impossibile connettersi", 0), 0u);
    push::EnterAppStore(4);
    // The two calls word their failure differently. This text says that no internet connection is
    // available, the one before that the connection failed.
    EXPECT_EQ(lastAlert().message.rfind("Connessione internet non disponibile", 0), 0u);
    // A kind without a link fails the same way, whatever the host.
    promo::SetPromoHosts({"", "redir.test", "", ""});
    push::buttonEventGet(7);
    EXPECT_TRUE(urls.empty());
    EXPECT_EQ(app::AlertHistory().size(), 3u);
}

// The reply body is taken as an address and opened only if it is https and its host equals an
// entry of the list. A name before an @ is not the host, and a longer name that begins with a
// listed one is another host.
TEST_F(PushTest, TheReplyOpensOnlyAnAllowedHttpsAddress) {
    push::SetReplyHostAllowList({"store.test"});
    // reply body -> opened
    const struct {
        const char* body;
        bool opened;
    } rows[] = {
        {"https://store.test/app/1", true}, {"http://store.test/app/1", false}, {"https://evil.test/x", false},
        {"https://store.test@evil.test/", false}, {"https://store.test.evil.test/", false},
        {"https://store.test/a b", false}, {"", false}, {"file:///etc/passwd", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        opened.clear();
        linkBody = row.body;
        // Must be false again before the next request. The flag is shared with the link, and the
        // previous row left it true.
        linkFinished = false;
        push::buttonEventGet(0);
        ASSERT_TRUE(push::IsLinkRequestRunning());
        EXPECT_FALSE(push::IsWindowInteractionEnabled());
        // A pump before the end changes nothing; the reply is looked at in the first pump after
        // the link reports that it finished.
        push::PumpLinks();
        EXPECT_TRUE(push::IsLinkRequestRunning());
        linkFinished = true;
        push::PumpLinks();
        EXPECT_FALSE(push::IsLinkRequestRunning());
        // A refused address is dropped without a word, as the empty alert history after the loop
        // confirms.
        EXPECT_EQ(opened.size(), row.opened ? 1u : 0u);
        // Opened: the window waits until the game is active again; else it is free at once.
        EXPECT_EQ(push::IsWindowInteractionEnabled(), !row.opened);
        EXPECT_EQ(push::IsBackFromLink(), row.opened);
        // Called for refused rows too, where the window is already free and stays so.
        push::OnBecomeActiveAfterLink();
        EXPECT_TRUE(push::IsWindowInteractionEnabled());
        EXPECT_FALSE(push::IsActivityShown());
    }
    EXPECT_TRUE(app::AlertHistory().empty());
    // A failed request: the no-network alert.
    linkOk = false;
    // The request starts with its link already finished, yet the result is still handled in the
    // pump and not in the call that starts it.
    linkFinished = true;
    push::buttonEventGet(0);
    push::PumpLinks();
    EXPECT_EQ(lastAlert().message.rfind("Cannot connect", 0), 0u);
    EXPECT_TRUE(push::IsWindowInteractionEnabled());
    // A connection that cannot be made.
    linkStarts = false;
    push::buttonEventGet(0);
    // A failed start ends at once, so the second alert is there without a pump.
    EXPECT_FALSE(push::IsLinkRequestRunning());
    EXPECT_EQ(app::AlertHistory().size(), 2u);
}

TEST_F(PushTest, LinksGoOverHttpToTheRedirectHostOnLoopback) {
    // An empty factory brings back the real transport, so this request goes through a socket to
    // the local server.
    push::SetLinkTransportFactory({});
    push::SetReplyHostAllowList({"store.test"});
    // One scripted reply per connection, in order: first an address in the body with status 200,
    // then status 500 with an empty body.
    online_test::HttpTestServer server({{online_test::HttpReply::Whole(
                                            online_test::HttpResponseText(200, "OK", "https://store.test/app/7"))},
                                        {online_test::HttpReply::Whole(online_test::HttpResponseText(500, "Oops", ""))}});
    promo::SetPromoHosts({"", "127.0.0.1:" + std::to_string(server.Port()), "", ""});
    language = 3; // German
    // Pumps until the request has ended, because the real reply arrives at a time the test does
    // not control.
    auto run = [] {
        qxtest::waitUntil([] { return !push::IsLinkRequestRunning(); }, [] { push::PumpLinks(); }, 2);
    };
    push::buttonEventGet(2);
    ASSERT_TRUE(push::IsLinkRequestRunning());
    run();
    ASSERT_EQ(server.RequestCount(), 1u);
    const online_test::RecordedRequest request = server.Requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target.rfind("/redir/?", 0), 0u) << request.target;
    // The part after the question mark is split into decoded pairs, so the checks do not depend on
    // the order of the parameters.
    const auto query = promo::SplitQuery(request.target.substr(request.target.find('?') + 1));
    EXPECT_EQ(query.at("ctg"), "SUPPORT");
    EXPECT_EQ(query.at("from"), "QRVX");
    EXPECT_EQ(query.at("lg"), "DE");
    EXPECT_EQ(query.at("udid"), "");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.test/app/7"}));
    EXPECT_TRUE(push::IsBackFromLink());
    // The opened address left the window waiting; this step frees it before the next request.
    push::OnBecomeActiveAfterLink();
    // A server error: the no-network alert in the player's language.
    push::buttonEventGet(0);
    run();
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(lastAlert().message.rfind("Verbindung zum Server", 0), 0u);
    EXPECT_TRUE(push::IsWindowInteractionEnabled());
}

TEST_F(PushTest, HeadlessAlertsAnswerWithTheirCancelButtonAtThePump) {
    app::SetAlertMode(app::AlertMode::Headless);
    push::HandleRemoteNotification(payload(kPromo));
    // Headless mode does not answer inside the call that shows the alert. It stays open until the
    // pump picks button 0, and the game resumes then.
    EXPECT_TRUE(lastAlert().open);
    app::PumpAlerts();
    EXPECT_FALSE(lastAlert().open);
    EXPECT_EQ(lastAlert().answer, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"pause game", "resume game"}));
    // With no alert open there is nothing to answer, so the call returns false.
    EXPECT_FALSE(app::AnswerAlert(0));
    app::SetAlertMode(app::AlertMode::Scripted);
    push::HandleRemoteNotification(payload(kOther));
    // A button number beyond the alert's buttons is refused and leaves the alert open, which is
    // why the next answer succeeds.
    EXPECT_FALSE(app::AnswerAlert(1)); // one button only
    EXPECT_TRUE(app::AnswerAlert(0));
}

// Runs the same push code inside a created application, with its own hooks instead of recorders.
// Only the link transport is faked.
class PushGameTest : public HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
        push::ResetState();
        push::SetLinkTransportFactory([this] {
            auto link = std::make_unique<FakeLink>();
            link->urls = &urls;
            link->finish = &finished;
            // No test here sets finished, so the requests stay running and this result is never
            // asked for. What counts is the list of addresses.
            link->ok = false;
            return link;
        });
        promo::SetPromoHosts({"", "redir.test", "", ""});
        app::ClearAlerts();
        app::SetAlertMode(app::AlertMode::Scripted);
        app::OnLaunch();
        // The transport, hosts and alert mode are set before the launch and the creation of the
        // game, so that neither step can reach a real service.
        CreateGameApp("1.2", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
    }
    void TearDown() override {
        DestroyGameApp();
        app::SetLaunchRemotePayload(std::nullopt);
        push::SetLinkTransportFactory({});
        push::ResetState();
        app::ClearAlerts();
        app::SetAlertMode(app::AlertMode::Headless);
        promo::SetPromoHosts({});
        SetLaunchTrackingCode(0);
        HeadlessGameTest::TearDown();
    }
    std::vector<std::string> urls;
    bool finished = false;
};

TEST_F(PushGameTest, APromotionLaunchOpensItsLinkOnTheFirstGameUpdate) {
    // SetUp has already launched without a payload. That game is taken down so that the launch can
    // run again with one.
    DestroyGameApp();
    app::SetLaunchRemotePayload(payload(kPromo));
    app::OnLaunch();
    EXPECT_EQ(GetLaunchTrackingCode(), 19486);
    EXPECT_TRUE(push::IsPromotionPending());
    CreateGameApp("1.2", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
    // Creating the game does not send the pending promotion yet; it goes out with the first
    // update.
    EXPECT_TRUE(urls.empty());
    Game::GetInstance()->Update(16);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_NE(urls[0].find("game=QRX2&ctg=PUSH_R"), std::string::npos) << urls[0];
    // The version in the link is the one passed to CreateGameApp.
    EXPECT_NE(urls[0].find("&ver=1.2&"), std::string::npos) << urls[0];
    EXPECT_FALSE(push::IsPromotionPending());
    // The pending mark was cleared when the link was sent, so a further update sends nothing.
    Game::GetInstance()->Update(16);
    EXPECT_EQ(urls.size(), 1u);
}

TEST_F(PushGameTest, AnInvitationAtLaunchReachesTheGameOnceItRuns) {
    DestroyGameApp();
    // Cleared first, so that a true value afterwards can only come from this launch.
    g_bRemoteLaunchPending = false;
    app::SetLaunchRemotePayload(payload(kInvite));
    app::OnLaunch();
    EXPECT_EQ(GetLaunchTrackingCode(), 20227);
    EXPECT_TRUE(g_bRemoteLaunchPending);
    // The flag is global and no game is created here to take it, so it is cleared by hand for
    // later tests.
    g_bRemoteLaunchPending = false;
}

// StartIGP stops the frame loop by clearing the pump flag, and the check in the game's update sets
// it again once the page is gone.
TEST_F(PushGameTest, ThePromotionViewOpensOverTheGameAndClosesThroughTheFrameCheck) {
    MainLoop view;
    view.SetPumpFlag(true);
    // Without a promotion service the page closes at once: the next frame's check gives the game back.
    StartIGP(2);
    // The promotion still counts as open although the page has closed itself; the two part ways
    // until the next frame's check.
    EXPECT_TRUE(IsPromotionOpen());
    EXPECT_FALSE(view.GetPumpFlag());
    EXPECT_EQ(push::GetPromotionLanguage(), 2);
    int draws = 0;
    // The draw step is replaced by a counter, so a frame that was held back shows as an unchanged
    // number.
    GetGameApp()->Steps().draw = [&] { ++draws; };
    GetGameApp()->Update();
    EXPECT_FALSE(IsPromotionOpen());
    EXPECT_TRUE(view.GetPumpFlag());
    EXPECT_EQ(draws, 0); // the closing frame neither updates nor draws
    GetGameApp()->Update();
    EXPECT_EQ(draws, 1);

    promo::SetPromoHosts({"promo.test", "redir.test", "", ""});
    StartIGP(1);
    ASSERT_TRUE(IsIGPOpen());
    EXPECT_TRUE(CheckPromotionViewOpen());
    GetGameApp()->Update();
    // While the page is really open the update returns without drawing, so the count stays at 1.
    EXPECT_EQ(draws, 1);
    // Orientation changes wait while the page shows.
    SetStatusBarOrientation(4);
    SetGameOrientation(3);
    EXPECT_EQ(GetStatusBarOrientation(), 4);
    igpHtmlNewViewController::sharedSingleton()->quitIGP();
    EXPECT_FALSE(CheckPromotionViewOpen());
    EXPECT_TRUE(view.GetPumpFlag());
    SetDeviceOrientation(4);
    RestoreAfterPromotion();
    // The orientation comes from the device's 4; the 3 asked for while the page was open is not
    // applied afterwards.
    EXPECT_EQ(GetStatusBarOrientation(), 4);
}

// A request only marks the state. The next DrawView asks for the link and puts back the state that
// was there before, here 5.
TEST_F(PushGameTest, ThePromotionLinkStatesAskForTheirLinks) {
    MainLoop view;
    view.SetState(5);
    RequestPromotionLinkTracked();
    view.DrawView();
    RequestPromotionLink();
    view.DrawView();
    // The second link is asked for although the first fake request has not finished.
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_NE(urls[0].find("&t=twitter&"), std::string::npos);
    EXPECT_NE(urls[1].find("ctg=SUPPORT"), std::string::npos);
    EXPECT_EQ(view.GetState(), 5);
}

TEST_F(PushGameTest, TheMenusAndTheForegroundReachThePromotionServices) {
    MainLoop view;
    MenuMainHooks& hooks = GetMenuMainHooks();
    ASSERT_NE(hooks.startPromotion, nullptr);
    // Without a promotion service the page has nothing to show: the game's alert says so, in
    // the player's language, and no page opens.
    for (int32_t language : {1, 2}) {
        SCOPED_TRACE(language);
        TextManager* texts = TextManager::GetInstance();
        ASSERT_NE(texts, nullptr);
        texts->SetLanguageIndex(language);
        // Answered alerts stay in the history, so the check is for one more than before and not
        // for a fixed count.
        const size_t shown = app::AlertHistory().size();
        hooks.startPromotion(3);
        EXPECT_FALSE(IsPromotionOpen());
        ASSERT_EQ(app::AlertHistory().size(), shown + 1);
        EXPECT_EQ(app::AlertHistory().back().title, texts->GetTextByName("MENU_TEXTS", "MM_MORE_GAMES"));
        EXPECT_EQ(app::AlertHistory().back().message, texts->GetTextByName("MENU_TEXTS", "MM_NO_PROMOTION"));
        ASSERT_EQ(app::AlertHistory().back().buttons.size(), 1u);
        EXPECT_EQ(app::AlertHistory().back().buttons[0], texts->GetTextByName("MENU_TEXTS", "MM_CLOSE"));
        // Closes the alert, so the pass for the next language starts with none open.
        EXPECT_TRUE(app::AnswerAlert(0));
    }
    TextManager::GetInstance()->SetLanguageIndex(1);
    promo::SetPromoHosts({"promo.test", "redir.test", "", ""});
    hooks.startPromotion(3);
    EXPECT_TRUE(IsPromotionOpen());
    EXPECT_EQ(push::GetPromotionLanguage(), 3);
    CheckPromotionViewOpen();
    // the foreground return reports the game with the resume flag, the language page without
    sendInfoInterface::ResetSharedState();
    app::OnEnterForeground();
    EXPECT_TRUE(sendInfoInterface::ResumeFlag());
    ASSERT_NE(hooks.languageChosen, nullptr);
    // The flag is true from the foreground return, so false here proves that the language page
    // writes it and does not merely leave it alone.
    hooks.languageChosen(1);
    EXPECT_FALSE(sendInfoInterface::ResumeFlag());
    // A starting state other than 9 and 10 makes both changes visible. No DrawView runs here, so
    // the marked states stay readable.
    view.SetState(5);
    hooks.openPromotionLink(true);
    EXPECT_EQ(view.GetState(), 9);
    hooks.openPromotionLink(false);
    EXPECT_EQ(view.GetState(), 10);
}

TEST(PushLaunchOptions, PushFilesAndScriptLines) {
    app::LaunchOptions o;
    ASSERT_TRUE(parseLaunchWords({"--launch-notification", "push:/tmp/p.json"}, o));
    EXPECT_EQ(o.launchNotification, "push:/tmp/p.json");
    // The first has the right prefix but no path, the second a path behind an unknown prefix.
    for (const char* bad : {"push:", "pull:/tmp/p.json"}) {
        app::LaunchOptions b;
        EXPECT_FALSE(parseLaunchWords({"--launch-notification", bad}, b)) << bad;
    }
    std::vector<app::ScriptedEvent> events;
    std::string error;
    // The number in front is the frame, and the word after it picks the action, which decides
    // whether the rest is read as a file name or a button.
    ASSERT_TRUE(app::parseInputScript("5 notify invite.json\n7 alert 1\n", events, error)) << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].action, app::ScriptedEvent::Action::Notify);
    EXPECT_EQ(events[0].file, "invite.json");
    EXPECT_EQ(events[1].action, app::ScriptedEvent::Action::AlertAnswer);
    EXPECT_EQ(events[1].button, 1);
    // line -> the reason
    const struct {
        const char* text;
        const char* reason;
    } bad[] = {{"1 notify\n", "line 1: notify needs a payload file"},
               {"1 alert x\n", "line 1: alert takes a button from 0 to 9"},
               {"1 alert -1\n", "line 1: alert takes a button from 0 to 9"},
               {"1 alert 1 2\n", "line 1: extra text after the event"}};
    for (const auto& row : bad) {
        std::vector<app::ScriptedEvent> none;
        EXPECT_FALSE(app::parseInputScript(row.text, none, error));
        // The reason starts with the script's line number, counted from 1. A word and a negative
        // number get the same text, because both fail the range from 0 to 9.
        EXPECT_EQ(error, row.reason);
    }
}

} // namespace push_notifications_test
