/*
 * Records the store's alerts and sends them to the shell, with one kept record each for the wait
 * alert, the pending alert and the pack prompt. Alerts with buttons go out through one helper
 * whose callback brings a tag back to AnswerStoreAlert, and the tag decides between a pack choice
 * and a plain dismissal. The device orientation is shared: new records take it over, and later
 * turns are added to the stored record. Store code reaches these functions through hooks, so
 * InstallStoreAlertHooks has to run before those hooks are used.
 */
#include "menus/StoreAlerts.h"

#include "menus/AStorePage.h"
#include "menus/TextManager.h"

#include "core/GameShell.h"
#include "core/Game.h"
#include "profile/IAPGlue.h"
#include "profile/IAPToolsManager.h"
#include "profile/StoreGlobals.h"
#include "profile/StoreHooks.h"
#include "profile/StoreLog.h"

#include <cstdio>
#include <numbers>

namespace {

StoreAlertRecord sWaitAlert;
StoreAlertRecord sPendingAlert;
StoreAlertRecord sPrompt;
int32_t sDeviceOrientation = 0;
int32_t sWaitAlertCountdown = 0;

const char* const kWaitTexts[6] = {
    "Your request is being processed.\nPlease wait...",
    "Demande en cours de traitement.\nMerci de patienter...",
    "Deine Anfrage wird bearbeitet.\nBitte warten...",
    "Estamos procesando tu petición.\nPor favor espera...",
    "Stiamo esaminando la tua richiesta.\nAttendere...",
    "リクエストを処理しています。\nしばらくお待ちください…… ",
};

const char* const kOkTexts[9] = {"OK", "OK", "OK", "Acep.", "OK", "Ok", "Ok", "Ok", "Ok"};

const char* const kNoInternetTexts[9] = {
    "No internet connection available. Please make sure your device is connected to the internet.",
    "Aucune connexion Internet disponible. Veuillez vous assurer que votre appareil est connecté à Internet",
    "Keine Internetverbindung verfügbar. Versichere dich bitte, dass dein Gerät mit dem Internet verbunden ist.",
    ("No hay ninguna conexión a internet disponible. Por favor, asegúrate de que tu dispositivo esté conectado a "
     "internet."),
    "Connessione internet non disponibile. Assicurati che il tuo dispositivo sia connesso a internet.",
    "インターネット接続を利用できません\nデバイスがインターネットに接続されているかご確認ください",
    "Não há conexão disponível. Certifique-se de que seu aparelho está conectado à internet.",
    "无网络连接。请确认您的设备已经连入网络。",
    "인터넷에 연결되어 있지 않습니다. 장치가 인터넷에 연결되어 있는지 확인하세요.",
};

// A language outside 0..8 falls back to entry 0. The compiler does not check the 9 in the
// parameter, so a shorter table such as kWaitTexts must not be passed: language 7 would read past
// its six entries.
const char* nineLanguageText(const char* const table[9], int32_t language) {
    return table[language >= 0 && language < 9 ? language : 0];
}

namespace store_alerts {
// Gives an empty string when the manager or the text is missing, so callers can join and format
// the result without a null test.
std::string text(int32_t id) {
    TextManager* texts = TextManager::GetInstance();
    const char* t = texts ? texts->GetText(id) : nullptr;
    return t ? t : "";
}
} // namespace store_alerts

bool inRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Pack prompts show as an alert on the tablet codes and as an action sheet elsewhere.
bool promptAsAlert() {
    const Game* game = Game::GetInstance();
    // With no game the code defaults to 12, which selects the alert form.
    const int32_t code = game ? game->m_nDeviceModel : 12;
    return code == 7 || code == 11 || code == 12;
}

// Needs at least one button, because front() and begin() + 1 are taken from the list. The callback
// copies the tag and does not refer to the record: the answer can come frames later, when a local
// record such as the one in ShowStoreAlert is gone.
int showRecorded(StoreAlertRecord& record, int32_t tag) {
    std::vector<std::string> others(record.buttons.begin() + 1, record.buttons.end());
    return GetGameShell().ShowAlertWithButtons(record.title, record.message, record.buttons.front(), others,
                                               [tag](int, int button) { AnswerStoreAlert(tag, button); });
}

void turn(StoreAlertRecord& record, int32_t o, float seconds) {
    // Orientations other than 3 and 4 are ignored, as is a repeat of the recorded one. Half a turn
    // is added without wrapping, so going from 3 to 4 and back leaves about 6.28 and not 0. A
    // record still at 0 turns on its first 3 or 4.
    if (!record.exists || (o != 3 && o != 4) || o == record.orientation) return;
    record.rotation += static_cast<float>(std::numbers::pi);
    record.lastTurnSeconds = seconds;
    record.orientation = o;
}

struct PromptTexts {
    int32_t title, amount, buy, store, cancel;
};
// Filled by position in the order title, amount, buy, store, cancel, which is not the order of the
// buttons. Both prompts share the store text.
constexpr PromptTexts kMoneyPrompt{0x20089, 0x2008a, 0x2008b, 0x2008d, 0x2008c};
constexpr PromptTexts kStarsPrompt{0x20084, 0x20085, 0x20086, 0x2008d, 0x20087};
constexpr int32_t kOfferText = 0x2008e;

void showPrompt(bool money, int32_t amount) {
    StoreLog(money ? "CStore: moneyRequiredRequest" : "CStore: starsRequiredRequest");
    IAPToolsManager* catalogue = IAPToolsManager::Get();
    const std::string pack = money ? catalogue->GetMoneyPackFor(amount) : catalogue->GetStarPackFor(amount);
    const PromptTexts& t = money ? kMoneyPrompt : kStarsPrompt;
    const std::string title = store_alerts::text(t.title);
    const std::string amountLine = FormatStoreText(store_alerts::text(t.amount), {std::to_string(amount)});
    std::string message;
    // An offer needs both an obtained product list and a pack for the amount. Otherwise the prompt
    // still appears, with the amount but no product or price, and updateProgress is called on the
    // catalogue.
    if (catalogue->SKstatus == kListObtained && !pack.empty()) {
        const SK_PRODUCT product = catalogue->FindSKProduct(pack.c_str());
        const std::string offer = FormatStoreText(store_alerts::text(kOfferText), {product.localizedTitle, product.priceF});
        // The stars message repeats the title as its first line; the money message starts with the
        // amount.
        message = money ? amountLine + "\n" + offer : title + "\n" + amountLine + "\n" + offer;
    } else {
        catalogue->updateProgress();
        message = money ? amountLine : title + "\n" + amountLine;
    }
    // Starts from a fresh record so that the rotation of an earlier prompt does not carry over.
    sPrompt = StoreAlertRecord();
    sPrompt.exists = true;
    sPrompt.tag = money ? kStoreMoneyPromptTag : kStoreStarsPromptTag;
    sPrompt.actionSheet = !promptAsAlert();
    // The action sheet carries the message as its title; here both forms are one alert.
    sPrompt.title = sPrompt.actionSheet ? "" : title;
    sPrompt.message = message;
    // The order is fixed by AnswerStoreAlert, which reads 0 as cancel, 1 as buy and 2 as store.
    sPrompt.buttons = {store_alerts::text(t.cancel), store_alerts::text(t.buy), store_alerts::text(t.store)};
    sPrompt.orientation = sDeviceOrientation;
    sPrompt.id = showRecorded(sPrompt, sPrompt.tag);
}

} // namespace

