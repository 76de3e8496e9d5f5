// The race state (ids 38 to 48, race slot 4 of the state factory): it loads the track scene one
// step per frame behind the loading screen, then runs the race. Without menu pages the race
// driver's own page script runs the start: the countdown of 5 x 1000 ms in state 41, then the
// race in state 42.
#pragma once

#include "core/BaseState.h"
#include "core/InputKind.h"
#include "menus/DriveControls.h"
#include "race/RaceHudCharacters.h"
#include "race/RaceRecordKeeper.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TrackScene;
class RaceCar;
namespace swfplayer {
class character;
}

// What a race start asks of the race state outside the menus (the launcher's --race).
struct RaceLaunch {
    // The track index to race on; -1: no race asked.
    int32_t trackIndex = -1;
    // The race's lap count; 0: the race type's.
    int32_t laps = 0;
    // Every racer, the player's car too, is driven by its own AI driver (control mode 1 from the
    // start): a headless race has nobody at the controls.
    bool autopilot = false;
    // AI opponents beside the player's car (0 to 5); -1: the race slots as they are.
    int32_t opponents = -1;
    // The seed of every random generator of the race world (SeedRaceWorld) for the first race.
    uint32_t seed = 0;
};
RaceLaunch& GetRaceLaunch();

class GS_Race : public BaseState {
public:
    // The load machine, one step per frame.
    enum LoadStep : int32_t {
        kLoadScene,
        kLoadTextures,
        kLoadModel,
        kLoadCollision,
        kLoadNitroLine,
        kLoadObjects,
        kLoadGraphics,
        kLoadTrails,
        kLoadSettings,
        kLoadCars,
        kLoadRanks,
        kLoadCameras,
        kLoadDone,
        kLoadFailed,
    };
    static constexpr int kCountdownSteps = 5;
    static constexpr int kCountdownStepMs = 1000;
    static constexpr int kStateLoad = 38;
    static constexpr int kStateTutorial = 40;
    static constexpr int kStateCountdown = 41;
    static constexpr int kStateRace = 42;
    // The state a failed load leaves to.
    static constexpr int kStateAfterFailedLoad = 4;
    // The race view's chase camera mode (stored as 3).
    static constexpr int kRaceCameraMode = 7;
    // Race slot value of an absent opponent (-1 picks one).
    static constexpr int32_t kAbsentRacer = -2;

    // Race status of a race car.
    enum RaceStatus : int32_t { kStatusRacing = 0, kStatusHeld = 1, kStatusFinished = 2, kStatusOut = 3 };
    // Menu-mode word: no menu, the in-game menu, the connection-lost message of a network race,
    // the HUD layout editor, the controls page (the pause menu's "Controls" off a touch screen:
    // the keys, buttons or on-screen controls of the device in use).
    enum MenuMode : int32_t {
        kMenuNone = 0,
        kMenuInGame = 1,
        kMenuConnectionLost = 2,
        kMenuHudEditor = 3,
        kMenuControls = 4
    };
    static constexpr int kMaxRacers = 6;
    // The game scene manager's small-object threshold while a race runs (0 after its end).
    static constexpr int32_t kRaceSmallObjectThreshold = 1000;
    static constexpr int kStateResults = 47;
    static constexpr int kStateOutro = 48;
    // A network race waits this long for the other racers once the local player finished.
    static constexpr int32_t kNetworkFinishWaitMs = 60000;
    // Connection messages of ShowConnectionLost.
    static constexpr int32_t kReasonPause = 0;
    static constexpr int32_t kReasonConnectionLost = 10;
    static constexpr int32_t kReasonConnectionTimeout = 12;
    static constexpr int32_t kPlayerLeftMessageMs = 2000;
    // "%s left the race." under the race's message lines while the departure shows.
    static constexpr uint32_t kPlayerLeftText = 0x4014D;
    // The multiplayer menu, where a network race left from its connection-lost message goes.
    static constexpr int kMultiplayerMenuState = 11;
    // Awards 5, 6, 7 go to the player's car for places 1, 2, 3.
    static constexpr int kFirstPlaceAward = 5;

