// The race pages in the headless game over the sample content: the HUD movie's characters found,
// the chain from the preview through the tutorial and the countdown into the race, the HUD's
// buttons driving the real player car, the pause button and the in-game menu.
#include "game/core/RaceGameSupport.h"

#include "core/AirplayHud.h"
#include "core/AirplayManager.h"
#include "core/InputKind.h"
#include "core/LaunchedRace.h"
#include "core/StateFactory.h"
#include "menus/FlashDataBase.h"
#include "menus/RaceHudPage.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "swfplayer/character.h"
#include "swfplayer/edit_text_character.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/TrophyManager.h"
#include "menus/TextManager.h"
#include "race/DrivingModel.h"
#include "race/GS_Race.h"
#include "race/RaceStandings.h"
#include "race/RaceCar.h"
#include "track/SceneCamera.h"
#include "track/TrackScene.h"
#include "scene/ICameraSceneNode.h"
#include "menus/RaceFlowPages.h"
#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/CNetworkClock.h"
#include "race/ScriptManager.h"
#include "race/ResultManager.h"
#include "render/GameUtilities.h"
#include "render/TextFormatting.h"
#include "sound/SoundManager.h"
#include "track/AnimationClips.h"
#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "track/SceneCamera.h"
#include "track/SceneObject.h"
#include "track/SceneObjectManager.h"
#include "ZudEmitter.h"
#include "scene/ISceneNode.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace race_pages_game_test {

std::array<unsigned char, 4> readPixel(int x, int y) {
    std::array<unsigned char, 4> rgba{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

class RacePagesGame : public RaceGameTest {
protected:
    void SetUp() override {
        RaceGameTest::SetUp();
        GS_Race::RacePagesEnabled() = true;
        GP_RaceHud::ResetStatics();
        game->GetProfileManager()->SelectSlot(1);
        NoteInputKind(InputKind::Keyboard);
    }
    void TearDown() override {
        GS_Race::RacePagesEnabled() = false;
        NoteInputKind(InputKind::Keyboard);
        RaceGameTest::TearDown();
    }
    // A mouse event of the HUD movie: a touch on one of its characters.
    void Mouse(swfplayer::character* ch, int kind, int touch = 0) {
        NoteInputKind(InputKind::Touch);
        MenuEvent event;
        event.character = ch;
        event.type = kind;
        event.controller = touch;
        race->OnFlashMouseEvent(&event);
    }
    void RunUntil(int state, int frames) {
        for (int f = 0; f < frames && StateId() != state; ++f) Frame();
        ASSERT_EQ(StateId(), state);
    }
    GP_RaceTutorial* Tutorial() { return dynamic_cast<GP_RaceTutorial*>(race->GetPage()); }
    // A race loaded and its preview skipped: the tutorial's state.
    void RunToTutorial() {
        StartRace(1, GS_Race::kStateLoad);
        for (int f = 0; f < 400 && !race->IsLoaded(); ++f) Frame();
        ASSERT_TRUE(race->IsLoaded());
        Frame();
        Mouse(race->Hud().skip, RenderFXEvent::CLICKED);
        RunUntil(40, 80);
    }
    // The preview skipped and the tutorial tapped through, up to the given state of the chain.
    void RunChainUntil(int state) {
        RunToTutorial();
        if (HasFatalFailure()) return;
        for (int f = 0; f < 3; ++f) Frame();
        if (race->m_bSkipShown) Mouse(race->Hud().skip, RenderFXEvent::CLICKED);
        Frame();
        for (int tap = 0; tap < 5 && StateId() == 40; ++tap) {
            Mouse(race->Hud().nitro, RenderFXEvent::RELEASE);
            Frame();
        }
        RunUntil(state, 300);
    }
};

TEST_F(RacePagesGame, ThePreviewTutorialAndCountdownLeadIntoTheRaceDrivenByTheHud) {
    StartRace(1, GS_Race::kStateLoad);
    for (int f = 0; f < 400 && !race->IsLoaded(); ++f) Frame();
    ASSERT_TRUE(race->IsLoaded());
    Frame();
    // Every HUD character the pages use is in the sample movie.
    const RaceHudCharacters& hud = race->Hud();
    for (swfplayer::character* ch : {hud.wheel, hud.stick, hud.brake, hud.brakeIcon, hud.nitro, hud.nitroIcon,
                                     hud.pedalBrake, hud.pedalBrakeRight, hud.nitro2, hud.pedal, hud.info, hud.igm,
                                     hud.skip, hud.continueButton})
        EXPECT_NE(ch, nullptr);
    EXPECT_EQ(race->m_pContinueButton, hud.continueButton);

    // The preview holds the cars until the skip button; the tutorial follows the fade.
    ASSERT_EQ(StateId(), GS_Race::kStateLoad);
    ASSERT_TRUE(race->m_bSkipShown);
    EXPECT_EQ(scene->GetRaceCar(0)->m_raceStatus, GS_Race::kStatusHeld);
    Mouse(race->Hud().skip, RenderFXEvent::CLICKED);
    EXPECT_FALSE(race->m_bSkipShown);
    for (int f = 0; f < 20; ++f) Frame();
    EXPECT_EQ(StateId(), GS_Race::kStateLoad) << "the fade lasts 1000 ms";
    RunUntil(40, 40);

    // A new profile has seen no tutorial: the pages pause the race and taps turn them.
    Profile* profile = GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    ASSERT_FALSE(profile->IsControlTutorialSeen(profile->GetControlType()));
    for (int f = 0; f < 3; ++f) Frame();
    if (race->m_bSkipShown) Mouse(race->Hud().skip, RenderFXEvent::CLICKED);
    Frame();
    EXPECT_TRUE(race->m_bPaused);
    for (int tap = 0; tap < 5 && StateId() == 40; ++tap) {
        Mouse(hud.nitro, RenderFXEvent::RELEASE);
        Frame();
    }
    ASSERT_EQ(StateId(), 41);
    EXPECT_FALSE(race->m_bPaused);
    EXPECT_TRUE(profile->IsControlTutorialSeen(profile->GetControlType()));
    EXPECT_TRUE(profile->IsRaceTypeTutorialSeen(game->m_nRaceType));

    // The countdown: 5 x 1000 ms, then the race with the lap clocks running.
    for (int f = 0; f < 140; ++f) Frame();
    EXPECT_EQ(StateId(), 41);
    RunUntil(GS_Race::kStateRace, 40);
    Frame();
    RaceCar* player = scene->GetRaceCar(0);
    EXPECT_TRUE(player->m_chrono.IsRunning());
    EXPECT_EQ(player->m_raceStatus, GS_Race::kStatusRacing);

    // The HUD's accelerator and nitro reach the car (a key latched in one frame is held from the
    // next).
    Mouse(hud.pedal, RenderFXEvent::PRESS, 1);
    Frame();
    Frame();
    EXPECT_TRUE(game->Test(1, GP_RaceHud::kKeyAccelerate, 0)) << "the accelerate bit is held";
    player->m_nitroReserve = 40.f;
    Mouse(hud.nitro2, RenderFXEvent::PRESS, 2);
    Frame();
    EXPECT_EQ(player->DrivingModel::m_nitroLevel, 0);
    EXPECT_LT(player->m_nitroReserve, 40.f) << "the level drains the gauge";
    Mouse(hud.pedal, RenderFXEvent::RELEASE, 1);
    Frame();
    Frame();
    EXPECT_FALSE(game->Test(1, GP_RaceHud::kKeyAccelerate, 0));

    // The HUD is drawn over the race: on the 64 x 48 screen the tablet movie's accelerator
    // (384, 216, 88 x 96 of 480 x 320) covers the pixel (57, 13) of the GL rows from the bottom.
    auto drawnAtPedal = [&] {
        game->BeginScreen();
        race->Render();
        const std::array<unsigned char, 4> px = readPixel(57, 13);
        game->EndScreen();
        return px;
    };
    const std::array<unsigned char, 4> shown = drawnAtPedal();
    hud.pedal->set_visible(false);
    const std::array<unsigned char, 4> hidden = drawnAtPedal();
    hud.pedal->set_visible(true);
    EXPECT_GT(shown[1], shown[0] + 40) << "the pedal's green";
    EXPECT_GT(shown[1], shown[2] + 40);
    EXPECT_NE(shown, hidden);

    // The HUD's values reach the Flash data base.
    FlashDataBase* flash = FlashDataBase::FindInstance();
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->GetNumber(33), game->m_nLapCount);
    EXPECT_EQ(flash->GetNumber(32), scene->GetRaceCarCount());

    // Trophies won in the race are announced one at a time, each for 3.5 s.
    TrophyManager* trophies = game->GetTrophyManager();
    TextManager* texts = TextManager::GetInstance();
    ASSERT_NE(texts, nullptr);
    ASSERT_STRNE(texts->GetText(TrophyManager::kFirstNameText + 3), texts->GetText(TrophyManager::kFirstNameText + 4));
    trophies->AwardTrophy(3);
    trophies->AwardTrophy(4);
    Frame();
    EXPECT_STREQ(flash->GetString(13), texts->GetText(TrophyManager::kFirstNameText + 3));
    EXPECT_EQ(flash->GetNumber(14), 1);
    for (int f = 0; f < 100; ++f) Frame();
    EXPECT_STREQ(flash->GetString(13), texts->GetText(TrophyManager::kFirstNameText + 3)) << "3300 ms in";
    for (int f = 0; f < 8; ++f) Frame();
    EXPECT_STREQ(flash->GetString(13), texts->GetText(TrophyManager::kFirstNameText + 4));
    for (int f = 0; f < 110; ++f) Frame();
    EXPECT_STREQ(flash->GetString(13), "");
    EXPECT_EQ(flash->GetNumber(14), 0);

    // The pause button opens the in-game menu; its resume button runs the race on.
    Mouse(hud.igm, RenderFXEvent::CLICKED);
    EXPECT_TRUE(race->m_bPaused);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    flash->SetString(0, "custom_controls_btn");
    race->OnFlashEvent("buttonClick", nullptr);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuHudEditor);
    flash->SetString(0, "back_custom_controls_btn");
    race->OnFlashEvent("buttonClick", nullptr);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    flash->SetString(0, "resume_btn");
    race->OnFlashEvent("buttonClick", nullptr);
    EXPECT_FALSE(race->m_bPaused);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
    // Outside the menu a button click does nothing.
    flash->SetString(0, "return_btn");
    race->OnFlashEvent("buttonClick", nullptr);
    EXPECT_EQ(StateId(), GS_Race::kStateRace);
}

