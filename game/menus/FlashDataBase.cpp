/*
 * Keeps one array of Flash values whose position is the only key the game uses, while movies reach
 * the same slots by name through the parallel name table. Data comes in through the typed setters
 * or in bulk from a script object, and goes out through the typed getters or as a screen's group
 * of members. A slot takes the type of its last write and the typed getters don't convert, so
 * writer and reader have to agree on it. Arrays need a loaded movie's player, which the hooks
 * supply, so those must be installed first.
 */
#include "menus/FlashDataBase.h"

#include "swfplayer/as_array.h"
#include "swfplayer/as_object.h"
#include "swfplayer/ref_counted.h"

#include "os.h"

#include <cmath>
#include <cstring>

namespace {

// A name's place here is its variable's index, and the initial values, screen groups and HUD lists
// below refer to it by bare number. A name put in the middle would shift all later ones, so a new
// one goes at the end with kVariableCount raised, as "graphics_detail" at 132. If the count
// outgrows the names, the spare entries are null and FindVariable would pass them to strcmp.
const char* const kVariableNames[FlashDataBase::kVariableCount] = {
    "buttonClick", "sound_master_lvl", "sound_music_lvl", "sound_sfx_lvl", "sound_engine_lvl",
    "sound_co_driver_lvl", "joysticX", "joysticY", "xDelta", "yDelta",
    "hud_raceType", "hud_multiMsg", "hud_wrongway", "hud_trophy", "hud_trophyState",
    "hud_trophyState2", "hud_carSpeed", "hud_nitroValue", "hud_playerPosition", "hud_playerLap",
    "hud_playerLife", "hud_nitroLevel", "hud_emp", "PrimeText", "SecText",
    "ThirdText", "TimerText", "Label1", "Label2", "DriftText",
    "DriftSum", "RPM", "totalPlayers", "totalLap", "current_takedown",
    "objective_takedown", "GforceValue", "mini_map_option", "turnPercent", "manufacturerName",
    "modelName", "startGame", "trackID", "control_type", "control_sensitivity",
    "steering_control", "steering_sensitivity", "steering_calibration", "throttle_control", "throttle_sensitivity",
    "throttle_calibration", "gearShift_control", "stabilityControl", "tractionControl", "horizonCalibration",
    "camera_type", "switch_opponent_positions", "units_kmh", "car_prim_RGB", "car_prim_preset_colors",
    "car_sec_RGB", "car_sec_preset_colors", "car_window_RGB", "car_decal_layer", "car_decal_type",
    "car_decal_index", "car_decal_RGB", "car_nb_decals_full", "car_nb_decals_custom", "car_neon_RGB",
    "car_lights_RGB", "car_rim_RGB", "selectedCup", "selectedEvent", "multi_trackID",
    "multi_gameModeID", "multi_lapID", "multi_roomID", "multi_private", "multi_addAI",
    "player_position", "my_track", "my_track_name", "my_race_type", "my_race_type_string",
    "my_eventType", "prize_cash", "takedown_cash", "drif_cash", "jump_cash",
    "other_cash", "wrecked_cash", "totalRace_cash", "totalCareer_cash", "takedown_total",
    "drift_total", "jump_total", "wrecked_total", "unlock_required", "unlock_type",
    "unlock_icon", "car_name", "car_stat_1", "car_stat_2", "car_stat_3",
    "car_stat_4", "car_stat_5", "career_cash", "car_price", "buy_now",
    "tuning_kit_name", "decal_name", "event_name", "cup_name", "sponsor_name",
    "map_name", "current_event", "color_index", "r_value", "g_value",
    "b_value", "decal_family", "decal_specific", "player_names", "players_number",
    "net_players_number", "total_laps", "player_speeds", "player_places", "player_current_laps",
    "player_nitro_levels", "player_camera_positions",
    // The options screen's graphics detail step (1 to 3; 0 when the detail row is none of them).
    "graphics_detail",
};

// The position is the number GetButtonIndex answers, so the entries keep their places, blank ones
// included: "btn_nitro" is 35 and "Beat'Em All" is 114.
const char* const kButtonNames[FlashDataBase::kButtonCount] = {
    "btnMultiplayer", "btn_find_friend", "btn_leaderboard", "btn_play_now", "btn_host_game",
    "btn_join_game", "btn_option_online", "btn_option_local", "btn_wifi", "btn_bluetooth",
    "btn_next_host", "btn_next_join", "btn_CarSelect", "btn_readyStart", "btn_back_host",
    "btn_back_join", "btn_back_lobby", "btn_comfirm_loggin", "btn_back_loggin", "btn_back_search",
    "btnGarage", "btnMoreGames", "btn_freemium", "btnOptions", "btnAStore",
    "btn_AStore_career", "btn_AStore_career_popout", "btn_AStore_buy_stars", "btn_store_stars", "btn_store_cash",
    "btn_store_tunning", "btn_AStore_buy_cash", "btn_AStore_buy_tunnings", "btnCareer", "btnQuickRace",
    "btn_nitro", "btn_brake", "btn_pedal", "btn_gear_up", "btn_gear_down",
    "btn_info", "btn_music", "EMP_btn", "btn_igm", "restart_btn",
    "return_btn", "btn_lostConnectionOk", "resume_btn", "btnEject", "playlist_btn",
    "mute_btn", "btn_back", "back_btn", "btn_back_main", "btn_next_vehicle",
    "btn_previous_vehicle", "btn_race", "btn_normal_race", "btn_last_man_standing", "btn_beat_them_all",
    "btn_under_pressure", "btn_duel", "btn_time_attack", "btn_collector", "btn_drift_challenge",
    "btn_i", "BtnTrack", "btn_color", "btn_free_view", "result_next_btn",
    "btn_back_to_main", "btn_next", "skip_unlocks", "btn_buy", "btn_next_event",
    "btn_custom_color", "btn_custom_color_prim", "btn_custom_color_sec", "btn_color_window", "btn_lost_retry",
    "btn_to_career_menu", "btn_to_main_menu", "btn_retry", "btn_to_career_menu", "btn_replay",
    "btn_tunning", "btn_kick", "btnLobby", "btnMainMenu", "btn_KVLIVE",
    "btn_createAccount", "btn_retreivePassword", "btn_Twitter", "btn_CustomerCare", "btn_close_notification",
    "btn_confirm_upgrade", "btn_cancel_upgrade", "btn_close_update", "cheat_show_request", "cheat_show_finish",
    "addCash_btn", "addStar_btn", "Astore_back", "Astore_backToMain", "Astore_sub_back",
    "btn_tunning_addcash", "custom_controls_btn", "back_custom_controls_btn", "reset_controls_pos_btn", "Normal Race",
    "Elimination", "", "", "", "Beat'Em All",
    "", "", "", "", "btn_Academy_Ranking",
};

// The second "btn_to_career_menu"; its name already stands at 80.
constexpr int kRepeatedButton = 83;

// A screen name and the indexes written for it, in list order. An empty list still makes the name
// known, but BindScreenVariables answers false for it, as it does for an unknown name.
struct ScreenGroup {
    const char* name;
    std::vector<int> variables;
};

// The numbers are positions in kVariableNames: "end_race" takes the whole run from player_position
// (80) to wrecked_total (97), and "Option Menu" ends with graphics_detail (132).
const ScreenGroup kScreenGroups[FlashDataBase::kScreenGroupCount] = {
    {"InGameHud", {}},
    {"select_vehicle", {}},
    {"end_race", {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97}},
    {"unlockables", {99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115}},
    {"Option Menu", {1, 2, 3, 4, 5, 45, 48, 51, 57, 55, 43, 44, 37, 132}},
    {"AirPlayHud", {123, 124, 125, 126, 127, 128, 129, 130, 131}},
};

// Indexes ResetHudVariables sets to -1. Of the range 10 to 36, 21 and 22 stand in neither this
// list nor the next, so a reset leaves them as they are.
const int kHudNumbers[] = {10, 12, 16, 31, 36, 17, 19, 33, 18, 32, 20, 34, 35, 30, 14, 15};
// Variables 11 and 13 start as the number 0 and become strings at the first reset; 23 to 29 are
// strings from the start.
const int kHudTexts[] = {11, 13, 23, 24, 25, 26, 27, 28, 29};

bool validIndex(int index) { return index >= 0 && index < FlashDataBase::kVariableCount; }

// GetValue returns a reference, so a bad index needs an object that outlives the call; this one is
// shared and const.
const swfplayer::as_value& undefinedValue() {
    static const swfplayer::as_value value{};
    return value;
}

} // namespace

