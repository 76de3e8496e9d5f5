// The controller's answers to its pages against the loopback portal web server: the request
// decision over a table of addresses, the address words, the page variables after a load, the
// login data of the first address, the background posts and the companion screen hand-offs.
#include "Externals/KVLivePortal/ControllerFixture.h"

#include "KVLiveManager/PortalProfile.h"
#include "KVLivePortal/KVLiveLoginData.h"
#include "KVLivePortal/KVLiveRequestDecision.h"
#include "platform/device/Documents.h"
#include "platform/device/Secrets.h"
#include "platform/device/SystemInfo.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

namespace {

using kvlive::NavigationType;
using kvlive::PortalSignal;
using portal_test::KVLiveViewController;
using portal_test::PortalPageHtml;

// Drives the portal controller against a loopback web server and checks how it reacts to addresses
// and page variables. Tests either ask ShouldStartLoad directly or let real pages load, then wait
// in Settle and compare the recorded calls of the manager and the companion screens, the page
// stack and the server's requests. The fixtures build on SignalsTest: one adds page variables, one
// a real login file, one the login data of the first address and one the posts and hand-offs. Most
// tests open the portal through Fresh, which also empties the shared recorders.
constexpr NavigationType kTap = NavigationType::kLinkClicked;
constexpr NavigationType kOther = NavigationType::kOther;
constexpr NavigationType kForm = NavigationType::kFormSubmitted;

// The companions member records each hand-off as a line of text instead of opening a screen, which
// lets tests compare whole sequences. It is handed to the controller by pointer in SetUp.
class SignalsTest : public portal_test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // With a saved social login the resume step succeeds, which the expected "social resume |
        // social login" lines rely on. The test of a failing resume turns this off.
        companions.savedSocialLogin = true;
        controller.SetCompanions(&companions);
        manager.haveProfile = true;
        manager.profileUser = "Ann";
        manager.profilePassword = "secret";
        server.SetPage("/kvlive/", PortalPageHtml("Home", {{"strFacebookInvite", "\"Come race\""}}));
    }
    // Opens the portal afresh with the save file set and the recorders emptied.
    void Fresh() {
        // Quitting first makes Start a new opening, so state kept per opening begins again. The
        // recorders are emptied after Start, because entries made while quitting or opening would
        // otherwise count as effects of the tested step.
        controller.quitKVLIVE();
        // a name lookup may start again
        clock.advanceMs(KVBaseLib::KVXSockPosixImp::kLookupGuardMs + 1);
        Start();
        controller.setSaveFileName("save.dat");
        manager.saved.clear();
        manager.uploads.clear();
        manager.downloads.clear();
        companions.calls.clear();
    }
    // What a decision did, as one line.
    std::string Effects(size_t pagesBefore, const std::string& topBefore) {
        // Lines come out in a fixed order by kind, not in the order they happened: saves, uploads,
        // downloads, companion calls, outside addresses, then new pages or a load in place. Parts
        // are joined with " | ", so one download alone gives "download save.dat", and no effect
        // gives an empty text.
        std::string out;
        auto add = [&](const std::string& s) { out += (out.empty() ? "" : " | ") + s; };
        for (const auto& s : manager.saved) add("save " + s);
        for (const auto& s : manager.uploads) add("upload " + s);
        for (const auto& s : manager.downloads) add("download " + s);
        for (const auto& s : companions.calls) add(s);
        for (const auto& s : controller.AddressesForOutside()) add("outside " + s);
        if (controller.PageCount() > pagesBefore) add("page+" + std::to_string(controller.PageCount() - pagesBefore));
        // A load in place is reported only if no page was added and the top address changed. The
        // base is cut off, so the line shows just the path, as in "load
        // /kvlive/friends/search-friends".
        if (controller.TopPage() && controller.PageCount() == pagesBefore && controller.TopPage()->Url() != topBefore)
            add("load " + controller.TopPage()->Url().substr(server.Base().size()));
        return out;
    }
    std::string Authority() const { return server.Base().substr(8); }

    kvlive::RecordingPortalCompanions companions;
};

TEST_F(SignalsTest, TheDecisionOverATableOfAddresses) {
    const std::string port = std::to_string(server.Port());
    struct Row {
        std::string address;  // a path on the portal, or a whole address
        NavigationType type;
        bool answer;
        std::string effects;
    };
    // An answer of true leaves the load to the page that asked. This test calls the controller
    // itself, so nothing loads then and the effects stay empty. A tapped logout saves twice: the
    // tap is refused and opens a new page, whose own load asks the decision again. The row with
    // "next=" holds both the logout and the upload text, and both take effect.
    const std::vector<Row> rows = {
        {"/kvlive/account/signal-choose-photo", kOther, false, "avatar library"},
        {"/kvlive/account/signal-choose-photo", kTap, false, "avatar library"},
        {"/kvlive/account/signal-user-camera", kTap, false, "avatar camera"},
        // The avatar signals keep their letter case: in capitals they are ordinary pages.
        {"/KVLIVE/ACCOUNT/SIGNAL-USER-CAMERA", kTap, false, "page+1"},
        {"/KVLIVE/ACCOUNT/SIGNAL-USER-CAMERA", kOther, true, ""},
        {"/kvlive/account/signal-upload", kOther, false, "upload save.dat"},
        {"/KVLIVE/Account/Signal-Upload", kTap, false, "upload save.dat"},
        {"/kvlive/account/signal-download", kTap, false, "download save.dat"},
        {"/KVLIVE/ACCOUNT/SIGNAL-DOWNLOAD", kOther, false, "download save.dat"},
        {"/kvlive/account/facebook-login", kOther, false, "social resume | social login"},
        {"/KVLIVE/ACCOUNT/FACEBOOK-LOGIN", kTap, false, "social resume | social login"},
        {"/kvlive/account/facebook-login/id/5/name/Jo", kOther, false, "social resume | social login"},
        {"/kvlive/account/facebook-logout", kTap, false, "social resume | social logout"},
        {"/kvlive/Account/Facebook-Logout", kOther, false, "social resume | social logout"},
        {"/kvlive/friends/signal-facebook-invite", kOther, false, "social resume | social status Come race"},
        {"/KVLIVE/FRIENDS/SIGNAL-FACEBOOK-INVITE", kTap, false, "social resume | social status Come race"},
        // Tapped links only.
        {"/kvlive/friends/show-invite-email", kTap, false,
         "mail recommend 1 " + server.Base() + "/kvlive/friends/show-invite-email"},
        {"/KVLIVE/FRIENDS/SHOW-INVITE-EMAIL", kTap, false,
         "mail recommend 1 " + server.Base() + "/kvlive/friends/show-invite-email"},
        {"/kvlive/friends/show-invite-email", kOther, true, ""},
        {"/kvlive/friends/signal-email-search", kTap, false, "load /kvlive/friends/search-friends"},
        {"/kvlive/friends/signal-email-search", kForm, true, ""},
        {"/kvlive/friends/SIGNAL-FACEBOOK-SEARCH", kTap, false, "social resume | social search"},
        {"/kvlive/friends/signal-facebook-search", kOther, true, ""},
        // Logout forgets the password and goes on as an ordinary address.
        {"/kvlive/logout", kOther, true, "save 0:Ann:secret"},
        {"/KVLIVE/LOGOUT", kTap, false, "save 0:Ann:secret | save 0:Ann:secret | page+1"},
        {"/kvlive/logout?next=//" + Authority() + "/kvlive/account/signal-upload", kOther, false,
         "save 0:Ann:secret | upload save.dat"},
        // The signal text elsewhere than the portal's own https address is an ordinary address.
        {"https://localhost:" + port + "/kvlive/account/signal-upload", kOther, true, ""},
        {"https://localhost:" + port + "/kvlive/account/signal-upload", kTap, false, "page+1"},
        {"https://localhost:" + port + "/x?u=" + Authority() + "/kvlive/logout", kOther, true, ""},
        {"http://" + Authority() + "/kvlive/account/signal-upload", kOther, true, ""},
        {"http://" + Authority() + "/kvlive/account/signal-download", kTap, false, "page+1"},
        {"/kvlive/other?u=https://localhost/kvlive/account/signal-upload", kOther, true, ""},
        // Ordinary addresses: a tap pushes a page, anything else loads in place.
        {"/kvlive/friends/", kTap, false, "page+1"},
        {"/kvlive/friends/", kForm, true, ""},
        {"/kvlive/friends/", NavigationType::kReload, true, ""},
    };
    for (const Row& r : rows) {
        // Each row gets its own opening, since earlier rows leave pages and records behind.
        Fresh();
        std::string url = r.address[0] == '/' ? server.Base() + r.address : r.address;
        // Page count and top address are taken before the decision, because Effects works by
        // comparing against them.
        size_t pages = controller.PageCount();
        std::string top = controller.TopPage()->Url();
        bool answer = controller.ShouldStartLoad(*controller.TopPage(), url, r.type);
        // A pushed page loads over several updates, and its load can add effects of its own, so
        // the comparison has to wait.
        ASSERT_TRUE(Settle()) << r.address;
        EXPECT_EQ(answer, r.answer) << r.address << " type " << static_cast<int>(r.type);
        EXPECT_EQ(Effects(pages, top), r.effects) << r.address << " type " << static_cast<int>(r.type);
    }
}

