// The second screen's layout quads, the overview movie's feed over stand-in cars and a recording
// movie, and the finish presentation over stand-in scenes.
#include "app/AirplayFrame.h"
#include "core/AirplayHud.h"
#include "core/AirplayManager.h"
#include "net/NetworkManager.h"
#include "net/PlayerInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace airplay_manager_test {
namespace {

// The last two numbers are the right and bottom edges, not a width and a height.
void expectRect(const AirplayRect& r, float l, float t, float rt, float b) {
    EXPECT_FLOAT_EQ(r.left, l);
    EXPECT_FLOAT_EQ(r.top, t);
    EXPECT_FLOAT_EQ(r.right, rt);
    EXPECT_FLOAT_EQ(r.bottom, b);
}

TEST(AirplayLayout, QuadsOfEveryModeOnTargetsOfSeveralSizes) {
    struct Size {
        float w, h;
    };
    // Sizes of different aspect ratios show that the quads of modes 1 to 3 are plain fractions of
    // the target. On 1280 x 720 the minimap of mode 1 ends at 0.6 * 1280 = 768.
    for (const Size s : {Size{480.f, 320.f}, Size{1280.f, 720.f}, Size{1024.f, 768.f}}) {
        SCOPED_TRACE(s.w);
        const AirplayLayout one = ComputeAirplayLayout(1, s.w, s.h, false);
        expectRect(one.minimap, 0.f, 0.f, 0.6f * s.w, s.h);
        expectRect(one.background[0], 0.f, 0.f, s.w, s.h);
        EXPECT_TRUE(one.background[1].empty());
        // Mode 2 leaves the top left and bottom right quarters uncovered; the minimap lies over
        // the first background quad.
        const AirplayLayout two = ComputeAirplayLayout(2, s.w, s.h, false);
        expectRect(two.minimap, 0.5f * s.w, 0.f, s.w, 0.5f * s.h);
        expectRect(two.background[0], 0.5f * s.w, 0.f, s.w, 0.5f * s.h);
        expectRect(two.background[1], 0.f, 0.5f * s.h, 0.5f * s.w, s.h);
        // Mode 3 leaves the whole top half and the middle of the bottom half uncovered.
        const AirplayLayout three = ComputeAirplayLayout(3, s.w, s.h, false);
        expectRect(three.minimap, 0.f, 0.5f * s.h, 0.25f * s.w, s.h);
        expectRect(three.background[0], 0.f, 0.5f * s.h, 0.25f * s.w, s.h);
        expectRect(three.background[1], 0.75f * s.w, 0.5f * s.h, s.w, s.h);
        // Mode 4, mode 0 and unknown modes: nothing at all.
        for (int mode : {4, 0, 6, -1}) {
            const AirplayLayout none = ComputeAirplayLayout(mode, s.w, s.h, false);
            EXPECT_TRUE(none.minimap.empty() && none.background[0].empty() && none.background[1].empty()) << mode;
        }
    }
}

TEST(AirplayLayout, ModeFiveCornerQuadAsWrittenForThePhonesScreenFittedInsideTheView) {
    // As written for the phone's screen: s = 1 on 480 x 320, 105 x 105 at (-12, 47); s = 0.5 on
    // 960 x 640, the far edges add the unscaled offsets, 222 x 163 at (-24, 94). Another view
    // shows that screen whole and centred (scaled by k), and the quad moves right into the view.
    struct Case {
        float w, h;
        bool low;
        float left, top, right, bottom;
    };
    // The third row, traced: k = min(1280 / 960, 720 / 640) = 1.125, so the phone's screen is 1080
    // wide with 100 pixels on each side. Left is 100 - 24 * 1.125 = 73, right is 73 + 222 * 1.125
    // = 322.75, top is 94 * 1.125 = 105.75. Where left would be negative, as -12 in the first row,
    // the quad is moved to 0 and keeps its width.
    const Case cases[] = {
        {480.f, 320.f, true, 0.f, 47.f, 105.f, 152.f},
        {960.f, 640.f, false, 0.f, 94.f, 222.f, 257.f},
        // k = 1.125, the phone's screen 100 pixels in from each side.
        {1280.f, 720.f, false, 73.f, 105.75f, 322.75f, 289.125f},
        // k = 0.9375, 37.5 rows down (a square window's band).
        {900.f, 675.f, false, 0.f, 125.625f, 208.125f, 278.4375f},
        // k = 3.375 on a 3840 x 2160 screen.
        {3840.f, 2160.f, false, 219.f, 317.25f, 968.25f, 867.375f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const AirplayLayout layout = ComputeAirplayLayout(5, c.w, c.h, c.low);
        expectRect(layout.minimap, c.left, c.top, c.right, c.bottom);
        EXPECT_GE(layout.minimap.left, 0.f);
        EXPECT_LE(layout.minimap.right, c.w);
        EXPECT_LE(layout.minimap.bottom, c.h);
        EXPECT_TRUE(layout.background[0].empty() && layout.background[1].empty());
    }
}

TEST(AirplayLayout, MinimapQuadVerticesInStripOrder) {
    // Four vertices of seven floats: x, y, z, then u and v for each of the two texture sets. The
    // right edge comes first, so the strip's two triangles share the diagonal from the top right
    // to the bottom left corner.
    float v[28] = {};
    WriteAirplayMinimapQuad(v, {10.f, 20.f, 110.f, 220.f});
    const float expected[4][4] = {{110, 220, 1, 1}, {110, 20, 1, 0}, {10, 220, 0, 1}, {10, 20, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i * 7 + 0], expected[i][0]);
        EXPECT_FLOAT_EQ(v[i * 7 + 1], expected[i][1]);
        EXPECT_FLOAT_EQ(v[i * 7 + 2], 0.f);
        // Both texture sets carry the same coordinates.
        EXPECT_FLOAT_EQ(v[i * 7 + 3], expected[i][2]);
        EXPECT_FLOAT_EQ(v[i * 7 + 4], expected[i][3]);
        EXPECT_FLOAT_EQ(v[i * 7 + 5], expected[i][2]);
        EXPECT_FLOAT_EQ(v[i * 7 + 6], expected[i][3]);
    }
}

TEST(AirplayLayout, BackgroundQuadsWithEachMirrorFlag) {
    struct Case {
        bool mirrorU, mirrorV;
        float uRight, vBottom;
    };
    // uRight is the u expected at the right edge and vBottom the v expected at the bottom edge;
    // the opposite edge gets 1 minus it. Mirroring swaps the texture coordinates and leaves the
    // corner positions alone.
    const Case cases[] = {{false, false, 1, 1}, {true, false, 0, 1}, {false, true, 1, 0}, {true, true, 0, 0}};
    for (const Case& c : cases) {
        // The trace reads 0 to 3: 2 is a mirrored u alone, 1 a mirrored v alone.
        SCOPED_TRACE(c.mirrorU * 2 + c.mirrorV);
        // Two quads of six vertices of seven floats, as a triangle list, so each quad repeats two
        // of its corners.
        float v[84] = {};
        WriteAirplayBackgroundQuads(v, {0, 0, 50, 40}, {60, 40, 100, 80}, c.mirrorU, c.mirrorV);
        const AirplayRect quads[2] = {{0, 0, 50, 40}, {60, 40, 100, 80}};
        for (int q = 0; q < 2; ++q) {
            const AirplayRect& r = quads[q];
            // (right, bottom), (right, top), (left, bottom), (left, bottom), (right, top), (left, top)
            const float corners[6][2] = {{r.right, r.bottom}, {r.right, r.top}, {r.left, r.bottom},
                                         {r.left, r.bottom},  {r.right, r.top}, {r.left, r.top}};
            for (int k = 0; k < 6; ++k) {
                const float* p = v + (q * 6 + k) * 7;
                EXPECT_FLOAT_EQ(p[0], corners[k][0]);
                EXPECT_FLOAT_EQ(p[1], corners[k][1]);
                // Exact comparison is enough, since the corners are copied from the rectangle and
                // its opposite edges differ.
                const bool right = corners[k][0] == r.right, bottom = corners[k][1] == r.bottom;
                EXPECT_FLOAT_EQ(p[3], right ? c.uRight : 1 - c.uRight);
                EXPECT_FLOAT_EQ(p[4], bottom ? c.vBottom : 1 - c.vBottom);
                EXPECT_FLOAT_EQ(p[5], p[3]);
                EXPECT_FLOAT_EQ(p[6], p[4]);
            }
        }
    }
}

// The second argument is the player count. Three players take panels 1, 2 and 5, two take 1 and 4,
// and for a count of one the number is the index plus one. The wrong way call and the hiding of a
// finished player's panel use the same numbers.
TEST(AirplayLayout, PanelNumbers) {
    EXPECT_EQ(AirplayPanelNumber(0, 3), 1);
    EXPECT_EQ(AirplayPanelNumber(1, 3), 2);
    EXPECT_EQ(AirplayPanelNumber(2, 3), 5);
    EXPECT_EQ(AirplayPanelNumber(0, 2), 1);
    EXPECT_EQ(AirplayPanelNumber(1, 2), 4);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(AirplayPanelNumber(i, 1), i + 1);
}

// Rows run from 0 to 11, one below the track location, so row 8 holds the file numbered 09. The %s
// in the format is still unfilled at this point. Indexes on either side of the table give null.
TEST(AirplayLayout, MinimapTableRowsAndTheLocationsOutsideIt) {
    ASSERT_NE(GetAirplayMinimapRow(8), nullptr);
    EXPECT_STREQ(GetAirplayMinimapRow(8)->format, "minimap09_tokyo%s.tga");
    EXPECT_FLOAT_EQ(GetAirplayMinimapRow(8)->scale, 410000.f);
    EXPECT_FLOAT_EQ(GetAirplayMinimapRow(11)->offsetX, 450.f);
    EXPECT_FLOAT_EQ(GetAirplayMinimapRow(11)->offsetZ, -350.f);
    EXPECT_EQ(GetAirplayMinimapRow(-1), nullptr);
    EXPECT_EQ(GetAirplayMinimapRow(12), nullptr);
}

// A recording movie and stand-in cars.
class AirplayFeed : public ::testing::Test {
protected:
    // One recorded call to the movie, its arguments kept as text. A layout change is recorded
    // under the name useState in the same list, so the order between both kinds of call is kept.
    struct Call {
        std::string name;
        std::vector<std::string> args;
    };