// Made on first use and returned by reference, so whoever installs the hooks assigns to the
// members directly. Until moviePlayer is set, SetArray finds no player and returns false.
FlashArrayHooks& GetFlashArrayHooks() {
    static FlashArrayHooks hooks;
    return hooks;
}

FlashDataBase::FlashDataBase() { SetInitialValues(); }

// Empties the slots from the last to the first, so that none still holds a script object when the
// members themselves are destroyed.
FlashDataBase::~FlashDataBase() {
    for (int i = kVariableCount - 1; i >= 0; --i) m_values[i].set_undefined();
}

// Sets every slot to the number 0 first, so the lines after it need only list the exceptions and
// must stay below that loop. A slot left at 0 is a number, not a boolean: GetBool reads it as
// false because of its type.
void FlashDataBase::SetInitialValues() {
    for (swfplayer::as_value& value : m_values) value.set_double(0);
    SetInt(1, 70);
    for (int i = 2; i <= 5; ++i) SetInt(i, 100);
    for (int i = 23; i <= 29; ++i) SetString(i, "");
    SetInt(30, -1);
    SetInt(36, 100);
    SetBool(37, true);
    SetInt(42, 1);
    SetInt(46, 50);
    SetInt(49, 50);
    SetInt(50, 40);
    SetInt(52, 100);
    SetBool(53, true);
    SetBool(56, false);
    SetBool(57, false);
    SetInt(58, 0x9B1616);
    SetInt(60, 0xF5F5F5);
    SetInt(62, 0x808080);
    SetInt(71, 0x808080);
    SetInt(65, -1);
    SetInt(66, 0xF46D00);
    SetInt(70, 0xFFFFFF);
    SetInt(116, -1);
    SetInt(117, -1);
    SetInt(122, -1);
}

