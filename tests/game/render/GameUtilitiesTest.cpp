// The shared angle, colour, ordering, spanning-point and damped-value routines: angle tables
// with the equal, opposite and heading cases; colour blends at the ends and truncated between;
// the car id order by parameter 57 (unknown ids as 0); the standings with and without a network
// game and by session mode, and both orders checked as strict weak orders over random standings;
// the unit square's spanning points and selectors without triangles; the damped value's cases.
#include "render/GameUtilities.h"

#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "race/CarManager.h"
#include "race/CarPackFormat.h"
#include "race/CarRaceHooks.h"
#include "race/RaceCar.h"
#include "scene/CEmptySceneNode.h"
#include "scene/ITriangleSelector.h"
#include "triangle3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace game_utilities_test {
namespace {

using zorvik::core::vector2df;
using zorvik::core::vector3df;
using zorvik::video::SColor;
constexpr float kPi = 3.14159265f;
// Taken from the code under test, so the expected full turns use its own constant.
constexpr float kTwoPi = gameutil::kTwoPi;

// out[1] is angle B minus angle A and out[2] is A minus B, both taken round the circle, so they
// add up to a full turn in each row; out[0] is the smaller of the two. From (1, 0) to (0, 1) that
// gives pi/2 and 3 pi/2. Equal directions give a full turn backward and 0 forward, not 0 twice.
TEST(AngleBetween2D, GivesSmallerBackwardAndForwardDifferences) {
    const struct {
        vector2df A, B;
        float Smaller, Backward, Forward;
    } cases[] = {
        {{3.f, 4.f}, {3.f, 4.f}, 0.f, kTwoPi, 0.f},
        {{1.f, 0.f}, {0.f, 1.f}, kPi / 2, kPi / 2, 3 * kPi / 2},
        {{0.f, 1.f}, {1.f, 0.f}, kPi / 2, 3 * kPi / 2, kPi / 2},
        {{1.f, 0.f}, {-1.f, 0.f}, kPi, kPi, kPi},
        // A zero vector stays as it is and counts as angle 0.
        {{0.f, 0.f}, {0.f, 2.f}, kPi / 2, kPi / 2, 3 * kPi / 2},
    };
    for (const auto& c : cases) {
        // Copies, because the call normalises its arguments in place and the checks below still
        // need the original lengths.
        vector2df a = c.A, b = c.B;
        // No expected value is negative, so a slot the call leaves unwritten fails its check.
        float out[3] = {-1.f, -1.f, -1.f};
        GetAngleBetween2D(out, a, b);
        EXPECT_NEAR(out[0], c.Smaller, 1e-5f);
        EXPECT_NEAR(out[1], c.Backward, 1e-5f);
        EXPECT_NEAR(out[2], c.Forward, 1e-5f);
        // The caller's vectors come back normalised (a zero one unchanged).
        const float la = c.A.getLength(), lb = c.B.getLength();
        // The guard on the length avoids a division by zero for the zero vector, which must come
        // back as 0. For (3, 4) the length is 5, so a.X has to be 0.6 and b.Y 0.8.
        EXPECT_NEAR(a.X, la ? c.A.X / la : 0.f, 1e-6f);
        EXPECT_NEAR(b.Y, lb ? c.B.Y / lb : 0.f, 1e-6f);
    }
}

// The result is the angle of A minus the angle of B, wrapped. For A (1, -1) and B (1, 1) that is
// -pi/4 - pi/4 = -pi/2. The half turn belongs to the positive end of the range, whichever vector
// comes first.
TEST(SignedAngle2D, IsTheDifferenceOfAngleAToBInMinusPiToPi) {
    const struct {
        vector2df A, B;
        float Angle;
    } cases[] = {
        {{2.f, 2.f}, {1.f, 1.f}, 0.f},          {{1.f, 0.f}, {0.f, 1.f}, -kPi / 2},
        {{0.f, 1.f}, {1.f, 0.f}, kPi / 2},      {{1.f, 0.f}, {-1.f, 0.f}, kPi},
        {{-1.f, 0.f}, {1.f, 0.f}, kPi},         {{1.f, -1.f}, {1.f, 1.f}, -kPi / 2},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(GetSignedAngle2D(c.A, c.B), c.Angle, 1e-5f) << c.A.X << "," << c.A.Y;
    }
    // Opposite directions give +pi exactly, never -pi.
    EXPECT_GT(GetSignedAngle2D({1.f, 0.f}, {-1.f, 0.f}), 0.f);
    EXPECT_GT(GetSignedAngle2D({-3.f, 0.f}, {5.f, 0.f}), 0.f);
}

// Straight ahead (+z) is a full turn when unsigned but 0 when signed, and the signed angle runs
// the other way: +x is pi/2 unsigned and -pi/2 signed, -x is 3 pi/2 and pi/2. Directly behind is
// +pi in both. The y values differ from row to row to show that height has no influence.
TEST(HeadingAngleXZ, SignedAndUnsignedAroundTheAxes) {
    const struct {
        vector3df V;
        float Unsigned, Signed;
    } cases[] = {
        {{0.f, 9.f, 1.f}, kTwoPi, 0.f},
        {{0.f, -2.f, 5.f}, kTwoPi, 0.f},
        {{1.f, 0.f, 0.f}, kPi / 2, -kPi / 2},
        {{-1.f, 3.f, 0.f}, 3 * kPi / 2, kPi / 2},
        {{0.f, 0.f, -1.f}, kPi, kPi},
        {{1.f, 0.f, 1.f}, kPi / 4, -kPi / 4},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(GetHeadingAngleXZ(c.V, false), c.Unsigned, 1e-5f) << c.V.X << "," << c.V.Z;
        EXPECT_NEAR(GetHeadingAngleXZ(c.V, true), c.Signed, 1e-5f) << c.V.X << "," << c.V.Z;
    }
    // The unsigned heading h has x = sin h and z = cos h.
    const float h = GetHeadingAngleXZ({0.6f, 0.f, -0.8f}, false);
    // Sine and cosine are both needed: a sine of 0.6 alone would also fit a heading of about 0.64,
    // while z = -0.8 requires about 2.50.
    EXPECT_NEAR(std::sin(h), 0.6f, 1e-5f);
    EXPECT_NEAR(std::cos(h), -0.8f, 1e-5f);
}

// T is the weight of the first colour out of 255, and the clamped T itself becomes the fourth
// component, so the inputs' 40 and 60 appear in no result. At 128 the red is 200 - 190 * 128 / 255
// = 104.6, stored as 104; rounding would give 105, 60 and 40 in place of 104, 59 and 39.
TEST(ColourBlend, EndsTakeOneColourAndTheMiddleIsTruncated) {
    const SColor a(10, 20, 30, 40), b(200, 100, 50, 60);
    const struct {
        int32_t T;
        SColor Result;
    } cases[] = {
        {255, SColor(10, 20, 30, 255)}, {0, SColor(200, 100, 50, 0)}, {128, SColor(104, 59, 39, 128)},
        // Outside the byte range the blend stays at its ends.
        {300, SColor(10, 20, 30, 255)}, {-7, SColor(200, 100, 50, 0)},
    };
    for (const auto& c : cases) {
        const SColor r = LerpColorWithAlpha(c.T, a, b);
        EXPECT_EQ(r, c.Result) << c.T << ": " << r.getRed() << " " << r.getGreen() << " " << r.getBlue() << " "
                               << r.getAlpha();
    }
}

// The checks of a strict weak order over every pair and triple of the items.
template <class T, class Less>
void expectStrictWeakOrder(const std::vector<T>& items, Less less) {
    // The ASSERT macros return from this function at the first failure, which is why it returns
    // void. The caller goes on after such a return.
    const size_t n = items.size();
    // Two items are equivalent when neither comes before the other; this is how std::sort sees a
    // tie.
    auto equivalent = [&](size_t i, size_t j) { return !less(items[i], items[j]) && !less(items[j], items[i]); };
    for (size_t i = 0; i < n; ++i) {
        ASSERT_FALSE(less(items[i], items[i])) << "irreflexive at " << i;
        for (size_t j = 0; j < n; ++j) {
            if (less(items[i], items[j])) ASSERT_FALSE(less(items[j], items[i])) << "asymmetric " << i << " " << j;
            for (size_t k = 0; k < n; ++k) {
                if (less(items[i], items[j]) && less(items[j], items[k]))
                    ASSERT_TRUE(less(items[i], items[k])) << "transitive " << i << " " << j << " " << k;
                // Ties must chain. A plain < on distances breaks this with a NaN: NaN would tie
                // with both 50 and 120 although 50 is less than 120.
                if (equivalent(i, j) && equivalent(j, k))
                    ASSERT_TRUE(equivalent(i, k)) << "equivalence transitive " << i << " " << j << " " << k;
            }
        }
    }
    // Sorting comes after the checks because std::sort has undefined behaviour under an order that
    // is not strict weak; a failed ASSERT above returns before reaching it.
    std::vector<T> sorted = items;
    std::sort(sorted.begin(), sorted.end(), less);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), less));
}

