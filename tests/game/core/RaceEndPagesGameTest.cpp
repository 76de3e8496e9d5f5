// The end of a race: the outro and results pages on the sample track, their continue button, the
// podium clips, the network results' order, the results screen's figures and money by category.
#include "game/core/RaceGameSupport.h"

#include "core/StateFactory.h"
#include "menus/FlashDataBase.h"
#include "menus/PlayerLevel.h"
#include "net/NetworkManager.h"
#include "profile/Profile.h"
#include "race/RaceCar.h"
#include "race/RaceEndPages.h"
#include "race/ResultManager.h"
#include "race/ScriptManager.h"
#include "render/PostEffectManager.h"
#include "render/SceneUtilities.h"
#include "track/SceneCamera.h"
#include "track/SceneObjectManager.h"

#include "menus/T_SWFMovie.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

namespace {

// ---- rules without a game ----

TEST(RaceEndRules, PodiumClipsByRaceTypeSuccessAndNetworkGame) {
    // Each row fixes one case. Race type 0 gives "r_" plus the place whether the race was won or
    // lost, types 1 and 3 need a success for it, and type 5 and the network rows give "idle".
    // Places outside 1 to 6 (0, 7 and -1 here) give an empty name rather than "idle".
    const struct {
        int32_t raceType;
        bool success;
        bool network;
        int32_t position;
        const char* clip;
    } rows[] = {
        {0, true, false, 1, "r_1"},  {0, false, false, 4, "r_4"}, {0, false, false, 6, "r_6"},
        {1, true, false, 2, "r_2"},  {3, true, false, 3, "r_3"},  {1, false, false, 2, "idle"},
        {3, false, false, 1, "idle"}, {5, true, false, 1, "idle"}, {5, false, false, 1, "idle"},
        {0, true, true, 1, "idle"},  {1, true, true, 1, "idle"},  {0, true, false, 0, ""},
        {0, true, false, 7, ""},     {1, true, false, -1, ""},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(PodiumClip(row.raceType, row.success, row.network, row.position), row.clip)
            << "type " << row.raceType << " success " << row.success << " network " << row.network << " position "
            << row.position;
}

// Builds a results table whose other columns are derived from the row index, so a row can be
// recognised after sorting: row 2 gets key 102, level 1002 and name "player2". Rows past the end
// of the list keep their defaults. The list must not be longer than the table, as the loop has no
// bound of its own.
NetRaceResults table(std::initializer_list<int32_t> times) {
    NetRaceResults results;
    int i = 0;
    for (int32_t t : times) {
        results.times[i] = t;
        results.keys[i] = 100 + i;
        results.levels[i] = 1000 + i;
        std::snprintf(results.names[i], sizeof results.names[i], "player%d", i);
        ++i;
    }
    return results;
}

// Copies the key column into a vector, which can be compared with an expected order in one check
// and is printed whole when it differs.
std::vector<int32_t> keysOf(const NetRaceResults& results) {
    return std::vector<int32_t>(std::begin(results.keys), std::end(results.keys));
}

TEST(RaceEndRules, NetworkResultsSortKeepsUnfinishedPlacesAndEqualTimesInOrder) {
    // For the third row, 300 stays in front of the 0 and 50 stays behind the -1. Only 200 and 100
    // lie between the two blocking places, so they alone swap and the keys become 100, 101, 103,
    // 102, 104, 105.
    const struct {
        std::initializer_list<int32_t> times;
        std::vector<int32_t> keys;
    } rows[] = {
        // Plain order by time, all four columns moving together.
        {{300, 100, 200, 600, 500, 400}, {101, 102, 100, 105, 104, 103}},
        // Equal times keep their order.
        {{200, 100, 200, 100, 50, 50}, {104, 105, 101, 103, 100, 102}},
        // A value below 1 never moves: it blocks the finished places behind it.
        {{300, 0, 200, 100, -1, 50}, {100, 101, 103, 102, 104, 105}},
        {{0, -1, 0, 0, 0, 0}, {100, 101, 102, 103, 104, 105}},
    };
    for (const auto& row : rows) {
        NetRaceResults results = table(row.times);
        SortNetworkResults(results);
        EXPECT_EQ(keysOf(results), row.keys);
        for (int i = 0; i < NetRaceResults::kRows; ++i) {
            // The key minus 100 is the row the entry started in, which gives the level and name
            // that must have travelled with it. A sort that moved the times and keys but left
            // another column behind would fail here.
            const int original = results.keys[i] - 100;
            EXPECT_EQ(results.levels[i], 1000 + original);
            EXPECT_EQ(std::string(results.names[i]), "player" + std::to_string(original));
        }
    }
    NetRaceResults results = table({300, 100, 200, 600, 500, 400});
    SortNetworkResults(results);
    // Places count from 1. Key 100 had the time 300, which comes third after 100 and 200, so its
    // place is 3 and not the fallback 4 passed as the last argument.
    EXPECT_EQ(NetworkPlaceOf(results, 100, 4), 3);
    EXPECT_EQ(NetworkPlaceOf(results, 101, 4), 1);
    EXPECT_EQ(NetworkPlaceOf(results, 999, 4), 4) << "without a match the race position stays";
}

TEST(RaceEndRules, PeerNamesAreCutTo15CharactersAndTerminated) {
    NetRaceResults results;
    // Fills the name column without a single terminating zero, as a peer could send it. Until
    // TerminateNetworkNames has run, reading names[0] as a C string would go on into the next row.
    std::memset(results.names, 'x', sizeof results.names);
    // A name that already ends before the cut has to come through unchanged.
    std::strcpy(results.names[2], "short");
    TerminateNetworkNames(results);
    EXPECT_EQ(std::string(results.names[0]), std::string(15, 'x'));
    EXPECT_EQ(std::string(results.names[5]), std::string(15, 'x'));
    EXPECT_EQ(std::string(results.names[2]), "short");
}

TEST(RaceEndRules, ResultTypesFromTheActionTotals) {
    int32_t totals[28] = {};
    int32_t types[8];
    // Only the finishing money: nothing else, the race's total equals the prize.
    totals[6] = 2500;
    // The second argument is not part of the sums: it goes straight into type 7, and the second
    // round below shows that it may be negative.
    ComputeResultTypes(totals, 90000, types);
    EXPECT_EQ(types[0], 2500);
    EXPECT_EQ(types[5], 0);
    EXPECT_EQ(types[6], types[0]);
    EXPECT_EQ(types[7], 90000);
    // Every group and something outside them.
    const int32_t values[][2] = {{5, 1000}, {7, 200}, {3, 150}, {16, 70}, {17, 30}, {12, 40}, {13, 60}, {21, 25}, {0, 11}, {27, 9}};
    std::fill(std::begin(totals), std::end(totals), 0);
    for (const auto& v : values) totals[v[0]] = v[1];
    ComputeResultTypes(totals, -5, types);
    // Type 0 is totals 5 and 7 (1000 + 200), with 6 being zero this time. Type 1 is total 3, type
    // 2 is 16 + 17, type 3 is 12 + 13 and type 4 is 21. Type 5 takes what belongs to no group, 11
    // + 9 = 20, and type 6 is the sum of types 0 to 5, 1595.
    const int32_t expected[8] = {1200, 150, 100, 100, 25, 20, 1595, -5};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(types[k], expected[k]) << "type " << k;
}

TEST(RaceEndRules, ExperienceOfAnOnlineRace) {
    // One point is earned for each full 500 of the first argument, with the remainder dropped: 499
    // gives 0, 500 gives 1 and 1000 gives 2.
    EXPECT_EQ(ComputeExperience(499, 0).earned, 0);
    EXPECT_EQ(ComputeExperience(500, 0).earned, 1);
    const ExperienceFigures kept = ComputeExperience(499, 1234);
    EXPECT_EQ(kept.total, 1234);
    EXPECT_EQ(kept.oldLevel, ComputePlayerLevel(1234));
    EXPECT_EQ(kept.newLevel, kept.oldLevel);
    // A negative stored total starts from 0 and always levels up (no old level).
    const ExperienceFigures fresh = ComputeExperience(1000, -7);
    EXPECT_EQ(fresh.total, 2);
    EXPECT_EQ(fresh.oldLevel, -1);
    EXPECT_EQ(fresh.newLevel, ComputePlayerLevel(2));
    // The old level of -1 is what makes the two levels differ, so a first online race counts as a
    // level-up even when the computed level is the lowest one.
    EXPECT_NE(fresh.newLevel, fresh.oldLevel);
}

TEST(RaceEndRules, ResultSoundsByRaceTypeAndPlace) {
    // The value picks a variant and wraps round. The rows for first place in race type 0 fit 131 +
    // value % 6 (11 gives 136), those for second place 137 + value % 5 (4 gives 141, 5 is back at
    // 137). Types 2 and 8 take first place from the second range.
    const struct {
        int32_t raceType, position;
        uint32_t value;
        int32_t sound;
    } rows[] = {
        {0, 1, 0, 131}, {0, 1, 11, 136}, {0, 2, 4, 141}, {0, 2, 5, 137}, {0, 3, 9, 146},
        {0, 4, 0, 137}, {0, 4, 3, 142}, {0, 6, 4, 144}, {2, 1, 2, 139}, {8, 1, 1, 138},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ResultSoundId(row.raceType, row.position, row.value), row.sound)
            << row.raceType << " " << row.position << " " << row.value;
}

TEST(RaceEndRules, TheirGeneratorFollowsItsStepAndTheRaceSeed) {
    // Seeding the race world must seed this generator too, with the seed itself as its first
    // state; otherwise the same race seed would not repeat the same end of race.
    SeedRaceWorld(77);
    EXPECT_EQ(RaceEndRandom::GetState(), 77u);
    uint32_t state = 77;
    for (int i = 0; i < 5; ++i) {
        // The state wraps at 32 bits and the result is its upper half, so it lies between 0 and
        // 65535. From 77 the first state is 1128531975, which returns 17220.
        state = state * 389569705u + 1196435762u;
        EXPECT_EQ(RaceEndRandom::Next(), state >> 16);
    }
}

TEST(RaceEndRules, TheContinueTimerOpensOnceAfter3000ms) {
    // The delay has to be exceeded, not just reached: 2999 + 1 = 3000 still returns false and the
    // next millisecond returns true. The timer then becomes -1, a negative value that later steps
    // leave alone, so the opening is reported once.
    int32_t timer = 0;
    EXPECT_FALSE(StepContinueTimer(timer, 2999));
    EXPECT_FALSE(StepContinueTimer(timer, 1));
    EXPECT_EQ(timer, 3000);
    EXPECT_TRUE(StepContinueTimer(timer, 1));
    EXPECT_EQ(timer, -1);
    EXPECT_FALSE(StepContinueTimer(timer, 5000));
}

// Reduces the members to their names, because their order is part of what the tests below check.
std::vector<std::string> namesOf(const std::vector<EndScreenMember>& members) {
    std::vector<std::string> names;
    for (const EndScreenMember& m : members) names.push_back(m.name);
    return names;
}

// Returns a pointer into the given vector, or null when no member has that name. The pointer is
// good only as long as the vector, so a call on a temporary has to be used up within the same
// expression.
const EndScreenMember* member(const std::vector<EndScreenMember>& members, const char* name) {
    for (const EndScreenMember& m : members)
        if (m.name == name) return &m;
    return nullptr;
}

TEST(RaceEndRules, EndScreenMembersInOrder) {
    // A won event race: both objective texts are followed by their two flags, and the stars come
    // after them. The second goal is left unset, so its flag must come out false beside the first
    // one's true.
    EndScreenInput wonEvent;
    wonEvent.raceSuccess = wonEvent.eventRace = true;
    wonEvent.starRank = 2;
    wonEvent.totalStars = 3;
    wonEvent.goalText[0] = "120/100 m";
    wonEvent.goalReached[0] = true;
    const auto event = BuildEndScreenMembers(wonEvent);
    EXPECT_EQ(namesOf(event), (std::vector<std::string>{"result", "rankNum", "rank", "obj1Text", "obj2Text", "obj1",
                                                        "obj2", "totalStars", "isMulti"}));
    EXPECT_EQ(member(event, "totalStars")->number, 3);
    EXPECT_EQ(member(event, "obj1Text")->text, "120/100 m");
    EXPECT_TRUE(member(event, "obj1")->flag);
    EXPECT_FALSE(member(event, "obj2")->flag);
    EXPECT_EQ(member(event, "rankNum")->number, 2);

    // Without an event the stars move ahead of the objectives and the two flags disappear. The
    // members obj1Text and obj2Text are still sent, but as booleans instead of texts, so a reader
    // has to look at the kind before the value.
    EndScreenInput wonFree;
    wonFree.raceSuccess = true;
    wonFree.starRank = 5;
    const auto free = BuildEndScreenMembers(wonFree);
    EXPECT_EQ(namesOf(free),
              (std::vector<std::string>{"result", "rankNum", "rank", "totalStars", "obj1Text", "obj2Text", "isMulti"}));
    EXPECT_EQ(member(free, "rank")->text, "") << "no rank text outside 1 to 3";
    EXPECT_EQ(member(free, "obj1Text")->kind, EndScreenMember::kBool);
    EXPECT_EQ(member(free, "totalStars")->number, 0);

    EndScreenInput online;
    online.raceSuccess = online.networkGame = online.onlineSession = true;
    online.playerName = "Racer";
    // 1500 earns 3 points, and the negative stored total counts as 0, so the new total is 3. The
    // old level of -1 makes levelUp true below.
    online.experience = ComputeExperience(1500, -1);
    online.levelPoints = 2000;
    const auto net = BuildEndScreenMembers(online);
    EXPECT_EQ(namesOf(net), (std::vector<std::string>{"result", "rankNum", "rank", "totalStars", "obj1Text",
                                                      "obj2Text", "xp_total", "xp_earned", "mc_name", "mc_level",
                                                      "levelUp", "isMulti"}));
    EXPECT_EQ(member(net, "xp_total")->text, "3/" + FormatThousands(2000));
    EXPECT_EQ(member(net, "xp_earned")->text, "3");
    EXPECT_TRUE(member(net, "levelUp")->flag);
    EXPECT_TRUE(member(net, "isMulti")->flag);
    // With the total of 3 now above the level's 1 point, the "total/needed" form would read 3/1,
    // so the total is shown by itself.
    online.levelPoints = 1;
    EXPECT_EQ(member(BuildEndScreenMembers(online), "xp_total")->text, "3") << "past the level's points: the total alone";

    // A network game without an online session: the name is still sent, while levelUp turns from a
    // flag into a text member.
    EndScreenInput local = online;
    local.onlineSession = false;
    const auto lan = BuildEndScreenMembers(local);
    EXPECT_EQ(member(lan, "mc_name")->text, "Racer");
    EXPECT_EQ(member(lan, "levelUp")->kind, EndScreenMember::kText);

    // The same event lost. The input still holds 3 stars and a rank of 2, yet the stars are sent
    // as 0 and the rank text is left out, and rankNum now comes before result.
    EndScreenInput lost = wonEvent;
    lost.raceSuccess = false;
    const auto defeat = BuildEndScreenMembers(lost);
    EXPECT_EQ(namesOf(defeat),
              (std::vector<std::string>{"rankNum", "result", "totalStars", "obj1Text", "obj2Text", "isMulti"}));
    EXPECT_EQ(member(defeat, "totalStars")->number, 0);
    EXPECT_EQ(member(defeat, "rank"), nullptr);
}

// The title says what the race asked: a win where the place was the objective, the objective's
// own words where it was met another way, the loss where it was missed.
TEST(RaceEndRules, TheTitleFollowsTheRacesObjective) {
    // A lost race gets the loss title even in first place. Network games are titled by place
    // whatever their type: type 5 won in second place reads takedowns offline but podium in a
    // network game. Types 2, 5, 8 and 9 offline name their objective, and the place does not
    // matter.
    constexpr int32_t won = 0x90002, lost = 0x90003, podium = 0x9000B, inTime = 0x9000C, takedowns = 0x9000D,
                      collected = 0x9000E, score = 0x9000F;
    const struct {
        int32_t raceType;
        bool network;
        bool success;
        int32_t rank;
        int32_t title;
    } rows[] = {
        {0, false, true, 1, won},        {0, false, true, 3, podium},    {0, false, false, 4, lost},
        {1, false, true, 2, podium},     {3, false, true, 1, won},       {4, false, true, 1, won},
        {4, false, false, 1, lost},      {2, false, true, 1, inTime},    {2, false, true, 4, inTime},
        {5, false, true, 2, takedowns},  {5, false, false, 1, lost},     {8, false, true, 6, collected},
        {9, false, true, 1, score},      {6, true, true, 1, won},        {7, true, true, 3, podium},
        {5, true, true, 2, podium},      {7, true, false, 2, lost},
    };
    for (const auto& row : rows) {
        EndScreenInput in;
        in.raceType = row.raceType;
        in.networkGame = row.network;
        in.raceSuccess = row.success;
        in.finalRank = row.rank;
        EXPECT_EQ(EndScreenTitleText(in), row.title) << row.raceType << " " << row.network << " " << row.success
                                                     << " " << row.rank;
    }
    // The stars a race won, its place's and its goals' together: up to seven have their words.
    const struct {
        int32_t stars;
        int32_t text;
    } counts[] = {{0, 0}, {1, 0x60171}, {3, 0x60173}, {4, 0x60174}, {7, 0x60177}, {8, 0}, {-1, 0}};
    // Counts 1 to 7 map to 0x60170 plus the count, so 4 gives 0x60174. Anything outside that range
    // gives 0, which stands for no text.
    for (const auto& c : counts) EXPECT_EQ(StarCountText(c.stars), c.text) << c.stars;
}

TEST(RaceEndRules, TheResultManagerReadsZeroFirstAndIsOverwritten) {
    // The manager is shared by the whole process, so it is reset before the test in case an
    // earlier one stored results, and again at the end so that the 40 written here does not reach
    // a later one.
    ResultManager::ManageInstance(true);
    ResultManager* results = ResultManager::ManageInstance();
    for (int32_t type = 0; type < 8; ++type) EXPECT_EQ(results->GetResult(type), 0);
    results->SetResult(1, 300);
    results->SetResult(1, 40);
    EXPECT_EQ(results->GetResult(1), 40) << "overwritten, not summed";
    ResultManager::ManageInstance(true);
}

// ---- the pages in the game ----

class RaceEndPagesGame : public RaceGameTest {
protected:
    // The services are shared and their recorders capture this fixture, so they are replaced by
    // defaults before the base class takes the game down. Left in place, a later call would reach
    // a destroyed fixture.
    void TearDown() override {
        GetResultsScreenServices() = ResultsScreenServices();
        RaceGameTest::TearDown();
    }
    // The sample race with two opponents, ended at once: the outro runs.
    void EndRace(int32_t raceType = 0) {
        // Set before the race starts, so that the race is set up with this type from the
        // beginning.
        game->m_nRaceType = raceType;
        StartRace(2);
        // A failed ASSERT inside StartRace returns from StartRace only. Without this check the
        // code below would go on with a race that may not exist.
        if (::testing::Test::HasFatalFailure()) return;
        // From here on sounds, music, stops and the end screen are recorded instead of played or
        // shown. The recorders go in before the race ends, so they also catch what the outro plays
        // as it starts.
        GetResultsScreenServices().playSound = [this](int32_t id) { sounds.push_back(id); };
        GetResultsScreenServices().playMusic = [this](int32_t id) { music.push_back(id); };
        GetResultsScreenServices().stopAllSounds = [this] { ++stops; };
        GetResultsScreenServices().showEndScreen = [this](const std::vector<EndScreenMember>& m) { endScreen = m; };
        ASSERT_TRUE(race->CheckRaceEnd(true, true));
        // The end of the race only requests the outro; the state changes during the next frame.
        Frame();
        ASSERT_EQ(StateId(), GS_Race::kStateOutro);
        race->m_pContinueButton = button();
    }
    // Sends the event straight to the race's mouse handler, so its effects can be checked as soon
    // as this returns, without a frame in between.
    void Press(swfplayer::character* character, int type = RenderFXEvent::CLICKED) {
        MenuEvent event;
        event.character = character;
        event.type = type;
        race->OnFlashMouseEvent(&event);
    }
    // The address of a plain int stands in for a movie character. It works because the handler is
    // only expected to compare it with m_pContinueButton; it must never be dereferenced.
    swfplayer::character* button() { return reinterpret_cast<swfplayer::character*>(&m_buttonTag); }
    swfplayer::character* other() { return reinterpret_cast<swfplayer::character*>(&m_otherTag); }
    // Reads 0 while no state change is waiting, which is how the tests see that a press was
    // ignored.
    int PendingState() { return game->GetStateStack()->GetPendingId(); }

    std::vector<int32_t> sounds, music;
    int stops = 0;
    std::vector<EndScreenMember> endScreen;
    // Two separate members, so that button() and other() have different addresses.
    int m_buttonTag = 0, m_otherTag = 0;
};

TEST_F(RaceEndPagesGame, TheOutroHandsThePlayersCarToItsDriverAndRidesAlong) {
    EndRace();
    RaceCar* player = scene->GetRaceCar(0);
    EXPECT_EQ(player->GetControlMode(), LogicCar::kModeAI);
    for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
        EXPECT_TRUE(scene->GetRaceCar(i)->m_aiDriver.m_bOutro);
        EXPECT_FALSE(scene->GetRaceCar(i)->m_bEmitParticles);
    }
    // Comparing the whole list also proves that the music was started once and not again by a
    // later frame.
    ASSERT_EQ(music, std::vector<int32_t>{605});
    ASSERT_EQ(sounds.size(), 1u);
    // The sound is one of eight picked at random, so the test accepts the range instead of a
    // single id.
    EXPECT_GE(sounds[0], 147);
    EXPECT_LE(sounds[0], 154);
    SceneObjectManager* objects = SceneObjectManager::FindInstance();
    ASSERT_NE(objects->GetCameraAnimationNode(kRelativeCameraRow), nullptr);
    EXPECT_TRUE(objects->GetCameraAnimationNode(kRelativeCameraRow)->isVisible());
    for (int f = 0; f < 30; ++f) Frame();
    // Read again after the frames have run, because the car has moved on since the outro began; a
    // camera left at its starting place would fall outside the 1 unit allowed.
    zorvik::core::vector3df at = objects->GetCameraAnimationNode(kRelativeCameraRow)->getPosition();
    EXPECT_NEAR(at.X, player->m_position.X, 1.f) << "the relative camera travels with the car";
    EXPECT_NEAR(at.Z, player->m_position.Z, 1.f);
    // Past the first clip the second angle loops, and the camera goes on riding along.
    for (int f = 0; f < 150; ++f) Frame();
    at = objects->GetCameraAnimationNode(kRelativeCameraRow)->getPosition();
    EXPECT_NEAR(at.X, player->m_position.X, 1.f);
    EXPECT_EQ(scene->GetActiveCamera()->m_nMode, 1);
}

TEST_F(RaceEndPagesGame, TheOutrosContinueButton) {
    EndRace();
    auto* outro = dynamic_cast<GP_RaceOutro*>(sGamePages[16]);
    ASSERT_NE(outro, nullptr);
    // Within the first 3000 ms a press does nothing.
    while (outro->GetTimer() >= 0 && outro->GetTimer() + 33 <= kContinueDelayMs) Frame();
    EXPECT_GT(outro->GetTimer(), kContinueDelayMs - 33);
    EXPECT_FALSE(race->m_bContinue);
    Press(button());
    EXPECT_EQ(PendingState(), 0);
    Frame();
    ASSERT_TRUE(race->m_bContinue);
    EXPECT_EQ(outro->GetTimer(), -1);
    // One row for each reason to ignore a press: a dialog is on top, another character was hit,
    // the event is not a click, or no character was hit. None of them may use up the continue, so
    // the flag must stay set after each.
    const struct {
        bool dialog;
        swfplayer::character* character;
        int type;
    } ignored[] = {{true, button(), RenderFXEvent::CLICKED},
                   {false, other(), RenderFXEvent::CLICKED},
                   {false, button(), RenderFXEvent::PRESS},
                   {false, nullptr, RenderFXEvent::CLICKED}};
    for (const auto& row : ignored) {
        race->m_bDialogShown = row.dialog;
        Press(row.character, row.type);
        EXPECT_EQ(PendingState(), 0);
        EXPECT_TRUE(race->m_bContinue);
    }
    race->m_bDialogShown = false;
    // Drops the outro's own sounds, so that the list holds just what the press plays.
    sounds.clear();
    Press(button());
    EXPECT_EQ(PendingState(), kStateAfterOutro);
    EXPECT_FALSE(race->m_bContinue);
    EXPECT_EQ(sounds, std::vector<int32_t>{kContinueSound});
    // The first press cleared m_bContinue, and that flag is what blocks the second.
    Press(button());
    EXPECT_EQ(sounds.size(), 1u) << "a second press does nothing";
}

TEST_F(RaceEndPagesGame, TheResultsSceneShowsThePlayersCarOnThePodium) {
    EndRace();
    ScriptManager* scripts = ScriptManager::FindInstance();
    ASSERT_NE(scripts, nullptr);
    RaceCar* player = scene->GetRaceCar(0);
    // These fields come back as figures 94 to 97 of the page. The fractions are there to show that
    // the values are cut and not rounded: 12345.9 is shown as 12,345 and 1001.5 as 1,001.
    player->m_takedownCount = 3;
    player->m_actionRecordB = 12345.9f;
    player->m_actionScore = 1001.5f;
    player->m_eventCount = 2;
    // The same three totals make up result type 0. They are read before the page opens, to be
    // compared with what it stores.
    const int32_t prize = scripts->GetActionTotal(5) + scripts->GetActionTotal(6) + scripts->GetActionTotal(7);
    const int32_t sum = scripts->GetActionTotalSum();
    // A leftover value that no sample race reaches, so the later check can tell overwriting from
    // adding.
    ResultManager::ManageInstance()->SetResult(6, 999999);
    game->ChangeState(GS_Race::kStateResults, false, true);
    Frame();
    ASSERT_EQ(StateId(), GS_Race::kStateResults);
    auto* page = dynamic_cast<GP_RaceResults*>(sGamePages[15]);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->HasPodium()) << "race type 0 has the podium";
    EXPECT_EQ(page->GetResultsAnimation(), kPodiumResultsRow);
    EXPECT_EQ(page->GetPodiumClip(), PodiumPlaceClip(player->m_racePosition));