// The touch controls show from the preview to the crash views with the race pages, while touch
// is the input (and in the layout editor); the pause button while touch is the input in both
// modes; the race's values from the countdown on, the final ones in the outro; the pause menu
// hides the whole HUD.
TEST(RaceHudShown, ByStateInputAndMenu) {
    using K = InputKind;
    constexpr int32_t none = GS_Race::kMenuNone, menu = GS_Race::kMenuInGame, editor = GS_Race::kMenuHudEditor;
    struct Row {
        int state;
        bool pages;
        InputKind input;
        int32_t menuMode;
        bool hud, controls, pause, live, final;
    };
    const Row rows[] = {
        {38, true, K::Touch, none, true, true, true, false, false},
        {38, true, K::Keyboard, none, true, false, false, false, false},
        {40, true, K::Controller, none, true, false, false, false, false},
        {41, true, K::Touch, none, true, true, true, true, false},
        {42, true, K::Touch, none, true, true, true, true, false},
        {42, true, K::Keyboard, none, true, false, false, true, false},
        {42, true, K::Controller, none, true, false, false, true, false},
        {46, true, K::Touch, none, true, true, true, true, false},
        {42, true, K::Touch, menu, false, false, false, false, false},
        {42, true, K::Keyboard, editor, true, true, false, false, false},
        {47, true, K::Touch, none, true, false, false, false, false},
        {48, true, K::Touch, none, true, false, false, false, true},
        {48, false, K::Keyboard, none, true, false, false, false, true},
        {42, false, K::Touch, none, true, false, true, true, false},
        {42, false, K::Keyboard, none, true, false, false, true, false},
        {53, true, K::Touch, none, true, false, false, false, false},
        {5, true, K::Touch, none, true, false, false, false, false},
    };
    for (const Row& row : rows) {
        const GS_Race::HudShown shown = GS_Race::HudShownIn(row.state, row.pages, row.input, row.menuMode);
        const std::string where = "state " + std::to_string(row.state) + (row.pages ? " with" : " without") +
                                  " the pages, input " + std::to_string(static_cast<int>(row.input)) + ", menu " +
                                  std::to_string(row.menuMode);
        EXPECT_EQ(shown.hud, row.hud) << where;
        EXPECT_EQ(shown.controls, row.controls) << where;
        EXPECT_EQ(shown.pauseButton, row.pause) << where;
        EXPECT_EQ(shown.liveValues, row.live) << where;
        EXPECT_EQ(shown.finalValues, row.final) << where;
    }
}

// The race begins on the input the player used last, except that mouse clicks through the menus of
// a machine without a touch screen start it on the keys (as the car's control does): the touch
// controls and the tutorial's texts follow; any touch after the start shows the controls.
TEST_F(RacePagesGame, ARaceBegunByMouseClicksWithoutATouchScreenShowsNoTouchControls) {
    struct Row {
        bool touchScreen;
        InputKind last;
        InputKind begun;
    };
    const Row rows[] = {{false, InputKind::Touch, InputKind::Keyboard},
                        {true, InputKind::Touch, InputKind::Touch},
                        {false, InputKind::Controller, InputKind::Controller},
                        {false, InputKind::Keyboard, InputKind::Keyboard}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.touchScreen ? "a touch screen" : "no touch screen") + ", input " +
                     std::to_string(static_cast<int>(row.last)));
        SetTouchScreenPresent(row.touchScreen);
        NoteInputKind(row.last);
        StartRace(1, GS_Race::kStateLoad);
        for (int f = 0; f < 400 && !race->IsLoaded(); ++f) Frame();
        ASSERT_TRUE(race->IsLoaded());
        Frame();
        EXPECT_EQ(race->HudInputKind(), row.begun);
        const bool touch = row.begun == InputKind::Touch;
        EXPECT_EQ(race->Hud().pedal->get_visible(), touch);
        EXPECT_EQ(race->Hud().wheel->get_visible(), touch);
        // A click later counts as a touch, screen or not.
        NoteInputKind(InputKind::Touch);
        Frame();
        EXPECT_TRUE(race->Hud().pedal->get_visible());
        NoteInputKind(InputKind::Keyboard);
        Frame();
        EXPECT_FALSE(race->Hud().pedal->get_visible());
    }
    SetTouchScreenPresent(false);
}

// The countdown's figures by its steps, with their voices and clicks.
TEST(RaceCountdownFigures, ThreeTwoOneInTheLastStepsThenGo) {
    const int32_t figures[] = {0, 0, 3, 2, 1, 0};
    for (int32_t step = 0; step <= GS_Race::kCountdownSteps; ++step)
        EXPECT_EQ(GS_Race::CountdownFigure(step), figures[step]) << "step " << step;
    struct Row {
        int32_t figure, voice, click;
    };
    const Row rows[] = {{3, 631, 613}, {2, 632, 613}, {1, 633, 613}, {GS_Race::kCountdownGo, 634, 614}, {0, -1, -1}};
    for (const Row& row : rows) {
        int32_t voice = 0, click = 0;
        GS_Race::CountdownSounds(row.figure, voice, click);
        EXPECT_EQ(voice, row.voice) << row.figure;
        EXPECT_EQ(click, row.click) << row.figure;
    }
}

TEST_F(RacePagesGame, TheRaceEndHidesTheTouchControlsAndThePauseButton) {
    StartRace(1, GS_Race::kStateLoad);
    for (int f = 0; f < 400 && !race->IsLoaded(); ++f) Frame();
    ASSERT_TRUE(race->IsLoaded());
    EXPECT_FALSE(game->m_bRaceLoaded);
    Frame();
    EXPECT_TRUE(game->m_bRaceLoaded) << "the preview raised the race-loaded flag";
    Mouse(race->Hud().skip, RenderFXEvent::CLICKED);
    for (int f = 0; f < 80 && StateId() != 40; ++f) Frame();
    ASSERT_EQ(StateId(), 40);
    for (int f = 0; f < 3; ++f) Frame();
    if (race->m_bSkipShown) Mouse(race->Hud().skip, RenderFXEvent::CLICKED);
    Frame();
    for (int tap = 0; tap < 5 && StateId() == 40; ++tap) {
        Mouse(race->Hud().nitro, RenderFXEvent::RELEASE);
        Frame();
    }
    RunUntil(GS_Race::kStateRace, 300);
    Frame();
    const RaceHudCharacters& hud = race->Hud();
    const std::vector<swfplayer::character*> controls = {hud.wheel,  hud.brake,  hud.nitro, hud.pedalBrake,
                                                         hud.pedalBrakeRight, hud.nitro2, hud.pedal, hud.info};
    for (swfplayer::character* ch : controls) {
        ASSERT_NE(ch, nullptr);
        EXPECT_TRUE(ch->get_visible());
    }
    EXPECT_TRUE(hud.igm->get_visible());
    // The pedal's green on the 64 x 48 screen (see above), then gone once the outro shows.
    auto drawnAtPedal = [&] {
        game->BeginScreen();
        race->Render();
        const std::array<unsigned char, 4> px = readPixel(57, 13);
        game->EndScreen();
        return px;
    };
    const std::array<unsigned char, 4> racing = drawnAtPedal();
    EXPECT_GT(racing[1], racing[0] + 40);

    // The race ends: the outro keeps the HUD movie but shows no controls.
    ASSERT_TRUE(race->CheckRaceEnd(true, true));
    RunUntil(GS_Race::kStateOutro, 10);
    Frame();
    for (swfplayer::character* ch : controls) EXPECT_FALSE(ch->get_visible());
    EXPECT_FALSE(race->Hud().igm->get_visible());
    const std::array<unsigned char, 4> outro = drawnAtPedal();
    EXPECT_NE(outro, racing);
    EXPECT_FALSE(outro[1] > outro[0] + 40 && outro[1] > outro[2] + 40) << "no pedal green in the outro";

    // A new race shows them again, and its preview raises the race-loaded flag again (the
    // tutorial's restart of the track, a race reset, cleared it).
    EXPECT_FALSE(game->m_bRaceLoaded);
    race->RestartRace(false);
    Frame();
    Frame();
    EXPECT_EQ(StateId(), GS_Race::kStateLoad);
    EXPECT_TRUE(game->m_bRaceLoaded);
    EXPECT_TRUE(race->Hud().pedal->get_visible());
    EXPECT_TRUE(race->Hud().igm->get_visible());
    race->ResetRaceState();
    EXPECT_FALSE(game->m_bRaceLoaded);
}

