// The Flash values shared with the movies: initial values, typed reads, the movies' group reads
// and writes, button numbers, the HUD reset and arrays made in a movie's player.
#include "menus/FlashDataBase.h"

#include "swfplayer/action_buffer.h"
#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_interpreter.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"
#include "swfplayer/global_object.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include "swf/SwfActions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace flash_data_base_test {

namespace {

using swfplayer::as_object;
using swfplayer::as_value;
using swfplayer::rt_string;
using swfplayer::smart_ptr;

// These tests drive the shared store of Flash variables from both sides: the game's typed setters
// and getters, and the object reads and writes a movie uses. The store and the array hooks are
// global, so SetUp fetches the instance, while TearDown calls ManageInstance(true) and empties the
// hooks so that one test's values and lambdas don't reach the next. The fixture's player is the
// owner passed to every script object made here. Being a member, it is destroyed only after
// TearDown has run. Array tests must set the hooks before they store an array, because without a
// movie's player the store refuses it.
class FlashDataBaseTest : public ::testing::Test {
protected:
    void SetUp() override { data = FlashDataBase::ManageInstance(); }
    void TearDown() override {
        FlashDataBase::ManageInstance(true);
        GetFlashArrayHooks() = {};
    }

    // Collects the names in the object's member table. An object without a table gives an empty
    // set, which is what the screens without a group expect.
    std::set<std::string> memberNames(as_object* obj) {
        std::set<std::string> names;
        if (const swfplayer::as_member_table* members = obj->get_members())
            for (auto it = members->begin(); it != members->end(); ++it) names.insert(it->first.m_name->c_str());
        return names;
    }

