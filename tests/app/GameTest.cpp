#include "core/BaseState.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/ItemManagers.h"
#include "core/ScreenLayout.h"
#include "core/MotionInput.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"
#include "app/GameApp.h"
#include "race/DeviceDetailSettings.h"
#include "track/NavLineManager.h"
#include "track/TrackList.h"
#include "platform/device/SystemInfo.h"

#include "support/TestSupport.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "video/CFPSCounter.h"
#include "video/CTextureManager.h"
#include "video/IFramebuffer.h"
#include "video/IVideoDriver.h"
#include "zorvikTask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace game_test {

namespace {

// A state that records what the stack and Game hand it.
class RecordingState : public BaseState {
public:
    explicit RecordingState(const char* name) : m_name(name) {}
    const char* GetName() override { return m_name; }
    void Enter() override { ++entered; }
    void Exit(bool) override {}
    void Update(int dtMs) override { updates.push_back(dtMs); }
    void OnTouch(int phase, int x, int y, int slot) override { touches.push_back({phase, x, y, slot}); }
    void OnKey(int action, int key) override { keys.push_back({action, key}); }

    const char* m_name;
    int entered = 0;
    std::vector<int> updates;
    std::vector<std::vector<int>> touches;
    std::vector<std::vector<int>> keys;
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        m_startDir = std::filesystem::current_path();
        sScreenWidth = 64;
        sScreenHeight = 48;
        sDriverType = 1;
        m_content = qxtest::binaryDir() + "/content";
        SetResourcePath(m_content);
    }
    void TearDown() override {
        // A multiplayer race's update stops the effects; the frame loop would let them run again.
        sEffectsAdvance = true;
        RestoreGameState();
        Game::Destroy();
        zorvik::task::CTaskQueue::instance().reset();
        std::filesystem::current_path(m_startDir);
        SetResourcePath("");
    }

    // With state, when given, in the game-state slot of the start-up state.
    Game* CreateAndInit(BaseState* state = nullptr) {
        Game::Create();
        Game* game = Game::GetInstance();
        if (!game || !game->GetDevice()) return nullptr;
        if (state) {
            BuildStateTables();
            ReplaceInitState(state);
        }
        game->Init();
        return game;
    }

    // Puts state into the game-state slot of state id 1 until the test ends.
    void ReplaceInitState(BaseState* state) {
        const int slot = GetStateInfo(1)->stateObject;
        m_savedSlot = slot;
        m_savedState = sGameStates[slot].state;
        sGameStates[slot].state = state;
    }
    void RestoreGameState() {
        if (m_savedSlot < 0) return;
        // The stack lets go of the recording state before the tables are freed.
        if (StateStack* stack = StateStack::FindInstance()) stack->PopAll();
        sGameStates[m_savedSlot].state = m_savedState;
        m_savedSlot = -1;
    }

    qxtest::RecordingLogger m_logger;
    // Outlives the Game of each test.
    RecordingState m_state{"GS_Init"};
    std::filesystem::path m_startDir;
    std::string m_content;
    int m_savedSlot = -1;
    BaseState* m_savedState = nullptr;
};

std::string readAll(zorvik::io::IReadFile* file) {
    std::string text(static_cast<size_t>(file->getSize()), '\0');
    file->read(text.data(), static_cast<zorvik::u32>(text.size()));
    return text;
}

} // namespace

