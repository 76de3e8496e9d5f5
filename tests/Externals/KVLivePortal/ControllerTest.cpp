// The portal controller against the loopback portal web server with a recording manager: start
// flags, tabs, the page stack, back, pages to remove, transitions, watchdogs, alerts, quit.
#include "Externals/KVLivePortal/ControllerFixture.h"

#include "KVLiveManager/KVLiveMainQueue.h"
#include "KVLivePortal/KVLiveLoginData.h"
#include "KVLivePortal/KVLiveTexts.h"
#include "KVLivePortal/KVLiveViewController.h"
#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

using kvlive::KVLiveViewController;
using portal_test::RecordingManager;
using online_test::PortalPageHtml;
using online_test::PortalWebServer;

namespace {

class ControllerTest : public portal_test::ControllerFixture {};

TEST_F(ControllerTest, NoFlagOpensTheHomeAddressWithTheLoginDataAndHomeActive) {
    Start();
    ASSERT_EQ(server.Targets().size(), 1u);
    EXPECT_EQ(server.Targets()[0], "/kvlive/?data=LOGINEN&enc=2");
    EXPECT_TRUE(controller.isInKVLive());
    EXPECT_TRUE(TabLooksActive(0));
    EXPECT_EQ(manager.starts, 1);
    EXPECT_EQ(manager.loads, 1);
    EXPECT_TRUE(controller.MustUploadTrophies());
    EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "T/kvlive/");
    EXPECT_EQ(controller.ShownPage(), controller.TopPage());
    EXPECT_FALSE(controller.LoadingPictureShown());
    EXPECT_FALSE(controller.Element(kvlive::kElBack).visible());
    EXPECT_FALSE(controller.Element(kvlive::kElBack).enabled);
    EXPECT_TRUE(controller.ConnectionWasOk());
    EXPECT_EQ(controller.DeviceToken(), "token");
    // the logged address hides the login data
    EXPECT_TRUE(prints.Has("/kvlive/?data=***"));
    EXPECT_FALSE(prints.Has("LOGINEN"));
}

TEST_F(ControllerTest, BothStartFlagsRequestTheCreationPageThenTheFriendsTab) {
    Start(0, true, true);
    // the creation page was asked for first; the Friends tab's page replaced it
    std::vector<std::string> targets = server.Targets();
    std::vector<std::string> paths = Paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back(), "/kvlive/friends/");
    EXPECT_EQ(controller.PageCount(), 1u);
    EXPECT_EQ(controller.TopPage()->Url(), server.Base() + "/kvlive/friends/");
    EXPECT_TRUE(TabLooksActive(2));
    EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "T/kvlive/friends/");
    // the first page was started before the tab replaced it, so its address is the creation page's
    EXPECT_TRUE(prints.Has("/kvlive/account/creation/?data=***&enc=2"));
    for (const std::string& t : targets) EXPECT_NE(t, "/kvlive/?data=LOGINEN&enc=2");
}

TEST_F(ControllerTest, FriendsFlagAloneAndTheGermanTabLabel) {
    Start(2, false, true);
    EXPECT_TRUE(TabLooksActive(2));
    EXPECT_EQ(controller.Element(kvlive::kElTabLabel2).text, "Freunde");
    EXPECT_EQ(controller.Element(kvlive::kElTabLabel0).text, "Home");
    EXPECT_EQ(controller.Element(kvlive::kElTabLabel3).text, "Spiele");
    EXPECT_TRUE(prints.Has("/kvlive/friends/add-friends/?data=***&enc=2"));
}

TEST_F(ControllerTest, RetappingTheActiveTabReloadsWithAClearedStackAndKeepsTheLook) {
    Start();
    controller.footerActionMethod(2);
    ASSERT_TRUE(Settle());
    Open("/p1", "P1");
    ASSERT_EQ(controller.PageCount(), 2u);
    size_t before = server.Targets().size();
    controller.footerActionMethod(2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.Targets().size(), before + 1);
    EXPECT_EQ(Paths().back(), "/kvlive/friends/");
    EXPECT_EQ(controller.PageCount(), 1u);
    EXPECT_TRUE(controller.PageTitles().empty());
    EXPECT_TRUE(TabLooksActive(2));
    EXPECT_FALSE(controller.Element(kvlive::kElBack).visible());
    // the Home tab puts the close button back
    controller.footerActionMethod(0);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(TabLooksActive(0));
    EXPECT_TRUE(controller.Element(kvlive::kElClose).visible());
    EXPECT_EQ(server.Targets().back(), "/kvlive/");
    controller.footerActionMethod(7);
    EXPECT_TRUE(TabLooksActive(0));
}