    smart_ptr<swfplayer::player> player{new swfplayer::player};
    FlashDataBase* data = nullptr;
};

TEST_F(FlashDataBaseTest, StartsWithTheInitialValues) {
    enum Kind { NUMBER, STRING, BOOL };
    const struct {
        int index;
        Kind kind;
        // One column serves the three kinds: the number itself, nonzero for true, and unused for
        // strings, which must all be empty.
        double number;
    } initial[] = {
        {1, NUMBER, 70},        {2, NUMBER, 100},        {3, NUMBER, 100},       {4, NUMBER, 100},
        {5, NUMBER, 100},       {23, STRING, 0},         {24, STRING, 0},        {25, STRING, 0},
        {26, STRING, 0},        {27, STRING, 0},         {28, STRING, 0},        {29, STRING, 0},
        {30, NUMBER, -1},       {36, NUMBER, 100},       {37, BOOL, 1},          {42, NUMBER, 1},
        {46, NUMBER, 50},       {49, NUMBER, 50},        {50, NUMBER, 40},       {52, NUMBER, 100},
        {53, BOOL, 1},          {56, BOOL, 0},           {57, BOOL, 0},          {58, NUMBER, 0x9B1616},
        {60, NUMBER, 0xF5F5F5}, {62, NUMBER, 0x808080},  {71, NUMBER, 0x808080}, {65, NUMBER, -1},
        {66, NUMBER, 0xF46D00}, {70, NUMBER, 0xFFFFFF},  {116, NUMBER, -1},      {117, NUMBER, -1},
        {122, NUMBER, -1},
    };
    // Remembers the indexes checked from the table, so that the second loop can require a plain
    // number 0 from all the others. A variable added with another starting value therefore needs a
    // row above.
    std::set<int> listed;
    for (const auto& v : initial) {
        SCOPED_TRACE(FlashDataBase::GetVariableName(v.index));
        listed.insert(v.index);
        const as_value& value = data->GetValue(v.index);
        if (v.kind == NUMBER) {
            // The kind is checked before the value because a typed read of the wrong kind answers
            // 0, "" or false, which could pass for the right value.
            ASSERT_TRUE(value.is_number());
            EXPECT_EQ(data->GetNumber(v.index), v.number);
        } else if (v.kind == STRING) {
            ASSERT_TRUE(value.is_string());
            EXPECT_STREQ(data->GetString(v.index), "");
        } else {
            ASSERT_TRUE(value.is_bool());
            EXPECT_EQ(data->GetBool(v.index), v.number != 0);
        }
    }
    for (int i = 0; i < FlashDataBase::kVariableCount; ++i) {
        if (listed.count(i)) continue;
        SCOPED_TRACE(FlashDataBase::GetVariableName(i));
        EXPECT_TRUE(data->GetValue(i).is_number());
        EXPECT_EQ(data->GetNumber(i), 0);
    }
    EXPECT_STREQ(FlashDataBase::GetVariableName(0), "buttonClick");
    EXPECT_STREQ(FlashDataBase::GetVariableName(131), "player_camera_positions");
    EXPECT_STREQ(FlashDataBase::GetVariableName(132), "graphics_detail");
    // The table ends at index 132, so 133 is the first index without a name.
    EXPECT_EQ(FlashDataBase::GetVariableName(133), nullptr);
    EXPECT_EQ(FlashDataBase::FindVariable("trackID"), 42);
    // Names are matched by exact case.
    EXPECT_EQ(FlashDataBase::FindVariable("trackid"), -1);
}

TEST_F(FlashDataBaseTest, TypedReadsAnswerOnlyTheirOwnKind) {
    data->SetString(42, "12");
    EXPECT_EQ(data->GetNumber(42), 0) << "a string is no number";
    // NaN is stored as a number but must read as 0, so callers never compute with it.
    data->SetNumber(42, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(data->GetNumber(42), 0);
    data->SetInt(42, 7);
    EXPECT_EQ(data->GetNumber(42), 7);
    EXPECT_STREQ(data->GetString(42), "");
    // Nothing is converted between kinds: the stored 7 reads neither as "7" nor as true, and the
    // true stored below does not read as 1.
    EXPECT_FALSE(data->GetBool(42));
    data->SetBool(42, true);
    EXPECT_TRUE(data->GetBool(42));
    EXPECT_EQ(data->GetNumber(42), 0);
    data->SetString(39, "Arvane");
    EXPECT_STREQ(data->GetString(39), "Arvane");
    // Indexes outside the table change and answer nothing.
    data->SetInt(133, 5);
    // -1 is checked as well as 133 because -1 is also what FindVariable answers for an unknown
    // name, so such a result can be passed on without a lookup first.
    data->SetString(-1, "x");
    EXPECT_EQ(data->GetNumber(133), 0);
    EXPECT_STREQ(data->GetString(-1), "");
    EXPECT_TRUE(data->GetValue(500).is_undefined());
}

TEST_F(FlashDataBaseTest, SetGameDataTakesTheMembersNamedLikeVariables) {
    smart_ptr<as_object> obj(new as_object(player.get_ptr()));
    obj->set_member(rt_string("sound_music_lvl"), as_value(42));
    obj->set_member(rt_string("no_such_variable"), as_value(1));
    // A copy of the whole table, to prove below that one known member changes index 2 alone and
    // that the unknown name changes nothing.
    std::vector<as_value> before;
    for (int i = 0; i < FlashDataBase::kVariableCount; ++i) before.push_back(data->GetValue(i));
    EXPECT_TRUE(data->SetFromObject("setGameData", obj.get_ptr()));
    EXPECT_EQ(data->GetNumber(2), 42);
    for (int i = 0; i < FlashDataBase::kVariableCount; ++i)
        if (i != 2) EXPECT_TRUE(data->GetValue(i) == before[i]) << FlashDataBase::GetVariableName(i);

    smart_ptr<as_object> none(new as_object(player.get_ptr()));
    // A known name with an undefined value counts as no data: trackID keeps its starting 1, and
    // since "other" names no variable either, the call answers false.
    none->set_member(rt_string("trackID"), as_value());
    none->set_member(rt_string("other"), as_value("x"));
    EXPECT_FALSE(data->SetFromObject("setGameData", none.get_ptr()));
    EXPECT_EQ(data->GetNumber(42), 1);
    EXPECT_FALSE(data->SetFromObject("setGameData", nullptr));

    smart_ptr<as_object> several(new as_object(player.get_ptr()));
    several->set_member(rt_string("buttonClick"), as_value("btn_next"));
    several->set_member(rt_string("units_kmh"), as_value(true));
    // The first argument is different here and the members are still taken. The values keep their
    // kinds, so the texts and flags can be read back with the matching getters.
    EXPECT_TRUE(data->SetFromObject("any", several.get_ptr()));
    EXPECT_STREQ(data->GetString(0), "btn_next");
    EXPECT_TRUE(data->GetBool(57));
}

TEST_F(FlashDataBaseTest, GetGameDataWritesTheScreensGroup) {
    const struct {
        const char* screen;
        bool result;
        std::vector<int> variables;
    } cases[] = {
        {"InGameHud", false, {}},
        {"select_vehicle", false, {}},
        {"end_race", true, {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97}},
        {"unlockables", true, {99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115}},
        {"Option Menu", true, {1, 2, 3, 4, 5, 45, 48, 51, 57, 55, 43, 44, 37, 132}},
        {"AirPlayHud", true, {123, 124, 125, 126, 127, 128, 129, 130, 131}},
        {"End_Race", false, {}},
        {"", false, {}},
    };
    // Set before binding, since the screen's object receives the values held at the time of the
    // call. They are read back below under the names of 80 and 82, player_position and
    // my_track_name.
    data->SetInt(80, 3);
    data->SetString(82, "Monaco");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        smart_ptr<as_object> obj(new as_object(player.get_ptr()));
        EXPECT_EQ(BindScreenVariables(c.screen, as_value(obj.get_ptr())), c.result);
        std::set<std::string> expected;
        for (int i : c.variables) expected.insert(FlashDataBase::GetVariableName(i));
        // Comparing whole sets catches a member too many as well as one missing. The order of a
        // group's variables does not matter.
        EXPECT_EQ(memberNames(obj.get_ptr()), expected);
    }
    smart_ptr<as_object> obj(new as_object(player.get_ptr()));
    BindScreenVariables("end_race", as_value(obj.get_ptr()));
    as_value value;
    ASSERT_TRUE(obj->get_member(rt_string("player_position"), &value));
    EXPECT_EQ(value.to_number(), 3);
    ASSERT_TRUE(obj->get_member(rt_string("my_track_name"), &value));
    EXPECT_STREQ(value.to_string(), "Monaco");
    // Only objects receive members; the answer stays the group's.
    EXPECT_TRUE(BindScreenVariables("end_race", as_value(5)));
    EXPECT_FALSE(BindScreenVariables(nullptr, as_value(obj.get_ptr())));
}

TEST_F(FlashDataBaseTest, ButtonNamesGiveTheirFirstPosition) {
    // A name may stand at several positions, and the first one wins: btn_to_career_menu is also at
    // 83 but gives 80. An empty text gives 111, and so does a number in the variable, which reads
    // as an empty text. An unknown name or one in another case gives -1.
    const struct {
        const char* name;  // null: a number in the variable
        int32_t expected;
    } cases[] = {
        {"btnMultiplayer", 0},      {"btn_to_career_menu", 80}, {"btn_back_to_main", 70},
        {"Normal Race", 109},       {"Beat'Em All", 114},       {"btn_Academy_Ranking", 119},
        {"", 111},                  {nullptr, 111},             {"btn_unknown", -1},
        {"BTNMULTIPLAYER", -1},
    };
    for (const auto& c : cases) {
        if (c.name)
            data->SetString(0, c.name);
        else
            data->SetInt(0, 3);
        EXPECT_EQ(data->GetButtonIndex(0), c.expected) << (c.name ? c.name : "(number)");
    }
    EXPECT_STREQ(FlashDataBase::GetButtonName(83), "btn_to_career_menu");
}

TEST_F(FlashDataBaseTest, HudResetSetsNumbersAndTexts) {
    // The filler 9 differs from both reset values, -1 and "", so a variable the reset leaves alone
    // can be told from one it sets.
    for (int i = 0; i < FlashDataBase::kVariableCount; ++i) data->SetInt(i, 9);
    data->ResetHudVariables();
    const std::set<int> numbers = {10, 12, 16, 31, 36, 17, 19, 33, 18, 32, 20, 34, 35, 30, 14, 15};
    const std::set<int> texts = {11, 13, 23, 24, 25, 26, 27, 28, 29};
    for (int i = 0; i < FlashDataBase::kVariableCount; ++i) {
        SCOPED_TRACE(FlashDataBase::GetVariableName(i));
        if (numbers.count(i)) {
            EXPECT_EQ(data->GetNumber(i), -1);
        } else if (texts.count(i)) {
            // GetString answers "" for a number too, so without this check a text still holding
            // the filler 9 would pass.
            ASSERT_TRUE(data->GetValue(i).is_string());
            EXPECT_STREQ(data->GetString(i), "");
        } else {
            EXPECT_EQ(data->GetNumber(i), 9);
        }
    }
}

// An array that keeps what is stored at its indexes.
struct recording_array : as_object {
    explicit recording_array(swfplayer::player* p) : as_object(p) {}
    // Grows the list to reach the index, so storing at 2 first gives three items, the first two
    // undefined. The size checked later is thus the highest index stored plus one.
    bool set_indexed_member(int index, const as_value& val) override {
        if (index >= static_cast<int>(items.size())) items.resize(index + 1);
        items[index] = val;
        return true;
    }
    std::vector<as_value> items;
};

TEST_F(FlashDataBaseTest, ArraysAreMadeInTheLoadedMoviesPlayer) {
    // The hooks are still empty here, so no player is found, and the variable must keep its 0.
    EXPECT_FALSE(data->SetIntArray(128, {1, 2}, 7)) << "no movie is loaded";
    EXPECT_EQ(data->GetNumber(128), 0);

    std::vector<int32_t> asked;
    swfplayer::player* made = nullptr;
    // Knows movie 7 only. Both lambdas capture locals by reference, so they are usable only while
    // this test's body runs.
    GetFlashArrayHooks().moviePlayer = [&](int32_t movieId) -> swfplayer::player* {
        asked.push_back(movieId);
        return movieId == 7 ? player.get_ptr() : nullptr;
    };
    GetFlashArrayHooks().makeArray = [&](swfplayer::player* p) -> as_object* {
        made = p;
        return new recording_array(p);
    };
    EXPECT_FALSE(data->SetIntArray(128, {1, 2}, 8));
    ASSERT_TRUE(data->SetIntArray(128, {3, 1, 2}, 7));
    // One lookup for each call made since the hook was set: the refused 8, then 7. Check this
    // before the string array below, which asks again.
    EXPECT_EQ(asked, (std::vector<int32_t>{8, 7}));
    EXPECT_EQ(made, player.get_ptr());
    // The cast succeeds only if the object stored is the one makeArray returned, not an array of
    // the player's own kind.
    auto* places = dynamic_cast<recording_array*>(data->GetValue(128).to_object());
    ASSERT_NE(places, nullptr);
    ASSERT_EQ(places->items.size(), 3u);
    EXPECT_EQ(places->items[0].to_number(), 3);
    EXPECT_EQ(places->items[2].to_number(), 2);

    ASSERT_TRUE(data->SetStringArray(123, {"Ana", "Bo"}, 7));
    auto* names = dynamic_cast<recording_array*>(data->GetValue(123).to_object());
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->items.size(), 2u);
    EXPECT_STREQ(names->items[1].to_string(), "Bo");
    // Movie 7 has a player, so the refusal comes from index 200 being outside the table.
    EXPECT_FALSE(data->SetStringArray(200, {"x"}, 7));
}

