// The career, track and caption natives over small career tables, track files and text packs
// written by the content tool's writers, called as a movie calls them.
#include "menus/CareerNatives.h"

#include "game/profile/CareerTestSupport.h"

#include "menus/FlashDataBase.h"
#include "menus/TextManager.h"
#include "support/RecordingGameShell.h"

#include "TextPackWriter.h"
#include "track/TrackGenerator.h"

#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "core/Game.h"
#include "profile/Profile.h"
#include "support/MemoryTextPacks.h"
#include "support/NativeCallSupport.h"
#include "support/TestSupport.h"
#include "track/TrackHeader.h"
#include "track/TrackList.h"

#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace career_natives_test {

namespace {

using swfplayer::as_value;
using namespace textpacks;

// A row holds the pack, the index inside that pack, a name and then one column per language, where
// language 1 is UK, 2 is FR and 6 is JP. Most rows stop early, and the tests rely on the UK text
// standing in for a missing column: the completion text has only a UK entry and is still expected
// in language 6. The track names at 12, 13 and 19 belong to tracks 1, 3 and 2, so a native that
// added the track id to a base index would be caught.
const char kTable[] =
    "pack\tindex\tname\tUK\tFR\tDE\tSP\tIT\tJP\tBR\tSC\tKR\n"
    "MENU_TEXTS\t40\tCUP_A\tRookie Cup\tCoupe A\n"
    "MENU_TEXTS\t41\tCUP_B\tPro Cup\tCoupe B\n"
    "MENU_TEXTS\t42\tCUP_C\tElite Cup\tCoupe C\n"
    "TrackSelectionMenu\t12\tT1_NAME\tHarbour\tPort\n"
    "TrackSelectionMenu\t13\tT3_NAME\tCanyon\tCanyon\n"
    "TrackSelectionMenu\t19\tT2_NAME\tDocks\tDocks\n"
    "TrackSelectionMenu\t24\tT1_COUNTRY\tNorway\tNorvège\n"
    "TrackSelectionMenu\t25\tT3_COUNTRY\tPeru\tPérou\n"
    "TrackSelectionMenu\t31\tT2_COUNTRY\tChile\tChili\n"
    "General\t4\tRACE_TYPE_0\tNormal Race\n"
    "General\t5\tRACE_TYPE_1\tElimination\n"
    "General\t18\tCAM_0\tChase\n"
    "General\t20\tCAM_1\tBumper\n"
    "General\t22\tCAM_2\tCockpit\n"
    "General\t202\tUNIT_KMH\tkm/h\tkm/h\tkm/h\tkm/h\tkm/h\tキロ\n"
    "General\t203\tUNIT_MPH\tmph\n"
    "General\t214\tCURRENCY\t$\n"
    "General\t344\tGOAL_DRIFT\tDrift\tDérapage\n"
    "General\t345\tGOAL_TAKEDOWNS\tTakedowns\n"
    "General\t346\tGOAL_WRECKS\tMax. wrecks\n"
    "General\t347\tGOAL_COLLECT\tCollect\n"
    "General\t367\tCOMPLETION\tStars: %s done (100%%)\n"
    "Credits\t0\tCREDITS_0\tQuorvex\n"
    "Credits\t1\tCREDITS_1\tVersion %v and %v\n"
    "Credits\t2\tCREDITS_2\tThanks %v\n";

// Builds the world the natives read: text packs, twelve track files, the event and career
// managers, a profile and a player with its environment. The cup and event tables start empty, and
// a test that needs rows calls Tables first.
class CareerNativesTest : public ::testing::Test {
protected:
    // Texts come first because a failed pack build ends the setup at once, and the track files
    // must be on disk before TrackList loads them.
    void SetUp() override {
        texts = TextManager::CreateInstance();
        const std::string error = qxtest::ServeTextPacks(kTable, files, texts);
        ASSERT_TRUE(error.empty()) << error;
        Language(1);

        // Track files: index i holds track id i + 1 (ids 1..12), state word 16 + i.
        for (int i = 0; i < 12; ++i) {
            // Words that are not set stay zero, so the files differ only in track id and state.
            // Index 2, for example, gives id 3 and state 18.
            int32_t words[::track::kHeaderWords] = {};
            words[::track::WORD_TRACK_ID] = i + 1;
            words[::track::WORD_INITIAL_STATE] = 16 + i;
            // The explicit length 4 matters: built from the literal alone, the string would end at
            // its first zero byte and be empty.
            qxtest::writeFileBytes(folder.file(::track::kTrackFileNames[i]),
                                   qxtools::track::buildTrackFile(words, std::string("\0\0\0\0", 4)));
        }
        zorvik::io::IFileSystem* raw = nullptr;
        zorvik::CEngineObjectFactory::getActive()->createFileSystem(raw);
        fileSystem = qxtest::adopt(raw);
        // TrackList gets a plain pointer, so the fixture's own reference has to last until
        // TearDown has destroyed the list.
        TrackList::GetInstance()->SetFileSystem(fileSystem.get(), folder.path().string());
        TrackList::GetInstance()->Load();

        events = EventManager::ManageInstance();
        career = CareerManager::ManageInstance();
        // The source hands out the address of the fixture's profile, so a test can change a
        // profile field between two calls and the next native sees it.
        SetCurrentProfileSource([this] { return &profile; });
        player = new swfplayer::player;
        env = new swfplayer::as_environment(player.get_ptr());
    }
    // Goes in dependency order: the environment before the player it was built on, the profile
    // source before the fixture it captures, and TrackList before the file system it was given.
    // The managers are shared by the whole process, so state left in them would reach the next
    // test.
    void TearDown() override {
        delete env;
        player = nullptr;
        SetCurrentProfileSource(nullptr);
        CareerManager::ManageInstance(true);
        EventManager::ManageInstance(true);
        TrackList::DestroyInstance();
        fileSystem = nullptr;
        TextManager::DestroyInstance();
        FlashDataBase::ManageInstance(true);
    }

