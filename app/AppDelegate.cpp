/*
 * Turns the application's life-cycle events into work for the game, the profile, tracking,
 * reminders and the shared movie, and opens the promotion and store pages. What the system hands
 * over at launch is kept in file statics, so it has to be set before OnLaunch reads it. Signals
 * only raise a flag that ordinary code polls, and OnTerminate does the saving and teardown.
 * Opening the promotion page switches the main loop's pump flag off, and CheckPromotionViewOpen
 * has to be polled to switch it on again. Store addresses pass one shared check before the hook in
 * push opens them.
 */
#include "app/AppDelegate.h"

#include "app/PortalLink.h"
#include "KVLivePortal/KVLiveViewController.h"
#include "profile/CareerManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/IAPGlue.h"
#include "profile/IAPToolsManager.h"
#include "profile/StoreHooks.h"
#include "core/Game.h"
#include "core/MemoryWarning.h"
#include "platform/memory/MemoryPressure.h"
#include "menus/StoreAlerts.h"

#include "app/GameApp.h"
#include "net/NetworkManager.h"
#include "app/MainLoop.h"
#include "app/MoviePlayer.h"
#include "app/ExternalDisplay.h"
#include "app/Alerts.h"
#include "app/PushNotifications.h"
#include "app/ViewInput.h"
#include "menus/TextManager.h"
#include "services/promo/GameInfoSender.h"
#include "services/promo/IgpPage.h"
#include "services/promo/RecordingIgpView.h"
#include "services/reminders/NotificationsManager.h"
#include "services/tracking/TrackingManager.h"
#include "sound/SoundManager.h"

#include "os.h"
#include "platform/notify/NotificationCenter.h"

#include <csignal>
#include <optional>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool s_appActive = true;
bool s_enteredForeground = false;
int32_t s_launchTrackingCode = 0;
// Written inside a signal handler, where volatile sig_atomic_t is the plain type that C and C++
// allow for this.
volatile std::sig_atomic_t s_terminate = 0;
reminders::LaunchOptions s_launchOptions;
// Neither this nor the launch options are cleared after use, so a second OnLaunch acts on the same
// values unless they are set anew.
std::optional<platform::notify::RemotePayload> s_launchPayload;
// Stays true after the page has closed until CheckPromotionViewOpen notices, so it can differ from
// IsIGPOpen for a while.
bool s_promotionOpen = false;

// The text id carries the pack in its upper 16 bits and the index in the lower ones: pack 2, index
// 5 gives 0x20005. Without a text manager or a text the reminder gets an empty string, not null.
std::string reminderText(int pack, int index) {
    TextManager* texts = TextManager::GetInstance();
    const char* text = texts ? texts->GetText((pack << 16) | index) : nullptr;
    return text ? text : "";
}

void recordReminderEvent(int eventId, int p1) { kvot::TrackingManager::GetInstance()->AddEvent(eventId, 0, p1); }

// Saving or freeing memory here could deadlock or corrupt state, as the signal may interrupt any
// code; the handler therefore does nothing but store the flag.
extern "C" void onTerminationSignal(int) { s_terminate = 1; }

} // namespace