    // What the race asks of the network game and the device. Unset entries: the network clock's
    // network-game flag, no message sent, the others already done, no multiplayer flag.
    struct Services {
        std::function<bool()> networkGame;
        std::function<bool()> multiplayerFlag;
        std::function<void()> sendPauseGame;
        std::function<void()> sendResumeGame;
        std::function<void()> sendCarControl;
        // "MsgTotalTime" with the local peer's total race time.
        std::function<void(int32_t totalMs)> sendTotalTime;
        std::function<bool()> othersDone;
        // The replicated car states from the race's start to its end, and the shared-screen
        // agreement of the network game (a pause goes to the other devices only with it).
        std::function<void()> startCarStream;
        std::function<void()> endCarStream;
        std::function<bool()> sharedScreen;
        // The device's motion updates on or off (the race steers by tilt).
        std::function<void(bool on)> motionUpdates;
        // Takes the application's race-pause request: true once when one was raised.
        std::function<bool()> takeRacePauseRequest;
        // The event's star rank of a measure (0 to 3) and whether its goal g (0 to 3) is set and
        // reached; unset: the event manager's thresholds and goals (0 stars, no goals without it).
        std::function<int32_t(int32_t eventIndex, int32_t raceType, int32_t measure)> eventStarRank;
        std::function<bool(int32_t eventIndex, int32_t goal)> eventGoalReached;
        // The track's ambient sound (a sound id of the bank) played 2D and looped once the race is
        // loaded, and stopped when the race is left; unset: through the game's sound manager.
        std::function<void(int32_t soundId)> playAmbient;
        std::function<void(int32_t soundId)> stopAmbient;
        // The player leaves the network game (the race given up, or the connection-lost message
        // answered): the session closes, so the others hear of the departure at once.
        std::function<void()> leaveNetworkGame;
    };
    static Services& GetServices();

    GS_Race() = default;

    const char* GetName() override { return "GS_Race"; }
    void Enter() override;
    void Exit(bool leaving) override;
    void Update(int dtMs) override;
    void UpdateScene(int dtMs) override;
    void Render() override;
    bool UsesFader() override { return m_menuMode == kMenuNone; }
    // The race movies' mouse events: the HUD layout editor's drags, the pause button, the camera
    // button, then the current page.
    void OnFlashMouseEvent(const MenuEvent* event) override;
    // The in-game menu's buttons.
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
    // The keys go to the page; without the race pages the state takes the HUD page's debug keys
    // itself while its row names that page, on their release (the race of --race has the same
    // keys as the menus').
    void OnKey(int action, int key) override;
    // The race pages (preview, tutorial, countdown, HUD, crash views) run the race when they are
    // on; off, the state's own start script runs the start and the crash views (a race launched
    // with --race, and the tests of the race itself). The results and outro pages run either way.
    GamePage* StatePage() override;
    static bool& RacePagesEnabled();
    bool UsesRacePages() const { return RacePagesEnabled(); }
    // The HUD movie's values (variables 10 to 38) and its text fields, in states 41 to 48.
    void UpdateHud(int dtMs) override;
    // The steering wheel's centre in HUD movie pixels: the centre of its bounds.
    void UpdateHudClipCenter(float& x, float& y);
    // The HUD movie's characters looked up again (each race page activation).
    void LookUpHudCharacters();
    // What the HUD movie shows. The touch controls (wheel, half-screen buttons, pedals, nitro, the
    // camera button) show from the preview to the crash views with the race pages on, only while
    // touch is the input (always in the HUD layout editor, so they can be dragged); the pause
    // button shows in those states while touch is the input, in both modes. The race's values
    // show from the countdown to the crash views; after the finish the outro shows the final
    // place and time, the results page none of them (its end screen has the standings). The
    // pause menu is drawn alone: the whole HUD hides while it shows.
    struct HudShown {
        bool hud = true;
        bool controls = false;
        bool pauseButton = false;
        bool liveValues = false;
        bool finalValues = false;
    };
    static HudShown HudShownIn(int32_t stateId, bool racePages, InputKind input, int32_t menuMode);
    // The HUD movie's characters shown or hidden for the current state, input and menu.
    void ApplyHudVisibility();
    // The input the race's pages follow (the touch controls, the tutorial's texts): the one used
    // last, except that a race begun after mouse clicks on a machine without a touch screen starts
    // on the keys, as the car's control does; any input after the start counts as it comes.
    InputKind HudInputKind();
    // The countdown's figures: 3, 2 and 1 in the last three of its five steps (0: none), then
    // kCountdownGo for the race's first second; each comes with its voice and its click.
    static constexpr int32_t kCountdownGo = -1;
    static constexpr int32_t kCountdownGoMs = 1000;
    static constexpr uint32_t kCountdownGoText = 0x601A4;
    static int32_t CountdownFigure(int32_t step);
    static void CountdownSounds(int32_t figure, int32_t& voice, int32_t& click);
    int32_t GetCountdownShown() const { return m_countdownShown; }
    // The HUD movie's characters, looked up once after each page activation loaded the movies.
    const RaceHudCharacters& Hud();
    void ActivatePage(bool keepUseStates) override;
    void OnMoviesReloaded() override;
    // The race pages' countdown: 5 steps of 1000 ms from now; the finished flag is raised at its
    // end (the countdown page clears it).
    void StartCountdown();
    // Camera 0 follows the player's car in the race view (the start sequence of the countdown).
    void StartRaceCameraView() { StartRaceCamera(); }
    // The page's camera event at the next update (a camera animation the track does not have
    // ends at once).
    void RequestCameraEvent() { m_bCameraEventPending = true; }
    // A camera reached the end of its animation since the page activated.
    void OnCameraEvent(bool arrived) override;
    bool m_bCameraEventSeen = false;
    // The in-game menu shown (race paused) or hidden (race resumed).
    void OpenInGameMenu();
    void CloseInGameMenu();
    // The pause menu's "Controls": the HUD layout editor while a finger on a touch screen drives
    // (the touch controls are what it arranges), the controls page for the keyboard, the mouse and
    // a controller.
    static bool ControlsOpenTheLayoutEditor(DriveDevice device) { return device == DriveDevice::Touch; }
    // The controls page's texts for the device in use, written again when the device, the control
    // type or the language changed since they were last written.
    void UpdateControlsPage();

