// The social-network session with the scripted client: the jobs' calls in order, what reaches the
// loopback portal (posts, the login and logout pages, the friend search), the bounded status
// retry, friends without pictures, and the friends list keeping the ids the portal reported.
#include "Externals/KVLivePortal/ControllerFixture.h"

#include "KVLivePortal/KVLiveExtraScreens.h"
#include "KVLivePortal/KVLiveSocialSession.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace portal_test {
namespace {

using kvlive::SocialValue;

// An answer is an array of these dictionaries, one for each person, so the tests nest Row inside
// SocialValue::Array and use T for the text fields.
SocialValue Row(std::map<std::string, SocialValue> f) { return SocialValue::Dictionary(std::move(f)); }
SocialValue T(const char* t) { return SocialValue::Text(t); }

// Jobs start at the controller, which hands them to screens as its companions. The social session
// inside screens talks to the scripted client, and others records what screens passes on. A test
// scripts its answers, starts a job on the controller, calls Run and then reads the client's call
// log, the session and the requested paths.
class SocialSessionTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        screens.SetOtherScreens(&others);
        screens.SocialSession().SetClient(&client);
        controller.SetCompanions(&screens);
        // The same id and name recur in the query answer below and in the login page's path, where
        // the space of "Ann Lee" becomes an underscore. Change them together.
        client.userId = 77;
        client.Answer("facebook.fql.query", SocialValue::Array({Row({{"uid", T("77")}, {"name", T("Ann Lee")}})}));
        for (const char* path : {"/kvlive/friends/save-facebook-data", "/kvlive/account/facebook-login",
                                 "/kvlive/account/facebook-login/id/77/name/Ann_Lee", "/kvlive/friends/search-friends",
                                 "/kvlive/account/facebook-logout/after=yes"})
            server.SetPage(path, PortalPageHtml("ok"));
        Start();
    }
    void TearDown() override {
        // The session was given a plain pointer to the client member, so it is cleared here,
        // before the base fixture shuts down and before the members are destroyed.
        screens.SocialSession().SetClient(nullptr);
        ControllerFixture::TearDown();
    }
    // Lets the client answer and the portal finish its posts and pages.
    void Run() {
        // Pump runs once for each Run, before the waiting starts, while the controller is updated
        // on every poll. Script the answers before calling Run.
        client.Pump();
        // ASSERT_TRUE returns only from Run, which is why Run is void. After a timeout the calling
        // test still goes on to its own checks.
        ASSERT_TRUE(online_test::WaitUntil(
            [&] {
                controller.Update();
                // One page still loading, or one post still pending, keeps the wait going, so the
                // checks after Run see the finished requests.
                for (size_t i = 0; i < controller.PageCount(); ++i)
                    if (controller.Page(i)->IsLoading()) return false;
                return controller.PostsPending() == 0;
            },
            10000));
    }
    bool Requested(const std::string& path) {
        // Kept in a local so that both iterators come from the same vector. The comparison is
        // exact: a path with an extra slash or suffix does not match.
        std::vector<std::string> p = Paths();
        return std::find(p.begin(), p.end(), path) != p.end();
    }
    std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& c : client.calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    kvlive::ScriptedSocialNetworkClient client;
    kvlive::RecordingPortalCompanions others;
    // Built on the controller of the base fixture, which exists before this member and outlives
    // it. Being declared last, screens is also destroyed before the client and others that it
    // points to.
    kvlive::PortalExtraScreens screens{controller};
};

TEST_F(SocialSessionTest, AStatusJobWithAStoredLoginSkipsTheDialog) {
    client.storedLogin = true;
    // "1" means the permission is already granted, so no "permission" call may show up in the list
    // below.
    client.Answer("facebook.users.hasAppPermission", T("1"));
    client.Answer("facebook.users.setStatus", T("1"));
    controller.setFaceBookStatus("Racing tonight");
    Run();
    // Comparing the whole list checks the order and also that nothing else was called: it begins
    // with "resume" and holds no "login dialog". The 77 in the query comes from client.userId.
    EXPECT_EQ(client.calls,
              (std::vector<std::string>{"resume", "call facebook.fql.query query=select uid,name from user where uid == 77",
                                        "call facebook.users.hasAppPermission ext_perm=status_update",
                                        "call facebook.users.setStatus status=Racing tonight status_includes_verb=true"}));
    EXPECT_EQ(screens.SocialSession().Label(), "Status successfully set");
    EXPECT_FALSE(screens.SocialSession().ViewShown());
    EXPECT_TRUE(Requested("/kvlive/friends/save-facebook-data"));
    EXPECT_TRUE(Requested("/kvlive/account/facebook-login"));
    EXPECT_FALSE(controller.browser_haveActivity());
}