    // The rest of the track is hidden; the player's car is not.
    std::unique_ptr<std::vector<zorvik::scene::ISceneNode*>> hidden(CollectResultsHiddenNodes(scene));
    ASSERT_EQ(hidden->size(), 6u + 2u);
    EXPECT_EQ((*hidden)[6], scene->GetRaceCar(1)->GetRootNode());
    // A root that holds the player's car stays, its other branches go.
    auto holdsPlayer = [&](zorvik::scene::ISceneNode* node) {
        for (auto* p = player->GetRootNode()->getParent(); p; p = p->getParent())
            if (p == node) return true;
        return false;
    };
    for (zorvik::scene::ISceneNode* node : *hidden) {
        if (!node) continue;
        // Written as "visible differs from not holding the player": a node above the player's car
        // must be visible and every other listed node hidden.
        EXPECT_NE(node->isVisible(), !holdsPlayer(node)) << node->getName();
        if (holdsPlayer(node))
            for (auto* c = node->getChildren().front(); c; c = c->getNextSibling())
                if (c != player->GetRootNode() && !holdsPlayer(c)) EXPECT_FALSE(c->isVisible()) << c->getName();
    }
    // The whole chain is checked, since a hidden parent would take the car out of the picture even
    // with its own flag set.
    for (auto* p = player->GetRootNode(); p; p = p->getParent()) EXPECT_TRUE(p->isVisible()) << p->getName();
    EXPECT_FALSE(scene->GetRaceCar(1)->m_bShown);
    // Without a sky each frame starts cleared, and the baked track stays out of the extra pass.
    EXPECT_TRUE(game->GetPostEffectManager()->ClearsEachFrame());
    EXPECT_TRUE(scene->m_bExtraNodesOff);
    EXPECT_EQ(player->GetControlMode(), 5);
    EXPECT_EQ(scene->GetRaceCar(2)->GetControlMode(), 4);