    // The race state object of the state factory, when it is one.
    static GS_Race* FindInstance();
    // The number of racers the race slots ask for: the player and every slot 1 to 5 that is not
    // absent.
    static int RacerCountFromSlots(const int32_t slots[6]);

    // One loading step; true once the load is done.
    bool LoadStepOnce();
    // The state's own race data back to the start (countdown, flags, timers).
    void ResetRaceState();
    bool IsLoaded() const { return m_loadStep == kLoadDone; }

    // The race step of a frame under slow motion: dt / factor, a quotient of 0 steps 1 ms, a
    // factor of 0 (or below) steps nothing.
    static int32_t SlowMotionStep(int32_t dtMs, int32_t factor);
    // The racers: at least the player's car, at most six.
    static int ClampRacerCount(int count);

    // The scene, every car's chronometer and the race clock held or run on; a second call with
    // the same value changes nothing.
    void SetPaused(bool paused, bool withSound = true);
    // The race from its start: the scene's restart, the race statistics and the keys cleared,
    // then the preview (38) or the countdown (41).
    void RestartRace(bool toCountdown);
    // The end rules of the race type. force ends the race now; apply runs the race-end duties.
    // True when the race is over.
    bool CheckRaceEnd(bool force, bool apply);
    // Stars of the finished race: 0 outside an event race or for an index below 0.
    int32_t GetStarRank(int32_t eventIndex) const;
    int32_t GetTotalStars(int32_t eventIndex) const;
    // Each running frame: the player's race values into the trophy counters (a wall scrape of the
    // player's car sets the wall-hit flag), then the checks of the running race.
    void FeedTrophies();
    // The index of the career event being raced: the game's event id looked up in the event
    // manager; -1 outside an event race.
    static int32_t RaceEventIndex();