    void SetUp() override {
        ResetAirplayHooks();
        ResetAirplayHudHooks();
        CAirplayManager::ResetFeedState();
        CAirplayHud::Get()->Refresh();
        AirplayHooks& h = GetAirplayHooks();
        h.carCount = [this] { return static_cast<int32_t>(Cars.size()); };
        h.car = [this](int32_t i, AirplayCar& out) {
            if (i < 0 || i >= static_cast<int32_t>(Cars.size())) return false;
            out = Cars[i];
            return true;
        };
        h.sessionPlayers = [this] { return Session; };
        h.host = [this] { return Host; };
        h.raceLaps = [] { return 3; };
        h.speedUnit = [this] { return Miles; };
        h.minimapOption = [] { return true; };
        h.trackLocation = [this] { return Location; };
        h.trackName = [] { return std::string("Bahamas"); };
        h.movieLoaded = [this] { return MovieLoaded; };
        h.setUseState = [this](int32_t controller, int32_t value) {
            Calls.push_back({"useState", {std::to_string(controller), std::to_string(value)}});
        };
        h.call = [this](const char* method, const std::vector<swfplayer::as_value>& args) {
            Call c{method, {}};
            // Booleans are told apart from numbers, so a test can require "true" where a plain 1
            // would not do. Numbers are cut to whole ones.
            for (const swfplayer::as_value& a : args)
                c.args.push_back(a.is_bool()     ? (a.to_bool() ? "true" : "false")
                                 : a.is_number() ? std::to_string(static_cast<int>(a.to_number()))
                                                 : std::string(a.to_string()));
            Calls.push_back(c);
        };
        h.setInt = [this](const char* name, int32_t value) { Ints.push_back(std::string(name) + "=" + std::to_string(value)); };
        h.setIntArray = [this](const char* name, const std::vector<int32_t>& values) { IntArrays[name] = values; };
        h.setStringArray = [this](const char* name, const std::vector<std::string>& values) {
            StringArrays[name] = values;
        };
        Manager = std::make_unique<CAirplayManager>();
    }
    void TearDown() override {
        Manager.reset();
        ResetAirplayHooks();
        ResetAirplayHudHooks();
        CAirplayHud::Get()->Refresh();
    }