    // The figures and the money.
    FlashDataBase* flash = FlashDataBase::ManageInstance();
    EXPECT_EQ(flash->GetNumber(80), player->m_racePosition);
    EXPECT_EQ(flash->GetNumber(81), game->m_nCurrentTrack);
    EXPECT_EQ(flash->GetNumber(83), 0);
    EXPECT_EQ(flash->GetNumber(85), 0);
    EXPECT_EQ(flash->GetNumber(94), 3);
    EXPECT_STREQ(flash->GetString(95), FormatThousands(12345).c_str());
    EXPECT_NE(std::string(flash->GetString(95)), "12345") << "thousands separator";
    EXPECT_STREQ(flash->GetString(96), FormatThousands(1001).c_str());
    EXPECT_EQ(flash->GetNumber(97), 2);
    EXPECT_STRNE(flash->GetString(84), "");
    ResultManager* results = ResultManager::ManageInstance();
    EXPECT_EQ(results->GetResult(0), prize);
    EXPECT_EQ(results->GetResult(6), sum) << "overwritten by this race";
    const Profile* profile = GetCurrentProfile();
    EXPECT_EQ(results->GetResult(7), profile ? profile->m_money : 0);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(music.back(), 604);
    // Checked first because size() - 2 is unsigned and would wrap round on a shorter list.
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(sounds[sounds.size() - 2], 75);
    EXPECT_EQ(namesOf(endScreen).back(), "isMulti");

