// The car catalogue's operations over small tool-written catalogues.
#include "game/race/PackFileFixture.h"

#include "CarPackWriter.h"
#include "race/CarFileNames.h"
#include "race/CarManager.h"

#include "net/CNetworkClock.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace car_manager_test {

namespace {

using namespace carfiles;

// One car record: the parameters the operations read.
struct CarRow {
    // Rows are written as bare value lists, so the order of these fields is part of each test's
    // data. A car's record index is its place in the list, not its id.
    int32_t id;
    int32_t cls;
    int32_t initialState;
    int32_t stars;
    int32_t soundType;
    int32_t price;
    bool rumble;
};

class CarManagerTest : public ::testing::Test {
protected:
    // Writes the rows as the first records' files (the rest of the catalogue has none) and loads.
    void Load(const std::vector<CarRow>& rows) {
        // Row i goes into the file of record i. Rows must therefore not outnumber the catalogue's
        // file names.
        for (size_t i = 0; i < rows.size(); ++i) {
            const CarRow& r = rows[i];
            qxtools::CarFileContents car;
            car.params[kParamId] = r.id;
            car.params[kParamClass] = r.cls;
            car.params[kParamInitialState] = r.initialState;
            car.params[kParamStarsNeeded] = r.stars;
            car.params[kParamEngineSoundType] = r.soundType;
            car.params[kParamPrice] = r.price;
            // The layer's values tell where it came from: the sound id is 300 plus the sound type
            // and the low revs are 1000 plus the row, so type -1 in row 4 gives 299 and 1004.
            if (r.rumble)
                car.rumble = EngineSoundLayerParams{300 + r.soundType, 1000 + static_cast<int32_t>(i), 2000, 6000, 0.25f,
                                                 0.35f};
            fixture.files[kCarFileNames[i]] = qxtools::buildCarFile(car);
        }
        // The opener has to be in place before LoadCars, which reads through it. It stays set, so
        // a test can change fixture.files and simply load again.
        cars.SetFileOpener(fixture.Opener());
        cars.LoadCars();
    }

