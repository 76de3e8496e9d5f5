// The script manager: who earns an award, the once-per-race rows, the message lines and their
// timer, the network game's awards, the multipliers, the nitro and meter bounds, the reset, and
// the shortcut reveal with the collision world's groups.
#include "game/race/RaceStateSupport.h"
#include "game/track/CollisionWorldSupport.h"

#include "race/CarRaceHooks.h"
#include "track/CollisionWorld.h"

#include "core/ItemManagers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace script_manager_test {

using namespace racestate;

// Replaces the money and multiplier formatters with plain ones, so a message line reads "$250" or
// "x3", and sums each addMoney call. The base TearDown restores the default services, which also
// removes the hooks set here that hold this fixture.
class ScriptManagerAwards : public RaceStateFixture {
protected:
    void SetUp() override {
        // The base goes first because it creates and resets the script manager; the hooks below
        // only add to the services it has set.
        RaceStateFixture::SetUp();
        ScriptManager::GetServices().formatMoney = [](int32_t v, std::string& out) { out = "$" + std::to_string(v); };
        ScriptManager::GetServices().formatMultiplier = [](int32_t v, std::string& out) { out = "x" + std::to_string(v); };
        ScriptManager::GetServices().addMoney = [this](int32_t v) { Money += v; };
        // The first car added gets index 0 and mode 0, which makes it the local player's.
        Player = &AddCar();
    }
    int32_t Money = 0;
    // Owned by Cars. The list holds pointers to cars, so this stays valid when a test adds more of
    // them.
    RaceCar* Player = nullptr;
};

// Action 2 is worth 500 with 15 nitro. A car that may not earn must leave the total, the money,
// the nitro and the meter alone.
TEST_F(ScriptManagerAwards, OnlyTheLocalPlayersCarEarnsOutsideTheStartPhases) {
    RaceCar& ai = AddCar(LogicCar::kModeAI);
    RaceCar& remote = AddCar(LogicCar::kModeRemote);
    struct Case {
        const char* what;
        RaceCar* car;
        int state;
        bool pays;
    } cases[] = {
        {"AI car", &ai, 42, false},
        {"remote car", &remote, 42, false},
        {"player at the countdown", Player, 41, false},
        {"player racing", Player, 42, true},
        {"player in the wreck view", Player, 43, true},
    };
    // The paying case in state 43 has to stay last, because the sum checked after the loop is what
    // it leaves behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scripts->Reset();
        Scripts->m_raceAwardTotal = 0.f;
        Money = 0;
        // Reset covers the script manager's totals, while nitro and meter belong to the cars.
        // Without zeroing them a second paying case would find 15 nitro already there.
        for (RaceCar* car : {Player, &ai, &remote}) car->m_nitroReserve = car->m_actionMeter = 0.f;
        StateId = c.state;
        Scripts->AwardDrivingAction(c.car, 2, 0.f);
        EXPECT_EQ(Scripts->GetActionTotal(2), c.pays ? 500 : 0);
        EXPECT_EQ(Money, c.pays ? 500 : 0);
        EXPECT_FLOAT_EQ(c.car->m_nitroReserve, c.pays ? 15.f : 0.f);
        EXPECT_FLOAT_EQ(c.car->m_actionMeter, c.pays ? 100.f : 0.f);
    }
    // A null car and the row numbers 28 and -1 are ignored, so the sum is still the 500 of the
    // last case.
    Scripts->AwardDrivingAction(nullptr, 2, 0.f);
    Scripts->AwardDrivingAction(Player, 28, 0.f);
    Scripts->AwardDrivingAction(Player, -1, 0.f);
    EXPECT_EQ(Scripts->GetActionTotalSum(), 500);
}

// Row 8 pays 500 on the first call and nothing on the second, while row 10 reaches 2000 over both,
// giving 500 + 2000 = 2500 in money. Only the once-per-race row sets its bit in the mask.
TEST_F(ScriptManagerAwards, OncePerRaceRowsPayOnceUntilReset) {
    for (int i = 0; i < 2; ++i) {
        Scripts->AwardDrivingAction(Player, 8, 0.f);
        Scripts->AwardDrivingAction(Player, 10, 0.f);
    }
    EXPECT_EQ(Scripts->GetActionTotal(8), 500);
    EXPECT_EQ(Scripts->GetActionTotal(10), 2000);
    EXPECT_EQ(Scripts->m_awardedOnceMask, 1u << 8);
    EXPECT_EQ(Money, 2500);
    // Opens the short name "A", so that the check after the reset has something to find closed.
    Scripts->RevealShortcut("Gate_A", nullptr, nullptr, nullptr, nullptr);
    Scripts->Reset();
    EXPECT_EQ(Scripts->m_awardedOnceMask, 0u);
    EXPECT_EQ(Scripts->GetActionTotalSum(), 0);
    EXPECT_FLOAT_EQ(Scripts->m_raceAwardTotal, 0.f);
    EXPECT_FALSE(Scripts->IsShortcutOpen("A"));
    Scripts->AwardDrivingAction(Player, 8, 0.f);
    EXPECT_EQ(Scripts->GetActionTotal(8), 500);
}