namespace app {

void OnLaunch() {
    s_appActive = true;
    s_enteredForeground = false;
    s_launchTrackingCode = 0;
    SetStatusBarOrientation(1);
    SetCurrentGameOrientation(0);
    SetDeviceOrientation(0);
    // The external display's connect and disconnect end the shared movie (observed once).
    static const bool s_movieObservesDisplay = [] {
        auto& centre = platform::notify::NotificationCenter::defaultCenter();
        centre.addObserver(kExternalDisplayDidConnectNotification, [](const std::string&) { OnExternalDisplayConnected(); });
        centre.addObserver(kExternalDisplayDidDisconnectNotification,
                           [](const std::string&) { OnExternalDisplayDisconnected(); });
        // The value is a dummy: the static's initialiser runs on the first launch only, so a
        // repeated OnLaunch in the same process does not add the observers twice.
        return true;
    }();
    (void)s_movieObservesDisplay;
    // The tracking manager exists before the game starts.
    kvot::TrackingManager::GetInstance();
    SetIGPGameCode(kPromoGameCode);
    // An existing manager is kept on a repeated launch. The two callbacks give it its texts and
    // its way to record events.
    if (!reminders::GetNotificationsManager())
        reminders::SetNotificationsManager(new NotificationsManager(reminderText, recordReminderEvent));
    NotificationsManager* notifications = reminders::GetNotificationsManager();
    notifications->setDefaultState();
    notifications->checkTrackingEventsWithLaunchOptions(s_launchOptions);
    // Takes back what OnEnterBackground scheduled, since the player is now here; OnEnterForeground
    // does the same.
    notifications->cancelScheduledReminders();
    // A launch by a pushed notification.
    if (s_launchPayload)
        if (const int code = push::HandleLaunchPayload(*s_launchPayload); code != 0) s_launchTrackingCode = code;
}

void SetLaunchRemotePayload(const std::optional<platform::notify::RemotePayload>& payload) { s_launchPayload = payload; }

void DeliverRemoteNotification(const platform::notify::RemotePayload& payload) { push::HandleRemoteNotification(payload); }

void SetLaunchOptions(const reminders::LaunchOptions& options) { s_launchOptions = options; }

void OnEnterBackground() {
    s_appActive = false;
    // Launch reminders need a known language (none for a player who leaves on the first-language
    // screen) and the texts to say them in.
    NotificationsManager* notifications = reminders::GetNotificationsManager();
    if (GetGameLanguageIndex() != 0 && notifications && TextManager::GetInstance() &&
        notifications->areLocalNotificationsAcceptedByUser())
        notifications->scheduleLaunchReminders();
    if (GameApp* app = GetGameApp()) {
        app->Pause();
        // A network race keeps going in the background; elsewhere the game is marked lost.
        if (!NetworkManager::GetInstance().m_bMultiplayerRace) FlagNetworkLossOnBackground();
    }
    // The store's please-wait alert does not outlive the game's leaving.
    HideStoreWaitAlert();
    // A game in the background may be ended without being asked: the disk holds what it shows.
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->SaveIfChanged();
    kvot::TrackingManager* tracking = kvot::TrackingManager::GetInstance();
    // Added before Save, so that the event of leaving is part of what is saved.
    tracking->AddEvent(14476, 0, 14486);
    tracking->Save();
}

void OnEnterForeground() {
    // Back in a store screen: the product list's merge moves on.
    if (Game::GetInstance()) {
        const int id = StoreCurrentStateId();
        // States 22 to 28 count as store screens here; in other states the product list is left
        // alone.
        if (id >= 22 && id <= 28) IAPToolsManager::Get()->updateProgress();
    }
    if (NotificationsManager* notifications = reminders::GetNotificationsManager())
        notifications->cancelScheduledReminders();
    if (IsSocialPortalOpen()) kvlive::KVLiveViewController::sharedSingleton().reloadHomePage();
    if (IsMainLoopRunning()) {
        // The profile's stars and money.
        Profile* profile = GetCurrentProfile();
        CareerManager* career = CareerManager::FindInstance();
        // A missing career or profile is reported as 0 stars or 0 money, so the event is sent in
        // either case.
        kvot::TrackingManager::GetInstance()->AddEvent(2681, 0, 0, career ? career->GetTotalStars() : 0,
                                                       profile ? profile->m_money : 0);
        // Set only while the main loop runs, so a foreground event during startup does not count;
        // OnLaunch resets it.
        s_enteredForeground = true;
    }
    if (GetGameApp()) SendIGPGameInfo(push::PlayerPromotionLanguageNumber(), true);
}

// The lighter interruption: it pauses the movie and the game but saves nothing and schedules no
// reminders, which is left to OnEnterBackground. OnBecomeActive undoes it.
void OnResignActive() {
    PauseSharedMovie();
    s_appActive = false;
    if (GameApp* app = GetGameApp()) app->Pause();
}

void OnBecomeActive() {
    // The movie resumes as the game comes back.
    ResumeSharedMovie();
    // Back from an address a link opened.
    push::OnBecomeActiveAfterLink();
    s_appActive = true;
    // The store's requests may go out again and its observer starts afresh.
    if (IAPGlue::IsStoreCreated()) IAPGlue::OnApplicationActive();
    if (GameApp* app = GetGameApp()) {
        // The game resumes before its Wi-Fi session is checked.
        app->Resume();
        CheckWifiSessionOnResume();
    }
}

// The order matters: the profile is saved while the game still exists, then the game is destroyed,
// and tracking goes last because the teardown may still record events.
int OnTerminate() {
    s_appActive = false;
    // Whatever the run changed is what the next launch loads, however the run was ended.
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->SaveAtExit();
    DestroyGameApp();
    // The manager saves its queues as it goes.
    kvot::TrackingManager::DestroyInstance();
    return 0;
}

void InstallTerminationHandlers() {
    struct sigaction action;
    // Zeroed flags leave SA_RESTART off, so a blocking system call can return early with EINTR and
    // the flag gets noticed sooner. The handler also stays installed, so a second signal just sets
    // the flag again.
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void RequestTermination() { s_terminate = 1; }
bool IsTerminationRequested() { return s_terminate != 0; }
void ClearTerminationRequest() { s_terminate = 0; }

} // namespace app

bool IsAppActive() { return s_appActive; }
void SetAppActive(bool active) { s_appActive = active; }
bool HasEnteredForeground() { return s_enteredForeground; }
int32_t GetLaunchTrackingCode() { return s_launchTrackingCode; }
void SetLaunchTrackingCode(int32_t code) { s_launchTrackingCode = code; }

namespace {
// Owns the view; the page is given only a raw pointer. It is replaced when the next page opens,
// not released when the page closes.
std::unique_ptr<promo::RecordingIgpView> s_igpView;
}

void StartIGP(int language) {
    if (SoundManager* sound = SoundManager::FindInstance()) sound->PlayMusic(-1);
    // The language travels through push: startIGP takes no argument and reads it back from there.
    push::SetPromotionLanguage(language);
    // Already on the main thread: the page opens before this returns.
    startIGP();
}

void startIGP() {
    const int32_t orientation = DeviceOrientationToInterfaceOrientation(GetCurrentGameOrientation(), 3);
    createIGP(push::GetPromotionLanguage(), orientation);
}

void createIGP(int language, int32_t orientation) {
    (void)orientation; // the page lays itself out over the screen as it is
    igpHtmlNewViewController* page = igpHtmlNewViewController::sharedSingleton();
    // With a page already open nothing changes here, so the view in use is not replaced under it.
    if (page->isInIGP()) return;
    // a new page is laid over the game's screen as it is now
    const bool landscape = GetScreenLongSide() > 0;
    // The long side becomes the width, so a 1024 by 768 screen gives a page of that size. While
    // the screen size is still 0 the page gets 320 by 480.
    const double w = landscape ? GetScreenLongSide() : 320;
    const double h = landscape ? GetScreenShortSide() : 480;
    s_igpView = std::make_unique<promo::RecordingIgpView>(w, h);
    page->setView(s_igpView.get());
    page->startIgpHtmlWithLanguage(language, GetIGPGameCode());
    if (MainLoop* view = MainLoop::Instance()) view->SetPumpFlag(false);
    s_promotionOpen = true;
}

bool IsIGPOpen() { return igpHtmlNewViewController::sharedSingleton()->isInIGP(); }

bool IsPromotionOpen() { return s_promotionOpen; }

// Needs regular calls, because the pump flag stays off until one of them sees that the page has
// gone. The answer is the state after that update.
bool CheckPromotionViewOpen() {
    // The page's view left the screen: the game takes over again.
    if (s_promotionOpen && !IsIGPOpen()) {
        s_promotionOpen = false;
        if (MainLoop* view = MainLoop::Instance()) view->SetPumpFlag(true);
    }
    return s_promotionOpen;
}

void RestoreAfterPromotion() {
    // Orientation 4 is kept; all other values, unknown ones included, become 3.
    SetStatusBarOrientationByDelegate(GetDeviceOrientation() == 4 ? 4 : 3);
    if (SoundManager* sound = SoundManager::FindInstance()) sound->PlayMusic(602);
}

void PumpPromotionServices() {
    igpHtmlNewViewController::sharedSingleton()->Update();
    PumpGameInfoSenders();
    // Headless alerts get their cancel answer here, and an alert shown by such an answer waits for
    // the next call.
    app::PumpAlerts();
    push::PumpLinks();
}

void ShowNativeAlert(const char* message, const char* title, const char* button) {
    // A longer text is cut to 511 characters in the log line only; the alert gets it whole. Null
    // arguments become empty strings in both.
    char line[512];
    std::snprintf(line, sizeof line, "%s: %s [%s]", title ? title : "", message ? message : "", button ? button : "");
    zorvik::os::Log::write(line, 1);
    // The game's own alert: drawn in the window, answered by script or, headless, at once.
    app::ShowAlert(title ? title : "", message ? message : "", button ? button : "", {}, nullptr);
}

void OnMemoryWarning() {
    if (GetGameApp() && Game::GetInstance()) NoteMemoryWarning(Game::GetInstance());
}

void PollMemoryPressure(uint64_t nowMs) {
    // Static, so that the watch keeps its state from one poll to the next.
    static platform::memory::MemoryPressureWatch watch;
    if (watch.poll(nowMs)) OnMemoryWarning();
}

void LogUTF8Message(const char* text) { zorvik::os::Log::write(text ? text : "", 1); }

namespace {
std::string s_storeReviewAddress;
std::string s_storeProductAddress;

void openStorePage(const std::string& address, const char* which) {
    // Tested from left to right: the hook runs only for an address that passed the check and only
    // if it is set. A hook answering false counts as a failure too, and the player then sees the
    // alert.
    if (!IsOpenableStoreAddress(address) || !push::GetHooks().openAddress || !push::GetHooks().openAddress(address)) {
        LogUTF8Message((std::string("Store ") + which + " page: " + (address.empty() ? "no address set" : "not opened")).c_str());
        TextManager* texts = TextManager::GetInstance();
        const char* ok = texts ? texts->GetText(NetworkManager::kTextOk) : nullptr;
        app::ShowAlert("", kStorePageNotAvailableText, ok && *ok ? ok : "OK", {}, nullptr);
        return;
    }
    LogUTF8Message((std::string("Store ") + which + " page opened").c_str());
}
} // namespace

void SetStorePageAddresses(const std::string& reviewAddress, const std::string& productAddress) {
    s_storeReviewAddress = reviewAddress;
    s_storeProductAddress = productAddress;
}

bool IsOpenableStoreAddress(const std::string& address) {
    constexpr std::string_view scheme = "https://";
    // The scheme must be in lower case and something must follow it: the bare 8 characters are
    // refused, as is anything above 2048.
    if (address.size() <= scheme.size() || address.size() > 2048 || address.compare(0, scheme.size(), scheme) != 0)
        return false;
    const char host = address[scheme.size()];
    if (host == '/' || host == '?' || host == '#' || host == '@') return false;
    // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and fail
    // the test for spaces and control characters. As it is, they pass.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

void OpenStoreReviewPage() { openStorePage(s_storeReviewAddress, "review"); }
void OpenStoreProductPage() { openStorePage(s_storeProductAddress, "product"); }

std::string StoreWebAddress() {
    if (!IsOpenableStoreAddress(s_storeProductAddress)) return {};
    constexpr std::size_t kScheme = 8;  // "https://"
    // The search starts behind the scheme, whose own slashes would otherwise end it at once.
    // Without a path, query or fragment it finds nothing, and substr takes the whole address.
    const std::size_t end = s_storeProductAddress.find_first_of("/?#", kScheme);
    // The closing slash makes this usable as a prefix: without it, a host "shop.example" would
    // also match "shop.example.other".
    return s_storeProductAddress.substr(0, end) + "/";
}

bool OpenStoreAddress(const std::string& address) {
    const std::string web = StoreWebAddress();
    // With no usable product address set, everything is refused. The prefix includes the slash
    // after the host, so the bare host without one is refused as well.
    if (web.empty() || address.compare(0, web.size(), web) != 0 || !IsOpenableStoreAddress(address)) {
        LogUTF8Message("Store page from the portal: refused (not under the store's address)");
        return false;
    }
    // Unlike openStorePage this shows no alert; the caller learns of the failure from the result.
    if (!push::GetHooks().openAddress || !push::GetHooks().openAddress(address)) {
        LogUTF8Message("Store page from the portal: not opened");
        return false;
    }
    LogUTF8Message("Store page from the portal opened");
    return true;
}

void GetPreferredLanguageCode(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    const char* code = nullptr;
    // The first variable with a usable value wins. "C" and "POSIX" name no language and are
    // skipped, and with nothing left the code is "en".
    for (const char* name : {"LANGUAGE", "LC_ALL", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v && std::strcmp(v, "C") != 0 && std::strcmp(v, "POSIX") != 0) {
            code = v;
            break;
        }
    }
    if (!code) code = "en";
    int i = 0;
    // Copies up to the first colon or dot and turns underscores into hyphens: "de_DE.UTF-8" gives
    // "de-DE", and the list "fr:en" gives "fr". One byte is kept for the terminator, so a buffer
    // of 3 gets "de" and a buffer of 1 an empty string.
    for (; i < size - 1 && code[i] && code[i] != ':' && code[i] != '.'; ++i) buffer[i] = code[i] == '_' ? '-' : code[i];
    buffer[i] = 0;
}
