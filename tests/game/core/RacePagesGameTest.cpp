// The race pages in the headless game over the sample content: the HUD movie's characters found,
// the chain from the preview through the tutorial and the countdown into the race, the HUD's
// buttons driving the real player car, the pause button and the in-game menu.
#include "game/core/RaceGameSupport.h"

#include "core/AirplayHud.h"
#include "core/AirplayManager.h"
#include "core/StateFactory.h"
#include "menus/FlashDataBase.h"
#include "menus/RaceHudPage.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "swfplayer/character.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/TrophyManager.h"
#include "menus/TextManager.h"
#include "race/DrivingModel.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "track/TrackScene.h"
#include "menus/RaceFlowPages.h"
#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/CNetworkClock.h"
#include "race/ScriptManager.h"
#include "render/GameUtilities.h"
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

#include <array>
#include <cmath>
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
    }
    void TearDown() override {
        GS_Race::RacePagesEnabled() = false;
        RaceGameTest::TearDown();
    }
    void Mouse(swfplayer::character* ch, int kind, int touch = 0) {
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
    // The preview skipped and the tutorial tapped through, up to the given state of the chain.
    void RunChainUntil(int state) {
        StartRace(1, GS_Race::kStateLoad);
        for (int f = 0; f < 400 && !race->IsLoaded(); ++f) Frame();
        ASSERT_TRUE(race->IsLoaded());
        Frame();
        Mouse(race->Hud().skip, RenderFXEvent::CLICKED);
        RunUntil(40, 80);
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

TEST(RaceHudControls, ShowFromThePreviewToTheCrashViewsWithTheRacePagesOnly) {
    struct Row {
        int state;
        bool pages;
        bool shown;
    };
    const Row rows[] = {{38, true, true},   {40, true, true},   {41, true, true},   {42, true, true},
                        {43, true, true},   {46, true, true},   {47, true, false},  {48, true, false},
                        {53, true, false},  {5, true, false},   {42, false, false}, {48, false, false}};
    for (const Row& row : rows)
        EXPECT_EQ(GS_Race::HudControlsShownIn(row.state, row.pages), row.shown)
            << "state " << row.state << (row.pages ? " with" : " without") << " the pages";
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
    expectAtLineEnd(1);
    for (int f = 0; f < 3; ++f) Frame();
    if (race->m_bSkipShown) Mouse(race->Hud().skip, RenderFXEvent::CLICKED);
    Frame();
    for (int tap = 0; tap < 5 && StateId() == 40; ++tap) {
        Mouse(race->Hud().nitro, RenderFXEvent::RELEASE);
        Frame();
    }
    RunUntil(41, 40);
    expectAtLineEnd(2);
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

TEST_F(RacePagesGame, WithoutTheRacePagesTheHudShowsNoTouchControls) {
    GS_Race::RacePagesEnabled() = false;
    StartRace(1);
    Frame();
    const RaceHudCharacters& hud = race->Hud();
    ASSERT_NE(hud.pedal, nullptr);
    EXPECT_FALSE(hud.pedal->get_visible());
    EXPECT_FALSE(hud.wheel->get_visible());
    EXPECT_EQ(race->GetPage(), nullptr) << "the start script runs the race";
}

} // namespace race_pages_game_test
