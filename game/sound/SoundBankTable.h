// The sound bank's two name tables, indexed by sound id: the symbolic names the game code and
// the content use, and the member names of the bank archive file00a.bin. The content tool
// writes the archive from the same tables, so both sides always agree.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace soundbank {

// Must equal the number of names that buildSymbolicNames appends. buildMemberNames reads
// symbolic[id] for each id below this count, so a shorter table would be read past its end, and
// names beyond it would get no member name.
constexpr int32_t kSoundCount = 635;

namespace detail {

// Appends one name per number, both ends included: 1 to 3 gives three names, and a first above
// last gives none. The format must hold exactly one int conversion, because i is the only argument
// passed.
inline void addRange(std::vector<std::string>& out, const char* format, int first, int last) {
    char name[96];
    for (int i = first; i <= last; ++i) {
        // snprintf cuts a name at 95 characters plus the terminator instead of overrunning the
        // buffer, so a longer name would be shortened without notice.
        std::snprintf(name, sizeof name, format, i);
        out.emplace_back(name);
    }
}

inline void addEach(std::vector<std::string>& out, std::initializer_list<const char*> names) {
    for (const char* n : names) out.emplace_back(n);
}

// A name's position is its sound id, so the order of the calls below is part of the data.
// Inserting or removing a name shifts each later id, and buildMemberNames tests fixed id ranges
// while SoundRacePause plays fixed ids. A new name therefore means updating those numbers and
// kSoundCount together.
inline std::vector<std::string> buildSymbolicNames() {
    std::vector<std::string> n;
    // Only sets aside capacity. The size stays zero, so the first name appended gets id 0.
    n.reserve(kSoundCount);
    addEach(n, {"SFX_CAR_DRIFT_LOW", "SFX_CAR_DRIFT_MED", "SFX_CAR_DRIFT_HIGH", "SFX_ROLL", "SFX_CAR_LAND",
                "SFX_CAR_OFFROAD_GRASS", "SFX_CAR_OFFROAD_SAND", "SFX_CAR_OFFROAD_SNOW", "SFX_CAR_OFFROAD_CONCRETE",
                "SFX_CAR_OFFROAD_TRACK_EDGE", "SFX_CAR_OFFROAD_WOOD"});
    // Plain %d gives _1, _2, _3, while the %02d used further down gives _01, _02. Lookups by name
    // need the exact form.
    addRange(n, "SFX_CAR_HIT_CURB_%d", 1, 3);
    addRange(n, "SFX_CAR_ENTER_QUORVEX_%d", 1, 3);
    addEach(n, {"SFX_CAR_INTRO_REV_1", "SFX_CAR_INTRO_REV_2", "SFX_CAR_INTRO_REV_4", "SFX_BIKE_INTRO_REV_1",
                "SFX_BIKE_INTRO_REV_2", "SFX_BIKE_INTRO_REV_4", "SFX_ELECTRIC_INTRO_REV_1", "SFX_ELECTRIC_INTRO_REV_2",
                "SFX_ELECTRIC_INTRO_REV_4"});
    addRange(n, "SFX_IMPACT_%d", 1, 3);
    addEach(n, {"SFX_IMPACT_WALL", "SFX_GRIND", "SFX_IMPACT_SMALL_1", "SFX_IMPACT_SMALL_2", "SFX_IMPACT_MEDIUM_2",
                "SFX_OBJECT_BREAK", "SFX_PLASTIC_CONES", "SFX_HIT_BENCH", "SFX_HIT_BOOTH", "SFX_HIT_CARDBOARD_BOX",
                "SFX_HIT_MAILBOX", "SFX_HIT_NEWSSTAND"});
    addRange(n, "SFX_HIT_SHORT_METAL_POLE_%d", 1, 3);
    addEach(n, {"SFX_HIT_SHRUB", "SFX_HIT_STREET_LIGHT", "SFX_HIT_TRASH_CAN", "SFX_HIT_WINDOW", "SFX_HIT_WOODEN_CRATE",
                "SFX_NITRO_EMPTY", "SFX_NITRO_STOP", "SFX_INSTANT_BOOST", "SFX_PICKUP_NITRO_BLUE",
                "SFX_PICKUP_NITRO_YELLOW", "SFX_PICKUP_DOLLAR_BLUE", "SFX_PICKUP_DOLLAR_YELLOW"});
    // These three names take ids 56 to 58 and the next one 59, the four ids that buildMemberNames
    // maps through kNitro.
    addRange(n, "SFX_NITRO_LV_%d", 1, 3);
    addEach(n, {"SFX_NITRO_HYPER_SPEED"});
    addRange(n, "SFX_PASSBY_LEFTLANE_CAR_%02d", 1, 4);
    addRange(n, "SFX_PASSBY_RIGHTLANE_CAR_%02d", 1, 5);
    addRange(n, "SFX_WHOOSH_%02d", 1, 3);
    addEach(n, {"SFX_SLOW_CAR", "SFX_COUNTDOWN_ELIMINATION", "SFX_COUNTDOWN_ELIMINATION_3210", "SFX_FINISH_LINE",
                "SFX_PLANE", "AMB_BEACH", "AMB_CITY", "AMB_COUNTRYSIDE", "AMB_GEISER", "AMB_INDUSTRIAL", "AMB_LAVA",
                "AMB_PARK_NIGHT", "AMB_RAIN", "AMB_SHANGHAI", "AMB_SNOW", "AMB_TRAIN_JAPAN", "AMB_TUNNEL",
                "AMB_WAREHOUSE", "VFX_INTRO_NORMAL", "VFX_INTRO_LAST_MAN", "VFX_INTRO_TIMEATTACK", "VFX_INTRO_DUEL",
                "VFX_INTRO_UNDERPRESSURE", "VFX_INTRO_BEATEMALL", "VFX_INTRO_COLLECTOR", "VFX_INTRO_DRIFT",
                "VFX_UNLOCK_CAR_FIRST", "VFX_UNLOCK_DECAL_FIRST", "VFX_UNLOCK_TUNING_FIRST", "VFX_MAP_ALPS",
                "VFX_MAP_BAHAMAS", "VFX_MAP_CAPE_TOWN", "VFX_MAP_HAVANA", "VFX_MAP_ICELAND", "VFX_MAP_LOS_ANGELES",
                "VFX_MAP_MONACO", "VFX_MAP_MOSCOW", "VFX_MAP_NEW_ORLEANS", "VFX_MAP_NEW_YORK", "VFX_MAP_SHANGHAI",
                "VFX_MAP_TOKYO"});
    addRange(n, "VFX_BEHIND_%02d", 1, 8);
    addRange(n, "VFX_TAKEOVER_%02d", 1, 10);
    addRange(n, "VFX_1ST_%02d", 1, 6);
    addRange(n, "VFX_2ND_%02d", 1, 5);
    addRange(n, "VFX_3RD_%02d", 1, 5);
    addRange(n, "VFX_LOSE_%02d", 1, 8);
    addRange(n, "VFX_WRONG_WAY_%02d", 1, 4);
    addRange(n, "VFX_CRASHAI_%02d", 1, 18);
    addRange(n, "VFX_CRASH_%02d", 1, 9);
    addRange(n, "VFX_UNLOCK_CAR_%02d", 1, 5);
    addEach(n, {"VFX_UNLOCK_DECAL", "VFX_UNLOCK_TUNING"});
    addRange(n, "VFX_CLOSE_CALL_%02d", 1, 4);
    addRange(n, "VFX_DRIFT_%02d", 1, 6);
    addRange(n, "VFX_FINAL_LAP_%02d", 1, 5);
    addRange(n, "VFX_URBAN_HAVOC_%02d", 1, 5);
    // Fills ids 213 to 255, so the player engine block that follows starts at 256.
    addRange(n, "VFX_CAR_ID_%02d", 1, 43);
    const std::size_t playerEngineStart = n.size();
    // The block holds 120 names, ids 256 to 375. The four electric layers sit at 280 to 283, which
    // is why their reduced copies land on 400 to 403.
    addEach(n, {"SFX_4NA_IDLE", "SFX_4NA_LIMITER", "SFX_4NA_OFFHIGH", "SFX_4NA_OFFLOW", "SFX_4NA_OFFMID",
                "SFX_4NA_OFFVERYLOW", "SFX_4NA_ONHIGH", "SFX_4NA_ONIDLE", "SFX_4NA_ONLOW", "SFX_4NA_ONMID",
                "SFX_4NA_ONVERYLOW", "SFX_4T_IDLE", "SFX_4T_OFFHIGH", "SFX_4T_OFFLOW", "SFX_4T_OFFMID",
                "SFX_4T_OFFRUMBLE", "SFX_4T_OFFVERYLOW", "SFX_4T_ONHIGH", "SFX_4T_ONIDLE", "SFX_4T_ONLIMITER",
                "SFX_4T_ONLOW", "SFX_4T_ONLOWMID", "SFX_4T_ONMID", "SFX_4T_ONVERYLOW", "SFX_ELECTRIC_OFFHIGH",
                "SFX_ELECTRIC_OFFLOW", "SFX_ELECTRIC_ONHIGH", "SFX_ELECTRIC_ONLOW", "SFX_SUPERBIKE_IDLE",
                "SFX_SUPERBIKE_LIMITER", "SFX_SUPERBIKE_OFFHIGH", "SFX_SUPERBIKE_OFFIDLE", "SFX_SUPERBIKE_OFFLOW",
                "SFX_SUPERBIKE_OFFMID", "SFX_SUPERBIKE_OFFRUMBLE", "SFX_SUPERBIKE_OFFVERYLOW", "SFX_SUPERBIKE_ONHIGH",
                "SFX_SUPERBIKE_ONIDLE", "SFX_SUPERBIKE_ONLOW", "SFX_SUPERBIKE_ONMID", "SFX_SUPERBIKE_ONVERYLOW",
                "SFX_V6NA_IDLE", "SFX_V6NA_LIMITER", "SFX_V6NA_OFFHIGH", "SFX_V6NA_OFFLOW", "SFX_V6NA_OFFMID",
                "SFX_V6NA_OFFRUMBLE", "SFX_V6NA_OFFVERYLOW", "SFX_V6NA_ONHIGH", "SFX_V6NA_ONIDLE", "SFX_V6NA_ONLOW",
                "SFX_V6NA_ONMID", "SFX_V6NA_ONVERYLOW", "SFX_V6T_IDLE", "SFX_V6T_LIMITER", "SFX_V6T_OFFHIGH",
                "SFX_V6T_OFFLOW", "SFX_V6T_OFFMID", "SFX_V6T_OFFRUMBLE", "SFX_V6T_OFFVERYLOW", "SFX_V6T_ONHIGH",
                "SFX_V6T_ONIDLE", "SFX_V6T_ONLOW", "SFX_V6T_ONMID", "SFX_V6T_ONVERYLOW", "SFX_V8_Z06_IDLE",
                "SFX_V8_Z06_OFFIDLE", "SFX_V8_Z06_OFFLOW", "SFX_V8_Z06_OFFMID", "SFX_V8_Z06_OFFRUMBLE",
                "SFX_V8_Z06_OFFVERYHIGH", "SFX_V8_Z06_OFFVERYLOW", "SFX_V8_Z06_ONIDLE", "SFX_V8_Z06_ONLIMITER",
                "SFX_V8_Z06_ONMID", "SFX_V8_Z06_ONHIGH", "SFX_V8_Z06_ONLOW", "SFX_V8_Z06_ONLOWMID",
                "SFX_V8_Z06_ONVERYLOW", "SFX_V12_LAMBORGHINI_IDLE", "SFX_V12_LAMBORGHINI_LIMITER",
                "SFX_V12_LAMBORGHINI_OFFHIGH", "SFX_V12_LAMBORGHINI_OFFIDLE", "SFX_V12_LAMBORGHINI_OFFLOW",
                "SFX_V12_LAMBORGHINI_OFFMID", "SFX_V12_LAMBORGHINI_OFFRUMBLE", "SFX_V12_LAMBORGHINI_OFFVERYLOW",
                "SFX_V12_LAMBORGHINI_ONHIGH", "SFX_V12_LAMBORGHINI_ONIDLE", "SFX_V12_LAMBORGHINI_ONLOW",
                "SFX_V12_LAMBORGHINI_ONMID", "SFX_V12_LAMBORGHINI_ONVERYLOW", "SFX_V12_TESTAROSSA_IDLE",
                "SFX_V12_TESTAROSSA_LIMITER", "SFX_V12_TESTAROSSA_OFFHIGH", "SFX_V12_TESTAROSSA_OFFLOW",
                "SFX_V12_TESTAROSSA_OFFRUMBLE", "SFX_V12_TESTAROSSA_ONHIGH", "SFX_V12_TESTAROSSA_ONLOW",
                "SFX_V8_RUF_IDLE", "SFX_V8_RUF_OFFHIGH", "SFX_V8_RUF_OFFRUMBLE", "SFX_V8_RUF_OFFLIMITER",
                "SFX_V8_RUF_OFFLOW", "SFX_V8_RUF_OFFMID", "SFX_V8_RUF_OFFVERYLOW", "SFX_V8_RUF_ONHIGH",
                "SFX_V8_RUF_ONLIMITER", "SFX_V8_RUF_ONLOW", "SFX_V8_RUF_ONMID", "SFX_V8_RUF_ONVERYLOW",
                "SFX_V8_SUPERCAR_IDLE", "SFX_V8_SUPERCAR_LIMITER", "SFX_V8_SUPERCAR_OFFHIGH", "SFX_V8_SUPERCAR_OFFLOW",
                "SFX_V8_SUPERCAR_OFFMID", "SFX_V8_SUPERCAR_ONHIGH", "SFX_V8_SUPERCAR_ONLOW", "SFX_V8_SUPERCAR_ONMID",
                "SFX_V8_SUPERCAR_ONVERYLOW"});
    // Taken before the loop because the loop itself makes n longer. Testing against n.size()
    // instead would never end.
    const std::size_t playerEngineEnd = n.size();
    // Repeats the block in the same order, so a reduced layer is always 120 ids after its full
    // one: SFX_4NA_IDLE is 256 and SFX_4NA_IDLE_LOWFI is 376. buildMemberNames depends on that
    // distance.
    for (std::size_t i = playerEngineStart; i < playerEngineEnd; ++i) n.push_back(n[i] + "_LOWFI");
    // The 49 SFX_NPC names take ids 496 to 544 and the 12 gear and turbo names 545 to 556. The two
    // groups get different member prefixes, so a name added to either one moves the border between
    // them.
    addEach(n, {"SFX_NPC_4NA_IDLE", "SFX_NPC_4NA_OFFHIGH", "SFX_NPC_4NA_ONHIGH", "SFX_NPC_4NA_ONLOW",
                "SFX_NPC_4NA_ONVERYLOW", "SFX_NPC_4T_IDLE", "SFX_NPC_4T_OFFHIGH", "SFX_NPC_4T_ONHIGH",
                "SFX_NPC_4T_ONLOWMID", "SFX_NPC_4T_ONVERYLOW", "SFX_NPC_SUPERBIKE_IDLE", "SFX_NPC_SUPERBIKE_OFFHIGH",
                "SFX_NPC_SUPERBIKE_ONHIGH", "SFX_NPC_SUPERBIKE_ONIDLE", "SFX_NPC_SUPERBIKE_ONLOW", "SFX_NPC_V6NA_IDLE",
                "SFX_NPC_V6NA_OFFHIGH", "SFX_NPC_V6NA_ONHIGH", "SFX_NPC_V6NA_ONMID", "SFX_NPC_V6NA_ONVERYLOW",
                "SFX_NPC_V6T_IDLE", "SFX_NPC_V6T_OFFHIGH", "SFX_NPC_V6T_ONHIGH", "SFX_NPC_V6T_ONIDLE",
                "SFX_NPC_V6T_ONLOW", "SFX_NPC_V8_Z06_IDLE", "SFX_NPC_V8_Z06_OFFVERYHIGH", "SFX_NPC_V8_Z06_ONHIGH",
                "SFX_NPC_V8_Z06_ONLOWMID", "SFX_NPC_V8_Z06_ONVERYLOW", "SFX_NPC_V12_LAMBORGHINI_OFFHIGH",
                "SFX_NPC_V12_LAMBORGHINI_OFFIDLE", "SFX_NPC_V12_LAMBORGHINI_ONHIGH", "SFX_NPC_V12_LAMBORGHINI_ONIDLE",
                "SFX_NPC_V12_LAMBORGHINI_ONLOW", "SFX_NPC_V12_TESTAROSSA_IDLE", "SFX_NPC_V12_TESTAROSSA_OFFHIGH",
                "SFX_NPC_V12_TESTAROSSA_ONHIGH", "SFX_NPC_V12_TESTAROSSA_ONLOW", "SFX_NPC_V8_RUF_IDLE",
                "SFX_NPC_V8_RUF_OFFHIGH", "SFX_NPC_V8_RUF_ONHIGH", "SFX_NPC_V8_RUF_ONMID", "SFX_NPC_V8_RUF_ONVERYLOW",
                "SFX_NPC_V8_SUPERCAR_IDLE", "SFX_NPC_V8_SUPERCAR_OFFHIGH", "SFX_NPC_V8_SUPERCAR_ONHIGH",
                "SFX_NPC_V8_SUPERCAR_ONLOW", "SFX_NPC_V8_SUPERCAR_ONVERYLOW", "SFX_GEAR_308_02",
                "SFX_GEAR_JAPANESE_01", "SFX_GEAR_JAPANESE_02", "SFX_GEAR_MUSCLECAR_01", "SFX_GEAR_MUSCLECAR_02",
                "SFX_GEAR_RACE_01", "SFX_GEAR_RACE_02", "SFX_TURBO_DUMP_LOW_01", "SFX_TURBO_DUMP_MED_01",
                "SFX_TURBO_DUMP_HIGH_01", "SFX_TURBO_HISS", "SFX_TURBO_WHINE"});
    // Eleven kinds with three names each fill ids 557 to 589, which puts the first M_ELECTRO name
    // at 590.
    for (const char* kind : {"4NA", "4T", "ELECTRIC", "SUPERBIKE", "V6NA", "V6T", "V8_Z06", "V12_LAMBORGHINI",
                             "V12_TESTAROSSA", "V8_RUF", "V8_SUPERCAR"}) {
        // The name is put together in two steps: the kind is joined in here and %02d is left for
        // addRange to fill. A kind containing a percent sign would break the format.
        const std::string format = std::string("SFX_CRASHCAM_") + kind + "_%02d";
        addRange(n, format.c_str(), 1, 3);
    }
    addRange(n, "M_ELECTRO_%02d", 1, 12);
    // Runs from id 602 to 614. M_WIN and M_LOSE are 604 and 605, which get their own extension in
    // buildMemberNames, and the pause and unpause sounds are 611 and 612.
    addEach(n, {"M_TITLE", "M_GARAGE", "M_WIN", "M_LOSE", "M_LOADING", "SFX_MENU_BACK", "SFX_MENU_OPTION_BROWSE_1",
                "SFX_MENU_OPTION_BROWSE_2", "SFX_MENU_PAINTSPRAY", "SFX_MENU_PAUSE", "SFX_MENU_UNPAUSE",
                "SFX_INGAME_COUNTDOWN", "SFX_INGAME_COUNTER_GO"});
    addRange(n, "SFX_MENU_CONFIRM_%d", 1, 3);
    // These 17 names take ids 618 to 634, the last being kSoundCount - 1.
    addEach(n, {"SFX_SCORE_COUNTER", "SFX_SCORE_COUNTER_FINAL", "SFX_SCORE_STAR", "SFX_MENU_INSUFFISENT_FUNDS",
                "SFX_MENU_PURCHASE", "SFX_MENU_QUIT", "SFX_MENU_STAT_WHOOSH", "SFX_MENU_UNLOCK",
                "SFX_MENU_WHOOSH_FORWARD", "SFX_MENU_WHOOSH_BACKWARD", "SFX_MENU_START_RACE", "SFX_MENU_BROWSE",
                "SFX_ENGINE_MENU", "VFX_COUNTDOWN_3", "VFX_COUNTDOWN_2", "VFX_COUNTDOWN_1", "VFX_COUNTDOWN_GO"});
    return n;
}

// Changes only the letters A to Z, whatever the locale; digits and underscores pass through. The
// argument is a copy, so the symbolic name stays as it was.
inline std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The project's own member names: the symbolic name in lower case, the extension by decoder,
// the prefixes by loading class; a few members carry the names of their recordings.
inline std::vector<std::string> buildMemberNames(const std::vector<std::string>& symbolic) {
    // Sized in full at the start so that entries can be set by id, and so that the reference taken
    // in the second pass stays valid while another entry is assigned.
    std::vector<std::string> m(kSoundCount);
    for (int id = 0; id < kSoundCount; ++id) {
        std::string base = lower(symbolic[id]);
        // Character 14 is the first one after SFX_CAR_DRIFT_, so id 0 becomes sfx_tire_drift_low.
        // The id test must come first, as shorter names would make substr throw.
        if (id <= 2) base = "sfx_tire_drift_" + lower(symbolic[id].substr(14));
        // Drops the zero padding of the symbolic name: id 590 is M_ELECTRO_01 but its member is
        // m_electro_1.wav, and id 601 gives m_electro_12.wav.
        if (id >= 590 && id <= 601) base = "m_electro_" + std::to_string(id - 589);
        static const char* const kNitro[4] = {"sfx_nitro_boost_blue", "sfx_nitro_boost_yellow", "sfx_nitro_boost_red",
                                              "sfx_nitro_hyper_speed"};
        // These members cannot be derived from the symbolic names: id 56, SFX_NITRO_LV_1, becomes
        // sfx_nitro_boost_blue.zdn. The range test keeps the index within 0 to 3.
        if (id >= 56 && id <= 59) base = kNitro[id - 56];
        const bool container = (id >= 56 && id <= 59) || id == 604 || id == 605;
        const std::string ext = container ? ".zdn" : ".wav";
        // The branches cover each id except 376 to 495, whose entries stay empty here because they
        // are derived from finished names in the second pass.
        if ((id >= 256 && id <= 375) || (id >= 545 && id <= 556))
            m[id] = "mem_od_" + base + ext;
        else if (id >= 496 && id <= 544)
            m[id] = "mem_gp_" + base + ext;
        else if (id < 376 || id > 495)
            m[id] = base + ext;
    }
    // The reduced-quality layers: the full-quality member at 16 kHz; the electric engine has
    // no reduced recording and shares the full one.
    for (int id = 376; id <= 495; ++id) {
        // Ids 400 to 403 take the names of 280 to 283 unchanged. Member names are therefore not
        // unique, and a search from member name back to id can match two ids.
        if (id >= 400 && id <= 403) {
            m[id] = m[id - 120];
            continue;
        }
        const std::string& full = m[id - 120];
        // Skips the seven characters of mem_od_ and puts the longer prefix in their place:
        // mem_od_sfx_4na_idle.wav at 256 gives mem_od_16khz_sfx_4na_idle.wav at 376. The _LOWFI
        // ending of the symbolic name does not reach the member name.
        m[id] = "mem_od_16khz_" + full.substr(7);
    }
    return m;
}

} // namespace detail

// Built on the first call and kept until the program ends, so callers may hold the reference.
// Being inline, the function shares one table across all source files that include it.
inline const std::vector<std::string>& SymbolicNames() {
    static const std::vector<std::string> names = detail::buildSymbolicNames();
    return names;
}

// Asks for the symbolic table while building its own, so the two are ready in the right order
// whichever is requested first.
inline const std::vector<std::string>& MemberNames() {
    static const std::vector<std::string> names = detail::buildMemberNames(SymbolicNames());
    return names;
}

} // namespace soundbank
