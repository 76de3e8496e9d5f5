/*
 * Carries a race from the track preview through the tutorial and countdown to the driving state,
 * and runs the short interruptions that hand control back to it. A page sets the scene in
 * Activate, watches timers, sounds, fades or input through RaceFlowEnv, and leaves by ChangeState;
 * Deactivate then undoes what Activate changed, so the two have to be edited as a pair. Offline,
 * the player's taps and keys move the chain on, while in network games readiness and start checks
 * do. The wreck and takedown pages also share one random generator for their remarks.
 */
#include "menus/RaceFlowPages.h"

#include "core/KeyState.h"
#include "core/StateFactory.h"
#include "menus/T_SWFMovie.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kStateTutorial = 40;
constexpr int32_t kStateCountdown = 41;
constexpr int32_t kStateRace = 42;
constexpr int32_t kPreviewPage = 6;
constexpr uint32_t kKeySpace = 512u;
constexpr int32_t kWreckRemark = 177;
constexpr int32_t kTakedownRemark = 159;
constexpr int32_t kSlowMotionReferenceMs = 2500;

// Track locations 1..12 to their introduction lines.
constexpr int32_t kTrackIntros[12] = {102, 109, 101, 104, 106, 103, 105, 108, 112, 111, 107, 110};

// The character is compared by address with the movie's skip button. It must be non-null, so an
// event without a character does not match when the movie, and with it the button, is missing.
bool isSkipButton(RaceFlowEnv& env, const MenuEvent* event) {
    return event && event->character && static_cast<const void*>(event->character) == env.SkipButton();
}

void playRemark(RaceFlowEnv& env, int32_t baseId) {
    // Draw() reaches exactly 1.0 when the upper 16 bits of the seed are all ones, and the remark
    // is left out then; any other draw plays it.
    if (GetRemarkRandom().Draw() < 1.0f) env.PlayRemark(baseId);
}

} // namespace

float RemarkRandom::Draw() {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From seed 0 the first
    // step gives 1013904223, whose upper half is 15470, so the first draw is about 0.236.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 16) / 65535.f;
}

RemarkRandom& GetRemarkRandom() {
    // One instance serves every caller, so wreck and takedown remarks draw from the same running
    // sequence.
    static RemarkRandom random;
    return random;
}

// ---- 38: the track preview ----

int32_t GP_RaceStart::IntroSound(int32_t raceType, int32_t trackLocation, bool voicePlayed) {
    if (!voicePlayed) return 90 + raceType;
    if (trackLocation >= 1 && trackLocation <= 12) return kTrackIntros[trackLocation - 1];
    return -1;
}

void GP_RaceStart::Activate() {
    RaceFlowEnv& env = Env();
    m_bSkipping = false;
    m_bFirstUpdate = true;
    m_networkWaitMs = 0;
    env.ResetRaceForPreview();
    // Emptied first so that statuses from an earlier visit are not handed back by Deactivate.
    m_savedStatus.clear();
    env.HoldCarsOnStartLine(m_savedStatus, -1, 1, 0);
    if (env.NetworkGame()) env.SendCarControl();
    const int32_t line = 90 + env.RaceType();
    // Read before the line is marked as played; the other way round, IntroSound would skip the
    // race type's line even on its first visit.
    const bool played = env.VoicePlayed(line);
    if (!played) env.SetVoicePlayed(line);
    m_introSoundId = IntroSound(env.RaceType(), env.TrackLocation(), played);
    m_introHandle = m_introSoundId >= 0 ? env.PlaySound(m_introSoundId) : -1;
    env.SetOnlineNotice(true);
    env.SetRaceLoaded();
}

void GP_RaceStart::UpdateScene(int dtMs) {
    RaceFlowEnv& env = Env();
    const bool network = env.NetworkGame();
    if (!network && m_bFirstUpdate) env.SetSkipShown(true);
    m_bFirstUpdate = false;
    env.ShowCameraAnimation(0);
    if (!network) {
        const bool introPlaying = m_introHandle >= 0 && env.SoundPlaying(m_introHandle);
        // Both the camera flight and the voice must be over. Later frames call this again while
        // the screen fades, and m_bSkipping makes those calls do nothing.
        if (env.CameraAnimationFinished() && !introPlaying) SkipPreview(true);
    } else {
        m_networkWaitMs += dtMs;
        // The wait is counted from Activate. Clearing it means the connection error is raised
        // again only after another full 60 seconds, not on each frame.
        if (m_networkWaitMs > kNetworkWaitMs) {
            m_networkWaitMs = 0;
            env.RaiseConnectionLost();
        }
        if (!m_bSkipping && env.AllPlayersReady()) SkipPreview(true);
    }
    // SkipPreview only begins the fade; the state changes here, once the fader reports that the
    // screen is out.
    if (m_bSkipping && env.FaderState() == 3) env.ChangeState(kStateTutorial, true, true);
}