    // A network game runs (the race state's services, else the network clock's flag).
    static bool IsNetworkRace();
    // Network operations. A connection lost (reasons 10 and 12) shows its message over the race,
    // whose OK leaves the race for the multiplayer menu; a resume by the race's master takes the
    // message away again. On the end pages of a race that is over it shows nothing.
    void ShowConnectionLost(int32_t reason, bool broadcast);
    void ResumeWithCarControl(int32_t control, bool broadcast);
    void ShowPlayerLeftMessage(const char* name);
    // The text the HUD shows of the player who left, while it shows; empty otherwise.
    std::string PlayerLeftText() const;
    // The connection-lost message answered: the network game closed, the race left.
    void LeaveAfterConnectionLost();
    // The race given up (the pause menu's "return_btn" answered yes): a network race's session
    // closed, then the career menu after a career event, the main menu after any other race.
    void GiveUpRace();
    // The back key while a network race starts (preview, tutorial, countdown: it waits for the
    // other players, and no pause menu opens): the leave question, whose yes gives the race up.
    void AskToLeaveNetworkStart();
    void SetOnlineNoticeFlag(bool on) { m_bOnlineNotice = on; }
    // A pause asked by the application: taken at the next update.
    void RequestRacePause() { m_bPauseRequested = true; }
    // The frame cap's next step: off, 35, 29, 23, off.
    static void StepFrameCap();
    TrackScene* GetTrackScene() const { return m_pScene; }
    // The ambient sound playing for the race's track; -1 none.
    int32_t GetAmbientSoundId() const { return m_ambientSoundId; }