TEST_F(SignalsTest, SaveSignalsDoNothingWithoutASaveFileName) {
    Fresh();
    // Fresh has set a name, so it is cleared again here. The signals still answer false, since
    // they are never real pages, but no transfer is started and a line is printed.
    controller.setSaveFileName("");
    for (const char* path : {"/kvlive/account/signal-upload", "/kvlive/account/signal-download"})
        EXPECT_FALSE(controller.ShouldStartLoad(*controller.TopPage(), server.Base() + path, kTap));
    EXPECT_TRUE(manager.uploads.empty());
    EXPECT_TRUE(manager.downloads.empty());
    EXPECT_TRUE(prints.Has("no save file to upload"));
}

TEST_F(SignalsTest, TheLogoutSignalLeavesAnUnreadableLoginFileAlone) {
    Fresh();
    // With no readable profile there is no name to write back, so the logout saves nothing. The
    // address itself may still load.
    manager.haveProfile = false;
    EXPECT_TRUE(controller.ShouldStartLoad(*controller.TopPage(), server.Base() + "/kvlive/logout", kOther));
    EXPECT_TRUE(manager.saved.empty());
}

TEST_F(SignalsTest, AnAvatarChooserThatDoesNotStartIsReported) {
    Fresh();
    // The signal is answered with false even so, but the activity flag must not stay set: no
    // chooser is open that would clear it later.
    companions.avatarChooserStarts = false;
    EXPECT_FALSE(controller.ShouldStartLoad(*controller.TopPage(),
                                            server.Base() + "/kvlive/account/signal-choose-photo", kTap));
    EXPECT_EQ(companions.calls, std::vector<std::string>{"avatar library refused"});
    EXPECT_FALSE(controller.browser_haveActivity());
    EXPECT_TRUE(prints.Has("avatar chooser did not start"));
}

TEST_F(SignalsTest, TheStoreCatalogueIsRecordedForThePlatformAndOpensNothing) {
    Fresh();
    controller.SetStoreCatalogueAddress("http://catalogue.store.test/");
    std::vector<std::string> opened;
    controller.SetOutsideOpener([&](const std::string& a) { opened.push_back(a); });
    // An address under the configured catalogue is recorded and given to the opener, while another
    // http address is not. Both get the answer true, so the outside list is what tells them apart.
    EXPECT_TRUE(controller.ShouldStartLoad(*controller.TopPage(), "http://catalogue.store.test/app/12", kOther));
    EXPECT_TRUE(controller.ShouldStartLoad(*controller.TopPage(), "http://other.test/app/12", kOther));
    EXPECT_EQ(controller.AddressesForOutside(), std::vector<std::string>{"http://catalogue.store.test/app/12"});
    EXPECT_EQ(opened, controller.AddressesForOutside());
    // The page itself never loads a plain http address.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.Targets().back().substr(0, 8), "/kvlive/");
}

TEST_F(SignalsTest, EveryRequestRestartsTheWatchdogAndOrdinaryOnesArmIt) {
    Fresh();
    // A signal leaves the connection flag alone: no alert.
    controller.ShouldStartLoad(*controller.TopPage(), server.Base() + "/kvlive/account/signal-upload", kOther);
    // A whole watchdog period passes after a signal. An ordinary request would have raised the
    // alert by now.
    clock.advanceMs(KVLiveViewController::kConnectionWatchdogMs);
    controller.Update();
    EXPECT_TRUE(alerts.empty());
    // An ordinary request after a page was reached that does not finish in 25 s: one alert.
    server.SetPage("/kvlive/slow", PortalPageHtml("Slow"));
    // Calling the decision directly starts no load, so nothing can finish and the connection flag
    // stays down. The alert is due exactly at kConnectionWatchdogMs, not one millisecond earlier.
    controller.ShouldStartLoad(*controller.TopPage(), server.Base() + "/kvlive/slow", kForm);
    EXPECT_FALSE(controller.IsStillConnected());
    clock.advanceMs(KVLiveViewController::kConnectionWatchdogMs - 1);
    controller.Update();
    EXPECT_TRUE(alerts.empty());
    clock.advanceMs(1);
    controller.Update();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, kvlive::PortalText(kvlive::kTextNoConnection));
    // A second full period without a new request brings no second alert, and the portal stays
    // open.
    clock.advanceMs(KVLiveViewController::kConnectionWatchdogMs);
    controller.Update();
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(controller.isInKVLive());
}

// Key words must match in letter case: "Transition=", "idelete=" and "bnobackground" change
// nothing. Of the values, transition_left works in all small or all capital letters but not mixed,
// and no_transition only in small ones. The number after iDelete ends at the first other
// character, so "3x" gives 3. bNoBackground also sets the transition to 0.
TEST_F(SignalsTest, AddressWordsSteerTheNextPageChange) {
    struct Row {
        std::string query;
        int transition, pagesToRemove;
        bool noBackground;
    } rows[] = {
        {"?transition=transition_left", 2, 0, false},
        {"?transition=TRANSITION_LEFT", 2, 0, false},
        {"?transition=Transition_Left&x=1", 1, 0, false},
        {"?transition=no_transition", 0, 0, false},
        {"?transition=NO_TRANSITION&a=b", 1, 0, false},
        {"?Transition=no_transition", 1, 0, false},
        {"?iDelete=2", 1, 2, false},
        {"?iDelete=3x&more", 1, 3, false},
        {"?idelete=2", 1, 0, false},
        {"?bNoBackground", 0, 0, true},
        {"?iDelete=2&bNoBackground", 0, 2, true},
        {"?bnobackground", 1, 0, false},
    };
    for (const Row& r : rows) {
        Fresh();
        // Rows start from 1, so an expected transition of 1 means that the word was not taken.
        controller.setNTransition(1);
        // A reload keeps the words without opening a page.
        controller.ShouldStartLoad(*controller.TopPage(), server.Base() + "/kvlive/x/" + r.query,
                                   NavigationType::kReload);
        EXPECT_EQ(controller.getNTransition(), r.transition) << r.query;
        EXPECT_EQ(controller.getNPagesToRemove(), r.pagesToRemove) << r.query;
        // Another host's address changes nothing.
        controller.setNTransition(1);
        // Both values still hold what the portal's own address set, so they go back to their start
        // before the foreign address is tried.
        controller.setNPagesToRemove(0);
        controller.ShouldStartLoad(*controller.TopPage(), "https://localhost:1/kvlive/x/" + r.query,
                                   NavigationType::kReload);
        EXPECT_EQ(controller.getNTransition(), 1) << r.query;
        EXPECT_EQ(controller.getNPagesToRemove(), 0) << r.query;
    }
}