TEST_F(FlashDataBaseTest, WithoutAnArrayMakerTheScriptArrayIsMade) {
    // Only the player hook is set. With makeArray empty, the store must build the as_array that
    // scripts use.
    GetFlashArrayHooks().moviePlayer = [&](int32_t) -> swfplayer::player* { return player.get_ptr(); };
    ASSERT_TRUE(data->SetStringArray(123, {"Ana", "Bo", "Cy"}, 1));
    as_object* obj = data->GetValue(123).to_object();
    ASSERT_NE(obj, nullptr);
    // Guards the static_cast below, which checks nothing itself.
    ASSERT_TRUE(obj->is(swfplayer::AS_ARRAY));
    auto* names = static_cast<swfplayer::as_array*>(obj);
    ASSERT_EQ(names->size(), 3);
    EXPECT_STREQ(names->to_string(), "Ana,Bo,Cy");
    EXPECT_EQ(names->get_player(), player.get_ptr());
}

// The arrays the game makes are read by the movie's scripts like their own: index, length, the
// methods, and a script push the game sees.
TEST_F(FlashDataBaseTest, AScriptReadsTheArrayTheGameMade) {
    // The registered methods outlast a single test, so they are registered only if "join" is not
    // found yet.
    if (!swfplayer::get_registered_native(swfplayer::BUILTIN_ARRAY_METHOD, rt_string("join"), nullptr))
        swfplayer::register_builtin_methods();
    GetFlashArrayHooks().moviePlayer = [&](int32_t) -> swfplayer::player* { return player.get_ptr(); };
    ASSERT_TRUE(data->SetIntArray(128, {30, 4, 200}, 1));
    ASSERT_TRUE(data->SetStringArray(123, {"Ana", "Bo"}, 1));

    smart_ptr<swfplayer::movie_def_impl> def(new swfplayer::movie_def_impl(player.get_ptr(), 0, 1));
    smart_ptr<swfplayer::root> root(def->make_root());
    ASSERT_NE(root, nullptr);
    player->set_root(root.get_ptr());
    swfplayer::sprite_instance* clip = root->root_clip();
    // The clip gets the same array objects that the store holds, under the names the script looks
    // up. The sort and push below can reach the game's arrays only because of this.
    clip->set_member(rt_string("places"), data->GetValue(128));
    clip->set_member(rt_string("names"), data->GetValue(123));

    std::vector<std::uint8_t> bytes;
    std::string error;
    // A method call takes its arguments, their count, the object and then the method name from the
    // stack. The order of the steps matters: "second" is read before the sort, so index 1 of {30,
    // 4, 200} is 4 and not 30, and "joined" is made before "Cy" is pushed. The sort's result stays
    // on the stack as the object for join, and the last Pop drops what push returns.
    ASSERT_TRUE(qxtools::swf::assembleActions(
        "Push \"count\" \"places\"\nGetVariable\nPush \"length\"\nGetMember\nSetVariable\n"
        "Push \"second\" \"places\"\nGetVariable\nPush 1\nGetMember\nSetVariable\n"
        "Push \"sorted\" \"-\" 1 16 1 \"places\"\nGetVariable\nPush \"sort\"\nCallMethod\nPush \"join\"\n"
        "CallMethod\nSetVariable\n"
        "Push \"joined\" \"|\" 1 \"names\"\nGetVariable\nPush \"join\"\nCallMethod\nSetVariable\n"
        "Push \"Cy\" 1 \"names\"\nGetVariable\nPush \"push\"\nCallMethod\nPop\n",
        &bytes, &error))
        << error;
    // A zero action code ends the list of actions.
    bytes.push_back(0);
    swfplayer::action_buffer actions;
    actions.bytes().append(bytes.data(), static_cast<int>(bytes.size()));
    actions.execute(clip->get_environment());

    // Reads what the script's SetVariable left on the clip, whose environment the actions ran in.
    // A name never set gives an undefined value.
    auto member = [&](const char* name) {
        as_value v;
        clip->get_member(rt_string(name), &v);
        return v;
    };
    EXPECT_EQ(member("count").to_number(), 3);
    EXPECT_EQ(member("second").to_number(), 4);
    // Numbers give no text when an array is joined: the order shows in the separators only.
    EXPECT_STREQ(member("sorted").to_string(), "--");
    auto* places = static_cast<swfplayer::as_array*>(data->GetValue(128).to_object());
    ASSERT_EQ(places->size(), 3);
    // The sort changed the stored array itself, and by number: 4, 30, 200. Sorted as text, 200
    // would come first.
    EXPECT_EQ(places->elements()[0].to_number(), 4);
    EXPECT_EQ(places->elements()[2].to_number(), 200);
    EXPECT_STREQ(member("joined").to_string(), "Ana|Bo");
    // The script's push shows in the game's own value, so both hold one array.
    EXPECT_STREQ(data->GetValue(123).to_object()->to_string(), "Ana,Bo,Cy");
    // The player belongs to the fixture and outlives the local root, so the root is taken out of
    // it first.
    player->set_root(nullptr);
}

} // namespace

} // namespace flash_data_base_test
