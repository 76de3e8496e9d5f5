// The shell's tracking steps: the manager made at launch, the launch and language events of the
// application object's set-up, the background event and save, the foreground event, the frame
// update and the save at termination.
#include "app/AppDelegate.h"
#include "core/Game.h"
#include "app/GameApp.h"
#include "app/Launcher.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"

#include "game/core/HeadlessGame.h"
#include "LaunchArgs.h"

#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"
#include "services/tracking/TrackingManager.h"
#include "services/tracking/TrackingTransport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace tracking_wiring_test {

// Runs the application's launch, background, foreground and termination steps by hand and reads
// the resulting events back from the tracking manager's packages. Events raised by these steps
// reach the packages only with the next frame update, so the tests call Update before they count.
// Each run needs tracking switched on or off before OnLaunch, and CreateGameApp after it. Paths,
// the tracking switch and the active flag are global, so they are put back after use.
std::vector<int> eventTypes(const kvot::TrackingManager& m) {
    std::vector<int> types;
    for (const kvot::EventPackage* p : m.GetNormalPackages()) {
        // One package can hold several events, so the search goes on behind each match. The
        // searched mark is 9 characters long, which puts the number at + 9.
        for (std::size_t at = p->m_text.find("\"type\" : "); at != std::string::npos;
             at = p->m_text.find("\"type\" : ", at + 1))
            types.push_back(std::atoi(p->m_text.c_str() + at + 9));
    }
    return types;
}

class TrackingWiringTest : public HeadlessGameTest {
protected:
    // Documents go to a temporary folder, so the saved files are the test's own. The reachability
    // check answers no throughout.
    void SetUp() override {
        HeadlessGameTest::SetUp();
        platform::device::setDocumentsPath(m_dir.file("documents"));
        platform::device::setBundlePath(qxtest::binaryDir() + "/content");
        kvot::SetReachabilityCheck([] { return false; });
    }
    // The manager is destroyed here too, for a test that ended before OnTerminate did it.
    void TearDown() override {
        kvot::TrackingManager::DestroyInstance();
        kvot::SetReachabilityCheck({});
        platform::device::setTrackingEnabled(false);
        platform::device::setDocumentsPath("");
        platform::device::setBundlePath("");
        HeadlessGameTest::TearDown();
    }
    // The framework makes a new fixture for each test, so each one starts with an empty folder.
    qxtest::TempDir m_dir;
};

// Follows one session from start to end. The launch carries a tracking code, which gives event
// 14489 where a launch without a code gives 2680.
TEST_F(TrackingWiringTest, LaunchBackgroundForegroundAndTerminationAreTracked) {
    platform::device::setTrackingEnabled(true);
    app::OnLaunch();
    kvot::TrackingManager* tracking = kvot::TrackingManager::FindInstance();
    ASSERT_NE(tracking, nullptr);
    EXPECT_FALSE(tracking->GetTemplates().empty());
    SetLaunchTrackingCode(19477);
    CreateGameApp("1.2", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
    // Creating the application uses the code up, so it is sent once and reads 0 afterwards.
    EXPECT_EQ(GetLaunchTrackingCode(), 0);
    // The frame update hands the events to the manager.
    Game::GetInstance()->Update(16);
    EXPECT_EQ(eventTypes(*tracking), (std::vector<int>{14475, 14489}));
    EXPECT_NE(tracking->GetNormalPackages()[0]->m_text.find("\"code\" : 19477"), std::string::npos);

    app::OnResignActive();
    app::OnEnterBackground();
    EXPECT_FALSE(IsAppActive());
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("documents/tracking_data2.dat")));
    // The background event 14476 joins the list with this update, behind the two launch events.
    Game::GetInstance()->Update(16);
    EXPECT_EQ(eventTypes(*tracking), (std::vector<int>{14475, 14489, 14476}));

    // The main loop is not running in this test: no foreground event, no return flag.
    app::OnEnterForeground();
    EXPECT_FALSE(HasEnteredForeground());
    app::OnBecomeActive();

    // Termination saves the pending events and then destroys the manager, so the tracking pointer
    // must not be used after this call.
    EXPECT_EQ(app::OnTerminate(), 0);
    EXPECT_EQ(kvot::TrackingManager::FindInstance(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("documents/tracking_data1.dat")));
    // Entering the background cleared this global flag; later tests expect an active application.
    SetAppActive(true);
}