TEST_F(SignalsTest, ATappedLinkWithDeleteAndNoBackgroundDropsTwoPagesWithoutSlideOrBackground) {
    Fresh();
    Open("/a", "A");
    Open("/b", "B");
    ASSERT_EQ(controller.PageCount(), 3u);
    server.SetPage("/kvlive/c/", PortalPageHtml("C"));
    // /b is replaced only after it was opened, so the page on screen lacks the link until the
    // reload below fetches the new text.
    server.SetPage("/b", PortalPageHtml("B", {}, {{server.Base() + "/kvlive/c/?iDelete=2&bNoBackground", "go"}}));
    controller.reloadCurrentWebView();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(controller.TopPage()->Document().Links().size(), 1u);
    clock.advanceMs(1000);  // the slides of the pages opened so far have ended
    controller.Update();
    ASSERT_FALSE(controller.Transition().active);
    // The tap is refused as a load in place and opens a page instead: Home, A, B and the new one
    // make four. The two pages to delete stay until the new page has finished.
    controller.TopPage()->TapLink(0);
    EXPECT_EQ(controller.PageCount(), 4u);
    EXPECT_FALSE(controller.LoadingPictureShown());
    controller.Update();  // the start is reported
    EXPECT_FALSE(controller.Transition().active);
    EXPECT_FALSE(controller.LoadingPictureShown());
    ASSERT_TRUE(Settle());
    // iDelete=2 has removed A and B from below the new page, leaving Home and C. The titles list
    // names only the pages under the top one.
    EXPECT_EQ(controller.PageCount(), 2u);
    EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "C");
    EXPECT_EQ(controller.PageTitles(), std::vector<std::string>{"Home"});
    EXPECT_EQ(controller.Page(0)->Url(), server.Base() + "/kvlive/?data=LOGINEN&enc=2");
}

TEST_F(SignalsTest, DeleteOneDropsThePageBelowOnlyWhenTheStackIsKept) {
    Fresh();
    Open("/a", "A");
    Open("/b", "B");
    ASSERT_EQ(controller.PageCount(), 3u);
    server.SetPage("/kvlive/d/", PortalPageHtml("D"));
    KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/d/?iDelete=1");
    // Passing false keeps the stack. Home, A and B get D on top, and iDelete=1 then removes B, so
    // the count is 3 again with A directly below D.
    controller.gotoUrlAddress(false);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(controller.PageCount(), 3u);
    EXPECT_EQ(controller.Page(1)->Url(), server.Base() + "/a");
    EXPECT_EQ(controller.PageTitles(), (std::vector<std::string>{"Home", "A"}));
    // With the stack cleared the word has nothing to drop.
    controller.gotoUrlAddress(true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(controller.PageCount(), 1u);
    EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "D");
}

TEST_F(SignalsTest, AFormLoadsInPlaceAndTheSameAddressTappedOpensAPage) {
    server.SetPage("/kvlive/", PortalPageHtml("Home", {}, {{"/kvlive/friends/", "Friends"}},
                                              "<form action=\"/kvlive/friends/\" method=\"post\">"
                                              "<input type=\"submit\" value=\"Go\"></form>"));
    server.SetPage("/kvlive/friends/", PortalPageHtml("Friends"));
    Fresh();
    ASSERT_EQ(controller.TopPage()->Document().Forms().size(), 1u);
    // The submission is allowed to load in the page that holds the form, so the count stays at
    // one. The later tap on the same address answers false, because the controller opens a second
    // page for it.
    ASSERT_TRUE(controller.TopPage()->SubmitForm(0));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(controller.PageCount(), 1u);
    EXPECT_EQ(controller.TopPage()->Url(), server.Base() + "/kvlive/friends/");
    EXPECT_EQ(server.Requests().back().method, "POST");
    Fresh();
    EXPECT_FALSE(controller.TopPage()->TapLink(0));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(controller.PageCount(), 2u);
    EXPECT_EQ(controller.TopPage()->Url(), server.Base() + "/kvlive/friends/");
    EXPECT_EQ(controller.Page(0)->Url().substr(server.Base().size(), 9), "/kvlive/?");
}

// ---- page variables ----

class PageVariablesTest : public SignalsTest {
protected:
    // Opens base + path as a new page holding the variables.
    void Show(const std::string& path, const std::vector<std::pair<std::string, std::string>>& vars) {
        // The server finds a page by its path without the query, so the query is cut off here,
        // while the address below keeps it for the controller to read.
        server.SetPage(path.substr(0, path.find('?')), PortalPageHtml("P", vars));
        KVLiveViewController::SetPendingAddress(server.Base() + path);
        controller.gotoUrlAddress(false);
        ASSERT_TRUE(Settle());
    }
};

TEST_F(PageVariablesTest, TheHeaderButtonFollowsSButtonFirstMatchAnyCase) {
    // Values are script source, so the inner quotes belong to them. The mixed letter cases show
    // that the comparison ignores case.
    const std::pair<const char*, kvlive::PortalElement> rows[] = {
        {"\"LOGIN\"", kvlive::kElClose},         {"\"Edit-Account\"", kvlive::kElEdit},
        {"\"add-friend\"", kvlive::kElAddFriends}, {"\"SEND-MESSAGE\"", kvlive::kElNewMessage},
        {"\"interact-friend\"", kvlive::kElInteract}, {"\"close-window\"", kvlive::kElInfo},
        {"\"Recommend-Game\"", kvlive::kElRecommend}};
    Fresh();
    for (const auto& [value, element] : rows) {
        Show("/kvlive/p/", {{"sButton", value}});
        EXPECT_TRUE(controller.Element(element).present) << value;
    }
    // The value begins with a known word but is not equal to one. The whole text has to match, so
    // none of the buttons checked may appear.
    Show("/kvlive/p/", {{"sButton", "\"login-later\""}});
    for (auto e : {kvlive::kElClose, kvlive::kElEdit, kvlive::kElInfo, kvlive::kElRecommend})
        EXPECT_FALSE(controller.Element(e).present);
}

// The ids are taken only from the friend search page; the same variables elsewhere have no effect.
// They outlive later pages of the same opening, which is why the count of 0 still finds the three
// old ids.
TEST_F(PageVariablesTest, FriendSearchIdsOnTheFriendSearchPageOnly) {
    Fresh();
    const std::vector<std::pair<std::string, std::string>> three = {{"iIdsNo", "3"},
                                                                    {"aNotFoundIds", "[\"11\", \"22\", \"33\"]"}};
    Show("/kvlive/friends/other/", three);
    EXPECT_TRUE(controller.IdsFromFBFriends().empty());
    EXPECT_FALSE(controller.Element(kvlive::kElFacebookFriends).present);
    Show("/kvlive/friends/search-friends", three);
    EXPECT_EQ(controller.IdsFromFBFriends(), (std::vector<std::string>{"11", "22", "33"}));
    EXPECT_TRUE(controller.Element(kvlive::kElFacebookFriends).present);
    // A count of 0 leaves the ids as they were.
    Show("/kvlive/friends/search-friends?q=1", {{"iIdsNo", "0"}, {"aNotFoundIds", "[\"44\"]"}});
    EXPECT_EQ(controller.IdsFromFBFriends(), (std::vector<std::string>{"11", "22", "33"}));
    // A count past the ids reads the missing ones as empty texts.
    Show("/kvlive/friends/search-friends", {{"iIdsNo", "2"}, {"aNotFoundIds", "[\"55\"]"}});
    EXPECT_EQ(controller.IdsFromFBFriends(), (std::vector<std::string>{"55", ""}));
    // A new opening starts without them.
    Fresh();
    EXPECT_TRUE(controller.IdsFromFBFriends().empty());
}