TEST_F(GameTest, CreatesTheDeviceTheEarlyManagersAndTheStartValues) {
    EXPECT_EQ(Game::GetInstance(), nullptr);
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetDevice(), nullptr);
    ASSERT_NE(game->GetDevice()->getVideoDriver(), nullptr);
    EXPECT_EQ(game->GetSceneManager(), game->GetDevice()->getSceneManager());
    EXPECT_EQ(GetGame(), game);

    ASSERT_NE(game->GetFPSCounter(), nullptr);
    EXPECT_EQ(game->GetFPSCounter()->getFPS(), 60);
    EXPECT_EQ(game->m_nViewCount, 1);
    EXPECT_EQ(game->m_nLapCount, 3);
    EXPECT_EQ(game->m_nGroupALimit, 5);
    EXPECT_EQ(game->m_nGroupBLimit, 1);
    EXPECT_EQ(game->m_nCurrentTrack, -1);
    EXPECT_EQ(game->m_nSelectedEvent, -1);
    EXPECT_EQ(game->m_nPendingDriverReset, -1);
    EXPECT_EQ(game->GetGameTime(), 0);
    for (int index : game->m_carIndices) EXPECT_EQ(index, -1);

    EXPECT_NE(StateStack::FindInstance(), nullptr);
    EXPECT_NE(Accelerometer::FindInstance(), nullptr);
    EXPECT_NE(Gyroscope::FindInstance(), nullptr);
    EXPECT_NE(RayCastManager::FindInstance(), nullptr);
    EXPECT_NE(IOManager::FindInstance(), nullptr);
    EXPECT_NE(NavLineManager::FindInstance(), nullptr);
    EXPECT_EQ(game->GetNavLineManager(), NavLineManager::FindInstance());
    // The item managers come with Init.
    EXPECT_EQ(SponsorMng::FindInstance(), nullptr);
    EXPECT_EQ(TuningManager::FindInstance(), nullptr);
}

TEST_F(GameTest, InitLoadsTheFileIndexAndMountsTheSixTextureArchives) {
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetDevice(), nullptr);
    zorvik::video::CTextureManager* textures = game->GetDevice()->getVideoDriver()->getTextureManager();
    ASSERT_NE(textures, nullptr);
    textures->setFlags(textures->getFlags() | 3u);

    EXPECT_TRUE(game->Init());
    EXPECT_EQ(GetResourcePath(), m_content + "/data/");
    EXPECT_EQ(textures->getFlags() & 3u, 2u);

    zorvik::io::IFileSystem* fs = game->GetDevice()->getFileSystem();
    EXPECT_TRUE(std::filesystem::equivalent(fs->getWorkingDirectory(), m_content + "/data"));
    // A data file reached through the index, and a member of a mounted archive.
    zorvik::io::IReadFile* about = fs->createAndOpenFile("about.txt");
    ASSERT_NE(about, nullptr);
    about->drop();
    // Members are found in mounting order: taking the archives away one by one in that order
    // shows each one's own member in turn.
    for (const char* archive : kTextureArchives) {
        SCOPED_TRACE(archive);
        zorvik::io::IReadFile* member = fs->createAndOpenFile("ARCHIVE.txt");
        ASSERT_NE(member, nullptr);
        const std::string base = std::string(archive).substr(0, std::strlen(archive) - 4);
        EXPECT_EQ(readAll(member).rfind(base + ": texture archive of the sample content", 0), 0u);
        member->drop();
        zorvik::io::IReadFile* zip = fs->createAndOpenFile(archive);
        ASSERT_NE(zip, nullptr);
        const std::string mountedAs = zip->getPathName();
        zip->drop();
        EXPECT_TRUE(fs->removeFileArchive(mountedAs.c_str()));
    }
    EXPECT_EQ(fs->createAndOpenFile("ARCHIVE.txt"), nullptr);

    ASSERT_NE(SponsorMng::FindInstance(), nullptr);
    EXPECT_EQ(SponsorMng::FindInstance()->GetItemCount(), 7);
    EXPECT_EQ(TuningManager::FindInstance()->GetItemCount(), 30);
    EXPECT_EQ(DecalsManager::FindInstance()->GetItemCount(), 24);
    // The start-up state is requested for the next frame.
    EXPECT_EQ(game->GetStateStack()->GetPendingId(), 1);
    EXPECT_EQ(game->GetStateStack()->GetRequestKind(), StateStack::PushFirst);
}