    // Fields read by the scene and the pages.
    bool m_bPositionsFrozen = false;
    bool m_bPaused = false;
    int32_t m_loadStep = kLoadScene;
    int32_t m_countdownStep = 0;
    int32_t m_countdownMs = 0;
    bool m_bCountdownFinished = false;
    int32_t m_raceTimeMs = 0;
    int32_t m_menuMode = kMenuNone;
    bool m_bConnectionLostShown = false;
    bool m_bOnlineNotice = false;
    bool m_bDialogShown = false;
    bool m_bHudEditorOpen = false;
    int32_t m_raceMode = 0;
    bool m_bSkipShown = false;
    bool m_bRaceOver = false;
    bool m_bContinue = false;
    // The continue button of the end pages (a character of the race's movies); null until the
    // HUD movie names it.
    swfplayer::character* m_pContinueButton = nullptr;
    // The HUD movie's characters (LookUpHudCharacters) and whether a page activation made them
    // stale.
    RaceHudCharacters m_hud;
    bool m_bHudStale = true;
    InputKind m_hudInput = InputKind::Keyboard;
    uint32_t m_hudInputSerial = 0;
    // What the controls page shows: device, control type and language (-1: nothing written yet).
    int32_t m_controlsShown[3] = {-1, -1, -1};
    // The HUD movie's text fields of the race's values ("hud.<variable name>": the trophy, speed,
    // nitro, position, lap, the message lines, the timer, the gap labels, racers and laps) and the
    // clip "hud" that holds them with the controls.
    static constexpr int kHudFieldPosition = 18;
    static constexpr int kHudFieldTimer = 26;
    static constexpr int kHudFieldTotalPlayers = 32;
    static constexpr int kHudFieldTrophy = 13;
    static constexpr int kHudValueFields[13] = {13, 16, 17, 18, 19, 23, 24, 25, 26, 27, 28, 32, 33};
    swfplayer::character* m_hudValueFields[13] = {};
    // The labels that make the values read as "5/6" and "Lap 1/1": each shows while its value
    // does (the index into kHudValueFields).
    struct HudLabel {
        const char* path;
        int valueField;
    };
    static constexpr HudLabel kHudLabels[3] = {{"hud.txt_placeOf", 11}, {"hud.txt_lap", 4}, {"hud.txt_lapOf", 12}};
    swfplayer::character* m_hudLabels[3] = {};
    swfplayer::character* m_pHudRoot = nullptr;
    swfplayer::character* m_pEndScreen = nullptr;
    bool m_bCountdownRunning = false;
    bool m_bCameraEventPending = false;
    // The HUD's trophy announcement: how long the current one has shown (each stays 3.5 s).
    static constexpr int32_t kTrophyAnnounceMs = 3500;
    int32_t m_trophyShownMs = kTrophyAnnounceMs;
    bool m_bTrophyShown = false;
    // The HUD's position flashes for 3 s after the player's position changed: hidden and shown in
    // turns of 250 ms, starting hidden, shown again at the end.
    static constexpr int32_t kPositionFlashMs = 3000;
    static constexpr int32_t kPositionBlinkMs = 250;
    static bool PositionShownAt(int32_t flashLeftMs);
    int32_t m_positionFlashMs = 0;
    // The position the HUD last showed (0: none yet).
    int32_t m_hudPosition = 0;
    int32_t m_obstacleHits = 0;
    bool m_bPauseRequested = false;
    // Frames of the running race (the lead award reads it).
    int32_t m_raceLeadCounter = 0;
    // Network finish: the player is done and the race waits for the others.
    bool m_bWaitingForOthers = false;
    int32_t m_networkWaitMs = 0;
    // The player-left message and its time left; the players who left meanwhile, told next.
    std::string m_playerLeftName;
    int32_t m_playerLeftMs = 0;
    std::vector<std::string> m_playerLeftQueue;
    // The connection loss after the race's end was logged (it is told once, and never shown).
    bool m_bEndConnectionLossLogged = false;
    // Race-end totals: the 28 action totals and the race award total.
    int32_t m_actionTotalSum = 0;
    float m_raceAwardTotal = 0.f;
    // The player's rank at the end (0 before), the race's success and the star measure of its
    // race type.
    int32_t m_finalRank = 0;
    bool m_bRaceSuccess = false;
    int32_t m_starMeasure = 0;
    // Elimination: laps the leader completed that already put out a car.
    int32_t m_eliminations = 0;
    // The player's records of this race; the race cars report to them while the state runs.
    RaceRecordKeeper m_records;
    // The stars the race earned (0 unless an event race met its objective) and the trophies it
    // won, kept for the end screens.
    int32_t m_raceStars = 0;
    std::vector<int32_t> m_raceTrophies;

private:
    // The connection-lost message of igMenu.swf shown (the menu mode says so) or taken away.
    void ShowConnectionLostMessage(bool shown);
    // The page script of the race start: the countdown and the race's start.
    void RunStartScript(int dtMs);
    // The countdown of the race pages, their pending camera event and the lost-wreck respawn.
    void RunPageDuties(int dtMs);
    void RespawnLostWreck(int dtMs);
    void FailLoad(const char* why);
    // The race-end duties of CheckRaceEnd.
    void EndRace(bool success);
    // A network race's places are the standings the results page shows (the room's finish times):
    // every car's position, the player's final place and, as a race won by its place counts it,
    // its objective (a podium place) into the race and the game.
    void TakeNetworkPlaces();
    // The trophy counters and the race's records back to the start.
    void StartRaceRecords();
    // The race end's records: the profile's race counters, the event's stars and its completion,
    // the final trophy check, the tracking event, then the profile saved.
    void RecordRaceEnd(bool success);
    // The race-state hooks of the trophy checks and the race cars' records on or off.
    void InstallRecordHooks(bool on);
    // Elimination: on each lap the leader completes, the last racing car goes out.
    void EliminateLastCars(TrackScene* scene);
    // The star measure of the race type at the end (the table's last column).
    int32_t StarMeasure(int32_t raceType) const;
    void UpdateRunning(int dtMs);
    // The track objects' frame: every race car, then the visibility pass.
    void UpdateTrackObjects(int dtMs);
    // The crash views 43 to 46 and their times.
    static constexpr int kStateWreck = 43;
    static constexpr int kStateSlowMotion = 46;
    static constexpr int32_t kCrashViewMs[4] = {2500, 2000, 2350, 2000};
    int32_t m_crashViewMs = 0;
    // How long the player's car has stood wrecked in the running race without a wreck view.
    int32_t m_lostWreckMs = 0;
    // The cameras reach the race's cars (positions, the player car's visibility) through the
    // current track scene.
    static void LinkCameraCars();
    // Camera 0 follows the player's car in chase mode, as the race page sets the race view up once
    // the start's camera moves are over; this state's own start does it as the countdown begins.
    void StartRaceCamera();

    // The countdown's figure in the HUD movie ("hud.mc_countdown.txt_count") and its sounds.
    void UpdateCountdownDisplay(int dtMs);
    static constexpr int32_t kCountdownUnset = 99;
    int32_t m_countdownShown = kCountdownUnset;
    int32_t m_countdownGoLeftMs = 0;

    // The track's ambient sound (the level record's name) on or off.
    void StartAmbientSound();
    void StopAmbientSound();

    TrackScene* m_pScene = nullptr;
    bool m_bCarCountSet = false;
    int32_t m_ambientSoundId = -1;
    // The clocks SetPaused held: bit i race car i, bit 6 the race clock.
    uint32_t m_pausedClocks = 0;
};