TEST_F(ControllerTest, BackWithOnePageDoesNothing) {
    Start();
    controller.goBack();
    EXPECT_EQ(controller.PageCount(), 1u);
    EXPECT_EQ(controller.ShownPage(), controller.TopPage());
    EXPECT_FALSE(controller.Transition().active);
}

TEST_F(ControllerTest, BackLabelsShowTheTitlesReadWhenTheNextPageOpened) {
    Start();
    Open("/a", "Alpha");
    EXPECT_EQ(controller.Element(kvlive::kElBackLabel).text, "T/kvlive/");
    EXPECT_TRUE(controller.Element(kvlive::kElBack).visible());
    EXPECT_TRUE(controller.Element(kvlive::kElBack).enabled);
    // the page's title changes on the server after it was read: the label keeps the old one
    server.SetPage("/a", PortalPageHtml("Alpha changed"));
    Open("/b", "Beta");
    EXPECT_EQ(controller.PageTitles(), (std::vector<std::string>{"T/kvlive/", "Alpha"}));
    EXPECT_EQ(controller.Element(kvlive::kElBackLabel).text, "Alpha");
    controller.goBack();
    EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "Alpha");
    EXPECT_EQ(controller.Element(kvlive::kElBackLabel).text, "T/kvlive/");
    EXPECT_TRUE(controller.Element(kvlive::kElBack).visible());
    controller.goBack();
    EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "T/kvlive/");
    EXPECT_FALSE(controller.Element(kvlive::kElBack).visible());
    EXPECT_FALSE(controller.Element(kvlive::kElBack).enabled);
    EXPECT_EQ(controller.PageCount(), 1u);
}

TEST_F(ControllerTest, PagesToRemoveTwoThenBackReturnsThreeLevels) {
    Start();
    Open("/a", "A");
    Open("/b", "B");
    controller.setNPagesToRemove(2);
    Open("/c", "C");
    ASSERT_EQ(controller.PageCount(), 2u);
    EXPECT_EQ(controller.Page(0)->Url(), server.Base() + "/kvlive/?data=LOGINEN&enc=2");
    EXPECT_EQ(controller.PageTitles(), (std::vector<std::string>{"T/kvlive/"}));
    EXPECT_EQ(controller.getNPagesToRemove(), 0);
    controller.goBack();
    EXPECT_EQ(controller.PageCount(), 1u);
    EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "T/kvlive/");
    EXPECT_EQ(controller.ShownPage(), controller.Page(0));
}

TEST_F(ControllerTest, ThreePagesAndPagesToRemoveOneSitOnTheFirstPage) {
    Start();
    Open("/a", "A");
    Open("/b", "B");
    ASSERT_EQ(controller.PageCount(), 3u);
    controller.setNPagesToRemove(1);
    Open("/c", "C");
    ASSERT_EQ(controller.PageCount(), 3u);
    EXPECT_EQ(controller.Page(1)->Url(), server.Base() + "/a");
    EXPECT_EQ(controller.Element(kvlive::kElBackLabel).text, "A");
    // from the three-page stack [home, a, b] plus c, the page under c is now a
    controller.setNPagesToRemove(1);
    Open("/d", "D");
    EXPECT_EQ(controller.PageCount(), 3u);
    EXPECT_EQ(controller.Page(1)->Url(), server.Base() + "/a");
}

TEST_F(ControllerTest, TheFirstPageOfAStackUnderThreeHasTheFirstTitle) {
    Start();
    Open("/a", "A");
    controller.setNPagesToRemove(1);
    Open("/b", "B");
    ASSERT_EQ(controller.PageCount(), 2u);
    EXPECT_EQ(controller.Element(kvlive::kElBackLabel).text, "T/kvlive/");
}