    // Continue after 3000 ms leads to the result screen (49), once.
    while (page->GetTimer() >= 0 && page->GetTimer() + 33 <= kContinueDelayMs) Frame();
    Press(button());
    EXPECT_EQ(PendingState(), 0);
    Frame();
    ASSERT_TRUE(race->m_bContinue);
    Press(button());
    EXPECT_EQ(PendingState(), kStateAfterResults);
}

TEST_F(RaceEndPagesGame, ANetworkGamesResultsContinueTo50AndSettleThePodiumOnce) {
    EndRace();
    // Switched on after the outro has begun, so only what follows, the results page and its
    // continue button, sees a network game.
    GS_Race::GetServices().networkGame = [] { return true; };
    game->ChangeState(GS_Race::kStateResults, false, true);
    Frame();
    ASSERT_EQ(StateId(), GS_Race::kStateResults);
    auto* page = dynamic_cast<GP_RaceResults*>(sGamePages[15]);
    EXPECT_EQ(page->GetPodiumClip(), "idle") << "a network game's figures wait for the sorted results";
    NetRaceResults& results = NetworkManager::GetInstance().Results();
    // Three finished rows in front of three unfinished ones, so the sort has work to do in the
    // first three rows and must leave the -1 rows in place.
    results = table({300, 100, 200, -1, -1, -1});
    page->OnCameraEvent();
    EXPECT_TRUE(page->IsPodiumSettled());
    EXPECT_EQ(keysOf(results), (std::vector<int32_t>{101, 102, 100, 103, 104, 105}));
    // The clip ending again replays the still clip only: the table is not sorted again.
    results.times[0] = 900;
    page->OnCameraEvent();
    EXPECT_EQ(results.keys[0], 101);
    // The table belongs to the shared network manager, so it is emptied rather than left for later
    // tests.
    results = NetRaceResults();
    // Runs 94 frames, 3102 ms at 33 ms each, which is enough to pass the 3000 ms delay.
    for (int t = 0; t < 3100; t += 33) Frame();
    ASSERT_TRUE(race->m_bContinue);
    Press(button());
    EXPECT_EQ(PendingState(), kStateAfterNetworkResults);
}