// A game that ends leaves the resource path as it found it: the next game in the process starts
// in the same data folder and opens its movies, also where the device starts in the bundle
// folder (as the launcher's runs set it).
TEST_F(GameTest, EveryGameOfTheProcessStartsInTheSameDataFolder) {
    const struct {
        const char* name;
        std::string bundle;
    } cases[] = {{"no bundle folder", ""}, {"the bundle folder", m_content}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::device::setBundlePath(c.bundle);
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            Game* game = CreateAndInit();
            ASSERT_NE(game, nullptr);
            EXPECT_EQ(GetResourcePath(), m_content + "/data/");
            zorvik::io::IFileSystem* fs = game->GetDevice()->getFileSystem();
            EXPECT_TRUE(std::filesystem::equivalent(fs->getWorkingDirectory(), m_content + "/data"));
            zorvik::io::IReadFile* movie = fs->createAndOpenFile("loading_IPAD.swf");
            EXPECT_NE(movie, nullptr);
            if (movie) movie->drop();
            Game::Destroy();
            EXPECT_EQ(GetResourcePath(), m_content);
        }
    }
    platform::device::setBundlePath("");
}

TEST_F(GameTest, MissingDataFolderIsReportedAndInitStillSucceeds) {
    qxtest::TempDir empty;
    SetResourcePath(empty.path().string());
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetDevice(), nullptr);
    EXPECT_TRUE(game->Init());
    zorvik::io::IFileSystem* fs = game->GetDevice()->getFileSystem();
    EXPECT_EQ(fs->createAndOpenFile("ARCHIVE.txt"), nullptr);
    EXPECT_EQ(SponsorMng::FindInstance()->GetItemCount(), 7);
    EXPECT_EQ(game->GetStateStack()->GetPendingId(), 1);
}

TEST_F(GameTest, CreateReplacesTheGameAndDestroyDeletesEveryManager) {
    Game::Destroy(); // nothing to do
    EXPECT_EQ(Game::GetInstance(), nullptr);

    Game* first = CreateAndInit();
    ASSERT_NE(first, nullptr);
    first->m_nGameTime = 1234;
    Game::Create();
    Game* second = Game::GetInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetGameTime(), 0);
    // The old Game took its item managers with it.
    EXPECT_EQ(SponsorMng::FindInstance(), nullptr);

    second->Init();
    Game::Destroy();
    EXPECT_EQ(Game::GetInstance(), nullptr);
    EXPECT_EQ(IOManager::FindInstance(), nullptr);
    EXPECT_EQ(RayCastManager::FindInstance(), nullptr);
    EXPECT_EQ(NavLineManager::FindInstance(), nullptr);
    EXPECT_EQ(StateStack::FindInstance(), nullptr);
    EXPECT_EQ(Accelerometer::FindInstance(), nullptr);
    EXPECT_EQ(SponsorMng::FindInstance(), nullptr);
    EXPECT_EQ(DecalsManager::FindInstance(), nullptr);
    EXPECT_EQ(TuningManager::FindInstance(), nullptr);
    EXPECT_EQ(Gyroscope::FindInstance(), nullptr);
    EXPECT_TRUE(zorvik::task::CTaskQueue::instance().hasQuit());
    Game::Destroy();
}

TEST_F(GameTest, UpdateAdvancesTheClockAndRunsInputThenTheTopState) {
    RecordingState& state = m_state;
    Game* game = CreateAndInit(&state);
    ASSERT_NE(game, nullptr);
    game->GetStateStack()->Update();
    ASSERT_EQ(game->GetCurrentState(), &state);
    EXPECT_EQ(state.entered, 1);

    game->Push(0, 10, 20, nullptr);
    game->SetKey(true, 1u << 4);
    EXPECT_TRUE(game->Update(16));
    EXPECT_EQ(game->GetGameTime(), 16);
    EXPECT_EQ(GetFrameDeltaTime(), 16);
    ASSERT_EQ(state.touches.size(), 1u);
    EXPECT_EQ(state.touches[0][0], 0);
    EXPECT_EQ(state.touches[0][1], 10);
    EXPECT_EQ(state.touches[0][2], 20);
    ASSERT_EQ(state.keys.size(), 1u);
    EXPECT_EQ(state.keys[0], (std::vector<int>{0, 0}));
    EXPECT_EQ(game->GetHighestKey(KeyState::Held), 4);

    game->m_bMultiplayerRace = true;
    game->SetKey(false, 1u << 4);
    game->Update(20);
    EXPECT_EQ(game->GetGameTime(), 36);
    EXPECT_EQ(GetFrameDeltaTime(), 20);
    EXPECT_TRUE(g_bMultiplayerRace);
    EXPECT_EQ(state.updates, (std::vector<int>{16, 20}));
    ASSERT_EQ(state.keys.size(), 2u);
    EXPECT_EQ(state.keys[1], (std::vector<int>{2, 0}));
    game->m_bMultiplayerRace = false;
    game->Update(0);
    EXPECT_FALSE(g_bMultiplayerRace);
}