TEST_F(ControllerTest, NoTransitionThenTheNextPageSlidesFromTheRight) {
    platform::clock::ManualTimeSource clock(portal_test::NextClockBase());
    platform::clock::ScopedTimeSource scoped(&clock);
    Start();
    controller.setNTransition(0);
    Open("/a", "A");
    EXPECT_FALSE(controller.Transition().active);
    EXPECT_EQ(controller.getNTransition(), 1);
    KVLiveViewController::SetPendingAddress(server.Base() + "/kvlive/info/");
    controller.gotoUrlAddress(false);
    controller.Update();  // the start of the load
    ASSERT_TRUE(controller.Transition().active);
    EXPECT_EQ(controller.Transition().direction, 1);
    EXPECT_FALSE(controller.Transition().easeInOut);
    EXPECT_TRUE(controller.LoadingPictureShown());
    EXPECT_EQ(controller.ShownPage(), nullptr);
    ASSERT_TRUE(Settle());
    clock.advanceMs(300);
    controller.Update();
    EXPECT_FALSE(controller.Transition().active);
    // back slides from the left, eased
    controller.goBack();
    EXPECT_TRUE(controller.Transition().active);
    EXPECT_EQ(controller.Transition().direction, 2);
    EXPECT_TRUE(controller.Transition().easeInOut);
}

TEST(PortalTransitionTable, SampledAtTheStartTheMiddleAndTheEnd) {
    struct Case {
        int direction;
        bool eased;
        uint64_t at;
        int dx, dy;
    } cases[] = {
        {1, false, 0, 1000, 0},   {1, false, 150, 500, 0}, {1, false, 300, 0, 0},   {2, false, 0, -1000, 0},
        {2, false, 150, -500, 0}, {2, false, 300, 0, 0},   {3, false, 0, 0, -600},  {3, false, 150, 0, -300},
        {3, false, 300, 0, 0},    {4, false, 0, 0, 600},   {4, false, 150, 0, 300}, {4, false, 300, 0, 0},
        {1, true, 0, 1000, 0},    {1, true, 150, 500, 0},  {1, true, 300, 0, 0},    {2, true, 0, -1000, 0},
        {2, true, 150, -500, 0},  {2, true, 300, 0, 0},    {3, true, 0, 0, -600},   {3, true, 150, 0, -300},
        {3, true, 300, 0, 0},     {4, true, 0, 0, 600},    {4, true, 150, 0, 300},  {4, true, 300, 0, 0},
        {0, false, 100, 0, 0},
    };
    for (const Case& c : cases) {
        kvlive::PortalTransition t;
        t.active = true;
        t.direction = c.direction;
        t.easeInOut = c.eased;
        t.startMs = 5000;
        int dx = 0, dy = 0;
        t.IncomingOffset(5000 + c.at, 1000, 600, dx, dy);
        EXPECT_EQ(dx, c.dx) << c.direction << " " << c.eased << " " << c.at;
        EXPECT_EQ(dy, c.dy) << c.direction << " " << c.eased << " " << c.at;
    }
    // the easing differs from the straight line away from the middle: slow start, fast middle
    kvlive::PortalTransition linear{true, 1, false, 0}, eased{true, 1, true, 0};
    EXPECT_DOUBLE_EQ(linear.Progress(75), 0.25);
    EXPECT_LT(eased.Progress(75), 0.2);
    EXPECT_GT(eased.Progress(225), 0.8);
}

// A first page that is known to fail (nothing listens there) closes the portal with the
// no-connection alert at once; the watchdog has nothing left to say.
TEST_F(ControllerTest, AKnownFailureOfTheFirstPageClosesThePortalAtOnce) {
    platform::clock::ManualTimeSource clock(portal_test::NextClockBase());
    platform::clock::ScopedTimeSource scoped(&clock);
    controller.SetBaseAddress("https://127.0.0.1:1");  // nothing listens there
    controller.startKVLIVE(4, nullptr, nullptr, "", 3, false, false);
    ASSERT_TRUE(online_test::WaitUntil(
        [&] {
            controller.Update();
            return !controller.isInKVLive();
        },
        10000));
    EXPECT_FALSE(controller.ConnectionWasOk());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, kvlive::PortalTextIn(kvlive::kTextNoConnection, 4));
    EXPECT_EQ(alerts[0].button, "Acep.");
    EXPECT_EQ(manager.stops, 1);
    clock.advanceMs(60000);
    controller.Update();
    EXPECT_EQ(alerts.size(), 1u);
}