    // Selects the language before loading the packs, and both steps must return 0. The ASSERT
    // macros need a void function and leave only this helper, so the calling test runs on after a
    // failure here.
    void Language(int language) {
        ASSERT_EQ(texts->SetLanguageIndex(language), 0);
        ASSERT_EQ(texts->LoadPacks(1), 0);
    }
    // Cup states and event stars are set by row position, not by id: with event 5 in the first
    // row, its stars go to index 0. Both loops must follow the loads, since the managers have no
    // such rows before.
    void Tables(const std::vector<EventRecord>& eventRows, const std::vector<CupRecord>& cups) {
        ASSERT_TRUE(careertest::loadEvents(*events, eventRows));
        ASSERT_TRUE(careertest::loadCups(*career, cups));
        // Loading opens the first cup; the tests give every cup its own state.
        for (std::size_t i = 0; i < cups.size(); ++i) career->SetCupState(int32_t(i), cups[i].m_state);
        // Stars are the player's, not the table's.
        for (std::size_t i = 0; i < eventRows.size(); ++i) events->SetEventStars(int32_t(i), eventRows[i].m_stars);
    }

    as_value Call(void (*native)(const swfplayer::fn_call&), std::initializer_list<as_value> args = {}) {
        return qxtest::CallNative(env, native, args);
    }
    // An array's elements as text, strings quoted.
    static std::string Text(const as_value& v) { return qxtest::NativeValueText(v); }
    // The value starts out undefined and stays so when the object lacks the member, which lets a
    // test tell a missing member from an empty string.
    static as_value Member(swfplayer::as_object* object, const char* name) {
        as_value v;
        object->get_member(name, &v);
        return v;
    }
    // The name is a text id with the pack in the high 16 bits and the index in the low ones. Pack
    // 2 is MENU_TEXTS here, so index 40 gives 131072 + 40 = 131112, "Rookie Cup" in UK.
    static CupRecord Cup(int32_t id, int32_t state, int32_t stars, std::initializer_list<int32_t> eventIds,
                         int32_t nameIndex) {
        CupRecord c = careertest::cup(id, state, stars, eventIds);
        c.m_nameText = 2 << 16 | nameIndex;
        return c;
    }
    // The id is what cups list, while the track is a track id from 1 to 12. Fields not passed in
    // keep what careertest::event gives them.
    static EventRecord Event(int32_t id, int32_t state, int32_t track, int32_t raceType, int32_t stars) {
        EventRecord e = careertest::event(id, state);
        e.m_track = track;
        e.m_raceType = raceType;
        e.m_stars = static_cast<int16_t>(stars);
        return e;
    }