TEST(RaceHudPosition, FlashesInTurnsOf250MsForThreeSeconds) {
    struct Row {
        int32_t left;
        bool shown;
    };
    const Row rows[] = {{0, true},     {-5, true},    {3000, false}, {2751, false}, {2750, true},
                        {2501, true},  {2500, false}, {2000, false}, {1750, true},  {250, true},   {249, true},
                        {1, true},     {500, false},  {251, false}};
    for (const Row& row : rows) EXPECT_EQ(GS_Race::PositionShownAt(row.left), row.shown) << row.left << " ms left";
}

TEST_F(RacePagesGame, TheHudPositionFlashesAfterThePlayersPositionChanged) {
    GS_Race::RacePagesEnabled() = false;
    StartRace(1);
    Frame();
    T_SWFMovie* movie = T_SWFManager::FindInstance()->GetMovie(9);
    ASSERT_NE(movie, nullptr);
    swfplayer::character* position = movie->FindCharacter("hud.hud_playerPosition");
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->get_visible()) << "the race's first position does not flash";
    RaceCar* player = scene->GetRaceCar(0);
    // Positions stay as they are while frozen, so only this change counts.
    race->m_bPositionsFrozen = true;
    const int32_t before = player->m_racePosition;
    player->SetRacePosition(before == 1 ? 2 : 1);
    Frame();
    EXPECT_FALSE(position->get_visible());
    EXPECT_EQ(race->m_positionFlashMs, GS_Race::kPositionFlashMs);
    std::vector<bool> shown;
    for (int f = 0; f < 100; ++f) {
        Frame();
        shown.push_back(position->get_visible());
    }
    // 33 ms frames: the first turn ends after 8 frames, the flash after 91.
    EXPECT_FALSE(shown[5]);
    EXPECT_TRUE(shown[9]);
    EXPECT_FALSE(shown[17]);
    EXPECT_TRUE(shown[99]);
    EXPECT_EQ(race->m_positionFlashMs, 0);
    int turns = 0;
    for (size_t i = 1; i < shown.size(); ++i) turns += shown[i] != shown[i - 1];
    EXPECT_GE(turns, 10) << "it blinks";
    // The race's reset ends a flash.
    player->SetRacePosition(before);
    Frame();
    EXPECT_GT(race->m_positionFlashMs, 0);
    race->ResetRaceState();
    EXPECT_EQ(race->m_positionFlashMs, 0);
}

TEST_F(RacePagesGame, TheCameraCutLooksAtTheScriptsEventPointAndLetsGoAfterIt) {
    game->GetAirplayManager()->SetLayoutMode(1);
    RunChainUntil(GS_Race::kStateRace);
    Frame();
    // The HUD page puts the external screen into the race-alone layout; its 'F' has every panel
    // of the external race HUD show its car.
    EXPECT_EQ(game->GetAirplayManager()->GetLayoutMode(), 5);
    CAirplayHud::Get()->m_bShowAll = false;
    GameRaceHudEnv().RefreshExternalHud();
    EXPECT_TRUE(CAirplayHud::Get()->m_bShowAll);

    SceneCamera* camera = game->GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->m_pNode, nullptr);
    const zorvik::core::vector3df point = scene->GetRaceCar(0)->m_position + zorvik::core::vector3df(3000.f, 400.f, 0.f);
    const float where[3] = {point.X, point.Y, point.Z};
    ScriptManager::FindInstance()->RevealShortcut(nullptr, where, nullptr, nullptr, nullptr);
    RunUntil(45, 3);
    Frame();
    EXPECT_EQ(camera->m_lookAtPoint, point);
    EXPECT_EQ(camera->m_nViewMode, 5);
    const zorvik::core::vector3df target = camera->m_pNode->getTarget();
    EXPECT_NEAR(target.X, point.X, 1.f);
    EXPECT_NEAR(target.Y, point.Y, 1.f);
    EXPECT_NEAR(target.Z, point.Z, 1.f);
    // 2350 ms, then the race again with the camera's own look.
    RunUntil(GS_Race::kStateRace, 80);
    Frame();
    EXPECT_EQ(camera->m_lookAtPoint, zorvik::core::vector3df(0.f, 0.f, 0.f));
    EXPECT_GT((camera->m_pNode->getTarget() - point).getLength(), 100.f);
}

TEST_F(RacePagesGame, TheCountdownPlaysTheStartLightsAndItsStartSoundFollowsTheCar) {
    SoundManager* sound = game->GetSoundManager();
    sound->LoadBank();
    // The start sounds (17 to 28) loaded ahead, so the countdown's one is ready when it plays.
    for (int32_t id = 17; id <= 28; ++id) sound->LoadSound(id);
    RunChainUntil(41);
    Frame();
    // The start grid brings in the race music in place of the loading screen's.
    EXPECT_GE(sound->GetCurrentMusic(), 590);
    EXPECT_LE(sound->GetCurrentMusic(), 601);
    EXPECT_TRUE(sound->IsRandomMusic());
    // The start sound plays at the player's car and moves with it.
    auto* countdown = dynamic_cast<GP_RaceCountdown*>(sGamePages[9]);
    ASSERT_NE(countdown, nullptr);
    ASSERT_GE(countdown->m_startSoundId, 0);
    zud::EmitterHandle handles[4];
    const int32_t playing =
        sound->GetEngine()->GetSoundDataEmitters(sound->GetEntry(countdown->m_startSoundId).soundData, handles, 4);
    ASSERT_GE(playing, 1) << "the start sound plays";
    auto* emitter = static_cast<zud::Emitter*>(handles[0].GetObject());
    ASSERT_NE(emitter, nullptr);
    const std::array<float, 3> before = {emitter->m_position[0], emitter->m_position[1], emitter->m_position[2]};
    RaceCar* player = scene->GetRaceCar(0);
    player->m_position += zorvik::core::vector3df(2000.f, 0.f, 0.f);
    Frame();
    const std::array<float, 3> after = {emitter->m_position[0], emitter->m_position[1], emitter->m_position[2]};
    EXPECT_NE(before, after);
    player->m_position -= zorvik::core::vector3df(2000.f, 0.f, 0.f);

    // The start lights (the track's first object of type 17) play their state-2 clip at the race's
    // start: an animation stopped at its end runs again.
    SceneObject* lights = SceneObjectManager::FindInstance()->GetPrototype(17);
    ASSERT_NE(lights, nullptr);
    ASSERT_GT(lights->GetInstanceCount(), 0) << "the sample track has one";
    ClipAnimator* animator = lights->GetItem(0)->animator;
    ASSERT_NE(animator, nullptr);
    SetAnimationTime(animator, 1000000);
    ASSERT_TRUE(IsAnimationClipFinished(animator));
    RunUntil(GS_Race::kStateRace, 200);
    EXPECT_FALSE(IsAnimationClipFinished(animator));
}

