/*
 * Turns touches, movie button events and keys into driving input for the player's car, and shows
 * the car's state back on the HUD. The event handlers mostly just set flags and remember which
 * finger owns them; Update then runs a fixed series of steps that send key changes, spend nitro,
 * turn the wheel and switch the camera. Activate picks up buttons already held, and Deactivate
 * lets go of the driving keys. The game is reached through RaceHudEnv, so a missing car or clip
 * has to be expected in each step. Nitro accounting is partly static and outlives a page.
 */
#include "menus/RaceHudPage.h"

#include "core/DebugKeys.h"
#include "core/KeyState.h"
#include "menus/T_SWFMovie.h"

#include <algorithm>
#include <cmath>

// Set once a press has been answered and cleared when the button is let go, so a held button
// starts one boost and not one per frame.
bool GP_RaceHud::s_bNitroLatch = false;
// Gauge already promised to running boosts but not yet drained. What a new boost may spend is the
// gauge less this amount.
float GP_RaceHud::s_reserved = 0.f;
int32_t GP_RaceHud::s_totalBoostMs = 0;
float GP_RaceHud::s_boostAmount = 0.f;
// Starts below zero so an early switch is not held back: at game time 0 the last switch already
// counts as 1000 ms ago.
int32_t GP_RaceHud::s_lastCameraSwitch = -1000;
bool GP_RaceHud::s_bNitroActive = false;

// View modes for ApplyCameraViewMode. The row is the profile's camera view, 0 to 2, and
// CameraSwitchStep picks column 0 or 1 from the car's view class. View 1 with class 1 gives 32.
const int32_t GP_RaceHud::kViewTable[3][3] = {
    {6, 6, 0x60012},
    {3, 32, 0x60014},
    {4, 3, 0x60016},
};

namespace {

// A finger that slides back onto a button counts as a new press.
bool pressedKind(int kind) { return kind == RenderFXEvent::PRESS || kind == RenderFXEvent::DRAG_OVER; }

bool releasedKind(int kind) {
    return kind == RenderFXEvent::FOCUS_OUT || kind == RenderFXEvent::RELEASE ||
           kind == RenderFXEvent::RELEASE_OUTSIDE || kind == RenderFXEvent::ROLL_OUT;
}

float clampGauge(float gauge) { return std::clamp(gauge, 0.f, GP_RaceHud::kGaugeFull); }

// Truncated, plus one from a fraction of one half.
float wholeGauge(float gauge) {
    const float whole = std::trunc(gauge);
    return gauge - whole >= 0.5f ? whole + 1.f : whole;
}

// The shown figure drops the fraction, so 66.9 shows as 66. In race statuses 2 and 3 the gauge
// still changes but the shown figure is left as it was.
void showGauge(RaceHudCar* car, float gauge) {
    car->SetNitroGauge(gauge);
    const int32_t status = car->RaceStatus();
    if (status != 2 && status != 3) car->SetDisplayedNitro(static_cast<int32_t>(gauge));
}

} // namespace

GP_RaceHud::GP_RaceHud(RaceHudEnv* env) : m_env(env) {
    int32_t width = 0, height = 0;
    Env().ScreenSize(width, height);
    ScaleForWidth(width, m_scaleX, m_scaleY);
}

// Factors that bring touch points into the coordinates of the wheel's centre. On a screen 480
// wide, a touch at x 100 becomes 239. Widths not listed are used unscaled.
void GP_RaceHud::ScaleForWidth(int32_t width, float& x, float& y) {
    switch (width) {
    case 480: x = y = 2.39f; break;
    case 960: x = y = 1.19f; break;
    case 1024: x = 1.17f; y = 1.f; break;
    case 1280: x = 1.07f; y = 1.f; break;
    default: x = y = 1.f; break;
    }
}

// Activate and Deactivate don't restore these starting values, so they carry over from one page to
// the next until this is called.
void GP_RaceHud::ResetStatics() {
    s_bNitroLatch = false;
    s_reserved = 0.f;
    s_totalBoostMs = 0;
    s_boostAmount = 0.f;
    s_lastCameraSwitch = -1000;
    s_bNitroActive = false;
}

// Sends only on a change: a button held for 100 frames gives one key down, and one key up when it
// is let go. The caller's sent flag is updated through the reference.
void GP_RaceHud::SendIfChanged(bool value, bool& last, uint32_t bit) {
    if (value == last) return;
    last = value;
    Env().SendKey(bit, value);
}

