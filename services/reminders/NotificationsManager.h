// Launch reminders: six local notifications scheduled with growing delays each time the game goes
// to the background, all removed whenever it starts or comes back, and a tracking event when the
// game was launched from one of them. Scheduling needs both the player's consent (kept in the user
// defaults) and the platform's notification facility (off by default).
#pragma once

#include "platform/notify/LocalNotifications.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace reminders {

inline constexpr const char* kConsentKey = "localNotificationsAcceptedByUser";
inline constexpr int kLaunchFromReminderEvent = 14533;
inline constexpr int kReminderEventBase = 19476;
inline constexpr int kReminderTextPack = 2;
inline constexpr int kReminderActionIndex = 149;

struct ReminderRow {
    int type;
    uint32_t delaySeconds;
    int bodyIndex;
};
inline constexpr ReminderRow kReminderRows[6] = {{1, 259200, 143},  {2, 518400, 144},  {3, 777600, 145},
                                                 {4, 1468800, 146}, {5, 2160000, 147}, {6, 2851200, 148}};

// What the game was launched with: the notification tapped, if any.
struct LaunchOptions {
    std::optional<platform::notify::LocalNotification> localNotification;
};
// The launcher's "reminder:N" (N a decimal number): a launch from reminder N. False for any other
// text.
bool ParseLaunchNotification(const std::string& text, LaunchOptions& out);

} // namespace reminders

class NotificationsManager {
public:
    // A localised text by pack and index; empty when there is none.
    using TextSource = std::function<std::string(int pack, int index)>;
    // Records a tracking event with its first value.
    using EventSink = std::function<void(int eventId, int p1)>;

    // Keeps the stored consent; a first launch stores "not given".
    NotificationsManager(TextSource texts, EventSink events);

    void setDefaultState();
    void loadState();
    void saveState();
    bool areLocalNotificationsAcceptedByUser();
    void setAreLocalNotificationsAcceptedByUser(bool accepted) { m_accepted = accepted; }
    bool isAnyRemoteNotificationAllowed();

    void scheduleLaunchReminders();
    void scheduleLaunchReminderWithBody(const std::string& body, const std::string& action, uint32_t delaySeconds,
                                        int repeat, int type);
    void cancelScheduledReminders();
    void checkTrackingEventsWithLaunchOptions(const reminders::LaunchOptions& options);

    // The system version the version checks read; the operating system's unless set (tests).
    void setSystemVersionForChecks(const std::string& version) { m_systemVersion = version; }

private:
    std::string systemVersion() const;
    // Systems before 4.0 have no local notifications.
    bool hasLocalNotifications() const;

    TextSource m_texts;
    EventSink m_events;
    bool m_accepted = false;
    std::string m_systemVersion;
};

namespace reminders {
// The delegate's one manager: made at launch, kept for the process.
NotificationsManager* GetNotificationsManager();
void SetNotificationsManager(NotificationsManager* manager);
} // namespace reminders