// Pass true for a skip decided on this machine and false for one received from a peer. The
// received kind neither checks readiness nor broadcasts, so peers do not echo the message back and
// forth.
void GP_RaceStart::SkipPreview(bool local) {
    if (m_bSkipping) return;
    RaceFlowEnv& env = Env();
    env.SetOnlineNotice(false);
    if (env.NetworkGame() && local) {
        // A local skip goes to the others only once every player is ready.
        if (!env.AllPlayersReady()) return;
        env.BroadcastSkipPreview();
    }
    // Set only after the readiness check, so a refused skip can be tried again.
    m_bSkipping = true;
    env.StartFade(0, kFadeMs, 250, 1);
    // The voice fades over the same kFadeMs as the screen.
    if (m_introHandle >= 0 && env.SoundPlaying(m_introHandle)) env.StopSound(m_introHandle, kFadeMs);
}

void GP_RaceStart::OnFlashMouseEvent(const MenuEvent* event) {
    RaceFlowEnv& env = Env();
    if (!event || event->type != RenderFXEvent::CLICKED || !isSkipButton(env, event)) return;
    if (!env.SkipShown() || env.RaceMode() != 0 || env.NetworkGame()) return;
    SkipPreview(true);
    env.SetSkipShown(false);
    env.PlaySound(kSkipSound);
}

void GP_RaceStart::OnKey(int action, int key) {
    (void)key;
    if (action != 2 || Env().NetworkGame()) return;
    if (Env().KeyWord(KeyState::Released) == kKeySpace) SkipPreview(true);
}

void GP_RaceStart::Deactivate() {
    RaceFlowEnv& env = Env();
    // The arguments after the status list match those given to HoldCarsOnStartLine in Activate;
    // keep both calls in step.
    env.ReleaseCarsFromStartLine(m_savedStatus, -1, 1, 0);
    env.ResetActiveCamera();
    env.HideCameraAnimation(0);
    env.SetSkipShown(false);
}

void OnRemoteSkipTrackPreview() {
    // The index is a slot in sGamePages, not the state number. The cast yields null for an empty
    // slot or another page type, and the message is then dropped.
    if (auto* page = dynamic_cast<GP_RaceStart*>(sGamePages[kPreviewPage])) page->SkipPreview(false);
}

// ---- 40: the tutorial ----

std::vector<uint32_t> GP_RaceTutorial::PageTextIds(int32_t scheme, bool schemeSeen, int32_t raceType,
                                                   bool raceTypeSeen) {
    // Ids come in title and body pairs: two pages for an unseen scheme, one for an unseen race
    // type. Scheme 2 with race type 3, both unseen, gives 0xB002A to 0xB002D, then 0xB003A and
    // 0xB003B, so three pages. If both were seen the list is empty.
    std::vector<uint32_t> ids;
    if (!schemeSeen) {
        uint32_t first = 0xB0022;
        if (scheme == 1) first = 0xB0026;
        else if (scheme == 2) first = 0xB002A;
        else if (scheme == 3) first = 0xB002E;
        for (uint32_t k = 0; k < 4; ++k) ids.push_back(first + k);
    }
    if (!raceTypeSeen) {
        // Race types without a case use this pair. It starts just past kLastSchemeText, so
        // IsSchemeText cannot mistake a race type's page for a scheme page.
        uint32_t first = 0xB0032;
        switch (raceType) {
        case 1: first = 0xB0034; break;
        case 2: first = 0xB0040; break;
        case 3: first = 0xB003A; break;
        case 4: first = 0xB0036; break;
        case 5: first = 0xB0038; break;
        case 8: first = 0xB003E; break;
        case 9: first = 0xB003C; break;
        default: break;
        }
        ids.push_back(first);
        ids.push_back(first + 1);
    }
    return ids;
}

void GP_RaceTutorial::OnSceneLoaded() { Env().StartCameraAnimationAtLineEnd(1); }