// The car catalogue with every record zeroed, and the given (id, sort key) pairs in records 0...
class CarIds : public ::testing::Test {
protected:
    void SetUp() override {
        CarManager* cars = CarManager::ManageInstance();
        // The opener has to be in place before LoadCars, so that loading gets no file and the
        // records below are the only filled ones.
        cars->SetFileOpener([](const char*) -> zorvik::io::IReadFile* { return nullptr; });
        cars->LoadCars();
        // Ids 101 and 103 share key 10 to give a tie between known cars, and 104 has a negative
        // key so that it sorts before the unknown ids, which count as 0.
        const int32_t records[][2] = {{100, 30}, {101, 10}, {102, 20}, {103, 10}, {104, -5}};
        int i = 0;
        for (const auto& r : records) {
            cars->SetCarParam(i, carfiles::kParamId, r[0]);
            cars->SetCarParam(i, gameutil::kSortKeyParam, r[1]);
            ++i;
        }
    }
    void TearDown() override { CarManager::ManageInstance(true); }
};

TEST_F(CarIds, SortBySortKeyWithUnknownIdsAsZero) {
    const struct {
        int32_t A, B;
        bool Less;
    } cases[] = {
        {101, 100, true}, {100, 101, false}, {101, 103, false}, {103, 101, false},
        {999, 101, true}, {104, 999, true},  {999, 998, false}, {-1, 102, true},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareCarIdsBySortKey(c.A, c.B), c.Less) << c.A << " " << c.B;
    // The keys are 30, 20, 0, 10 and -5. They all differ, so only one result is possible.
    std::vector<int32_t> ids = {100, 102, 999, 101, 104};
    std::stable_sort(ids.begin(), ids.end(), CompareCarIdsBySortKey);
    EXPECT_EQ(ids, (std::vector<int32_t>{104, 999, 101, 102, 100}));
    // 999, -1, 0 and 7 form a group of ties at key 0 and 101 and 103 a second one at 10, which
    // exercises the equivalence checks.
    expectStrictWeakOrder(std::vector<int32_t>{100, 101, 102, 103, 104, 999, -1, 0, 7}, CompareCarIdsBySortKey);
}

