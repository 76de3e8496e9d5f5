// The race pages' view of the game: the race state, the track scene and its cars, the cameras,
// the sounds and the profile.
#include "menus/RaceFlowPages.h"

#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/KeyState.h"
#include "core/RaceRules.h"
#include "core/StateStack.h"
#include "menus/FlashDataBase.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/CNetworkClock.h"
#include "net/CSyncPointManager.h"
#include "net/NetworkManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/TrophyManager.h"
#include "race/CarManager.h"
#include "race/DrivingModel.h"
#include "race/GS_Race.h"
#include "race/PlayerControl.h"
#include "race/RaceCar.h"
#include "race/ScriptManager.h"
#include "render/GameUtilities.h"
#include "render/PostEffectManager.h"
#include "sound/SoundManager.h"
#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "track/SceneCamera.h"
#include "scene/ICameraSceneNode.h"
#include "track/SceneObject.h"
#include "track/SceneObjectManager.h"
#include "track/TrackScene.h"
#include "track/TrafficManager.h"

#include "swfplayer/character.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kHudMovieId = 9;
constexpr int32_t kStartLightsPrototype = 17;
// The tutorial's start boost: 50 km/h of speed value (m/s) for 2500 ms, with the speed-boost flag.
constexpr float kTutorialSpeedBoost = 13.888889f;
constexpr int32_t kTutorialBoostMs = 2500;
// Every peer waits at sync point 1 before the countdown.
constexpr int kStartSyncPoint = 1;
constexpr uint32_t kEveryPeer = 0xFFFFFFFFu;

// Looked up at each use and not kept, so the environment may outlive a race or be asked before one
// exists.
Game* game() { return Game::GetInstance(); }

// Null without a game, without a scene, or when the current scene is not a track.
TrackScene* scene() {
    Game* g = game();
    return g ? dynamic_cast<TrackScene*>(g->GetScene()) : nullptr;
}

// An index outside the list gives null, so the -1 that TakedownVictim returns for no victim can be
// passed on to the methods here.
RaceCar* car(int32_t i) {
    TrackScene* s = scene();
    return s && i >= 0 && i < s->GetRaceCarCount() ? s->GetRaceCar(i) : nullptr;
}

// 0 without a track scene, so loops over the cars make no pass. Those loops use car(i) without a
// null test and rely on a car standing at each index below the count.
int32_t carCount() {
    TrackScene* s = scene();
    return s ? s->GetRaceCarCount() : 0;
}

GS_Race* race() { return GS_Race::FindInstance(); }

SoundManager* sound() { return SoundManager::FindInstance(); }

SceneCamera* activeCamera() {
    Game* g = game();
    return g ? g->GetActiveCamera() : nullptr;
}

// A movie that is still loading counts as none, so nobody searches it for characters too early.
T_SWFMovie* hudMovie() {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(kHudMovieId) : nullptr;
    return movie && movie->IsLoaded() ? movie : nullptr;
}

// The race state's own service decides when it is set; the driving model is asked only without it.
bool networkGame() {
    const GS_Race::Services& services = GS_Race::GetServices();
    return services.networkGame ? services.networkGame() : DrivingModel::IsNetworkGame();
}

// A missing movie or path is passed over, since not every HUD has to carry each clip.
void setCharacterVisible(const char* path, bool visible) {
    T_SWFMovie* movie = hudMovie();
    if (swfplayer::character* ch = movie ? movie->FindCharacter(path) : nullptr) ch->set_visible(visible);
}