void GP_RaceTutorial::Activate() {
    RaceFlowEnv& env = Env();
    env.RestartTrack();
    env.ResetFrameRateAverage();
    m_savedStatus.clear();
    env.PrepareTutorialCars(m_savedStatus);
    env.PlayStartLights(1);
    m_bSkipRequested = m_bShown = m_bRunning = false;
    if (env.NetworkGame()) env.RequestClockSync();
    else env.SetSkipShown(true);
    // Stays false until StartTutorial has pages to show, so Deactivate does not hide a tutorial
    // that was never opened.
    m_bHasMovie = false;
}

// Fills m_texts with title and body in turn and shows the first page. Returns false when there is
// nothing left to teach, and the caller then goes straight to the countdown.
bool GP_RaceTutorial::StartTutorial() {
    RaceFlowEnv& env = Env();
    m_bBuilt = true;
    m_bRunning = true;
    m_texts.clear();
    const int32_t scheme = env.ControlScheme();
    const int32_t raceType = env.RaceType();
    const DriveDevice device = env.Device();
    const TextLookup text = [&env](uint32_t id) { return env.Text(id); };
    const std::vector<uint32_t> ids =
        PageTextIds(scheme, env.ControlTutorialSeen(scheme), raceType, env.RaceTypeTutorialSeen(raceType));
    int32_t schemePage = 0;
    for (size_t k = 0; k + 1 < ids.size(); k += 2) {
        if (IsSchemeText(ids[k])) {
            // schemePage goes 0, then 1, over the two scheme pairs; their ids only mark the place,
            // as the text comes from the device's controls.
            const ControlPage page = TutorialControlPage(schemePage++, device, env.DeviceControlType(device), text);
            m_texts.push_back(page.title);
            m_texts.push_back(page.body);
        } else {
            m_texts.push_back(env.Text(ids[k]));
            m_texts.push_back(env.Text(ids[k + 1]));
        }
    }
    if (m_texts.empty()) {
        // Nothing to show: no tap may end the tutorial a second time.
        m_bRunning = false;
        return false;
    }
    m_bHasMovie = env.HasHudMovie();
    env.ShowTutorial(true);
    env.HideTouchToSkipText();
    ShowPage(0);
    return true;
}

// Page n uses entries 2n and 2n + 1, so page 2 reads 4 and 5. There is no range check: n must be
// below half the size of m_texts.
void GP_RaceTutorial::ShowPage(int32_t n) { Env().SetTutorialPage(m_texts[2 * n], m_texts[2 * n + 1]); }

// Reached from the camera animation, the skip button or the key. Offline, the first call builds
// the pages and m_bShown keeps later calls from starting them over; in a network game it only
// notes the request, which Update acts on.
void GP_RaceTutorial::OnCameraEvent() {
    RaceFlowEnv& env = Env();
    if (!env.NetworkGame()) {
        if (!m_bShown) {
            m_bRunning = false;
            m_page = 0;
            m_bBuilt = false;
            m_bSpare = false;
            if (!StartTutorial()) {
                env.ChangeState(kStateCountdown, true, true);
            } else {
                m_bShown = true;
                // Paired with SetPaused(false) in TurnPage after the last page.
                env.RequestRacePause();
            }
        }
    } else {
        m_bSkipRequested = true;
    }
    env.SetSkipShown(false);
}

void GP_RaceTutorial::OnFlashMouseEvent(const MenuEvent* event) {
    RaceFlowEnv& env = Env();
    if (!event || env.NetworkGame()) return;
    if (event->type == RenderFXEvent::CLICKED && isSkipButton(env, event) && env.SkipShown() && env.RaceMode() == 0) {
        OnCameraEvent();
        env.SetSkipShown(false);
        env.PlaySound(GP_RaceStart::kSkipSound);
        return;
    }
    if (event->type != RenderFXEvent::RELEASE) return;
    TurnPage();
}

void GP_RaceTutorial::TurnPage() {
    RaceFlowEnv& env = Env();
    if (!m_bRunning || env.NetworkGame()) return;
    const int32_t pages = static_cast<int32_t>(m_texts.size() / 2);
    // With three pages, two taps show pages 1 and 2; the third raises m_page to 3 and leaves for
    // the countdown.
    if (++m_page < pages) {
        ShowPage(m_page);
        env.PlaySound(GP_RaceStart::kSkipSound);
        return;
    }
    // Cleared before leaving, so a further tap during the change of state is ignored.
    m_bRunning = false;
    env.ChangeState(kStateCountdown, true, true);
    env.SetPaused(false);
    env.PlaySound(GP_RaceStart::kSkipSound);
}