TEST_F(GameTest, ChangeStateToTheCurrentIdDoesNothingEvenWhenForced) {
    RecordingState& state = m_state;
    Game* game = CreateAndInit(&state);
    ASSERT_NE(game, nullptr);
    StateStack* stack = game->GetStateStack();
    stack->Update();
    ASSERT_EQ(stack->GetCurrentId(), 1);
    ASSERT_EQ(stack->GetRequestKind(), StateStack::None);

    game->ChangeState(1, true, true);
    EXPECT_EQ(stack->GetRequestKind(), StateStack::None);
    EXPECT_EQ(state.GetFlags() & BaseState::FlagReactivatePage, 0u);

    // Another id of the same state object switches at once.
    game->ChangeState(54, false, true);
    EXPECT_EQ(stack->GetCurrentId(), 54);
    game->ChangeState(2, false, false);
    EXPECT_EQ(stack->GetPendingId(), 2);
    EXPECT_NE(stack->GetRequestKind(), StateStack::None);
}

TEST_F(GameTest, HighDetailFollowsTheFlagOnlyInsideARace) {
    RecordingState& race = m_state;
    race.m_name = "GS_Race";
    Game* game = CreateAndInit(&race);
    ASSERT_NE(game, nullptr);
    g_nMenuDetailLevel = 3;
    g_nRaceDetailLevel = 3;
    // No state yet: the menu level, whatever the flag.
    EXPECT_TRUE(IsHighDetailLevel(false));
    game->GetStateStack()->Update();
    ASSERT_EQ(game->GetCurrentState(), &race);
    EXPECT_TRUE(IsHighDetailLevel(true));
    EXPECT_FALSE(IsHighDetailLevel(false));
    g_nRaceDetailLevel = 2;
    EXPECT_FALSE(IsHighDetailLevel(true));
    race.m_name = "GS_MenuMain";
    EXPECT_TRUE(IsHighDetailLevel(false));
    g_nMenuDetailLevel = 0;
    EXPECT_FALSE(IsHighDetailLevel(true));
    g_nRaceDetailLevel = 0;
}