    // Declared before cars and so destroyed after it, since cars keeps an opener that comes from
    // this fixture.
    PackFileFixture fixture;
    CarManager cars;
};

TEST_F(CarManagerTest, ListsIdsByClassInRecordOrder) {
    // Records past the rows have id 0 and class 0.
    Load({{7, 3, 0, 0, 0, 0, false},
          {45, 5, 0, 0, 0, 0, false},
          {2, 1, 0, 0, 0, 0, false},
          {46, 3, 0, 0, 0, 0, false},
          {9, 10, 0, 0, 0, 0, false}});
    std::vector<int32_t> everyId = {7, 45, 2, 46, 9};
    everyId.resize(kCarFileCount, 0);
    // In a network game ids 45 and 46 are left out whatever their class, hence two entries fewer.
    std::vector<int32_t> everyIdNetwork = {7, 2, 9};
    everyIdNetwork.resize(kCarFileCount - 2, 0);
    // Class 1, then the 40 records of class 0.
    std::vector<int32_t> lowClasses = {2};
    lowClasses.resize(41, 0);

    // A bound of -1 is open and the others are inclusive: 3 to 3 finds both cars of class 3. Class
    // 4 to 9 holds only id 45, so the same range is empty in a network game.
    const struct {
        int32_t min, max;
        bool network;
        std::vector<int32_t> ids;
    } cases[] = {
        {-1, -1, false, everyId},
        {-1, -1, true, everyIdNetwork},
        {3, -1, false, {7, 45, 46, 9}},
        {3, -1, true, {7, 9}},
        {-1, 2, false, lowClasses},
        {3, 3, false, {7, 46}},
        {4, 9, true, {}},
        {4, 9, false, {45}},
        {11, -1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << (c.network ? " network" : ""));
        // Each round installs its own clock and shuts it down at the end, so the network flag
        // cannot leak into the next round and the call after the loop finds no clock.
        CNetworkClock::SetInstance(new CSystemNetworkClock());
        CNetworkClock::FindInstance()->SetNetworkGameActive(c.network);
        // Starts with stray values to show that the call replaces the list and does not append to
        // it.
        std::vector<int32_t> out = {99, 98};
        cars.GetCarIdsInRange(c.min, c.max, out);
        EXPECT_EQ(out, c.ids);
        CNetworkClock::Shutdown();
    }
    // Without a clock no network game runs.
    std::vector<int32_t> out;
    cars.GetCarIdsInRange(-1, -1, out);
    EXPECT_EQ(out, everyId);
}

TEST_F(CarManagerTest, FindsRecordsById) {
    Load({{30, 1, 0, 0, 0, 0, false}, {12, 1, 0, 0, 0, 0, false}, {12, 2, 0, 0, 0, 0, false}});
    EXPECT_EQ(cars.GetCarIndexById(30), 0);
    // Records 1 and 2 both have id 12; the lower index wins.
    EXPECT_EQ(cars.GetCarIndexById(12), 1);
    // Every record past the rows has id 0: the first of them answers.
    EXPECT_EQ(cars.GetCarIndexById(0), 3);
    EXPECT_EQ(cars.GetCarIndexById(-1), -1);
    EXPECT_EQ(cars.GetCarIndexById(31), -1);
}

TEST_F(CarManagerTest, ShiftSoundsAndSharedTypesFollowTheEngineSoundType) {
    // Covers each type from -2 to 22. Every type with a shift sound is also shared, but not the
    // reverse: -2, 6 and 22 are shared and have none. Do not reduce the rule to even numbers,
    // because type 4 is neither. Types 12 and 14 use one shift sound, and so do 16 and 18.
    const struct {
        int32_t type;
        int32_t shift;
        bool shared;
    } cases[] = {{-2, -1, true},  {-1, -1, false}, {0, 548, true},  {1, -1, false}, {2, 546, true},  {3, -1, false},
                 {4, -1, false},  {5, -1, false},  {6, -1, true},   {7, -1, false}, {8, 551, true},  {9, -1, false},
                 {10, 550, true}, {11, -1, false}, {12, 547, true}, {13, -1, false}, {14, 547, true}, {15, -1, false},
                 {16, 545, true}, {17, -1, false}, {18, 545, true}, {19, -1, false}, {20, 549, true}, {21, -1, false},
                 {22, -1, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(CarManager::GetShiftSoundId(c.type), c.shift) << c.type;
        EXPECT_EQ(CarManager::IsSharedEngineSoundType(c.type), c.shared) << c.type;
    }
}

TEST_F(CarManagerTest, SpecialEngineCarsAreTheListedIds) {
    std::vector<CarRow> rows;
    // Gives each record an id equal to its index, so the loop below can compare indices with the
    // list of ids.
    for (int32_t id = 0; id < 45; ++id) rows.push_back({id, 1, 0, 0, 0, 0, false});
    Load(rows);
    const std::set<int32_t> special = {16, 17, 19, 22, 26, 28, 31, 32, 37, 38, 39};
    for (int i = 0; i < kCarFileCount; ++i) EXPECT_EQ(cars.IsSpecialEngineCar(i), special.count(i) == 1) << i;
    // Indices just outside the catalogue on either side answer false.
    EXPECT_FALSE(cars.IsSpecialEngineCar(-1));
    EXPECT_FALSE(cars.IsSpecialEngineCar(kCarFileCount));
}

// The states as they behave here: 0 is locked, 1 shown, 2 unlocked and 3 bought. The rows mix them
// so that each operation meets cars it must leave alone.
TEST_F(CarManagerTest, StatesFollowStarsAndTheCarFiles) {
    // initial state, stars needed
    Load({{0, 1, 3, 0, 0, 0, false},
          {1, 1, 0, 0, 0, 0, false},
          {2, 1, 0, 12, 0, 0, false},
          {3, 1, 0, 13, 0, 0, false},
          {4, 1, 1, 40, 0, 0, false},
          {5, 1, 0, 24, 0, 0, false},
          {6, 1, 2, 24, 0, 0, false}});
    auto states = [&](int n) {
        std::vector<int32_t> s;
        for (int i = 0; i < n; ++i) s.push_back(cars.GetCarState(i));
        return s;
    };
    EXPECT_EQ(states(7), (std::vector<int32_t>{3, 0, 0, 0, 1, 0, 2}));

    // Only locked cars whose stars are reached; the others keep their state.
    cars.UnlockCarsByStars(12);
    EXPECT_EQ(states(7), (std::vector<int32_t>{3, 2, 2, 0, 1, 0, 2}));
    // The records without a file need 0 stars: they were locked and are unlocked too.
    EXPECT_EQ(cars.GetCarState(20), 2);
    // The next tier of locked cars (13 stars) is shown; 24 stays locked.
    cars.ShowLockedCars();
    EXPECT_EQ(states(7), (std::vector<int32_t>{3, 2, 2, 1, 1, 0, 2}));
    // With the 13-star car shown, 24 is now the lowest need among locked cars, so car 5 changes.
    // Car 6 needs 24 too but is already unlocked and must not fall back to 1.
    cars.ShowLockedCars();
    EXPECT_EQ(states(7), (std::vector<int32_t>{3, 2, 2, 1, 1, 1, 2}));
    // A shown car is no longer locked: stars do not change it.
    cars.UnlockCarsByStars(100);
    EXPECT_EQ(states(7), (std::vector<int32_t>{3, 2, 2, 1, 1, 1, 2}));

    // Puts back the state from the car files, undoing both the unlocking and the showing.
    cars.ResetCarStates();
    EXPECT_EQ(states(7), (std::vector<int32_t>{3, 0, 0, 0, 1, 0, 2}));
    // A changed parameter 14 is what a reset copies.
    cars.SetCarParam(1, kParamInitialState, 3);
    cars.ResetCarStates();
    EXPECT_EQ(cars.GetCarState(1), 3);
    // Nothing locked: nothing to show.
    for (int i = 0; i < kCarFileCount; ++i) cars.SetCarState(i, 3);
    cars.ShowLockedCars();
    EXPECT_EQ(cars.GetCarState(3), 3);
}

TEST_F(CarManagerTest, SettersWriteTheirParameters) {
    Load({{0, 1, 0, 0, 0, 0, false}});
    // Decal grid page and slot 1 to 6.
    const struct {
        // The decal is page * 6 + slot - 1: page 2, slot 4 gives 12 + 3 = 15, and page 3, slot 6
        // gives 23.
        int32_t page, slot, decal;
    } grid[] = {{0, 1, 0}, {0, 6, 5}, {1, 1, 6}, {3, 6, 23}, {2, 4, 15}};
    for (const auto& g : grid) {
        cars.SetCarColorFromGrid(0, g.page, g.slot);
        EXPECT_EQ(cars.GetCarParam(0, kParamDecal), g.decal) << g.page << "/" << g.slot;
    }
    cars.SetCarColor(0, 7);
    EXPECT_EQ(cars.GetCarParam(0, kParamPaintPreset), 7);
    // The paint preset and the decal are separate parameters, so the 15 from the last grid choice
    // is still there.
    EXPECT_EQ(cars.GetCarParam(0, kParamDecal), 15);

    for (int kit = 0; kit < kKitCount; ++kit) cars.SetCarKitParam(0, kit, kit % 3);
    // Read back in a second loop, after all the writes, so a kit that overwrites its neighbour is
    // noticed.
    for (int kit = 0; kit < kKitCount; ++kit) EXPECT_EQ(cars.GetCarParam(0, kParamKitLevels + kit), kit % 3);
    // Kits outside 0 to 9 would reach other parameters: nothing changes.
    cars.SetCarKitParam(0, kKitCount, 2);
    cars.SetCarKitParam(0, -1, 2);
    EXPECT_EQ(cars.GetCarParam(0, kParamStarsNeeded), 0);
    EXPECT_EQ(cars.GetCarParam(0, kParamKitLevels - 1), 0);
}

TEST_F(CarManagerTest, BuyingNeedsAnOpenStateAndMoreMoneyThanThePrice) {
    Load({{0, 1, 0, 0, 0, 5000, false},
          {1, 1, 1, 0, 0, 5000, false},
          {2, 1, 2, 0, 0, 5000, false},
          {3, 1, 3, 0, 0, 5000, false}});
    int32_t money = 0;
    std::vector<std::pair<int32_t, int32_t>> tracked;
    // Stands in for the player's purse. The strict comparison is made here and BuyCar only follows
    // the answer, so a price of 5000 is refused at 5000 and paid at 5001. Both hooks refer to
    // locals of this test and are replaced before it ends.
    cars.PurchaseHooks().payPrice = [&](int32_t price) {
        if (money <= price) return false;
        money -= price;
        return true;
    };
    cars.PurchaseHooks().trackPurchase = [&](int32_t code, int32_t price) { tracked.push_back({code, price}); };

    // The order counts: car 1 is first refused for lack of money, which must leave it at state 1
    // for the purchase that follows. Cars in state 0 or 3 cost nothing even with 9000 at hand.
    const struct {
        int car;
        int32_t money;
        int32_t state;
        bool bought;
    } cases[] = {{0, 9000, 0, false}, {3, 9000, 3, false}, {1, 5000, 1, false},
                 {1, 5001, 3, true},  {2, 20000, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "car " << c.car << " money " << c.money);
        money = c.money;
        tracked.clear();
        cars.BuyCar(c.car);
        EXPECT_EQ(cars.GetCarState(c.car), c.state);
        EXPECT_EQ(money, c.bought ? c.money - 5000 : c.money);
        if (c.bought)
            EXPECT_EQ(tracked, (std::vector<std::pair<int32_t, int32_t>>{{CarManager::kCarTrackingCodes[c.car], 5000}}));
        else
            EXPECT_TRUE(tracked.empty());
    }
    // Fixed numbers pin the table itself, since the loop above only compares it with its own
    // entries.
    EXPECT_EQ(CarManager::kCarTrackingCodes[1], 1727);
    EXPECT_EQ(CarManager::kCarTrackingCodes[44], 1693);

    // Without a profile to pay, nothing is bought; outside the records nothing happens.
    cars.PurchaseHooks() = CarPurchaseHooks();
    // Car 1 was bought above, so it is made open again; otherwise its state would refuse the
    // purchase before the absent hook mattered.
    cars.SetCarState(1, 1);
    cars.BuyCar(1);
    EXPECT_EQ(cars.GetCarState(1), 1);
    cars.BuyCar(-1);
    cars.BuyCar(kCarFileCount);
}

TEST_F(CarManagerTest, CrashSoundsAreTheThreeOfTheEngineKind) {
    Load({{0, 1, 0, 0, 0, 0, false}, {1, 1, 0, 0, -1, 0, false}, {2, 1, 0, 0, 20, 0, false},
          {3, 1, 0, 0, 22, 0, false}, {4, 1, 0, 0, -5, 0, false}});
    // The first sounds listed fit 557 + 3 * (type / 2): type 20 gives 557 + 30 = 587, and -1
    // counts as 8, giving 569. Types 22 and -5 have no crash sounds, and neither has an index
    // outside the records.
    const struct {
        int car;
        int32_t first; // -1: none
    } cases[] = {{0, 557}, {1, 569}, {2, 587}, {3, -1}, {4, -1}, {-1, -1}, {kCarFileCount, -1}};
    for (const auto& c : cases) {
        std::set<int32_t> seen;
        // The pick is random, so all results are collected. With even odds, 200 draws miss one of
        // three sounds with a chance of about 10^-35, and a fourth sound would make the sets
        // differ.
        for (int draw = 0; draw < 200; ++draw) seen.insert(cars.GetRandomCarSoundId(c.car));
        if (c.first < 0)
            EXPECT_EQ(seen, std::set<int32_t>{-1}) << c.car;
        else
            EXPECT_EQ(seen, (std::set<int32_t>{c.first, c.first + 1, c.first + 2})) << c.car;
    }
}

TEST_F(CarManagerTest, RumbleLayersComeFromTheFirstCarOfTheType) {
    // sound types 10 (twice, the second without a record), 12 (record on the second car), -1 (= 8).
    Load({{0, 1, 0, 0, 10, 0, true},
          {1, 1, 0, 0, 10, 0, false},
          {2, 1, 0, 0, 12, 0, false},
          {3, 1, 0, 0, 12, 0, true},
          {4, 1, 0, 0, -1, 0, true},
          {5, 1, 0, 0, 14, 0, false}});
    // For type 12 the search passes over car 2, which has no record, and takes car 3: 312 and
    // 1003. Type 8 is answered by the car stored as -1, yet asking for -1 itself finds nothing.
    // Type 14 has a car but no record, and no listed car has type 11.
    const struct {
        int32_t type;
        bool has;
        int32_t sound, low;
    } cases[] = {{10, true, 310, 1000}, {12, true, 312, 1003}, {8, true, 299, 1004}, {-1, false, 0, 0},
                 {14, false, 0, 0},     {11, false, 0, 0},     {0, false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(cars.HasEngineSoundLayer(c.type), c.has);
        EngineSoundLayerParams p;
        ASSERT_EQ(cars.GetEngineSoundLayerParams(c.type, p), c.has);
        if (!c.has) {
            // On failure the caller's fresh parameters keep sound id -1.
            EXPECT_EQ(p.soundId, -1);
            continue;
        }
        EXPECT_EQ(p.soundId, c.sound);
        EXPECT_EQ(p.lowRevs, c.low);
        EXPECT_EQ(p.fullVolumeRevs, 2000);
        EXPECT_EQ(p.highRevs, 6000);
        EXPECT_FLOAT_EQ(p.blendStart, 0.25f);
        EXPECT_FLOAT_EQ(p.blendEnd, 0.35f);
    }
    // A record whose sound id is -1 counts as none.
    qxtools::CarFileContents car;
    car.params[kParamEngineSoundType] = 16;
    car.rumble = EngineSoundLayerParams{-1, 1, 2, 3, 0.f, 0.f};
    // Record 10 lies past the six rows, so this adds a car without replacing one. The second
    // LoadCars is needed for the new file to be read.
    fixture.files[kCarFileNames[10]] = qxtools::buildCarFile(car);
    cars.LoadCars();
    EXPECT_FALSE(cars.HasEngineSoundLayer(16));
}

} // namespace

}  // namespace car_manager_test