// Awards that arrive while a message is showing add to its amount: 250 plus 150 gives $400. The
// multiplier 2.5 reaches the formatter as 3.
TEST_F(ScriptManagerAwards, AwardsOneSecondApartShareTheMessageUntilTwoSecondsAfterTheLast) {
    Scripts->AwardDrivingAction(Player, 14, 0.f);
    EXPECT_EQ(Scripts->GetMessageLine(2), "$250");
    Scripts->Update(1000);
    Scripts->AwardDrivingAction(Player, 15, 2.5f);
    EXPECT_EQ(Scripts->GetMessageLine(0), "Award");
    EXPECT_EQ(Scripts->GetMessageLine(1), "x3");
    EXPECT_EQ(Scripts->GetMessageLine(2), "$400");
    EXPECT_FLOAT_EQ(Scripts->m_raceAwardTotal, 400.f);
    // 2000 ms after the second award the message still shows; the next update clears it.
    for (int i = 0; i < 3; ++i) {
        // The second award restarted the timer at 0, so these steps bring it to 700, 1400 and
        // 2100. The step that passes 2000 still shows the message.
        Scripts->Update(700);
        EXPECT_EQ(Scripts->GetMessageLine(2), "$400") << i;
    }
    Scripts->Update(16);
    EXPECT_EQ(Scripts->GetMessageLine(0), "");
    EXPECT_EQ(Scripts->GetMessageLine(2), "");
    EXPECT_FLOAT_EQ(Scripts->m_messageAmount, 0.f);
    // -1 means no message is being timed, whereas 0 is a message that has just started.
    EXPECT_EQ(Scripts->m_messageTimerMs, -1);
    // The race total stays for the race end.
    EXPECT_FLOAT_EQ(Scripts->m_raceAwardTotal, 400.f);
    // The amount starts over at 250 instead of growing to 650, because the expired message cleared
    // it.
    Scripts->AwardDrivingAction(Player, 14, 0.f);
    EXPECT_EQ(Scripts->GetMessageLine(2), "$250");
}

TEST_F(ScriptManagerAwards, NetworkGameGrowsNitroMeterAndTotalsOnly) {
    Network = true;
    Player->m_nitroReserve = 0.f;
    // Seeded so that a write to the multiplier or amount line would show.
    Scripts->m_messageLines[1] = "one";
    Scripts->m_messageLines[2] = "two";
    Scripts->AwardDrivingAction(Player, 4, 3.f);
    EXPECT_EQ(Scripts->GetActionTotal(4), 250);
    EXPECT_FLOAT_EQ(Player->m_nitroReserve, 6.f);
    EXPECT_EQ(Player->m_nitroAmount, 6);
    EXPECT_FLOAT_EQ(Player->m_actionMeter, 100.f);
    EXPECT_FLOAT_EQ(Scripts->m_messageAmount, 0.f);
    EXPECT_FLOAT_EQ(Scripts->m_raceAwardTotal, 0.f);
    EXPECT_EQ(Money, 0);
    EXPECT_EQ(Scripts->GetMessageLine(0), "Award");
    EXPECT_EQ(Scripts->GetMessageLine(1), "one");
    EXPECT_EQ(Scripts->GetMessageLine(2), "two");
    // The timer starts even though no amount is shown.
    EXPECT_EQ(Scripts->m_messageTimerMs, 0);
}

TEST_F(ScriptManagerAwards, RowsWithoutTextAndEmptyTexts) {
    Scripts->m_messageLines[0] = "before";
    Scripts->m_messageLines[2] = "amount";
    // Action 26's text is empty here: line 0 and line 2 keep what they held.
    Scripts->AwardDrivingActionAmount(Player, 26, 0.f, 300.f);
    EXPECT_EQ(Scripts->GetMessageLine(0), "before");
    EXPECT_EQ(Scripts->GetMessageLine(2), "amount");
    EXPECT_EQ(Scripts->GetActionTotal(26), 300);
    // Action 25 has no text id: line 0 becomes one space; its amount 0 empties line 2.
    Scripts->AwardDrivingAction(Player, 25, 0.f);
    EXPECT_EQ(Scripts->GetMessageLine(0), " ");
    EXPECT_EQ(Scripts->GetMessageLine(2), "");
    // The 300 counted for action 26 leaves no trace in the message amount.
    EXPECT_FLOAT_EQ(Scripts->m_messageAmount, 0.f);
}

