// Local notifications and the user defaults, in their Linux forms. Notifications are recorded in
// a file of the documents folder (nothing is shown by the system); the facility is off unless the
// player's setting turns it on, and while it is off nothing is recorded, listed or removed. The
// user defaults are a small key-value file of the documents folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::notify {

inline constexpr const char* kNotificationsFile = "local_notifications.json";
inline constexpr const char* kNotificationsSettingFile = "notifications_setting";
inline constexpr const char* kUserDefaultsFile = "user_defaults";
inline constexpr int kRepeatNone = 0;
inline constexpr int kRepeatMinute = 64;

struct LocalNotification {
    int64_t fireDateUs = 0;  // microseconds since the epoch
    std::string timeZone;
    std::string body;
    std::string action;  // empty: no action label
    int repeatUnit = kRepeatNone;
    int badge = 0;
    std::map<std::string, std::string> userInfo;
    bool operator==(const LocalNotification&) const = default;
};

// The player's setting: off unless turned on. loadNotificationsSetting reads the stored choice
// ("on" in the setting file; anything else or no file is off); setNotificationsEnabled sets it for
// this run only.
void setNotificationsEnabled(bool on);
bool notificationsEnabled();
bool loadNotificationsSetting();
bool saveNotificationsSetting(bool on, std::string* error = nullptr);

// Records one more notification; false when the facility is off or the file cannot be written.
bool scheduleLocalNotification(const LocalNotification& notification);
// The recorded notifications in their order; none while the facility is off. A damaged file is
// reported on standard error and moved aside to "local_notifications.json.damaged"; it reads as
// none and the next schedule writes a fresh file.
std::vector<LocalNotification> scheduledLocalNotifications();
// Removes every recorded notification.
void cancelAllLocalNotifications();
// The remote-notification types the player allows: none on this platform.
unsigned enabledRemoteNotificationTypes();

// The file's text for notifications (texts in UTF-8), and back (false, with the reason in error,
// for a text that is not such a file, nests deeper than the JSON limit, or whose texts are not
// well-formed UTF-8; out is then empty).
std::string EncodeNotifications(const std::vector<LocalNotification>& list);
bool DecodeNotifications(const std::string& text, std::vector<LocalNotification>& out, std::string* error = nullptr);

// The user defaults: values registered as defaults answer for keys never stored; setBool stores
// in memory and synchronize writes the file (one "key=value" a line). The file is read on first
// use. reloadUserDefaults forgets the memory (tests, or a new documents folder).
void registerDefaults(const std::map<std::string, std::string>& defaults);
bool boolForKey(const std::string& key);
bool hasStoredValue(const std::string& key);
void setBool(const std::string& key, bool value);
bool synchronizeUserDefaults();
void reloadUserDefaults();
// The file's lines as keys and values: lines without "=" and empty keys are skipped.
std::map<std::string, std::string> ParseUserDefaults(const std::string& text);

} // namespace platform::notify