// The tutorial gives every car its start boost; the tutorial's and the countdown's camera
// animations stand on the floor at the end of the player car's line, turned to its last segment.
TEST_F(RacePagesGame, TheTutorialBoostsTheCarsAndTheStartCamerasStandAtTheLineEnd) {
    StartRace(1, GS_Race::kStateLoad);
    for (int f = 0; f < 400 && !race->IsLoaded(); ++f) Frame();
    ASSERT_TRUE(race->IsLoaded());
    Frame();
    Mouse(race->Hud().skip, RenderFXEvent::CLICKED);
    RunUntil(40, 80);
    // The tutorial's first update: every car starts its boost.
    Frame();
    for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
        SCOPED_TRACE(i);
        RaceCar* car = scene->GetRaceCar(i);
        EXPECT_FLOAT_EQ(car->m_speedBoost, 13.888889f);
        EXPECT_GT(car->m_boostMs, 2400) << "2500 ms from the tutorial's start";
        EXPECT_LE(car->m_boostMs, 2500);
        EXPECT_TRUE(car->m_flagWord & DrivingModel::kFlagSpeedBoost);
    }

    SceneObjectManager* objects = SceneObjectManager::FindInstance();
    ASSERT_TRUE(objects->AreCameraAnimationsLoaded());
    // The pages' scenes load while the cars run on the centre route (each page then puts them on
    // their start lines): the animations stand at the end of the route, the lap's end.
    NavLineManager* lines = NavLineManager::FindInstance();
    const int32_t route = NavLineManager::kCentreRoute;
    const int32_t points = lines->GetPointCount(route);
    ASSERT_GE(points, 2);
    zorvik::core::vector3df end = lines->GetPoint(route, points - 1);
    const float heading = GetHeadingAngleXZ(end - lines->GetPoint(route, points - 2), false);
    ASSERT_TRUE(CollisionWorld::GetInstance()->FindFloorAt(end, true));
    auto expectAtLineEnd = [&](int row) {
        SCOPED_TRACE(row);
        zorvik::scene::ISceneNode* node = objects->GetCameraAnimationNode(row);
        ASSERT_NE(node, nullptr);
        EXPECT_LT(node->getPosition().getDistanceFrom(end), 1.f);
        const zorvik::core::quaternion turn = node->getRotation();
        EXPECT_NEAR(turn.Y, std::sin(heading / 2.f), 1e-4f);
        EXPECT_NEAR(turn.W, std::cos(heading / 2.f), 1e-4f);
        EXPECT_NEAR(turn.X, 0.f, 1e-6f);
        EXPECT_NEAR(turn.Z, 0.f, 1e-6f);
    };
    // The pages' camera is the animation's own: it films the start line, not the world's origin.
    auto expectCameraAtTheStart = [&] {
        SceneCamera* camera = scene->GetActiveCamera();
        ASSERT_TRUE(camera && camera->GetCameraNode());
        EXPECT_LT(camera->GetCameraNode()->getAbsolutePosition().getDistanceFrom(end), 3000.f);
    };
    expectAtLineEnd(1);
    Frame();
    expectCameraAtTheStart();
    for (int f = 0; f < 3; ++f) Frame();
    if (race->m_bSkipShown) Mouse(race->Hud().skip, RenderFXEvent::CLICKED);
    Frame();
    for (int tap = 0; tap < 5 && StateId() == 40; ++tap) {
        Mouse(race->Hud().nitro, RenderFXEvent::RELEASE);
        Frame();
    }
    RunUntil(41, 40);
    expectAtLineEnd(2);
    Frame();
    expectCameraAtTheStart();
}

TEST_F(RacePagesGame, TheRaceViewBlendsBackFromThePictureTheCameraShowed) {
    RunChainUntil(GS_Race::kStateRace);
    for (int f = 0; f < 5; ++f) Frame();
    SceneCamera* camera = game->GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->m_pNode, nullptr);
    RaceCar* player = scene->GetRaceCar(0);
    auto heightAboveCar = [&] {
        camera->m_pNode->updateAbsolutePosition();
        return camera->m_pNode->getAbsolutePosition().Y - player->m_position.Y;
    };
    const float chaseHeight = heightAboveCar();
    ASSERT_TRUE(camera->IsBlendFinished());

    // A picture high above the chase view (as a crash view leaves it), captured: the race view
    // starts there and reaches its own place within the blend's 1000 ms.
    camera->m_pNode->setPosition(camera->m_pNode->getAbsolutePosition() + zorvik::core::vector3df(0.f, 3000.f, 0.f));
    GameRaceFlowEnv().CaptureWorkingViewAndBlend(1000, 3);
    EXPECT_FALSE(GameRaceFlowEnv().CameraBlendFinished());
    Frame();
    EXPECT_GT(heightAboveCar(), chaseHeight + 2000.f) << "the blend starts from the captured picture";
    for (int f = 0; f < 15; ++f) Frame();
    const float halfway = heightAboveCar();
    EXPECT_LT(halfway, chaseHeight + 2900.f);
    EXPECT_GT(halfway, chaseHeight + 100.f);
    for (int f = 0; f < 25; ++f) Frame();
    EXPECT_TRUE(GameRaceFlowEnv().CameraBlendFinished());
    EXPECT_NEAR(heightAboveCar(), chaseHeight, 100.f);
}

// The message layer as the pages see it: what they broadcast, by type name.
std::vector<std::string>& broadcastNames() {
    static std::vector<std::string> names;
    return names;
}
class RecordingMessageManager : public CMessageManager {
public:
    void Broadcast(CMessage* message) override {
        broadcastNames().push_back(message->m_name);
        delete message;
    }
};

TEST(RacePageMessages, TheSkipGoesToEveryPeerAndTheTutorialAsksForAClockSync) {
    RaceFlowEnv& env = GameRaceFlowEnv();
    // Without the session's message layer nothing is sent.
    CMessageManager::Destroy();
    broadcastNames().clear();
    env.BroadcastSkipPreview();
    EXPECT_TRUE(broadcastNames().empty());

    CMessageManager::SetFactory([]() -> CMessageManager* { return new RecordingMessageManager; });
    ASSERT_EQ(CMessageManager::Create(), 0);
    env.BroadcastSkipPreview();
    EXPECT_EQ(broadcastNames(), std::vector<std::string>{"MsgSkipTrackPreview"});
    CMessageManager::Destroy();
    CMessageManager::SetFactory(nullptr);

    // A peer that is not the host synchronises again; the host's clock is the reference.
    const bool hadClock = CNetworkClock::FindInstance() != nullptr;
    CNetworkClock* clock = CNetworkClock::GetInstance();
    ASSERT_NE(clock, nullptr);
    clock->SetNetworkGameActive(true);
    ASSERT_TRUE(clock->IsSynced());
    env.RequestClockSync();
    EXPECT_FALSE(clock->IsSynced());
    clock->SetNetworkGameActive(false);
    EXPECT_TRUE(clock->IsSynced());
    if (!hadClock) CNetworkClock::Shutdown();
}

// The race records its type and control scheme in the profile when it starts (the countdown),
// after the tutorial read them: the first race of a scheme and type shows the pages, the next one
// goes from the preview straight to the countdown. A restart from the pause menu records again.
TEST_F(RacePagesGame, TheRaceStartRecordsItsTypeAndSchemeSoOnlyTheFirstRaceShowsTheTutorial) {
    Profile* profile = GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    const int32_t scheme = profile->GetControlType();
    RunToTutorial();
    for (int f = 0; f < 300 && !(Tutorial() && Tutorial()->ShowsPages()); ++f) Frame();
    ASSERT_TRUE(Tutorial() && Tutorial()->ShowsPages()) << "the first race shows the tutorial";
    EXPECT_FALSE(profile->IsControlTutorialSeen(scheme)) << "the preview records nothing";
    EXPECT_FALSE(profile->IsRaceTypeTutorialSeen(game->m_nRaceType));
    for (int tap = 0; tap < 5 && StateId() == 40; ++tap) {
        Mouse(race->Hud().nitro, RenderFXEvent::RELEASE);
        Frame();
    }
    ASSERT_EQ(StateId(), 41);
    EXPECT_TRUE(profile->IsControlTutorialSeen(scheme));
    EXPECT_TRUE(profile->IsRaceTypeTutorialSeen(game->m_nRaceType));

    // The next race: no pages, no pause, the countdown once the camera has flown in.
    RunToTutorial();
    bool paged = false, paused = false;
    for (int f = 0; f < 300 && StateId() == 40; ++f) {
        Frame();
        paged = paged || (Tutorial() && Tutorial()->ShowsPages());
        paused = paused || race->m_bPaused;
    }
    EXPECT_EQ(StateId(), 41);
    EXPECT_FALSE(paged);
    EXPECT_FALSE(paused);
}

TEST_F(RacePagesGame, WithoutTheRacePagesTheHudShowsNoTouchControls) {
    GS_Race::RacePagesEnabled() = false;
    StartRace(1);
    Frame();
    const RaceHudCharacters& hud = race->Hud();
    ASSERT_NE(hud.pedal, nullptr);
    EXPECT_FALSE(hud.pedal->get_visible());
    EXPECT_FALSE(hud.wheel->get_visible());
    EXPECT_EQ(race->GetPage(), nullptr) << "the start script runs the race";
    // Its start records the race type and the control scheme as the countdown page does.
    const Profile* profile = GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->IsControlTutorialSeen(profile->GetControlType()));
    EXPECT_TRUE(profile->IsRaceTypeTutorialSeen(game->m_nRaceType));
}