void GP_RaceHud::Activate() {
    RaceHudEnv& env = Env();
    // Clearing the sent flags makes a button that is still held differ from what was last sent, so
    // its key goes down again below.
    m_sentBrake = m_sentLeft = m_sentRight = m_sentAccelerate = false;
    m_lastSteering = false;
    m_bSteering = m_bFingerOutside = false;
    m_bAccelerate = m_bBrake = m_bNitro = m_bLeft = m_bRight = false;
    // Buttons held through the countdown take effect at once.
    const RaceHudCharacters& hud = env.Characters();
    // In the two-button scheme the brake and nitro characters steer left and right instead.
    const bool twoButton = env.ControlScheme() == kTwoButtonScheme;
    for (int i = 0; i < 4; ++i) {
        swfplayer::character* held = env.HeldControllerCharacter(i);
        if (!held) continue;
        if (held == hud.pedal) m_bAccelerate = true;
        else if (held == hud.brake) (twoButton ? m_bLeft : m_bBrake) = true;
        else if (held == hud.pedalBrake || held == hud.pedalBrakeRight) m_bBrake = true;
        else if (held == hud.nitro) (twoButton ? m_bRight : m_bNitro) = true;
        else if (held == hud.nitro2) m_bNitro = true;
    }
    m_bNitroInProgress = false;
    m_nitroRemainingMs = 0;
    m_bCameraRequested = false;
    env.EnablePlayerControlAll();
    env.SetTrafficEnabled(!env.NetworkGame());
    // Super nitro is still set here when Deactivate left for the takedown or slow-motion state.
    // The level, pause effect and post effects are put back, as Deactivate has reset the post
    // effects.
    if (m_bSuperNitro) {
        if (RaceHudCar* car = env.PlayerCar()) car->SetNitroLevel(2);
        env.SetPauseEffect(true, false);
        env.StartBoostPostEffects();
    }
    BrakeStep();
    SendIfChanged(m_bLeft, m_sentLeft, kKeyLeft);
    SendIfChanged(m_bRight, m_sentRight, kKeyRight);
    SendIfChanged(m_bAccelerate, m_sentAccelerate, kKeyAccelerate);
    SteeringStep();
    env.SetExternalLayout(5);
}

// While the HUD editor is open nothing is sent or drained. BrakeStep has to run before NitroStep,
// which reads the sent brake flag to block a boost; the other way round the block would come a
// frame late.
void GP_RaceHud::Update(int dtMs) {
    if (Env().HudEditorOpen()) return;
    BrakeStep();
    SendIfChanged(m_bLeft, m_sentLeft, kKeyLeft);
    SendIfChanged(m_bRight, m_sentRight, kKeyRight);
    NitroStep(dtMs);
    SendIfChanged(m_bAccelerate, m_sentAccelerate, kKeyAccelerate);
    SteeringStep();
    FollowStep();
    CameraSwitchStep();
}

// Shows what the car and the game's keys are doing, so the pedals also move for input that did not
// come from a touch. While a finger steers, SteeringStep turns the wheel instead.
void GP_RaceHud::FollowStep() {
    RaceHudEnv& env = Env();
    const RaceHudCharacters& hud = env.Characters();
    if (RaceHudCar* car = env.PlayerCar(); car && !m_bSteering) {
        // asin is defined only from -1 to 1; a value outside would give NaN. A steering of 0.5
        // turns the wheel by about 0.52 radians, or 30 degrees.
        const float s = std::clamp(car->SteeringShown(), -1.f, 1.f);
        if (s != m_shownWheel) {
            m_shownWheel = s;
            if (hud.wheel) env.SetCharacterRotation(hud.wheel, std::asin(s));
        }
    }
    const bool accelerate = env.TestKey(1, kKeyAccelerate), brake = env.TestKey(1, kKeyBrake);
    if (accelerate != m_bShownAccelerate) {
        m_bShownAccelerate = accelerate;
        if (hud.pedal) env.SetCharacterPressed(hud.pedal, accelerate);
    }
    if (brake != m_bShownBrake) {
        m_bShownBrake = brake;
        for (swfplayer::character* pedal : {hud.pedalBrake, hud.pedalBrakeRight})
            if (pedal) env.SetCharacterPressed(pedal, brake);
    }
}