TEST_F(GameTest, RemoteLaunchSetsTheFlagsLeavesARaceAndPopsBackOutsideTheMenus) {
    RecordingState& state = m_state;
    Game* game = CreateAndInit(&state);
    ASSERT_NE(game, nullptr);
    StateStack* stack = game->GetStateStack();
    stack->Update();
    ASSERT_EQ(game->GetCurrentState(), &state);

    // The main menu keeps its place; a race is left for state 3; any other top pops back to
    // state 11.
    const struct {
        const char* top;
        int kind;
        int pending;
    } cases[] = {{"GS_MenuMain", StateStack::None, -1}, {"GS_Race", StateStack::Replace, 3}, {"GS_Init", StateStack::PopTo, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        state.m_name = c.top;
        g_bRemoteLaunchPending = false;
        g_bRemoteLaunchAlertShown = true;
        game->OnRemoteLaunchRequest(1, "invite");
        EXPECT_TRUE(g_bRemoteLaunchPending);
        EXPECT_FALSE(g_bRemoteLaunchAlertShown);
        EXPECT_EQ(stack->GetRequestKind(), c.kind);
        if (c.kind != StateStack::None) EXPECT_EQ(stack->GetPendingId(), c.pending);
    }
    g_bRemoteLaunchPending = false;
    g_bRemoteLaunchAlertShown = false;
}

// An invitation keeps its inviter for the online login (cut to the 31 characters the field
// holds); other launches and an invitation without a name leave no invitation.
TEST_F(GameTest, AnInvitationLaunchKeepsTheInvitersNameForTheLogin) {
    RecordingState& state = m_state;
    Game* game = CreateAndInit(&state);
    ASSERT_NE(game, nullptr);
    game->GetStateStack()->Update();
    state.m_name = "GS_MenuMain";
    const std::string longName(40, 'n');
    const struct {
        int kind;
        const char* text;
        bool pending;
        std::string name;
    } cases[] = {{1, "friend", false, ""},
                 {2, "", false, ""},
                 {2, nullptr, false, ""},
                 {2, "friend", true, "friend"},
                 {2, longName.c_str(), true, std::string(31, 'n')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        game->m_bInvitationPending = false;
        game->m_bInvitationHost = true;
        std::memset(game->m_szInvitationName, 0, sizeof game->m_szInvitationName);
        game->OnRemoteLaunchRequest(c.kind, c.text);
        EXPECT_EQ(game->m_bInvitationPending, c.pending);
        EXPECT_EQ(std::string(game->m_szInvitationName), c.name);
        if (c.pending) EXPECT_FALSE(game->m_bInvitationHost) << "the invited side joins";
    }
    g_bRemoteLaunchPending = false;
    g_bRemoteLaunchAlertShown = false;
}

TEST_F(GameTest, TheScreenNeverTurnsAndWindowPointsLandInTheView) {
    // A desktop window is the landscape frame in every orientation: the driver's screen stays
    // unturned. A window as wide as the phones' stage is the view; a portrait one holds the view
    // in a band of the stage's shape, and its points move into the band's coordinates, and back.
    const struct {
        const char* window;
        int width, height;
        int viewX, viewY, viewW, viewH;
    } windows[] = {
        {"landscape 96 x 64", 96, 64, 0, 0, 96, 64},
        {"portrait 48 x 64", 48, 64, 0, 16, 48, 32},
    };
    SetScreenLayout(ScreenLayout::Phone);
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window);
        sScreenWidth = w.width;
        sScreenHeight = w.height;
        Game* game = CreateAndInit();
        ASSERT_NE(game, nullptr);
        zorvik::video::IVideoDriver* driver = game->GetDevice()->getVideoDriver();
        const zorvik::video::IFramebuffer* screen = driver->getScreenRenderTarget();
        ASSERT_NE(screen, nullptr);
        for (int orientation : {1, 4, 3, 2, 0}) {
            game->SetOrientation(orientation);
            EXPECT_EQ(game->m_nOrientation, orientation);
            EXPECT_EQ(driver->getScreenOrientation(), 0) << orientation;
            EXPECT_EQ(screen->getOrigin(), zorvik::core::position2di(w.viewX, w.viewY)) << orientation;
            EXPECT_EQ(screen->getSize(), zorvik::core::dimension2di(w.viewW, w.viewH)) << orientation;
            int32_t viewW = 0, viewH = 0;
            Game::GetViewSize(viewW, viewH);
            EXPECT_EQ(viewW, w.viewW);
            EXPECT_EQ(viewH, w.viewH);
            int x = 10, y = 20;
            game->RotatePointToOrientation(x, y);
            EXPECT_EQ(x, 10 - w.viewX) << orientation;
            EXPECT_EQ(y, 20 - w.viewY) << orientation;
            float bx = static_cast<float>(x), by = static_cast<float>(y);
            game->RotatePointFromOrientation(bx, by);
            EXPECT_FLOAT_EQ(bx, 10.f) << orientation;
            EXPECT_FLOAT_EQ(by, 20.f) << orientation;
        }
        Game::Destroy();
        zorvik::task::CTaskQueue::instance().reset();
    }
    ClearScreenLayout();
}

