#include "services/reminders/NotificationsManager.h"

#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "platform/notify/LocalNotifications.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace notify = platform::notify;

constexpr int64_t kStartUs = 1772600767LL * 1000000;

class NotificationsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::device::setDocumentsPath(dir.path().string());
        notify::reloadUserDefaults();
        notify::setNotificationsEnabled(true);
    }
    void TearDown() override {
        notify::setNotificationsEnabled(false);
        notify::reloadUserDefaults();
        platform::device::setDocumentsPath({});
    }
    std::unique_ptr<NotificationsManager> launch(const std::string& version = "6.8.0") {
        auto m = std::make_unique<NotificationsManager>(
            [](int pack, int index) { return "text " + std::to_string(pack) + "/" + std::to_string(index); },
            [this](int id, int p1) { events.push_back({id, p1}); });
        m->setSystemVersionForChecks(version);
        m->setDefaultState();
        return m;
    }

    qxtest::TempDir dir;
    platform::clock::ManualTimeSource clock{0, kStartUs};
    platform::clock::ScopedTimeSource useClock{&clock};
    std::vector<std::pair<int, int>> events;
};

TEST_F(NotificationsManagerTest, SchedulingTwiceLeavesSixWithDelaysFromTheSecondCall) {
    auto m = launch();
    m->scheduleLaunchReminders();
    clock.advanceMs(3600000);
    m->scheduleLaunchReminders();
    const auto list = notify::scheduledLocalNotifications();
    ASSERT_EQ(list.size(), 6u);
    const int64_t second = kStartUs + 3600000LL * 1000;
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& row = reminders::kReminderRows[i];
        SCOPED_TRACE(row.type);
        EXPECT_EQ(list[i].fireDateUs, second + int64_t(row.delaySeconds) * 1000000);
        EXPECT_EQ(list[i].body, "text 2/" + std::to_string(row.bodyIndex));
        EXPECT_EQ(list[i].action, "text 2/149");
        EXPECT_EQ(list[i].repeatUnit, notify::kRepeatNone);
        EXPECT_EQ(list[i].badge, 1);
        EXPECT_EQ(list[i].userInfo.at("reminderType"), std::to_string(row.type));
        EXPECT_EQ(list[i].userInfo.at("EVENT_KEY0"), list[i].body);
    }
    EXPECT_EQ(list[3].fireDateUs - second, 1468800LL * 1000000);
}

TEST_F(NotificationsManagerTest, RepeatCodeAndEmptyAction) {
    auto m = launch();
    m->scheduleLaunchReminderWithBody("b", "", 60, 1, 2);
    m->scheduleLaunchReminderWithBody("b", "go", 60, 2, 3);
    const auto list = notify::scheduledLocalNotifications();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].repeatUnit, notify::kRepeatMinute);
    EXPECT_EQ(list[0].action, "");
    EXPECT_EQ(list[1].repeatUnit, notify::kRepeatNone);
    EXPECT_EQ(list[1].action, "go");
}

TEST_F(NotificationsManagerTest, LaunchFromAReminderRecordsItsEvent) {
    auto m = launch();
    struct Case {
        std::string launch;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {"reminder:4", {{14533, 19480}}}, {"reminder:1", {{14533, 19477}}}, {"reminder:6", {{14533, 19482}}},
        {"reminder:0", {}},               {"reminder:7", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launch);
        events.clear();
        reminders::LaunchOptions options;
        ASSERT_TRUE(reminders::ParseLaunchNotification(c.launch, options));
        m->checkTrackingEventsWithLaunchOptions(options);
        EXPECT_EQ(events, c.expected);
    }
    events.clear();
    m->checkTrackingEventsWithLaunchOptions({});  // a normal launch
    reminders::LaunchOptions noType;
    noType.localNotification = notify::LocalNotification();
    m->checkTrackingEventsWithLaunchOptions(noType);
    EXPECT_TRUE(events.empty());

    reminders::LaunchOptions ignored;
    for (const char* bad : {"", "reminder:", "reminder:x", "remind:4", "reminder:4 ", "reminder:12345678901"})
        EXPECT_FALSE(reminders::ParseLaunchNotification(bad, ignored)) << bad;
}

