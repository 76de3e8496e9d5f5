// The paint screen's colour conversions and decal grid, the masked login text and the
// leaderboard rows as the multiplayer movie receives them.
#include "menus/MenuPages.h"
#include "menus/MenuPanels.h"
#include "menus/PlayerLevel.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Everything below stays inside this file when unity builds join test files.
namespace menu_panels_test {

namespace {

// Numbers print bare with up to ten significant digits, so 3.0 reads 3 and 2181066 stays whole.
// Strings are put in quotes, so the expected text also tells the number 3 from the string '3'. An
// argument that is neither double nor string would make std::get throw.
std::string Show(const LeaderboardArg& a) {
    if (const double* n = std::get_if<double>(&a)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.10g", *n);
        return text;
    }
    return "'" + std::get<std::string>(a) + "'";
}

// The separator depends on the text built so far, not on an index. That works because no argument
// prints as nothing: even an empty string yields two quotes.
std::string Show(const LeaderboardCall& c) {
    std::string out;
    for (const LeaderboardArg& a : c.args) out += (out.empty() ? "" : ",") + Show(a);
    return out;
}

} // namespace

// Hue is in degrees, saturation in percent and value in 0 to 255. For 0x402010 the channels are
// 64, 32 and 16: the spread is 48, so saturation is 48 / 64 = 75 %, hue is 60 * (32 - 16) / 48 =
// 20 and value is 64. A negative hue wraps by 360, as 0xFF0080 shows, and greys have neither hue
// nor saturation.
TEST(PaintColour, RgbToHsvTable) {
    const struct {
        uint32_t rgb;
        double hue, saturation, value;
    } rows[] = {
        {0xFF0000, 0, 100, 255},   {0x00FF00, 120, 100, 255}, {0x0000FF, 240, 100, 255},
        {0xFFFF00, 60, 100, 255},  {0x00FFFF, 180, 100, 255}, {0xFF00FF, 300, 100, 255},
        {0x000000, 0, 0, 0},       {0x808080, 0, 0, 128},     {0xFF0080, 329.88235294117646, 100, 255},
        {0x402010, 20, 75, 64},    {0x102040, 220, 75, 64},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rgb);
        const PaintHsv hsv = RgbToHsv(row.rgb);
        EXPECT_NEAR(hsv.hue, row.hue, 1e-9);
        EXPECT_NEAR(hsv.saturation, row.saturation, 1e-9);
        EXPECT_NEAR(hsv.value, row.value, 1e-9);
    }
}

// Here saturation and value run from 0 to 1, unlike RgbToHsv's results. Channels are cut, not
// rounded: 0.5 * 255 = 127.5 gives 0x7F, and 0.75 * 255 = 191.25 gives 0xBF. Hue 360 is red again.
TEST(PaintColour, HsvToRgbTable) {
    const struct {
        double hue, saturation, value;
        uint32_t rgb;
    } rows[] = {
        {0, 1, 1, 0xFF0000},     {120, 1, 1, 0x00FF00},  {240, 1, 1, 0x0000FF},   {360, 1, 1, 0xFF0000},
        {60, 1, 1, 0xFFFF00},    {300, 1, 1, 0xFF00FF},  {200, 0.5, 0, 0x000000}, {0, 1, 0, 0x000000},
        {77, 0, 0.5, 0x7F7F7F},  {30, 0.5, 1, 0xFFBF7F}, {359.9, 1, 1, 0xFF0000},
        // Out-of-range sliders are held to their range.
        {90, 2, 2, 0x7FFF00},    {90, -1, 0.5, 0x7F7F7F},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hue);
        EXPECT_EQ(HsvToRgb(row.hue, row.saturation, row.value), row.rgb);
    }
}