TEST_F(PageVariablesTest, TheFriendsButtonGoesWhenAPageOpensOverTheSearchResults) {
    Fresh();
    Show("/kvlive/friends/search-friends", {{"iIdsNo", "1"}, {"aNotFoundIds", "[\"7\"]"}});
    ASSERT_TRUE(controller.Element(kvlive::kElFacebookFriends).present);
    // This page declares no ids of its own, so the button has to go because of the page change
    // alone.
    Show("/kvlive/next/", {});
    EXPECT_FALSE(controller.Element(kvlive::kElFacebookFriends).present);
}

// The first page with a uid hands over uid, id and the trophy upload in that order, and later
// pages of the same opening add nothing. The list is emptied once at the top and not by Fresh, so
// it grows from 3 to 6 entries with the second opening. The empty uid then leaves it at 6, and the
// upload stays due.
TEST_F(PageVariablesTest, TheUserIdentityRaisesTheTrophyUploadOncePerOpening) {
    Fresh();
    manager.identity.clear();
    Show("/kvlive/a/", {{"sUserUid", "\"u77\""}, {"iUserId", "77"}});
    EXPECT_EQ(manager.identity, (std::vector<std::string>{"uid u77", "id 77", "trophies"}));
    EXPECT_FALSE(controller.MustUploadTrophies());
    Show("/kvlive/b/", {{"sUserUid", "\"u78\""}, {"iUserId", "78"}});
    EXPECT_EQ(manager.identity.size(), 3u);
    Fresh();
    Show("/kvlive/c/", {{"sUserUid", "\"u79\""}, {"iUserId", "79"}});
    EXPECT_EQ(manager.identity, (std::vector<std::string>{"uid u77", "id 77", "trophies", "uid u79", "id 79",
                                                          "trophies"}));
    // An empty uid is no identity.
    Fresh();
    Show("/kvlive/d/", {{"sUserUid", "\"\""}, {"iUserId", "80"}});
    EXPECT_EQ(manager.identity.size(), 6u);
    EXPECT_TRUE(controller.MustUploadTrophies());
}

TEST_F(PageVariablesTest, AStatusTextGoesToTheSocialNetwork) {
    Fresh();
    // One variable causes two calls, because the social session is resumed before the status is
    // passed on. The job must carry only the status, with login, logout and search unset.
    Show("/kvlive/a/", {{"strFacebookMessage", "\"Won the cup!\""}});
    EXPECT_EQ(companions.calls, (std::vector<std::string>{"social resume", "social status Won the cup!"}));
    ASSERT_EQ(companions.socialJobs.size(), 1u);
    EXPECT_FALSE(companions.socialJobs[0].login || companions.socialJobs[0].logout ||
                 companions.socialJobs[0].searchFriends);
}

TEST_F(PageVariablesTest, BadgesAreDrawnWithTheirCounts) {
    Fresh();
    // A count may be declared as a number or as a quoted text. A badge whose variable is absent
    // shows "0".
    Show("/kvlive/a/", {{"iInboxMessages", "3"}, {"iGamesMessages", "\"12\""}});
    EXPECT_EQ(controller.Element(kvlive::kElInboxBadge).text, "3");
    EXPECT_EQ(controller.Element(kvlive::kElGamesBadge).text, "12");
    EXPECT_EQ(controller.Element(kvlive::kElFriendsBadge).text, "0");
    EXPECT_EQ(controller.Badge(kvlive::kElInboxBadge).Count(), 3);
    EXPECT_EQ(controller.Badge(kvlive::kElGamesBadge).Count(), 12);
    EXPECT_EQ(controller.Badge(kvlive::kElFriendsBadge).Count(), 0);
}

TEST_F(PageVariablesTest, ASentInvitationLaunchesTheRaceAfterTheBadgesAndClosesThePortal) {
    std::vector<std::string> order;
    // The launch notes the badges as they stand then and whether the portal is still open.
    controller.SetRemoteLaunchHandler([&](int kind, const std::string& user) {
        order.push_back("launch " + std::to_string(kind) + " " + user + " badges " +
                        controller.Element(kvlive::kElInboxBadge).text + controller.Element(kvlive::kElGamesBadge).text +
                        controller.Element(kvlive::kElFriendsBadge).text +
                        (controller.isInKVLive() ? " open" : " closed"));
    });
    // Without the interaction sheet the variable is ignored.
    Fresh();
    order.clear();
    Show("/kvlive/a/", {{"bHasSentInvitation", "\"1\""}, {"iInboxMessages", "2"}});
    EXPECT_TRUE(controller.isInKVLive());
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(controller.Badge(kvlive::kElInboxBadge).Count(), 2);
    // With it: the badges, then the launch with the sheet's user name, then the quit.
    Show("/kvlive/friend/", {{"iUserId", "\"42\""}, {"sUserName", "\"Ann Lee\""}});
    order.clear();
    // Opening the sheet is what arms the invitation and supplies the user name for the launch. The
    // same variable was ignored above, when no sheet had been opened.
    controller.friendInteract();
    int stopsBefore = manager.stops;
    Show("/kvlive/b/", {{"bHasSentInvitation", "\"1\""}, {"iFriendsMessages", "5"}});
    // The three badge texts follow each other without a gap: inbox 0, games 0 and friends 5 make
    // "005". The word "open" proves that the quit comes after the launch.
    EXPECT_EQ(order, (std::vector<std::string>{"launch 1 Ann Lee badges 005 open"}));
    EXPECT_FALSE(controller.isInKVLive());
    EXPECT_EQ(manager.stops, stopsBefore + 1);
    // Any other value is no invitation.
    for (const char* value : {"\"0\"", "\"11\"", "\"\"", "\"yes\""}) {
        Fresh();
        controller.friendInteract();
        order.clear();
        Show("/kvlive/c/", {{"bHasSentInvitation", value}, {"iGamesMessages", "4"}});
        EXPECT_TRUE(controller.isInKVLive()) << value;
        EXPECT_TRUE(order.empty()) << value;
        EXPECT_EQ(controller.Badge(kvlive::kElGamesBadge).Count(), 4) << value;
    }
}