// A first page that never answers (a server that takes the connection and says nothing) is
// given up by the start watchdog after 25 s, with the no-connection alert.
TEST_F(ControllerTest, StartWatchdogClosesThePortalWithTheNoConnectionAlert) {
    platform::clock::ManualTimeSource clock(portal_test::NextClockBase());
    platform::clock::ScopedTimeSource scoped(&clock);
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);
    controller.SetBaseAddress("https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    controller.startKVLIVE(4, nullptr, nullptr, "", 3, false, false);
    for (int i = 0; i < 20; ++i) {
        controller.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(controller.ConnectionWasOk());
    clock.advanceMs(24999);
    controller.Update();
    EXPECT_TRUE(controller.isInKVLive());
    EXPECT_TRUE(alerts.empty());
    clock.advanceMs(1);
    controller.Update();
    ::close(silent);
    EXPECT_FALSE(controller.isInKVLive());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, kvlive::PortalTextIn(kvlive::kTextNoConnection, 4));
    EXPECT_EQ(alerts[0].button, "Acep.");
    EXPECT_EQ(manager.stops, 1);
    EXPECT_EQ(controller.PageCount(), 0u);
    EXPECT_TRUE(prints.Has("alert: No hay ninguna"));
    // stopped: no second alert
    clock.advanceMs(60000);
    controller.Update();
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(ControllerTest, AWatchdogAfterALoadedPageStaysQuiet) {
    platform::clock::ManualTimeSource clock(portal_test::NextClockBase());
    platform::clock::ScopedTimeSource scoped(&clock);
    Start();
    clock.advanceMs(25000);
    controller.Update();
    EXPECT_TRUE(controller.isInKVLive());
    EXPECT_TRUE(alerts.empty());
    // the per-request watchdog: a form the page sends that gets no answer gives an alert, the
    // portal stays
    server.SetPage("/kvlive/slow", PortalPageHtml("Slow"));
    ASSERT_TRUE(controller.ShouldStartLoad(*controller.TopPage(), server.Base() + "/kvlive/slow",
                                           kvlive::NavigationType::kFormSubmitted));
    clock.advanceMs(25000);
    controller.Update();
    EXPECT_TRUE(controller.isInKVLive());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].button, "OK");
    EXPECT_TRUE(controller.IsStillConnected());
}

TEST_F(ControllerTest, AQuitRightAfterAQuit) {
    Start();
    controller.quitKVLIVE();
    EXPECT_FALSE(controller.isInKVLive());
    EXPECT_EQ(controller.PageCount(), 0u);
    EXPECT_FALSE(controller.Element(kvlive::kElHeader).present);
    EXPECT_EQ(manager.stops, 1);
    EXPECT_TRUE(prints.Has("1 \n"));
    controller.quitKVLIVE();
    EXPECT_FALSE(controller.isInKVLive());
    EXPECT_EQ(manager.stops, 2);
    EXPECT_EQ(controller.PageCount(), 0u);
    // a closed portal ignores taps
    controller.footerActionMethod(1);
    controller.goBack();
    EXPECT_EQ(controller.PageCount(), 0u);
}

TEST_F(ControllerTest, AlertsAndReloadsQueuedFromAnotherThreadRunOnTheMainThread) {
    Start();
    size_t before = server.Targets().size();
    std::thread other([] {
        kvlive::startAlert("Download done");
        kvlive::reloadPage();
    });
    other.join();
    EXPECT_TRUE(alerts.empty());
    ASSERT_TRUE(Settle());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Download done");
    EXPECT_EQ(alerts[0].button, "OK");
    EXPECT_EQ(server.Targets().size(), before + 1);
    EXPECT_EQ(server.Targets().back(), server.Targets().front());
}

