#include "services/reminders/NotificationsManager.h"

#include "services/promo/PromoLinks.h"

#include "platform/clock/Clock.h"

#include "os.h"

#include <cstdlib>
#include <ctime>
#include <memory>

namespace reminders {

namespace {
std::unique_ptr<NotificationsManager> s_manager;

std::string localTimeZoneName() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) return tz;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_zone ? local.tm_zone : "";
}
} // namespace

bool ParseLaunchNotification(const std::string& text, LaunchOptions& out) {
    static const std::string prefix = "reminder:";
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size() || text.size() > prefix.size() + 9)
        return false;
    for (std::size_t i = prefix.size(); i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    platform::notify::LocalNotification n;
    n.userInfo["reminderType"] = text.substr(prefix.size());
    out.localNotification = n;
    return true;
}

NotificationsManager* GetNotificationsManager() { return s_manager.get(); }
void SetNotificationsManager(NotificationsManager* manager) { s_manager.reset(manager); }

} // namespace reminders

NotificationsManager::NotificationsManager(TextSource texts, EventSink events)
    : m_texts(std::move(texts)), m_events(std::move(events)) {
    // The player's choice stands; nothing is asked, and a first launch stores "not given".
    if (platform::notify::hasStoredValue(reminders::kConsentKey)) {
        loadState();
    } else {
        m_accepted = false;
        saveState();
    }
}

void NotificationsManager::setDefaultState() {
    platform::notify::registerDefaults({{reminders::kConsentKey, "YES"}});
    platform::notify::synchronizeUserDefaults();
    zorvik::os::Log::write("NotificationsManager:setDefaultState", 1);
}

void NotificationsManager::loadState() {
    m_accepted = platform::notify::boolForKey(reminders::kConsentKey);
    zorvik::os::Log::writef(1, "NotificationsManager:loadState: %d", m_accepted ? 1 : 0);
}

void NotificationsManager::saveState() {
    platform::notify::setBool(reminders::kConsentKey, m_accepted);
    platform::notify::synchronizeUserDefaults();
    zorvik::os::Log::write("NotificationsManager:saveState", 1);
}

bool NotificationsManager::areLocalNotificationsAcceptedByUser() {
    loadState();
    zorvik::os::Log::writef(1, "NotificationManager: areLocalNotificationsAcceptedByUser: %d", m_accepted ? 1 : 0);
    return m_accepted;
}

bool NotificationsManager::isAnyRemoteNotificationAllowed() {
    const unsigned types = platform::notify::enabledRemoteNotificationTypes();
    zorvik::os::Log::writef(1, "NotificationsManager:isAnyRemoteNotificationAllowed: type = %u", types);
    return types != 0;
}

void NotificationsManager::scheduleLaunchReminders() {
    cancelScheduledReminders();
    for (const reminders::ReminderRow& row : reminders::kReminderRows) {
        const std::string body = m_texts ? m_texts(reminders::kReminderTextPack, row.bodyIndex) : std::string();
        const std::string action = m_texts ? m_texts(reminders::kReminderTextPack, reminders::kReminderActionIndex) : std::string();
        scheduleLaunchReminderWithBody(body, action, row.delaySeconds, 0, row.type);
    }
}

void NotificationsManager::scheduleLaunchReminderWithBody(const std::string& body, const std::string& action,
                                                          uint32_t delaySeconds, int repeat, int type) {
    if (!hasLocalNotifications()) return;
    platform::notify::LocalNotification n;
    n.fireDateUs = platform::clock::WallMicroseconds() + static_cast<int64_t>(delaySeconds) * 1000000;
    n.timeZone = reminders::localTimeZoneName();
    n.body = body;
    n.action = action;
    n.repeatUnit = repeat == 1 ? platform::notify::kRepeatMinute : platform::notify::kRepeatNone;
    n.badge = 1;
    n.userInfo["EVENT_KEY0"] = body;
    n.userInfo["reminderType"] = std::to_string(type);
    platform::notify::scheduleLocalNotification(n);
    zorvik::os::Log::writef(1, "NotificationsManager: scheduleLaunchReminder: time = %u, calendarUnit = %d", delaySeconds,
                            n.repeatUnit);
}

void NotificationsManager::cancelScheduledReminders() {
    const std::string version = systemVersion();
    if (promo::CompareVersionTexts(version, "4.2") >= 0) {
        std::string list;
        for (const auto& n : platform::notify::scheduledLocalNotifications())
        {
            const auto type = n.userInfo.find("reminderType");
            list += (list.empty() ? "" : ", ") + (type == n.userInfo.end() ? std::string("-") : type->second);
        }
        zorvik::os::Log::writef(1, "NotificationsManager: scheduledLocalNotifications are (%s)", list.c_str());
    }
    if (promo::CompareVersionTexts(version, "4.0") >= 0) {
        zorvik::os::Log::write("NotificationsManager: cancelScheduledReminders", 1);
        platform::notify::cancelAllLocalNotifications();
    }
}

void NotificationsManager::checkTrackingEventsWithLaunchOptions(const reminders::LaunchOptions& options) {
    if (!hasLocalNotifications() || !options.localNotification) return;
    const auto& info = options.localNotification->userInfo;
    const auto it = info.find("reminderType");
    if (it == info.end()) return;
    const int type = std::atoi(it->second.c_str());
    if (type >= 1 && type <= 6 && m_events) m_events(reminders::kLaunchFromReminderEvent, reminders::kReminderEventBase + type);
}

bool NotificationsManager::hasLocalNotifications() const {
    return promo::CompareVersionTexts(systemVersion(), "4.0") >= 0;
}

std::string NotificationsManager::systemVersion() const {
    return m_systemVersion.empty() ? promo::SystemVersionText() : m_systemVersion;
}
