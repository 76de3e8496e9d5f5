// Life cycle of the Linux shell: start, focus loss and gain, termination (also from SIGINT and
// SIGTERM), and the plain functions through which the game reaches the platform.
#pragma once

#include "platform/notify/RemotePayload.h"
#include "services/reminders/NotificationsManager.h"

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// Start: application active, game orientation 0, the view's timer started.
void OnLaunch();
// Window focus lost: pauses the game.
void OnResignActive();
// Window focus gained: resumes the game.
void OnBecomeActive();
// The game leaves the player's view (after OnResignActive): paused, tracking event 14476 and the
// tracking queues saved.
void OnEnterBackground();
// The game comes back into view (before OnBecomeActive): tracking event 2681 while the main loop
// runs, and the foreground-return flag.
void OnEnterForeground();
// The launch reminders of these steps: made at launch (a launch from a reminder records its
// tracking event), scheduled when the game leaves the view (with the player's consent and the
// platform's notifications on), removed at launch and when the game comes back.
// The launch options OnLaunch reads (the notification the game was started from).
void SetLaunchOptions(const reminders::LaunchOptions& options);
// The pushed notification the game is launched from (none by default); OnLaunch reads it and
// records its tracking code.
void SetLaunchRemotePayload(const std::optional<platform::notify::RemotePayload>& payload);
// A pushed notification arriving while the game runs.
void DeliverRemoteNotification(const platform::notify::RemotePayload& payload);
// Ends the game in order: inactive, GameApp destroyed (Game saves and shuts down). Exit status.
int OnTerminate();

// SIGINT and SIGTERM ask for an orderly termination; the pump leaves at its next pass.
void InstallTerminationHandlers();
void RequestTermination();
bool IsTerminationRequested();
void ClearTerminationRequest();

} // namespace app

bool IsAppActive();
void SetAppActive(bool active);
bool HasEnteredForeground();
// The launch tracking code recorded at start (0: none).
int32_t GetLaunchTrackingCode();
// Records (or with 0 clears) the launch notification's code.
void SetLaunchTrackingCode(int32_t code);
// The promotion service's code of this game, set at launch.
inline constexpr const char* kPromoGameCode = "QXPI";
// The promotion view: StartIGP opens the promotion page with a language 0..9 (the menu music
// stops; the page records on this platform, and closes at once while no promotion service is
// set). While it is open the pump flag is clear and IsPromotionOpen holds; CheckPromotionViewOpen
// sees the page gone, clears the flag and sets the pump flag, and RestoreAfterPromotion puts the
// status bar and the menu music back. IsIGPOpen tells whether the page itself is still shown.
// SendIGPGameInfo (services/promo/GameInfoSender.h) reports the game to the promotion service.
void StartIGP(int language);
void startIGP();
void createIGP(int language, int32_t orientation);
bool IsIGPOpen();
bool IsPromotionOpen();
bool CheckPromotionViewOpen();
void RestoreAfterPromotion();
// Runs the promotion services' timers and posts; once a frame.
void PumpPromotionServices();
// One-button alert: a log line and the game's alert (app/Alerts.h); it never blocks.
void ShowNativeAlert(const char* message, const char* title, const char* button);
// The system is short of memory: with the application object and the game, the game's
// memory-warning counter goes up and its next update resets the video driver's caches.
void OnMemoryWarning();
// Watches the system's memory (platform/memory/MemoryPressure.h) once a running step and warns
// once per episode of low memory.
void PollMemoryPressure(uint64_t nowMs);
// Writes the UTF-8 text to the program's log.
void LogUTF8Message(const char* text);
// The game's pages in the platform store, opened in the desktop's browser (xdg-open): the review
// page (the rate prompt's yes) and the product page (the update notice). Their addresses are
// settings (https only, none by default); without a usable address the game's alert says the page
// is not available.
void SetStorePageAddresses(const std::string& reviewAddress, const std::string& productAddress);
// True for an address the browser may be handed: "https://" and a host, no blanks or control
// characters, at most 2048 bytes.
bool IsOpenableStoreAddress(const std::string& address);
void OpenStoreReviewPage();
void OpenStoreProductPage();
// The store's web address: the scheme and host of the product page and a '/'; empty when it is not
// set. Portal pages that lead there are opened in the browser.
std::string StoreWebAddress();
// Hands an address of the store to the desktop's browser: an openable address under the store's
// web address only. False (with a log line) when it was refused or the browser did not take it.
bool OpenStoreAddress(const std::string& address);
inline constexpr const char* kStorePageNotAvailableText = "This page of the store is not available.";
// The preferred language code ("en", "fr-FR", ...) from the environment (LANGUAGE, LC_ALL, LANG).
void GetPreferredLanguageCode(char* buffer, int size);