TEST_F(ControllerTest, RememberedLoginAndTheManagerForwarders) {
    manager.haveProfile = true;
    manager.profileUser = "racer";
    manager.profilePassword = "";
    Start();
    EXPECT_EQ(controller.UserName(), "racer");
    EXPECT_FALSE(controller.Autologin());
    controller.quitKVLIVE();
    manager.profilePassword = "pw";
    Start();
    EXPECT_TRUE(controller.Autologin());
    EXPECT_EQ(controller.Password(), "pw");
    EXPECT_TRUE(controller.SaveUserInfo(true, "a", "b"));
    EXPECT_EQ(manager.saved, (std::vector<std::string>{"1:a:b"}));
    EXPECT_TRUE(controller.NotifyTrophy(5));
    controller.uploadSaveFile("save1.dat");
    controller.downloadSaveFile("save2.dat");
    EXPECT_EQ(manager.trophies, (std::vector<int32_t>{5}));
    EXPECT_EQ(manager.uploads, (std::vector<std::string>{"save1.dat"}));
    EXPECT_EQ(manager.downloads, (std::vector<std::string>{"save2.dat"}));
    EXPECT_EQ(manager.starts, 2);
}

TEST_F(ControllerTest, ThePageButtonFollowsSButtonInAnyCaseAndHeaderLinks) {
    Start();
    server.SetPage("/e", PortalPageHtml("E", {{"sButton", "\"EDIT-ACCOUNT\""}}));
    KVLiveViewController::SetPendingAddress(server.Base() + "/e");
    controller.gotoUrlAddress(false);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(controller.Element(kvlive::kElEdit).visible());
    EXPECT_TRUE(controller.Element(kvlive::kElEditLabel).visible());
    EXPECT_FALSE(controller.Element(kvlive::kElClose).visible());
    controller.openLink(kvlive::kElEdit);
    EXPECT_FALSE(controller.Element(kvlive::kElEdit).present);
    EXPECT_EQ(controller.getNTransition(), 3);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Paths().back(), "/kvlive/account/edit/");
    // back reveals the page and its button again
    controller.goBack();
    EXPECT_TRUE(controller.Element(kvlive::kElEdit).visible());
    size_t before = server.Targets().size();
    controller.openLink(kvlive::kElTitle);
    EXPECT_EQ(server.Targets().size(), before);
}

TEST_F(ControllerTest, TheTickerIsEndedByANewPageAndBackOnlyDismissesIt) {
    Start();
    Open("/a", "A");
    bool showing = true;
    int ended = 0, dismissed = 0;
    // Ending the message stops the ticker showing it, as the ticker does.
    controller.SetTickerHooks({[&] { return showing; },
                               [&] {
                                   ++ended;
                                   showing = false;
                               },
                               [&] { ++dismissed; }});
    controller.goBack();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(controller.PageCount(), 2u);
    Open("/b", "B");
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(showing);
    controller.goBack();
    EXPECT_EQ(controller.PageCount(), 2u);
    controller.SetTickerHooks({});
}

TEST_F(ControllerTest, ATappedLinkOpensANewPageOnTheStack) {
    server.SetPage("/kvlive/", PortalPageHtml("Home", {}, {{"/kvlive/info/", "Info"}}));
    Start();
    ASSERT_TRUE(controller.TopPage()->TapLink(0) == false);  // the controller opened it itself
    ASSERT_TRUE(Settle());
    ASSERT_EQ(controller.PageCount(), 2u);
    EXPECT_EQ(controller.TopPage()->Url(), server.Base() + "/kvlive/info/");
    EXPECT_EQ(controller.Element(kvlive::kElBackLabel).text, "Home");
    EXPECT_TRUE(controller.Element(kvlive::kElBack).visible());
    controller.goBack();
    EXPECT_EQ(controller.PageCount(), 1u);
}