// Puts a manager link that writes the real login file in place of the recording one, so tests can
// read the bytes back. Each test gets its own directory with a random number in its name, which
// keeps runs apart and leaves the user's own documents alone.
class RememberedLoginTest : public PageVariablesTest {
protected:
    void SetUp() override {
        PageVariablesTest::SetUp();
        std::random_device seed;
        root = std::filesystem::temp_directory_path() / ("kvlive_login_" + std::to_string(seed()));
        std::filesystem::create_directories(root);
        // The path has to be set before InitPaths runs, since the login file is then looked for
        // under it. TearDown repeats the pair with an empty path, so later tests do not point into
        // the removed directory.
        platform::device::setDocumentsPath(root.string());
        kvlive::InitPaths();
        files.real = true;
        controller.SetManagerLink(&files);
    }
    void TearDown() override {
        PageVariablesTest::TearDown();
        platform::device::setDocumentsPath("");
        kvlive::InitPaths();
        std::error_code ec;
        // Taking an error code keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(root, ec);
    }
    std::string ProfileFile() {
        // Binary mode matters because the file holds zero bytes and is checked by position. A
        // missing file gives an empty text, which the size checks then catch.
        std::ifstream in(root / "profile.sav", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The recording manager with the login file of the real one.
    struct FileManager : portal_test::RecordingManager {
        bool real = false;
        bool SaveProfile(bool remember, const char* user, const char* password) override {
            // The call is recorded and also written to disk. Loading has no recording step, so
            // what a test reads back comes from the file and not from the profile set on the other
            // manager.
            RecordingManager::SaveProfile(remember, user, password);
            return kvlive::DefaultPortalManagerLink().SaveProfile(remember, user, password);
        }
        bool LoadProfile(char* user, size_t userSize, char* password, size_t passwordSize) override {
            return kvlive::DefaultPortalManagerLink().LoadProfile(user, userSize, password, passwordSize);
        }
    } files;
    std::filesystem::path root;
};

// Only the value 1, quoted or not, counts as remember; "2" does not. The order of the rows
// matters: the last one follows two that stored the password, so it also checks that a login
// without remember removes the kept one.
TEST_F(RememberedLoginTest, ALoginOnAPageIsKeptOnlyWhenRememberIsOne) {
    struct Row {
        const char* remember;
        char flag;
    } rows[] = {{"0", 0}, {"2", 0}, {"1", 1}, {"\"1\"", 1}, {"\"\"", 0}};
    for (const Row& r : rows) {
        Fresh();
        Show("/kvlive/login/", {{"strUserName", "\"racer\""}, {"strPassword", "\"pw\""}, {"blnRememberMe", r.remember}});
        std::string file = ProfileFile();
        // The size is asserted first because the checks below index into the text. Byte 31 is the
        // flag, 32 to 47 the name padded with zeros (5 letters and 11 zeros for "racer"), and 48
        // to 63 the password field.
        ASSERT_EQ(file.size(), 64u) << r.remember;
        EXPECT_EQ(file[31], r.flag) << r.remember;
        EXPECT_EQ(file.substr(32, 16), "racer" + std::string(11, '\0')) << r.remember;
        // The password never stays in the login file: a remembered one is in the secret store.
        EXPECT_EQ(file.substr(48), std::string(16, '\0')) << r.remember;
        std::string kept;
        // The entry is looked up under a prefix joined with the user name. When nothing is stored
        // the call gives false and kept stays empty, which the next check uses.
        EXPECT_EQ(platform::device::loadSecret(std::string(portal::kPasswordSecret) + "racer", kept), r.flag == 1)
            << r.remember;
        EXPECT_EQ(kept, r.flag == 1 ? "pw" : "") << r.remember;
        EXPECT_EQ(controller.UserName(), "racer");
        EXPECT_EQ(controller.Password(), "pw");
        EXPECT_EQ(controller.Autologin(), r.flag == 1);
    }
    // No password on the page: nothing written.
    std::filesystem::remove(root / "profile.sav");
    Fresh();
    Show("/kvlive/other/", {{"strUserName", "\"other\""}});
    EXPECT_FALSE(std::filesystem::exists(root / "profile.sav"));
}

TEST_F(RememberedLoginTest, LogoutKeepsTheNameAndZeroesThePassword) {
    ASSERT_TRUE(files.SaveProfile(true, "racer", "pw"));
    Fresh();
    // The opening has read the saved login back, so the zeroes checked below are the work of the
    // logout.
    EXPECT_EQ(controller.Password(), "pw");
    server.SetPage("/kvlive/logout", PortalPageHtml("Bye"));
    controller.ShouldStartLoad(*controller.TopPage(), server.Base() + "/kvlive/logout", NavigationType::kLinkClicked);
    ASSERT_TRUE(Settle());
    std::string file = ProfileFile();
    ASSERT_EQ(file.size(), 64u);
    // Logging out clears the remember flag along with the password field, while the name stays for
    // the next login form.
    EXPECT_EQ(file[31], 0);
    EXPECT_EQ(file.substr(32, 16), "racer" + std::string(11, '\0'));
    EXPECT_EQ(file.substr(48), std::string(16, '\0'));
    // The address was then loaded as a new page.
    EXPECT_EQ(controller.PageCount(), 2u);
    EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "Bye");
}

// ---- the login data of the first address ----

std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign counts only if two hex digits follow within the text; otherwise it is
        // copied as it is. "%2B" becomes one character, and i moves on by 2 here and 1 in the
        // loop. A plus sign is left alone, unlike in form decoding.
        if (text[i] == '%' && i + 2 < text.size() + 0 && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The portal server's side: the "data" value of a request target, deciphered into its fields.
std::map<std::string, std::string> LoginFieldsOf(const std::string& target, const std::string& key) {
    // An empty map stands for every failure: no data value, bad Base64 or a text that cannot be
    // deciphered. On success the entry "#" holds the whole deciphered text, so tests can check the
    // field order that a map loses.
    std::map<std::string, std::string> out;
    size_t at = target.find("data=");
    if (at == std::string::npos) return out;
    size_t end = target.find('&', at);
    // The 5 skips "data=". The value runs to the next &, or to the end of the target when no
    // further field follows.
    std::string value = PercentDecoded(target.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5));
    auto cipher = kvlive::DecodeBase64(value);
    if (!cipher) return out;
    auto plain = kvlive::DecryptDesEcb(key, *cipher);
    if (!plain) return out;
    std::string text(plain->begin(), plain->end());
    out["#"] = text;
    size_t start = 0;
    while (start <= text.size()) {
        size_t amp = text.find('&', start);
        std::string pair = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = pair.find('=');
        // For a part without "=", eq is npos, so substr takes the whole part as the key and the
        // value is empty.
        out[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

// Checks the real login data, which the other fixtures do without. The environment is changed for
// the whole process, so the old LANG and LC_ALL are kept in members and put back in TearDown.
class LoginDataTest : public SignalsTest {
protected:
    void SetUp() override {
        SignalsTest::SetUp();
        // Without a filler the controller builds the data itself. The other tests get a fixed text
        // there, seen as "data=LOGINEN" in their addresses.
        controller.SetLoginDataFiller(nullptr);
        std::random_device seed;
        root = std::filesystem::temp_directory_path() / ("kvlive_data_" + std::to_string(seed()));
        std::filesystem::create_directories(root);
        // The install identifier sent with the data is looked up through the platform layer, so a
        // private documents directory is set before the portal starts.
        platform::device::setDocumentsPath(root.string());
        const char* lang = std::getenv("LANG");
        savedLang = lang ? lang : "";
        setenv("LANG", "de_AT.UTF-8", 1);
        const char* all = std::getenv("LC_ALL");
        savedAll = all ? all : "";
        // LC_ALL takes precedence over LANG, so a value set on the build machine would hide the
        // locale chosen above.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
    }
    void TearDown() override {
        SignalsTest::TearDown();
        platform::device::setDocumentsPath("");
        savedLang.empty() ? unsetenv("LANG") : setenv("LANG", savedLang.c_str(), 1);
        if (!savedAll.empty()) setenv("LC_ALL", savedAll.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void StartWith(int language, const std::string& token) {
        // The number picks the language sent as "lg": 2 gives DE and 0 gives EN. The token travels
        // as "device_token".
        controller.startKVLIVE(language, nullptr, nullptr, token, 3, false, false);
        ASSERT_TRUE(Settle());
    }
    std::filesystem::path root;
    std::string savedLang, savedAll;
};

TEST_F(LoginDataTest, TheFirstAddressCarriesTheDeviceAndLoginFieldByField) {
    manager.haveProfile = false;
    StartWith(2, "");
    ASSERT_EQ(server.Targets().size(), 1u);
    const std::string target = server.Targets()[0];
    // The 14 characters are the fixed start of the address; what follows is the encoded value. A
    // later test cuts at the same position.
    EXPECT_EQ(target.substr(0, 14), "/kvlive/?data=");
    EXPECT_NE(target.find("enc=2"), std::string::npos);
    // '+', '/' and '=' travel percent-encoded: the query's decoding gives the Base64 text back.
    EXPECT_EQ(target.find("%20"), std::string::npos);
    EXPECT_EQ(target.find('+'), std::string::npos);
    auto f = LoginFieldsOf(target, kvlive::kDefaultPortalLoginKey);
    ASSERT_FALSE(f.empty()) << target;
    platform::device::KernelIdentification kernel;
    ASSERT_TRUE(platform::device::readKernelIdentification(kernel));
    // Language and country come from different places: DE from the start call and AT from the LANG
    // set in SetUp. Model, release and identifier are read from the running machine, so the
    // expectation asks the same functions instead of naming fixed values.
    const std::map<std::string, std::string> expected = {
        {"from", "TEST"}, {"ver", "1.0.0"}, {"lg", "DE"}, {"country", "AT"},
        {"d", platform::device::deviceModelName()}, {"f", kernel.release},
        {"udid", platform::device::installIdentifier()}, {"QZN", "7"}, {"device_token", ""},
        {"username", ""}, {"pass", ""}, {"remember_me", "0"}, {"mac_addr", ""}};
    for (const auto& [key, value] : expected) EXPECT_EQ(f[key], value) << key;
    // The extra entry is "#", the whole text that LoginFieldsOf adds. An unexpected further field
    // would make this fail.
    EXPECT_EQ(f.size(), expected.size() + 1);
    // The order of the template.
    EXPECT_EQ(f["#"].substr(0, 33), "from=TEST&ver=1.0.0&lg=DE&country");
}

// The names and passwords consist of words that the data template uses itself. If values were
// filled in one after another over the whole text, a name of "PASSWORD" would be replaced by the
// password; each must arrive unchanged. The last row does the same for letters that take two bytes
// in UTF-8.
TEST_F(LoginDataTest, TemplateWordsAndLettersOutsideAsciiArriveAsTyped) {
    struct Row {
        std::string user, password, remember;
    } rows[] = {{"PASSWORD", "AUTOLOGIN", "1"}, {"USER_NAMEFROM", "LANGDATA_DATA", "1"},
                {"J\xc3\xb6rg", "p\xc3\xa4ss", "1"}};
    for (const Row& r : rows) {
        // The profile is changed only while the portal is closed, so that the next opening reads
        // the new one.
        controller.quitKVLIVE();
        manager.haveProfile = true;
        manager.profileUser = r.user;
        manager.profilePassword = r.password;
        size_t before = server.Targets().size();
        StartWith(0, "tok");
        ASSERT_EQ(server.Targets().size(), before + 1);
        auto f = LoginFieldsOf(server.Targets().back(), kvlive::kDefaultPortalLoginKey);
        EXPECT_EQ(f["username"], r.user);
        EXPECT_EQ(f["pass"], r.password);
        EXPECT_EQ(f["remember_me"], r.remember);
        EXPECT_EQ(f["device_token"], "tok");
        EXPECT_EQ(f["lg"], "EN");
    }
}

TEST_F(LoginDataTest, TheHomeAddressCarriesNoDataAndNothingSecretIsLogged) {
    manager.haveProfile = true;
    manager.profileUser = "racer";
    manager.profilePassword = "hunter22";
    StartWith(0, "");
    const std::string first = server.Targets().back();
    // From position 14 up to the first & lies the value as it was sent, still percent-encoded.
    std::string value = first.substr(14, first.find('&') - 14);
    controller.footerActionMethod(0);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.Targets().back(), "/kvlive/");
    std::vector<std::string> lines = prints.Lines();
    // Both channels are searched, the portal's print lines and the log records. The size check
    // that follows keeps the loop from passing on an empty list.
    for (const auto& record : logs->Take()) lines.push_back(record.message);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("hunter22"), std::string::npos) << line;
        EXPECT_EQ(line.find(kvlive::kDefaultPortalLoginKey), std::string::npos) << line;
        // A piece of 12 characters is enough to find the value even in a shortened line. It is
        // looked for in its sent form and in its decoded form.
        EXPECT_EQ(line.find(value.substr(0, 12)), std::string::npos) << line;
        EXPECT_EQ(line.find(PercentDecoded(value).substr(0, 12)), std::string::npos) << line;
    }
}

TEST_F(LoginDataTest, TheKeyIsAPortalSetting) {
    controller.SetLoginKey("K3yK3yK3y");
    manager.haveProfile = false;
    StartWith(0, "");
    auto withDefault = LoginFieldsOf(server.Targets().back(), kvlive::kDefaultPortalLoginKey);
    // The setting has nine characters, and the data is deciphered with the first eight, the length
    // of a DES key. Reading it with the default key must not give the field back.
    auto withSetting = LoginFieldsOf(server.Targets().back(), "K3yK3yK3");
    EXPECT_EQ(withSetting["from"], "TEST");
    EXPECT_NE(withDefault["from"], "TEST");
}

TEST_F(LoginDataTest, AnAddressOffThePortalGetsNoLoginData) {
    controller.SetBaseAddress(server.Base());
    // For another host, and for plain http on the same host, the placeholder is removed and
    // nothing is put in its place. The rest of the address, such as "&enc=2", stays.
    EXPECT_EQ(controller.FillPortalLoginData("https://localhost:1/kvlive/?data=DATA_DATA&enc=2"),
              "https://localhost:1/kvlive/?data=&enc=2");
    EXPECT_EQ(controller.FillPortalLoginData("http://" + Authority() + "/kvlive/?data=DATA_DATA"),
              "http://" + Authority() + "/kvlive/?data=");
    std::string filled = controller.FillPortalLoginData(server.Base() + "/kvlive/?data=DATA_DATA&enc=2");
    EXPECT_EQ(filled.find("DATA_DATA"), std::string::npos);
    // The comparison is with the same address without data, so the value alone has to be longer
    // than 100 characters.
    EXPECT_GT(filled.size(), (server.Base() + "/kvlive/?data=&enc=2").size() + 100);
}

// ---- background posts and pages loaded for the social network ----

class HandOverTest : public SignalsTest {
protected:
    // Updates until every post has ended and no page loads.
    bool Drain(size_t results) {
        // The argument is the total number of results wanted, not how many are new, so callers
        // pass the earlier count plus their own posts. Pages are checked too, because a post may
        // end while a page is still loading.
        return online_test::WaitUntil(
            [&] {
                controller.Update();
                for (size_t i = 0; i < controller.PageCount(); ++i)
                    if (controller.Page(i)->IsLoading()) return false;
                return controller.PostsPending() == 0 && controller.PostResults().size() >= results;
            },
            10000);
    }
    std::optional<online_test::RecordedRequest> Last(const std::string& path) {
        std::vector<online_test::RecordedRequest> requests = server.Requests();
        // Searching from the back gives the newest request when a path was asked for several
        // times. The target must be equal as a whole, so one with a query is not found by its
        // path. The result is a copy and outlives the local list.
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->target == path) return *it;
        return std::nullopt;
    }
};

TEST_F(HandOverTest, SocialIdentityPostsCarryIdAndNameAsOneFieldEach) {
    Fresh();
    server.SetPage("/kvlive/friends/save-facebook-data", PortalPageHtml("ok"));
    server.SetPage("/kvlive/account/facebook-login", PortalPageHtml("ok"));
    size_t before = controller.PostResults().size();
    controller.sendForSaveFacebookData("100042", "Jo Ann");
    controller.sendForSaveFacebookDataFromAutoLogin("7", "A&name=B+C");
    // Two posts are pending at once, so the second is held by the controller and not refused.
    EXPECT_EQ(controller.PostsPending(), 2u);
    ASSERT_TRUE(Drain(before + 2));
    const auto save = Last("/kvlive/friends/save-facebook-data");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->method, "POST");
    EXPECT_EQ(save->body, "&id=100042&name=Jo Ann");
    const auto autoLogin = Last("/kvlive/account/facebook-login");
    ASSERT_TRUE(autoLogin);
    // The characters &, = and + inside the name are percent-encoded, so "A&name=B+C" stays a
    // single field and cannot add a second name. The blank in "Jo Ann" above goes out unchanged.
    EXPECT_EQ(autoLogin->body, "&id=7&name=A%26name%3DB%2BC");
    // The session's cookie went with them; the replies were read and dropped.
    EXPECT_NE(save->raw.find(std::string("kvsession=") + server.SessionValue()), std::string::npos);
    ASSERT_EQ(controller.PostResults().size(), before + 2);
    EXPECT_TRUE(controller.PostResults().back().ok);
    EXPECT_TRUE(controller.PostResults().back().body.empty());
    // The page stays as it was.
    EXPECT_EQ(controller.PageCount(), 1u);
}

TEST_F(HandOverTest, PostsAfterTheQuitAreDropped) {
    Fresh();
    controller.quitKVLIVE();
    // Counted after the quit, so that only a request made by the dropped post could change it.
    size_t before = server.Requests().size();
    controller.sendForSaveFacebookData("1", "x");
    EXPECT_EQ(controller.PostsPending(), 0u);
    controller.Update();
    EXPECT_EQ(server.Requests().size(), before);
    EXPECT_TRUE(prints.Has("portal closed: post dropped"));
}

TEST_F(HandOverTest, TheLoginPageAfterASocialLoginLoadsInTheTopPageWithItsNameInOneSegment) {
    struct Row {
        std::string id, name, path;
    } rows[] = {{"5", "Jo Ann", "/kvlive/account/facebook-login/id/5/name/Jo_Ann"},
                {"6", "a/b?c#d", "/kvlive/account/facebook-login/id/6/name/a%2Fb%3Fc%23d"},
                {"7/../x", "50% & more", "/kvlive/account/facebook-login/id/7%2F..%2Fx/name/50%25_%26_more"}};
    // The id is encoded like the name, so a slash in either cannot add a path segment. Blanks
    // become underscores: "50% & more" turns into 50%25_%26_more.
    for (const Row& r : rows) {
        Fresh();
        companions.calls.clear();
        controller.gotoUrlForSaveFacebookData(r.id, r.name);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(controller.PageCount(), 1u);
        EXPECT_EQ(controller.TopPage()->Url(), server.Base() + r.path);
        EXPECT_EQ(server.Requests().back().target, r.path);
        // The controller's own page is not taken for the login signal its path holds.
        EXPECT_TRUE(companions.calls.empty()) << companions.calls.front();
    }
    // The same address from a page is the signal, and is not loaded.
    Fresh();
    size_t before = server.Requests().size();
    EXPECT_FALSE(controller.ShouldStartLoad(*controller.TopPage(),
                                            server.Base() + "/kvlive/account/facebook-login/id/5/name/Jo_Ann", kOther));
    EXPECT_EQ(server.Requests().size(), before);
}

TEST_F(HandOverTest, FriendSearchBodiesSkipTheFirstFriendAndTakeEachPersonsFirstAddress) {
    server.SetPage("/kvlive/friends/search-friends", PortalPageHtml("Found", {{"iIdsNo", "0"}}));
    struct Row {
        std::vector<kvlive::SocialNetworkFriend> friends;
        // The first friend in the list is left out, so an empty list and a list of one both give
        // an empty body. The POST is sent all the same, and its answer loads in the top page.
        std::string body;
    } rows[] = {{{}, ""}, {{{"1", "me"}}, ""}, {{{"1", "me"}, {"2", "b"}, {"3", "c"}}, "&id[]=2&id[]=3"}};
    for (const Row& r : rows) {
        Fresh();
        controller.sendForSearchFacebookData(r.friends);
        ASSERT_TRUE(Settle());
        const auto search = Last("/kvlive/friends/search-friends");
        ASSERT_TRUE(search);
        EXPECT_EQ(search->method, "POST");
        EXPECT_EQ(search->body, r.body);
        EXPECT_EQ(controller.PageCount(), 1u);
        EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "Found");
    }
    Fresh();
    companions.people = {{"Ann", {"ann@a.org", "ann@b.org", "ann@c.org"}}, {"Bob", {}}, {"Cy", {"c+1@x.org"}}};
    controller.sendMails();
    ASSERT_TRUE(Settle());
    const auto mails = Last("/kvlive/friends/search-friends");
    ASSERT_TRUE(mails);
    // Ann's second and third address are dropped, and Bob has none and is skipped. The plus in the
    // last address is encoded while the @ is left as it is.
    EXPECT_EQ(mails->body, "&mail[]=ann@a.org&mail[]=c%2B1@x.org");
}