TEST_F(SocialSessionTest, ALoginJobWithAStatusOpensTheLoginPageAndSetsTheStatus) {
    // The page variable holds a quoted script string, hence the inner quotes. The status sent
    // later is the bare text, Hello all.
    server.SetPage("/kvlive/connect/", PortalPageHtml("Connect", {{"strFacebookLoginStatus", "\"Hello all\""}}));
    KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/connect/");
    controller.gotoUrlAddress(false);
    // The page must have finished loading before the login job starts, because the status text
    // comes from that page.
    ASSERT_TRUE(Settle());
    // "0" means not granted, which leads to the one "permission status_update" request checked
    // below. The status is still sent after it.
    client.Answer("facebook.users.hasAppPermission", T("0"));
    // This call succeeds but answers "0", which gives the label "Problem setting status". A failed
    // call is reported differently, as "Error(code) message".
    client.Answer("facebook.users.setStatus", T("0"));
    controller.facebookLogin(true);
    Run();
    // storedLogin is left unset in this test, so the dialog has to open, and only once.
    EXPECT_EQ(Calls("login dialog").size(), 1u);
    EXPECT_EQ(Calls("permission status_update").size(), 1u);
    EXPECT_EQ(Calls("call facebook.users.setStatus"),
              std::vector<std::string>{"call facebook.users.setStatus status=Hello all status_includes_verb=true"});
    EXPECT_TRUE(Requested("/kvlive/account/facebook-login/id/77/name/Ann_Lee"));
    EXPECT_EQ(screens.SocialSession().Label(), "Problem setting status");
    EXPECT_EQ(screens.SocialSession().UserName(), "Ann Lee");
}

TEST_F(SocialSessionTest, FriendsWithAndWithoutPicturesGoToTheFriendSearch) {
    client.storedLogin = true;
    client.Answer("facebook.friends.get", SocialValue::Array({Row({{"uid", T("1")}}), Row({{"uid", T("2")}}),
                                                              Row({{"uid", T("3")}})}));
    // These rows carry no uid. They belong to the ids above by position: 1 is Zed, 2 is amy and 3
    // is the row without a name.
    client.Answer("facebook.users.getinfo",
                  SocialValue::Array({Row({{"name", T("Zed")}, {"pic_square", T("https://pics.test/1.jpg")}}),
                                      Row({{"name", T("amy")}, {"pic_square", SocialValue()}}),
                                      Row({{"pic_square", T("https://pics.test/gone.jpg")}})}));
    // Only the first address has a picture. The address ending in gone.jpg has none, so fetching
    // it fails.
    client.pictures["https://pics.test/1.jpg"] = "jpeg-bytes";
    controller.getFacebookFriends();
    Run();
    // A comma follows each id, the last one included, so three friends give "1,2,3,".
    EXPECT_EQ(Calls("call facebook.users.getinfo"),
              std::vector<std::string>{"call facebook.users.getinfo fields=name,pic_square uids=1,2,3,"});
    const auto& friends = screens.SocialSession().Friends();
    // The size is asserted because the lines below index the list. The empty name sorts first, and
    // a comparison that minded case would put "Zed" ahead of "amy".
    ASSERT_EQ(friends.size(), 3u);
    // sorted by name, case ignored
    EXPECT_EQ(friends[0].name, "");
    EXPECT_EQ(friends[0].uid, "3");
    EXPECT_TRUE(friends[0].noPicture);  // its picture could not be fetched
    EXPECT_EQ(friends[1].name, "amy");
    EXPECT_TRUE(friends[1].noPicture);  // the null marker: no fetch
    EXPECT_EQ(friends[2].name, "Zed");
    EXPECT_FALSE(friends[2].noPicture);
    EXPECT_EQ(friends[2].pictureImage, "jpeg-bytes");
    // Two fetches for three friends: the one that worked for Zed and the one that failed for id 3.
    EXPECT_EQ(Calls("picture").size(), 2u);
    EXPECT_TRUE(Requested("/kvlive/friends/search-friends"));
    EXPECT_FALSE(screens.SocialSession().ViewShown());
}

