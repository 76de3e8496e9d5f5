/*
 * Checks the game application from launch to termination, inside one test process. The
 * LifecycleTest tests work on an application that the fixture builds directly, and drive it
 * through its update, event, pump and termination calls. The HeadlessRun tests hand a command line
 * to app::runLauncher and judge the run by its status, the PNG frames it wrote and the globals it
 * left. The remaining tests call the script parser, the store address checks and the launch path
 * checks directly. The game application, the active flag, the termination request, the hooks and
 * the signal handlers are shared by the whole process, so tests that change them put them back
 * before the next one begins.
 */
#include "app/AppDelegate.h"
#include "core/Game.h"
#include "app/GameApp.h"
#include "app/Launcher.h"
#include "app/MainLoop.h"
#include "services/push/KVAppleMain.h"
#include "core/MemoryWarning.h"
#include "app/Alerts.h"
#include "app/PushNotifications.h"
#include "menus/GS_MenuMain.h"
#include "menus/RaceResultPages.h"
#include "net/QuellariumManager.h"
#include "profile/Profile.h"
#include "sound/SoundManager.h"

#include "game/core/FramePng.h"
#include "game/core/HeadlessGame.h"

#include "IDevice.h"
#include "support/HelperProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace lifecycle_test {

using qxtest::readPngRgb;

namespace {

// Gives each test a launched application with a 64 by 48 screen and takes it down again. The order
// is mirrored: m_headless is prepared before anything else and released after the game application
// is gone.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_headless.Prepare();
        app::OnLaunch();
        // A termination request is global, so one left by an earlier test would still stand here
        // and could end a pump before its first update.
        app::ClearTerminationRequest();
        CreateGameApp("1.2", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
        // A fatal failure in SetUp makes gtest skip the test body, so the bodies can use
        // GetGameApp() without a null check. TearDown still runs in that case.
        ASSERT_NE(GetGameApp(), nullptr);
    }
    void TearDown() override {
        // This also runs after the SIGTERM test, where OnTerminate has already left no game
        // application, so it has to accept being called with nothing to destroy.
        DestroyGameApp();
        app::ClearTerminationRequest();
        // Tests that resign, deactivate or terminate can leave the flag false; the next test
        // expects to start from an active application.
        SetAppActive(true);
        m_headless.Release();
    }
    HeadlessGame m_headless;
};

} // namespace

TEST_F(LifecycleTest, CreateGameAppBuildsGameAndKeepsVersions) {
    EXPECT_NE(Game::GetInstance(), nullptr);
    EXPECT_EQ(GetEngineDevice(), Game::GetInstance()->m_pDevice);
    // The game application is the device's event receiver, which is why other tests can feed
    // engine events straight into its OnEvent.
    EXPECT_EQ(GetEngineDevice()->getEventReceiver(), GetGameApp());
    EXPECT_STREQ(GetGameApp()->GetVersion(), "1.2");
    EXPECT_EQ(sScreenWidth, 64);
    EXPECT_TRUE(GetGameApp()->m_bStatusBarHidden);
}