// ---- companion screens ----

TEST_F(HandOverTest, TheMessageComposerInItsThreeForms) {
    Fresh();
    controller.sendNewMessage();
    EXPECT_EQ(controller.ContainerSlideKey(), "sendsms");
    EXPECT_TRUE(controller.ContainerSlide().active);
    EXPECT_EQ(controller.ContainerSlide().direction, 3);
    // A second one lays the same screen again and sets it up afresh.
    controller.sendNewMessage();
    controller.sendNewMessageWithText("See you on track");
    controller.sendNewMessageToFriend("42", "Ann");
    EXPECT_EQ(companions.calls, (std::vector<std::string>{"message free", "message free",
                                                          "message text See you on track", "message to 42 Ann"}));
    // Four calls reuse one screen, so its setup has to be done anew each time. The recipient flag
    // shows it: the message to a named friend turns it off after the others had it on.
    EXPECT_EQ(companions.messageScreensMade, 1);
    ASSERT_EQ(companions.messages.size(), 4u);
    EXPECT_TRUE(companions.messages[1].allowAddRecipients);
    EXPECT_TRUE(companions.messages[2].allowAddRecipients);
    EXPECT_FALSE(companions.messages[3].allowAddRecipients);
    // The slide lasts kDurationMs on the replaced clock and is ended by Update, not by the passing
    // of time alone.
    clock.advanceMs(kvlive::PortalTransition::kDurationMs);
    controller.Update();
    EXPECT_FALSE(controller.ContainerSlide().active);
}