// Action 3 is worth 1000, multiplied by the event factor and by the sponsor bonus in percent: 1000
// x 2 x 1.10 = 2200, and a bonus of -50 halves it to 500.
TEST_F(ScriptManagerAwards, EventMultiplierAndSponsorBonusScaleTheAmount) {
    struct Case {
        float event;
        int32_t sponsor;
        int32_t paid;
    } cases[] = {{1.f, 0, 1000}, {1.f, 10, 1100}, {2.f, 10, 2200}, {2.f, 0, 2000}, {1.f, -50, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paid);
        Scripts->Reset();
        Money = 0;
        ScriptManager::GetServices().eventMultiplier = [&] { return c.event; };
        ScriptManager::GetServices().sponsorBonus = [&] { return c.sponsor; };
        Scripts->AwardDrivingAction(Player, 3, 0.f);
        EXPECT_EQ(Scripts->GetActionTotal(3), c.paid);
        EXPECT_EQ(Money, c.paid);
    }
    // Unset: the equipped sponsor's column 5 (sponsor 5: +10 %, sponsor 6: +5 %).
    ScriptManager::GetServices().eventMultiplier = nullptr;
    // Both hooks must be empty here, or the last case's -50 would hide the equipped sponsor.
    ScriptManager::GetServices().sponsorBonus = nullptr;
    SponsorMng* sponsors = SponsorMng::ManageInstance();
    sponsors->Init();
    // Sponsor -1 stands for none and pays the plain 1000, which also shows that an unset event
    // multiplier counts as 1.
    for (auto [sponsor, paid] : {std::pair{5, 1100}, {6, 1050}, {-1, 1000}}) {
        SCOPED_TRACE(sponsor);
        Scripts->Reset();
        sponsors->SetActiveSponsor(sponsor);
        Scripts->AwardDrivingAction(Player, 3, 0.f);
        EXPECT_EQ(Scripts->GetActionTotal(3), paid);
    }
    // The sponsor singleton outlives the test, and awards with no sponsorBonus hook read it.
    SponsorMng::ManageInstance(true);
}

// Nitro stops at 96, not 100, and the meter stays within 0 to 100. Action totals have no such
// lower bound and can go negative.
TEST_F(ScriptManagerAwards, NitroReserveAndMeterStayInRange) {
    Player->m_nitroReserve = 90.f;
    Player->m_actionMeter = 40.f;
    Scripts->AwardDrivingAction(Player, 1, 0.f); // bonus 100, amount 1500
    EXPECT_FLOAT_EQ(Player->m_nitroReserve, 96.f);
    EXPECT_EQ(Player->m_nitroAmount, 96);
    EXPECT_FLOAT_EQ(Player->m_actionMeter, 100.f);
    Scripts->AwardDrivingAction(Player, 21, 0.f); // amount -500
    EXPECT_FLOAT_EQ(Player->m_actionMeter, 0.f);
    EXPECT_EQ(Scripts->GetActionTotal(21), -500);
    // The message amount takes the penalty too: 1500 - 500 = 1000.
    EXPECT_EQ(Scripts->GetMessageLine(2), "$1000");
    // While the track scene shows its pause look no nitro is given.
    ScriptManager::GetServices().pauseLook = [] { return true; };
    Player->m_nitroReserve = 10.f;
    Scripts->AwardDrivingAction(Player, 1, 0.f);
    EXPECT_FLOAT_EQ(Player->m_nitroReserve, 10.f);
    // Fractions of the amount and bonus are cut.
    ScriptManager::GetServices().pauseLook = nullptr;
    // Award takes the amount and bonus directly: 7.9 counts as 7, and 2.9 lifts the nitro from 10
    // to 12.
    Scripts->Award(Player, 17, 0.f, 7.9f, 2.9f);
    EXPECT_EQ(Scripts->GetActionTotal(17), 7);
    EXPECT_FLOAT_EQ(Player->m_nitroReserve, 12.f);
}

