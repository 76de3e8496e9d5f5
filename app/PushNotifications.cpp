/*
 * Turns push payloads into alerts, game launches and promotion links, and runs the single link
 * request that such a link or a button starts. A running notification goes from
 * HandleRemoteNotification to an alert and back through AlertAnswered; a launch promotion is
 * stored and opened later by OpenPendingPushPromotion. Both promotion paths meet in EnterAppStore,
 * which blocks touches and starts a GET that PumpLinks must drive until it ends in
 * LinkReplyReceived or LinkFailed. State lives in file-level variables, and the game is reached
 * through replaceable hooks.
 */
#include "app/PushNotifications.h"

#include "app/Alerts.h"
#include "core/Game.h"
#include "app/GameApp.h"
#include "core/BaseState.h"

#include "platform/device/SystemInfo.h"
#include "profile/CareerManager.h"
#include "profile/Profile.h"
#include "race/GS_Race.h"
#include "services/promo/GameInfoSender.h"
#include "services/promo/HttpRequest.h"
#include "services/promo/PromoLinks.h"
#include "services/tracking/TrackingManager.h"

#include "os.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the address
// handler inherits the session's environment.
extern char** environ;

namespace push {

namespace {

// Kept apart from ResetState, which leaves these ids, the hooks, the transport factory and the
// host allow-list as they are.
int s_acceptedIds[2] = {kDefaultInvitationGameIds[0], kDefaultInvitationGameIds[1]};
Hooks s_hooks;
bool s_hooksSet = false;

std::string s_pushToken;
std::string s_promotionCode;
std::string s_pushCategory;
bool s_pendingPromotion = false;
// For both alert ids, -1 means that no such alert is waiting for an answer.
int s_promotionAlertId = -1;
int s_invitationAlertId = -1;
int s_promotionLanguage = 0;
// Held as a string: a name of any length fits.
std::string s_invitationUser;

// Interaction and activity change together: a link start sets false and true, stopActivity sets
// true and false. While s_backFromLink is set, touches stay blocked although no request is
// running.
bool s_interaction = true;
bool s_activity = false;
bool s_backFromLink = false;
// Null unless a GET is in flight; PumpLinks and IsLinkRequestRunning rely on that.
std::unique_ptr<LinkTransport> s_request;
std::string s_requestUrl;
std::function<std::unique_ptr<LinkTransport>()> s_transportFactory;
std::vector<std::string> s_allowedHosts;

void log(const char* text) { zorvik::os::Log::write(text, 1); }

// Picks the AddEvent form by the number of values, from none to three. Values past the third are
// not sent.
void defaultTrack(int event, const std::vector<int>& v) {
    kvot::TrackingManager* tracking = kvot::TrackingManager::GetInstance();
    if (v.size() >= 3)
        tracking->AddEvent(event, 0, v[0], v[1], v[2]);
    else if (v.size() == 2)
        tracking->AddEvent(event, 0, v[0], v[1]);
    else if (v.size() == 1)
        tracking->AddEvent(event, 0, v[0]);
    else
        tracking->AddEvent(event, 0);
}

void defaultRemoteLaunch(const std::string& user) {
    if (Game* game = Game::GetInstance()) {
        game->OnRemoteLaunchRequest(2, user.c_str());
    } else {
        // Before the game exists (a launch): the request waits for the main menu.
        g_bRemoteLaunchPending = true;
        g_bRemoteLaunchAlertShown = false;
    }
}

bool defaultRaceOnTop() {
    Game* game = Game::GetInstance();
    BaseState* top = game ? game->GetCurrentState() : nullptr;
    // The state is recognised by its name, so renaming "GS_Race" in the state class without
    // changing it here would stop invitations from pausing a race.
    return top && std::strcmp(top->GetName(), "GS_Race") == 0;
}

void defaultPauseRace() {
    if (GS_Race* race = GS_Race::FindInstance()) race->ShowConnectionLost(GS_Race::kReasonPause, true);
}

bool defaultPauseGame() {
    GameApp* app = GetGameApp();
    if (app) app->Pause();
    return app != nullptr;
}

bool defaultResumeGame() {
    GameApp* app = GetGameApp();
    if (app) app->Resume();
    return app != nullptr;
}

int defaultPlayerLanguage() {
    Profile* profile = GetCurrentProfile();
    return profile ? profile->GetLanguage() : -1;
}

std::pair<int, int> defaultStarsAndMoney() {
    Profile* profile = GetCurrentProfile();
    CareerManager* career = CareerManager::FindInstance();
    // Without a profile the stars are reported as 0 too, even when a career manager exists.
    if (!profile) return {0, 0};
    return {career ? career->GetTotalStars() : 0, profile->m_money};
}

// The address opened by the desktop's handler, without a shell.
bool defaultOpenAddress(const std::string& address) {
    pid_t pid = 0;
    const char* argv[] = {"xdg-open", address.c_str(), nullptr};
    // The address travels as one argv entry, so characters such as & or ; in it are not
    // interpreted by a shell. posix_spawnp returns an error number directly, with 0 for success.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
    int status = 0;
    // Blocks the caller until xdg-open exits: its exit status decides the result, and waiting also
    // reaps the child so that no zombie process remains.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Hooks gameHooks() {
    Hooks h;
    h.track = defaultTrack;
    h.remoteLaunch = defaultRemoteLaunch;
    h.raceOnTop = defaultRaceOnTop;
    h.pauseRace = defaultPauseRace;
    h.pauseGame = defaultPauseGame;
    h.resumeGame = defaultResumeGame;
    h.playerLanguage = defaultPlayerLanguage;
    h.starsAndMoney = defaultStarsAndMoney;
    h.openAddress = defaultOpenAddress;
    return h;
}

// Fills the hooks on first use. The flag, not the content, tells whether that was done, so a hook
// emptied through GetHooks stays empty; callers therefore test a hook before calling it, as
// calling an empty std::function throws.
Hooks& hooks() {
    if (!s_hooksSet) {
        s_hooks = gameHooks();
        s_hooksSet = true;
    }
    return s_hooks;
}

// Adapts promo::HttpRequest to the LinkTransport interface by plain forwarding, so the link code
// does not depend on the HTTP client and a factory can put another transport in its place.
class HttpLinkTransport : public LinkTransport {
public:
    bool Get(const std::string& url, int timeoutMs) override { return m_request.Get(url, timeoutMs); }
    void Update() override { m_request.Update(); }
    bool Finished() const override { return m_request.Finished(); }
    bool Succeeded() const override { return m_request.Succeeded(); }
    const std::string& Body() const override { return m_request.Body(); }
    const std::string& Error() const override { return m_request.Error(); }

private:
    promo::HttpRequest m_request;
};

std::string redirectHost() { return promo::GetPromoHosts().exit; }

// Ends the blocked state of a link. Each path that opens nothing has to come through here, or the
// window would go on refusing touches.
void stopActivity() {
    s_interaction = true;
    s_activity = false;
}

// Passes no answer callback, so closing such an alert never reaches AlertAnswered.
void showOneButton(const AlertText& text) { app::ShowAlert("", text.message, text.button, {}, nullptr); }

// Starts a link request; false (interaction restored) when the connection cannot be made.
bool requestLink(const std::string& url) {
    // Dropping the previous request first means a new link replaces one still in flight, whose
    // result is then not reported.
    s_request.reset();
    s_requestUrl = url;
    if (url.empty() || redirectHost().empty()) {
        stopActivity();
        return false;
    }
    // An unset factory means the HTTP transport. A factory may also return null, which counts as a
    // connection that cannot be made.
    std::unique_ptr<LinkTransport> transport = s_transportFactory ? s_transportFactory() : MakeHttpLinkTransport();
    if (!transport || !transport->Get(url, kLinkTimeoutMs)) {
        stopActivity();
        return false;
    }
    // Stored only after Get succeeded, so a failed start leaves s_request null and PumpLinks has
    // nothing to report a second time.
    s_request = std::move(transport);
    return true;
}

} // namespace

void SetAcceptedInvitationGameIds(int first, int second) {
    s_acceptedIds[0] = first;
    s_acceptedIds[1] = second;
}

bool IsAcceptedInvitationSender(int gameId) { return gameId == s_acceptedIds[0] || gameId == s_acceptedIds[1]; }

Hooks& GetHooks() { return hooks(); }

void ResetHooks() {
    s_hooks = gameHooks();
    s_hooksSet = true;
}

// The first of two language numberings used here. Spanish, profile 4, gives alert index 4, which
// PromotionLanguageNumber turns into 3, and LinkLanguageCode(3) is "SP". Korean goes 9, 6, 8,
// "KR". The -1 of a missing profile falls to English.
int AlertLanguageIndex(int playerLanguage) {
    // profile languages: 1 English, 2 French, 3 German, 4 Spanish, 5 Italian, 6 Japanese,
    // 7 Portuguese, 8 Chinese, 9 Korean
    switch (playerLanguage) {
    case 2: return 1;
    case 3: return 2;
    case 5: return 3;
    case 4: return 4;
    case 6: return 5;
    case 9: return 6;
    case 8: return 7;
    case 7: return 8;
    default: return 0;
    }
}

int PromotionLanguageNumber(int alertIndex) {
    // Indexed by alert index. Italian and Spanish swap places (3 and 4), as do Korean and
    // Portuguese (6 and 8); the rest keep their number.
    static const int kNumbers[9] = {0, 1, 2, 4, 3, 5, 8, 7, 6};
    return alertIndex >= 0 && alertIndex < 9 ? kNumbers[alertIndex] : 0;
}

int PlayerAlertLanguageIndex() {
    Hooks& h = hooks();
    // With no hook set the language counts as unknown, which gives English.
    return AlertLanguageIndex(h.playerLanguage ? h.playerLanguage() : -1);
}

int PlayerPromotionLanguageNumber() { return PromotionLanguageNumber(PlayerAlertLanguageIndex()); }

// Rows follow the alert index, with Italian before Spanish. NoInternetAlert's rows follow the
// promotion number, so the two tables and their arguments cannot be exchanged.
AlertText NoNetworkAlert(int i) {
    static const AlertText kTexts[9] = {
        {"Cannot connect to server. No network found. Please try again later.", "OK"},
        {"Impossible de se connecter au serveur. Aucun r\u00e9seau trouv\u00e9. Veuillez r\u00e9essayer plus tard.", "OK"},
        {"Verbindung zum Server nicht m\u00f6glich. Kein Netzwerk gefunden. Versuche es bitte sp\u00e4ter erneut.", "OK"},
        {"Impossibile connettersi al server. Nessuna rete trovata. Riprova pi\u00f9 tardi.", "OK"},
        {"No se puede conectar con el servidor. No se ha encontrado ninguna red disponible. Por favor, int\u00e9ntalo m\u00e1s tarde.",
         "Acep."},
        {"\u30cd\u30c3\u30c8\u30ef\u30fc\u30af\u304c\u898b\u3064\u304b\u308a\u307e\u305b\u3093 \u518d\u5ea6\u304a\u8a66\u3057\u304f\u3060\u3055\u3044",
         "Ok"},
        {"\uc11c\ubc84\uc5d0 \uc5f0\uacb0\ud560 \uc218 \uc5c6\uc2b5\ub2c8\ub2e4. \ub124\ud2b8\uc6cc\ud06c\ub97c \ucc3e\uc744 \uc218 \uc5c6\uc2b5\ub2c8\ub2e4. \ub098\uc911\uc5d0 \ub2e4\uc2dc \uc2dc\ub3c4\ud558\uc138\uc694.",
         "OK"},
        {"\u65e0\u6cd5\u8fde\u63a5\u5230\u670d\u52a1\u5668\u3002\u627e\u4e0d\u5230\u7f51\u7edc\u8fde\u63a5\u3002\u8bf7\u7a0d\u540e\u91cd\u8bd5\u3002", "OK"},
        {"N\u00e3o foi poss\u00edvel conectar ao servidor. Rede n\u00e3o encontrada. Tente novamente mais tarde.", "OK"},
    };
    return kTexts[i >= 0 && i < 9 ? i : 0];
}

AlertText NoInternetAlert(int n) {
    static const AlertText kTexts[9] = {
        {"No internet connection available. Please make sure your device is connected to the internet.", "OK"},
        {"Aucune connexion Internet disponible. Veuillez vous assurer que votre appareil est connect\u00e9 \u00e0 Internet", "OK"},
        {"Keine Internetverbindung verf\u00fcgbar. Versichere dich bitte, dass dein Ger\u00e4t mit dem Internet verbunden ist.",
         "OK"},
        {"No hay ninguna conexi\u00f3n a internet disponible. Por favor, aseg\u00farate de que tu dispositivo est\u00e9 conectado a internet.",
         "Acep."},
        {"Connessione internet non disponibile. Assicurati che il tuo dispositivo sia connesso a internet.", "OK"},
        {"\u30a4\u30f3\u30bf\u30fc\u30cd\u30c3\u30c8\u63a5\u7d9a\u3092\u5229\u7528\u3067\u304d\u307e\u305b\u3093\n"
         "\u30c7\u30d0\u30a4\u30b9\u304c\u30a4\u30f3\u30bf\u30fc\u30cd\u30c3\u30c8\u306b\u63a5\u7d9a\u3055\u308c\u3066\u3044\u308b\u304b\u3054\u78ba\u8a8d\u304f\u3060\u3055\u3044",
         "OK"},
        {"N\u00e3o h\u00e1 conex\u00e3o dispon\u00edvel. Certifique-se de que seu aparelho est\u00e1 conectado \u00e0 internet.", "OK"},
        {"\u65e0\u7f51\u7edc\u8fde\u63a5\u3002\u8bf7\u786e\u8ba4\u60a8\u7684\u8bbe\u5907\u5df2\u7ecf\u8fde\u5165\u7f51\u7edc\u3002", "OK"},
        {"\uc778\ud130\ub137\uc5d0 \uc5f0\uacb0\ub418\uc5b4 \uc788\uc9c0 \uc54a\uc2b5\ub2c8\ub2e4. \uc7a5\uce58\uac00 \uc778\ud130\ub137\uc5d0 \uc5f0\uacb0\ub418\uc5b4 \uc788\ub294\uc9c0 \ud655\uc778\ud558\uc138\uc694.",
         "OK"},
    };
    return kTexts[n >= 0 && n < 9 ? n : 0];
}

// Takes a promotion number, where 3 is Spanish. ButtonLinkLanguageCode takes an alert index, where
// 3 is Italian; mixing them up would send the wrong language.
const char* LinkLanguageCode(int n) {
    static const char* const kCodes[9] = {"EN", "FR", "DE", "SP", "IT", "JP", "BR", "CN", "KR"};
    return kCodes[n >= 0 && n < 9 ? n : 0];
}

const char* ButtonLinkLanguageCode(int i) {
    // by alert index: English, French, German, Italian, Spanish, Japanese; the others English
    static const char* const kCodes[9] = {"EN", "FR", "DE", "IT", "SP", "JP", "EN", "EN", "EN"};
    return kCodes[i >= 0 && i < 9 ? i : 0];
}

// Walks the text once and tries the names at each position in list order, the first match winning.
// Inserted text goes to the output and is not scanned again: in "game=PROMOTEDGAME&lg=LANG" a
// promoted game called "LANG" stays "LANG", while the template's own LANG is filled. If one name
// began with another, the longer would have to come first.
std::string FillTemplate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        // Empty names are skipped because they would match everywhere without moving i forward,
        // and the loop would not end.
        for (const auto& [name, value] : values)
            if (!name.empty() && text.compare(i, name.size(), name) == 0) {
                out += value;
                i += name.size();
                replaced = true;
                break;
            }
        // Text that starts no placeholder is copied byte by byte, so multi-byte characters pass
        // through unchanged.
        if (!replaced) out += text[i++];
    }
    return out;
}

