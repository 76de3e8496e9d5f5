// The head-up display's five draggable buttons in a headless game, over a generated "hud.swf"
// holding the five button clips and one other clip: capture and reset, drags, the profile's
// saved places.
#include "game/core/SwfGameSupport.h"

#include "core/HudLayout.h"

#include "platform/device/Documents.h"
#include "profile/ProfileManager.h"

#include "swfplayer/character.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace hud_layout_game_test {

using namespace swfgametest;

// Movie pixels: the stage is 480 x 320 (scale 1).
const char* kHudMovie = R"({"movie": "hud", "children": [{"clip": "hud", "w": 480, "h": 320, "children": [
  {"clip": "btn_joystick_steering_wheel", "x": 20, "y": 200, "w": 80, "h": 80, "labels": ["idle", "init"]},
  {"clip": "btn_pedal_brake", "x": 300, "y": 220, "w": 40, "h": 60, "labels": ["idle", "init"]},
  {"clip": "btn_pedal_brake_right", "x": 360, "y": 221, "w": 40, "h": 60, "labels": ["idle", "init"]},
  {"clip": "btn_nitro2", "x": 400, "y": 150, "w": 50, "h": 50, "labels": ["idle", "init"]},
  {"clip": "btn_pedal", "x": 420, "y": 230, "w": 40, "h": 70, "labels": ["idle", "init"]},
  {"clip": "btn_other", "x": 200, "y": 10, "w": 40, "h": 40, "labels": ["idle", "init"]}]}]})";

// A position in movie pixels, with x to the right and y down from the stage's top left corner.
struct Place {
    float x;
    float y;
};
// Indexed by layout record and in the order of the first five clips of kHudMovie, so a clip moved
// in the movie has to be moved here too. btn_other has no entry, because it is no layout button.
const std::array<Place, kHudButtonCount> kMoviePlaces = {{{20, 200}, {300, 220}, {360, 221}, {400, 150}, {420, 230}}};

class HudLayoutTest : public SwfGameTest {
protected:
    // The base set-up comes first because it provides m_game and the manager. The documents path
    // must point at the temporary folder before the slot is selected, so that profile1.sav is
    // looked for and written there and not in the user's own documents.
    void SetUp() override {
        SwfGameTest::SetUp();
        m_savedDocuments = platform::device::documentsPath();
        platform::device::setDocumentsPath(m_documents.path().string());
        m_game->GetProfileManager()->SelectSlot(1);
        ASSERT_NE(GetCurrentProfile(), nullptr);
        ClearHudLayout();
        InstallHudLayoutHooks();
        writeMenu("hud.swf", kHudMovie);
        // The same movie goes under both names, so the expected places hold whichever of the two
        // gets loaded.
        writeMenu("hud_IPAD.swf", kHudMovie);
        useTestFolder();
    }
    void TearDown() override {
        // The layout is cleared while the game still exists, and the documents path is put back
        // before the temporary folder goes away with the fixture.
        ClearHudLayout();
        platform::device::setDocumentsPath(m_savedDocuments);
        SwfGameTest::TearDown();
    }

    // Loads the movie and keeps it for clip and placeOf. A failed ASSERT here leaves this helper,
    // not the calling test.
    void loadHud() {
        enterSet(29);
        m_hud = m_manager->GetMovie(9);
        ASSERT_NE(m_hud, nullptr);
        ASSERT_TRUE(m_hud->IsLoaded());
    }
    // A record names its clip by an index into the path table, so the lookup goes through the
    // record and not straight from the record number to a path. It needs loadHud first.
    swfplayer::character* clip(int record) const {
        return m_hud->FindCharacter(kRaceHudClipPaths[sHudButtonLayout[record].clip]);
    }
    // Where the clip stands, in movie pixels.
    Place placeOf(swfplayer::character* c) const {
        // The translation column of the matrix is in twips, 20 to a pixel: the steering wheel at x
        // 20 stands at 400 twips.
        return {c->get_matrix().m_[0][2] / 20.f, c->get_matrix().m_[1][2] / 20.f};
    }
    // The file's existence is the sign of a save, so a test calls forgetSave just before the step
    // it watches.
    bool saved() const { return std::filesystem::exists(m_documents.file("profile1.sav")); }
    void forgetSave() { std::filesystem::remove(m_documents.file("profile1.sav")); }

    qxtest::TempDir m_documents;
    std::string m_savedDocuments;
    // Null until loadHud, which sets it anew at each call. The fixture never deletes the movie.
    T_SWFMovie* m_hud = nullptr;
};