// No fixture fills a catalogue here. False both ways makes the two ids equivalent, so a sort has
// no reason to move them.
TEST(CarIdsWithoutCatalogue, OrderNothing) {
    EXPECT_FALSE(CompareCarIdsBySortKey(1, 2));
    EXPECT_FALSE(CompareCarIdsBySortKey(2, 1));
}

// Its time stands still at 0; the standings tests need the clock for its network game flag.
class ActiveClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override { return 0; }
};

// Race cars out of any scene, a lap count of 3, the chronometers on a test clock, and the
// network clock and session mode the case asks for.
class Standings : public ::testing::Test {
protected:
    void SetUp() override {
        // The session mode, the hooks and the two clocks are global, so TearDown has to put each
        // back or later tests would inherit them.
        m_mode = CNetSession::GetMode();
        // With 3 laps, a car on lap 3 is still racing and one on lap 4 or 5 has finished.
        GetCarRaceHooks().lapCount = [] { return 3; };
        // The lambda reads the fixture's Now through this, so it must not outlive the fixture;
        // TearDown removes it.
        Chronometer::SetClock([this] { return Now; });
    }
    void TearDown() override {
        CNetworkClock::SetInstance(nullptr);
        CNetSession::SetMode(m_mode);
        GetCarRaceHooks() = CarRaceHooks();
        Chronometer::SetClock(nullptr);
    }
    // network: 0 none, 1 a clock whose network game runs, 2 a clock without one.
    void network(int network, int mode) {
        // Starts each call without a clock, so one test can go through several games in turn
        // without the last one's flag remaining.
        CNetworkClock::SetInstance(nullptr);
        if (network) {
            auto* clock = new ActiveClock();
            clock->SetNetworkGameActive(network == 1);
            CNetworkClock::SetInstance(clock);
        }
        CNetSession::SetMode(mode);
    }
    // The fixture owns the car. The returned pointer stays valid while m_cars grows, since the
    // vector holds pointers to the cars, and ends with m_cars.clear() or the fixture.
    RaceCar* car(int lap, float distance, int32_t timeMs, bool running = false) {
        m_cars.push_back(std::make_unique<RaceCar>(0, nullptr, static_cast<int>(m_cars.size()), false, 1, true, false,
                                                   nullptr, -1, nullptr, nullptr));
        RaceCar* c = m_cars.back().get();
        c->m_lap = lap;
        c->m_lapDistance = distance;
        c->m_chrono.Clear();
        c->m_chrono.m_accumulatedMs = timeMs;
        // A running car's time is the accumulated part plus Now less the segment start. For 94000
        // that is 90000 + (500000 - 496000), so changing Now after this call would change the
        // car's time.
        if (running) {
            // timeMs so far, of which the last 4000 ms in the running segment.
            c->m_chrono.m_accumulatedMs = timeMs - 4000;
            c->m_chrono.m_segmentStartMs = Now - 4000;
            c->m_chrono.m_startMs = 0;
            c->m_chrono.m_bRunning = true;
        }
        return c;
    }