namespace {
// Pairs placeholder names with values for FillTemplate. Values are encoded here because
// FillTemplate inserts them as they are. A name in a link template that is missing from this list
// would stay in the address as literal text.
std::vector<std::pair<std::string, std::string>> encoded(const LinkValues& v, bool push) {
    using promo::PercentEncode;
    std::vector<std::pair<std::string, std::string>> out;
    if (push) {
        out.emplace_back("FROMGAME", PercentEncode(v.gameCode));
        out.emplace_back("PROMOTEDGAME", PercentEncode(v.promotedGame));
        out.emplace_back("PUSHCTG", PercentEncode(v.category));
    } else {
        // In button links both the current game and the lite edition's placeholder receive this
        // game's own code.
        out.emplace_back("CURRENTGAME", PercentEncode(v.gameCode));
        out.emplace_back("GAMELITE", PercentEncode(v.gameCode));
    }
    out.emplace_back("VERSION", PercentEncode(v.version));
    out.emplace_back("LANG", PercentEncode(v.language));
    out.emplace_back("COUNTRY", PercentEncode(v.country));
    out.emplace_back("DEVICE", PercentEncode(v.device));
    out.emplace_back("FIRMWARE", PercentEncode(v.firmware));
    // No device identifier is sent.
    out.emplace_back("UDIDPHONE", "");
    // The empty value is still listed so that the link ends in "udid=" and not in the
    // placeholder's name.
    return out;
}
} // namespace