TEST_F(HandOverTest, MailInvitationsAndTheInteractionSheet) {
    Fresh();
    controller.setBrowser_haveActivity(true);
    controller.sendMail();
    EXPECT_FALSE(controller.browser_haveActivity());
    EXPECT_EQ(controller.ContainerSlideKey(), "sendmail");
    // The arguments are the kind, a text and an address. The overload without arguments opens the
    // plain mail form, recorded as just "mail".
    controller.sendMail(0, "12", "https://p/x");
    // The page supplies what the sheets need, with flags written both as numbers and as quoted
    // texts. friendInteract takes the user and the three flags from it, and recommendGame the game
    // and its message.
    server.SetPage("/kvlive/friend/", PortalPageHtml("F", {{"iUserId", "\"42\""}, {"sUserName", "\"Ann\""},
                                                            {"bIsFriend", "1"}, {"bShowAdd", "0"},
                                                            {"bShowEvaluate", "\"1\""}, {"iGameId", "9"},
                                                            {"sGameName", "\"Rally\""}, {"sMessage", "\"Try it\""}}));
    KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/friend/");
    controller.gotoUrlAddress(false);
    ASSERT_TRUE(Settle());
    controller.friendInteract();
    controller.recommendGame();
    EXPECT_EQ(companions.calls,
              (std::vector<std::string>{"mail", "mail recommend 12 https://p/x", "interact 42 Ann", "recommend 9 Rally"}));
    ASSERT_EQ(companions.interactions.size(), 2u);
    const auto& friendSheet = companions.interactions[0];
    EXPECT_TRUE(friendSheet.interactFriend && !friendSheet.recommendGame);
    EXPECT_TRUE(friendSheet.isFriend);
    EXPECT_FALSE(friendSheet.showAddFriend);
    EXPECT_TRUE(friendSheet.showRate);
    const auto& recommend = companions.interactions[1];
    EXPECT_TRUE(recommend.recommendGame && !recommend.interactFriend);
    EXPECT_EQ(recommend.message, "Try it");
    // The recommendation opened after the friend sheet has not replaced the user name.
    EXPECT_EQ(companions.InteractionUserName(), std::optional<std::string>("Ann"));
}