// The count lives in the profile saved in the documents folder, which is kept between the three
// rounds. A round that failed to save or load it would start at 1 again.
TEST_F(TrackingWiringTest, EachLaunchIsCountedInTheProfileAndSentWithTheLaunchEvent) {
    platform::device::setTrackingEnabled(true);
    for (const int launch : {1, 2, 3}) {
        SCOPED_TRACE(launch);
        app::OnLaunch();
        CreateGameApp("1.2", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
        Game::GetInstance()->Update(16);
        kvot::TrackingManager* tracking = kvot::TrackingManager::FindInstance();
        ASSERT_NE(tracking, nullptr);
        // All package texts are joined, so the check does not depend on which package carries the
        // launch event.
        std::string sent;
        for (const kvot::EventPackage* p : tracking->GetNormalPackages()) sent += p->m_text;
        EXPECT_NE(sent.find("\"launches\" : " + std::to_string(launch)), std::string::npos) << sent;
        ASSERT_NE(GetCurrentProfile(), nullptr);
        EXPECT_EQ(GetCurrentProfile()->GetLaunchCount(), launch);
        app::OnEnterBackground();
        app::OnTerminate();
        SetAppActive(true);
        // The pending events of this launch do not count for the next one.
        std::filesystem::remove(m_dir.file("documents/tracking_data1.dat"));
        std::filesystem::remove(m_dir.file("documents/tracking_data2.dat"));
    }
}

TEST_F(TrackingWiringTest, APlainLaunchIsEvent2680AndTrackingOffWritesNoTrackingFile) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Emptied for each round, so that the files found at the end were written by this round
        // and not by the one with tracking on.
        std::filesystem::remove_all(m_dir.file("documents"));
        platform::device::setTrackingEnabled(on);
        app::OnLaunch();
        CreateGameApp("1.2", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
        Game::GetInstance()->Update(16);
        kvot::TrackingManager* tracking = kvot::TrackingManager::FindInstance();
        ASSERT_NE(tracking, nullptr);
        if (on)
            EXPECT_EQ(eventTypes(*tracking), (std::vector<int>{14475, 2680}));
        else
            EXPECT_TRUE(tracking->GetNormalPackages().empty());
        app::OnEnterBackground();
        app::OnTerminate();
        SetAppActive(true);
        // The profile's saves are there either way; tracking off leaves no tracking file.
        EXPECT_TRUE(std::filesystem::exists(m_dir.file("documents/profile1.sav")));
        // rfind with position 0 matches only at the start of the name, so this looks for files
        // whose name begins with "tracking".
        bool trackingFiles = false;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.file("documents")))
            trackingFiles = trackingFiles || entry.path().filename().string().rfind("tracking", 0) == 0;
        EXPECT_EQ(trackingFiles, on);
    }
}

// -1 stands for an option that was not given, which leaves the setting alone. An unknown word and
// a missing value are both refused.
TEST(TrackingLaunchOption, SetsTrackingForTheRun) {
    const struct {
        std::vector<std::string> args;
        bool ok;
        int tracking;
    } cases[] = {{{}, true, -1},
                 {{"--tracking", "on"}, true, 1},
                 {{"--tracking", "off", "--headless"}, true, 0},
                 {{"--tracking", "yes"}, false, -1},
                 {{"--tracking"}, false, -1}};
    for (const auto& c : cases) {
        app::LaunchOptions options;
        EXPECT_EQ(parseLaunchWords(c.args, options), c.ok) << ::testing::PrintToString(c.args);
        // The value is compared only after a successful parse, so the tracking column of a refused
        // row is not read.
        if (c.ok) EXPECT_EQ(options.tracking, c.tracking);
    }
}

} // namespace tracking_wiring_test