// The race pages on a 480 x 320 screen, played with the keys through the game's own key handling
// (the race's keys, then the key state's bits) and read back from the drawn frames. The default
// device row shows the tablet movies, so a description's y is 8/9 of the screen's.
class RacePagesOnScreen : public RacePagesGame {
protected:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;
    // The bound pixel spaces of a frame (rows from the top).
    struct Picture {
        std::vector<unsigned char> px;
        std::array<int, 3> at(int x, int y) const {
            const unsigned char* p = &px[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
            return {p[0], p[1], p[2]};
        }
        // Pixels of the description's rectangle (movie coordinates) that pass the test.
        template <typename Test>
        int count(int x, int y, int w, int h, Test test) const {
            int n = 0;
            for (int yy = y * 8 / 9; yy < (y + h) * 8 / 9; ++yy)
                for (int xx = x; xx < x + w; ++xx) n += test(at(xx, yy)) ? 1 : 0;
            return n;
        }
    };
    void SetUp() override {
        m_game.SetScreenSize(kWidth, kHeight);
        RacePagesGame::SetUp();
    }
    // The frame as the application draws it.
    Picture Draw() {
        Picture picture;
        picture.px.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
        game->BeginScreen();
        game->Render();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.px.data());
        game->EndScreen();
        return picture;
    }
    // A key as the launcher and the view's input hand it on: the race's keys take theirs, the
    // others note the keyboard (or controller) and latch their bit of the key state.
    void Key(int code, uint32_t bit, bool down, bool controller = false) {
        if (HandleRaceKey(code, down, controller)) return;
        NoteInputKind(controller ? InputKind::Controller : InputKind::Keyboard);
        if (bit) game->SetKey(down, bit, 0);
    }
    void Press(int code, uint32_t bit, bool controller = false) {
        Key(code, bit, true, controller);
        Frame();
        Key(code, bit, false, controller);
        Frame();
    }
    // A tap of the screen at a point of the description (as the view's touches arrive).
    void Tap(int x, int y) {
        NoteInputKind(InputKind::Touch);
        game->Push(0, x, y * 8 / 9, nullptr);
        Frame();
        game->Push(2, x, y * 8 / 9, nullptr);
        Frame();
    }
    T_SWFMovie* Hud() { return T_SWFManager::FindInstance()->GetMovie(9); }
    std::string TextOf(const char* path) {
        swfplayer::character* ch = Hud() ? Hud()->FindCharacter(path) : nullptr;
        return ch ? ch->to_string() : "(missing)";
    }
    // The lines a text field laid its text out on (its runs' distinct baselines).
    int LinesOf(const char* path) {
        auto* field = dynamic_cast<swfplayer::edit_text_character*>(Hud() ? Hud()->FindCharacter(path) : nullptr);
        if (!field) return -1;
        std::vector<float> baselines;
        for (const swfplayer::glyph_run& run : field->get_runs())
            if (!run.m_glyphs.empty() && std::find(baselines.begin(), baselines.end(), run.m_y_offset) == baselines.end())
                baselines.push_back(run.m_y_offset);
        return static_cast<int>(baselines.size());
    }
    bool Shown(const char* path) {
        swfplayer::character* ch = Hud() ? Hud()->FindCharacter(path) : nullptr;
        return ch && ch->get_visible();
    }
    // Return through the tutorial's pages into the countdown.
    void FinishTutorial() {
        for (int page = 0; page < 8 && StateId() == 40; ++page) Press(13, 0);
        ASSERT_EQ(StateId(), 41);
    }
    static std::string HudTime(int32_t ms) {
        char text[32];
        Game::FormatRaceTime(static_cast<uint32_t>(std::max(0, ms)), text);
        return text;
    }
    // The pixels of the description's rectangle that show the overlay colour laid at alpha over
    // what the other picture shows there.
    // The tablet movies keep their shape on the 480 x 320 screen: 8/9 of a description's size,
    // centred across.
    static constexpr int kTabletLeft = (480 - 1024 * 320 / 768) / 2;
    static int OverlayPixels(const Picture& over, const Picture& under, int x, int y, int w, int h,
                             std::array<int, 3> colour, float alpha) {
        int n = 0;
        for (int yy = y * 8 / 9; yy < (y + h) * 8 / 9; ++yy)
            for (int xx = kTabletLeft + x * 8 / 9; xx < kTabletLeft + (x + w) * 8 / 9; ++xx) {
                const std::array<int, 3> a = over.at(xx, yy), b = under.at(xx, yy);
                bool match = true;
                for (int c = 0; c < 3; ++c)
                    match = match && std::abs(a[c] - (alpha * colour[c] + (1.f - alpha) * b[c])) <= 10.f;
                n += match ? 1 : 0;
            }
        return n;
    }
    // From the load with six racers, the preview skipped with Space, until the tutorial's first
    // page shows (after the camera's fly-in, with no key pressed).
    void RunToTutorialPages() {
        StartRace(5, GS_Race::kStateLoad);
        for (int f = 0; f < 400 && !race->IsLoaded(); ++f) Frame();
        ASSERT_TRUE(race->IsLoaded());
        Frame();
        Press(32, GP_RaceHud::kKeySpace);
        RunUntil(40, 80);
        for (int f = 0; f < 300 && !(Tutorial() && Tutorial()->ShowsPages()); ++f) Frame();
        ASSERT_NE(Tutorial(), nullptr);
        ASSERT_TRUE(Tutorial()->ShowsPages()) << "the tutorial starts once its camera has flown in";
        Frame();
    }
    static bool Yellow(const std::array<int, 3>& c) { return c[0] > 190 && c[1] > 140 && c[2] < 120; }
    static bool Bright(const std::array<int, 3>& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
    static bool Near(const std::array<int, 3>& c, int r, int g, int b) {
        return std::abs(c[0] - r) <= 12 && std::abs(c[1] - g) <= 12 && std::abs(c[2] - b) <= 12;
    }
};

TEST_F(RacePagesOnScreen, TheTouchControlsShowOnlyWhileTouchIsTheInput) {
    RunToTutorialPages();
    const RaceHudCharacters& hud = race->Hud();
    const std::vector<swfplayer::character*> controls = {hud.wheel,  hud.brake,  hud.nitro, hud.pedalBrake,
                                                         hud.pedalBrakeRight, hud.nitro2, hud.pedal, hud.info,
                                                         hud.igm};
    // The race waits paused under the tutorial's page: the picture holds still.
    ASSERT_TRUE(race->m_bPaused);
    // The accelerator (384, 216, 88 x 96) below its caption, in the band of its shading that keeps
    // its own green (a half to four fifths of its height), at alpha 0xc0 over the picture.
    auto pedalOver = [](const Picture& over, const Picture& under) {
        return OverlayPixels(over, under, 388, 276, 80, 14, {0x30, 0xa0, 0x40}, 192.f / 255.f);
    };
    const int pedalPixels = ((388 + 80) * 8 / 9 - 388 * 8 / 9) * (290 * 8 / 9 - 276 * 8 / 9);
    const Picture keys = Draw();
    for (swfplayer::character* ch : controls) EXPECT_FALSE(ch->get_visible());
    // A touch arrives: the controls show; the next key hides them again.
    NoteInputKind(InputKind::Touch);
    Frame();
    const Picture touch = Draw();
    for (swfplayer::character* ch : controls) EXPECT_TRUE(ch->get_visible());
    EXPECT_GT(pedalOver(touch, keys), pedalPixels * 9 / 10) << "the accelerator is drawn over the picture";
    Key(37, GP_RaceHud::kKeyLeft, true);
    Frame();
    Key(37, GP_RaceHud::kKeyLeft, false);
    Frame();
    const Picture keysAgain = Draw();
    for (swfplayer::character* ch : controls) EXPECT_FALSE(ch->get_visible());
    // The cars' glows pulse under the paused race, so the overlay's own pixels are what is compared:
    // none of those the touch frame changed still shows the touch frame's colour.
    int footprint = 0, left = 0;
    for (size_t i = 0; i + 3 < keys.px.size(); i += 4) {
        const auto same = [&](const Picture& a, const Picture& b) {
            return a.px[i] == b.px[i] && a.px[i + 1] == b.px[i + 1] && a.px[i + 2] == b.px[i + 2];
        };
        if (same(touch, keys)) continue;
        ++footprint;
        if (same(keysAgain, touch)) ++left;
    }
    EXPECT_GT(footprint, pedalPixels);
    EXPECT_LT(left, footprint / 20) << "nothing of the overlay is left";

    // Into the race on the keys: no overlay at any frame.
    FinishTutorial();
    RunUntil(GS_Race::kStateRace, 300);
    Key(38, GP_RaceHud::kKeyAccelerate, true);
    for (int f = 0; f < 30; ++f) {
        Frame();
        for (swfplayer::character* ch : controls) ASSERT_FALSE(ch->get_visible()) << "frame " << f;
    }
    // The layout editor (the pause menu's Controls with a finger on a touch screen) shows them to
    // be dragged whatever the input that follows.
    Key(33, 0, true);
    Key(33, 0, false);
    ASSERT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    NoteTouchFromMouse(false);
    NoteInputKind(InputKind::Touch);
    FlashDataBase::FindInstance()->SetString(0, "custom_controls_btn");
    race->OnFlashEvent("buttonClick", nullptr);
    ASSERT_EQ(race->m_menuMode, GS_Race::kMenuHudEditor);
    NoteInputKind(InputKind::Keyboard);
    Frame();
    EXPECT_TRUE(hud.pedal->get_visible());
    FlashDataBase::FindInstance()->SetString(0, "back_custom_controls_btn");
    race->OnFlashEvent("buttonClick", nullptr);
    FlashDataBase::FindInstance()->SetString(0, "resume_btn");
    race->OnFlashEvent("buttonClick", nullptr);
    Frame();
    EXPECT_FALSE(hud.pedal->get_visible());
}

TEST_F(RacePagesOnScreen, TheTutorialNamesTheKeysAndTurnsByAClickReturnOrTheControllersA) {
    RunToTutorialPages();
    TextManager* texts = TextManager::GetInstance();
    const Profile* profile = GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    const std::vector<uint32_t> ids =
        GP_RaceTutorial::PageTextIds(profile->GetControlType(), false, game->m_nRaceType, false);
    ASSERT_EQ(ids.size(), 6u) << "two scheme pages and the race type's";
    // The scheme's two pages name the keyboard's controls; the race type's page is its text.
    auto expectPage = [&](size_t page, const char* what) {
        std::string title = texts->GetText(static_cast<int32_t>(ids[2 * page]));
        std::string body = texts->GetText(static_cast<int32_t>(ids[2 * page + 1]));
        if (page < 2) {
            const ControlPage keys =
                TutorialControlPage(static_cast<int32_t>(page), DriveDevice::Keyboard, profile->GetControlType(), GameTextLookup());
            title = keys.title;
            body = keys.body;
        }
        EXPECT_EQ(TextOf("menu_Tutorial.mc_title.mc_title_text.tf"), title) << what;
        EXPECT_EQ(TextOf("menu_Tutorial.txt_tutorial_Info.txt_label"), body) << what;
    };
    // The first page: the keyboard's controls, drawn in the panel; it says what accelerates.
    EXPECT_TRUE(Shown("menu_Tutorial"));
    expectPage(0, "first page");
    EXPECT_NE(TextOf("menu_Tutorial.txt_tutorial_Info.txt_label").find("Accelerate: Up arrow"), std::string::npos)
        << TextOf("menu_Tutorial.txt_tutorial_Info.txt_label");
    Picture page = Draw();
    // The panel (60, 50, 360 x 170): its title in yellow, its body text bright.
    EXPECT_GT(page.count(70, 58, 340, 28, Yellow), 40) << "the title is drawn";
    EXPECT_GT(page.count(70, 96, 340, 60, Bright), 60) << "the body is drawn";

    // A click anywhere (here at the bottom, outside the panel and every control) turns the page;
    // Return turns the next; the controller's A ends the tutorial.
    Tap(240, 340);
    expectPage(1, "after the click");
    NoteInputKind(InputKind::Keyboard);
    Press(13, 0);
    expectPage(2, "after Return");
    const std::string lastBody = TextOf("menu_Tutorial.txt_tutorial_Info.txt_label");
    Draw();
    Press(38, GP_RaceHud::kKeyAccelerate, true);
    Frame();
    EXPECT_EQ(StateId(), 41);
    EXPECT_FALSE(Shown("menu_Tutorial"));
    EXPECT_FALSE(race->m_bPaused);
    EXPECT_FALSE(game->Test(1, GP_RaceHud::kKeyAccelerate, 0)) << "the A that turned the page drives nothing";
    EXPECT_FALSE(lastBody.empty());
}

TEST_F(RacePagesOnScreen, TheCountdownShowsThreeTwoOneAndGoWithTheirVoices) {
    SoundManager* sound = game->GetSoundManager();
    sound->LoadBank();
    for (int32_t id : {613, 614, 631, 632, 633, 634}) sound->LoadSound(id);
    RunToTutorialPages();
    FinishTutorial();
    // The countdown's box (176, 88, 128 x 100), its figure in 0xffd040.
    auto figureDrawn = [&] {
        return Draw().count(176, 88, 128, 100, [](const std::array<int, 3>& c) { return Near(c, 0xff, 0xd0, 0x40); });
    };
    std::vector<int32_t> seen;
    std::vector<std::string> texts;
    // Whether each figure's voice was heard while the figure showed.
    std::vector<bool> voices;
    for (int f = 0; f < 400 && (StateId() == 41 || race->GetCountdownShown() != 0); ++f) {
        Frame();
        const int32_t figure = race->GetCountdownShown();
        // Read before the frame is drawn: the voices play in real time, and a drawn frame on a busy
        // machine can outlast one.
        bool voicePlays = false;
        if (figure != 0) {
            int32_t voice = 0, click = 0;
            GS_Race::CountdownSounds(figure, voice, click);
            voicePlays = sound->IsSoundPlaying(voice, -1);
        }
        const int drawn = figureDrawn();
        if (figure == 0) {
            EXPECT_FALSE(Shown("hud.mc_countdown"));
            EXPECT_LT(drawn, 10) << "frame " << f << " shows no figure";
        } else {
            EXPECT_TRUE(Shown("hud.mc_countdown"));
            EXPECT_GT(drawn, 60) << "frame " << f << " draws its figure " << figure;
        }
        if (figure != 0 && (seen.empty() || seen.back() != figure)) {
            seen.push_back(figure);
            texts.push_back(TextOf("hud.mc_countdown.txt_count"));
            voices.push_back(false);
            // 3, 2 and 1 are the frames of the countdown state; the go, the race's first second.
            EXPECT_EQ(StateId(), figure == GS_Race::kCountdownGo ? GS_Race::kStateRace : 41) << figure;
        }
        if (voicePlays) voices.back() = true;
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 2, 1, GS_Race::kCountdownGo}));
    EXPECT_EQ(texts, (std::vector<std::string>{"3", "2", "1", TextManager::GetInstance()->GetText(GS_Race::kCountdownGoText)}));
    EXPECT_EQ(voices, (std::vector<bool>{true, true, true, true})) << "each figure's voice plays";
    EXPECT_EQ(StateId(), GS_Race::kStateRace);
    EXPECT_FALSE(Shown("hud.mc_countdown")) << "the go shows for the race's first second only";
}