void GP_RaceTutorial::OnKey(int action, int key) {
    (void)key;
    if (action == 0 && (Env().KeyWord(KeyState::Pressed) & kKeySpace) && !Env().NetworkGame()) OnCameraEvent();
}

void GP_RaceTutorial::Update(int dtMs) {
    (void)dtMs;
    RaceFlowEnv& env = Env();
    if (!env.NetworkGame()) return;
    if ((m_bSkipRequested && env.StartCheckPasses()) || env.AllPlayersReady())
        env.ChangeState(kStateCountdown, false, true);
}

void GP_RaceTutorial::Deactivate() {
    RaceFlowEnv& env = Env();
    env.RestoreTutorialCars(m_savedStatus);
    env.SetActiveCameraViewMode(3);
    env.HideCameraAnimation(1);
    env.SetSkipShown(false);
    if (m_bHasMovie) env.ShowTutorial(false);
}

// ---- 41: the countdown ----

int32_t GP_RaceCountdown::StartSound(int32_t raceSetup, int32_t engineType) {
    // Gives 17 to 19 plain, 20 to 22 for engine type 6 and 23 to 25 for type 4, without overlap.
    // Set-up 1 with type 6 gives 21.
    int32_t id = raceSetup == 0 ? 17 : (raceSetup == 1 ? 18 : 19);
    if (engineType == 4) id += 6;
    else if (engineType == 6) id += 3;
    return id;
}

void GP_RaceCountdown::OnSceneLoaded() { Env().StartCameraAnimationAtLineEnd(2); }

void GP_RaceCountdown::Activate() {
    RaceFlowEnv& env = Env();
    m_networkWaitMs = 0;
    // The race starts: its statistics from zero, its type and control scheme recorded (after the
    // tutorial, which reads them).
    env.ResetRaceStats();
    env.SetTraffic(false);
    env.EnableCarsWithoutControl();
    env.ResetActiveCamera();
    m_startSoundId = StartSound(env.RaceSetup(), env.CarParam(0, 8));
    env.PlaySoundAtCar(m_startSoundId, 0);
    // PlaySoundAtCar returns no handle, so the sound id itself is what Update passes on to follow
    // the car.
    m_startHandle = m_startSoundId;
    env.StartTrackStartSequence();
    env.ResetTrophies();
    env.SetCountdown(5, 1000);
}

void GP_RaceCountdown::Update(int dtMs) {
    RaceFlowEnv& env = Env();
    if (env.NetworkGame()) {
        m_networkWaitMs += dtMs;
        if (m_networkWaitMs > kNetworkWaitMs) {
            m_networkWaitMs = 0;
            env.RaiseConnectionLost();
        }
    }
    env.FollowCarWithSound(m_startHandle, 0);
    if (!env.TakeCountdownFinished()) return;
    // The lap clocks start only when the countdown is over, so waiting on the line does not count
    // as lap time.
    env.StartLapClocks();
    if (env.NetworkGame()) env.TellNetworkRaceStarted();
    env.ChangeState(kStateRace, false, true);
    env.PlayStartLights(2);
}

void GP_RaceCountdown::OnCameraEvent() { Env().SetUpRaceCameras(); }

void GP_RaceCountdown::Deactivate() {
    RaceFlowEnv& env = Env();
    env.ResetActiveCamera();
    env.EnablePlayerControlAndNavLines();
    env.ResetTrophies();
    env.HideCameraAnimation(2);
}

// ---- 43: the wreck ----

int32_t GP_RaceWreck::SlowMotionFactor(int32_t remainingMs) {
    if (remainingMs > kDurationMs) return 50;
    if (remainingMs < 0) return 1;
    // Falls in a line from 50 to 1: 2500 ms left gives 50, 1250 gives 25 (24.5 cut to 24, plus 1)
    // and 0 gives 1.
    return remainingMs * 49 / kDurationMs + 1;
}

void GP_RaceWreck::Activate() {
    RaceFlowEnv& env = Env();
    m_remainingMs = kDurationMs;
    // A fade already under way is left alone. The 2000 ms delay and 500 ms fade together equal
    // kDurationMs.
    if (env.FaderState() < 2) env.StartFade(2000, 500, 1, 0);
    env.PlayCrashSound(0);
    playRemark(env, kWreckRemark);
    env.BeginCrashView(0, kDurationMs, true);
    env.FadeTrackColour(2, true);
}