    int32_t Now = 500000;
    std::vector<std::unique_ptr<RaceCar>> m_cars;

private:
    int m_mode = 0;
};

// The cars are chosen so that time and laps disagree: fastFewer leads slowMore by time, 90000 to
// 95000, but trails by laps, 4 to 5. Each answer therefore shows which rule was used.
TEST_F(Standings, ChronometersDecideOnlyForFinishedCarsOfALanOrBluetoothGame) {
    RaceCar* fastFewer = car(4, 0.f, 90000);
    RaceCar* slowMore = car(5, 0.f, 95000);
    RaceCar* running = car(4, 0.f, 94000, true);
    RaceCar* stopped = car(4, 0.f, 93000);
    RaceCar* sameTimeMore = car(5, 0.f, 90000);
    RaceCar* unfinishedQuick = car(3, 10.f, 100);
    // Confirms that the running car's pieces add up before the comparisons rely on them.
    ASSERT_EQ(GetCarRaceOrderTime(*running), 94000);

    // Time decides only when a clock exists, its network game runs and the mode is 1 or 2. The
    // last row has a clock and mode 1 but no running game, so laps decide.
    const struct {
        int Network, Mode;
        bool ByTime;
    } games[] = {
        {0, 1, false}, {1, 1, true}, {1, 2, true}, {1, 3, false}, {1, 4, false}, {1, 0, false}, {2, 1, false},
    };
    for (const auto& g : games) {
        SCOPED_TRACE("network " + std::to_string(g.Network) + " mode " + std::to_string(g.Mode));
        network(g.Network, g.Mode);
        EXPECT_EQ(CompareCarsByRaceOrder(fastFewer, slowMore), g.ByTime);
        EXPECT_EQ(CompareCarsByRaceOrder(slowMore, fastFewer), !g.ByTime);
        // These two cars have the same lap and distance, so without the time rule they tie and
        // both directions are false.
        EXPECT_EQ(CompareCarsByRaceOrder(stopped, running), g.ByTime);
        EXPECT_FALSE(CompareCarsByRaceOrder(running, stopped));
        // Equal times fall through to the laps.
        EXPECT_TRUE(CompareCarsByRaceOrder(sameTimeMore, fastFewer));
        EXPECT_FALSE(CompareCarsByRaceOrder(fastFewer, sameTimeMore));
        // A car still racing never goes by its chronometer.
        EXPECT_TRUE(CompareCarsByRaceOrder(slowMore, unfinishedQuick));
        EXPECT_FALSE(CompareCarsByRaceOrder(unfinishedQuick, slowMore));
    }
}