TEST_F(HandOverTest, SocialNetworkJobs) {
    Fresh();
    server.SetPage("/kvlive/fb/", PortalPageHtml("FB", {{"strFacebookLoginStatus", "\"I joined\""}}));
    KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/fb/");
    controller.gotoUrlAddress(false);
    ASSERT_TRUE(Settle());
    // Loading pages may already have caused calls, so the list starts empty for the jobs below.
    companions.calls.clear();
    // True logs in and passes on the status text that the page declared; false logs out. Each job
    // is preceded by its own resume, hence the four pairs in the expected list.
    controller.facebookLogin(true);
    controller.facebookLogin(false);
    controller.setFaceBookStatus("Won");
    controller.getFacebookFriends();
    EXPECT_EQ(companions.calls,
              (std::vector<std::string>{"social resume", "social login status I joined", "social resume",
                                        "social logout", "social resume", "social status Won", "social resume",
                                        "social search"}));
    // The friends list keeps those the portal does not know yet.
    server.SetPage("/kvlive/friends/search-friends",
                   PortalPageHtml("S", {{"iIdsNo", "2"}, {"aNotFoundIds", "[\"3\", \"1\"]"}}));
    // The page reports 3 and 1 as not found, so 2 and 4 are left out. The result reads "1 3", in
    // the order of the friends list and not of the page's ids.
    companions.friends = {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}};
    controller.sendForSearchFacebookData({});
    ASSERT_TRUE(Settle());
    controller.viewFacebookFriends();
    ASSERT_EQ(companions.friendsLists.size(), 1u);
    EXPECT_EQ(companions.calls.back(), "friends 1 3");
}

TEST_F(HandOverTest, LogoutWithoutASavedSocialLoginOpensTheLogoutPageDroppingOne) {
    Fresh();
    Open("/kvlive/a/", "A");
    ASSERT_EQ(controller.PageCount(), 2u);
    // Resuming now fails, so there is no social session to end. The controller opens the portal's
    // logout page itself instead of handing the job on.
    companions.savedSocialLogin = false;
    companions.calls.clear();
    server.SetPage("/kvlive/account/facebook-logout/after=yes", PortalPageHtml("Logged out"));
    // The slide of page A has to end first; otherwise the check near the end could see that one
    // rather than the new page's.
    clock.advanceMs(1000);
    controller.Update();
    EXPECT_FALSE(controller.ShouldStartLoad(*controller.TopPage(),
                                            server.Base() + "/kvlive/account/facebook-logout", kTap));
    // Home, A and the logout page make three until loading ends. A is then dropped, which leaves
    // two.
    EXPECT_EQ(controller.PageCount(), 3u);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(companions.calls, std::vector<std::string>{"social resume failed"});
    EXPECT_EQ(controller.PageCount(), 2u);
    EXPECT_EQ(controller.TopPage()->Url(), server.Base() + "/kvlive/account/facebook-logout/after=yes");
    EXPECT_EQ(controller.Page(0)->Url().substr(server.Base().size(), 8), "/kvlive/");
    EXPECT_FALSE(controller.Transition().active);
    EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "Logged out");
}

TEST_F(HandOverTest, TheAvatarUploadSpinner) {
    Fresh();
    server.SetPage("/kvlive/edit/", PortalPageHtml("E", {{"sButton", "\"edit-account\""}}));
    KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/edit/");
    controller.gotoUrlAddress(false);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(controller.Element(kvlive::kElEdit).present);
    controller.setBrowser_haveActivity(true);
    controller.startUploadingPhoto();
    // The edit button and its label make room as soon as the upload starts. The spinner follows
    // 500 ms later: 499 ms are not enough, and the next one is.
    EXPECT_FALSE(controller.Element(kvlive::kElEdit).present);
    EXPECT_FALSE(controller.Element(kvlive::kElEditLabel).present);
    EXPECT_FALSE(controller.SpinnerAnimating());
    clock.advanceMs(499);
    controller.Update();
    EXPECT_FALSE(controller.SpinnerAnimating());
    clock.advanceMs(1);
    controller.Update();
    EXPECT_TRUE(controller.SpinnerAnimating());
    clock.advanceMs(1000);
    controller.Update();
    controller.endUploadingPhoto();
    EXPECT_FALSE(controller.SpinnerAnimating());
    EXPECT_TRUE(controller.Element(kvlive::kElEdit).present);
    EXPECT_TRUE(controller.Element(kvlive::kElEditLabel).present);
    // Without activity the spinner stays off.
    controller.setBrowser_haveActivity(false);
    controller.startUploadingPhoto();
    clock.advanceMs(500);
    controller.Update();
    EXPECT_FALSE(controller.SpinnerAnimating());
}

TEST_F(HandOverTest, TheEndOfAnAvatarUploadEndsTheSpinnerOnTheNextFrame) {
    Fresh();
    server.SetPage("/kvlive/edit/", PortalPageHtml("E", {{"sButton", "\"edit-account\""}}));
    KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/edit/");
    controller.gotoUrlAddress(false);
    ASSERT_TRUE(Settle());
    // The activity flag and the full 500 ms are both needed for the spinner to run, and its end
    // can only be seen from there.
    controller.setBrowser_haveActivity(true);
    controller.startUploadingPhoto();
    clock.advanceMs(500);
    controller.Update();
    ASSERT_TRUE(controller.SpinnerAnimating());
    ASSERT_FALSE(controller.Element(kvlive::kElEdit).present);
    // posted by the portal thread: nothing changes until the main thread's frame
    std::thread([] { kvlive::PortalMainQueue().PostAvatarUploadEnded(); }).join();
    EXPECT_TRUE(controller.SpinnerAnimating());
    controller.Update();
    EXPECT_FALSE(controller.SpinnerAnimating());
    EXPECT_TRUE(controller.Element(kvlive::kElEdit).present);
    EXPECT_TRUE(controller.Element(kvlive::kElEditLabel).present);
    // The message is gone from the queue, so a later update cannot end a second upload with it.
    EXPECT_TRUE(kvlive::PortalMainQueue().Pending().empty());
}

}  // namespace