TEST_F(LifecycleTest, SecondCreateReplacesTheFirst) {
    GameApp* first = GetGameApp();
    Game* firstGame = Game::GetInstance();
    (void)firstGame;
    CreateGameApp(nullptr, (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
    ASSERT_NE(GetGameApp(), nullptr);
    EXPECT_NE(Game::GetInstance(), nullptr);
    (void)first;
    // The version shows which application is current: the fixture's "1.2" has gone, and the null
    // version passed to the second call reads back as an empty string, not as null.
    EXPECT_STREQ(GetGameApp()->GetVersion(), "");
}

// Runs the same check for two ways of pausing: either must move a freshly restarted registration
// from Init to End and detach its observer.
TEST_F(LifecycleTest, PausingAbandonsTheRegistration) {
    KVAppleMain* machine = Game::GetInstance()->m_pAppleMain;
    ASSERT_NE(machine, nullptr);
    // The pause call and the engine's pause key (56) alike.
    const std::function<void()> pauses[] = {
        [] { GetGameApp()->Pause(); },
        [] {
            // The event is zero-initialised, so only the type, the key and the pressed flag carry
            // meaning. The cast turns the plain number 56 into whatever enum type the engine's key
            // field has.
            zorvik::SEvent event{};
            event.EventType = zorvik::EET_KEY_INPUT_EVENT;
            event.KeyInput.Key = static_cast<decltype(event.KeyInput.Key)>(56);
            event.KeyInput.PressedDown = true;
            GetGameApp()->OnEvent(event);
        },
    };
    for (const auto& pause : pauses) {
        // The previous round left the game paused and the machine in End. Resuming and restarting
        // first makes each way of pausing prove its own effect instead of finding the work already
        // done.
        GetGameApp()->Resume();
        machine->Restart();
        ASSERT_EQ(machine->GetState(), KVAppleMain::Init);
        pause();
        EXPECT_TRUE(GetGameApp()->IsPaused());
        EXPECT_EQ(machine->GetState(), KVAppleMain::End);
        EXPECT_FALSE(machine->HasObserver());
    }
    GetGameApp()->Resume();
}

TEST_F(LifecycleTest, ANetworkAtLaunchStepsTheRegistrationOnceAFrame) {
    KVAppleMain* machine = Game::GetInstance()->m_pAppleMain;
    ASSERT_NE(machine, nullptr);
    // The flag is a global that outlives the fixture, so its old value is put back at the end. The
    // checks after the restart are EXPECTs, which do not leave the test early, so the restoring
    // assignment is reached even when one fails.
    const bool saved = g_bNetworkAtStart;
    g_bNetworkAtStart = true;
    machine->Restart();
    // No configuration is known and none can be asked for here: the run ends in two frames.
    Game::GetInstance()->Update(16);
    // One Update moves the machine by one step: the first call gets it to Finish and only the
    // second to End. A machine that ran through in a single frame would fail here.
    EXPECT_EQ(machine->GetState(), KVAppleMain::Finish);
    Game::GetInstance()->Update(16);
    EXPECT_EQ(machine->GetState(), KVAppleMain::End);
    EXPECT_FALSE(machine->HasComponents());
    g_bNetworkAtStart = saved;
}

// Follows both halves of a focus change: the active flag and the paused state move together
// through the app:: calls, whereas SetAppActive, used on its own elsewhere, is meant to touch the
// flag alone.
TEST_F(LifecycleTest, FocusLossPausesAndFocusGainResumes) {
    app::OnResignActive();
    EXPECT_FALSE(IsAppActive());
    EXPECT_TRUE(GetGameApp()->IsPaused());
    app::OnBecomeActive();
    EXPECT_TRUE(IsAppActive());
    EXPECT_FALSE(GetGameApp()->IsPaused());
}

TEST_F(LifecycleTest, InactiveTicksUpdateTheGameWithoutDrawing) {
    MainLoop view;
    int presents = 0, draws = 0;
    // Counters stand in for the real present service and the application's draw step, so the test
    // can tell whether the pump reached each of them without looking at a picture.
    view.Services().present = [&] { ++presents; };
    GetGameApp()->Steps().draw = [&] { ++draws; };
    view.SetState(5);
    app::OnResignActive();
    app::OnBecomeActive(); // resumed, but the application stays inactive below
    // Only the flag is changed here. Calling OnResignActive instead would also pause the game, and
    // the pump would then be tested on a paused game, not on a running one that is merely
    // inactive.
    SetAppActive(false);
    view.EventPump();
    // One pump reaches the application's draw step once, yet nothing is presented, and the view
    // counts no running steps.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(presents, 0);
    EXPECT_EQ(view.GetRunningSteps(), 0);
}

TEST_F(LifecycleTest, SigtermEndsThePumpAndTerminatesInOrder) {
    // The handlers must be in place before the pump starts: with the default action the raised
    // SIGTERM would kill the whole test process.
    app::InstallTerminationHandlers();
    MainLoop view;
    view.SetState(5);
    view.SetPumpFlag(true);
    int updates = 0;
    view.Services().updateApp = [&] {
        ++updates;
        // std::raise returns only after the handler has run, so the request is already set when
        // this update ends. The count of one update below therefore shows that the pump stops
        // right after it.
        std::raise(SIGTERM);
    };
    view.EventPump();
    EXPECT_TRUE(app::IsTerminationRequested());
    EXPECT_EQ(updates, 1);
    // OnTerminate reports 0 and takes down both the application and the game, so every pointer
    // fetched from them earlier is dead from here on.
    EXPECT_EQ(app::OnTerminate(), 0);
    EXPECT_EQ(GetGameApp(), nullptr);
    EXPECT_EQ(Game::GetInstance(), nullptr);
    EXPECT_FALSE(IsAppActive());
    // Signal handlers belong to the process, not to the fixture. The defaults come back here so
    // that later tests, and a Ctrl-C during them, are not caught by these handlers.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

// A script that sends the game to the background goes on playing there: its later events still
// arrive, and a run left in the background by the last of them ends instead of waiting for ever.
TEST_F(LifecycleTest, AMemoryWarningResetsTheDriverCachesAtTheNextUpdate) {
    Game* game = Game::GetInstance();
    // -1 stands for no reset pending. Each warning adds one, so two of them take the field from -1
    // through 0 to 1, and the next Update turns whatever has gathered into one reset and goes back
    // to -1.
    EXPECT_EQ(game->m_nPendingDriverReset, -1);
    // The reset count runs on across tests in the process, so only its growth is compared.
    const int32_t before = GetDriverCacheResetCount();
    OnMemoryWarning();
    OnMemoryWarning();
    EXPECT_EQ(game->m_nPendingDriverReset, 1) << "each warning counts";
    game->Update(16);
    EXPECT_EQ(GetDriverCacheResetCount(), before + 1) << "one reset for the warnings since the last update";
    EXPECT_EQ(game->m_nPendingDriverReset, -1);
    game->Update(16);
    // A further update without a new warning must leave the count alone; otherwise the caches
    // would be dropped on every frame after the first warning.
    EXPECT_EQ(GetDriverCacheResetCount(), before + 1);
}

TEST_F(LifecycleTest, AGiftReadFromTheOnlineMessagesIsCreditedToThePlayer) {
    // The application's set-up installs the online messages' gift hook.
    ASSERT_TRUE(GetQuellariumHooks().refundGift);
    Profile* profile = GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    // The balances are taken before the gifts, so the checks hold whatever the profile starts
    // with.
    const int32_t money = profile->m_money;
    const int32_t stars = profile->m_extraStars;
    // Both spellings used here are accepted, "cash" in lower case and "Stars" with a capital, and
    // the message may be null. The amount is added to the old balance: 500 more money, 3 more
    // stars.
    GetQuellariumHooks().refundGift("cash", 500, "Welcome back");
    GetQuellariumHooks().refundGift("Stars", 3, nullptr);
    GetQuellariumHooks().refundGift("hats", 9, nullptr); // no such gift: nothing credited
    EXPECT_EQ(profile->m_money, money + 500);
    EXPECT_EQ(profile->m_extraStars, stars + 3);
    Game* game = Game::GetInstance();
    // Two gifts are kept for the player, not three: the unknown kind is dropped altogether instead
    // of being stored with no credit. The first gift's text survives the two later calls that
    // bring none.
    EXPECT_EQ(game->m_gifts.size(), 2u);
    EXPECT_NE(game->m_giftMessage.find("Welcome back"), std::string::npos);
}

TEST_F(LifecycleTest, ThePortalStopsTheMusicAndTheMenuMusicComesBackWhenItCloses) {
    SoundManager* sound = SoundManager::FindInstance();
    ASSERT_NE(sound, nullptr);
    MainLoop view;
    bool open = false;
    ViewServices& s = view.Services();
    // A fake portal whose whole state is the flag open. The view asks portalIsOpen through it, so
    // the test can close the portal simply by clearing the flag between two draws.
    s.portalLanguage = [] { return 0; };
    s.portalOpen = [&](int) { open = true; };
    s.portalIsOpen = [&] { return open; };
    s.portalQuit = [&] { open = false; };
    s.portalStep = [] { return true; };
    view.SetState(5);
    // Some music has to be playing first, or the -1 expected below would prove nothing about the
    // portal.
    sound->PlayMusic(3);
    RequestSocialPortal();
    // The request alone changes nothing visible here; it is this draw that takes the view from
    // state 5 to 7 and silences the music.
    view.DrawView();
    EXPECT_EQ(view.GetState(), 7);
    EXPECT_EQ(sound->GetCurrentMusic(), -1);
    view.DrawView();
    EXPECT_EQ(sound->GetCurrentMusic(), -1) << "no music while the portal is open";
    open = false;
    // The view notices the closed portal on its next draw and returns to state 5. The music that
    // starts is 602, not the 3 that played before, so the old track is not resumed.
    view.DrawView();
    EXPECT_EQ(view.GetState(), 5);
    EXPECT_EQ(sound->GetCurrentMusic(), 602);
}

// Uses plain TEST instead of the fixture because runLauncher makes and destroys its own game
// application. The warning comes at frame 3 of an 8 frame run, which leaves frames after it in
// which an update can carry out the reset.
TEST(HeadlessRun, AMemoryLineOfTheScriptResetsTheDriverCaches) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::TempDir tmp;
    const std::string script = tmp.file("memory.txt");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the launcher reads it.
    std::ofstream(script) << "3 memory\n";
    std::vector<std::string> args = {"quorvex", "--headless", "--frames", "8", "--data-dir",
                                     qxtest::binaryDir() + "/content", "--frame-dir", tmp.file("frames"),
                                     "--screensize", "64x48", "--documents-dir", tmp.file("docs"), "--script", script};
    // argv holds pointers into the strings of args. args must therefore stay alive and unchanged
    // until runLauncher returns; adding an argument after this loop could move the strings and
    // leave the pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const int32_t before = GetDriverCacheResetCount();
    EXPECT_EQ(app::runLauncher(static_cast<int>(argv.size()), argv.data()), 0);
    EXPECT_EQ(GetDriverCacheResetCount(), before + 1);
    // Clears what a launcher run may leave in the process, the termination request and the two
    // signal handlers, so the next test starts as if none had taken place.
    app::ClearTerminationRequest();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    headless.Release();
}

TEST(InputScript, TypedTextAndMemoryWarningLines) {
    std::vector<app::ScriptedEvent> events;
    std::string error;
    // The two escaped bytes are one accented letter in UTF-8, which shows that typed text passes
    // through byte for byte. Blanks inside the text are kept and only the one after the letter is
    // cut.
    ASSERT_TRUE(app::parseInputScript("2 type Player one \xC3\xA9 \n4 memory\n", events, error)) << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event.kind, platform::input::EventKind::Text);
    EXPECT_EQ(events[0].event.text, "Player one \xC3\xA9") << "the rest of the line, blanks at its end dropped";
    EXPECT_EQ(events[1].action, app::ScriptedEvent::Action::MemoryWarning);
    // Text that is empty once its blanks are cut is refused like missing text, and memory takes no
    // argument at all.
    for (const char* bad : {"1 type\n", "1 type   \n", "1 memory now\n"}) {
        events.clear();
        EXPECT_FALSE(app::parseInputScript(bad, events, error)) << bad;
    }
}

TEST_F(LifecycleTest, TheRatePromptsYesAndTheUpdateNoticeOpenTheStorePagesInTheBrowser) {
    std::vector<std::string> opened;
    // Replaces the real browser call with a recorder. The lambda refers to the local vector, so
    // the hook must be replaced or reset before the vector goes out of scope.
    push::GetHooks().openAddress = [&](const std::string& a) {
        opened.push_back(a);
        return true;
    };
    app::SetAlertMode(app::AlertMode::Scripted);
    // The history is global too; emptying it lets the test count alerts from zero.
    app::ClearAlerts();
    // The first address is the review page, the second the product page. Leaving the second empty
    // sets up the case further down where there is nothing to open.
    SetStorePageAddresses("https://store.example/review?id=1", "");
    // The rate prompt's yes reaches the review page through the hook the set-up installs.
    AnswerRatePrompt(0);
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/review?id=1"});
    EXPECT_TRUE(app::AlertHistory().empty());
    // No product page set: the game's alert says so and nothing is opened.
    ASSERT_NE(GetMenuMainHooks().openStoreProductPage, nullptr);
    GetMenuMainHooks().openStoreProductPage();
    EXPECT_EQ(opened.size(), 1u);
    // This one is fatal because the next check indexes the first alert, which would be out of
    // bounds in an empty history.
    ASSERT_EQ(app::AlertHistory().size(), 1u);
    EXPECT_EQ(app::AlertHistory()[0].message, kStorePageNotAvailableText);
    // A browser that fails is the same to the player.
    push::GetHooks().openAddress = [](const std::string&) { return false; };
    // The review address is still set and openable, so the second alert can come only from the
    // hook returning false.
    OpenStoreReviewPage();
    EXPECT_EQ(app::AlertHistory().size(), 2u);
    SetStorePageAddresses("", "");
    push::ResetHooks();
    app::ClearAlerts();
    app::SetAlertMode(app::AlertMode::Headless);
}

TEST(StorePages, OnlyHttpsAddressesWithAHostAndNoBlanksAreOpened) {
    const struct {
        const char* address;
        bool ok;
    } cases[] = {
        {"https://apps.example.org/app/id123?mt=8", true},
        {"https://h", true},
        {"http://apps.example.org/", false},
        {"https://", false},
        {"https:///path", false},
        {"https://@host", false},
        {"https://host/a b", false},
        {"https://host/\n--flag", false},
        {"file:///etc/passwd", false},
        {"-https://host", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOpenableStoreAddress(c.address), c.ok) << c.address;
    // Tests the length limit: 10 characters of address and 2040 letters make 2050, refused
    // although no single character in it is wrong.
    EXPECT_FALSE(IsOpenableStoreAddress("https://h/" + std::string(2040, 'a')));
}

// The store's web address is the product page's scheme and host; only openable addresses under it
// reach the browser.
TEST(StorePages, ThePortalHandsTheBrowserOnlyAddressesUnderTheStoresHost) {
    std::vector<std::string> opened;
    push::GetHooks().openAddress = [&](const std::string& a) {
        opened.push_back(a);
        return true;
    };
    const struct {
        const char* product;
        const char* web;
    } settings[] = {
        {"https://apps.example.org/app/id123?mt=8", "https://apps.example.org/"},
        {"https://apps.example.org:8443?id=1", "https://apps.example.org:8443/"},
        {"https://h", "https://h/"},
        {"http://apps.example.org/app", ""},
        {"", ""},
    };
    for (const auto& c : settings) {
        SetStorePageAddresses("https://review.example/", c.product);
        EXPECT_EQ(StoreWebAddress(), c.web) << c.product;
    }
    SetStorePageAddresses("", "https://apps.example.org/app/1");
    const struct {
        const char* address;
        bool opened;
    } links[] = {
        {"https://apps.example.org/app/12?from=portal", true},
        {"https://apps.example.org.evil.test/app/12", false},
        {"https://other.example/apps.example.org/", false},
        {"https://apps.example.org/app/1 --flag", false},
        {"http://apps.example.org/app/12", false},
    };
    for (const auto& c : links) {
        // The list is emptied for each link, so its size tells whether this very call reached the
        // browser.
        opened.clear();
        EXPECT_EQ(OpenStoreAddress(c.address), c.opened) << c.address;
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << c.address;
    }
    // no product page: nothing goes out
    SetStorePageAddresses("", "");
    // With no product page there is no host to compare with, so even an address that was accepted
    // above is refused.
    opened.clear();
    EXPECT_FALSE(OpenStoreAddress("https://apps.example.org/app/12"));
    EXPECT_TRUE(opened.empty());
    // The installed hook still refers to the local vector and must not outlive it.
    push::ResetHooks();
}

TEST(HeadlessRun, ScriptGoesOnWhileTheGameIsInTheBackground) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::TempDir tmp;
    const std::string content = qxtest::binaryDir() + "/content";
    // Both runs last 5 frames, numbered 0 to 4. The first regains focus at frame 4 and so still
    // writes that frame; the second loses focus at frame 2 for good and must end without reaching
    // it.
    const struct {
        const char* script;
        const char* lastFrame; // the last frame written, or null when the run ends in the background
    } cases[] = {{"1 focus lost\n4 focus gained\n", "/frame00004.png"}, {"2 focus lost\n", nullptr}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string script = tmp.file("input" + std::to_string(n) + ".txt");
        // The counter moves on only after both names are built, so script and frames of one case
        // share a number. A folder for each case is needed: the second checks that frame 4 is
        // absent, and the first has written one.
        const std::string frames = tmp.file("frames" + std::to_string(n++));
        std::ofstream(script) << c.script;
        std::vector<std::string> args = {"quorvex",    "--headless", "--frames",    "5",    "--frame-every", "1",
                                         "--data-dir", content,      "--frame-dir", frames, "--screensize",  "64x48",
                                         "--documents-dir", tmp.file("docs"), "--script", script};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        // A run that ends in the background counts as a success, with status 0 like the other.
        EXPECT_EQ(app::runLauncher(static_cast<int>(argv.size()), argv.data()), 0) << c.script;
        EXPECT_EQ(GetGameApp(), nullptr);
        if (c.lastFrame) EXPECT_TRUE(std::filesystem::exists(frames + c.lastFrame)) << c.script;
        else EXPECT_FALSE(std::filesystem::exists(frames + "/frame00004.png")) << c.script;
        // Done inside the loop so that the second run does not begin with a request left by the
        // first.
        app::ClearTerminationRequest();
    }
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    headless.Release();
}

TEST(HeadlessRun, WritesFramesAndPlaysItsScript) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::TempDir tmp;
    const std::string script = tmp.file("input.txt");
    // The first line is a comment the parser has to skip. The tap goes down at frame 0 with phase
    // 0 and up at frame 1 with phase 2, at the same spot.
    std::ofstream(script) << "# a tap, a key and a turn\n0 touch 0 10 20\n1 touch 2 10 20\n1 key 38 1\n2 orient 4\n";
    const std::string frames = tmp.file("frames");
    const std::string content = qxtest::binaryDir() + "/content";
    std::vector<std::string> args = {"quorvex",     "--headless", "--frames",      "5",    "--frame-every", "2",
                                     "--data-dir",  content,      "--frame-dir",   frames, "--screensize",  "64x48",
                                     "--script",    script};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    EXPECT_EQ(app::runLauncher(static_cast<int>(argv.size()), argv.data()), 0);
    EXPECT_EQ(GetGameApp(), nullptr);
    // Five frames with a step of 2 give files for 0, 2 and 4; the check after this loop makes sure
    // that frame 1 was left out.
    for (const char* name : {"/frame00000.png", "/frame00002.png", "/frame00004.png"}) {
        const std::string png = qxtest::readFileBytes(frames + name);
        // A PNG file opens with an 8 byte signature whose bytes 1 to 3 spell "PNG", so anything of
        // 8 bytes or fewer cannot hold a picture.
        ASSERT_GT(png.size(), 8u) << name;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // Opaque like the screen, the first frame too (drawn before anything cleared the buffer).
        unsigned w = 0, h = 0;
        const std::vector<unsigned char> px = readPngRgb(frames + name, w, h, PNG_FORMAT_RGBA);
        ASSERT_EQ(px.size(), static_cast<size_t>(w) * h * 4) << name;
        size_t clear = 0;
        // With four bytes for each pixel, alpha sits at 3, 7, 11 and so on. The sum counts the
        // pixels whose alpha is not 255, and one such pixel is enough to fail.
        for (size_t i = 3; i < px.size(); i += 4) clear += px[i] != 255;
        EXPECT_EQ(clear, 0u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(frames + "/frame00001.png"));
    app::ClearTerminationRequest();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    headless.Release();
}

// --es1: the game runs on an OpenGL ES 1.1 context through the OpenGL ES 1.1 driver.
TEST(HeadlessRun, Es1RunsTheGameThroughTheOpenGLES1Driver) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::TempDir tmp;
    const std::string frames = tmp.file("frames");
    std::vector<std::string> args = {"quorvex",    "--headless", "--es1",        "--frames", "3",
                                     "--data-dir", qxtest::binaryDir() + "/content", "--frame-dir", frames,
                                     "--screensize", "64x48"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The launcher's standard output is captured because the test reads the OpenGL version from
    // it. The status is only stored meanwhile, and the capture ends before the first check, so
    // that failure messages reach the real output.
    testing::internal::CaptureStdout();
    const int status = app::runLauncher(static_cast<int>(argv.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // "OpenGL ES-CM 1.1" is how a version string of an OpenGL ES 1.1 Common profile context
    // begins; an ES 2 context reports a different text.
    EXPECT_NE(out.find("OpenGL ES-CM 1.1"), std::string::npos) << out;
    EXPECT_EQ(sDriverType, 0) << "the application object was made for the 1.1 path";
    const std::string png = qxtest::readFileBytes(frames + "/frame00000.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    app::ClearTerminationRequest();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    headless.Release();
}


// The last frame of a headless run is written even off the --frame-every grid, and --show-fps
// puts the frame-rate line over it (a light frame's line is green, from x 10 in rows 10 to 14).
TEST(HeadlessRun, LastFrameIsWrittenWithTheFrameRateLineWhenAsked) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::TempDir tmp;
    // Makes one run of 4 frames, numbered 0 to 3, and returns the number of green pixels in the
    // strip where the frame-rate line appears. It uses EXPECT throughout because gtest's ASSERT
    // returns without a value and so cannot be used in a function that returns a count.
    auto run = [&](const std::string& frames, bool showFps) {
        std::vector<std::string> args = {"quorvex",      "--headless", "--frames",    "4",
                                         "--frame-every", "3",         "--data-dir",  qxtest::binaryDir() + "/content",
                                         "--frame-dir",  frames,       "--screensize", "240x160"};
        if (showFps) args.push_back("--show-fps");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        EXPECT_EQ(app::runLauncher(static_cast<int>(argv.size()), argv.data()), 0);
        app::ClearTerminationRequest();
        EXPECT_TRUE(std::filesystem::exists(frames + "/frame00000.png"));
        EXPECT_FALSE(std::filesystem::exists(frames + "/frame00002.png"));
        unsigned w = 0, h = 0;
        const std::vector<unsigned char> px = readPngRgb(frames + "/frame00003.png", w, h);
        EXPECT_EQ(w, 240u);
        EXPECT_EQ(h, 160u);
        int green = 0;
        for (unsigned y = 10; y < 15 && y < h; ++y)
            for (unsigned x = 10; x < w; ++x) {
                // The picture is read with three bytes for each pixel here, row after row. At a
                // width of 240, the pixel at x 10, y 10 begins at byte (10 * 240 + 10) * 3 = 7230.
                const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 3];
                // The margins allow for slight blending at the edges of the letters: nearly full
                // green with almost no red or blue.
                if (p[0] < 40 && p[1] > 215 && p[2] < 40) ++green;
            }
        return green;
    };
    EXPECT_GT(run(tmp.file("with"), true), 20);
    // The second run is the control. Zero here means that the game's own picture has no such green
    // in the strip, so the pixels counted in the first run belong to the line.
    EXPECT_EQ(run(tmp.file("without"), false), 0);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    headless.Release();
}

// What a new player may name wrongly stops the game with a clear message before anything runs.
TEST(LaunchPaths, MissingDataDocumentsOrScriptStopTheGameWithAMessage) {
    qxtest::TempDir tmp;
    const std::string content = qxtest::binaryDir() + "/content";
    std::filesystem::create_directories(tmp.file("empty"));
    qxtest::writeFileBytes(tmp.file("file"), "x");
    qxtest::writeFileBytes(tmp.file("script.txt"), "0 quit\n");
    // Each refused row has one thing wrong and names a part of the message it must cause. The
    // missing script row also shows that an empty documents folder is accepted, as that row gets
    // as far as the complaint about the script. "docs/new" needs two levels of folders made at
    // once.
    const struct {
        const char* name;
        std::string data, documents, script;
        std::string error; // empty: accepted
    } cases[] = {
        {"all fine", content, tmp.file("docs/new"), tmp.file("script.txt"), ""},
        {"missing data folder", tmp.file("nowhere"), "", "", "does not exist"},
        {"data folder is a file", tmp.file("file"), "", "", "does not exist"},
        {"data folder without an index", tmp.file("empty"), "", "", "holds no game data (data/file000000.dat is missing)"},
        {"documents under a file", content, tmp.file("file") + "/docs", "", "cannot create the documents folder"},
        {"documents is a file", content, tmp.file("file"), "", "cannot create the documents folder"},
        {"missing script", content, "", tmp.file("none.txt"), "the script " + tmp.file("none.txt") + " does not exist"},
        {"script is a folder", content, "", tmp.file("empty"), "is not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app::LaunchOptions o;
        o.dataDir = c.data;
        o.documentsDir = c.documents;
        o.scriptPath = c.script;
        std::string error;
        const bool ok = app::checkLaunchPaths(o, error);
        // An empty expected text means that the row must be accepted, so one column gives both the
        // verdict and the message.
        EXPECT_EQ(ok, c.error.empty()) << error;
        if (!ok) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        } else {
            EXPECT_TRUE(std::filesystem::path(o.dataDir).is_absolute());
            EXPECT_TRUE(std::filesystem::is_directory(c.documents)) << "the documents folder is made";
        }
    }

    // The launcher returns a failure status at once, before any game exists.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--data-dir", tmp.file("nowhere")},
                                               std::vector<std::string>{"--data-dir", content, "--script",
                                                                        tmp.file("none.txt")}}) {
        // The faulty options are appended to a command line that is otherwise good, so the status
        // 2 is owed to the path alone. It differs from the 0 of a finished run.
        std::vector<std::string> args = {"quorvex", "--headless", "--frames", "1"};
        args.insert(args.end(), bad.begin(), bad.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        EXPECT_EQ(app::runLauncher(static_cast<int>(argv.size()), argv.data()), 2) << bad[1];
        EXPECT_EQ(GetGameApp(), nullptr);
    }
}

// checkLaunchPaths as a process that file permissions hold: the superuser's check runs in a
// child without the capabilities that override them (access() looks at the permitted set).
bool checkPathsUnprivileged(app::LaunchOptions o, std::string& error) {
    // Only the superuser needs the detour; for other users the file permissions already apply to
    // this process.
    if (geteuid() != 0) return app::checkLaunchPaths(o, error);
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        // True means that the paths were accepted, which the calling test does not expect, so it
        // fails there as well and cannot pass without having checked anything.
        return true;
    }
    // The capabilities are given up in a child because the test process needs its own for the
    // tests that follow. The child has its own copy of the memory, so the message it gets has to
    // travel back through the pipe and the verdict through the exit status: 0 accepted, 1 refused,
    // 3 when the child could not do its job.
    const pid_t pid = qxtest::forkHelper();
    if (pid == 0) {
        close(fds[0]);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of this interface spreads the capabilities over two 32 bit words.
        // CAP_DAC_OVERRIDE is bit 1 and CAP_DAC_READ_SEARCH bit 2, so both are in the first word
        // and the mask is 6.
        __user_cap_data_struct caps[2] = {};
        if (syscall(SYS_capget, &header, caps) != 0) _exit(3);
        const unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        caps[0].effective &= ~overrides;
        // The permitted set has to lose the bits as well as the effective one: the kernel's
        // access() check for root goes by the permitted set and would otherwise still report the
        // locked folder as writable.
        caps[0].permitted &= ~overrides;
        if (syscall(SYS_capset, &header, caps) != 0) _exit(3);
        std::string text;
        const bool ok = app::checkLaunchPaths(o, text);
        const ssize_t written = write(fds[1], text.data(), text.size());
        // _exit skips the exit handlers and the flushing of standard streams, which the child
        // inherited from the test process; a normal exit could print buffered test output twice.
        _exit(written == static_cast<ssize_t>(text.size()) ? (ok ? 0 : 1) : 3);
    }
    // The parent has to close its own writing end first. As long as that stays open, read does not
    // report the end of the data and the loop below would wait for ever. Reading to the end before
    // waitpid also means that the child cannot get stuck on a full pipe.
    close(fds[1]);
    error.clear();
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) error.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Status 3 or death by a signal says nothing about the paths, so it is reported as a failure
    // of its own instead of passing for a refusal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3) << "the child could not drop its capabilities";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LaunchPaths, UnwritableDocumentsFolderIsRefused) {
    qxtest::TempDir tmp;
    const std::string locked = tmp.file("locked");
    std::filesystem::create_directories(locked);
    // The owner may list and enter the folder but not write to it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    app::LaunchOptions o;
    o.dataDir = qxtest::binaryDir() + "/content";
    o.documentsDir = locked;
    std::string error;
    EXPECT_FALSE(checkPathsUnprivileged(o, error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
    // The same lock now gives the other message: the folder asked for does not exist yet, and its
    // parent does not allow it to be made.
    o.documentsDir = locked + "/inner";
    EXPECT_FALSE(checkPathsUnprivileged(o, error));
    EXPECT_NE(error.find("cannot create the documents folder"), std::string::npos) << error;
    // The folder gets its owner rights back before tmp goes out of scope.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST(InputScript, ParsesEventsInFrameOrder) {
    std::vector<app::ScriptedEvent> events;
    std::string error;
    // Quit is written first but has the highest frame, so it must come out last. The trailing
    // comment and the empty line add no events, which leaves four. In the touch line, 1 is the
    // phase, 1.5 and 2 the position and 7 the finger.
    ASSERT_TRUE(app::parseInputScript("3 quit\n0 touch 1 1.5 2 7 # move\n\n1 tilt 0 -1 0\n2 focus lost\n", events, error))
        << error;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].frame, 0);
    EXPECT_EQ(events[0].event.kind, platform::input::EventKind::Touch);
    EXPECT_EQ(events[0].event.touchId, 7u);
    EXPECT_FLOAT_EQ(events[0].event.x, 1.5f);
    EXPECT_EQ(events[2].event.kind, platform::input::EventKind::FocusLost);
    EXPECT_EQ(events[3].event.kind, platform::input::EventKind::Quit);
}