void GP_RaceHud::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    (void)name;
    (void)arguments;
}

// Only the finger that took the wheel can let it go; another finger's release changes nothing.
void GP_RaceHud::DropSteering(int32_t touch) {
    if (touch != m_steeringTouch) return;
    m_bSteering = false;
    m_steeringTouch = -1;
}

// Finds which HUD button the event belongs to and sets or clears its flag; the keys themselves go
// out in the next step that compares flags. Most flags remember the touch that set them, so two
// fingers on different buttons don't release each other.
void GP_RaceHud::OnFlashMouseEvent(const MenuEvent* event) {
    if (!event) return;
    auto* record = const_cast<MenuEvent*>(event);
    const RaceHudCharacters& hud = Env().Characters();
    swfplayer::character* ch = event->character;
    const int kind = event->type;
    const int touch = event->controller;
    const bool twoButton = Env().ControlScheme() == kTwoButtonScheme;
    bool matched = true;
    if (ch && ch == hud.wheel) {
        if (pressedKind(kind)) {
            m_bSteering = true;
            m_bFingerOutside = false;
            m_steeringTouch = touch;
        } else if (kind == RenderFXEvent::FOCUS_OUT || kind == RenderFXEvent::RELEASE ||
                   kind == RenderFXEvent::RELEASE_OUTSIDE) {
            DropSteering(touch);
        } else if (kind == RenderFXEvent::ROLL_OVER) {
            m_bFingerOutside = false;
        } else if (kind == RenderFXEvent::ROLL_OUT || kind == RenderFXEvent::DRAG_OUT) {
            // Leaving the wheel doesn't stop the steering, so the thumb may wander off it. The
            // mark lets a later release elsewhere end it.
            m_bFingerOutside = true;
        }
    } else if (ch && (ch == hud.nitro || ch == hud.nitro2)) {
        if (releasedKind(kind)) {
            // The release goes by the finger and not by the control scheme, so it clears whichever
            // flag that finger's press had set.
            if (touch == m_rightTouch) {
                m_bRight = false;
                m_rightTouch = -1;
            } else if (touch == m_nitroTouch) {
                m_bNitro = false;
                m_nitroTouch = -1;
            }
        } else if (pressedKind(kind)) {
            if (twoButton && ch == hud.nitro) {
                m_bRight = true;
                m_rightTouch = touch;
            } else {
                // The second nitro button lands here in either scheme; only the first one doubles
                // as steer right.
                m_bNitro = true;
                m_nitroTouch = touch;
            }
        }
    } else if (ch && (ch == hud.brake || ch == hud.pedalBrake || ch == hud.pedalBrakeRight)) {
        if (releasedKind(kind)) {
            if (touch == m_brakeTouch) {
                m_bBrake = false;
                m_brakeTouch = -1;
            } else if (touch == m_leftTouch) {
                m_bLeft = false;
                m_leftTouch = -1;
            } else if (m_bBrake && m_brakeTouch == -1) {
                // A brake picked up by Activate has no touch id, so a release by another id still
                // has to clear it.
                m_bBrake = false;
            } else if (m_bLeft && m_leftTouch == -1) {
                m_bLeft = false;
            }
        } else if (pressedKind(kind)) {
            if (twoButton && ch == hud.brake) {
                m_bLeft = true;
                m_leftTouch = touch;
            } else {
                m_bBrake = true;
                m_brakeTouch = touch;
            }
        }
    } else if (ch && ch == hud.pedal) {
        // The pedal keeps no touch id: a release by any finger on it lets the accelerator go.
        if (releasedKind(kind)) m_bAccelerate = false;
        else if (pressedKind(kind)) m_bAccelerate = true;
    } else {
        matched = false;
    }
    if (matched) record->handled = true;
    // A finger that left the wheel still drops the steering when it is lifted.
    if (m_bFingerOutside && (kind == RenderFXEvent::RELEASE || kind == RenderFXEvent::RELEASE_OUTSIDE)) {
        DropSteering(touch);
        m_bFingerOutside = false;
        record->handled = true;
    }
}

// Only the newest touch is kept. The steering and icon steps compare its slot with their own
// finger before they use the position, and the position is stored already turned to the game's
// view.
void GP_RaceHud::OnTouch(int phase, int x, int y, int slot) {
    (void)phase;
    m_lastTouch = slot;
    Env().RotateToOrientation(x, y);
    m_lastTouchX = x;
    m_lastTouchY = y;
}

