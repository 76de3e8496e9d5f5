#include "platform/notify/LocalNotifications.h"

#include "platform/device/Documents.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace local_notifications_test {

namespace notify = platform::notify;

class LocalNotificationsFile : public ::testing::Test {
protected:
    void SetUp() override {
        platform::device::setDocumentsPath(dir.path().string());
        notify::setNotificationsEnabled(true);
    }
    void TearDown() override {
        notify::setNotificationsEnabled(false);
        platform::device::setDocumentsPath({});
    }
    std::string file(const std::string& name = notify::kNotificationsFile) const { return dir.file(name); }
    qxtest::TempDir dir;
};

notify::LocalNotification reminder(int type) {
    notify::LocalNotification n;
    n.fireDateUs = 1772600767000000LL + type;
    n.timeZone = "UTC";
    n.body = "Back on the road?";
    n.userInfo = {{"reminderType", std::to_string(type)}};
    return n;
}

// A damaged record file never ends the game: it reads as none, is kept aside as it was with a line
// naming the fault, and the next schedule writes a fresh file.
TEST_F(LocalNotificationsFile, ADamagedFileIsReportedKeptAsideAndReplaced) {
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"1,005 open brackets", std::string(1005, '['), "deeper than 64 levels"},
        {"nested without end", std::string(100000, '[') + std::string(100000, ']'), "deeper than 64 levels"},
        {"cut short", "[{\"fireDateUs\": 1", "not JSON"},
        {"not a list", "{\"a\": 1}", "not a list of notifications"},
        {"a record of the wrong kind", "[{\"body\": 1}]", "notification 0 lacks a field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file(std::string(notify::kNotificationsFile) + ".damaged"));
        qxtest::writeFileBytes(file(), c.bytes);
        testing::internal::CaptureStderr();
        std::vector<notify::LocalNotification> listed;
        EXPECT_NO_THROW(listed = notify::scheduledLocalNotifications());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(listed.empty());
        EXPECT_NE(said.find("local_notifications.json is damaged ("), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_NE(said.find("kept as local_notifications.json.damaged"), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(file()));
        EXPECT_EQ(qxtest::readFileBytes(file(std::string(notify::kNotificationsFile) + ".damaged")), c.bytes);

        // Scheduling over a damaged file starts a fresh list.
        qxtest::writeFileBytes(file(), c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(notify::scheduleLocalNotification(reminder(3)));
        testing::internal::GetCapturedStderr();
        const std::vector<notify::LocalNotification> fresh = notify::scheduledLocalNotifications();
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_EQ(fresh[0], reminder(3));
        notify::cancelAllLocalNotifications();
    }
}

TEST_F(LocalNotificationsFile, AWholeFileIsReadWithoutAWord) {
    ASSERT_TRUE(notify::scheduleLocalNotification(reminder(1)));
    ASSERT_TRUE(notify::scheduleLocalNotification(reminder(2)));
    testing::internal::CaptureStderr();
    const std::vector<notify::LocalNotification> listed = notify::scheduledLocalNotifications();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1], reminder(2));
    EXPECT_FALSE(std::filesystem::exists(file(std::string(notify::kNotificationsFile) + ".damaged")));
}

} // namespace local_notifications_test