    // Replaces all cars with n fresh ones in place order, on lap 1. They have no player name, so
    // the feed falls back to "Car 0", "Car 1" and so on.
    void cars(int n) {
        Cars.assign(static_cast<size_t>(n), AirplayCar{});
        for (int i = 0; i < n; ++i) {
            Cars[i].place = i + 1;
            Cars[i].lap = 1;
            Cars[i].defaultName = "Car " + std::to_string(i);
        }
    }
    int count(const char* name) const {
        int n = 0;
        for (const Call& c : Calls) n += c.name == name;
        return n;
    }
    // Loading itself calls the movie with the units and the track name; those calls are dropped so
    // that a test counts only its own. Ints and the arrays are not cleared.
    void load() {
        Manager->LoadRaceResources(0);
        Calls.clear();
    }

    std::unique_ptr<CAirplayManager> Manager;
    std::vector<AirplayCar> Cars;
    std::vector<Call> Calls;
    // Keeps each write in order, so the last variable sent can be checked; the two maps below keep
    // only the latest value for a name.
    std::vector<std::string> Ints;
    std::map<std::string, std::vector<int32_t>> IntArrays;
    std::map<std::string, std::vector<std::string>> StringArrays;
    // 0 stands for no session; the feed then numbers the panels by car index.
    int32_t Session = 0;
    bool Host = false;
    int32_t Miles = 0;
    // Counted from 1, while the minimap index counts from 0.
    int32_t Location = 1;
    bool MovieLoaded = true;
};

TEST_F(AirplayFeed, InitTellsUnitsAndTrackNameAndNamesStartAsStandIns) {
    Miles = 1;
    Manager->LoadRaceResources(0);
    // Guards the two indexed reads below; the units have to come before the track name.
    ASSERT_GE(Calls.size(), 2u);
    EXPECT_EQ(Calls[0].name, "APHUDSetUnits");
    EXPECT_EQ(Calls[0].args, std::vector<std::string>{"true"});
    EXPECT_EQ(Calls[1].name, "APHUDSetTrackname");
    EXPECT_EQ(Calls[1].args, std::vector<std::string>{"Bahamas"});
    EXPECT_TRUE(Manager->IsFlashReady());
    EXPECT_TRUE(Manager->IsMilesPerHour());
    EXPECT_STREQ(Manager->GetNameBuffer(0), "John Doe0");
    EXPECT_STREQ(Manager->GetNameBuffer(5), "John Doe5");
    EXPECT_EQ(Manager->GetMinimapIndex(), 0);
}

TEST_F(AirplayFeed, LocationOutsideTheTableGivesNoMinimap) {
    // A bad location gives exactly -1, not the location less one: 13 does not become 12, and -4
    // does not become -5. Location 12 is the last good one and gives 11.
    for (int32_t location : {0, 13, -4}) {
        Location = location;
        Manager->LoadRaceResources(0);
        EXPECT_EQ(Manager->GetMinimapIndex(), -1) << location;
    }
    Location = 12;
    Manager->LoadRaceResources(0);
    EXPECT_EQ(Manager->GetMinimapIndex(), 11);
}

TEST_F(AirplayFeed, SetLayoutModeCallsOnlyOnAChangeAfterTheMovieWasFound) {
    // Before the movie was ever found: nothing.
    Manager->SetLayoutMode(2);
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(Manager->GetLayoutMode(), 0);
    load();
    Manager->SetLayoutMode(3);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].name, "useState");
    // The first argument is the controller number, the second the mode.
    EXPECT_EQ(Calls[0].args, (std::vector<std::string>{"6", "3"}));
    Manager->SetLayoutMode(3);
    EXPECT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Manager->GetLayoutMode(), 3);
}

