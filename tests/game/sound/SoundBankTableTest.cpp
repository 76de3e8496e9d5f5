// The bank's two name tables: symbolic names by id, the archive member names and their rules,
// and the look-up by either name.
#include "sound/SoundBankTable.h"
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace sound_bank_table_test {

namespace {

// Ids index the table directly and the rows below reach id 634, so the size is asserted first: a
// shorter table ends the test here instead of being read past its end.
TEST(SoundBankTable, SymbolicNamesAtTheBoundariesOfEveryRange) {
    const std::vector<std::string>& n = soundbank::SymbolicNames();
    ASSERT_EQ(n.size(), 635u);
    // The rows sit mostly on both sides of a change of naming scheme. Ids 255 and 256 are the last
    // car voice and the first engine sound, 375 and 376 the last full-rate engine name and the
    // first one ending in _LOWFI.
    const struct {
        int id;
        const char* name;
    } rows[] = {{0, "SFX_CAR_DRIFT_LOW"},         {16, "SFX_CAR_ENTER_QUORVEX_3"},    {17, "SFX_CAR_INTRO_REV_1"},
                {25, "SFX_ELECTRIC_INTRO_REV_4"}, {48, "SFX_HIT_WOODEN_CRATE"},       {59, "SFX_NITRO_HYPER_SPEED"},
                {72, "SFX_SLOW_CAR"},             {76, "SFX_PLANE"},                  {89, "AMB_WAREHOUSE"},
                {112, "VFX_MAP_TOKYO"},           {120, "VFX_BEHIND_08"},             {176, "VFX_CRASHAI_18"},
                {212, "VFX_URBAN_HAVOC_05"},      {213, "VFX_CAR_ID_01"},             {255, "VFX_CAR_ID_43"},
                {256, "SFX_4NA_IDLE"},            {375, "SFX_V8_SUPERCAR_ONVERYLOW"}, {376, "SFX_4NA_IDLE_LOWFI"},
                {495, "SFX_V8_SUPERCAR_ONVERYLOW_LOWFI"}, {496, "SFX_NPC_4NA_IDLE"}, {544, "SFX_NPC_V8_SUPERCAR_ONVERYLOW"},
                {556, "SFX_TURBO_WHINE"},         {560, "SFX_CRASHCAM_4T_01"},        {589, "SFX_CRASHCAM_V8_SUPERCAR_03"},
                {590, "M_ELECTRO_01"},            {602, "M_TITLE"},                   {606, "M_LOADING"},
                {629, "SFX_MENU_BROWSE"},         {630, "SFX_ENGINE_MENU"},           {634, "VFX_COUNTDOWN_GO"}};
    for (const auto& row : rows) EXPECT_EQ(n[row.id], row.name) << row.id;
    // The set drops duplicates, so its size matches the table's only when no two ids share a name.
    EXPECT_EQ(std::set<std::string>(n.begin(), n.end()).size(), n.size()) << "symbolic names are unique";
}

TEST(SoundBankTable, MemberNamesFollowTheLoadingClassAndDecoderRules) {
    const std::vector<std::string>& m = soundbank::MemberNames();
    ASSERT_EQ(m.size(), 635u);
    const struct {
        int id;
        const char* member;
    } rows[] = {{0, "sfx_tire_drift_low.wav"},           {56, "sfx_nitro_boost_blue.zdn"},
                {256, "mem_od_sfx_4na_idle.wav"},        {376, "mem_od_16khz_sfx_4na_idle.wav"},
                {400, "mem_od_sfx_electric_offhigh.wav"}, {403, "mem_od_sfx_electric_onlow.wav"},
                {496, "mem_gp_sfx_npc_4na_idle.wav"},     {590, "m_electro_1.wav"},
                {604, "m_win.zdn"},                       {605, "m_lose.zdn"}};
    for (const auto& row : rows) EXPECT_EQ(m[row.id], row.member) << row.id;
    for (int id = 0; id < 635; ++id) {
        const std::string& name = m[id];
        // Giving rfind position 0 lets it match only at the start of the string, which makes it a
        // prefix test.
        const bool od = name.rfind("mem_od_", 0) == 0, gp = name.rfind("mem_gp_", 0) == 0;
        EXPECT_EQ(od, (id >= 256 && id <= 495) || (id >= 545 && id <= 556)) << id;
        EXPECT_EQ(gp, id >= 496 && id <= 544) << id;
        // The length test comes first so that size() - 4 cannot wrap around for a very short name.
        const bool container = name.size() > 4 && name.compare(name.size() - 4, 4, ".zdn") == 0;
        EXPECT_EQ(container, (id >= 56 && id <= 59) || id == 604 || id == 605) << id;
        if (!container) EXPECT_EQ(name.compare(name.size() - 4, 4, ".wav"), 0) << id;
        // A 16 kHz member is named after the entry 120 ids lower. substr(7) cuts "mem_od_" off
        // that name: id 376 takes m[256], "mem_od_sfx_4na_idle.wav", and becomes
        // "mem_od_16khz_sfx_4na_idle.wav".
        if ((id >= 376 && id <= 399) || (id >= 404 && id <= 495))
            EXPECT_EQ(name, "mem_od_16khz_" + m[id - 120].substr(7)) << id;
    }
    // These four ids are left out of the rule above because they reuse the full-rate files of 280
    // to 283. Member names are therefore not unique, unlike the symbolic ones.
    for (int id = 400; id <= 403; ++id) EXPECT_EQ(m[id], m[id - 120]);
}

TEST(SoundBankTable, FindSoundIdTriesSymbolicNamesThenMembersExactly) {
    // The electric offhigh member belongs to both 280 and 400, and the look-up must answer the
    // lower id. Case has to match in both tables, so "sfx_roll" finds nothing although "SFX_ROLL"
    // is id 3.
    const struct {
        const char* name;
        int id;
    } rows[] = {{"SFX_ROLL", 3},
                {"sfx_tire_drift_low.wav", 0},
                {"sfx_roll", -1},
                {"SFX_Roll", -1},
                {"SFX_TIRE_DRIFT_LOW.WAV", -1},
                {"M_ELECTRO_12", 601},
                {"m_electro_12.wav", 601},
                {"mem_od_sfx_electric_offhigh.wav", 280},
                {"", -1}};
    for (const auto& row : rows) EXPECT_EQ(SoundManager::FindSoundId(row.name), row.id) << row.name;
    EXPECT_EQ(SoundManager::FindSoundId(nullptr), -1);
}

} // namespace

} // namespace sound_bank_table_test