TEST_F(GameTest, SmallServicesAnswerAtTheirEdges) {
    Game* game = CreateAndInit();
    ASSERT_NE(game, nullptr);

    // The highest key held in the key state's word.
    const struct {
        uint32_t keys;
        int highest;
    } keys[] = {{0x80000000u, -1}, {(1u << 3) | (1u << 12), 12}, {1u, 0}, {0u, -1}, {0xC0000000u, 30}};
    // A reset keeps the keys still held down: each case lets its keys go before the next.
    for (const auto& c : keys) {
        game->Reset();
        for (int bit = 0; bit < 32; ++bit)
            if (c.keys & (1u << bit)) game->SetKey(true, 1u << bit);
        game->KeyState::Update();
        EXPECT_EQ(game->GetHighestKey(KeyState::Held), c.highest) << c.keys;
        for (int bit = 0; bit < 32; ++bit)
            if (c.keys & (1u << bit)) game->SetKey(false, 1u << bit);
    }
    game->Reset();

    const struct {
        int model;
        bool lock;
        bool locked;
    } locks[] = {{7, true, false}, {11, true, false}, {12, true, false}, {13, true, true}, {0, true, true},
                 {0, false, false}};
    for (const auto& c : locks) {
        game->m_nDeviceModel = c.model;
        game->m_bOrientationLock = c.lock;
        EXPECT_EQ(game->IsOrientationLocked(), c.locked) << c.model;
    }

    const struct {
        uint32_t ms;
        const char* text;
    } times[] = {{3723456u, "62:03.456"}, {0u, "00:00.000"}, {59999u, "00:59.999"}, {6000000u, "100:00.000"}};
    for (const auto& c : times) {
        char out[32];
        EXPECT_STREQ(Game::FormatRaceTime(c.ms, out), c.text);
    }

    SetSlowMotionFactor(0);
    EXPECT_EQ(GetSlowMotionFactor(), 0);
    SetSlowMotionFactor(1);

    game->OnAccelerometer(0.25f, -0.5f, 1.f);
    EXPECT_EQ(Accelerometer::FindInstance()->m_fX, 0.25f);
    EXPECT_EQ(Accelerometer::FindInstance()->m_fY, -0.5f);
    EXPECT_EQ(Accelerometer::FindInstance()->m_fZ, 1.f);

    game->m_nFPSSampleCount = 4;
    game->m_fFPSSampleSum = 200.f;
    game->StartFPSAveraging();
    EXPECT_TRUE(game->m_bAverageFPS);
    game->StopFPSAveraging();
    EXPECT_FALSE(game->m_bAverageFPS);
    game->ResetAverageFPS();
    EXPECT_EQ(game->m_nFPSSampleCount, 0);
    EXPECT_EQ(game->m_fFPSSampleSum, 0.f);
}

TEST_F(GameTest, RestoreWorkingDirectoryGoesBackToTheResourcePath) {
    Game* game = CreateAndInit();
    ASSERT_NE(game, nullptr);
    zorvik::io::IFileSystem* fs = game->GetDevice()->getFileSystem();
    const int references = fs->getReferenceCount();
    qxtest::TempDir elsewhere;
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(elsewhere.path().string().c_str()));
    RestoreWorkingDirectory();
    EXPECT_TRUE(std::filesystem::equivalent(fs->getWorkingDirectory(), m_content + "/data"));
    // The call gave its reference back.
    EXPECT_EQ(fs->getReferenceCount(), references);
}