void GP_RaceHud::OnKey(int action, int key) {
    (void)action;
    (void)key;
    RaceHudEnv& env = Env();
    if (env.TestKey(KeyState::Pressed, kKeySpace)) m_bNitro = true;
    if (env.TestKey(KeyState::Released, kKeySpace)) m_bNitro = false;
    // Only a request is noted here; CameraSwitchStep acts on it in the next Update.
    if (env.TestKey(KeyState::Released, kKeyCamera)) m_bCameraRequested = true;
    DebugKeys(env);
}

void GP_RaceHud::DebugKeys(RaceHudEnv& env) {
    if (!DebugKeysEnabled()) return;
    if (env.TestKey(KeyState::Released, kKeyA)) env.NextCameraPreset();
    if (env.TestKey(KeyState::Released, kKeyW)) env.WinRace();
    if (env.TestKey(KeyState::Released, kKeyF)) env.RefreshExternalHud();
}

void GP_RaceHud::Deactivate() {
    RaceHudEnv& env = Env();
    env.ResetPostEffects();
    const int32_t next = env.CurrentStateId();
    // Takedown ends the pause effect but keeps the super nitro flag, so Activate can resume it.
    // Slow motion keeps both, and any other state ends both.
    if (next == kStateTakedown) {
        env.SetPauseEffect(false, false);
    } else if (next != kStateSlowMotion) {
        m_bSuperNitro = false;
        env.SetPauseEffect(false, false);
    }
    // The flags are cleared before the steps run so that these send the key-ups and straighten the
    // wheel. Otherwise the game would go on seeing the keys as held.
    m_bBrake = m_bAccelerate = m_bLeft = m_bRight = m_bSteering = m_bFingerOutside = false;
    SteeringStep();
    BrakeStep();
    SendIfChanged(m_bAccelerate, m_sentAccelerate, kKeyAccelerate);
    SendIfChanged(m_bLeft, m_sentLeft, kKeyLeft);
    SendIfChanged(m_bRight, m_sentRight, kKeyRight);
    env.SetExternalLayout(5);
}

// Moves the icon under the finger. The touch is scaled from screen to movie size, then made
// relative to the button. A touch at 480 on a 960 wide screen is 500 in a movie 1000 wide; with
// the button at 4000 twips, or 200, the icon goes to 300.
void GP_RaceHud::MoveIcon(swfplayer::character* button, swfplayer::character* icon) {
    if (!button || !icon || m_lastTouch < 0) return;
    RaceHudEnv& env = Env();
    int32_t sw = 0, sh = 0, mw = 0, mh = 0;
    env.ScreenSize(sw, sh);
    env.MovieSize(mw, mh);
    if (sw <= 0 || sh <= 0) return;
    float tx = 0.f, ty = 0.f;
    env.CharacterTranslation(button, tx, ty);
    const int x = static_cast<int>(static_cast<float>(m_lastTouchX) / static_cast<float>(sw) * static_cast<float>(mw) -
                                   tx / 20.f);
    const int y = static_cast<int>(static_cast<float>(m_lastTouchY) / static_cast<float>(sh) * static_cast<float>(mh) -
                                   ty / 20.f);
    env.SetCharacterPosition(icon, x, y);
}

void GP_RaceHud::BrakeStep() {
    SendIfChanged(m_bBrake, m_sentBrake, kKeyBrake);
    RaceHudEnv& env = Env();
    // The key is sent in every scheme, but the button event and icon belong to the brake alone; in
    // the two-button scheme that character steers left.
    if (!m_bBrake || env.ControlScheme() == kTwoButtonScheme) return;
    const RaceHudCharacters& hud = env.Characters();
    if (hud.brake) env.HalfScreenButtonEvent(hud.brake);
    if (m_brakeTouch == m_lastTouch) MoveIcon(hud.brake, hud.brakeIcon);
}