    std::map<std::string, std::string> files;
    TextManager* texts = nullptr;
    qxtest::TempDir folder;
    boost::intrusive_ptr<zorvik::io::IFileSystem> fileSystem;
    EventManager* events = nullptr;
    CareerManager* career = nullptr;
    Profile profile;
    swfplayer::smart_ptr<swfplayer::player> player;
    swfplayer::as_environment* env = nullptr;
};

} // namespace

// No table is loaded, and the cast shows that the result is a real array object and not an
// undefined value that merely prints as empty.
TEST_F(CareerNativesTest, WithoutCupsTheFlagAndNameArraysAreEmptyArrays) {
    for (auto native : {NativeGetArrLockedCup, NativeGetArrCupIsNew, NativePassNew, NativeGetArrCupName}) {
        const as_value v = Call(native);
        ASSERT_NE(dynamic_cast<swfplayer::as_array*>(v.to_object()), nullptr);
        EXPECT_EQ(Text(v), "[]");
    }
}

// State 0 is locked, 2 is new, and 1 is open but neither. NativePassNew is held to the same answer
// as NativeGetArrCupIsNew.
TEST_F(CareerNativesTest, CupArraysFollowEachCupsStateAndName) {
    Tables({Event(1, 1, 1, 0, 0)},
           {Cup(10, 0, 0, {1}, 40), Cup(11, 2, 0, {1}, 41), Cup(12, 1, 0, {1}, 42)});
    EXPECT_EQ(Text(Call(NativeGetArrLockedCup)), "[true,false,false]");
    EXPECT_EQ(Text(Call(NativeGetArrCupIsNew)), "[false,true,false]");
    EXPECT_EQ(Text(Call(NativePassNew)), "[false,true,false]");
    EXPECT_EQ(Text(Call(NativeGetArrCupName)), "[\"Rookie Cup\",\"Pro Cup\",\"Elite Cup\"]");
    Language(2);
    EXPECT_EQ(Text(Call(NativeGetArrCupName)), "[\"Coupe A\",\"Coupe B\",\"Coupe C\"]");
}

// For event 5 the seven elements are: not locked, track name, race type name, new, race type 1, 3
// stars, index 0. An id found in no table still takes its seven places, with empty texts and -1 as
// index, so a movie stepping by seven stays aligned.
TEST_F(CareerNativesTest, SelectedCupEventsGiveSevenElementsPerEvent) {
    // Event 7 waits for its cup (state 3): locked and not new. Event 99 is in no table.
    Tables({Event(5, 2, 1, 1, 3), Event(6, 0, 2, 0, 0), Event(7, 3, 3, 1, 2), Event(8, 1, 1, 0, 5)},
           {Cup(10, 1, 0, {8}, 40), Cup(11, 1, 0, {5, 6, 7}, 41), Cup(12, 1, 0, {99}, 42)});
    FlashDataBase* flash = FlashDataBase::ManageInstance();
    const int selected = FlashDataBase::FindVariable("selectedCup");
    // The selection is a position in the cup table and its fraction is dropped: 1.9 becomes 1,
    // which is cup 11. Event 8 belongs only to cup 10 and must not appear.
    flash->SetNumber(selected, 1.9);
    EXPECT_EQ(Text(Call(NativeGetArrSelectedCupEvents)),
              "[false,\"Harbour\",\"Elimination\",true,1,3,0,"
              "true,\"Docks\",\"Normal Race\",false,0,0,1,"
              "true,\"Canyon\",\"Elimination\",false,1,2,2]");
    flash->SetNumber(selected, 2);
    EXPECT_EQ(Text(Call(NativeGetArrSelectedCupEvents)), "[true,\"\",\"\",false,0,0,-1]");
    // Position 7 is past the three cups, which gives an empty array and not a placeholder event.
    flash->SetNumber(selected, 7);
    EXPECT_EQ(Text(Call(NativeGetArrSelectedCupEvents)), "[]");
}

// The native returns the cup's requirement while it is unmet and 0 once it is met. Having exactly
// 30 stars for a requirement of 30 still returns 30. The only event has no stars, so the profile's
// extra stars are the whole total.
TEST_F(CareerNativesTest, StarConditionIsMetOnlyAboveTheRequirement) {
    Tables({Event(1, 1, 1, 0, 0)}, {Cup(10, 1, 0, {1}, 40), Cup(11, 0, 30, {1}, 41)});
    const struct {
        int32_t stars;
        double expected;
    } rows[] = {{29, 30}, {30, 30}, {31, 0}};
    for (const auto& row : rows) {
        profile.m_extraStars = row.stars;
        EXPECT_EQ(Call(NativeGetStarConditionCup, {as_value(1.0)}).to_number(), row.expected) << row.stars;
    }
    // A cup the table lacks needs nothing.
    EXPECT_EQ(Call(NativeGetStarConditionCup, {as_value(9.0)}).to_number(), 0);
}