TEST_F(AirplayFeed, ReleaseTwiceLeavesLayoutFiveAndEveryTextureSlotEmpty) {
    load();
    Manager->SetLayoutMode(2);
    Calls.clear();
    // Releasing moves the layout from 2 to 5 with one call. The second release finds 5 already set
    // and, as with any repeated mode, makes no call.
    Manager->ReleaseRaceResources();
    EXPECT_EQ(Manager->GetLayoutMode(), 5);
    EXPECT_EQ(count("useState"), 1);
    Manager->ReleaseRaceResources();
    EXPECT_EQ(count("useState"), 1);
    EXPECT_EQ(Manager->CountLoadedTextures(), 0);
    EXPECT_FALSE(Manager->HasMinimapMaterial());
    // Without the movie the layout stays.
    MovieLoaded = false;
    // A new manager is needed because the first one already stands at layout 5; this one starts at
    // 0, so a change would show.
    auto fresh = std::make_unique<CAirplayManager>();
    fresh->ReleaseRaceResources();
    fresh->ReleaseRaceResources();
    EXPECT_EQ(fresh->GetLayoutMode(), 0);
}

TEST_F(AirplayFeed, PanelNumbersForTwoThreeAndSixPlayers) {
    struct Case {
        int session, carsCount;
        std::vector<int32_t> panels;
    };
    // The last case has more cars than players: the fourth car belongs to no player of the session
    // and gets panel 0. Without a session, six cars simply get 1 to 6.
    const Case cases[] = {{2, 2, {1, 4}}, {3, 3, {1, 2, 5}}, {0, 6, {1, 2, 3, 4, 5, 6}}, {3, 4, {1, 2, 5, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        Session = c.session;
        Host = false;
        cars(c.carsCount);
        load();
        // Drops what the previous case left in the shared feed state, so that the single update
        // below counts as a first frame and sends the arrays.
        CAirplayManager::ResetFeedState();
        Manager->UpdateHud();
        EXPECT_EQ(Manager->GetPlayerCameraPositions(), c.panels);
        EXPECT_EQ(IntArrays["player_camera_positions"], c.panels);
    }
}

TEST_F(AirplayFeed, SpeedsInKmhAndMph) {
    struct Case {
        int32_t miles;
        float kmh;
        int32_t sent;
    };
    // The sign is dropped and the fraction cut, not rounded: -37.9 is sent as 37 and 0.4 as 0. In
    // miles, 100 km/h is about 62.1 and is sent as 62.
    const Case cases[] = {{0, -37.9f, 37}, {0, 100.f, 100}, {1, 100.f, 62}, {1, -100.f, 62}, {0, 0.4f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kmh);
        // Set before load, because loading is where the manager passes the unit to the movie.
        Miles = c.miles;
        cars(1);
        Cars[0].speedKmh = c.kmh;
        load();
        Manager->UpdateHud();
        ASSERT_EQ(Manager->GetPlayerSpeeds().size(), 1u);
        EXPECT_EQ(Manager->GetPlayerSpeeds()[0], c.sent);
    }
}

TEST_F(AirplayFeed, NamesFromPlayersOrCutDefaultNames) {
    cars(3);
    // A player's name wins over the default name and is not held to 20 characters: these 33 go
    // through whole. Only default names are shortened, and only above 20.
    Cars[0].playerName = "Stored Player Name Of Some Length";
    Cars[1].defaultName = "Abcdefghij Klmnopqrst Uvwxy"; // 27 characters
    Cars[2].defaultName = "Twenty Characters Ok";       // 20 characters stays
    load();
    Manager->UpdateHud();
    ASSERT_EQ(Manager->GetPlayerNames().size(), 3u);
    EXPECT_STREQ(Manager->GetPlayerNames()[0], "Stored Player Name Of Some Length");
    EXPECT_STREQ(Manager->GetPlayerNames()[1], "Abcdefghij Klmnopqrs...");
    EXPECT_STREQ(Manager->GetPlayerNames()[2], "Twenty Characters Ok");
    // A 25-character default name: its first 20 and "...".
    Cars[1].defaultName = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    Manager->UpdateHud();
    EXPECT_STREQ(Manager->GetPlayerNames()[1], "ABCDEFGHIJKLMNOPQRST...");
    // Names from other devices longer than the buffer are cut to fit it.
    Cars[0].playerName = std::string(300, 'n');
    Manager->UpdateHud();
    // One byte of the buffer is kept for the terminating zero, so kNameBytes - 1 characters remain
    // of the 300.
    EXPECT_EQ(std::string(Manager->GetPlayerNames()[0]), std::string(CAirplayManager::kNameBytes - 1, 'n'));
}

TEST_F(AirplayFeed, FullUpdateOnAChangeAndTheFrameAfterMiniEveryFifthFrame) {
    cars(2);
    load();
    // The first frame: the places and laps differ from the empty start (outside a session the
    // player count reads 0, which is the one net player it starts with).
    Manager->UpdateHud();
    EXPECT_EQ(count("APUpdateFull"), 1);
    Manager->UpdateHud(); // the frame after a change
    EXPECT_EQ(count("APUpdateFull"), 2);
    Calls.clear();
    // Nothing changes in these ten frames, so no full update is due and only the frame count
    // decides when a small one is sent.
    for (int frame = 0; frame < 10; ++frame) Manager->UpdateHud();
    EXPECT_EQ(count("APUpdateFull"), 0);
    EXPECT_EQ(count("APUpdateMini"), 2); // frames 5 and 10
    Calls.clear();
    Cars[1].lap = 2; // a lap changes
    Manager->UpdateHud();
    Manager->UpdateHud();
    // The change and the frame after it took the two full updates. This third frame is quiet, but
    // too early for a small update.
    Manager->UpdateHud();
    EXPECT_EQ(count("APUpdateFull"), 2);
    EXPECT_EQ(count("APUpdateMini"), 0);
    // The variables go before the update call, in order.
    EXPECT_EQ(Ints.back(), "total_laps=3");
    EXPECT_EQ(IntArrays["player_current_laps"], (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(StringArrays["player_names"], (std::vector<std::string>{"Car 0", "Car 1"}));
}

TEST_F(AirplayFeed, WrongWayIsToldOnChangesWithThePanelNumber) {
    // With two players the second car's panel is 4, so the call below shows that the panel number
    // is sent and not the car index or the index plus one.
    Session = 2;
    cars(2);
    load();
    Cars[1].wrongWay = true;
    Manager->UpdateHud();
    // The flag is the same as a frame ago, so this update must not tell it again.
    Manager->UpdateHud();
    ASSERT_EQ(count("APHUDWrongWay"), 1);
    for (const Call& c : Calls)
        if (c.name == "APHUDWrongWay") EXPECT_EQ(c.args, (std::vector<std::string>{"4", "true"}));
    // Clearing the flag is a change as well and is told with a second call.
    Cars[1].wrongWay = false;
    Manager->UpdateHud();
    EXPECT_EQ(count("APHUDWrongWay"), 2);
}

// A host whose session has more players than there are cars must not feed the movie yet. The
// update returns before it fills the speeds and before either kind of update call.
TEST_F(AirplayFeed, HostWithMorePlayersThanCarsStopsEarly) {
    Host = true;
    Session = 3;
    cars(2);
    load();
    Manager->UpdateHud();
    EXPECT_TRUE(Manager->GetPlayerSpeeds().empty());
    EXPECT_EQ(count("APUpdateFull") + count("APUpdateMini"), 0);
    // The player count is stored even though the update stopped early.
    EXPECT_EQ(Manager->GetNetPlayersNumber(), 3);
    // A host alone sends nothing either.
    Session = 1;
    cars(4);
    Manager->UpdateHud();
    EXPECT_TRUE(Manager->GetPlayerSpeeds().empty());
    // Enough cars: the feed runs.
    Session = 2;
    Manager->UpdateHud();
    // One entry for each of the four cars, not for each of the two players.
    EXPECT_EQ(Manager->GetPlayerSpeeds().size(), 4u);
}

// The manager never finds the movie here, so loading, the update, the units and the layout all
// have to stay silent, variables included.
TEST_F(AirplayFeed, NoMovieSendsNothing) {
    MovieLoaded = false;
    cars(2);
    Manager->LoadRaceResources(0);
    Manager->UpdateHud();
    Manager->SetUnits();
    Manager->SetLayoutMode(2);
    EXPECT_TRUE(Calls.empty());
    EXPECT_TRUE(Ints.empty());
}

TEST_F(AirplayFeed, PlacesHeldByTheFinishPresentationWin) {
    cars(2);
    load();
    // A place other than 0 in the finish presentation replaces the car's own. Car 0 is first by
    // its own data but is sent as 2; slot 1 holds 0, so car 1 keeps its own 2. Equal places are
    // not sorted out.
    CAirplayHud::Get()->m_places[0] = 2;
    Manager->UpdateHud();
    EXPECT_EQ(Manager->GetPlayerPlaces(), (std::vector<int32_t>{2, 2}));
}

// The finish presentation over stand-in scenes, cars and a recording movie.
class AirplayFinish : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAirplayHudHooks();
        // The defaults describe the case in which the presentation is active: an external screen,
        // a network session, this device as host and session mode 1. A test replaces single hooks
        // to leave that case.
        AirplayHudHooks& d = GetAirplayHudHooks();
        d.externalAttached = [] { return true; };
        d.networkActive = [] { return true; };
        d.host = [] { return true; };
        d.sessionMode = [] { return 1; };
        d.sessionPlayers = [this] { return Players; };
        d.allPlayers = [this] { return Players; };
        // A slot with no entry in Places reads as place 0, which means no place.
        d.playerPlace = [this](int32_t j) { return j < static_cast<int32_t>(Places.size()) ? Places[j] : 0; };
        d.playerFinished = [this](int32_t i) { return i < static_cast<int32_t>(Finished.size()) && Finished[i]; };
        d.raceCarCount = [this] { return Players; };
        d.inRaceState = [] { return true; };
        d.scenesLoaded = [] { return true; };
        // The anchor keeps the camera's position but 10000 higher: y = 2 gives the 10002 that the
        // tests expect.
        d.activeCamera = [](float p[3]) {
            p[0] = 1.f, p[1] = 2.f, p[2] = 3.f;
            return true;
        };
        d.activeCameraIndex = [this] { return Panel; };
        // The cars are bare addresses into CarSlots, used only to tell one car from another.
        // Panels above 5 have no car.
        d.panelCar = [this]() -> void* { return Panel < 6 ? &CarSlots[Panel] : nullptr; };
        d.showScene = [this](int32_t scene, const float*, const float*) { Shown.push_back(scene); };
        d.hideScene = [this](int32_t scene) { Hidden.push_back(scene); };
        d.playClip = [this](int32_t scene, const char* clip, bool) {
            Clips.push_back(std::to_string(scene) + ":" + clip);
        };
        d.followOutro = [this] { ++Outros; };
        d.hideCar = [this](void* car, bool withParts) {
            HiddenCars.push_back(car);
            HiddenWithParts.push_back(withParts);
        };
        d.showCar = [this](void* car, const float* anchor, const float*) {
            ShownCars.push_back(car);
            // Checked in the hook, so it covers each car shown in the tests of this fixture.
            EXPECT_FLOAT_EQ(anchor[1], 10002.f);
        };
        d.hidePanel = [this](int32_t panel) { HiddenPanels.push_back(panel); };
        Hud = CAirplayHud::Get();
        Hud->Refresh();
    }
    void TearDown() override {
        // The hooks go before Refresh: some tests install lambdas that refer to their own local
        // variables, which no longer exist at this point.
        ResetAirplayHudHooks();
        Hud->Refresh();
    }
    // Empties only the recordings. The presentation keeps its state, so a test can separate what
    // one call did from the calls before it.
    void clearRecords() {
        Shown.clear(), Hidden.clear(), Clips.clear(), HiddenCars.clear(), ShownCars.clear(), HiddenPanels.clear();
        HiddenWithParts.clear();
        Outros = 0;
    }
    // Clips are recorded as scene, colon, name. Matching ":end" counts that clip in any scene, and
    // the colon keeps longer names with the same ending out. The size test comes first because the
    // subtraction would wrap around for a shorter text.
    int clips(const std::string& suffix) const {
        int n = 0;
        for (const std::string& c : Clips) n += c.size() >= suffix.size() && c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0;
        return n;
    }

    CAirplayHud* Hud = nullptr;
    int32_t Players = 2;
    int32_t Panel = 0;
    std::vector<int32_t> Places;
    std::vector<bool> Finished;
    int CarSlots[6] = {};
    std::vector<int32_t> Shown, Hidden, HiddenPanels;
    std::vector<std::string> Clips;
    std::vector<void*> HiddenCars, ShownCars;
    // Runs parallel to HiddenCars: the same index belongs to the same call.
    std::vector<bool> HiddenWithParts;
    int Outros = 0;
};

TEST_F(AirplayFinish, PlayerOneSecondOfTwoHidesPanelFourAndShowsRankSceneSix) {
    EXPECT_FLOAT_EQ(Hud->m_anchor[1], 10002.f);
    Places = {1, 2};
    Finished = {false, true};
    // Update takes over the finished flags and places; ShowFinishedCar then works from what Update
    // stored, so this call has to come first.
    Hud->Update();
    EXPECT_TRUE(Hud->m_bActive);
    EXPECT_EQ(Hud->m_ranks[1], 2);
    EXPECT_EQ(Hud->m_places[1], 2);
    clearRecords();
    // ShowFinishedCar deals with the panel of the active camera only. Index 1 of two players is
    // panel 4, the one to be hidden.
    Panel = 1;
    Hud->ShowFinishedCar();
    EXPECT_TRUE(Hud->m_bShowing);
    EXPECT_EQ(Outros, 1);
    EXPECT_EQ(HiddenPanels, std::vector<int32_t>{4});
    ASSERT_EQ(ShownCars.size(), 1u);
    EXPECT_EQ(ShownCars[0], &CarSlots[1]);
    // All six rank scenes, 5 to 10, are hidden before the right one is shown, so no earlier rank
    // stays on screen.
    EXPECT_EQ(Hidden, (std::vector<int32_t>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Shown, std::vector<int32_t>{6}); // rank 2: 4 + 2
    // Panel 0 has not finished: its race view stays.
    clearRecords();
    Panel = 0;
    Hud->ShowFinishedCar();
    EXPECT_TRUE(ShownCars.empty() && HiddenPanels.empty());
}

TEST_F(AirplayFinish, ThreePlayersHidePanelFiveAndASecondCarHidesTheFirst) {
    Players = 3;
    Places = {3, 2, 1};
    Finished = {false, true, true};
    Hud->Update();
    Panel = 1;
    // Puts car 1 on show, so that the next call has a car to take away. Its records are dropped
    // before that call.
    Hud->ShowFinishedCar();
    clearRecords();
    Panel = 2;
    Hud->ShowFinishedCar();
    // Index 2 of three players is panel 5.
    EXPECT_EQ(HiddenPanels, std::vector<int32_t>{5});
    ASSERT_FALSE(HiddenCars.empty());
    EXPECT_EQ(HiddenCars[0], &CarSlots[1]);
    EXPECT_TRUE(HiddenWithParts[0]) << "the shown car loses its parts too";
    EXPECT_EQ(ShownCars, std::vector<void*>{&CarSlots[2]});
    EXPECT_EQ(Hud->m_shownCar, &CarSlots[2]);
}

TEST_F(AirplayFinish, EndClipOncePerRefreshRankClipsAgainWhileShowing) {
    Places = {1, 2};
    Finished = {false, false};
    Hud->Update();
    // The second update must not start the clips again: both counts stay at one.
    Hud->Update();
    EXPECT_EQ(clips(":end"), 1);
    EXPECT_EQ(clips(":r_1"), 1);
    Finished = {false, true};
    Panel = 1;
    Hud->Update();
    Hud->ShowFinishedCar();
    // The update before ShowFinishedCar had no car on show and replayed nothing. This one has, so
    // the rank clips run a second time while the end clip does not.
    Hud->Update();
    EXPECT_EQ(clips(":end"), 1);
    EXPECT_EQ(clips(":r_6"), 2); // again at the update while a car is on show
    // A restart: clips start again, no panel shows a finished car until one finishes again.
    clearRecords();
    Finished = {false, false};
    // Refresh ends the show and forgets which clips have run, so the next update plays the end
    // clip again.
    Hud->Refresh();
    EXPECT_FALSE(Hud->m_bShowing);
    Hud->Update();
    EXPECT_EQ(clips(":end"), 1);
    Hud->ShowFinishedCar();
    EXPECT_TRUE(ShownCars.empty());
}

TEST_F(AirplayFinish, RankOutsideOneToSixShowsNoRankScene) {
    // Rank 9 would give scene 4 + 9 = 13, beyond the rank scenes 5 to 10. No scene is shown then,
    // but the finished car still is.
    Places = {1, 9};
    Finished = {false, true};
    Hud->Update();
    clearRecords();
    Panel = 1;
    Hud->ShowFinishedCar();
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(ShownCars.size(), 1u);
}

TEST_F(AirplayFinish, InactiveOutsideAHostedLocalRaceWithAnExternalScreen) {
    GetAirplayHudHooks().sessionMode = [] { return 3; }; // online
    Places = {1, 2};
    Finished = {true, true};
    Hud->Update();
    // Both players have finished, yet in session mode 3 no place is taken over.
    EXPECT_EQ(Hud->m_places[0], 0);
    GetAirplayHudHooks().externalAttached = [] { return false; };
    Hud->Update();
    EXPECT_FALSE(Hud->m_bActive);
    clearRecords();
    Hud->ShowFinishedCar();
    // Without the external screen ShowFinishedCar does nothing, even with finished players.
    EXPECT_TRUE(ShownCars.empty() && Shown.empty() && Clips.empty());
}

TEST_F(AirplayFinish, TheRaceEndFinishesSlotZeroOnlyInAHostedLocalSessionWithAScreen) {
    // The first two rows meet all conditions, with session modes 1 and 2. Each of the other four
    // breaks exactly one: the mode, the screen, the network session or the host.
    const struct {
        bool attached, network, host;
        int32_t mode;
        bool finished;
    } rows[] = {
        {true, true, true, 1, true},   {true, true, true, 2, true},   {true, true, true, 3, false},
        {false, true, true, 1, false}, {true, false, true, 2, false}, {true, true, false, 1, false},
    };
    Players = 3;
    for (const auto& row : rows) {
        AirplayHudHooks& d = GetAirplayHudHooks();
        d.externalAttached = [&row] { return row.attached; };
        d.networkActive = [&row] { return row.network; };
        d.host = [&row] { return row.host; };
        d.sessionMode = [&row] { return row.mode; };
        // Differs from the 3 session players on purpose: the rank of 5 shows which of the two
        // counts is used, so the local player comes last of all.
        d.allPlayers = [] { return 5; };
        // Clears the finished flag and the rank of the previous row, which would otherwise carry
        // over.
        Hud->Refresh();
        Hud->FinishLocalPlayer();
        EXPECT_EQ(Hud->m_finished[0], row.finished) << row.attached << row.network << row.host << row.mode;
        EXPECT_EQ(Hud->m_ranks[0], row.finished ? 5 : 0) << "the count of both player lists";
        EXPECT_FALSE(Hud->m_finished[1]);
    }
}

TEST_F(AirplayFinish, ShowAllPutsAPanelsCarOnShowBeforeItFinishes) {
    Places = {2, 1};
    Finished = {false, false};
    Hud->Update();
    clearRecords();
    Panel = 0;
    Hud->ShowFinishedCar();
    EXPECT_TRUE(ShownCars.empty());
    // With this flag a panel's car goes on show without having finished. Its rank scene then
    // follows the place taken by Update: place 2 gives scene 4 + 2 = 6.
    Hud->m_bShowAll = true;
    Hud->ShowFinishedCar();
    EXPECT_EQ(ShownCars, std::vector<void*>{&CarSlots[0]});
    EXPECT_EQ(HiddenPanels, std::vector<int32_t>{1});
    EXPECT_EQ(Shown, std::vector<int32_t>{6}) << "rank 2";
    // The flag lasts only until the next Refresh.
    Hud->Refresh();
    EXPECT_FALSE(Hud->m_bShowAll);
}

TEST(AirplaySharedScreen, PlayerZerosCameraIsTheOneOfItsCar) {
    NetworkManager& network = NetworkManager::GetInstance();
    // The network manager is one object for the whole process, so players left by another test
    // would change the result.
    network.ClearPlayers();
    EXPECT_EQ(SharedScreenCamera(), 0) << "no session player";
    network.AddNetworkPlayer(7, true);
    network.AddNetworkPlayer(8, false);
    ASSERT_EQ(network.GetPlayerCount(), 2);
    const struct {
        int32_t carIndex;
        int32_t camera;
    } rows[] = {{-1, 0}, {0, 0}, {2, 2}, {5, 5}};
    // The camera equals the car index of player 0, and an index of -1, no car, falls back to
    // camera 0.
    for (const auto& row : rows) {
        network.GetPlayer(0)->m_carIndex = row.carIndex;
        // Player 1's car is none of the expected cameras, so taking the wrong player would show in
        // each row.
        network.GetPlayer(1)->m_carIndex = 3;
        EXPECT_EQ(SharedScreenCamera(), row.camera) << row.carIndex;
    }
    network.ClearPlayers();
}

} // namespace
} // namespace airplay_manager_test