const StoreAlertRecord& StoreWaitAlert() { return sWaitAlert; }
const StoreAlertRecord& StorePendingAlert() { return sPendingAlert; }
const StoreAlertRecord& StorePrompt() { return sPrompt; }

void SetStoreDeviceOrientation(int32_t orientation) { sDeviceOrientation = orientation; }
int32_t GetStoreDeviceOrientation() { return sDeviceOrientation; }

std::string FormatStoreText(const std::string& format, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // "%d%% of %s" with "50" and "gold" gives "50% of gold". A percent sign at the very end or
        // before another character is copied as it is, so "%2d" stays "%2d" and uses up no
        // argument.
        if (c == '%' && i + 1 < format.size()) {
            const char k = format[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (k == 'd' || k == 'i' || k == 's') {
                // Arguments are already text, so the letter only marks the place. The index moves
                // on even when the arguments have run out.
                if (next < arguments.size()) out += arguments[next];
                ++next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void ShowStoreWaitAlert(int32_t storeLanguage) {
    const int32_t state = StoreCurrentStateId();
    // In states 38 to 53, both included, the request is dropped and not kept for later.
    if (inRange(state, 38, 53)) return;
    // The text is chosen on the first show and then kept, so a later change of language does not
    // reach it until ResetStoreAlerts clears the record.
    if (!sWaitAlert.exists) {
        sWaitAlert.exists = true;
        sWaitAlert.message = StoreTableText(kWaitTexts, storeLanguage);
    }
    sWaitAlert.orientation = sDeviceOrientation;
    sWaitAlert.shown = true;
    GetGameShell().ShowWaitAlert(sWaitAlert.message);
    std::printf("quorvex: store wait alert: %s\n", sWaitAlert.message.c_str());
    std::fflush(stdout);
}

void HideStoreWaitAlert() {
    // A second hide does nothing. The record keeps `exists`, its text and its rotation, so turns
    // are still tracked while the alert is hidden.
    if (!sWaitAlert.shown) return;
    sWaitAlert.shown = false;
    GetGameShell().HideWaitAlert();
    std::printf("quorvex: store wait alert hidden\n");
    std::fflush(stdout);
}

void SetStoreWaitAlertOrientation(int32_t orientation) { sWaitAlert.orientation = orientation; }

void SetStoreWaitAlertCountdown(int32_t frames) { sWaitAlertCountdown = frames; }
int32_t GetStoreWaitAlertCountdown() { return sWaitAlertCountdown; }

void StepStoreWaitAlertCountdown(int32_t deviceOrientation) {
    // A count of 0 or less is idle and is not lowered further. Starting from 3, the first two
    // steps return at 2 and 1, and the third reaches 0 and goes on to the turn.
    if (sWaitAlertCountdown <= 0 || --sWaitAlertCountdown > 0) return;
    // Recorded as the other landscape, so the turn below always matches the device.
    sWaitAlert.orientation = 4;
    // With 4 recorded, a device at 3 adds half a turn and a device at 4 adds none.
    RotateStoreWaitAlert(deviceOrientation);
}

void RotateStoreWaitAlert(int32_t deviceOrientation) {
    // Stored even when turn() ignores the value, so alerts shown later record the orientation as
    // it was given.
    sDeviceOrientation = deviceOrientation;
    turn(sWaitAlert, deviceOrientation, 0.f);
}

void ShowPendingStoreAlert() {
    StoreLog("CStoreObserver: AlertViewFailTransaction: %d", g_storeAlertCode);
    const int32_t code = g_storeAlertCode;
    // -1 means that nothing is waiting.
    if (code == -1) return;
    const int32_t state = StoreCurrentStateId();
    std::string message, button = "OK";
    bool show = false;
    if (code == 0) {
        // The message for code 0 is limited to these states; elsewhere the code is still used up
        // below without an alert.
        show = state == 9 || inRange(state, 13, 17) || state == 20 || inRange(state, 22, 28);
        message = store_alerts::text(0x60185);
        button = nineLanguageText(kOkTexts, g_storeLanguage);
    } else if (code == 2) {
        show = state != 0 && state != 1 && state != 4 && state != 5;
        message = nineLanguageText(kNoInternetTexts, g_storeLanguage);
    } else if (!g_storeAlertMessage.empty()) {
        show = true;
        message = g_storeAlertMessage;
        g_storeAlertMessage.clear();
    }
    if (show) {
        sPendingAlert = StoreAlertRecord();
        sPendingAlert.exists = true;
        sPendingAlert.message = message;
        sPendingAlert.buttons = {button};
        // Tag 0 is neither prompt tag, so the answer clears this record and goes to
        // StoreAlertDismissed.
        sPendingAlert.id = showRecorded(sPendingAlert, 0);
    }
    sPendingAlert.orientation = sDeviceOrientation;
    // Reset whether or not an alert was shown: a code that arrives in an unsuitable state is
    // dropped, not held back.
    g_storeAlertCode = -1;
}

void RotatePendingStoreAlert(int32_t deviceOrientation) {
    sDeviceOrientation = deviceOrientation;
    turn(sPendingAlert, deviceOrientation, 0.1f);
}

void ShowStoreAlert(const StoreAlert& alert) {
    // A local record, so this alert is not available through the accessors and does not follow
    // later turns. Its tag must differ from 42 and 43 unless the answer is to be handled as a pack
    // prompt's.
    StoreAlertRecord record;
    record.exists = true;
    record.title = alert.title;
    record.message = alert.message;
    record.buttons = alert.buttons;
    // Keeps the list from being empty, which showRecorded requires.
    if (record.buttons.empty()) record.buttons.push_back("OK");
    record.orientation = sDeviceOrientation;
    record.id = showRecorded(record, alert.tag);
}

void StoreMoneyRequiredRequest(int32_t amount) { showPrompt(true, amount); }
void StoreStarsRequiredRequest(int32_t amount) { showPrompt(false, amount); }

void AnswerStoreAlert(int32_t tag, int button) {
    if (tag != kStoreMoneyPromptTag && tag != kStoreStarsPromptTag) {
        sPendingAlert = StoreAlertRecord();
        StoreAlertDismissed(tag, button);
        return;
    }
    const bool money = tag == kStoreMoneyPromptTag;
    IAPToolsManager* catalogue = IAPToolsManager::Get();
    // The amount comes from the catalogue and not from the prompt, which does not store the one it
    // was given. It has to be read before the reset further down sets it to 0. That reset touches
    // only the currency of this prompt and runs after cancel too.
    if (button == 1) {
        if (money)
            BuyMoneyPackFor(catalogue->m_moneyNeeded);
        else
            BuyStarPackFor(catalogue->m_starsNeeded);
    } else if (button == 2) {
        // Page type 0 goes with money and 1 with stars.
        OpenAStore(money ? 0 : 1);
    }
    (money ? catalogue->m_moneyNeeded : catalogue->m_starsNeeded) = 0;
    sPrompt = StoreAlertRecord();
}

void InstallStoreAlertHooks() {
    StoreHooks& hooks = GetStoreHooks();
    hooks.openAStore = [](int type) { OpenAStore(type); };
    // The language is read when the hook is called, not when it is installed.
    hooks.showStoreWaitAlert = [] { ShowStoreWaitAlert(g_storeLanguage); };
    hooks.hideStoreWaitAlert = [] { HideStoreWaitAlert(); };
    hooks.setWaitAlertCountdown = [](int frames) { SetStoreWaitAlertCountdown(frames); };
    hooks.showAlert = [](const StoreAlert& alert) { ShowStoreAlert(alert); };
    hooks.moneyRequiredPrompt = [](int amount) { StoreMoneyRequiredRequest(amount); };
    hooks.starsRequiredPrompt = [](int amount) { StoreStarsRequiredRequest(amount); };
    // This call sits in a separate table from the store hooks, so both have to be filled.
    GetIAPGlueScreens().showPendingStoreAlert = [] { ShowPendingStoreAlert(); };
}

void ResetStoreAlerts() {
    // Clears only the records kept here. An alert on screen is not closed, and the waiting alert
    // code and message stay as they are.
    sWaitAlert = StoreAlertRecord();
    sPendingAlert = StoreAlertRecord();
    sPrompt = StoreAlertRecord();
    sDeviceOrientation = 0;
    sWaitAlertCountdown = 0;
}