TEST_F(CareerNativesTest, CareerInfosShowTheCompletedEventsInTheTextAndTheNumberAlike) {
    // 100 events in one cup: 50 with 5 stars (250 of 500 stars), 25 of them completed: 25 % in
    // the text as in the number, whatever the stars.
    std::vector<EventRecord> rows;
    CupRecord cup = Cup(10, 1, 0, {}, 40);
    // The list begins with the number of events and the ids follow, which makes 101 entries for
    // 100 events.
    cup.m_events = {100};
    for (int32_t id = 1; id <= 100; ++id) {
        // State 4 counts as completed, so ids 1 to 25 give 25 of 100. A percentage taken from the
        // stars would show 50 instead.
        rows.push_back(Event(id, id <= 25 ? 4 : 1, 1, 0, id <= 50 ? 5 : 0));
        cup.m_events.push_back(id);
    }
    Tables(rows, {cup});
    // A negative balance checks that the sign survives formatting, and the extra stars add to
    // those of the events: 250 + 3 = 253.
    profile.m_money = -1234567;
    profile.m_extraStars = 3;
    const struct {
        int language;
        const char* completion;
    } languages[] = {{1, "Stars: 25 % done (100%)"}, {6, "Stars: 25% done (100%)"}};
    for (const auto& row : languages) {
        Language(row.language);
        auto* info = new swfplayer::as_object(player.get_ptr());
        // Holds a reference to the new object during the call, so that its members can still be
        // read afterwards.
        as_value keep(info);
        Call(NativeGetCareerInfos, {keep});
        EXPECT_EQ(Text(Member(info, "CareerCompletionString")), std::string("\"") + row.completion + "\"");
        EXPECT_EQ(Member(info, "CareerCompletion").to_number(), 25);
        EXPECT_EQ(Member(info, "CareerStars").to_number(), 253);
        std::string money;
        // The expected text comes from the same formatter in the current language, so the separate
        // search for '-' is needed to notice a sign lost on both sides.
        texts->FormatMoney(-1234567, money, 2);
        EXPECT_EQ(std::string(Member(info, "CareerCash").to_string()), money);
        EXPECT_NE(money.find('-'), std::string::npos);
    }
}

// Goals 0 to 3 are titled by General texts 344 to 347, and a goal of 0 is left out along with its
// line. The first event sets goals 0 and 2, giving two lines joined by one newline with none at
// the end.
TEST_F(CareerNativesTest, CareerInfosCarryTheSelectedCupsEventGoalsAndPrizes) {
    EventRecord drift = Event(5, 1, 1, 0, 0);
    drift.m_goals[0] = 1500;
    drift.m_goals[2] = 3;
    drift.m_moneyMultiplier = 1.5f;
    EventRecord plain = Event(6, 1, 2, 1, 0);
    EventRecord all = Event(7, 1, 3, 0, 0);
    for (int32_t g = 0; g < 4; ++g) all.m_goals[g] = g + 1;
    all.m_moneyMultiplier = 1.25f;
    Tables({drift, plain, all}, {Cup(10, 1, 0, {6}, 40), Cup(11, 1, 0, {5, 6, 7, 99}, 41)});
    FlashDataBase::ManageInstance()->SetNumber(FlashDataBase::FindVariable("selectedCup"), 1);
    auto infos = [&] {
        auto* info = new swfplayer::as_object(player.get_ptr());
        as_value keep(info);
        Call(NativeGetCareerInfos, {keep});
        std::map<std::string, std::string> out;
        // Runs one past the cup's four events, so that slot 4 shows no member is written beyond
        // them.
        for (int k = 0; k < 5; ++k)
            for (const char* name : {"EventGoals", "EventPrize"}) {
                const as_value v = Member(info, (name + std::to_string(k)).c_str());
                out[name + std::to_string(k)] = v.is_undefined() ? "undefined" : v.to_string();
            }
        return out;
    };
    std::map<std::string, std::string> got = infos();
    EXPECT_EQ(got["EventGoals0"], "Drift: 1,500\nMax. wrecks: 3");
    // The literal is split because a hex escape takes in every hex digit that follows, so the "1"
    // would otherwise become part of it.
    EXPECT_EQ(got["EventPrize0"], "\xC3\x97" "1.5");
    EXPECT_EQ(got["EventGoals1"], "") << "an event without goals";
    EXPECT_EQ(got["EventPrize1"], "\xC3\x97" "1");
    EXPECT_EQ(got["EventGoals2"], "Drift: 1\nTakedowns: 2\nMax. wrecks: 3\nCollect: 4");
    EXPECT_EQ(got["EventPrize2"], "\xC3\x97" "1.25");
    // An unknown id still fills its slot with an empty string, unlike slot 4, which does not
    // exist.
    EXPECT_EQ(got["EventGoals3"], "") << "an id no event has";
    EXPECT_EQ(got["EventGoals4"], "undefined") << "only the cup's events";
    // The titles follow the language.
    Language(2);
    got = infos();
    // Only the start is compared, which leaves the digit grouping of 1500 in this language open.
    EXPECT_EQ(got["EventGoals0"].rfind("Dérapage: ", 0), 0u) << got["EventGoals0"];
}