TEST_F(SocialSessionTest, NoFriendsAsksForTheInfoOfAnEmptyList) {
    client.storedLogin = true;
    client.Answer("facebook.friends.get", SocialValue::Array({}));
    client.Answer("facebook.users.getinfo", SocialValue::Array({}));
    controller.getFacebookFriends();
    Run();
    // The info call is the last one made, so its parameters are at the back. With no ids the uids
    // text is empty, without even a comma, and the call is still made.
    ASSERT_EQ(client.parameters.back().at("uids"), "");
    EXPECT_EQ(Calls("call facebook.users.getinfo").size(), 1u);
    EXPECT_TRUE(screens.SocialSession().Friends().empty());
}

TEST_F(SocialSessionTest, AMissingPermissionIsTriedThreeTimesThenReported) {
    client.storedLogin = true;
    client.Answer("facebook.users.hasAppPermission", T("1"));
    // One scripted failure for each expected try. Code 250 is the one that is repeated, and the
    // third failure ends the job with its code and message in the label.
    for (int i = 0; i < 3; ++i) client.Fail("facebook.users.setStatus", 250, "Permission missing");
    controller.setFaceBookStatus("x");
    Run();
    EXPECT_EQ(Calls("call facebook.users.setStatus").size(), 3u);
    EXPECT_EQ(screens.SocialSession().Label(), "Error(250) Permission missing");
    EXPECT_FALSE(controller.browser_haveActivity());
    // another code is not repeated
    client.Fail("facebook.users.setStatus", 100, "Bad");
    // The second job asks for the permission and the user's name again, so both answers are
    // scripted again.
    client.Answer("facebook.users.hasAppPermission", T("1"));
    client.Answer("facebook.fql.query", SocialValue::Array({Row({{"uid", T("77")}, {"name", T("Ann Lee")}})}));
    controller.setFaceBookStatus("y");
    Run();
    // The call log runs on from the first job: three tries there plus a single one here make four.
    EXPECT_EQ(Calls("call facebook.users.setStatus").size(), 4u);
    EXPECT_EQ(screens.SocialSession().Label(), "Error(100) Bad");
}

TEST_F(SocialSessionTest, ALogoutOpensThePortalsLogoutPage) {
    client.storedLogin = true;
    const size_t pages = controller.PageCount();
    // The same entry point serves both directions: true logs in, false logs out.
    controller.facebookLogin(false);
    Run();
    EXPECT_EQ(Calls("logout").size(), 1u);
    EXPECT_EQ(screens.SocialSession().Label(), "Disconnected");
    EXPECT_TRUE(Requested("/kvlive/account/facebook-logout/after=yes"));
    // the logout posts nothing and the page replaced one
    EXPECT_FALSE(Requested("/kvlive/friends/save-facebook-data"));
    EXPECT_EQ(controller.PageCount(), pages);
    EXPECT_FALSE(screens.SocialSession().LoggedIn());
}

TEST_F(SocialSessionTest, TheFriendsListKeepsOnlyTheIdsTheSearchPageReported) {
    client.storedLogin = true;
    client.Answer("facebook.friends.get", SocialValue::Array({Row({{"uid", T("1")}}), Row({{"uid", T("2")}})}));
    client.Answer("facebook.users.getinfo",
                  SocialValue::Array({Row({{"name", T("Bo")}, {"pic_square", SocialValue()}}),
                                      Row({{"name", T("Cy")}, {"pic_square", SocialValue()}})}));
    // Replaces the plain "ok" page from SetUp. Its variables report one id, "2", so Cy stays in
    // the list and Bo, whose id is 1, drops out.
    server.SetPage("/kvlive/friends/search-friends",
                   PortalPageHtml("found", {{"iIdsNo", "1"}, {"aNotFoundIds", "[\"2\"]"}}));
    controller.getFacebookFriends();
    Run();
    // Has to follow Run, since the list is filtered by what the loaded search page reported.
    controller.viewFacebookFriends();
    // Asserted first because back() on an empty vector is undefined.
    ASSERT_FALSE(others.friendsLists.empty());
    ASSERT_EQ(others.friendsLists.back().size(), 1u);
    EXPECT_EQ(others.friendsLists.back()[0].uid, "2");
    EXPECT_EQ(others.friendsLists.back()[0].name, "Cy");
}

TEST_F(SocialSessionTest, WithoutAClientTheActionsStayOff) {
    screens.SocialSession().SetClient(nullptr);
    controller.getFacebookFriends();
    // Run is not needed here: the checks look at what the call itself did, and no client is set
    // that could answer.
    EXPECT_TRUE(client.calls.empty());
    // the other screens get the job (nothing acts on it)
    EXPECT_EQ(others.socialJobs.size(), 1u);
    EXPECT_FALSE(screens.SocialSession().ViewShown());
}

}  // namespace
}  // namespace portal_test