// More laps win whatever the distance; on the same lap the smaller m_lapDistance comes first. A
// NaN distance ranks behind any number and ties with another NaN, which keeps the order usable for
// sorting.
TEST_F(Standings, LapsThenTheDistanceLeftOnTheLap) {
    network(0, 1);
    const struct {
        int LapA;
        float DistA;
        int LapB;
        float DistB;
        bool Less, Greater;
    } cases[] = {
        {2, 500.f, 1, 10.f, true, false},
        {1, 10.f, 2, 500.f, false, true},
        {2, 100.f, 2, 200.f, true, false},
        {2, 100.f, 2, 100.f, false, false},
        {0, std::numeric_limits<float>::quiet_NaN(), 0, 5.f, false, true},
        {0, std::numeric_limits<float>::quiet_NaN(), 0, std::numeric_limits<float>::quiet_NaN(), false, false},
    };
    for (const auto& c : cases) {
        RaceCar* a = car(c.LapA, c.DistA, 0);
        RaceCar* b = car(c.LapB, c.DistB, 0);
        EXPECT_EQ(CompareCarsByRaceOrder(a, b), c.Less) << c.LapA << "/" << c.DistA << " " << c.LapB << "/" << c.DistB;
        EXPECT_EQ(CompareCarsByRaceOrder(b, a), c.Greater) << c.LapA << "/" << c.DistA << " " << c.LapB << "/"
                                                           << c.DistB;
    }
    RaceCar* any = car(1, 1.f, 0);
    // A null car goes behind a real one, and two nulls tie.
    EXPECT_TRUE(CompareCarsByRaceOrder(any, nullptr));
    EXPECT_FALSE(CompareCarsByRaceOrder(nullptr, any));
    EXPECT_FALSE(CompareCarsByRaceOrder(nullptr, nullptr));
}