TEST_F(ControllerTest, APageOffThePortalHostLoadsButItsPageVariablesAreNotRead) {
    Start();
    size_t before = server.Targets().size();
    server.SetPage("/kvlive/other/", PortalPageHtml("Other", {{"sButton", "\"login\""}, {"iInboxMessages", "4"}}));
    KVLiveViewController::SetPendingAddress("https://localhost:" + std::to_string(server.Port()) + "/kvlive/other/");
    controller.gotoUrlAddress(false);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.Targets().size(), before + 1);
    EXPECT_EQ(controller.Element(kvlive::kElTitle).text, "Other");
    EXPECT_FALSE(controller.Element(kvlive::kElClose).present);
    EXPECT_EQ(controller.Element(kvlive::kElInboxBadge).text, "0");
}

class PortalImages : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        root = std::filesystem::temp_directory_path() / ("kvliveportal_" + std::to_string(seed()));
        std::filesystem::create_directories(root / "data" / "KVLIVE_RES_IPAD");
        std::filesystem::create_directories(root / "documents");
        platform::device::setBundlePath((root / "data").string());
        platform::device::setDocumentsPath((root / "documents").string());
        kvlive::InitPaths();
    }
    void TearDown() override {
        platform::device::setBundlePath("");
        platform::device::setDocumentsPath("");
        kvlive::InitPaths();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
};

TEST_F(PortalImages, ResourceFolderFirstThenDocumentsAndNothingElse) {
    std::ofstream(root / "data" / "KVLIVE_RES_IPAD" / "home.png", std::ios::binary) << "RES";
    std::ofstream(root / "documents" / "home.png", std::ios::binary) << "DOC";
    std::ofstream(root / "documents" / "avatar.png", std::ios::binary) << "AV";
    std::ofstream(root / "data" / "secret.png", std::ios::binary) << "NO";
    struct Case {
        const char* name;
        const char* bytes;  // null: no image
    } cases[] = {
        {"home.png", "RES"},   {"avatar.png", "AV"}, {"missing.png", nullptr},
        {"../secret.png", nullptr}, {"", nullptr},    {"a\\..\\b.png", nullptr},
    };
    for (const Case& c : cases) {
        auto image = KVLiveViewController::loadImageFromRes(c.name);
        if (!c.bytes) {
            EXPECT_FALSE(image.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(image.has_value()) << c.name;
        EXPECT_EQ(std::string(image->begin(), image->end()), c.bytes) << c.name;
    }
    std::string longName(600, 'x');
    EXPECT_FALSE(KVLiveViewController::loadImageFromRes(longName + ".png").has_value());
}

TEST_F(PortalImages, TheBaseAddressIsAProjectKeyOfTheConfiguration) {
    KVLiveViewController& c = KVLiveViewController::sharedSingleton();
    std::string saved = c.BaseAddress();
    EXPECT_FALSE(c.ReadBaseAddressFromConfig());
    std::ofstream(root / "data" / "KVLIVE_RES_IPAD" / "oconf.bar", std::ios::binary)
        << "QZN: 7\nPortalURL: http://plain.test\n";
    EXPECT_FALSE(c.ReadBaseAddressFromConfig());
    std::ofstream(root / "data" / "KVLIVE_RES_IPAD" / "oconf.bar", std::ios::binary)
        << "QZN: 7\r\nPortalURL:  https://portal.test:8443/\r\n";
    EXPECT_TRUE(c.ReadBaseAddressFromConfig());
    EXPECT_EQ(c.BaseAddress(), "https://portal.test:8443");
    c.SetBaseAddress(saved);
}

TEST_F(PortalImages, TheLoginKeyIsAPortalSettingOfTheConfiguration) {
    KVLiveViewController& c = KVLiveViewController::sharedSingleton();
    std::string saved = c.BaseAddress();
    RecordingManager manager;
    c.SetManagerLink(&manager);
    auto keyOf = [&](const std::string& config) -> std::string {
        std::ofstream(root / "data" / "KVLIVE_RES_IPAD" / "oconf.bar", std::ios::binary) << config;
        c.SetLoginKey("");
        if (!c.ReadBaseAddressFromConfig()) return "(no base)";
        std::string address = c.FillPortalLoginData(c.BaseAddress() + "/kvlive/?data=DATA_DATA&enc=2");
        std::string value = address.substr(address.find("data=") + 5);
        value = value.substr(0, value.find('&'));
        std::string decoded;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '%' && i + 2 < value.size()) {
                decoded.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                decoded.push_back(value[i]);
            }
        }
        auto cipher = kvlive::DecodeBase64(decoded);
        if (!cipher) return "(no data)";
        for (const char* key : {kvlive::kDefaultPortalLoginKey, "Other8byte"})
            if (auto plain = kvlive::DecryptDesEcb(key, *cipher))
                if (std::string(plain->begin(), plain->end()).rfind("from=TEST", 0) == 0) return key;
        return "(unknown key)";
    };
    EXPECT_EQ(keyOf("PortalURL: https://portal.test\n"), kvlive::kDefaultPortalLoginKey);
    EXPECT_EQ(keyOf("PortalKey: Other8byte\nPortalURL: https://portal.test\n"), "Other8byte");
    // A key the cipher cannot use is refused; the default stays.
    EXPECT_EQ(keyOf("PortalKey: short\nPortalURL: https://portal.test\n"), kvlive::kDefaultPortalLoginKey);
    c.SetLoginKey("");
    c.SetManagerLink(nullptr);
    c.SetBaseAddress(saved);
}

