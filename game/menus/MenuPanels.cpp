// The main menu's login, leaderboard and panel operations.
#include "menus/GS_MenuMain.h"
#include "menus/MenuPages.h"
#include "menus/MenuPanels.h"

#include "menus/FlashDataBase.h"
#include "menus/PlayerLevel.h"
#include "menus/T_SWFManager.h"
#include "menus/TextManager.h"
#include "menus/TuningKits.h"

#include "core/Game.h"
#include "net/CMatchmaker.h"
#include "net/COnlineSession.h"
#include "Online/KVXPlayerLeaderboard.h"
#include "net/NetworkManager.h"
#include "profile/CareerManager.h"
#include "profile/Profile.h"
#include "race/CarManager.h"
#include "race/CarPackFormat.h"
#include "race/RaceCar.h"

#include "core/BaseState.h"
#include "net/CNetSession.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_value.h"
#include "os.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

namespace menu_panels {
constexpr int32_t kHudMovie = 7;
constexpr int32_t kMultiplayerMovie = 5;
constexpr int32_t kTuningMovie = 18;
} // namespace menu_panels
// The ratings run from 0 to 100.
constexpr int32_t kRatingScale = 100;
namespace menu_panels {
constexpr int32_t kParamColorIndex = 42;
} // namespace menu_panels
constexpr int32_t kParamDecal = 43;
namespace menu_panels {
// First parameter of the presets' colours, laid out as on the paint page: three parameters for
// each preset.
constexpr int32_t kParamPreset = 59;
} // namespace menu_panels
// The last preset starts at 59 + 3 * 9 = 86 and ends at 88; a larger count would run into the
// custom colour at 89.
constexpr int32_t kPresetCount = 10;

// Without a movie manager the call is dropped, so the functions below may run before the movies
// exist.
void call(int32_t movie, const char* method, const swfplayer::as_value* args, int32_t count) {
    if (T_SWFManager* m = T_SWFManager::FindInstance()) m->CallMethod(movie, "_root", method, args, count);
}