// The repeated 50 and 80000 make ties frequent, and laps 0 to 5 mix racing and finished cars. The
// mix matters in modes 1 and 2 of a network game: two finished cars compare by time, other pairs
// by laps. That stays transitive because a finished car has more laps than one still racing.
TEST_F(Standings, RandomStandingsSortUnderAStrictWeakOrderInEveryGame) {
    const float distances[] = {0.f, 50.f, 50.f, 120.f, 900.f, std::numeric_limits<float>::quiet_NaN()};
    const int32_t times[] = {80000, 80000, 85000, 91000};
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Destroys the last seed's cars; the field is built anew inside the loop, so it keeps no
        // pointer to them.
        m_cars.clear();
        std::vector<const RaceCar*> field;
        for (int i = 0; i < 9; ++i)
            field.push_back(car(static_cast<int>(random() % 6), distances[random() % 6], times[random() % 4],
                                random() % 3 == 0));
        // The null entry has to fit into the order along with the cars.
        field.push_back(nullptr);
        for (int mode : {1, 2, 3}) {
            for (int net : {0, 1}) {
                network(net, mode);
                expectStrictWeakOrder(field, CompareCarsByRaceOrder);
            }
        }
    }
}

// A selector answering a fixed list of triangles, or claiming triangles it does not write.
class ListSelector : public zorvik::scene::ITriangleSelector {
public:
    // A claimed count of 0 or more replaces the list's size in getTriangleCount alone; the default
    // of -1 reports the true size.
    explicit ListSelector(std::vector<zorvik::core::triangle3df> triangles, int claimed = -1)
        : Triangles(std::move(triangles)), Claimed(claimed) {}
    zorvik::s32 getTriangleCount() const override {
        return Claimed >= 0 ? Claimed : static_cast<zorvik::s32>(Triangles.size());
    }
    void getTriangles(zorvik::core::triangle3df* out, zorvik::s32 size, zorvik::s32& count,
                      const zorvik::core::matrix4*) override {
        // count reports what was really written, at most size, and so can be lower than
        // getTriangleCount said.
        count = 0;
        for (const auto& t : Triangles)
            if (count < size) out[count++] = t;
    }
    std::vector<zorvik::core::triangle3df> Triangles;
    int Claimed;
};