TEST_F(HudLayoutTest, CaptureThenResetLeavesEveryButtonWhereTheMoviePlacedIt) {
    loadHud();
    for (int i = 0; i < kHudButtonCount; ++i) {
        SCOPED_TRACE(i);
        const HudButtonRecord& r = sHudButtonLayout[i];
        EXPECT_FLOAT_EQ(r.defaultX, kMoviePlaces[i].x);
        EXPECT_FLOAT_EQ(r.defaultY, kMoviePlaces[i].y);
        EXPECT_FLOAT_EQ(r.currentX, kMoviePlaces[i].x);
        EXPECT_FLOAT_EQ(r.currentY, kMoviePlaces[i].y);
        // The player's places, moved away, come back.
        sHudButtonLayout[i].currentX = 5.f + i;
        // Record and clip are both moved away, so the reset has to restore each of them and cannot
        // pass by fixing one.
        m_hud->SetPosition(clip(i), 5 + i, 7);
    }
    forgetSave();
    ResetHudLayout();
    EXPECT_TRUE(saved());
    const Profile* profile = GetCurrentProfile();
    for (int i = 0; i < kHudButtonCount; ++i) {
        SCOPED_TRACE(i);
        const Place at = placeOf(clip(i));
        EXPECT_FLOAT_EQ(at.x, kMoviePlaces[i].x);
        EXPECT_FLOAT_EQ(at.y, kMoviePlaces[i].y);
        EXPECT_FLOAT_EQ(sHudButtonLayout[i].currentX, kMoviePlaces[i].x);
        // The profile holds x and y in turn: record 3 uses entries 6 and 7, which must read 400
        // and 150.
        EXPECT_FLOAT_EQ(profile->m_hudButtonPositions[2 * i], kMoviePlaces[i].x);
        EXPECT_FLOAT_EQ(profile->m_hudButtonPositions[2 * i + 1], kMoviePlaces[i].y);
    }
}