std::string BuildPushPromotionLink(const std::string& host, const LinkValues& v) {
    if (host.empty()) return {};
    return FillTemplate("http://" + host +
                            "/redir/?from=FROMGAME&op=IPHO&game=PROMOTEDGAME&ctg=PUSHCTG&pp=1&ver=VERSION&lg=LANG"
                            "&country=COUNTRY&d=DEVICE&f=FIRMWARE&udid=UDIDPHONE",
                        encoded(v, true));
}

std::string BuildButtonLink(int kind, const std::string& host, const LinkValues& v) {
    // Indexed by kind. The range test below guards this array, so a new path needs both the array
    // size and that test changed.
    static const char* const kPaths[3] = {
        "/redir/?from=CURRENTGAME&op=IPHO&pp=1&t=twitter&game=CURRENTGAME&ver=VERSION&lg=LANG&country=COUNTRY&d=DEVICE"
        "&f=FIRMWARE&udid=UDIDPHONE",
        "/redir/?from=GAMELITE&op=IPHO&pp=1&game=CURRENTGAME&ver=VERSION&lg=LANG&country=COUNTRY&d=DEVICE&f=FIRMWARE"
        "&udid=UDIDPHONE",
        "/redir/?from=CURRENTGAME&op=IPHO&ctg=SUPPORT&pp=1&game=CURRENTGAME&ver=VERSION&lg=LANG&country=COUNTRY"
        "&d=DEVICE&f=FIRMWARE&udid=UDIDPHONE",
    };
    if (host.empty() || kind < 0 || kind > 2) return {};
    // The host goes in as it is: only the path's placeholders are filled.
    return "http://" + host + FillTemplate(kPaths[kind], encoded(v, false));
}