void GP_RaceHud::SteeringStep() {
    RaceHudEnv& env = Env();
    const RaceHudCharacters& hud = env.Characters();
    RaceHudCar* car = env.PlayerCar();
    if (m_bSteering != m_lastSteering) {
        m_lastSteering = m_bSteering;
        // Runs once when the finger lets go: the wheel turns straight and the car's steering
        // returns to 0.
        if (!m_bSteering) {
            if (hud.wheel) env.SetCharacterRotation(hud.wheel, 0.f);
            if (car) car->SetWheelSteering(0.f);
        }
    }
    // The stored position may belong to another finger, say one on the pedal. The wheel then keeps
    // its last angle instead of jumping to that finger.
    if (!m_bSteering || m_steeringTouch != m_lastTouch) return;
    env.UpdateWheelCentre(m_wheelCentreX, m_wheelCentreY);
    const float px = static_cast<float>(static_cast<int>(static_cast<float>(m_lastTouchX) * m_scaleX));
    const float py = static_cast<float>(static_cast<int>(static_cast<float>(m_lastTouchY) * m_scaleY));
    float dx = px - m_wheelCentreX;
    const float dy = py - m_wheelCentreY;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Dividing by the distance gives the sine of the wheel's angle. A finger 30 right of and 40
    // above the centre is 50 away, so the steering is 0.6. Right on the centre, dx is already 0
    // and the division is skipped.
    if (length > 0.f) dx /= length;
    const float s = std::clamp(dx, -1.f, 1.f);
    if (hud.wheel) env.SetCharacterRotation(hud.wheel, std::asin(s));
    if (car) car->SetWheelSteering(s);
}

// The nitro level stays as it is here; the next NitroStep finds no boost time left and drops it
// through EndNitroLevel.
void GP_RaceHud::EndSuperNitro() {
    m_bSuperNitro = false;
    Env().SetPauseEffect(false, false);
}

// NitroStep calls this in every frame without boost time, so a level already below 0 returns
// early. Otherwise the level goes to -1, no boost, and the accounting starts from nothing.
void GP_RaceHud::EndNitroLevel(RaceHudCar* car) {
    m_nitroRemainingMs = 0;
    if (car->NitroLevel() < 0) return;
    car->SetNitroLevel(-1);
    s_reserved = 0.f;
    s_totalBoostMs = 0;
    s_boostAmount = 0.f;
    m_bNitroInProgress = false;
}