// At a few frames a second the countdown lasts long enough to be taken for the race: Page Up held
// there over several long frames opens the pause menu once and leaves it open; the countdown holds
// under it, and the next press runs it on into the race.
TEST_F(RacePagesOnScreen, PageUpHeldOverSlowFramesOfTheCountdownLeavesThePauseMenuOpen) {
    RunToTutorialPages();
    FinishTutorial();
    ASSERT_EQ(StateId(), GS_Race::kStateCountdown);
    T_SWFMovie* menu = T_SWFManager::FindInstance()->GetMovie(12);
    ASSERT_NE(menu, nullptr);
    Key(33, 0, true);
    for (int f = 0; f < 3; ++f) Frame(300);
    Key(33, 0, false);
    for (int f = 0; f < 30; ++f) Frame(300);
    EXPECT_EQ(StateId(), GS_Race::kStateCountdown) << "the countdown holds under the menu";
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    EXPECT_TRUE(race->m_bPaused);
    EXPECT_TRUE(menu->FindCharacter("igm_panel")->get_visible());
    Key(33, 0, true);
    Frame(300);
    Key(33, 0, false);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
    EXPECT_FALSE(race->m_bPaused);
    RunUntil(GS_Race::kStateRace, 300);
}

TEST_F(RacePagesOnScreen, PageUpShowsThePauseMenuAloneAndTheHudAgreesWithTheRace) {
    RunToTutorialPages();
    FinishTutorial();
    RunUntil(GS_Race::kStateRace, 300);
    Key(38, GP_RaceHud::kKeyAccelerate, true);
    RaceCar* player = scene->GetRaceCar(0);
    // Each frame the HUD shows the race's position, lap and time.
    for (int f = 0; f < 90; ++f) {
        Frame();
        ASSERT_EQ(TextOf("hud.hud_playerPosition"), std::to_string(player->m_racePosition)) << "frame " << f;
        ASSERT_EQ(TextOf("hud.totalPlayers"), std::to_string(scene->GetRaceCarCount()));
        ASSERT_EQ(TextOf("hud.hud_playerLap"), std::to_string(std::clamp(player->m_lap, 1, game->m_nLapCount)));
        ASSERT_EQ(TextOf("hud.TimerText"), HudTime(player->m_chrono.GetTime())) << "frame " << f;
    }
    EXPECT_GT(player->m_chrono.GetTime(), 2000);
    // The total counts the cars still racing: an opponent knocked out leaves it.
    ASSERT_GE(scene->GetRaceCarCount(), 2);
    RaceCar* opponent = scene->GetRaceCar(1);
    opponent->m_bDone = true;
    Frame();
    EXPECT_EQ(TextOf("hud.totalPlayers"), std::to_string(scene->GetRaceCarCount() - 1));
    opponent->m_bDone = false;
    Frame();
    EXPECT_EQ(TextOf("hud.totalPlayers"), std::to_string(scene->GetRaceCarCount()));

    // A touch player's pause button, or Page Up: the pause menu over the paused race, with nothing
    // of the HUD on it (its brake pedal stood over the return button).
    T_SWFMovie* menu = T_SWFManager::FindInstance()->GetMovie(12);
    ASSERT_NE(menu, nullptr);
    NoteInputKind(InputKind::Touch);
    Frame();
    ASSERT_TRUE(race->Hud().pedalBrake->get_visible());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the pause button" : "Page Up");
        if (round == 0)
            Mouse(race->Hud().igm, RenderFXEvent::CLICKED);
        else
            Key(33, 0, true);
        ASSERT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
        EXPECT_TRUE(race->m_bPaused);
        Frame();
        EXPECT_TRUE(menu->FindCharacter("igm_panel")->get_visible());
        EXPECT_FALSE(Shown("hud"));
        const Picture paused = Draw();
        // The menu's own 480 x 320 stage: resume (green, under the message lines), restart and
        // return (brown, where the HUD's brake pedal stood).
        EXPECT_TRUE(Near(paused.at(170, 94), 0x30, 0xa0, 0x40)) << "resume";
        EXPECT_TRUE(Near(paused.at(170, 138), 0xc0, 0xa0, 0x30)) << "restart";
        EXPECT_TRUE(Near(paused.at(310, 226), 0x80, 0x60, 0x40)) << "return";
        const int32_t clock = player->m_chrono.GetTime();
        for (int f = 0; f < 20; ++f) Frame();
        EXPECT_EQ(player->m_chrono.GetTime(), clock) << "the race holds";
        // Page Up again (its release first) resumes.
        Key(33, 0, false);
        Key(33, 0, true);
        Key(33, 0, false);
        EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
        EXPECT_FALSE(race->m_bPaused);
        Frame();
        EXPECT_FALSE(menu->FindCharacter("igm_panel")->get_visible());
        EXPECT_TRUE(Shown("hud"));
        NoteInputKind(InputKind::Touch);
    }

    // The finish: the outro shows the final place and time, not the running race's lap.
    NoteInputKind(InputKind::Keyboard);
    ASSERT_TRUE(race->CheckRaceEnd(true, true));
    RunUntil(GS_Race::kStateOutro, 10);
    for (int f = 0; f < 5; ++f) Frame();
    EXPECT_TRUE(Shown("hud.hud_playerPosition"));
    EXPECT_EQ(TextOf("hud.hud_playerPosition"), std::to_string(player->m_racePosition));
    EXPECT_TRUE(Shown("hud.TimerText"));
    EXPECT_EQ(TextOf("hud.TimerText"), HudTime(player->m_chrono.GetTime()));
    EXPECT_FALSE(Shown("hud.hud_playerLap"));
    EXPECT_FALSE(Shown("hud.hud_carSpeed"));
}