// Minimum and maximum go by x, then by y: (-1, 3, 0) is the minimum despite its larger y. (2, 0,
// 5) and (2, 0, 1) tie in both, and the maximum is the one with the smaller z. The third point is
// a corner that is neither of the two.
TEST(SpanningPoints, FromTheSelectorsDistinctCorners) {
    using T = zorvik::core::triangle3df;
    const struct {
        const char* Name;
        std::vector<T> Triangles;
        vector3df Min, Max, Third;
    } cases[] = {
        {"unit square",
         {T({0, 0, 0}, {1, 0, 0}, {1, 1, 0}), T({0, 0, 0}, {1, 1, 0}, {0, 1, 0})},
         {0, 0, 0},
         {1, 1, 0},
         {0, 1, 0}},
        {"z never decides min and max",
         {T({2, 0, 5}, {2, 0, 1}, {-1, 3, 0})},
         {-1, 3, 0},
         {2, 0, 1},
         {2, 0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* node = new zorvik::scene::CEmptySceneNode(-1);
        auto* selector = new ListSelector(c.Triangles);
        node->setTriangleSelector(selector);
        // Gives up the test's own reference; the node's keeps the selector alive for the call
        // below.
        selector->drop();
        // (9, 9, 9) is a corner in neither case, so an output left untouched is noticed.
        vector3df mn(9, 9, 9), mx(9, 9, 9), third(9, 9, 9);
        FindSpanningPoints(node, mn, mx, third);
        EXPECT_EQ(mn, c.Min);
        EXPECT_EQ(mx, c.Max);
        EXPECT_EQ(third, c.Third);
        node->drop();
    }
}

TEST(SpanningPoints, WithoutTrianglesAllThreeAreZero) {
    const vector3df zero(0.f, 0.f, 0.f);
    auto check = [&](zorvik::scene::ISceneNode* node) {
        // Starting away from zero proves that the call writes the zeros itself.
        vector3df mn(5, 5, 5), mx(5, 5, 5), third(5, 5, 5);
        FindSpanningPoints(node, mn, mx, third);
        EXPECT_EQ(mn, zero);
        EXPECT_EQ(mx, zero);
        EXPECT_EQ(third, zero);
    };
    check(nullptr);
    auto* node = new zorvik::scene::CEmptySceneNode(-1);
    check(node);
    // With -1 the empty list honestly reports 0 triangles. With 4 the selector promises triangles
    // but writes none, so the result must follow the count that getTriangles returns.
    for (int claimed : {-1, 4}) {
        auto* selector = new ListSelector({}, claimed);
        node->setTriangleSelector(selector);
        selector->drop();
        check(node);
    }
    node->drop();
}

TEST(DampedValue, ResetAndRateCap) {
    AnimatedValue v;
    v.floorRate = 1.5f;
    v.maxRate = 100.f;
    v.rate = 40.f;
    ResetAnimatedValue(v, 7.f);
    EXPECT_EQ(v.value, 7.f);
    EXPECT_EQ(v.rate, 1.5f);
    // The sign is dropped and the size capped at maxRate: -30 gives 30 and -250 gives 100.
    for (const auto& c : std::vector<std::pair<float, float>>{{-30.f, 30.f}, {250.f, 100.f}, {-250.f, 100.f}}) {
        SetAnimatedValueRate(v, c.first);
        EXPECT_EQ(v.rate, c.second) << c.first;
    }
}

// The value moves only when held and moved are equal: direction 0 adds, 1 and 7 subtract, 2 stays
// put. A held value also halves its rate, but after the step: with both flags set the step is
// still 19 * 0.1 = 1.9 while the rate ends at 9.5. In the last row the value is held too, and its
// rate still ends at the floor.
TEST(DampedValue, DecaysThenStepsByTheHeldAndMovedFlags) {
    const struct {
        uint8_t Held, Moved;
        int32_t Direction, Dt;
        float Rate;
        float Value, NewRate;
    } cases[] = {
        // Rate 20 decays to 19 over 100 ms at damping 0.5; a step moves 1.9.
        {0, 0, 0, 100, 20.f, 11.9f, 19.f},
        {0, 1, 0, 100, 20.f, 10.f, 19.f},
        {1, 0, 0, 100, 20.f, 10.f, 9.5f},
        {1, 1, 0, 100, 20.f, 11.9f, 9.5f},
        {0, 0, 1, 100, 20.f, 8.1f, 19.f},
        {0, 0, 7, 100, 20.f, 8.1f, 19.f},
        {0, 0, 2, 100, 20.f, 10.f, 19.f},
        // The decay stops at the floor rate, which the step then uses.
        {0, 0, 0, 100, 1.02f, 10.1f, 1.f},
        // dt 0: nothing moves; a rate below the floor is raised to it.
        {0, 0, 0, 0, 20.f, 10.f, 20.f},
        {1, 1, 0, 0, 0.25f, 10.f, 1.f},
    };
    for (const auto& c : cases) {
        // A fresh value for each row, since the update changes the rate and the moved flag.
        AnimatedValue v;
        v.value = 10.f;
        v.rate = c.Rate;
        v.direction = c.Direction;
        v.floorRate = 1.f;
        v.maxRate = 100.f;
        v.damping = 0.5f;
        v.held = c.Held;
        v.moved = c.Moved;
        const float returned = UpdateAnimatedValue(v, c.Dt);
        const std::string label = "held " + std::to_string(c.Held) + " moved " + std::to_string(c.Moved) +
                                  " direction " + std::to_string(c.Direction) + " dt " + std::to_string(c.Dt);
        EXPECT_NEAR(v.value, c.Value, 1e-5f) << label;
        EXPECT_EQ(returned, v.value) << label;
        EXPECT_NEAR(v.rate, c.NewRate, 1e-5f) << label;
        // The update consumes moved but leaves held alone, so a caller has to set moved again
        // before each update it should count for.
        EXPECT_EQ(v.moved, 0) << label;
        EXPECT_EQ(v.held, c.Held) << label;
    }
}

} // namespace
} // namespace game_utilities_test
