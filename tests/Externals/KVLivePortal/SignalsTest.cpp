// The controller's answers to its pages against the loopback portal web server: the request
// decision over a table of addresses, the address words, the page variables after a load, the
// login data of the first address, the background posts and the companion screen hand-offs.
#include "Externals/KVLivePortal/ControllerFixture.h"

#include "KVLivePortal/KVLiveLoginData.h"
#include "KVLivePortal/KVLiveRequestDecision.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include <cstdlib>
#include <map>

namespace {

using kvlive::NavigationType;
using kvlive::PortalSignal;
using portal_test::KVLiveViewController;
using portal_test::PortalPageHtml;

constexpr NavigationType kTap = NavigationType::kLinkClicked;
constexpr NavigationType kOther = NavigationType::kOther;
constexpr NavigationType kForm = NavigationType::kFormSubmitted;

class SignalsTest : public portal_test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        companions.savedSocialLogin = true;
        controller.SetCompanions(&companions);
        manager.haveProfile = true;
        manager.profileUser = "Ann";
        manager.profilePassword = "secret";
        server.SetPage("/kvlive/", PortalPageHtml("Home", {{"strFacebookInvite", "\"Come race\""}}));
    }
    // Opens the portal afresh with the save file set and the recorders emptied.
    void Fresh() {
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
        std::string out;
        auto add = [&](const std::string& s) { out += (out.empty() ? "" : " | ") + s; };
        for (const auto& s : manager.saved) add("save " + s);
        for (const auto& s : manager.uploads) add("upload " + s);
        for (const auto& s : manager.downloads) add("download " + s);
        for (const auto& s : companions.calls) add(s);
        for (const auto& s : controller.AddressesForOutside()) add("outside " + s);
        if (controller.PageCount() > pagesBefore) add("page+" + std::to_string(controller.PageCount() - pagesBefore));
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
        Fresh();
        std::string url = r.address[0] == '/' ? server.Base() + r.address : r.address;
        size_t pages = controller.PageCount();
        std::string top = controller.TopPage()->Url();
        bool answer = controller.ShouldStartLoad(*controller.TopPage(), url, r.type);
        ASSERT_TRUE(Settle()) << r.address;
        EXPECT_EQ(answer, r.answer) << r.address << " type " << static_cast<int>(r.type);
        EXPECT_EQ(Effects(pages, top), r.effects) << r.address << " type " << static_cast<int>(r.type);
    }
}

TEST_F(SignalsTest, SaveSignalsDoNothingWithoutASaveFileName) {
    Fresh();
    controller.setSaveFileName("");
    for (const char* path : {"/kvlive/account/signal-upload", "/kvlive/account/signal-download"})
        EXPECT_FALSE(controller.ShouldStartLoad(*controller.TopPage(), server.Base() + path, kTap));
    EXPECT_TRUE(manager.uploads.empty());
    EXPECT_TRUE(manager.downloads.empty());
    EXPECT_TRUE(prints.Has("no save file to upload"));
}

TEST_F(SignalsTest, TheLogoutSignalLeavesAnUnreadableLoginFileAlone) {
    Fresh();
    manager.haveProfile = false;
    EXPECT_TRUE(controller.ShouldStartLoad(*controller.TopPage(), server.Base() + "/kvlive/logout", kOther));
    EXPECT_TRUE(manager.saved.empty());
}

TEST_F(SignalsTest, AnAvatarChooserThatDoesNotStartIsReported) {
    Fresh();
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
    clock.advanceMs(KVLiveViewController::kConnectionWatchdogMs);
    controller.Update();
    EXPECT_TRUE(alerts.empty());
    // An ordinary request after a page was reached that does not finish in 25 s: one alert.
    server.SetPage("/kvlive/slow", PortalPageHtml("Slow"));
    controller.ShouldStartLoad(*controller.TopPage(), server.Base() + "/kvlive/slow", kForm);
    EXPECT_FALSE(controller.IsStillConnected());
    clock.advanceMs(KVLiveViewController::kConnectionWatchdogMs - 1);
    controller.Update();
    EXPECT_TRUE(alerts.empty());
    clock.advanceMs(1);
    controller.Update();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, kvlive::PortalText(kvlive::kTextNoConnection));
    clock.advanceMs(KVLiveViewController::kConnectionWatchdogMs);
    controller.Update();
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(controller.isInKVLive());
}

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
        controller.setNTransition(1);
        // A reload keeps the words without opening a page.
        controller.ShouldStartLoad(*controller.TopPage(), server.Base() + "/kvlive/x/" + r.query,
                                   NavigationType::kReload);
        EXPECT_EQ(controller.getNTransition(), r.transition) << r.query;
        EXPECT_EQ(controller.getNPagesToRemove(), r.pagesToRemove) << r.query;
        // Another host's address changes nothing.
        controller.setNTransition(1);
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
    server.SetPage("/b", PortalPageHtml("B", {}, {{server.Base() + "/kvlive/c/?iDelete=2&bNoBackground", "go"}}));
    controller.reloadCurrentWebView();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(controller.TopPage()->Document().Links().size(), 1u);
    clock.advanceMs(1000);  // the slides of the pages opened so far have ended
    controller.Update();
    ASSERT_FALSE(controller.Transition().active);
    controller.TopPage()->TapLink(0);
    EXPECT_EQ(controller.PageCount(), 4u);
    EXPECT_FALSE(controller.LoadingPictureShown());
    controller.Update();  // the start is reported
    EXPECT_FALSE(controller.Transition().active);
    EXPECT_FALSE(controller.LoadingPictureShown());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(controller.PageCount(), 2u);
    EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "C");
    EXPECT_EQ(controller.PageTitles(), std::vector<std::string>{"Home"});
    EXPECT_EQ(controller.Page(0)->Url(), server.Base() + "/kvlive/?data=LOGINEN&enc=2");
}

}  // namespace