// Formats through the text packs when there are any, otherwise groups the digits by hand. The sign
// is taken off in 64 bits, because the lowest int32 has no positive counterpart in 32, and put
// back at the end: -1234 gives "-1,234".
std::string grouped(int32_t value) {
    std::string out;
    if (TextManager* texts = TextManager::GetInstance()) {
        texts->FormatInt(value, out, false);
        return out;
    }
    // Without the text packs: English grouping.
    const std::string digits = std::to_string(value < 0 ? -int64_t(value) : int64_t(value));
    // A comma goes in wherever the digits still to come are a multiple of three: for 1234567 that
    // is before index 1 (6 left) and index 4 (3 left), giving 1,234,567.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

swfplayer::as_value text(const std::string& s) {
    swfplayer::as_value v;
    v.set_string_copy(swfplayer::rt_string(s.c_str(), static_cast<int>(s.size())));
    return v;
}

// Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx: the two
// bytes C3 A9 count once. A null pointer gives 0.
std::size_t utf8Length(const char* s) {
    std::size_t n = 0;
    for (; s && *s; ++s)
        if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

// One star per character rather than per byte, so an accented letter doesn't show as two.
std::string MaskedText(const char* text) { return std::string(utf8Length(text), '*'); }

// Turns rows into argument lists without touching the movie. Four arguments are common to the
// kinds: row index, rank, name and the own-row mark. Kind 1 adds the time (5 in all), kind 2 the
// level and the points (6), kind 3 the races, the wins and the percentage of wins (7). The order
// is the one addLeaderboardEntry receives.
std::vector<LeaderboardCall> BuildLeaderboardCalls(int32_t kind, const std::vector<LeaderboardRow>& rows,
                                                   const char* loginName) {
    std::vector<LeaderboardCall> calls;
    // An unknown kind gives an empty list, so the loop in FillLeaderboard has nothing to send.
    if (kind < 1 || kind > 3) return calls;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LeaderboardRow& row = rows[i];
        LeaderboardCall c;
        // Upper and lower case count as equal; with a null login name no row is the player's own.
        c.own = loginName && strcasecmp(row.name.c_str(), loginName) == 0;
        // The mark travels as a word, because an argument here is either a number or a string;
        // FillLeaderboard turns it into a boolean.
        c.args = {double(i), double(row.rank), row.name, c.own ? "true" : "false"};
        if (kind == 1) {
            char time[32] = {};
            // A negative value is raised to 0 before the cast, as -1 would otherwise become
            // 4294967295.
            Game::FormatRaceTime(static_cast<uint32_t>(row.value < 0 ? 0 : row.value), time);
            c.args.push_back(std::string(time));
        } else if (kind == 2) {
            c.level = ComputePlayerLevel(row.value);
            c.args.push_back(double(c.level));
            c.args.push_back(grouped(row.value));
        } else {
            const int32_t wins = row.value;
            const int32_t races = row.races;
            c.args.push_back(double(races));
            c.args.push_back(double(wins));
            // The product is taken in 64 bits, since wins * 100 passes the int32 range above
            // 21,474,836 wins. The result is cut, not rounded: 7 wins in 9 races give 700 / 9 =
            // 77. No races give 0 rather than a division by zero.
            c.args.push_back(double(races > 0 ? int32_t(int64_t(wins) * 100 / races) : 0));
        }
        // The raw value is kept beside the formatted arguments, so FillLeaderboard needn't parse
        // the grouped text back.
        c.points = row.value;
        calls.push_back(std::move(c));
    }
    return calls;
}

// A null value shows as an empty field. Masking changes only the text sent to the movie, not the
// caller's buffer.
void GS_MenuMain::SetLoginTextField(const char* method, const char* value, bool masked) {
    const std::string shown = masked ? MaskedText(value) : std::string(value ? value : "");
    const swfplayer::as_value arg = text(shown);
    call(menu_panels::kMultiplayerMovie, method, &arg, 1);
}

// Reads the session's entries, has BuildLeaderboardCalls lay them out for the current kind and
// sends one addLeaderboardEntry per row, in the board's order.
void GS_MenuMain::FillLeaderboard() {
    COnlineSession* session = COnlineSession::Find();
    Game* game = Game::GetInstance();
    if (!session || !game) return;
    std::vector<LeaderboardRow> rows = ReadLeaderboardRows(session);
    NetworkManager& network = NetworkManager::GetInstance();
    for (const LeaderboardCall& c : BuildLeaderboardCalls(network.m_leaderboardKind, rows, game->m_szLoginName)) {
        std::vector<swfplayer::as_value> args;
        for (const LeaderboardArg& a : c.args) {
            // Numbers go to the script as numbers and the own-row words as booleans; the rest is
            // passed as text.
            if (const double* n = std::get_if<double>(&a))
                args.emplace_back(*n);
            else if (const std::string& s = std::get<std::string>(a); s == "true" || s == "false")
                args.emplace_back(s == "true");
            else
                args.push_back(text(s));
        }
        call(menu_panels::kMultiplayerMovie, "addLeaderboardEntry", args.data(), int32_t(args.size()));
        if (network.m_leaderboardKind == 2 && c.own) {
            network.SetPlayerLevel(c.points);
            network.SendLobbyUserInfo();
        }
    }
    // Taken back even when no row came, so an empty answer counts as dealt with. The early return
    // above leaves the flag as it was.
    session->SetLeaderboardAnswered(false);
}

// Sends ten blank rows through the function that adds real ones, with six arguments as for kind 2;
// the fourth is a real false, so no blank row is marked as the player's own.
void GS_MenuMain::ClearLeaderboard() {
    const swfplayer::as_value args[6] = {text(""), text(""), text(""), swfplayer::as_value(false), text(""), text("")};
    for (int i = 0; i < 10; ++i) call(menu_panels::kMultiplayerMovie, "addLeaderboardEntry", args, 6);
}

// A missing profile or career shows as zeros, so the movie gets its three arguments in any case.
void GS_MenuMain::ShowCareerSummary() {
    Profile* profile = GetCurrentProfile();
    CareerManager* career = CareerManager::FindInstance();
    const swfplayer::as_value args[3] = {text(grouped(profile ? profile->m_money : 0)),
                                         swfplayer::as_value(double(career ? career->GetTotalStars() : 0)),
                                         swfplayer::as_value(double(career ? career->GetCompletionPercent() : 0))};
    call(menu_panels::kHudMovie, "setCareerStuff", args, 3);
}

// Sends everything the menus show of one car: its figures to the HUD movie, its decal and preset
// colours to the tuning movie, and last the career summary. An index outside the car list sends
// nothing at all.
void GS_MenuMain::RefreshCarPanel(int32_t carIndex) {
    Game* game = Game::GetInstance();
    CarManager* cars = game ? game->GetCarManager() : nullptr;
    if (!cars || carIndex < 0 || carIndex >= cars->GetCarCount()) return;
    const char* maker = cars->GetCarText(carIndex, 1, 0);
    const char* model = cars->GetCarText(carIndex, 1, 1);
    char name[160];
    // A missing maker or model becomes an empty string, as a null must not reach %s. Names over
    // 159 bytes are cut to fit the buffer.
    std::snprintf(name, sizeof name, "%s %s", maker ? maker : "", model ? model : "");
    const CarPanelStats stats = ComputeCarPanelStats(*cars, carIndex);
    zorvik::os::Log::writef(1, "menus: car panel: car %d, %s: %s, %s, %s, %s", cars->GetCarParam(carIndex, 0), name,
                            stats.figure[0].c_str(), stats.figure[1].c_str(), stats.figure[2].c_str(),
                            stats.figure[3].c_str());
    // The showroom's layout of the panel: the name, the six ratings and their scale in 1-12, the
    // figures (top speed, acceleration, nitro speed, grip) as texts in 13-16, the price as a number
    // and as money text, parameter 1, the car's state, false and parameter 57.
    std::vector<swfplayer::as_value> args{text(name)};
    // The six values come first (1-6) and then the six maxima (7-12), not in pairs. Arguments
    // count by position, so one added in between would shift the ones after it.
    for (int s = 0; s < 6; ++s) args.emplace_back(double(stats.value[s]));
    for (int s = 0; s < 6; ++s) args.emplace_back(double(stats.maximum[s]));
    for (const std::string& figure : stats.figure) args.push_back(text(figure.c_str()));
    const int32_t price = cars->GetCarParam(carIndex, 5);
    std::string money;
    // Without a TextManager the money text stays empty, while the price as a number is still sent.
    if (TextManager* texts = TextManager::GetInstance()) texts->FormatMoney(price, money, 2);
    args.emplace_back(double(price));
    args.push_back(text(money.c_str()));
    args.emplace_back(double(cars->GetCarParam(carIndex, 1)));
    args.emplace_back(double(cars->GetCarState(carIndex)));
    args.emplace_back(false);
    args.emplace_back(double(cars->GetCarParam(carIndex, 57)));
    call(menu_panels::kHudMovie, "set_car_stats", args.data(), int32_t(args.size()));

    RefreshDecalPanel(carIndex);
    std::vector<swfplayer::as_value> presets;
    // Only the first of each preset's three colours is sent: parameters 59, 62 and so on up to 86.
    for (int p = 0; p < kPresetCount; ++p)
        presets.emplace_back(double(cars->GetCarParam(carIndex, menu_panels::kParamPreset + 3 * p)));
    call(menu_panels::kTuningMovie, "initPresetColors", presets.data(), int32_t(presets.size()));
    ShowCareerSummary();
}

// Checks the index itself, because ApplyPaintDecal calls it directly after testing only for
// negative values.
void GS_MenuMain::RefreshDecalPanel(int32_t carIndex) {
    Game* game = Game::GetInstance();
    CarManager* cars = game ? game->GetCarManager() : nullptr;
    if (!cars || carIndex < 0 || carIndex >= cars->GetCarCount()) return;
    const swfplayer::as_value decal(double(cars->GetCarParam(carIndex, kParamDecal)));
    call(menu_panels::kTuningMovie, "initDecal", &decal, 1);
}

// Builds the panel's numbers from the car's data alone, without touching a movie; RefreshCarPanel
// sends them.
CarPanelStats ComputeCarPanelStats(const CarManager& cars, int32_t carIndex) {
    CarPanelStats out;
    // The ratings and figures as the fitted tuning kits raise them.
    const KitStatPreview stats = ComputeKitStatPreview(cars, carIndex, -1, -1, false);
    for (int s = 0; s < 6; ++s) {
        // Cut to a whole number before the cap: 99.9 shows as 99, and 104.7 becomes 104 and then
        // 100. A rating that isn't finite shows as 0.
        out.value[s] = std::isfinite(stats.current[s]) ? static_cast<int32_t>(stats.current[s]) : 0;
        out.maximum[s] = kRatingScale;
        if (out.value[s] > out.maximum[s]) out.value[s] = out.maximum[s];
    }
    // The order here is the order of the panel's figure texts; the entries also serve as indexes
    // into stats.figure.
    const int shown[4] = {carfiles::kStatTopSpeed, carfiles::kStatAcceleration, carfiles::kStatNitroSpeed,
                          carfiles::kStatGrip};
    for (int k = 0; k < 4; ++k) {
        // A car without the figure shows a dash rather than its rating in the figure's unit.
        float figure = 0.f;
        // CarStatFigure only decides whether the car has the figure. The number it writes isn't
        // shown: the text comes from the preview, which includes the fitted kits.
        out.figure[k] = CarStatFigure(cars, carIndex, shown[k], figure) ? FormatKitStatValue(shown[k], stats.figure[shown[k]])
                                                                         : std::string("-");
    }
    return out;
}

void GS_MenuMain::PushColorMenu(int32_t button) {
    if (button != 67) return;
    const swfplayer::as_value arg("color_menu");
    call(menu_panels::kTuningMovie, "pushMenu", &arg, 1);
}

// Logs in with the names held by the game, after replacing them with the saved ones if those are
// to be used. The login texts live in fixed buffers of the game, and each copy is bounded by its
// destination's size.
void GS_MenuMain::LoginOnline() {
    Game* game = Game::GetInstance();
    if (!game) return;
    // The online services are installed with the network's session factory.
    if (!CMatchmaker::GetInstance()) {
        // Only notes that a login is wanted; nothing is sent until LoginOnline is called again
        // with a matchmaker present, which also clears the note.
        m_loginDeferred = true;
        return;
    }
    m_loginDeferred = false;
    if (game->m_bUseSavedCredentials) {
        // The text goes through "%s" rather than being the format itself, so a percent sign in a
        // name or password is copied as it is.
        std::snprintf(game->m_szLoginName, sizeof game->m_szLoginName, "%s", game->m_szSavedLoginName);
        std::snprintf(game->m_szLoginPassword, sizeof game->m_szLoginPassword, "%s", game->m_szSavedLoginPassword);
    }
    NetworkManager::GetInstance().OnlineLogin(game->m_szLoginName, game->m_szLoginPassword, game->m_szLoginText3);
    // The pair just used becomes the saved pair, so a later call that uses saved credentials
    // repeats it. When the saved pair was the source, this writes the same text back.
    std::snprintf(game->m_szSavedLoginName, sizeof game->m_szSavedLoginName, "%s", game->m_szLoginName);
    std::snprintf(game->m_szSavedLoginPassword, sizeof game->m_szSavedLoginPassword, "%s", game->m_szLoginPassword);
}

// Runs when the movie's script asks for its login fields. The session's name and password take the
// place of the game's; without a session the fields show what the game already holds.
void GS_MenuMain::FillLoginFields() {
    // Works once: the flag skips a single fill and is taken back, so the next request fills the
    // fields again.
    if (m_keepLoginFields) {
        m_keepLoginFields = false;
        return;
    }
    Game* game = Game::GetInstance();
    if (!game) return;
    COnlineSession* session = COnlineSession::Find();
    if (session) {
        std::snprintf(game->m_szLoginName, sizeof game->m_szLoginName, "%s", session->GetLoginUserName());
        std::snprintf(game->m_szLoginPassword, sizeof game->m_szLoginPassword, "%s", session->GetLoginPassword());
    }
    SetLoginTextField("update_Username_txt", game->m_szLoginName, false);
    // The movie gets stars only; the password itself stays in the game's buffer, where LoginOnline
    // reads it.
    SetLoginTextField("update_Password_txt", game->m_szLoginPassword, true);
    // Ticked when either the session or the game's own setting says so; without a session the
    // setting alone decides.
    const swfplayer::as_value remember((session && session->GetRemember()) || game->m_bUseSavedCredentials);
    call(menu_panels::kMultiplayerMovie, "login_set_remember_me", &remember, 1);
}

// Stores the index even when no car model is shown, so the choice isn't lost. For the custom
// colour, index 10, GP_Paint writes the colour parameters before it calls this.
void GS_MenuMain::ApplyPaintColorIndex(int32_t index) {
    Game* game = Game::GetInstance();
    CarManager* cars = game ? game->GetCarManager() : nullptr;
    if (!cars || m_shownCarIndex < 0) return;
    cars->SetCarParam(m_shownCarIndex, menu_panels::kParamColorIndex, index);
    if (RaceCar* car = GetShownCar()) car->SetPaintColor(index, true);
}

void GS_MenuMain::ApplyPaintDecal(int32_t decal) {
    Game* game = Game::GetInstance();
    CarManager* cars = game ? game->GetCarManager() : nullptr;
    // A negative decal has to stop here: the remainder of a negative number is not positive, so -1
    // would give slot 0, while slots start at 1.
    if (!cars || m_shownCarIndex < 0 || decal < 0) return;
    int32_t page = 0, slot = 0;
    DecalGridOf(decal, page, slot);
    cars->SetCarColorFromGrid(m_shownCarIndex, page, slot);
    if (RaceCar* car = GetShownCar()) car->SetDecal(page, slot, true);
    // Last, since it reads the car's decal parameter back and shows what the steps above left
    // there.
    RefreshDecalPanel(m_shownCarIndex);
}

// The values and the flag are reset together, so the flag never claims a target that has been
// zeroed.
void GS_MenuMain::ClearCameraMoveTarget() {
    for (float& v : m_savedCameraTarget) v = 0.f;
    m_cameraTargetSaved = false;
}

// Copies the board's entries into plain rows in the same order; without a session or a board the
// list is empty. A missing name becomes "", so the name comparison and the text conversion get a
// real string.
std::vector<LeaderboardRow> ReadLeaderboardRows(COnlineSession* session) {
    std::vector<LeaderboardRow> rows;
    KVXPlayerLeaderboard* board = session ? session->GetLeaderboard() : nullptr;
    if (!board) return rows;
    for (int32_t i = 0; i < board->GetEntryCount(); ++i) {
        LeaderboardRow row;
        row.rank = board->GetEntryRank(i);
        const char* name = board->GetEntryName(i);
        row.name = name ? name : "";
        row.value = board->GetEntryScore(i);
        const int32_t* extras = board->GetEntryExtras(i);
        // The first extra number is the count of races. An entry without extras has 0, which
        // BuildLeaderboardCalls shows as 0 percent.
        row.races = extras && board->GetExtraCount() > 0 ? extras[0] : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool sUpdateAccepted = false;

void NativeIsMultiBluetooth(const swfplayer::fn_call& fn) {
    CNetSession::GetInstance();
    fn.result->set_bool(CNetSession::GetMode() == 2);
}

void NativeIsMultiOnline(const swfplayer::fn_call& fn) { fn.result->set_bool(CNetSession::GetMode() == 3); }

void NativeIsHost(const swfplayer::fn_call& fn) { fn.result->set_bool(NetworkManager::GetInstance().m_bRaceMaster); }

void NativeIsAcademy(const swfplayer::fn_call& fn) {
    const NetworkManager& network = NetworkManager::GetInstance();
    fn.result->set_bool(network.m_bAcademyMode || network.m_bAcademyResult);
}

void NativeLoginFillUsernamePassword(const swfplayer::fn_call&) {
    if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) menu->FillLoginFields();
}

// Checks the name of the state that is current, so a confirmation arriving while another state is
// on does not start a login, even if a menu object can still be found.
void NativeMultiConfirmNamePass(const swfplayer::fn_call&) {
    Game* game = Game::GetInstance();
    BaseState* state = game ? game->GetCurrentState() : nullptr;
    if (!state || std::strcmp(state->GetName(), "GS_MenuMain") != 0) return;
    if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) menu->LoginOnline();
}

void NativeGetUpdateChoice(const swfplayer::fn_call& fn) {
    // The count is tested first, so a call without arguments never reads arg(0). Only a true
    // answer changes the flag; a false one leaves it as it was.
    if (fn.nargs > 0 && fn.arg(0).to_bool()) sUpdateAccepted = true;
}