// The room closing once a network race is over (the last other player gone after the results)
// holds neither end page: no connection-lost message, no pause, and the continue leads on.
TEST_F(RaceEndPagesGame, ANetworkRaceOverKeepsItsEndPagesWhenTheRoomCloses) {
    EndRace();
    GS_Race::GetServices().networkGame = [] { return true; };
    // Both reasons are tried during the outro, and the results page then has to hold as well.
    for (const int32_t reason : {GS_Race::kReasonConnectionTimeout, GS_Race::kReasonConnectionLost}) {
        race->ShowConnectionLost(reason, true);
        EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone) << "outro, reason " << reason;
        EXPECT_FALSE(race->m_bPaused);
        EXPECT_FALSE(race->m_bConnectionLostShown);
    }
    game->ChangeState(GS_Race::kStateResults, false, true);
    Frame();
    ASSERT_EQ(StateId(), GS_Race::kStateResults);
    for (int t = 0; t < 3100; t += 33) Frame();
    ASSERT_TRUE(race->m_bContinue);
    race->ShowConnectionLost(GS_Race::kReasonConnectionTimeout, true);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
    EXPECT_FALSE(race->m_bPaused);
    // The continue button still has to work after the message was refused; a dialog left marked as
    // shown would swallow this press.
    Press(button());
    EXPECT_EQ(PendingState(), kStateAfterNetworkResults);
}

