// Pushed notifications and promotion links of the delegate. Notifications come from the
// notification source (empty by default: on Linux the launcher's --launch-notification
// push:FILE.json and the input script's "notify FILE.json"): invitations to a network game,
// promotion pushes and plain messages, shown as alerts (app/Alerts.h) and acted on by the answer.
// Promotion links ask the maker's redirect service (the promotion "exit" host; none by default,
// so a link ends in its failure path) for an address and open it when it is an https address on
// the allow-list (empty by default). Links carry no device identifier.
#pragma once

#include "core/GameName.h"
#include "platform/notify/RemotePayload.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace push {

inline constexpr const char* kAlertTitle = kGameName;
inline constexpr const char* kPushCategory = "PUSH_R";
inline constexpr int kCodeInvitation = 20227;
inline constexpr int kCodePromotion = 19486;
inline constexpr int kEventNotification = 14490;
inline constexpr int kEventPromotionAnswer = 14533;
inline constexpr int kValuePromotionAnswer = 20228;
inline constexpr int kEventInvitationAccepted = 20223;
inline constexpr int kLinkTimeoutMs = 13000;
// The online service's numbers of the game's two editions, accepted as invitation senders.
inline constexpr int kDefaultInvitationGameIds[2] = {1790, 1791};
void SetAcceptedInvitationGameIds(int first, int second);
bool IsAcceptedInvitationSender(int gameId);

// What the notifications reach outside this file; the defaults reach the game, tests record.
struct Hooks {
    std::function<void(int event, const std::vector<int>& values)> track;
    std::function<void(const std::string& user)> remoteLaunch; // Game::OnRemoteLaunchRequest(2, user)
    std::function<bool()> raceOnTop;                           // the top state is "GS_Race"
    std::function<void()> pauseRace;                           // the race's connection-lost pause, peers told
    std::function<bool()> pauseGame;                           // GameApp::Pause; false without GameApp
    std::function<bool()> resumeGame;                          // GameApp::Resume; false without GameApp
    std::function<int()> playerLanguage;                       // the profile's language 1..9; -1 none
    std::function<std::pair<int, int>()> starsAndMoney;        // 0, 0 without a profile
    std::function<bool(const std::string& address)> openAddress; // xdg-open
};
Hooks& GetHooks();
// The game's hooks again.
void ResetHooks();

// The player's language as the alerts' index (French 1, German 2, Italian 3, Spanish 4,
// Japanese 5, Korean 6, Chinese 7, Portuguese 8, anything else 0), from the profile's 1..9.
int AlertLanguageIndex(int playerLanguage);
// The promotion language number (English 0, French 1, German 2, Spanish 3, Italian 4, Japanese 5,
// Portuguese 6, Chinese 7, Korean 8) of an alert language index.
int PromotionLanguageNumber(int alertIndex);
int PlayerAlertLanguageIndex();
int PlayerPromotionLanguageNumber();

struct AlertText {
    std::string message;
    const char* button;
};
// The links' no-network alert by alert index, the push link's no-internet alert by promotion
// number (out of range: English).
AlertText NoNetworkAlert(int alertIndex);
AlertText NoInternetAlert(int promotionNumber);
// The push link's language code by promotion number; the button links' by alert index.
const char* LinkLanguageCode(int promotionNumber);
const char* ButtonLinkLanguageCode(int alertIndex);

// The facts a link is filled with (each percent-encoded as it goes in; no device identifier).
struct LinkValues {
    std::string gameCode;
    std::string version;
    std::string language;
    std::string country;
    std::string promotedGame;
    std::string category;
    std::string device;
    std::string firmware;
};
// Replaces every placeholder in one pass, so a value never has a placeholder of its own replaced.
std::string FillTemplate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& values);
std::string BuildPushPromotionLink(const std::string& host, const LinkValues& values);
// Kind 0 the twitter link, 1 the lite edition's, 2 the support link; any other kind: empty.
std::string BuildButtonLink(int kind, const std::string& host, const LinkValues& values);
// The values of this run (game code, GameApp's version text, the locale's country, the model
// name and the kernel release) with the language code given.
LinkValues CurrentLinkValues(const std::string& language);

// The device token as lowercase hexadecimal (Linux has no push service: the text stays empty).
std::string DeviceTokenText(const unsigned char* bytes, std::size_t size);
void SetDeviceToken(const unsigned char* bytes, std::size_t size);
const std::string& GetPushTokenText();

// The launch payload: the launch tracking code (0 for none).
int HandleLaunchPayload(const platform::notify::RemotePayload& payload);
// A notification while running.
void HandleRemoteNotification(const platform::notify::RemotePayload& payload);
void AlertAnswered(int alertId, int button);

const std::string& PendingInvitationUser();
bool IsPromotionPending();
const std::string& PromotionCode();
const std::string& PushCategory();
int PromotionAlertId();
void ResetPendingPromotion();
// The promotion language number of the promotion view and the links (0..9).
void SetPromotionLanguage(int number);
int GetPromotionLanguage();
// Forgets every notification and link state (tests).
void ResetState();

// A link request: one GET, reported once from Update.
class LinkTransport {
public:
    virtual ~LinkTransport() = default;
    // False when the connection cannot be made.
    virtual bool Get(const std::string& url, int timeoutMs) = 0;
    virtual void Update() = 0;
    virtual bool Finished() const = 0;
    virtual bool Succeeded() const = 0;
    virtual const std::string& Body() const = 0;
    virtual const std::string& Error() const = 0;
};
// The online libraries' HTTP client.
std::unique_ptr<LinkTransport> MakeHttpLinkTransport();
// Tests replace the transport; an empty factory puts the HTTP one back.
void SetLinkTransportFactory(std::function<std::unique_ptr<LinkTransport>()> factory);

// The push promotion link for a promotion language number, and the button links by kind.
void EnterAppStore(int promotionNumber);
void buttonEventGet(int kind);
// The reply of a link request and its failure.
void LinkReplyReceived(const std::string& body);
void LinkFailed(const std::string& error, const std::string& url);
// Interaction back, indicator off, the no-network alert.
void forceAlertMsg();
// Runs the link request; once a frame.
void PumpLinks();
bool IsLinkRequestRunning();
// The window takes touches; a link request blocks it.
bool IsWindowInteractionEnabled();
bool IsActivityShown();
bool IsBackFromLink();
// The application is active again: after an opened address, interaction and indicator come back.
void OnBecomeActiveAfterLink();

// Hosts whose https addresses a link reply may open (none by default).
void SetReplyHostAllowList(std::vector<std::string> hosts);
bool IsAllowedReplyAddress(const std::string& address);

} // namespace push

// Opens the promotion link of a launch by promotion push, once; Game::Update calls it every frame.
void OpenPendingPushPromotion();