TEST(PaintColour, ColoursSurviveTheSlidersWithinOneStep) {
    // The steps 51, 17 and 85 divide 255, so each channel reaches both 0 and 255, in 6 * 16 * 4 =
    // 384 colours.
    for (uint32_t r = 0; r < 256; r += 51)
        for (uint32_t g = 0; g < 256; g += 17)
            for (uint32_t b = 0; b < 256; b += 85) {
                const uint32_t rgb = r << 16 | g << 8 | b;
                const PaintHsv hsv = RgbToHsv(rgb);
                // The two functions use different scales, so saturation is divided by 100 and
                // value by 255 before the way back.
                const uint32_t back = HsvToRgb(hsv.hue, hsv.saturation / 100.0, hsv.value / 255.0);
                // Each channel is cast to int before subtracting; an unsigned difference would
                // wrap below zero instead of giving -1.
                for (int shift : {16, 8, 0})
                    EXPECT_LE(std::abs(int((rgb >> shift) & 255) - int((back >> shift) & 255)), 1) << std::hex << rgb;
            }
}

// A page holds six decals. Pages count from 0 and slots from 1: decal 17 is on page 17 / 6 = 2, in
// slot 17 % 6 + 1 = 6.
TEST(PaintColour, DecalGridPageAndSlot) {
    const struct {
        int32_t decal, page, slot;
    } rows[] = {{0, 0, 1}, {5, 0, 6}, {6, 1, 1}, {7, 1, 2}, {17, 2, 6}};
    for (const auto& row : rows) {
        int32_t page = -1, slot = -1;
        DecalGridOf(row.decal, page, slot);
        EXPECT_EQ(page, row.page) << row.decal;
        EXPECT_EQ(slot, row.slot) << row.decal;
    }
}

// Null counts as empty text. In UTF-8 the two umlauts take two bytes each, so ten bytes must give
// eight stars.
TEST(LoginText, MaskedShowsOneStarPerCharacter) {
    EXPECT_EQ(MaskedText(""), "");
    EXPECT_EQ(MaskedText(nullptr), "");
    EXPECT_EQ(MaskedText("abcdefghijklmnop"), std::string(16, '*'));
    EXPECT_EQ(MaskedText("pässwörd"), std::string(8, '*'));
}

// The first argument is the row's index from 0. The own entry is found by the whole name without
// regard to case: "BoB" matches "bob" but not "BOB2". Kind 1 reads the score as milliseconds, so
// 65432 is 1 min 5.432 s; kind 3 gives 65432 * 100 / 3 = 2181066. Other kinds give no calls.
TEST(Leaderboard, TheThreeKindsAndTheOwnEntry) {
    const std::vector<LeaderboardRow> rows = {{1, "Alice", 65432, 3}, {2, "bob", 1500, 0}, {3, "BOB2", 0, 7}};
    const struct {
        int32_t kind;
        std::vector<std::string> calls;
    } kinds[] = {
        {1, {"0,1,'Alice','false','01:05.432'", "1,2,'bob','true','00:01.500'", "2,3,'BOB2','false','00:00.000'"}},
        {2,
         {"0,1,'Alice','false'," + std::to_string(ComputePlayerLevel(65432)) + ",'65,432'",
          "1,2,'bob','true'," + std::to_string(ComputePlayerLevel(1500)) + ",'1,500'",
          "2,3,'BOB2','false'," + std::to_string(ComputePlayerLevel(0)) + ",'0'"}},
        // Wins of races: 0 % without races, integer division.
        {3, {"0,1,'Alice','false',3,65432,2181066", "1,2,'bob','true',0,1500,0", "2,3,'BOB2','false',7,0,0"}},
        {0, {}},
        {4, {}},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::vector<LeaderboardCall> calls = BuildLeaderboardCalls(k.kind, rows, "BoB");
        // The sizes must agree before the loop indexes both lists; ASSERT leaves the test here if
        // they don't.
        ASSERT_EQ(calls.size(), k.calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(Show(calls[i]), k.calls[i]);
    }
    // 2 * 100 / 3 is cut to 66, and an empty own name marks no row as the player's.
    const std::vector<LeaderboardCall> wins = BuildLeaderboardCalls(3, {{1, "x", 2, 3}}, "");
    EXPECT_EQ(Show(wins[0]), "0,1,'x','false',3,2,66");
}

} // namespace menu_panels_test