const char* FlashDataBase::GetVariableName(int index) { return validIndex(index) ? kVariableNames[index] : nullptr; }

// Compares case-sensitively from index 0 upwards, so the first of two equal names would win.
int FlashDataBase::FindVariable(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < kVariableCount; ++i)
        if (std::strcmp(kVariableNames[i], name) == 0) return i;
    return -1;
}

const char* FlashDataBase::GetButtonName(int position) {
    return position >= 0 && position < kButtonCount ? kButtonNames[position] : nullptr;
}

// The value is stored as a double, which holds any int32_t exactly, so GetNumber gives back the
// same number.
void FlashDataBase::SetInt(int index, int32_t value) {
    if (validIndex(index)) m_values[index].set_double(value);
}

void FlashDataBase::SetNumber(int index, double value) {
    if (validIndex(index)) m_values[index].set_double(value);
}

void FlashDataBase::SetBool(int index, bool value) {
    if (validIndex(index)) m_values[index].set_bool(value);
}

void FlashDataBase::SetString(int index, const char* text) {
    if (validIndex(index)) m_values[index].set_string(text ? text : "");
}

void FlashDataBase::SetValue(int index, const swfplayer::as_value& value) {
    if (validIndex(index)) m_values[index] = value;
}

// The variable is assigned only after the array is filled, so each early return leaves the old
// value in place. A count of 0 is no failure: the variable gets an empty array and the result is
// true.
bool FlashDataBase::SetArray(int index, int32_t movieId, size_t count,
                             const std::function<swfplayer::as_value(size_t)>& element) {
    if (!validIndex(index)) return false;
    const FlashArrayHooks& hooks = GetFlashArrayHooks();
    swfplayer::player* player = hooks.moviePlayer ? hooks.moviePlayer(movieId) : nullptr;
    if (!player) {
        zorvik::os::Log::writef(2, "FlashDataBase: movie %d is not loaded; %s keeps its value", movieId,
                                kVariableNames[index]);
        return false;
    }
    // The smart pointer holds the new array while it is being filled, before the variable refers
    // to it.
    swfplayer::smart_ptr<swfplayer::as_object> array(hooks.makeArray ? hooks.makeArray(player)
                                                                      : swfplayer::make_script_array(player));
    if (!array) {
        zorvik::os::Log::writef(2, "FlashDataBase: no array could be made for %s", kVariableNames[index]);
        return false;
    }
    for (size_t i = 0; i < count; ++i) array->set_indexed_member(static_cast<int>(i), element(i));
    m_values[index].set_as_object(array.get_ptr());
    return true;
}