// The accelerator held from the countdown on (Up, or a controller's right trigger, which the
// input turns into the same key) drives the car as soon as the race gives it control: at the
// start, when the pause menu lets the race go on, and right after a wreck's reset (the wreck
// page resets the key state as it ends; a player who never let go of Up sat still until pressing
// it again).
class HeldAccelerator : public RacePagesOnScreen {
protected:
    void HoldThroughTheRace(bool controller) {
        RunToTutorialPages();
        FinishTutorial();
        Key(38, GP_RaceHud::kKeyAccelerate, true, controller);
        RunUntil(GS_Race::kStateRace, 300);
        RaceCar* player = scene->GetRaceCar(0);
        // The car picks up speed within a second of race time, the accelerator never let go.
        auto picksUp = [&](const char* when) {
            SCOPED_TRACE(when);
            const float from = player->GetSpeed(false);
            int ms = 0;
            for (; ms <= 1000 && player->GetSpeed(false) < from + 5.f; ms += 33) Frame();
            EXPECT_LE(ms, 1000) << player->GetSpeed(false) << " km/h from " << from;
            EXPECT_TRUE(game->Test(KeyState::Held, GP_RaceHud::kKeyAccelerate));
        };
        picksUp("the start");
        for (int f = 0; f < 30; ++f) Frame();

        Key(33, 0, true);
        ASSERT_TRUE(race->m_bPaused);
        for (int f = 0; f < 20; ++f) Frame();
        Key(33, 0, false);
        Key(33, 0, true);
        Key(33, 0, false);
        ASSERT_FALSE(race->m_bPaused);
        Frame();
        picksUp("the pause menu's resume");

        player->RequestCrash(DrivingModel::kCrashWreck, DrivingModel::kHitWall, nullptr, false);
        RunUntil(43, 10); // the wreck view
        RunUntil(GS_Race::kStateRace, 300);
        // The race frame after the view puts the car back on the road.
        Frame();
        ASSERT_EQ(player->m_crashState, 0);
        picksUp("the wreck's reset");

        // Put under the road, the car is lost: its respawn brings it back without a wreck view.
        const zorvik::core::vector3df road = player->m_position;
        player->SetPosition(road - zorvik::core::vector3df(0.f, 2000.f, 0.f));
        int ms = 0;
        for (; ms < 5000 && player->m_position.Y < road.Y - 1000.f; ms += 33) Frame();
        ASSERT_LT(ms, 5000) << "the lost car was not put back";
        ASSERT_EQ(StateId(), GS_Race::kStateRace);
        picksUp("the respawn");
    }
};

TEST_F(HeldAccelerator, UpHeldDrivesOnAtTheStartAfterThePauseMenuAWreckAndARespawn) { HoldThroughTheRace(false); }

TEST_F(HeldAccelerator, AControllersTriggerHeldDrivesOnTheSame) { HoldThroughTheRace(true); }

// The standings' places in a process of their own, read back from the fields' layout.
class RaceStandingsPlaces : public RacePagesOnScreen {};

TEST_F(RaceStandingsPlaces, EveryLanguagesPlaceStaysOnOneLineAtEveryWindowShape) {
    RunToTutorialPages();
    FinishTutorial();
    RunUntil(GS_Race::kStateRace, 300);
    for (int f = 0; f < 60; ++f) Frame();
    scene->GetRaceCar(0)->SetLap(game->m_nLapCount + 1);
    RunUntil(GS_Race::kStateOutro, 30);
    for (int f = 0; f < 200 && StateId() != GS_Race::kStateResults; ++f) {
        Frame();
        StepLaunchedRaceEnd();
    }
    ASSERT_EQ(StateId(), GS_Race::kStateResults);
    for (int f = 0; f < 10; ++f) Frame();

    TextManager* texts = TextManager::GetInstance();
    const int32_t language = texts->GetLanguageIndex();
    const std::string row = "hud.hud_movie_clip_controller.mc_endScreen.mc_standings.row";
    const std::array<std::array<int, 2>, 5> shapes = {{{480, 320}, {1280, 720}, {1920, 1080}, {1024, 768}, {720, 1280}}};
    for (const auto& shape : shapes) {
        // The window takes the new shape and the movies are laid out again for it.
        game->ResizeScreen(shape[0], shape[1]);
        for (int f = 0; f < 10; ++f) Frame();
        // The widest places are the Chinese "第N名" and the English "2nd".
        for (int32_t l = 1; l <= 9; ++l) {
            ASSERT_EQ(texts->SetLanguageIndex(l), 0);
            ShowRaceStandings();
            Frame();
            for (int k = 0; k < 6; ++k) {
                SCOPED_TRACE(std::to_string(shape[0]) + " x " + std::to_string(shape[1]) + ", language " +
                             std::to_string(l) + ", row " + std::to_string(k + 1));
                const std::string at = row + std::to_string(k + 1) + ".place";
                ASSERT_EQ(TextOf(at.c_str()), texts->GetText(0x60023 + k));
                EXPECT_EQ(LinesOf(at.c_str()), 1) << TextOf(at.c_str());
            }
        }
    }
    EXPECT_EQ(texts->SetLanguageIndex(language), 0);
    game->ResizeScreen(kWidth, kHeight);
}

// The results page in a process of its own: a game made after another one in the same process
// draws no 3D scene.
class RaceResultsOnScreen : public RacePagesOnScreen {};