// Drawn on OpenGL ES 2.0: the results scene shows the player's car and the podium before its own
// sky and on its own ground, nothing of the track, and leaving the page brings the track back.
TEST_F(RaceEndPagesGame, OnlyThePlayersCarAndThePodiumAreDrawnUntilThePageCloses) {
    EndRace();
    game->ChangeState(GS_Race::kStateResults, false, true);
    Frame();
    ASSERT_EQ(StateId(), GS_Race::kStateResults);
    for (int f = 0; f < 10; ++f) Frame();
    // Drawn straight to the screen, without post effects (which show a frame late).
    game->m_nDeviceModel = 0;
    // Runs a frame, then clears the screen and draws the 3D view again by itself, so the pixels
    // read back contain nothing the frame drew. Pixels that nothing covers keep the black clear
    // colour, which the last checks count.
    auto draw = [&] {
        Frame();
        if (PostEffectManager* effects = game->GetPostEffectManager()) effects->SelectEffect(-1);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The 3D view alone: the race's movies draw over it in Render.
        game->RenderPlayerView(false);
        // Four bytes for each pixel also match OpenGL's default row alignment of 4, so the rows
        // come back without padding.
        std::vector<unsigned char> rgba(static_cast<size_t>(sScreenWidth * sScreenHeight * 4));
        glReadPixels(0, 0, sScreenWidth, sScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    // Pixels of the clear colour, and pixels of the podium's and the figures' own colours.
    auto count = [](const std::vector<unsigned char>& rgba, std::initializer_list<std::array<int, 3>> colours) {
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            for (const auto& c : colours)
                if (std::abs(rgba[i] - c[0]) <= 2 && std::abs(rgba[i + 1] - c[1]) <= 2 && std::abs(rgba[i + 2] - c[2]) <= 2)
                    ++n;
        return n;
    };
    // The steps' lit rims, and the figures' place colours on their sides away from the stage's
    // light (the ambient light alone: 0.5, 0.5, 0.55).
    const auto podium = {std::array<int, 3>{255, 245, 220}, std::array<int, 3>{128, 108, 0},
                         std::array<int, 3>{100, 100, 116}, std::array<int, 3>{102, 64, 28},
                         std::array<int, 3>{20, 80, 121},   std::array<int, 3>{30, 100, 50},
                         std::array<int, 3>{115, 40, 88}};
    // Pixels of the results scene's backdrop (its gradient from the warm horizon through rose and
    // blue to the top, brightened up to a quarter in the light beams) and of its ground (the tiles
    // from the ambient light alone to the lit ring), as its vertex colours blend them.
    auto onRamps = [](const std::vector<unsigned char>& rgba) {
        using Colour = std::array<float, 3>;
        const std::vector<Colour> backdrop = {{236, 168, 112}, {180, 130, 150}, {60, 90, 170}, {24, 34, 80}};
        const std::vector<Colour> ground = {{34, 36, 48}, {130, 134, 150}};
        // Projects the pixel onto the line from a to b, clamps it to the ends and allows 8 per
        // channel from that point. For the ground, (82, 85, 99) gives t = 0.5 and matches exactly.
        // The two ends must differ, or the division has a zero length.
        auto onSegment = [](const unsigned char* p, const Colour& a, const Colour& b) {
            float dot = 0, length = 0;
            for (int c = 0; c < 3; ++c) {
                dot += (p[c] - a[c]) * (b[c] - a[c]);
                length += (b[c] - a[c]) * (b[c] - a[c]);
            }
            const float t = std::clamp(dot / length, 0.f, 1.f);
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - (a[c] + t * (b[c] - a[c]))) > 8.f) return false;
            return true;
        };
        // Tests the pixel against each pair of neighbouring colours in the ramp. Scaled channels
        // stop at 255 as they do on screen: 236 at a scale of 1.25 would be 295.
        auto onRamp = [&](const unsigned char* p, const std::vector<Colour>& ramp, float scale) {
            auto scaled = [&](const Colour& c) {
                return Colour{std::min(255.f, c[0] * scale), std::min(255.f, c[1] * scale), std::min(255.f, c[2] * scale)};
            };
            for (size_t k = 0; k + 1 < ramp.size(); ++k)
                if (onSegment(p, scaled(ramp[k]), scaled(ramp[k + 1]))) return true;
            return false;
        };
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            bool on = onRamp(&rgba[i], ground, 1.f);
            // Tries the backdrop at six brightness steps from 1.0 to 1.25. The loop ends at the
            // first match, so a pixel counts once however many steps it fits.
            for (int beam = 0; beam <= 5 && !on; ++beam) on = onRamp(&rgba[i], backdrop, 1.f + 0.05f * beam);
            if (on) ++n;
        }
        return n;
    };
    const int total = sScreenWidth * sScreenHeight;
    const std::vector<unsigned char> results = draw();
    const int shown = count(results, podium);
    EXPECT_GT(shown, 0) << "the podium shows";
    // Everything else is the car: the results scene's sky and ground fill the view, no sky, road or
    // scenery of the track.
    EXPECT_GT(onRamps(results), total / 2);
    // Closing the page shows the track again, whose sky fills the background.
    sGamePages[15]->Deactivate();
    std::unique_ptr<std::vector<zorvik::scene::ISceneNode*>> hidden(CollectResultsHiddenNodes(scene));
    for (size_t i = 0; i < hidden->size(); ++i)
        if ((*hidden)[i] && (*hidden)[i] != scene->m_pOverlayRoot) EXPECT_TRUE((*hidden)[i]->isVisible()) << i;
    EXPECT_TRUE(scene->GetRaceCar(1)->m_bShown);
    EXPECT_FALSE(game->GetPostEffectManager()->ClearsEachFrame());
    EXPECT_FALSE(scene->m_bExtraNodesOff);
    EXPECT_FALSE(SceneObjectManager::FindInstance()->GetCameraAnimationNode(kPodiumResultsRow)->isVisible());
    const std::vector<unsigned char> track = draw();
    // Nearly black pixels are taken as background that nothing covered; a tenth of the view leaves
    // room for dark parts of the track itself.
    EXPECT_LT(count(track, {{0, 0, 0}}), total / 10) << "the track draws again";
    // The podium is gone (a stray track pixel may share one of its colours).
    EXPECT_LE(count(track, podium), 2) << shown;
}

} // namespace