TEST(InputScript, AWaitKeepsItsPlaceAndLaterLinesSortAfterIt) {
    std::vector<app::ScriptedEvent> events;
    std::string error;
    // A wait divides the script into parts that are sorted separately. The lines at 9 and 2 come
    // before it and become 2, 9; those at 5 and 1 come after it and become 1, 5. Sorting the whole
    // list by frame would put the wait, at frame 0, in front of everything.
    ASSERT_TRUE(app::parseInputScript("9 quit\n2 key 32 1\n0 waitstate 41 600\n5 key 87 1\n1 key 87 0\n", events,
                                      error))
        << error;
    ASSERT_EQ(events.size(), 5u);
    // Before the wait by frame, the wait, then the lines counted from its end by frame.
    EXPECT_EQ(events[0].frame, 2);
    EXPECT_EQ(events[1].event.kind, platform::input::EventKind::Quit);
    EXPECT_EQ(events[2].waitState, 41);
    EXPECT_EQ(events[2].waitFrames, 600);
    EXPECT_EQ(events[3].frame, 1);
    EXPECT_EQ(events[4].frame, 5);
    // -1 marks an event that does not wait for a state.
    EXPECT_EQ(events[4].waitState, -1);
}

TEST(InputScript, NetworkWaitsKeepTheirPlaceAsStateWaitsDo) {
    std::vector<app::ScriptedEvent> events;
    std::string error;
    ASSERT_TRUE(app::parseInputScript(
                    "4 key 32 1\n0 waitnet players 2 900\n3 key 13 1\n1 waitnet rooms 1 50\n0 quit\n2 waitnet login 1 70\n",
                    events, error))
        << error;
    ASSERT_EQ(events.size(), 6u);
    EXPECT_FALSE(events[0].IsWait());
    EXPECT_EQ(events[1].netWait, app::ScriptedEvent::NetWait::Players);
    EXPECT_EQ(events[1].netCount, 2);
    EXPECT_EQ(events[1].waitFrames, 900);
    // A network wait leaves waitState at -1, so testing that field alone would miss it; IsWait()
    // covers both kinds.
    EXPECT_EQ(events[1].waitState, -1);
    EXPECT_TRUE(events[1].IsWait());
    // This key has frame 3 and the rooms wait after it has frame 1, yet the key stays in front: a
    // wait is not moved across its neighbours, whatever its frame.
    EXPECT_EQ(events[2].event.keyCode, 13);
    EXPECT_EQ(events[3].netWait, app::ScriptedEvent::NetWait::Rooms);
    EXPECT_EQ(events[3].netCount, 1);
    EXPECT_EQ(events[4].event.kind, platform::input::EventKind::Quit);
    EXPECT_EQ(events[5].netWait, app::ScriptedEvent::NetWait::Login);
    EXPECT_EQ(events[5].netCount, 1);
    EXPECT_EQ(events[5].waitFrames, 70);
    EXPECT_TRUE(events[5].IsWait());
}