// With no events the share would be 0 of 0, and both the text and the number must read 0.
TEST_F(CareerNativesTest, CareerInfosWithoutEventsGiveZeroPercent) {
    auto* info = new swfplayer::as_object(player.get_ptr());
    as_value keep(info);
    Call(NativeGetCareerInfos, {keep});
    EXPECT_EQ(Text(Member(info, "CareerCompletionString")), "\"Stars: 0 % done (100%)\"");
    EXPECT_EQ(Member(info, "CareerCompletion").to_number(), 0);
    // A call without an object changes nothing and does not fail.
    EXPECT_TRUE(Call(NativeGetCareerInfos, {as_value(3.0)}).is_undefined());
}

TEST_F(CareerNativesTest, TrackTextsAndStatesByTrackId) {
    FlashDataBase* flash = FlashDataBase::ManageInstance();
    // The variable-driven native answers undefined for -1, whereas the natives that take an id as
    // argument answer an empty string for an id without a track.
    flash->SetNumber(FV_TRACK_ID, -1);
    EXPECT_TRUE(Call(NativeGetRaceTrackString).is_undefined());
    flash->SetNumber(FV_TRACK_ID, 2);
    EXPECT_EQ(Text(Call(NativeGetRaceTrackString)), "\"Docks\"");
    const struct {
        double id;
        const char* name;
        const char* country;
        double state;
    } rows[] = {
        {1, "\"Harbour\"", "\"Norway\"", 16},
        {3.7, "\"Canyon\"", "\"Peru\"", 18},
        {0, "\"\"", "\"\"", 0},
        {13, "\"\"", "\"\"", 0},
        {-1, "\"\"", "\"\"", 0},
    };
    // The ids 0 and 13 lie just outside 1 to 12. A fraction is cut off, so 3.7 reads track 3,
    // whose file holds state 16 + 2 = 18.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(Text(Call(NativeGetTrackName, {as_value(row.id)})), row.name);
        EXPECT_EQ(Text(Call(NativeGetTrackCountry, {as_value(row.id)})), row.country);
        EXPECT_EQ(Call(NativeGetTrackState, {as_value(row.id)}).to_number(), row.state);
    }
    // Without an argument the id reads 0: no track.
    EXPECT_EQ(Text(Call(NativeGetTrackName)), "\"\"");
}