// Uses the base fixture as it stands, since revealing a shortcut needs no player car or money
// hooks.
class ScriptManagerReveal : public RaceStateFixture {};

// A world with lower-case optional group names; the names arrive with capitals.
TEST_F(ScriptManagerReveal, OpensTheNamedGroupsAndRecordsTheShortName) {
    using namespace worldscene;
    // The order of adding matters, as the checks go by index: wall 1 is the gate, wall 2 the one
    // not named, floor 1 the bridge.
    auto* collision = group("collision");
    auto* track = group("track");
    addSurface(collision, "Collision_Floor", quad(-1000, -1000, 1000, 1000, 0));
    addWall(collision, "Collision_Wall", wall({500, 0, -1000}, {500, 0, 1000}, 0, 1000, {-1, 0, 0}));
    addSurface(collision, "CollisionFloor_bridge_b", quad(-200, -200, 200, 200, 100));
    addWall(collision, "CollisionWall_gate_b", wall({-500, 0, -1000}, {-500, 0, 1000}, 0, 1000, {1, 0, 0}));
    addWall(collision, "CollisionWall_other", wall({0, 0, 600}, {100, 0, 600}, 0, 1000, {0, 0, -1}));
    auto owned = std::make_unique<CollisionWorld>(collision, track, [](const char*) { return -1; });
    CollisionWorld& world = *owned;
    ScriptManager::GetServices().collisionWorld = [&] { return &world; };
    ASSERT_EQ(world.GetWalls().size(), 3u);
    // The gate has to start disabled, otherwise finding it enabled later would prove nothing.
    ASSERT_FALSE(world.GetWalls()[1].enabled);

    const float point[3] = {1.f, 2.f, 3.f};
    Scripts->m_scriptCameraName = "old";
    // The names are split at semicolons and matched without regard to case. One short name is
    // recorded for the whole list, the text after its last underscore, here "Piece", although no
    // group is called that.
    Scripts->RevealShortcut("COLLISIONWALL_GATE_B;CollisionFloor_Bridge_B;Other_Piece", point, "CamA", nullptr, nullptr);
    EXPECT_EQ(States, std::vector<int>{45});
    EXPECT_TRUE(world.GetWalls()[1].enabled);
    EXPECT_FALSE(world.GetWalls()[2].enabled);
    ASSERT_EQ(world.GetFloors().size(), 2u);
    EXPECT_TRUE(world.GetFloors()[1].enabled);
    ASSERT_EQ(Scripts->m_openShortcuts.size(), 1u);
    EXPECT_STREQ(Scripts->m_openShortcuts[0].c_str(), "Piece");
    EXPECT_FLOAT_EQ(Scripts->m_scriptCameraPoint[2], 3.f);
    // One of the two camera names alone changes neither.
    EXPECT_STREQ(Scripts->m_scriptCameraName.c_str(), "old");
    EXPECT_STREQ(Scripts->m_scriptUpNodeName.c_str(), "");

    // With camera and animation both given, all three names are taken. The null point keeps the
    // earlier one, and a name without an underscore is recorded whole.
    Scripts->RevealShortcut("NoUnderscore", nullptr, "CamA", "AnimB", "Up");
    EXPECT_STREQ(Scripts->m_scriptCameraName.c_str(), "CamA");
    EXPECT_STREQ(Scripts->m_scriptAnimationName.c_str(), "AnimB");
    EXPECT_STREQ(Scripts->m_scriptUpNodeName.c_str(), "Up");
    EXPECT_FLOAT_EQ(Scripts->m_scriptCameraPoint[0], 1.f);

    // A null or empty name counts as open. Others must match a recorded short name exactly,
    // including case and length.
    struct Case {
        const char* name;
        bool open;
    } cases[] = {{nullptr, true}, {"", true}, {"Piece", true}, {"piece", false}, {"Piec", false},
                 {"NoUnderscore", true}, {"Pieces", false}};
    for (const Case& c : cases) EXPECT_EQ(Scripts->IsShortcutOpen(c.name), c.open) << (c.name ? c.name : "null");
    // The cars' side-route choice asks the script manager.
    EXPECT_TRUE(carenv::ShortcutOpen("Piece"));
    EXPECT_FALSE(carenv::ShortcutOpen("Gate"));
    Scripts->Reset();
    EXPECT_FALSE(carenv::ShortcutOpen("Piece"));
    // The hook hands out a pointer to the world destroyed next, so it has to go first.
    ScriptManager::GetServices().collisionWorld = nullptr;
    owned.reset();
    track->drop();
}

} // namespace script_manager_test
