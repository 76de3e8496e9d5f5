// The launcher's ways to the social portal: --social-portal, --portal-url (https only) and the
// script line "<frame> portal".
#include "LaunchArgs.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace portal_launch_option_test {

TEST(PortalLaunchOption, OptionsAndTheScriptLine) {
    app::LaunchOptions o;
    ASSERT_TRUE(parseLaunchWords({"--social-portal", "--portal-url", "https://portal.test:8443"}, o));
    EXPECT_TRUE(o.socialPortal);
    EXPECT_EQ(o.portalUrl, "https://portal.test:8443");
    for (const char* bad : {"http://portal.test", "portal.test", "https://"}) {
        app::LaunchOptions b;
        EXPECT_FALSE(parseLaunchWords({"--portal-url", bad}, b)) << bad;
    }
    app::LaunchOptions none;
    EXPECT_FALSE(parseLaunchWords({"--portal-url"}, none));

    std::vector<app::ScriptedEvent> events;
    std::string error;
    ASSERT_TRUE(app::parseInputScript("5 portal\n2 touch 2 10 10\n", events, error)) << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].frame, 5);
    EXPECT_EQ(events[1].event.kind, platform::input::EventKind::Key);
    EXPECT_EQ(events[1].event.keyCode, 0);
    EXPECT_EQ(events[1].event.text, "portal");
    EXPECT_FALSE(app::parseInputScript("5 portal now\n", events, error));
}

} // namespace portal_launch_option_test
