/*
 * Feeds command lines to the launcher's option parser, then drives promotion page and reminders
 * through the application's launch, background and foreground steps. The fixture gives the run a
 * temporary documents folder and a manual clock, so stored records start empty and time moves when
 * a test advances it. The page, the promotion hosts, the notification switch, the texts and the
 * profile source are process-wide, so TearDown puts them back for the tests that follow. Both
 * fixture tests call OnLaunch before they open a page or enter the background.
 */
#include "app/AppDelegate.h"
#include "app/GameApp.h"
#include "app/Launcher.h"

#include "menus/TextManager.h"
#include "profile/Profile.h"
#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "platform/notify/LocalNotifications.h"
#include "services/promo/IgpPage.h"
#include "services/promo/PromoLinks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace promotion_bridge_test {

namespace {

// Puts a program name in front, because the parser gets a normal argc and argv. The pointers lead
// into this function's own copy of the strings and are valid for the call alone.
bool parse(std::vector<std::string> args, app::LaunchOptions& out) {
    args.insert(args.begin(), "quorvex");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return app::parseLaunchOptions(static_cast<int>(argv.size()), argv.data(), out);
}

TEST(PromotionOptions, ParsesAndRefuses) {
    app::LaunchOptions o;
    ASSERT_TRUE(parse({}, o));
    // -1 means that the option was not given, which keeps it apart from an explicit choice; "on"
    // gives 1.
    EXPECT_EQ(o.notifications, -1);
    EXPECT_TRUE(o.launchNotification.empty());
    EXPECT_TRUE(o.promoHost.empty());
    EXPECT_FALSE(o.pushRegistration);
    ASSERT_TRUE(parse({"--push-registration", "on"}, o));
    EXPECT_TRUE(o.pushRegistration);
    ASSERT_TRUE(parse({"--push-registration", "off"}, o));
    EXPECT_FALSE(o.pushRegistration);
    ASSERT_TRUE(parse({"--notifications", "on", "--launch-notification", "reminder:4", "--promo-host", "promo.test:8080"}, o));
    EXPECT_EQ(o.notifications, 1);
    EXPECT_EQ(o.launchNotification, "reminder:4");
    EXPECT_EQ(o.promoHost, "promo.test:8080");
    const std::vector<std::vector<std::string>> refused = {
        {"--notifications", "yes"},          {"--notifications"},
        {"--launch-notification", "4"},      {"--launch-notification", "reminder:x"},
        {"--promo-host", "a/b"},             {"--promo-host", "user@host"},
        {"--promo-host", ""},
        {"--push-registration", "yes"},      {"--push-registration"},
    };
    for (const auto& args : refused) {
        app::LaunchOptions r;
        // A row with an option and no value has no args[1], so the size is checked before the
        // message prints it.
        EXPECT_FALSE(parse(args, r)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    }
}

class PromotionBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::device::setDocumentsPath(dir.path().string());
        platform::notify::reloadUserDefaults();
    }
    void TearDown() override {
        igpHtmlNewViewController::sharedSingleton()->quitIGP();
        // the frame loop's check sees the page gone
        CheckPromotionViewOpen();
        promo::SetPromoHosts({});
        platform::notify::setNotificationsEnabled(false);
        platform::notify::reloadUserDefaults();
        TextManager::DestroyInstance();
        SetCurrentProfileSource(nullptr);
        platform::device::setDocumentsPath({});
    }
    qxtest::TempDir dir;
    // The LL suffix makes the product 64-bit; 1772600767 * 1000000 does not fit in an int. The
    // clock is declared before useClock, which takes its address, and is therefore destroyed after
    // it.
    platform::clock::ManualTimeSource clock{1000, 1772600767LL * 1000000};
    platform::clock::ScopedTimeSource useClock{&clock};
};

TEST_F(PromotionBridgeTest, ThePageClosesAtOnceWithoutAServiceAndOnTheWatchWithOne) {
    app::OnLaunch();
    StartIGP(0);
    EXPECT_FALSE(IsIGPOpen());

    promo::SetPromoHosts({"promo.test", "", "", ""});
    StartIGP(1);
    ASSERT_TRUE(IsIGPOpen());
    igpHtmlNewViewController* page = igpHtmlNewViewController::sharedSingleton();
    EXPECT_EQ(page->gameCode(), kPromoGameCode);
    ASSERT_TRUE(page->webViewShouldStartLoadWithRequest(page->webView(), "http://promo.test/a"));
    // A minute passes on the manual clock without real waiting. The page was told to load and no
    // end of the load is reported, so the pump after that minute closes it.
    clock.advanceMs(60000);
    PumpPromotionServices();
    EXPECT_FALSE(IsIGPOpen());
}

TEST_F(PromotionBridgeTest, RemindersFollowTheDelegateSteps) {
    platform::notify::setNotificationsEnabled(true);
    // the player said yes earlier
    platform::notify::setBool("localNotificationsAcceptedByUser", true);
    platform::notify::synchronizeUserDefaults();
    TextManager::CreateInstance();
    // A record file left damaged by an earlier run is set aside at the launch's cancel step.
    qxtest::writeFileBytes(dir.file(platform::notify::kNotificationsFile), std::string(1005, '['));
    app::OnLaunch();
    // The damaged bytes are kept under the added suffix, and the launch goes on with no reminders
    // scheduled.
    EXPECT_FALSE(qxtest::readFileBytes(dir.file(std::string(platform::notify::kNotificationsFile) + ".damaged")).empty());
    EXPECT_TRUE(platform::notify::scheduledLocalNotifications().empty());
    // Before the game knows the player's language (no profile, or the first-language screen's
    // profile without one) none is scheduled.
    app::OnEnterBackground();
    EXPECT_TRUE(platform::notify::scheduledLocalNotifications().empty());
    Profile profile;
    // -1 stands for a profile whose language is not chosen yet. It must act like having no profile
    // at all.
    profile.SetLanguage(-1);
    SetCurrentProfileSource([&profile] { return &profile; });
    app::OnEnterBackground();
    EXPECT_TRUE(platform::notify::scheduledLocalNotifications().empty());
    app::OnEnterForeground();
    // Set-up found a language, or the player chose one.
    profile.SetLanguage(2);
    app::OnEnterBackground();
    // One background step schedules six reminders, and the return to the foreground cancels them
    // all.
    EXPECT_EQ(platform::notify::scheduledLocalNotifications().size(), 6u);
    app::OnEnterForeground();
    EXPECT_TRUE(platform::notify::scheduledLocalNotifications().empty());

    // without the player's consent nothing is scheduled
    platform::notify::setBool("localNotificationsAcceptedByUser", false);
    platform::notify::synchronizeUserDefaults();
    app::OnEnterBackground();
    EXPECT_TRUE(platform::notify::scheduledLocalNotifications().empty());
    // The last step entered the background without a return, so the active flag is set by hand.
    SetAppActive(true);
}

} // namespace

} // namespace promotion_bridge_test