// Gathers the values afresh for each link. The promoted game and category are those of the last
// promotion push, so the push must be stored before EnterAppStore runs; button links do not use
// these two.
LinkValues CurrentLinkValues(const std::string& language) {
    LinkValues v;
    v.gameCode = GetIGPGameCode();
    GameApp* app = GetGameApp();
    v.version = app ? app->GetVersion() : "";
    v.language = language;
    v.country = promo::LocaleCountryCode();
    // A locale without a country still fills the COUNTRY parameter, with "XX".
    if (v.country.empty()) v.country = "XX";
    v.promotedGame = s_promotionCode;
    v.category = s_pushCategory;
    v.device = platform::device::deviceModelName();
    v.firmware = promo::SystemVersionText();
    return v;
}

// Writes two digits per byte, high half first: the bytes 0x0a 0xff become "0aff". A null pointer
// gives an empty text whatever the size.
std::string DeviceTokenText(const unsigned char* bytes, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; bytes && i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

void SetDeviceToken(const unsigned char* bytes, std::size_t size) { s_pushToken = DeviceTokenText(bytes, size); }
const std::string& GetPushTokenText() { return s_pushToken; }

// Acts without an alert, as the player already answered by launching. An invitation goes straight
// to the remote launch hook, while a promotion is only marked pending for
// OpenPendingPushPromotion. A missing or unknown type, or a refused sender, returns 0 and changes
// nothing.
int HandleLaunchPayload(const platform::notify::RemotePayload& p) {
    if (!p.hasType) return 0;
    if (p.type == "play") {
        if (!IsAcceptedInvitationSender(p.fromQZN)) return 0;
        s_invitationUser = p.username;
        if (hooks().remoteLaunch) hooks().remoteLaunch(s_invitationUser);
        // A name left here would make HandleRemoteNotification believe an invitation is still on
        // screen and drop the next one.
        s_invitationUser.clear();
        return kCodeInvitation;
    }
    if (p.type == "igpcode") {
        s_promotionCode = p.igpcode;
        s_pushCategory = kPushCategory;
        s_pendingPromotion = true;
        log("Auto launching with igpcode...");
        return kCodePromotion;
    }
    return 0;
}

// Shows the alert for the payload's type, remembers its id for AlertAnswered, then tracks the
// notification with the player's stars and money. An invitation dropped because one is open, or
// because its sender is refused, returns early and is not tracked.
void HandleRemoteNotification(const platform::notify::RemotePayload& p) {
    int code = 0;
    if (p.hasType && p.type == "play") {
        log("Notification Type = INVITE");
        // The stored name doubles as the mark of an open invitation, so one is handled at a time.
        if (!s_invitationUser.empty()) {
            log("CANT SHOW PUSH NOTIFICATION BECAUSE WE ALREADY ARE SHOWING IT");
            return;
        }
        // A refused sender leaves no name behind.
        if (!IsAcceptedInvitationSender(p.fromQZN)) return;
        s_invitationUser = p.username;
        s_invitationAlertId = app::ShowAlert(kAlertTitle, p.body, p.buttonIgnore, {p.buttonPlay}, AlertAnswered);
        if (hooks().raceOnTop && hooks().raceOnTop() && hooks().pauseRace) hooks().pauseRace();
        code = kCodeInvitation;
    } else if (p.hasType && p.type == "igpcode") {
        log("Notification Type = PROMO");
        // Pauses for as long as the alert is open; AlertAnswered resumes the game whichever button
        // is chosen.
        if (hooks().pauseGame) hooks().pauseGame();
        // Stored before the answer is known, since CurrentLinkValues reads the code from here when
        // the link is built. The pending flag stays untouched: here the answer opens the link, not
        // the frame loop.
        s_promotionCode = p.igpcode;
        s_pushCategory = kPushCategory;
        s_promotionAlertId = app::ShowAlert(kAlertTitle, p.body, p.buttonIgnore, {p.actionKey}, AlertAnswered);
        code = kCodePromotion;
    } else {
        log("Notification Type = OTHER");
        app::ShowAlert(kAlertTitle, p.body, p.buttonOk, {}, AlertAnswered);
        code = kCodePromotion;
    }
    const std::pair<int, int> sm = hooks().starsAndMoney ? hooks().starsAndMoney() : std::pair<int, int>{0, 0};
    if (hooks().track) hooks().track(kEventNotification, {code, sm.first, sm.second});
}

// Matches the answer to its alert by id. Button 1 accepts and any other value declines. Plain
// messages also report here, but their id is not kept, so they match neither alert and change
// nothing.
void AlertAnswered(int alertId, int button) {
    if (alertId == s_promotionAlertId) {
        // Forgotten before acting, so a repeated report of the same alert does not open the link
        // or resume the game again.
        s_promotionAlertId = -1;
        if (button == 1) {
            if (hooks().track) hooks().track(kEventPromotionAnswer, {kValuePromotionAnswer});
            s_promotionLanguage = PlayerPromotionLanguageNumber();
            EnterAppStore(s_promotionLanguage);
        }
        if (hooks().resumeGame) hooks().resumeGame();
        return;
    }
    // Only the invitation's own alert answers it: a message answered meanwhile keeps it pending.
    if (alertId != s_invitationAlertId) return;
    s_invitationAlertId = -1;
    if (button == 1) {
        if (hooks().track) hooks().track(kEventInvitationAccepted, {kCodeInvitation});
        if (hooks().remoteLaunch) hooks().remoteLaunch(s_invitationUser);
    }
    // Cleared on either answer, after the launch hook has used the name, which lets the next
    // invitation be shown.
    s_invitationUser.clear();
}

const std::string& PendingInvitationUser() { return s_invitationUser; }
bool IsPromotionPending() { return s_pendingPromotion; }
const std::string& PromotionCode() { return s_promotionCode; }
const std::string& PushCategory() { return s_pushCategory; }
int PromotionAlertId() { return s_promotionAlertId; }
void ResetPendingPromotion() { s_pendingPromotion = false; }
// A number outside 0 to 9 is stored as 0, English.
void SetPromotionLanguage(int number) { s_promotionLanguage = number >= 0 && number <= 9 ? number : 0; }
int GetPromotionLanguage() { return s_promotionLanguage; }

void ResetState() {
    s_pushToken.clear();
    s_promotionCode.clear();
    s_pushCategory.clear();
    s_pendingPromotion = false;
    s_promotionAlertId = -1;
    s_invitationAlertId = -1;
    s_promotionLanguage = 0;
    s_invitationUser.clear();
    s_interaction = true;
    s_activity = false;
    s_backFromLink = false;
    s_request.reset();
    s_requestUrl.clear();
}

std::unique_ptr<LinkTransport> MakeHttpLinkTransport() { return std::make_unique<HttpLinkTransport>(); }

void SetLinkTransportFactory(std::function<std::unique_ptr<LinkTransport>()> factory) {
    s_transportFactory = std::move(factory);
}

void EnterAppStore(int n) {
    const std::string url = BuildPushPromotionLink(redirectHost(), CurrentLinkValues(LinkLanguageCode(n)));
    // A new busy indicator; the window takes no touches until the request ends.
    s_activity = true;
    s_interaction = false;
    if (!requestLink(url)) showOneButton(NoInternetAlert(n));
}

// Uses the alert index for both the link's language code and its failure text, unlike
// EnterAppStore, which works with the promotion number.
void buttonEventGet(int kind) {
    const int i = PlayerAlertLanguageIndex();
    const std::string url = BuildButtonLink(kind, redirectHost(), CurrentLinkValues(ButtonLinkLanguageCode(i)));
    s_activity = true;
    s_interaction = false;
    if (!requestLink(url)) showOneButton(NoNetworkAlert(i));
}

void LinkReplyReceived(const std::string& body) {
    zorvik::os::Log::writef(1, "Succeeded! Received %d bytes of data", static_cast<int>(body.size()));
    s_request.reset();
    // The body is taken as the whole address, with no trimming or parsing. The list check comes
    // first, so a refused address never reaches the opener.
    if (IsAllowedReplyAddress(body) && hooks().openAddress && hooks().openAddress(body)) {
        // The address took the player out: interaction comes back when the game is active again.
        s_backFromLink = true;
        return;
    }
    // Nothing was opened: the game goes on at once.
    zorvik::os::Log::write("link reply: not an allowed address, nothing opened", 1);
    stopActivity();
}

// Handles a request that started and then failed. A request that could not start is reported by
// EnterAppStore or buttonEventGet instead.
void LinkFailed(const std::string& error, const std::string& url) {
    s_request.reset();
    zorvik::os::Log::writef(1, "Connection failed! Error - %s %s", error.c_str(), url.c_str());
    forceAlertMsg();
}

void forceAlertMsg() {
    stopActivity();
    showOneButton(NoNetworkAlert(PlayerAlertLanguageIndex()));
}

void PumpLinks() {
    if (!s_request) return;
    s_request->Update();
    if (!s_request->Finished()) return;
    // The request ends here: its reply outlives it.
    const std::unique_ptr<LinkTransport> done = std::move(s_request);
    // Copied because s_requestUrl changes with the next request.
    const std::string url = s_requestUrl;
    if (done->Succeeded())
        LinkReplyReceived(done->Body());
    else
        LinkFailed(done->Error(), url);
}

bool IsLinkRequestRunning() { return s_request != nullptr; }
bool IsWindowInteractionEnabled() { return s_interaction; }
bool IsActivityShown() { return s_activity; }
bool IsBackFromLink() { return s_backFromLink; }

void OnBecomeActiveAfterLink() {
    // Becoming active for another reason, with a request still in flight, must not give touches
    // back early.
    if (!s_backFromLink) return;
    stopActivity();
    s_backFromLink = false;
}

void SetReplyHostAllowList(std::vector<std::string> hosts) { s_allowedHosts = std::move(hosts); }

bool IsAllowedReplyAddress(const std::string& address) {
    static const std::string kScheme = "https://";
    if (address.compare(0, kScheme.size(), kScheme) != 0) return false;
    for (char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\' || c == '"') return false;
    const std::size_t start = kScheme.size();
    const std::size_t end = address.find_first_of("/?#", start);
    const std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // No user part, and the host (with its port) exactly one of the list.
    if (authority.empty() || authority.find('@') != std::string::npos) return false;
    for (const std::string& host : s_allowedHosts)
        if (!host.empty() && authority == host) return true;
    return false;
}

} // namespace push

// Cheap to call each frame: it returns at once unless HandleLaunchPayload stored a promotion.
// Waiting until now lets the link use the player's language from the profile.
void OpenPendingPushPromotion() {
    if (!push::IsPromotionPending()) return;
    zorvik::os::Log::write("Opening App store...", 1);
    // Cleared first: the link's failure path does not open it again.
    push::ResetPendingPromotion();
    push::EnterAppStore(push::PlayerPromotionLanguageNumber());
}