// The player's car followed by camera 0 in chase mode (the race view).
void followPlayer() {
    TrackScene* s = scene();
    SceneCamera* camera = s ? s->GetCamera(0) : nullptr;
    if (!camera) return;
    // The camera is set up and told whom to follow first, then reset, and made the active one
    // last.
    camera->Setup(GS_Race::kRaceCameraMode, GS_Race::kRaceCameraMode, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    camera->m_nFollowedCar = 0;
    camera->m_bFollowsTraffic = false;
    camera->Reset();
    s->SetActiveCamera(0);
}

// Shared by the ends of the wreck and takedown views, so that no effect of the crash stays on the
// picture.
void resetPostEffects() {
    Game* g = game();
    if (PostEffectManager* effects = g ? g->GetPostEffectManager() : nullptr) effects->Reset();
}

// The respawn the wreck and takedown pages end with.
void respawn(RaceCar* c) {
    if (!c) return;
    c->CapInputs(c->GetRestartInputCap());
    c->SyncInputVisuals();
    c->EnablePlayerControl();
    // The bit is added to the state word, leaving the other bits as they are.
    c->m_stateWord |= DrivingModel::kStateRespawn;
    // Undoes the hiding done by BeginCrashView for cars with this flag.
    if (c->m_bHiddenWhenWrecked) c->SetVisible(true);
}

// Hands the pages' requests to whichever managers exist at that moment. Where a game, race, scene
// or car is missing, a method does nothing or returns a neutral value, so pages need no tests of
// their own. Only the status and view mode that a takedown or camera cut must give back are stored
// here.
class GameEnv : public RaceFlowEnv {
public:
    bool NetworkGame() override { return networkGame(); }
    void ChangeState(int32_t id, bool force, bool reenter) override {
        if (Game* g = game()) g->ChangeState(id, force, reenter);
    }
    int32_t GameTime() override { return game() ? game()->GetGameTime() : 0; }
    int32_t FrameTimeMs() override { return GetFrameDeltaTime(); }
    uint32_t KeyWord(int word) override { return game() ? game()->GetWord(word) : 0u; }

    // The handle is the sound's id itself, so two plays of one id share a handle. It is returned
    // even without a sound manager; SoundPlaying then answers false and a page waiting for the end
    // goes on.
    int32_t PlaySound(int32_t id) override {
        if (SoundManager* s = sound()) s->PlaySound(id, false, 0, false);
        return id;
    }
    bool SoundPlaying(int32_t handle) override {
        SoundManager* s = sound();
        return s && s->IsSoundPlaying(handle, -1);
    }
    void StopSound(int32_t handle, int32_t fadeMs) override {
        if (SoundManager* s = sound()) s->StopSound(handle, fadeMs, -1);
    }
    void PlaySoundAtCar(int32_t id, int32_t index) override {
        RaceCar* c = car(index);
        if (SoundManager* s = sound(); s && c) s->PlaySound3D(id, c->m_position, false, 1.f);
    }
    // The sound (its id) moves to the car's position.
    void FollowCarWithSound(int32_t handle, int32_t index) override {
        RaceCar* c = car(index);
        if (SoundManager* s = sound(); s && c) s->SetSoundPosition(handle, c->m_position, -1);
    }
    void PlayRemark(int32_t baseId) override {
        if (SoundManager* s = sound()) s->PlayRandomVariant(baseId);
    }
    void PlayCrashSound(int32_t index) override {
        RaceCar* c = car(index);
        CarManager* cars = CarManager::FindInstance();
        if (!c || !cars) return;
        const int32_t id = cars->GetRandomCarSoundId(cars->GetCarIndexById(c->CarModel::m_carId));
        // A negative id means there is no crash sound to play for this car.
        if (id >= 0) PlaySoundAtCar(id, index);
    }

    void StartFade(int32_t delayMs, int32_t durationMs, int32_t from, int32_t to) override {
        // The start value is passed on as a number, but the end value only as zero or not zero.
        if (GS_Race* r = race()) r->GetFader().Start(delayMs, durationMs, from, to != 0);
    }
    int32_t FaderState() override {
        GS_Race* r = race();
        return r ? r->GetFader().GetState() : 0;
    }
    void SetSlowMotion(int32_t factor) override { SetSlowMotionFactor(factor); }

    void SetSkipShown(bool shown) override {
        // The flag is kept apart from the clip, so SkipShown answers correctly even while the HUD
        // movie is not loaded.
        if (GS_Race* r = race()) r->m_bSkipShown = shown;
        setCharacterVisible("hud.mc_touchToSkip", shown);
    }
    const void* SkipButton() override {
        GS_Race* r = race();
        return r ? r->Hud().skip : nullptr;
    }
    bool SkipShown() override { return race() && race()->m_bSkipShown; }
    int32_t RaceMode() override { return race() ? race()->m_raceMode : 0; }
    void SetOnlineNotice(bool on) override {
        if (GS_Race* r = race()) r->SetOnlineNoticeFlag(on);
    }
    void SetRaceLoaded() override {
        if (Game* game = Game::GetInstance()) game->m_bRaceLoaded = true;
    }
    // The steps and their length are not used: the race state runs its own countdown, and its end
    // is seen through TakeCountdownFinished.
    void SetCountdown(int32_t steps, int32_t stepMs) override {
        (void)steps;
        (void)stepMs;
        if (GS_Race* r = race()) r->StartCountdown();
    }
    // Reads the flag and clears it, so the end of a countdown is reported to one caller once; a
    // second call returns false until another countdown has ended.
    bool TakeCountdownFinished() override {
        GS_Race* r = race();
        if (!r || !r->m_bCountdownFinished) return false;
        r->m_bCountdownFinished = false;
        return true;
    }
    void SetPaused(bool paused) override {
        if (GS_Race* r = race()) r->SetPaused(paused, true);
    }
    void RequestRacePause() override {
        if (GS_Race* r = race()) r->RequestRacePause();
    }

    int32_t RaceType() override { return game() ? game()->m_nRaceType : 0; }
    int32_t RaceSetup() override { return g_nRaceRule; }
    int32_t TrackLocation() override {
        TrackScene* s = scene();
        // Locations count from 1 so that 0 can mean no track: track index 4 gives 5.
        return s ? s->GetTrackIndex() + 1 : 0;
    }
    bool VoicePlayed(int32_t id) override {
        const Profile* p = GetCurrentProfile();
        return p && p->IsVoicePlayed(id);
    }
    void SetVoicePlayed(int32_t id) override {
        if (Profile* p = GetCurrentProfile()) p->SetVoicePlayed(id);
    }
    int32_t ControlScheme() override {
        const Profile* p = GetCurrentProfile();
        return p ? p->GetControlType() : 0;
    }
    bool ControlTutorialSeen(int32_t scheme) override {
        const Profile* p = GetCurrentProfile();
        return p && p->IsControlTutorialSeen(scheme);
    }
    bool RaceTypeTutorialSeen(int32_t raceType) override {
        const Profile* p = GetCurrentProfile();
        return p && p->IsRaceTypeTutorialSeen(raceType);
    }
    void ResetRaceStats() override {
        if (TrackScene* s = scene()) s->ResetRaceStats();
    }
    std::string Text(uint32_t id) override {
        TextManager* texts = TextManager::GetInstance();
        const char* text = texts ? texts->GetText(static_cast<int32_t>(id)) : nullptr;
        // A missing text becomes an empty string, as a std::string must not be built from a null
        // pointer.
        return text ? text : "";
    }
    DriveDevice Device() override {
        GS_Race* r = race();
        // During a race the HUD's input kind is used; outside one it is the last input seen.
        return DriveDeviceOf(r ? r->HudInputKind() : GetLastInputKind(), LastTouchFromMouse());
    }
    int32_t DeviceControlType(DriveDevice device) override {
        const int32_t type = ControlScheme();
        RaceCar* player = car(0);
        const PlayerControl* control = player ? player->GetPlayerControl() : nullptr;
        // Without a player car or its control the profile's type is returned unchanged.
        return control ? ControlTypeOnDevice(type, device, control->DriveKind()) : type;
    }

    int32_t CarCount() override { return carCount(); }
    int32_t CarParam(int32_t index, int32_t n) override {
        RaceCar* c = car(index);
        CarManager* cars = CarManager::FindInstance();
        if (!c || !cars) return 0;
        const int i = cars->GetCarIndexById(c->CarModel::m_carId);
        // An unknown car reads as 0, the same as a parameter whose value is 0.
        return i >= 0 ? cars->GetCarParam(i, n) : 0;
    }
    void RestartTrack() override {
        if (TrackScene* s = scene()) s->RestartRace();
    }
    // Traffic, trophies and HUD variables are cleared before the track restarts, and cameras 0 to
    // 4 are reset after it; a number without a camera is skipped.
    void ResetRaceForPreview() override {
        SetTraffic(false);
        ResetTrophies();
        if (FlashDataBase* flash = FlashDataBase::FindInstance()) flash->ResetHudVariables();
        if (TrackScene* s = scene()) s->RestartRace();
        for (int n = 0; n < 5; ++n)
            if (SceneCamera* camera = game() ? game()->GetCamera(n) : nullptr) camera->Reset();
    }
    // Statuses are appended in car order and read back from index 0 by ReleaseCarsFromStartLine.
    // The list must therefore be empty on entry: with one old entry in front, car 0 would get that
    // entry and car 1 the status of car 0.
    void HoldCarsOnStartLine(std::vector<int32_t>& saved, int32_t a, int32_t b, int32_t c) override {
        for (int i = 0; i < carCount(); ++i) {
            RaceCar* rc = car(i);
            rc->PlaceOnStartLine(a, b != 0, c != 0);
            // Saved before the held status overwrites it on the next line.
            saved.push_back(rc->m_raceStatus);
            rc->m_raceStatus = GS_Race::kStatusHeld;
            // Only cars driven by other peers are switched off; EnableCarsWithoutControl switches
            // every car on again.
            if (rc->m_controlMode == LogicCar::kModeRemote) rc->SetEnabled(false);
            rc->m_bStartFlag = true;
        }
    }
    void ReleaseCarsFromStartLine(const std::vector<int32_t>& saved, int32_t a, int32_t b, int32_t c) override {
        for (int i = 0; i < carCount(); ++i) {
            RaceCar* rc = car(i);
            rc->PlaceOnStartLine(a, b != 0, c != 0);
            // A car beyond the end of the list keeps its current status: with three entries and
            // four cars, car 3 is placed and capped but its status is not touched.
            if (i < static_cast<int>(saved.size())) rc->m_raceStatus = saved[static_cast<size_t>(i)];
            rc->CapInputs(0.f);
        }
    }
    void SendCarControl() override {
        // The service is optional; without it nothing is sent.
        if (GS_Race::GetServices().sendCarControl) GS_Race::GetServices().sendCarControl();
    }
    void SetTraffic(bool on) override {
        TrafficManager* traffic = TrafficManager::FindInstance();
        if (!traffic) return;
        // The switch is set before the reset, and the reset runs for turning traffic off as well
        // as on.
        traffic->m_bTrafficOn = on;
        traffic->Reset();
    }
    void ResetTrophies() override {
        if (TrophyManager* trophies = TrophyManager::FindInstance()) trophies->Reset();
    }
    // The cars are switched on but take no player input yet; EnablePlayerControlAndNavLines gives
    // that back.
    void EnableCarsWithoutControl() override {
        for (int i = 0; i < carCount(); ++i) {
            car(i)->SetEnabled(true);
            car(i)->DisablePlayerControl();
        }
    }
    void StartTrackStartSequence() override {
        if (GS_Race* r = race()) r->StartRaceCameraView();
    }
    // Starts the cars' own clocks first, then the race clock, then the traffic. Nothing starts
    // without a track scene.
    void StartLapClocks() override {
        TrackScene* s = scene();
        if (!s) return;
        for (int i = 0; i < carCount(); ++i) {
            RaceCar* rc = car(i);
            rc->m_chrono.Start();
            rc->m_bEmitParticles = true;
        }
        // With the autopilot launch option all cars go to the AI, the player's car 0 included.
        if (GetRaceLaunch().autopilot)
            for (int i = 0; i < carCount(); ++i) car(i)->SetControlMode(LogicCar::kModeAI);
        s->m_raceClock.Start();
        if (TrafficManager* traffic = TrafficManager::FindInstance()) traffic->StartRace();
    }
    void EnablePlayerControlAndNavLines() override {
        for (int i = 0; i < carCount(); ++i) {
            car(i)->EnablePlayerControl();
            car(i)->SetNavLine(0, true);
        }
    }
    // Follows the same saving rule as HoldCarsOnStartLine, so the list must be empty on entry and
    // go to RestoreTutorialCars afterwards.
    void PrepareTutorialCars(std::vector<int32_t>& saved) override {
        for (int i = 0; i < carCount(); ++i) {
            RaceCar* rc = car(i);
            rc->PlaceOnStartLine(-1, false, false);
            rc->CapInputs(0.f);
            saved.push_back(rc->m_raceStatus);
            rc->m_raceStatus = GS_Race::kStatusHeld;
            rc->SetEnabled(true);
            // The boost is added to what the car already has, while the time below replaces the
            // old one. The value comes from 50 / 3.6 = 13.888889.
            rc->m_speedBoost += kTutorialSpeedBoost;
            rc->m_boostMs = kTutorialBoostMs;
            rc->m_flagWord |= DrivingModel::kFlagSpeedBoost;
        }
    }
    void RestoreTutorialCars(const std::vector<int32_t>& saved) override {
        for (int i = 0; i < carCount(); ++i) {
            RaceCar* rc = car(i);
            if (i < static_cast<int>(saved.size())) rc->m_raceStatus = saved[static_cast<size_t>(i)];
            // Player control stays off after the tutorial, so the start has to enable it again.
            rc->DisablePlayerControl();
            rc->PlaceOnStartLine(-1, true, true);
        }
    }
    // The start lights are the first object of their type: the clip of the trigger state.
    void PlayStartLights(int32_t mode) override {
        SceneObjectManager* objects = SceneObjectManager::FindInstance();
        SceneObject* lights = objects ? objects->GetPrototype(kStartLightsPrototype) : nullptr;
        // Instance 0 is played, so at least one instance must exist.
        if (lights && lights->GetInstanceCount() > 0) lights->PlayStateClip(0, mode);
    }
    void ResetFrameRateAverage() override {
        if (Game* g = game()) {
            // The old average is dropped before the new one begins, which keeps loading and
            // preview frames out of it.
            g->ResetAverageFPS();
            g->StartFPSAveraging();
        }
    }

    void ShowCameraAnimation(int32_t n) override {
        SceneObjectManager* objects = SceneObjectManager::FindInstance();
        RaceCar* player = car(0);
        // Shown at the player's car without any turn, and only once the animations are loaded.
        if (objects && player && objects->AreCameraAnimationsLoaded())
            objects->ShowCameraAnimation(n, player->m_position, zorvik::core::quaternion());
    }
    void HideCameraAnimation(int32_t n) override {
        SceneObjectManager* objects = SceneObjectManager::FindInstance();
        if (objects && objects->AreCameraAnimationsLoaded()) objects->HideCameraAnimation(n);
    }
    // The animation stands at the end of the player car's line, on the floor, turned to the
    // heading of the line's last segment (the half-angle form of the turn about the vertical); on a
    // car without a line it stands at the car, since hidden it would never report its end.
    void StartCameraAnimationAtLineEnd(int32_t n) override {
        SceneObjectManager* objects = SceneObjectManager::FindInstance();
        if (!objects || !objects->AreCameraAnimationsLoaded()) {
            // Without animations no camera could report an end, so the event is requested at once
            // and the preview does not wait for ever.
            if (GS_Race* r = race()) r->RequestCameraEvent();
            return;
        }
        RaceCar* player = car(0);
        NavLineManager* lines = NavLineManager::FindInstance();
        const int32_t line = player ? player->m_navLine : -1;
        const int32_t points = lines ? lines->GetPointCount(line) : 0;
        // A heading needs two points; a shorter line falls back to the car's position.
        if (points >= 2) {
            zorvik::core::vector3df end = lines->GetPoint(line, points - 1);
            const zorvik::core::vector3df before = lines->GetPoint(line, points - 2);
            const float heading = GetHeadingAngleXZ(end - before, false);
            // The floor search works on `end` itself, so it has to come before the animation is
            // placed there.
            if (CollisionWorld* world = CollisionWorld::GetInstance()) world->FindFloorAt(end, true);
            // A heading of pi/2 halves to pi/4 and gives (0, 0.7071, 0, 0.7071), a quarter turn
            // about the vertical. The angle must be in radians.
            const zorvik::core::quaternion turn(0.f, std::sin(heading / 2.f), 0.f, std::cos(heading / 2.f));
            objects->ShowCameraAnimation(n, end, turn);
        } else if (player) {
            objects->ShowCameraAnimation(n, player->m_position, zorvik::core::quaternion());
        }
        // Started after the animation is shown, for the reason given above: a hidden one would not
        // report its end.
        objects->StartCameraAnimationScript(n);
    }
    // The preview's fly-over has ended when its camera reported the end of its animation.
    bool CameraAnimationFinished() override {
        GS_Race* r = race();
        return r && r->m_bCameraEventSeen;
    }
    void ResetActiveCamera() override {
        if (SceneCamera* camera = activeCamera()) camera->Reset();
    }
    void SetUpRaceCameras() override { followPlayer(); }
    void SetActiveCameraViewMode(int32_t mode) override {
        if (SceneCamera* camera = activeCamera()) camera->SetViewMode(mode);
    }

    bool AllPlayersReady() override {
        return NetworkManager::GetInstance().AreAllPlayersReady();
    }
    void RaiseConnectionLost() override {
        NetworkManager::GetInstance().m_bConnectionLostPending = true;
    }
    // "MsgSkipTrackPreview" to every peer of the session (nothing without its message layer).
    void BroadcastSkipPreview() override {
        if (!CMessageManager::IsActive()) return;
        if (CMessage* skip = CMessage::CreateByName("MsgSkipTrackPreview", true))
            CMessageManager::GetInstance()->Broadcast(skip);
    }
    // The race's car stream (and the sync points with it) carries the race from its start; the
    // registration stands when the race state made it already.
    void TellNetworkRaceStarted() override { NetworkManager::GetInstance().RegisterCarStream(); }
    // A new synchronisation of the network clock with the host.
    void RequestClockSync() override {
        if (CNetworkClock* clock = CNetworkClock::FindInstance()) clock->Resync();
    }
    // Every peer has reached the start's sync point.
    bool StartCheckPasses() override { return CSyncPointManager::GetInstance().Sync(kStartSyncPoint, kEveryPeer); }

    // Turns the victim's pointer into its index. The result is -1 when there is no victim or when
    // the pointer matches none of the scene's cars.
    int32_t TakedownVictim() override {
        RaceCar* player = car(0);
        RaceCar* victim = player ? player->m_pTakedownVictim : nullptr;
        for (int i = 0; victim && i < carCount(); ++i)
            if (car(i) == victim) return i;
        return -1;
    }
    void BeginCrashView(int32_t index, int32_t durationMs, bool wreck) override {
        RaceCar* c = car(index);
        if (!c) return;
        // Control is taken here only for a wreck; for a takedown HoldPlayerForTakedown does it and
        // also keeps the status.
        if (wreck) c->DisablePlayerControl();
        if (c->m_bHiddenWhenWrecked) c->SetVisible(false);
        if (SceneCamera* camera = activeCamera())
            camera->StartCrashView(index, durationMs, c->m_hitKind == 4, -1);
    }
    // Ends the wreck view: the car is respawned first, then traffic, effects, the action award and
    // the keys are dealt with, and the race view comes back last.
    void EndWreck() override {
        respawn(car(0));
        SetTraffic(true);
        resetPostEffects();
        if (ScriptManager* scripts = ScriptManager::FindInstance())
            if (RaceCar* player = car(0)) scripts->AwardDrivingAction(player, 21, 1.f);
        // The qualified name calls KeyState's own Reset on the game object, not some other Reset
        // the game may have.
        if (Game* g = game()) g->KeyState::Reset();
        followPlayer();
    }
    // The player gets no respawn here, only cleared inputs; the victim is the car that is
    // respawned. A victim of -1 finds no car and skips that step.
    void EndTakedown(int32_t victim) override {
        RaceCar* player = car(0);
        if (player) {
            // TakedownVictim reads this pointer, so clearing it ends the takedown for later calls.
            player->m_pTakedownVictim = nullptr;
            player->CapInputs(0.f);
            player->SyncInputVisuals();
        }
        if (RaceCar* v = car(victim)) respawn(v);
        // Starts at 1 to leave out the player, and passes over the victim, which respawn has
        // already shown.
        for (int i = 1; i < carCount(); ++i)
            if (car(i)->m_bHiddenWhenWrecked && i != victim) car(i)->SetVisible(true);
        SetTraffic(true);
        resetPostEffects();
    }
    float PlayerNitroGauge() override { return car(0) ? car(0)->m_nitroReserve : 0.f; }
    // -1 stands for no player car, as 0 is a possible level.
    int32_t PlayerNitroLevel() override { return car(0) ? car(0)->DrivingModel::m_nitroLevel : -1; }
    void RestorePlayerNitro(float gauge, int32_t level) override {
        RaceCar* player = car(0);
        if (!player) return;
        player->m_nitroReserve = gauge;
        // In race status 2 or 3 the displayed gauge is left as it is and only the reserve is
        // restored.
        if (player->m_raceStatus != 2 && player->m_raceStatus != 3) player->m_displayedNitro = gauge;
        player->SetNitroLevel(level);
    }
    // Calls must come in pairs, on and then off. A second "on" would store the held status as the
    // one to restore, and an "off" without an "on" would restore whatever was stored last.
    void HoldPlayerForTakedown(bool on) override {
        RaceCar* player = car(0);
        if (!player) return;
        if (on) {
            player->DisablePlayerControl();
            // The driving model reads 0x8000 as its respawn halt: the takedown view is the page's
            // own state and leaves the bit alone.
            m_takedownStatus = player->m_raceStatus;
            player->m_raceStatus = GS_Race::kStatusHeld;
        } else {
            player->m_raceStatus = m_takedownStatus;
            player->EnablePlayerControl();
        }
    }
    void HalveCarVelocity(int32_t index) override {
        // Changes the velocity in place, so each call halves it again: 20 becomes 10, then 5.
        if (RaceCar* c = car(index)) c->m_driveVelocity *= 0.5f;
    }
    void FadeTrackColour(int32_t which, bool on) override {
        TrackScene* s = scene();
        if (!s) return;
        // Any value other than 1 selects the second colour.
        if (which == 1) s->FadeToTrackColor1(on);
        else s->FadeToTrackColor2(on);
    }
    void BeginCameraCut() override {
        SceneCamera* camera = activeCamera();
        if (!camera) return;
        // Read before the reset and the new mode, otherwise EndCameraCut would return to the cut's
        // own mode.
        m_cutPreset = camera->m_nViewMode;
        camera->Reset();
        camera->SetViewMode(5);
        // The camera looks at the point of the script's event (the shortcut revealed).
        if (ScriptManager* scripts = ScriptManager::FindInstance()) {
            const float* p = scripts->m_scriptCameraPoint;
            camera->m_lookAtPoint = zorvik::core::vector3df(p[0], p[1], p[2]);
        }
    }
    void EndCameraCut() override {
        SceneCamera* camera = activeCamera();
        if (!camera) return;
        // The stored mode is set first and the reset follows, the reverse of BeginCameraCut, so
        // the camera resets in the mode it returns to.
        camera->SetViewMode(m_cutPreset);
        camera->Reset();
    }
    void ShowPlayerCar() override {
        if (RaceCar* player = car(0)) player->SetNodeVisible(true);
    }
    bool CameraBlendFinished() override {
        SceneCamera* camera = activeCamera();
        // No camera counts as finished, so a page waiting for the blend is not held up.
        return !camera || camera->IsBlendFinished();
    }
    // The race view follows the player again (the race camera mode whatever the mode asked: the
    // chase is the only one that blends), starting from the picture the camera shows now.
    void CaptureWorkingViewAndBlend(int32_t blendMs, int32_t mode) override {
        (void)mode;
        SceneCamera* camera = activeCamera();
        zorvik::scene::ICameraSceneNode* node = camera ? camera->m_pNode : nullptr;
        // With no picture to start from, the view changes to the race camera at once, without a
        // blend.
        if (!node) {
            followPlayer();
            return;
        }
        // Brings the node's absolute position up to date before it is read on the next line.
        node->updateAbsolutePosition();
        const zorvik::core::vector3df position = node->getAbsolutePosition();
        const zorvik::core::vector3df target = node->getTarget();
        // Converts radians to degrees with 180 / pi: a field of view of 1.0472 becomes 60.
        const float fov = node->getFOV() * 57.29578f;
        // Comes after the three values are read, because it resets camera 0, which may be the very
        // camera they were read from.
        followPlayer();
        // The active camera is fetched again, since followPlayer may have switched to another one.
        if (SceneCamera* race = activeCamera()) race->BlendFromView(position, target, fov, blendMs);
    }

    bool HasHudMovie() override { return hudMovie() != nullptr; }
    void ShowTutorial(bool shown) override { setCharacterVisible("menu_Tutorial", shown); }
    void SetTutorialPage(const std::string& title, const std::string& body) override {
        T_SWFMovie* movie = hudMovie();
        if (!movie) return;
        const char* paths[2] = {"menu_Tutorial.mc_title.mc_title_text.tf", "menu_Tutorial.txt_tutorial_Info.txt_label"};
        const std::string* texts[2] = {&title, &body};
        // Title and body are handled separately: if the movie lacks one field, the other is still
        // filled.
        for (int k = 0; k < 2; ++k)
            if (swfplayer::character* ch = movie->FindCharacter(paths[k])) {
                ch->set_visible(true);
                movie->SetCharacterText(ch, texts[k]->c_str(), false);
            }
    }
    // Hides only the words inside the skip clip; the clip itself is shown and hidden by
    // SetSkipShown.
    void HideTouchToSkipText() override { setCharacterVisible("hud.mc_touchToSkip.txt_touchToSkip.tf", false); }

private:
    // The player's race status from before a takedown, meaningful only between the two calls of
    // HoldPlayerForTakedown.
    int32_t m_takedownStatus = 0;
    // The view mode to return to after a camera cut; 3 applies until BeginCameraCut has stored
    // one.
    int32_t m_cutPreset = 3;
};

} // namespace

RaceFlowEnv& GameRaceFlowEnv() {
    // Made at the first call and kept to the end of the program, so the two stored values above
    // carry over from race to race.
    static GameEnv env;
    return env;
}