bool FlashDataBase::SetIntArray(int index, const std::vector<int32_t>& values, int32_t movieId) {
    return SetArray(index, movieId, values.size(), [&](size_t i) { return swfplayer::as_value(values[i]); });
}

bool FlashDataBase::SetStringArray(int index, const std::vector<std::string>& texts, int32_t movieId) {
    return SetArray(index, movieId, texts.size(),
                    [&](size_t i) { return swfplayer::as_value(texts[i].c_str()); });
}

// Numbers aren't turned into text: after SetInt(42, 7) this gives "" for 42, while GetNumber gives
// 7.
const char* FlashDataBase::GetString(int index) const {
    if (!validIndex(index) || !m_values[index].is_string()) return "";
    return m_values[index].to_string();
}

double FlashDataBase::GetNumber(int index) const {
    if (!validIndex(index) || !m_values[index].is_number()) return 0;
    const double n = m_values[index].get_number();
    return std::isnan(n) ? 0 : n;
}

bool FlashDataBase::GetBool(int index) const {
    return validIndex(index) && m_values[index].is_bool() && m_values[index].get_bool();
}

// The reference is to the slot itself, so a later write to that index changes what the caller
// sees; copy the value to keep it.
const swfplayer::as_value& FlashDataBase::GetValue(int index) const {
    return validIndex(index) ? m_values[index] : undefinedValue();
}

// Turns the button name held in a variable into its table position by a linear, case-sensitive
// search: with "btn_retry" in variable 0, GetButtonIndex(0) is 82.
int32_t FlashDataBase::GetButtonIndex(int index) const {
    const char* text = GetString(index);
    for (int i = 0; i < kButtonCount; ++i) {
        if (i == kRepeatedButton) continue;
        if (std::strcmp(kButtonNames[i], text) == 0) return i;
    }
    return -1;
}

void FlashDataBase::ResetHudVariables() {
    for (int i : kHudNumbers) SetInt(i, -1);
    for (int i : kHudTexts) SetString(i, "");
}

// Walks the variable names rather than the object's members, so members with other names are
// ignored and variables the object lacks keep their values. The event name plays no part.
bool FlashDataBase::SetFromObject(const char* /*eventName*/, swfplayer::as_object* object) {
    if (!object) return false;
    bool any = false;
    for (int i = 0; i < kVariableCount; ++i) {
        swfplayer::as_value member;
        if (!object->get_member(swfplayer::rt_string(kVariableNames[i]), &member) || member.is_undefined()) continue;
        // The member's type comes along with it: if a movie sends a boolean where a number stood,
        // GetNumber reads 0 from then on.
        m_values[i] = member;
        any = true;
    }
    return any;
}

// The result tells whether the screen's group has variables, not whether anything was written:
// "end_race" with a target that is no object still gives true.
bool BindScreenVariables(const char* screenName, const swfplayer::as_value& target) {
    if (!screenName) return false;
    for (const ScreenGroup& group : kScreenGroups) {
        if (std::strcmp(group.name, screenName) != 0) continue;
        swfplayer::as_object* object = target.to_object();
        if (object) {
            const FlashDataBase* data = FlashDataBase::ManageInstance();
            for (int i : group.variables)
                object->set_member(swfplayer::rt_string(FlashDataBase::GetVariableName(i)), data->GetValue(i));
        }
        return !group.variables.empty();
    }
    return false;
}