TEST(InputScript, RejectsBadLinesWithTheirNumber) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {{"x touch 0 1 1", "line 1: expected a frame number"},
                 {"0 touch 3 1 1", "line 1: touch phase must be 0, 1 or 2"},
                 {"0 quit\n1 key 0 1", "line 2: bad key"},
                 {"0 orient 1", "line 1: orient takes 3 or 4"},
                 {"0 touch 0 1e9 1", "line 1: touch position out of range"},
                 {"0 fly", "line 1: unknown event"},
                 {"0 quit now", "line 1: extra text after the event"},
                 {"-1 quit", "line 1: frame out of range"},
                 {"0 touch 0 1 1 0", "line 1: finger must not be 0"},
                 {"0 waitstate 41", "line 1: waitstate needs a state id and a frame count"},
                 {"0 waitstate -1 10", "line 1: waitstate state id out of range"},
                 {"0 waitstate 41 0", "line 1: waitstate frame count out of range"},
                 {"0 waitstate 41 10 more", "line 1: extra text after the event"},
                 {"0 waitnet lobby 2 10", "line 1: waitnet needs rooms, players or login, a count and a frame count"},
                 {"0 waitnet login 2 10", "line 1: waitnet login takes the count 1"},
                 {"0 waitnet players 7 10", "line 1: waitnet count must be 1 to 6"},
                 {"0 waitnet rooms 1 0", "line 1: waitnet frame count out of range"}};
    for (const auto& c : cases) {
        // Fresh lists for each row, so neither events nor a message from the row before can
        // influence the result.
        std::vector<app::ScriptedEvent> events;
        std::string error;
        EXPECT_FALSE(app::parseInputScript(c.text, events, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace lifecycle_test