// Runs one frame of nitro. Super nitro drains the gauge until it is empty or blocked; otherwise a
// new press may add a boost stage, and running stages are paid off over time. The gauge moves only
// in race statuses 0, 2 and 3.
void GP_RaceHud::NitroStep(int dtMs) {
    RaceHudEnv& env = Env();
    RaceHudCar* car = env.PlayerCar();
    const int32_t status = car ? car->RaceStatus() : 1;
    if (car && (status == 0 || status == 2 || status == 3)) {
        const bool blocked = m_sentBrake || car->Speed() < 0.f;
        s_bNitroActive = m_bNitroInProgress || m_bSuperNitro;
        if (m_bSuperNitro) {
            float gauge = car->NitroGauge();
            if (gauge <= 0.f || blocked) {
                EndSuperNitro();
            } else {
                const float duration = car->NitroDurationFactor() * 3000.f;
                float amount = 0.f;
                if (std::fabs(duration) >= 0.0001f) {
                    // Higher levels drain faster. At level 2 with a factor of 1, a 20 ms frame
                    // counts as 60 of 3000 ms and costs a fiftieth of kGaugeStep.
                    const float t = static_cast<float>((car->NitroLevel() + 1) * dtMs);
                    amount = t > duration ? kGaugeStep : (t < 0.f ? 0.f : t * kGaugeStep / duration);
                }
                // Takes off the amount worked out in the frame before; this frame's amount waits
                // in s_reserved for the next one.
                gauge = clampGauge(gauge - s_reserved);
                s_reserved = amount;
                showGauge(car, gauge);
                car->SetSuperNitroFlag(true);
            }
        } else {
            bool startSuper = false;
            if (!m_bNitro) {
                s_bNitroLatch = false;
            } else if (!s_bNitroLatch && !blocked) {
                const float gauge = car->NitroGauge();
                const int32_t level = car->NitroLevel();
                // The unpromised gauge must cover a whole step. From level 2 up only a full gauge
                // passes, and that starts super nitro.
                if (gauge - s_reserved >= kGaugeStep && (level < 2 || gauge == 100.f)) {
                    m_bNitroInProgress = true;
                    s_bNitroLatch = true;
                    if (level == -1) car->ClearBoostTimer();
                    if (gauge == kGaugeFull) {
                        startSuper = true;
                    } else {
                        car->SetNitroLevel(level + 1);
                        const int32_t boost = static_cast<int32_t>(car->NitroDurationFactor() * 3000.f);
                        // A stage adds its time and its cost but takes nothing from the gauge yet.
                        // With a factor of 1, two quick presses make about 6000 ms and two steps
                        // to pay off.
                        m_nitroRemainingMs += boost;
                        s_totalBoostMs += boost;
                        s_reserved += kGaugeStep;
                        s_boostAmount += kGaugeStep;
                    }
                } else if (gauge - s_reserved < kGaugeStep) {
                    // Too little gauge also sets the latch, so a held button plays the empty sound
                    // once and not in every frame.
                    s_bNitroLatch = true;
                    if (level < 0 && !env.SoundPlaying(kEmptyGaugeSound)) env.PlaySoundAtPlayer(kEmptyGaugeSound);
                }
            }
            if (m_nitroRemainingMs > 0) {
                const int32_t level = car->NitroLevel();
                // Time runs faster at higher levels: at level 1 a 16 ms frame uses up 32 ms.
                m_nitroRemainingMs = std::max(0, m_nitroRemainingMs - (level + 1) * dtMs);
                if (blocked) m_nitroRemainingMs = 0;
                float gauge = car->NitroGauge();
                if (m_nitroRemainingMs == 0) {
                    // At the end the gauge is rounded to a whole number, which removes the last
                    // sliver left by the frame steps. When braking or reversing cuts a boost
                    // short, the part not yet drained stays in the gauge.
                    gauge = clampGauge(wholeGauge(gauge));
                } else {
                    float target = 0.f;
                    if (std::fabs(static_cast<float>(s_totalBoostMs)) >= 0.0001f)
                        target = m_nitroRemainingMs > s_totalBoostMs
                                     ? s_boostAmount
                                     : s_boostAmount * static_cast<float>(m_nitroRemainingMs) /
                                           static_cast<float>(s_totalBoostMs);
                    // The target is the share of the cost still owed, and the gauge drops by the
                    // change in it. With 1500 of 3000 ms left, half the cost is still reserved and
                    // the other half has been taken.
                    gauge = clampGauge(gauge - (s_reserved - target));
                    s_reserved = target;
                }
                showGauge(car, gauge);
                if (m_nitroRemainingMs == 0) {
                    s_totalBoostMs = 0;
                    s_boostAmount = 0.f;
                    s_reserved = 0.f;
                }
            }
            // Starting super nitro also ends a running boost here, so no leftover boost time is
            // counted after it.
            if (m_nitroRemainingMs == 0 || startSuper) EndNitroLevel(car);
            if (startSuper) {
                if (!m_bSuperNitro) {
                    m_bSuperNitro = true;
                    env.SetPauseEffect(true, true);
                }
                car->SetNitroLevel(-2);
                car->SetNitroLevel(2);
            }
        }
    }
    // Outside the status test, so the button responds even without a car or before the gauge may
    // move.
    if (m_bNitro && env.ControlScheme() != kTwoButtonScheme) {
        const RaceHudCharacters& hud = env.Characters();
        if (hud.nitro) env.HalfScreenButtonEvent(hud.nitro);
        if (m_nitroTouch == m_lastTouch) MoveIcon(hud.nitro, hud.nitroIcon);
    }
}

void GP_RaceHud::CameraSwitchStep() {
    if (!m_bCameraRequested) return;
    RaceHudEnv& env = Env();
    // The request is used up even when it comes too soon after the last switch, so it is dropped
    // and not carried out later.
    m_bCameraRequested = false;
    const int32_t now = env.GameTime();
    if (now - s_lastCameraSwitch < kCameraSwitchMs) return;
    s_lastCameraSwitch = now;
    int32_t view = env.CameraView() + 1;
    // Wraps 2 to 0 and also catches a stored view out of range, which would otherwise index
    // outside the table.
    if (view >= 3 || view < 0) view = 0;
    RaceHudCar* car = env.PlayerCar();
    const int32_t column = car ? std::clamp(car->ViewClass(), 0, 1) : 0;
    env.ApplyCameraViewMode(kViewTable[view][column]);
    env.SetCameraView(view);
    if (env.AlternateViewFlag()) env.SetAlternateCameraView(view);
    // Saved after the main and second camera types are both written, so one save holds both.
    env.SaveProfile();
    if (car && env.NetworkGame() && !env.CameraAnnounceSuppressed()) car->SetAnnouncedView(view);
}