TEST(PortalLayouts, BothTablesAndTheirScaling) {
    using kvlive::PageFrame;
    struct Case {
        kvlive::PortalElement element;
        PageFrame tablet, phone;
    } cases[] = {
        {kvlive::kElHeader, {0, 0, 1024, 44}, {0, 0, 320, 44}},
        {kvlive::kElFooter, {0, 706, 1024, 62}, {0, 418, 320, 62}},
        {kvlive::kElPage, {0, 44, 1024, 662}, {0, 44, 320, 374}},
        {kvlive::kElTitle, {322, 7, 380, 30}, {70, 7, 180, 30}},
        {kvlive::kElClose, {949, 2, 70, 35}, {255, 2, 70, 35}},
        {kvlive::kElTab0, {97, 709, 62, 56}, {15, 421, 62, 56}},
        {kvlive::kElTab3, {865, 709, 62, 56}, {243, 421, 62, 56}},
        {kvlive::kElTabLabel1, {353, 750, 62, 15}, {91, 462, 62, 15}},
        {kvlive::kElSpinner, {494, 357, 36, 36}, {142, 192, 36, 36}},
    };
    auto same = [](const PageFrame& a, const PageFrame& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(same(kvlive::PortalFrame(c.element, kvlive::PortalLayoutKind::kTablet, 1024, 768), c.tablet))
            << c.element;
        EXPECT_TRUE(same(kvlive::PortalFrame(c.element, kvlive::PortalLayoutKind::kPhone, 320, 480), c.phone))
            << c.element;
    }
    // every row is in its place and lies inside its layout
    const kvlive::PortalLayoutRow* table = kvlive::PortalLayoutTable();
    for (int e = 0; e < kvlive::kElementCount; ++e) {
        EXPECT_EQ(table[e].element, e);
        EXPECT_LE(table[e].tablet.x + table[e].tablet.width, 1024) << table[e].name;
        EXPECT_LE(table[e].tablet.y + table[e].tablet.height, 768) << table[e].name;
        EXPECT_LE(table[e].phone.x + table[e].phone.width, 325) << table[e].name;
        EXPECT_LE(table[e].phone.y + table[e].phone.height, 480) << table[e].name;
    }
    EXPECT_EQ(kvlive::PortalLayoutFor(480, 320), kvlive::PortalLayoutKind::kTablet);
    EXPECT_EQ(kvlive::PortalLayoutFor(320, 480), kvlive::PortalLayoutKind::kPhone);
    EXPECT_EQ(kvlive::PortalLayoutFor(600, 600), kvlive::PortalLayoutKind::kTablet);
    // scaled to a 512 x 384 window: half of every tablet frame
    EXPECT_TRUE(same(kvlive::PortalFrame(kvlive::kElFooter, kvlive::PortalLayoutKind::kTablet, 512, 384),
                     PageFrame{0, 353, 512, 31}));
    EXPECT_TRUE(same(kvlive::PortalFrame(kvlive::kElPage, kvlive::PortalLayoutKind::kPhone, 640, 960),
                     PageFrame{0, 88, 640, 748}));
}

}  // namespace