TEST_F(RaceResultsOnScreen, TheResultsPageShowsTheRacesStandingsOverTheLitSceneAndTheMoneyCountsUp) {
    RunToTutorialPages();
    FinishTutorial();
    RunUntil(GS_Race::kStateRace, 300);
    for (int f = 0; f < 60; ++f) Frame();
    // The player's car completes the race's last lap first: the race ends with its time, the
    // others still racing on the lap they were on (the run's log calls them out).
    RaceCar* player = scene->GetRaceCar(0);
    player->SetLap(game->m_nLapCount + 1);
    ASSERT_GE(player->m_finishTimeMs, 0);
    RunUntil(GS_Race::kStateOutro, 30);
    ASSERT_EQ(player->m_racePosition, 1);
    const std::string results = FormatRaceResults(*scene, game->m_nLapCount);
    // As the launcher's run goes on from the outro once its continue button would work.
    for (int f = 0; f < 200 && StateId() != GS_Race::kStateResults; ++f) {
        Frame();
        StepLaunchedRaceEnd();
    }
    ASSERT_EQ(StateId(), GS_Race::kStateResults);
    for (int f = 0; f < 10; ++f) Frame();

    // "1. car 2 00:03.12, 2. car 0 (player) out after 0 laps, ..."
    const std::regex entry(R"((\d)\. car (\d)( \(player\))? (?:(\d\d:\d\d\.\d\d)|out after (\d) laps))");
    std::vector<std::smatch> places;
    for (auto it = std::sregex_iterator(results.begin(), results.end(), entry); it != std::sregex_iterator(); ++it)
        places.push_back(*it);
    ASSERT_EQ(places.size(), 6u) << results;
    EXPECT_TRUE(Shown("hud.hud_movie_clip_controller.mc_endScreen"));
    TextManager* texts = TextManager::GetInstance();
    const std::string row = "hud.hud_movie_clip_controller.mc_endScreen.mc_standings.row";
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(results);
        const std::smatch& m = places[static_cast<size_t>(k)];
        const int car = std::stoi(m[2]);
        std::string name;
        scene->GetRaceCar(car)->GetDisplayName(name);
        const std::string at = row + std::to_string(k + 1);
        EXPECT_EQ(TextOf((at + ".place").c_str()), texts->GetText(0x60023 + k));
        EXPECT_EQ(TextOf((at + ".name").c_str()), name);
        const std::string time = TextOf((at + ".time").c_str());
        if (m[4].matched) {
            EXPECT_EQ(time, m[4].str());
        } else {
            // Never "out": on the track when the player finished, on the lap after those it had done.
            const std::string lap = std::to_string(std::stoi(m[5].str()) + 1) + "/" + std::to_string(game->m_nLapCount);
            EXPECT_TRUE(scene->GetRaceCar(car)->m_bRacingAtEnd);
            EXPECT_NE(time.find(lap), std::string::npos) << time;
            EXPECT_EQ(time.find("out"), std::string::npos) << time;
            EXPECT_EQ(time.find("%d"), std::string::npos) << time;
        }
        EXPECT_EQ(Shown((at + ".mark").c_str()), car == 0) << "the player's row is marked";
    }
    // The player's place of the results is the race's.
    EXPECT_EQ(FlashDataBase::FindInstance()->GetNumber(80), scene->GetRaceCar(0)->m_racePosition);
    EXPECT_EQ(TextOf("hud.hud_movie_clip_controller.mc_endScreen.mc_title.result"),
              texts->GetText(game->m_bRaceSuccess ? 0x90002 : 0x90003));
    EXPECT_FALSE(Shown("hud.hud_playerPosition")) << "the running race's fields are gone";
    // Once the results camera has settled (the continue button works by then).
    for (int f = 0; f < 120 && !race->m_bContinue; ++f) Frame();
    ASSERT_TRUE(race->m_bContinue);
    const Picture page = Draw();
    // The results scene: its evening sky behind the podium, no black screen.
    auto lit = [](const std::array<int, 3>& c) { return c[0] + c[1] + c[2] > 150; };
    EXPECT_GT(page.count(200, 6, 80, 24, lit), 80 * 20) << "the sky above the podium";
    // The standings panel's rows carry their text.
    EXPECT_GT(page.count(4, 96, 184, 150, Bright), 200);

    // The continue button leads to the result screen, whose money lines count up.
    Mouse(race->m_pContinueButton, RenderFXEvent::CLICKED);
    RunUntil(49, 5);
    Frame();
    T_SWFMovie* screen = T_SWFManager::FindInstance()->GetMovie(13);
    ASSERT_NE(screen, nullptr);
    FlashDataBase* flash = FlashDataBase::FindInstance();
    std::string finalTotal;
    texts->FormatMoney(ResultManager::ManageInstance()->GetResult(6), finalTotal, 2);
    std::vector<std::string> shown;
    for (int f = 0; f < 200; ++f) {
        Frame();
        const std::string total = flash->GetString(92);
        if (shown.empty() || shown.back() != total) shown.push_back(total);
    }
    EXPECT_GE(shown.size(), 3u) << "the race total counts up";
    EXPECT_EQ(shown.back(), finalTotal);
    EXPECT_STREQ(screen->FindCharacter("race_total")->to_string(), finalTotal.c_str());
    EXPECT_STREQ(screen->FindCharacter("prize_label")->to_string(), texts->GetTextByName("General", "RESULT_PRIZE"));
    EXPECT_STREQ(screen->FindCharacter("race_total_label")->to_string(),
                 texts->GetTextByName("General", "RESULT_RACE_TOTAL"));

    // Its next button leads a quick race to the summary: the race's track, with the buttons the
    // summary answers (no next event).
    ASSERT_FALSE(game->m_bEventRace);
    ASSERT_TRUE(screen->TapCharacter(screen->FindCharacter("result_next_btn"), 0));
    RunUntil(53, 60);
    Frame();
    T_SWFMovie* summary = T_SWFManager::FindInstance()->GetMovie(17);
    ASSERT_NE(summary, nullptr);
    EXPECT_FALSE(summary->FindCharacter("btn_next_event")->get_visible());
    for (const char* button : {"btn_retry", "btn_to_career_menu", "btn_to_main_menu"})
        EXPECT_TRUE(summary->FindCharacter(button)->get_visible()) << button;
    EXPECT_STRNE(summary->FindCharacter("track_name")->to_string(), "");
}

// A third place: two rivals finish first, then the player. The results page's title is the
// objective met (a podium), not a win; every finished car shows its own time, none is "out", and
// the rest are still racing on their lap.
class RaceResultsProgressAddsUp : public RacePagesOnScreen {};

TEST_F(RaceResultsProgressAddsUp, AThirdPlaceIsAPodiumAndEveryFinishedCarShowsItsTime) {
    RunToTutorialPages();
    FinishTutorial();
    RunUntil(GS_Race::kStateRace, 300);
    ASSERT_GE(scene->GetRaceCarCount(), 4);
    for (int f = 0; f < 30; ++f) Frame();
    for (int car : {1, 2}) {
        scene->GetRaceCar(car)->SetLap(game->m_nLapCount + 1);
        for (int f = 0; f < 10; ++f) Frame();
    }
    ASSERT_EQ(StateId(), GS_Race::kStateRace) << "the race goes on until the player finishes";
    RaceCar* player = scene->GetRaceCar(0);
    player->SetLap(game->m_nLapCount + 1);
    RunUntil(GS_Race::kStateOutro, 30);
    ASSERT_EQ(race->m_finalRank, 3);
    ASSERT_TRUE(game->m_bRaceSuccess) << "a normal race asks for a podium place";
    for (int f = 0; f < 200 && StateId() != GS_Race::kStateResults; ++f) {
        Frame();
        StepLaunchedRaceEnd();
    }
    ASSERT_EQ(StateId(), GS_Race::kStateResults);
    for (int f = 0; f < 10; ++f) Frame();

    TextManager* texts = TextManager::GetInstance();
    const std::string title = TextOf("hud.hud_movie_clip_controller.mc_endScreen.mc_title.result");
    EXPECT_EQ(title, texts->GetTextByName("UNLOCKABLE", "RESULT_PODIUM"));
    EXPECT_NE(title, texts->GetTextByName("UNLOCKABLE", "RESULT_WON"));
    const std::string row = "hud.hud_movie_clip_controller.mc_endScreen.mc_standings.row";
    const std::regex time(R"(\d\d:\d\d\.\d\d)");
    int finished = 0, racing = 0;
    for (int k = 1; k <= scene->GetRaceCarCount() && k <= 6; ++k) {
        const std::string shown = TextOf((row + std::to_string(k) + ".time").c_str());
        EXPECT_EQ(shown.find("out"), std::string::npos) << k << ": " << shown;
        if (std::regex_match(shown, time)) {
            ++finished;
            EXPECT_LE(k, 3) << "the finished cars lead";
        } else {
            ++racing;
            EXPECT_NE(shown.find("1/" + std::to_string(game->m_nLapCount)), std::string::npos) << shown;
        }
    }
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(racing, std::min(scene->GetRaceCarCount(), 6) - 3);
    EXPECT_TRUE(Shown((row + "3.mark").c_str())) << "the player's row, third";
}

} // namespace race_pages_game_test