TEST_F(CareerNativesTest, CameraSettingsAppendThreeCaptions) {
    // The element pushed beforehand proves that the native adds to the movie's array and does not
    // replace it, hence size 4 and captions from element 1 on.
    auto* list = new swfplayer::as_array(player.get_ptr());
    as_value keep(list);
    list->push(as_value("first"));
    Call(NativeGetCameraSettings, {keep});
    ASSERT_EQ(list->size(), 4);
    const char* captions[] = {"Chase", "Bumper", "Cockpit"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(Member(list->elements()[i + 1].to_object(), "text").to_string(), captions[i]);
}

// Unit 1 selects 60 and mph, while other values, 7 included, fall back to 100 and km/h. Language 6
// puts no space before the unit.
TEST_F(CareerNativesTest, AccelerationTitleFollowsTheUnitAndTheLanguage) {
    const struct {
        int language;
        int32_t unit;
        const char* title;
    } rows[] = {
        {1, 0, "0 - 100 km/h"}, {1, 1, "0 - 60 mph"}, {1, 7, "0 - 100 km/h"}, {6, 0, "0 - 100キロ"},
    };
    for (const auto& row : rows) {
        Language(row.language);
        profile.m_unitsKmh = row.unit;
        EXPECT_STREQ(Call(NativeGetAccelerationTitle).to_string(), row.title) << row.unit;
    }
}

TEST_F(CareerNativesTest, CreditsJoinEveryTextAndPutTheVersionIntoTheSecond) {
    // The first "%v" of the second text is the application's version as it is, nothing after it.
    {
        // The shell lives only in this block, so the second call below runs without an
        // application.
        RecordingGameShell shell;
        shell.version = "1.0.0";
        // Every text is followed by three newlines, the last one too. Only the second text gets
        // the version, so the "%v" in the third stays as it is.
        EXPECT_STREQ(Call(NativeGetCreditsString).to_string(),
                     "Quorvex\n\n\nVersion 1.0.0 and %v\n\n\nThanks %v\n\n\n");
    }
    // Without an application the version text is empty.
    EXPECT_STREQ(Call(NativeGetCreditsString).to_string(), "Quorvex\n\n\nVersion  and %v\n\n\nThanks %v\n\n\n");
}

// The fraction is dropped before grouping: 1234567.9 gives 1,234,567. Without a unit the
// separating space remains in language 1, giving "-5 ", while language 6 has no space to leave.
// The 40-character unit must come through uncut.
TEST_F(CareerNativesTest, FormatIntWithUnitKeepsUnitsOfAnyLength) {
    const std::string longUnit(40, 'u');
    const struct {
        int language;
        std::vector<as_value> args;
        std::string expected;
    } rows[] = {
        {1, {as_value(1234567.9), as_value("m")}, "1,234,567 m"},
        {1, {as_value(-5.0)}, "-5 "},
        {1, {as_value(42.0), as_value(longUnit.c_str())}, "42 " + longUnit},
        {6, {as_value(7.0), as_value("m")}, "7m"},
        {6, {as_value(7.0)}, "7"},
    };
    for (const auto& row : rows) {
        Language(row.language);
        std::string grouped;
        // An initializer list cannot be made from a vector at run time, so each argument count
        // needs its own call.
        const as_value result = row.args.size() == 2 ? Call(NativeFormatIntWithUnit, {row.args[0], row.args[1]})
                                                     : Call(NativeFormatIntWithUnit, {row.args[0]});
        EXPECT_EQ(std::string(result.to_string()), row.expected);
    }
}

// Needs no fixture, since the function works on its arguments alone. "%%" becomes "%", other
// conversions such as "%d" and "%n" are copied unread, and a lone "%" at the end stays.
TEST(FormatWithOneText, ReplacesOnlyTheFirstTextConversion) {
    const struct {
        const char* format;
        const char* expected;
    } rows[] = {
        {"%s", "A"}, {"x %s y %s", "x A y %s"}, {"100%%", "100%"}, {"%d %n %s", "%d %n A"}, {"end %", "end %"},
    };
    for (const auto& row : rows) EXPECT_EQ(FormatWithOneText(row.format, "A"), row.expected) << row.format;
}

TEST(CareerNativeTables, TrackAndCameraRows) {
    EXPECT_EQ(FindTrackTextRow(0), nullptr);
    EXPECT_EQ(FindTrackTextRow(13), nullptr);
    // Text ids again: 5 << 16 is 327680, so this name is 327703. The country sits 12 indices after
    // the name, as in the table above, where track 1 has 12 and 24.
    EXPECT_EQ(FindTrackTextRow(10)->name, 5 << 16 | 23);
    EXPECT_EQ(FindTrackTextRow(10)->country, 5 << 16 | 35);
    EXPECT_EQ(FindTrackTextRow(12)->third, 5 << 16 | 45);
    // 393236 is 6 << 16 | 20, the General text at index 20, which the table above fills with
    // "Bumper".
    EXPECT_EQ(kCameraSettingTable[1].text, 393236);
}

} // namespace career_natives_test