// The device detail step stores the model row in Game, feeds the high-detail test and the
// driver, and a multiplayer race's update clears the pause-look flag.
TEST_F(GameTest, DeviceDetailSettingsFeedTheGameAndTheHighDetailTest) {
    RecordingState& state = m_state;
    state.m_name = "GS_MenuMain";
    Game* game = CreateAndInit(&state);
    ASSERT_NE(game, nullptr);
    game->GetStateStack()->Update();
    ASSERT_EQ(game->GetCurrentState(), &state);
    zorvik::video::IVideoDriver* driver = game->GetDevice()->getVideoDriver();
    DeviceDetailHooks& hooks = GetDeviceDetailHooks();
    const DeviceDetailHooks saved = hooks;
    int32_t model = 0;
    hooks.deviceModelId = [&] { return model; };

    const struct {
        int32_t model;
        bool forced;
        int32_t stored;
        bool menuHigh;       // outside the race, either flag
        bool raceHighPlayer; // inside the race, for the player's car
    } cases[] = {{0, false, 0, true, false}, {12, false, 12, true, true}, {-1, false, 12, true, true},
                 {13, true, 13, false, false}, {5, false, 5, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        model = c.model;
        driver->setOption(16, false);
        ApplyDeviceDetailSettings(c.forced);
        EXPECT_EQ(game->m_nDeviceModel, c.stored);
        EXPECT_EQ(driver->getOption(16), !c.forced && c.stored >= 11);
        // The game's 64 x 48 screen is a small screen.
        EXPECT_EQ(g_deviceDetailSettings.smallScreen, 1);
        state.m_name = "GS_MenuMain";
        EXPECT_EQ(IsHighDetailLevel(false), c.menuHigh);
        EXPECT_EQ(IsHighDetailLevel(true), c.menuHigh);
        state.m_name = "GS_Race";
        EXPECT_EQ(IsHighDetailLevel(true), c.raceHighPlayer);
        EXPECT_FALSE(IsHighDetailLevel(false));
    }

    model = 12;
    ApplyDeviceDetailSettings(false);
    ASSERT_EQ(g_deviceDetailSettings.gameUpdateFlag, 1);
    sEffectsAdvance = true;
    game->Update(16);
    EXPECT_EQ(g_deviceDetailSettings.gameUpdateFlag, 1);
    EXPECT_TRUE(sEffectsAdvance);
    game->m_bMultiplayerRace = true;
    game->Update(16);
    EXPECT_EQ(g_deviceDetailSettings.gameUpdateFlag, 0);
    EXPECT_FALSE(sEffectsAdvance);

    sEffectsAdvance = true;
    game->m_bMultiplayerRace = false;
    hooks = saved;
    g_deviceDetailSettings = DeviceDetailSettings();
    g_nMenuDetailLevel = 0;
    g_nRaceDetailLevel = 0;
}

// The camera's far distance of a track is the track's word for the detail row, bounded by the
// detail's view distance: the track list takes both when the game makes it and from every detail
// step on (an index that is not a track answers the limit itself: the view distance).
TEST_F(GameTest, TheTrackListTakesTheDetailRowAndItsViewDistance) {
    DeviceDetailHooks& hooks = GetDeviceDetailHooks();
    const DeviceDetailHooks saved = hooks;
    hooks.deviceModelId = [] { return 12; };
    // The start-up order: the detail first, then the game and its track list.
    ApplyDeviceDetailSettings(false);
    Game* game = CreateAndInit();
    ASSERT_NE(game, nullptr);
    TrackList* tracks = TrackList::FindInstance();
    ASSERT_NE(tracks, nullptr);
    ASSERT_TRUE(tracks->GetTrackInfo(0) && tracks->GetTrackInfo(0)->m_bLoaded);
    EXPECT_EQ(tracks->GetDeviceLimit(-1), 200000.f) << "the default row's view distance, not the list's own";
    EXPECT_EQ(tracks->GetDeviceLimit(0), 100000.f);

    const struct {
        const char* what;
        int32_t detailRow;
        bool forcedLow;
        float limit;
        float far;
    } cases[] = {
        {"the default row: word 28", -1, false, 200000.f, 100000.f},
        {"the graphics detail's low step, row 10: word 31", DetailRowOfStep(kDetailLow), false, 150000.f, 100000.f},
        {"row 7: word 27", 7, false, 150000.f, 70000.f},
        {"row 5: word 25", 5, false, 70000.f, 60000.f},
        {"a multiplayer race's forced-low row 0: word 20", 12, true, 100000.f, 30000.f},
        {"back to row 12", 12, false, 200000.f, 100000.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetDetailRow(c.detailRow);
        ApplyDeviceDetailSettings(c.forcedLow);
        EXPECT_EQ(tracks->GetDeviceLimit(-1), c.limit);
        EXPECT_EQ(tracks->GetDeviceLimit(0), c.far);
        EXPECT_EQ(game->m_nDeviceModel, 12) << "the machine's model stays";
    }
    SetDetailRow(-1);
    hooks = saved;
    g_deviceDetailSettings = DeviceDetailSettings();
    g_nMenuDetailLevel = 0;
    g_nRaceDetailLevel = 0;
}
}  // namespace game_test
