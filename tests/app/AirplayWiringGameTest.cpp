// The race's calls into the second screen, in the sample race: the speed unit read again when the
// in-game menu resumes, the race alone while the options are open or applied, the overlay's
// resources released when the outro takes the player's car and when the results are built, the
// results waiting (state 50) while a finished car is on show, slot 0 finished at the race end of a
// hosted local session with an external screen, the debug keys' external layout and "show all",
// the location's name, the presentation's car steps, the race start's split views of a shared
// screen, and on Mesa the plain race's frame with the device minimap and a 2D image drawn
// untransformed after the minimaps.
#include "game/core/RaceGameSupport.h"

#include "core/AirplayHud.h"
#include "app/AirplayFrame.h"
#include "core/AirplayManager.h"
#include "core/FrameDrawing.h"
#include "game/net/SessionTestSupport.h"
#include "menus/RaceFlowPages.h"
#include "menus/T_SWFMovie.h"
#include "net/CNetworkClock.h"
#include "net/NetworkManager.h"
#include "menus/FlashDataBase.h"
#include "menus/OptionsPage.h"
#include "menus/RaceHudPage.h"
#include "menus/TextManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/RaceCar.h"
#include "render/GameSceneManager.h"
#include "race/RaceEndPages.h"
#include "scene/ISceneNode.h"
#include "IDevice.h"
#include "video/C2DRenderer.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/EDriverOptions.h"
#include "video/EShaderParameterTypes.h"
#include "video/IVideoDriver.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace airplay_wiring_game_test {
namespace {

class AirplayWiringGame : public RaceGameTest {
protected:
    void SetUp() override {
        RaceGameTest::SetUp();
        CAirplayHud::Get()->Refresh();
    }
    void TearDown() override {
        // The game's own entries for the next test's game.
        ResetAirplayHooks();
        ResetAirplayHudHooks();
        InstallAirplayGameHooks();
        CAirplayHud::Get()->Refresh();
        RaceGameTest::TearDown();
    }
    // The overview movie stands in: it is there, and its calls and use states are recorded.
    CAirplayManager* RecordMovie() {
        AirplayHooks& h = GetAirplayHooks();
        h.movieLoaded = [] { return true; };
        h.call = [this](const char* method, const std::vector<swfplayer::as_value>& args) {
            std::string line = method;
            for (const swfplayer::as_value& a : args)
                line += " " + std::string(a.is_string() ? a.to_string() : a.to_bool() ? "true" : "false");
            calls.push_back(line);
        };
        h.setUseState = [this](int32_t, int32_t mode) { useStates.push_back(mode); };
        CAirplayManager* airplay = game->GetAirplayManager();
        airplay->InitFlashHud();
        airplay->SetLayoutMode(1);
        initCalls = calls;
        calls.clear();
        useStates.clear();
        return airplay;
    }
    std::vector<std::string> calls, initCalls;
    std::vector<int32_t> useStates;
};

TEST_F(AirplayWiringGame, ResumingReadsTheSpeedUnitAgainAndTheOptionsShowTheRaceAlone) {
    game->GetProfileManager()->SelectSlot(1);
    StartRace(1);
    CAirplayManager* airplay = RecordMovie();
    Profile* profile = GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    const bool mph = airplay->IsMilesPerHour();
    race->OpenInGameMenu();
    profile->m_unitsKmh = mph ? 0 : 1;
    FlashDataBase::ManageInstance()->SetString(0, "resume_btn");
    race->OnFlashEvent("buttonClick", nullptr);
    EXPECT_FALSE(race->m_bPaused);
    EXPECT_EQ(airplay->IsMilesPerHour(), !mph);
    EXPECT_EQ(calls, std::vector<std::string>{std::string("APHUDSetUnits ") + (mph ? "false" : "true")});

    // The options opened from the race, then applied on their page.
    race->OnFlashEvent("Option Menu", nullptr);
    EXPECT_EQ(airplay->GetLayoutMode(), 5);
    EXPECT_EQ(useStates, std::vector<int32_t>{5});
    airplay->SetLayoutMode(1);
    useStates.clear();
    GP_Options options;
    options.ApplyOptions();
    EXPECT_EQ(airplay->GetLayoutMode(), 5);
    EXPECT_EQ(useStates, std::vector<int32_t>{5});
}

TEST_F(AirplayWiringGame, TheDebugKeysSetTheExternalLayoutAndShowEveryCar) {
    StartRace(1);
    CAirplayManager* airplay = RecordMovie();
    GameRaceHudEnv().SetExternalLayout(5);
    EXPECT_EQ(airplay->GetLayoutMode(), 5);
    EXPECT_EQ(useStates, std::vector<int32_t>{5});
    EXPECT_FALSE(CAirplayHud::Get()->m_bShowAll);
    GameRaceHudEnv().RefreshExternalHud();
    EXPECT_TRUE(CAirplayHud::Get()->m_bShowAll);
}

TEST_F(AirplayWiringGame, TheOutroReleasesTheOverlayAndTheResultsWaitWhileACarIsOnShow) {
    StartRace(2);
    CAirplayManager* airplay = game->GetAirplayManager();
    ASSERT_GT(airplay->CountLoadedTextures(), 0) << "the race loaded the overlay images";
    ASSERT_TRUE(airplay->HasMinimapMaterial());
    ASSERT_TRUE(GetAirplayHooks().colladaFactory);
    EXPECT_EQ(GetAirplayHooks().colladaFactory(), GetGameSceneManager()->getColladaFactory())
        << "the game's object factory, which the application gives the scene manager";
    ASSERT_TRUE(race->CheckRaceEnd(true, true));
    Frame();
    ASSERT_EQ(StateId(), GS_Race::kStateOutro);
    EXPECT_EQ(airplay->CountLoadedTextures(), 0);
    EXPECT_FALSE(airplay->HasMinimapMaterial());

    // Loaded again (as a restart would), the results page releases them too, and with a
    // finished car on show on the external screen it hands over to state 50.
    airplay->LoadRaceResources(0);
    ASSERT_GT(airplay->CountLoadedTextures(), 0);
    CAirplayHud::Get()->m_bShowing = true;
    BuildResultsScreen();
    EXPECT_EQ(airplay->CountLoadedTextures(), 0);
    EXPECT_EQ(game->GetStateStack()->GetPendingId(), kStateAfterNetworkResults);
}

TEST_F(AirplayWiringGame, TheRaceEndOfAHostedLocalSessionFinishesSlotZero) {
    StartRace(2);
    GS_Race::GetServices().networkGame = [] { return true; };
    AirplayHudHooks& d = GetAirplayHudHooks();
    d.externalAttached = [] { return true; };
    d.networkActive = [] { return true; };
    d.host = [] { return true; };
    d.sessionMode = [] { return 2; };
    d.allPlayers = [] { return 3; };
    CAirplayHud* hud = CAirplayHud::Get();
    ASSERT_FALSE(hud->m_finished[0]);
    ASSERT_TRUE(race->CheckRaceEnd(true, true));
    EXPECT_TRUE(hud->m_finished[0]);
    EXPECT_EQ(hud->m_ranks[0], 3);
}

TEST_F(AirplayWiringGame, ASinglePlayerRaceEndLeavesThePresentationAlone) {
    StartRace(1);
    ASSERT_TRUE(race->CheckRaceEnd(true, true));
    EXPECT_FALSE(CAirplayHud::Get()->m_finished[0]);
    EXPECT_EQ(CAirplayHud::Get()->m_ranks[0], 0);
}

// The race start of a local session whose shared screen is on this device's external display:
// from the tutorial (state 40) on, the external screen shows every player's view in the players'
// layout; the track preview shows the one race view.
TEST_F(AirplayWiringGame, TheRaceStartOfASharedScreenSessionDrawsEveryPlayersView) {
    GS_Race::RacePagesEnabled() = true;
    StartRace(1, GS_Race::kStateLoad);
    for (int f = 0; f < 400 && !race->IsLoaded(); ++f) Frame();
    ASSERT_TRUE(race->IsLoaded());
    Frame();
    MenuEvent skip;
    skip.character = race->Hud().skip;
    skip.type = RenderFXEvent::CLICKED;
    race->OnFlashMouseEvent(&skip);
    for (int f = 0; f < 80 && StateId() != 40; ++f) Frame();
    ASSERT_EQ(StateId(), 40);

    // A Wi-Fi session of two players with the shared screen agreed.
    auto* session = new sessiontest::TestSession;
    session->Be(0, 0);
    CNetSession::SetInstance(session);
    CNetSession::SetMode(NET_SESSION_MODE_LAN);
    CNetworkClock::GetInstance()->SetNetworkGameActive(true);
    NetworkManager& network = NetworkManager::GetInstance();
    network.AddNetworkPlayer(0, true);
    network.AddNetworkPlayer(1, false);
    ASSERT_EQ(network.GetPlayerCount(), 2);
    network.m_bSecondScreenMode = true;
    CAirplayManager* airplay = game->GetAirplayManager();

    struct Row {
        int32_t id;
        bool split;
    };
    for (const Row row : {Row{38, false}, Row{40, true}, Row{41, true}}) {
        SCOPED_TRACE(row.id);
        game->m_nViewCount = 1;
        g_nRenderViewIndex = -1;
        RunRaceStartFrame(33, row.id, [this](int32_t dt) {
            game->Update(dt);
            return true;
        });
        EXPECT_EQ(game->m_bMultiplayerRace, row.split);
        EXPECT_EQ(game->m_nViewCount, row.split ? 2 : 1);
        EXPECT_EQ(g_nRenderViewIndex, row.split ? 1 : -1) << "the last view drawn";
        if (row.split) EXPECT_EQ(airplay->GetLayoutMode(), 2) << "the two players' layout";
        FrameScene* frameScene = GetFrameDrawHooks().scene ? GetFrameDrawHooks().scene() : nullptr;
        ASSERT_NE(frameScene, nullptr);
        EXPECT_EQ(frameScene->GetActiveCameraIndex(), 0) << "the device screen's view";
    }

    network.m_bSecondScreenMode = false;
    network.ClearPlayers();
    CNetworkClock::GetInstance()->SetNetworkGameActive(false);
    CNetSession::SetMode(0);
    CNetSession::DestroyInstance();
    GS_Race::RacePagesEnabled() = false;
}

// The location text table over the game's text packs: each location's name, country and
// description, in the minimap table's order; the movie gets the loaded track's location name.
TEST_F(AirplayWiringGame, TheOverviewNamesTheTracksLocationInTheGamesLanguage) {
    const struct {
        const char* name;
        const char* country;
    } rows[12] = {{"Bahamas", "Bahamas"},     {"New Orleans", "USA"}, {"Alps", "Switzerland"},  {"Havana", "Cuba"},
                  {"Los Angeles", "USA"},     {"Cape Town", "South Africa"}, {"Iceland", "Iceland"}, {"Moscow", "Russia"},
                  {"Tokyo", "Japan"},         {"Shanghai", "China"},  {"Monaco", "Monaco"},     {"New York", "USA"}};
    TextManager* texts = TextManager::GetInstance();
    ASSERT_NE(texts, nullptr);
    const int32_t language = texts->GetLanguageIndex();
    ASSERT_EQ(texts->SetLanguageIndex(1), 0) << "English";
    for (int32_t location = 1; location <= 12; ++location) {
        const int32_t* ids = GetLocationTexts(location);
        ASSERT_NE(ids, nullptr) << location;
        EXPECT_STREQ(texts->GetText(ids[0]), rows[location - 1].name) << location;
        EXPECT_STREQ(texts->GetText(ids[1]), rows[location - 1].country) << location;
        EXPECT_GT(std::strlen(texts->GetText(ids[2])), 0u) << location;
    }
    EXPECT_EQ(GetLocationTexts(0), nullptr);
    EXPECT_EQ(GetLocationTexts(13), nullptr);

    StartRace(1);
    RecordMovie();
    ASSERT_EQ(initCalls.size(), 2u);
    EXPECT_EQ(initCalls[1], "APHUDSetTrackname Alps") << "the sample track lies in the Alps";
    texts->SetLanguageIndex(2);
    RecordMovie();
    EXPECT_EQ(initCalls[1], "APHUDSetTrackname Alpes") << "French";
    texts->SetLanguageIndex(language);
}

// The game's steps of the presentation on a race car of the sample race: put on show at the anchor
// with its full-detail parts and without its rank badge, and hidden again with or without them.
TEST_F(AirplayWiringGame, ACarPutOnShowStandsAtTheAnchorInFullDetail) {
    StartRace(2);
    RaceCar* car = scene->GetRaceCar(1);
    zorvik::scene::ISceneNode* node = car->GetRootNode();
    ASSERT_NE(node, nullptr);
    zorvik::scene::ISceneNode* body = car->m_pNodes[RaceCar::kFullRes];
    ASSERT_NE(body, nullptr) << "the sample car's full-detail body";
    zorvik::scene::ISceneNode* wheel = car->m_pNodes[RaceCar::kWheelFL];
    zorvik::scene::ISceneNode* rank = car->m_pNodes[RaceCar::kRank];
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(rank, nullptr);
    body->setVisible(false);
    rank->setVisible(true);
    car->m_bEmitParticles = true;
    const AirplayHudHooks& d = GetAirplayHudHooks();
    ASSERT_TRUE(d.showCar && d.hideCar);
    const float anchor[3] = {100.f, 10500.f, -200.f};
    const float unturned[4] = {0.f, 0.f, 0.f, 0.f};
    d.showCar(car, anchor, unturned);
    EXPECT_EQ(car->GetControlMode(), LogicCar::kModeAI);
    EXPECT_FALSE(car->m_bEnabled);
    EXPECT_FALSE(car->m_bEmitParticles);
    EXPECT_EQ(car->m_position, zorvik::core::vector3df(100.f, 10500.f, -200.f));
    EXPECT_EQ(car->m_previousPosition, car->m_position);
    EXPECT_EQ(node->getPosition(), car->m_position);
    const zorvik::core::quaternion r = node->getRotation();
    EXPECT_FLOAT_EQ(r.W, 1.f) << "an all-zero rotation stands the car unturned";
    EXPECT_TRUE(node->isVisible());
    EXPECT_TRUE(body->isVisible());
    EXPECT_TRUE(wheel->isVisible());
    EXPECT_FALSE(rank->isVisible());
    EXPECT_NE(node->getFlags() & zorvik::scene::ESNF_ANIMATION_ENABLED, 0u);

    d.hideCar(car, false);
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(body->isVisible()) << "a car on show in another slot keeps its parts";
    d.hideCar(car, true);
    EXPECT_FALSE(body->isVisible());
    EXPECT_FALSE(wheel->isVisible());
    EXPECT_EQ(node->getFlags() & zorvik::scene::ESNF_ANIMATION_ENABLED, 0u);
}

// The plain race's frame on Mesa, read back: the device minimap in layout 5's corner square (the
// map's backdrop through the round mask and the own car's marker), nothing of it with the profile's
// minimap option off, and the rest of the frame the same either way.
// On a screen of the low-resolution size, where layout 5's square is 105 pixels.
class AirplayWiringGameScreen : public AirplayWiringGame {
protected:
    void SetUp() override {
        m_game.SetScreenSize(480, 320);
        AirplayWiringGame::SetUp();
    }
};

TEST_F(AirplayWiringGameScreen, ThePlainRaceFrameShowsTheDeviceMinimapInItsCorner) {
    game->GetProfileManager()->SelectSlot(1);
    GetCurrentProfile()->m_miniMapOption = 1;
    StartRace(1);
    CAirplayManager* airplay = game->GetAirplayManager();
    ASSERT_TRUE(airplay->IsFlashReady()) << "the overview movie of the race's movie set";
    // The race frames of the frame loop, the plain race: no external screen.
    for (int f = 0; f < 20; ++f)
        RunRaceFrame(33, false, [this](int32_t dt) {
            game->GetStateStack()->Update();
            game->Update(dt);
            return true;
        });
    ASSERT_EQ(airplay->GetLayoutMode(), 5);
    ASSERT_TRUE(airplay->GetMinimapOption());
    const int w = sScreenWidth, h = sScreenHeight;
    ASSERT_LE(w * h, 480 * 320) << "the low-resolution corner square";
    auto draw = [&] {
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        game->Render();
        std::vector<unsigned char> rgba(static_cast<size_t>(w * h * 4));
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    // (0, 47)-(105, 152) from the top left: the phone's corner square, moved inside the screen.
    auto inSquare = [h](int x, int yUp) {
        const int y = h - 1 - yUp;
        return x < 105 && y >= 47 && y < 152;
    };
    auto marker = [](const unsigned char* p) { return p[0] > 230 && p[1] > 190 && p[1] < 245 && p[2] < 60; };
    const std::vector<unsigned char> on = draw();
    airplay->SetUnits();
    GetCurrentProfile()->m_miniMapOption = 0;
    airplay->SetUnits();
    ASSERT_FALSE(airplay->GetMinimapOption());
    const std::vector<unsigned char> off = draw();
    int markerOn = 0, markerOff = 0, changedInside = 0, changedOutside = 0;
    for (int yUp = 0; yUp < h; ++yUp)
        for (int x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(yUp) * w + x) * 4;
            const bool changed = std::abs(on[i] - off[i]) + std::abs(on[i + 1] - off[i + 1]) + std::abs(on[i + 2] - off[i + 2]) > 6;
            if (inSquare(x, yUp)) {
                markerOn += marker(&on[i]);
                markerOff += marker(&off[i]);
                changedInside += changed;
            } else {
                changedOutside += changed;
            }
        }
    EXPECT_GT(markerOn, 20) << "the own car's marker";
    EXPECT_GT(changedInside, 105 * 105 / 2) << "the round map over the race";
    EXPECT_LT(changedInside, 105 * 105) << "the mask keeps the square's corners";
    EXPECT_LT(markerOff, markerOn / 4);
    EXPECT_EQ(changedOutside, 0) << "the minimap stays in its square";
}

// A 2D image of the map drawn after the device minimap is drawn untransformed: the 2D image
// material's texture matrix, left scaled, is back to the identity.
TEST_F(AirplayWiringGameScreen, ATwoDimensionalImageAfterTheMinimapIsDrawnUntransformed) {
    game->GetProfileManager()->SelectSlot(1);
    GetCurrentProfile()->m_miniMapOption = 1;
    StartRace(1);
    RunRaceFrame(33, false, [this](int32_t dt) {
        game->GetStateStack()->Update();
        game->Update(dt);
        return true;
    });
    CAirplayManager* airplay = game->GetAirplayManager();
    zorvik::video::IVideoDriver* driver = game->GetDevice()->getVideoDriver();
    zorvik::video::C2DRenderer* renderer = driver->get2DRenderer();
    zorvik::video::ITexture* map = airplay->GetMinimapTexture();
    ASSERT_TRUE(renderer && map);
    const boost::intrusive_ptr<zorvik::video::CMaterial> image = renderer->getImageMaterial(map, true);
    ASSERT_TRUE(image && image->getRenderer());
    const uint16_t matrix = image->getRenderer()->getParameterIDBySemantic(zorvik::video::ESPT_TEXTURE_MATRIX);
    ASSERT_NE(matrix, 0xffff) << "the image material has a texture matrix";
    const int w = sScreenWidth, h = sScreenHeight;
    const zorvik::core::recti place(200, 60, 328, 188);
    auto drawImage = [&] {
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        driver->setOption(zorvik::video::EDO_BATCHING, false);
        driver->begin2D();
        renderer->draw2DImage(map, place, zorvik::core::recti(0, 0, 128, 128), nullptr, nullptr, true);
        driver->end2D();
        std::vector<unsigned char> rgba(static_cast<size_t>(w * h * 4));
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    auto differing = [&](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int n = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4)
            n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 12;
        return n;
    };
    zorvik::core::matrix4 scaled;
    scaled[0] = scaled[5] = 3.f;
    scaled.setDefinitelyIdentityMatrix(false);

    image->setParameter(matrix, 0, zorvik::core::matrix4());
    const std::vector<unsigned char> plain = drawImage();
    image->setParameter(matrix, 0, scaled);
    const std::vector<unsigned char> leftOver = drawImage();
    ASSERT_GT(differing(plain, leftOver), 500) << "the image follows its material's texture matrix";
    image->setParameter(matrix, 0, scaled);
    airplay->DrawDeviceMinimap();
    EXPECT_EQ(differing(plain, drawImage()), 0);
    image->setParameter(matrix, 0, scaled);
    airplay->SetLayoutMode(1);
    airplay->DrawExternalMinimap();
    EXPECT_EQ(differing(plain, drawImage()), 0);
}

} // namespace
} // namespace airplay_wiring_game_test