TEST_F(HudLayoutTest, ADragOnTheNitroButtonMovesRecordThreeOnlyAndIsHandled) {
    struct Case {
        int32_t width;
        int32_t height;
    };
    // The cursor is at the screen's middle column, row 12; the size stored either way round. The
    // 480 x 320 movie is shown whole on the 64 x 48 screen: all 64 columns, 42 rows from row 3.
    const Place dragged{32.f * 480.f / 64.f, (12.f - 3.f) * 320.f / 42.f};
    // The cursor at column 32, row 12 works out at movie x 240 and y 9 * 320 / 42, about 68.57.
    // Both ways of storing the size must give this same place.
    for (const Case& c : {Case{64, 48}, Case{48, 64}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const int32_t savedW = sScreenWidth, savedH = sScreenHeight;
        sScreenWidth = c.width;
        sScreenHeight = c.height;
        // A cleared layout and a fresh load make the second case capture the movie's places again,
        // instead of starting from the first case's drag.
        ClearHudLayout();
        loadHud();
        // The event itself is given no position. The cursor is set on controller 1 because the
        // event below names that controller.
        m_hud->GetController(1).cursor.x = 32.f;
        m_hud->GetController(1).cursor.y = 12.f;
        RenderFXEvent event;
        event.character = clip(3);
        // Type 5 is the one that moves a button; the next test sends type 4 and expects no move.
        event.type = 5;
        event.controller = 1;
        DragHudButton(event);
        EXPECT_TRUE(event.handled);
        for (int i = 0; i < kHudButtonCount; ++i) {
            SCOPED_TRACE(i);
            // Record 3 is btn_nitro2. The other four must still match the movie, so a drag that
            // shifts a neighbour fails here.
            const Place want = i == 3 ? dragged : kMoviePlaces[i];
            EXPECT_NEAR(sHudButtonLayout[i].currentX, want.x, 0.01f);
            EXPECT_NEAR(sHudButtonLayout[i].currentY, want.y, 0.01f);
            EXPECT_FLOAT_EQ(sHudButtonLayout[i].defaultX, kMoviePlaces[i].x);
            // The clip's place is kept in whole twips.
            const Place at = placeOf(clip(i));
            EXPECT_NEAR(at.x, want.x, 1.f);
            EXPECT_NEAR(at.y, want.y, 1.f);
        }
        // The screen size is global, so it is put back before the next case and the tear-down use
        // it. Entering set 0 then leaves the display's set, and the next loadHud enters it anew.
        sScreenWidth = savedW;
        sScreenHeight = savedH;
        enterSet(0);
    }
}

// An event on a layout button counts as handled even when it moves nothing.
TEST_F(HudLayoutTest, OtherEventsOnAButtonAreHandledWithoutMovingIt) {
    loadHud();
    RenderFXEvent event;
    event.character = clip(1);
    event.type = 4;
    DragHudButton(event);
    EXPECT_TRUE(event.handled);
    EXPECT_FLOAT_EQ(placeOf(clip(1)).x, kMoviePlaces[1].x);
    EXPECT_FLOAT_EQ(sHudButtonLayout[1].currentX, kMoviePlaces[1].x);
}

TEST_F(HudLayoutTest, AnEventOnAnotherClipChangesNothingAndStaysUnhandled) {
    loadHud();
    // This clip is in the same movie but in no layout record, so a type 5 event on it must neither
    // move anything nor be claimed.
    swfplayer::character* other = m_hud->FindCharacter("hud.btn_other");
    ASSERT_NE(other, nullptr);
    const Place before = placeOf(other);
    RenderFXEvent event;
    event.character = other;
    event.type = 5;
    DragHudButton(event);
    EXPECT_FALSE(event.handled);
    EXPECT_FLOAT_EQ(placeOf(other).x, before.x);
    for (int i = 0; i < kHudButtonCount; ++i) EXPECT_FLOAT_EQ(sHudButtonLayout[i].currentX, kMoviePlaces[i].x);
}

TEST_F(HudLayoutTest, ResetWithoutTheMovieDoesNothingAndSavesNothing) {
    // There is no loadHud in this test, so no movie has been captured. The 77 here and the 12 in
    // the profile, where entry 4 is the x of record 2, are marks that a reset would overwrite.
    sHudButtonLayout[2].currentX = 77.f;
    Profile* profile = GetCurrentProfile();
    profile->m_hudButtonPositions[4] = 12.f;
    forgetSave();
    ResetHudLayout();
    EXPECT_FALSE(saved());
    EXPECT_FLOAT_EQ(sHudButtonLayout[2].currentX, 77.f);
    EXPECT_FLOAT_EQ(profile->m_hudButtonPositions[4], 12.f);
    // And drags without the movie are left alone.
    RenderFXEvent event;
    // The event has no character either, so the call must cope with both the clip and the movie
    // being absent.
    event.type = 5;
    DragHudButton(event);
    EXPECT_FALSE(event.handled);
}

TEST_F(HudLayoutTest, ASavedXOfMinusOneKeepsTheMoviesPlace) {
    Profile* profile = GetCurrentProfile();
    // Read in pairs. Record 0 has x -1, so its y of 50 is ignored too and the movie's 20, 200
    // stays. Record 3 has 0, 0, which is a real place and not a sign of nothing saved.
    const float savedPlaces[2 * kHudButtonCount] = {-1.f, 50.f, 100.f, 90.f, -1.f, -1.f, 0.f, 0.f, 333.f, 111.f};
    std::copy(std::begin(savedPlaces), std::end(savedPlaces), profile->m_hudButtonPositions);
    const std::array<Place, kHudButtonCount> want = {{kMoviePlaces[0], {100, 90}, kMoviePlaces[2], {0, 0}, {333, 111}}};
    // Loading the movie puts the saved places over the captured ones; loading the layout again
    // keeps them.
    loadHud();
    for (bool again : {false, true}) {
        SCOPED_TRACE(again);
        // The second pass must change nothing: the defaults still hold the movie's places, not the
        // saved ones now shown.
        if (again) LoadHudLayout();
        for (int i = 0; i < kHudButtonCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(sHudButtonLayout[i].defaultX, kMoviePlaces[i].x);
            EXPECT_FLOAT_EQ(sHudButtonLayout[i].currentX, want[i].x);
            EXPECT_FLOAT_EQ(sHudButtonLayout[i].currentY, want[i].y);
            EXPECT_FLOAT_EQ(placeOf(clip(i)).x, want[i].x);
            EXPECT_FLOAT_EQ(placeOf(clip(i)).y, want[i].y);
        }
    }
    // Applying a profile reaches the layout through the profile's hook.
    profile->m_hudButtonPositions[0] = 60.f;
    profile->m_hudButtonPositions[1] = 61.f;
    GetProfileHooks().loadHudLayout(*profile);
    // Record 0 was at the movie's 20, 200 because of its -1. It now follows the profile, so a
    // place can be set after the movie has loaded.
    EXPECT_FLOAT_EQ(placeOf(clip(0)).x, 60.f);
    EXPECT_FLOAT_EQ(placeOf(clip(0)).y, 61.f);
}

} // namespace hud_layout_game_test