void GP_RaceWreck::Update(int dtMs) {
    (void)dtMs;
    RaceFlowEnv& env = Env();
    // Uses the frame's real time instead of dtMs, so the slow motion set below does not stretch
    // its own timer.
    m_remainingMs -= env.FrameTimeMs();
    env.SetSlowMotion(SlowMotionFactor(m_remainingMs));
    if (m_remainingMs < 0) env.ChangeState(kStateRace, false, true);
}

void GP_RaceWreck::Deactivate() {
    RaceFlowEnv& env = Env();
    env.SetSlowMotion(1);
    env.EndWreck();
    env.FadeTrackColour(2, false);
}

// ---- 44: the takedown ----

void GP_RaceTakedown::Activate() {
    RaceFlowEnv& env = Env();
    m_remainingMs = kDurationMs;
    m_bSpare = false;
    // A negative index means no victim: the crash sound, crash view and velocity change are
    // skipped, though EndTakedown still receives the value.
    m_victim = env.TakedownVictim();
    m_savedLevel = env.PlayerNitroLevel();
    if (m_victim >= 0) env.PlayCrashSound(m_victim);
    playRemark(env, kTakedownRemark);
    env.HoldPlayerForTakedown(true);
    m_savedGauge = env.PlayerNitroGauge();
    if (m_victim >= 0) env.BeginCrashView(m_victim, kDurationMs, false);
    env.FadeTrackColour(1, true);
}

void GP_RaceTakedown::Update(int dtMs) {
    (void)dtMs;
    RaceFlowEnv& env = Env();
    m_remainingMs -= env.FrameTimeMs();
    if (m_victim >= 0) env.HalveCarVelocity(m_victim);
    // The ramp is scaled to 2500 ms but this page lasts 2000, so it begins near 40 instead of 50;
    // 1000 ms left gives 20.
    const int32_t factor =
        m_remainingMs < 0 ? 1 : std::min(50, m_remainingMs * 49 / kSlowMotionReferenceMs + 1);
    env.SetSlowMotion(factor);
    if (m_remainingMs < 1) env.ChangeState(kStateRace, false, true);
}

void GP_RaceTakedown::Deactivate() {
    RaceFlowEnv& env = Env();
    env.SetSlowMotion(1);
    env.HoldPlayerForTakedown(false);
    env.EndTakedown(m_victim);
    // Puts back the nitro noted in Activate, with the gauge held to 0..96.
    env.RestorePlayerNitro(std::clamp(m_savedGauge, 0.f, 96.f), m_savedLevel);
    env.FadeTrackColour(1, false);
    env.CaptureWorkingViewAndBlend(1000, -1);
}

// ---- 45: the camera cut ----

void GP_RaceCameraCut::Activate() {
    Env().BeginCameraCut();
    m_remainingMs = kDurationMs;
}

void GP_RaceCameraCut::Update(int dtMs) {
    (void)dtMs;
    m_remainingMs -= Env().FrameTimeMs();
    // Only the timer ends the cut, since the page's camera event handler is empty. At 100 ms a
    // frame, 50 ms remain after 23 frames and the 24th returns to the race.
    if (m_remainingMs < 0) Env().ChangeState(kStateRace, false, true);
}

void GP_RaceCameraCut::Deactivate() { Env().EndCameraCut(); }

// ---- 46: the slow motion ----

void GP_RaceSlowMotion::Activate() {
    Env().SetSlowMotion(2);
    m_remainingMs = kDurationMs;
    m_bCaptured = false;
}

void GP_RaceSlowMotion::Update(int dtMs) {
    (void)dtMs;
    RaceFlowEnv& env = Env();
    env.ShowPlayerCar();
    m_remainingMs -= env.FrameTimeMs();
    if (m_remainingMs < 0) {
        env.ChangeState(kStateRace, false, true);
        // Returning here keeps a page that is already leaving from starting a new camera blend.
        return;
    }
    // Happens once, in the last second and after any earlier blend is done. Without the flag, the
    // view could be captured again as soon as this blend finished.
    if (!m_bCaptured && m_remainingMs < 1000 && env.CameraBlendFinished()) {
        m_bCaptured = true;
        env.CaptureWorkingViewAndBlend(1000, 3);
    }
}

void GP_RaceSlowMotion::Deactivate() { Env().SetSlowMotion(1); }