TEST_F(NotificationsManagerTest, NothingIsRecordedWhileTheFacilityIsOff) {
    notify::setNotificationsEnabled(false);
    auto m = launch();
    m->scheduleLaunchReminders();
    m->cancelScheduledReminders();
    EXPECT_FALSE(std::filesystem::exists(dir.file(notify::kNotificationsFile)));
    EXPECT_TRUE(notify::scheduledLocalNotifications().empty());
    // once on, the same steps record
    notify::setNotificationsEnabled(true);
    m->scheduleLaunchReminders();
    EXPECT_EQ(notify::scheduledLocalNotifications().size(), 6u);
}

TEST_F(NotificationsManagerTest, VersionChecks) {
    struct Case {
        const char* version;
        std::size_t leftAfterCancel;
        bool listLogged;
        bool schedules;
    };
    const Case cases[] = {{"4.2", 0, true, true}, {"4.1", 0, false, true}, {"4.0", 0, false, true},
                          {"3.1.3", 1, false, false}, {"6.8.0-45-generic", 0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        notify::cancelAllLocalNotifications();
        auto m = launch(c.version);
        m->scheduleLaunchReminderWithBody("b", "a", 10, 0, 1);
        EXPECT_EQ(notify::scheduledLocalNotifications().size(), c.schedules ? 1u : 0u);
        // a notification of another part of the game is there either way
        notify::LocalNotification other;
        other.body = "other";
        ASSERT_TRUE(notify::scheduleLocalNotification(other));
        const std::size_t before = notify::scheduledLocalNotifications().size();
        qxtest::RecordingLogger log;
        log.install();
        m->cancelScheduledReminders();
        log.uninstall();
        EXPECT_EQ(notify::scheduledLocalNotifications().size(), c.leftAfterCancel ? before : 0u);
        EXPECT_EQ(log.contains("scheduledLocalNotifications are"), c.listLogged);
        EXPECT_EQ(log.contains("cancelScheduledReminders"), c.leftAfterCancel == 0);
    }
}

TEST_F(NotificationsManagerTest, ConsentIsKeptAndAFirstLaunchStoresNotGiven) {
    {
        auto m = launch();
        EXPECT_FALSE(m->areLocalNotificationsAcceptedByUser());
    }
    EXPECT_EQ(qxtest::readFileBytes(dir.file(notify::kUserDefaultsFile)), std::string(reminders::kConsentKey) + "=0\n");

    // the player's yes survives the next launches
    notify::setBool(reminders::kConsentKey, true);
    notify::synchronizeUserDefaults();
    notify::reloadUserDefaults();
    EXPECT_TRUE(launch()->areLocalNotificationsAcceptedByUser());
    notify::reloadUserDefaults();
    EXPECT_TRUE(launch()->areLocalNotificationsAcceptedByUser());

    // and so does a no
    notify::setBool(reminders::kConsentKey, false);
    notify::synchronizeUserDefaults();
    notify::reloadUserDefaults();
    EXPECT_FALSE(launch()->areLocalNotificationsAcceptedByUser());
    EXPECT_FALSE(launch()->isAnyRemoteNotificationAllowed());
}

TEST(LocalNotifications, FileRoundTripAndDamage) {
    notify::LocalNotification n;
    n.fireDateUs = 1234567890123;
    n.timeZone = "Europe/Paris";
    n.body = "Come \"back\"\n";
    n.action = "Play";
    n.repeatUnit = notify::kRepeatMinute;
    n.badge = 1;
    n.userInfo = {{"EVENT_KEY0", "x"}, {"reminderType", "3"}};
    std::vector<notify::LocalNotification> back;
    ASSERT_TRUE(notify::DecodeNotifications(notify::EncodeNotifications({n, n}), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], n);
    for (const char* bad : {"", "{}", "[1]", "[{\"body\":1}]", "[{\"fireDateUs\":1,\"body\":\"b\"}]"}) {
        EXPECT_FALSE(notify::DecodeNotifications(bad, back)) << bad;
        EXPECT_TRUE(back.empty());
    }
    // texts that are not UTF-8 are refused rather than changed on the way back
    notify::LocalNotification broken = n;
    broken.body = "caf\xC3";
    EXPECT_FALSE(notify::DecodeNotifications(notify::EncodeNotifications({broken}), back));
    broken.body = "caf\xC3\xA9";
    ASSERT_TRUE(notify::DecodeNotifications(notify::EncodeNotifications({broken}), back));
    EXPECT_EQ(back[0].body, "caf\xC3\xA9");
    const std::map<std::string, std::string> parsed = {{"a", "1"}, {"b", "x=y"}};
    EXPECT_EQ(notify::ParseUserDefaults("a=1\r\n=skip\nnoeq\nb=x=y\n"), parsed);
}

} // namespace
