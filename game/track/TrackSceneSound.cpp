// The race sounds of the track scene: the racers' engine sounds built from the engine sound sets
// file and fed every frame, the player's shift, limiter, overtaking and nitro sounds, and the
// player's crash, scrape, landing, surface and tyre sounds. Sound only reads the race world.
// docs/race-sounds.md.
#include "track/TrackScene.h"

#include "track/EngineSoundSets.h"
#include "track/TrackSoundPort.h"

#include "race/CarManager.h"
#include "race/CarRaceHooks.h"
#include "race/DeviceDetailSettings.h"
#include "race/RaceCar.h"

#include "core/Game.h"
#include "core/GameAccessors.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

using zorvik::core::vector3df;

namespace {

constexpr int32_t kDefaultEngineSoundType = 8;
constexpr int32_t kReducedLayerOffset = 120;
constexpr int kCarParamTurbo = 50;
constexpr int32_t kEffectsGroup = 2;
constexpr float kPlayerLayerGain = 0.4f;
constexpr float kOpponentLayerGain = 0.6f;
constexpr float kExtraLayerGain = 0.4f;

// Driving-model bits the sounds read.
constexpr uint32_t kContactBits = 0x00F0;
// The contact and scrape bits are tested in m_stateWord, while the airborne, landing, drifting and
// slide bits are tested in m_flagWord. The two words do not share meanings: 0x1000 in the flag
// word is part of the 0x1800 test that picks surface loop 8.
constexpr uint32_t kScrapeBit = 0x1000;
constexpr uint32_t kAirborneBits = 0x18000;
constexpr uint32_t kLandingBit = 0x80000;
constexpr uint32_t kDriftingBit = 0x20000;
constexpr uint32_t kSlideBits = 0x3;

// Sounds of the bank.
constexpr int32_t kScrapeLoop = 30;
constexpr int32_t kLandingSound = 4;
constexpr int32_t kCrashWall = 29;
// The crash, curb and back-on-road ids each start a run of three consecutive sounds from which one
// is drawn at random: 26 to 28, 11 to 13 and 14 to 16. The wall sound, 29, follows the crash run
// and is never drawn from it.
constexpr int32_t kCrashFirst = 26;
constexpr int32_t kCurbFirst = 11;
constexpr int32_t kBackOnRoadFirst = 14;
constexpr int32_t kNitroStop = 50;
constexpr int32_t kNitroLoopFirst = 56;
constexpr int32_t kPauseLookSound = 59;
constexpr int32_t kOvertakeFamily = 121;
// Ids that stopEffectLoops may stop. A loop started by the effect code must be listed here, or it
// would play on under the next one. Id 4 is left out because it is the landing one-shot.
constexpr int32_t kEffectLoops[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, kScrapeLoop};

constexpr int32_t kLandingAirMs = 300;
constexpr int32_t kOvertakeWindowMs = 1500;

int stateId() { return carenv::StateId(); }
namespace track_scene_sound {
// The current state's race kind (column 0 of the state table).
int stateMode() { return carenv::RaceKind(); }
} // namespace track_scene_sound
// In these two states UpdateSounds no longer switches an engine back on, and UpdateCarEffectSounds
// stops the effect loops.
bool outroState(int id) { return id == 43 || id == 44; }

float distanceSq(const vector3df& a, const vector3df& b) { return (a - b).getLengthSQ(); }

// The crash sound's volume by impact speed (km/h); only asked above 10.
float crashVolume(float s) {
    // Each speed band has its own ramp: 20 km/h gives 0.55, 90 gives 0.7 and 185 gives 0.85. Below
    // 10 the first ramp would sink under 0.1, which is why the caller tests the speed first.
    if (s < 30.f) return 0.1f + 0.9f * (s - 10.f) / 20.f;
    if (s < 150.f) return 0.4f + 0.6f * (s - 30.f) / 120.f;
    if (s <= 220.f) return 0.7f + 0.3f * (s - 150.f) / 70.f;
    return 1.f;
}

// Keeps at most one effect loop alive. Passing -1 as the exception matches no id, so every listed
// loop fades out over 50 ms.
void stopEffectLoops(TrackSoundPort& port, int32_t except) {
    for (int32_t id : kEffectLoops)
        if (id != except) port.StopSound(id, 50, -1);
}

// The sound set index of racer i's car: its engine sound type (-1 counting as the default),
// one more for the opponents.
int32_t engineSoundType(const RaceCar* car) {
    CarManager* cars = CarManager::FindInstance();
    // The record is checked before the type is asked for, so a null car, a missing manager or an
    // unknown car id all end at type 8.
    if (!cars || !car || !cars->GetRecord(car->CarModel::m_carId)) return kDefaultEngineSoundType;
    return cars->GetEngineSoundType(car->CarModel::m_carId);
}

} // namespace

void TrackScene::LoadEngineSounds() {
    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    zorvik::io::IFileSystem* fs = device ? device->getFileSystem() : nullptr;
    boost::intrusive_ptr<zorvik::io::IReadFile> file;
    if (fs) {
        RestoreWorkingDirectory();
        // The false makes the pointer adopt the reference that createAndOpenFile returned instead
        // of adding another, so the file is released when this function ends. If nothing opened, a
        // null pointer goes on to the overload below, which still builds the per-racer arrays.
        file = boost::intrusive_ptr<zorvik::io::IReadFile>(fs->createAndOpenFile(kEngineSoundSetsFile), false);
    }
    LoadEngineSounds(file.get());
}

// Rebuilds all engine sound state from the current racer count. The vectors are parallel and
// indexed by racer, with the player at 0, and must be sized before CreateEngineSound, which writes
// into them without growing them.
void TrackScene::LoadEngineSounds(zorvik::io::IReadFile* sets) {
    TrackSoundPort& port = GetTrackSoundPort();
    const int n = GetRaceCarCount();
    m_engineSounds.clear();
    for (int i = 0; i < n; ++i) m_engineSounds.push_back(std::make_unique<EngineSound>());
    m_engineInputs.assign(static_cast<size_t>(n), RacerEngineInput());
    m_lowValues.assign(static_cast<size_t>(n), 0);
    m_highValues.assign(static_cast<size_t>(n), 0);
    m_idleValues.assign(static_cast<size_t>(n), 0);
    std::vector<uint8_t> file;
    std::string fileError;
    if (!ReadEngineSoundSetsFile(sets, file, &fileError))
        zorvik::os::Log::writef(2, "TrackScene: %s %s; the engines are silent", kEngineSoundSetsFile, fileError.c_str());
    for (int i = 0; i < n; ++i) {
        // State 2 is the sounding state; UpdateSounds writes 0 to silence a racer.
        m_engineInputs[static_cast<size_t>(i)].sound.state = 2;
        int32_t t = engineSoundType(m_racers[static_cast<size_t>(i)]);
        // Sets come in pairs: the player uses the car's own type and an opponent the one after it,
        // so type 8 reads set 8 for the player and set 9 for an opponent. The shift sound is
        // looked up before the step, and only for the player.
        if (i == 0) {
            m_playerShiftSound = CarManager::GetShiftSoundId(t);
            if (m_playerShiftSound != -1) port.LoadSound(m_playerShiftSound);
        } else {
            t += 1;
        }
        EngineSoundSetData set;
        std::string error;
        if (!file.empty() && !ReadEngineSoundSet(file.data(), file.size(), t, set, &error))
            zorvik::os::Log::writef(2, "TrackScene: %s: %s; racer %d has no engine sound", kEngineSoundSetsFile,
                                    error.c_str(), i);
        // This runs even when the file could not be read. The set then has no layers and the
        // racer's low, high and idle values become 0.
        CreateEngineSound(t, static_cast<int>(set.a.size()), set.a.data(), static_cast<int>(set.b.size()),
                          set.b.data(), i);
    }
}

void TrackScene::CreateEngineSound(int setIndex, int layerCountA, const EngineSoundLayer* a, int layerCountB,
                                   const EngineSoundLayer* b, int racer) {
    if (racer < 0 || racer >= static_cast<int>(m_engineSounds.size())) return;
    const size_t i = static_cast<size_t>(racer);
    TrackSoundPort& port = GetTrackSoundPort();
    CarManager* cars = CarManager::FindInstance();
    const bool player = racer == 0;
    const bool detail = g_deviceDetailSettings.soundDetail != 0;
    // A null layer array counts as zero layers, so the reads of b[0] and of the last A layer
    // further down stay behind a count that is known to match real data.
    layerCountA = a ? std::max(0, layerCountA) : 0;
    layerCountB = b ? std::max(0, layerCountB) : 0;

    EngineSoundSet set(layerCountA, layerCountB);
    set.parameters.referenceDistance = 1000.0f;
    set.parameters.maxDistance = FLT_MAX;
    set.smoothing = true;
    set.smoothingCutoff = 0.1f;
    // UpdateSounds compares this with the player's gear to detect a shift, so a car that starts in
    // first gear makes no shift sound on the first frame.
    m_engineInputs[i].gear = 1;
    set.loadBank.volume = set.noLoadBank.volume = player ? kPlayerLayerGain : kOpponentLayerGain;
    // The engine sound keeps at most ten layers of a bank; the set was cut to them.
    for (int k = 0; k < set.loadBank.layerCount; ++k) {
        // With sound detail off, the player's A layers come from a parallel run of ids 120 higher,
        // so layer 400 becomes 520. B layers and the opponents' layers keep their ids.
        const int32_t id = static_cast<int32_t>(a[k].soundId) + (player && !detail ? kReducedLayerOffset : 0);
        // Loading comes before the handle is fetched, because the handle is invalid while the
        // sound is not loaded. The same order holds for every source below.
        port.LoadSound(id);
        set.loadBank.layers[k] = port.GetSourceHandle(id);
        set.loadBank.pitchRevs[static_cast<size_t>(k)] = a[k].values[0];
        set.loadBank.lowRevs[static_cast<size_t>(k)] = a[k].values[1];
        set.loadBank.highRevs[static_cast<size_t>(k)] = a[k].values[2];
    }
    for (int k = 0; k < set.noLoadBank.layerCount; ++k) {
        const int32_t id = static_cast<int32_t>(b[k].soundId);
        port.LoadSound(id);
        set.noLoadBank.layers[k] = port.GetSourceHandle(id);
        set.noLoadBank.pitchRevs[static_cast<size_t>(k)] = b[k].values[0];
        set.noLoadBank.lowRevs[static_cast<size_t>(k)] = b[k].values[1];
        set.noLoadBank.highRevs[static_cast<size_t>(k)] = b[k].values[2];
    }
    EngineSoundLayerParams extra;
    // The extra rumble layer needs sound detail on and a set that has parameters for it. The blend
    // range comes with those parameters, so without them it keeps the set's defaults.
    if (detail && cars && cars->GetEngineSoundLayerParams(setIndex, extra)) {
        set.rumbleEnabled = true;
        set.rumbleVolume = kExtraLayerGain;
        port.LoadSound(extra.soundId);
        set.rumble = port.GetSourceHandle(extra.soundId);
        set.rumbleLowRevs = extra.lowRevs;
        set.rumbleFullRevs = extra.fullVolumeRevs;
        set.rumbleHighRevs = extra.highRevs;
        set.blendStart = extra.blendStart;
        set.blendEnd = extra.blendEnd;
    }
    set.blendGain = 0.8f;
    set.blendScale = 5.0f;
    // Low: the first B layer's low revs; idle: the last A layer's high revs; high: the last A
    // layer's pitch reference for a shared type, else the idle value. A set without layers has 0.
    const int32_t low = layerCountB > 0 ? b[0].values[1] : 0;
    const int32_t idle = layerCountA > 0 ? a[layerCountA - 1].values[2] : 0;
    const int32_t high =
        layerCountA > 0 && CarManager::IsSharedEngineSoundType(setIndex) ? a[layerCountA - 1].values[0] : idle;
    set.revMin = low;
    set.revMax = idle;
    set.startRevs = low;
    // EngineValue maps engine rpm onto low to high, and the airborne ramp in UpdateSounds moves
    // between idle and low. They must match the set given to the engine, so they are stored here
    // along with it.
    m_lowValues[i] = low;
    m_highValues[i] = high;
    m_idleValues[i] = idle;

    EngineSound& engine = *m_engineSounds[i];
    engine.Setup(set);
    RaceCar* car = GetRaceCar(racer);
    const int carIndex = car ? car->CarModel::m_carId : -1;
    // Only the player's car can have turbo sounds, and only with sound detail on. The car record
    // is checked before the car is asked about its parameters.
    const bool turbo = player && detail && cars && cars->GetRecord(carIndex) &&
                       (cars->IsSpecialEngineCar(carIndex) || cars->GetCarParam(carIndex, kCarParamTurbo) >= 0);
    if (turbo) {
        // Blow-offs low to high, the whine and the hiss, at the effects group's volume.
        const float g = port.GetGroupVolume(kEffectsGroup);
        EngineSoundTurboSet t(3);
        for (int k = 0; k < 3; ++k) {
            port.LoadSound(552 + k);
            t.blowOffs[static_cast<size_t>(k)] = port.GetSourceHandle(552 + k);
        }
        // The group volume is multiplied in once, at setup. With a group volume of 0.5 the
        // blow-offs get 0.06, the whine 0.012 and the hiss 0.03.
        t.blowOffVolume = 0.12f * g;
        port.LoadSound(556);
        t.whine = port.GetSourceHandle(556);
        t.whineVolume = 0.08f * 0.3f * g;
        t.whinePitchDrop = 0.5f;
        port.LoadSound(555);
        t.hissEnabled = true;
        t.hiss = port.GetSourceHandle(555);
        t.hissVolume = 0.12f * 0.5f * g;
        engine.SetupTurbo(t);
    }
    // This is the player's effect and nitro state, put back to "nothing playing". A nitro level of
    // -1 equals that of a player without nitro, so the first update plays no stop sound.
    m_effectSoundHandle = -1;
    m_effectVolume = 0.f;
    m_nitroSoundLevel = -1;
}

// Spreads rpm from 2000 up to the ceiling linearly over the racer's low to high values. With low
// 1000, high 6000 and ceiling 8000, 5000 rpm gives 1000 + 5000 * 3000 / 6000 = 3500. Revs outside
// that range give values outside low to high, and the caller does the capping. The racer index is
// not checked here.
int32_t TrackScene::EngineValue(int racer, int32_t rpm, int32_t ceiling) const {
    const size_t i = static_cast<size_t>(racer);
    const int64_t low = m_lowValues[i], high = m_highValues[i];
    // A ceiling of 2000 or less has no range to spread the revs over.
    if (ceiling <= 2000) return static_cast<int32_t>(low);
    const int64_t value = low + (high - low) * (static_cast<int64_t>(rpm) - 2000) / (static_cast<int64_t>(ceiling) - 2000);
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void TrackScene::UpdateSounds(int32_t dt) {
    TrackSoundPort& port = GetTrackSoundPort();
    if (port.SoundsSuspended()) return;
    const int n = std::min(GetRaceCarCount(), static_cast<int>(m_engineSounds.size()));
    RaceCar* player = GetRaceCar(0);
    if (n < 1 || !player) return;
    m_bLimiterBounce = false;
    // Taken before the racer loop, which overwrites the stored gear. A limiter bounce in the loop
    // also sets it, so both events share the shift sound.
    bool gearChanged = m_engineInputs[0].gear != player->m_gear;

    // Which racers sound: all of them, or the player and the one or two nearest the listener.
    const int32_t limit = g_deviceDetailSettings.engineSoundCount;
    const int id = stateId();
    const bool detail = g_deviceDetailSettings.soundDetail != 0;
    bool all = false;
    int nearest = -1, second = -1;
    // A limit of 0 means no limit. Below state 41 nobody is dropped for distance, but the
    // opponents still need sound detail on to be heard.
    if (limit == 0 || n <= limit || id < 41) {
        all = true;
    } else if (n < 3) {
        // Both indices are only compared with racer numbers, never used to read a racer, so index
        // 2 simply matches nobody in a field of two.
        nearest = 1;
        second = 2;
    } else {
        const vector3df listener = port.ListenerPosition();
        float d1 = distanceSq(m_racers[1]->m_position, listener);
        float d2 = distanceSq(m_racers[2]->m_position, listener);
        nearest = 1;
        second = 2;
        if (d2 < d1) {
            std::swap(nearest, second);
            std::swap(d1, d2);
        }
        // Keeps d1 <= d2, the two smallest squared distances so far. With squared distances 9, 4
        // and 1 for racers 1 to 3, the first swap gives nearest 2 and second 1; racer 3 then
        // replaces racer 1 and swaps to the front, leaving nearest 3 and second 2.
        for (int k = 3; k < n; ++k) {
            const float d = distanceSq(m_racers[static_cast<size_t>(k)]->m_position, listener);
            if (d >= d2) continue;
            second = k;
            d2 = d;
            if (d2 < d1) {
                std::swap(nearest, second);
                std::swap(d1, d2);
            }
        }
    }

    for (int i = 0; i < n; ++i) {
        RaceCar* car = m_racers[static_cast<size_t>(i)];
        RacerEngineInput& in = m_engineInputs[static_cast<size_t>(i)];
        EngineSoundInput& input = in.sound;
        EngineSound& engine = *m_engineSounds[static_cast<size_t>(i)];
        // The limit counts the player: 1 leaves the player alone, 2 adds the nearest opponent and
        // 3 adds the second nearest. When the distance selection applies, a higher limit adds
        // nobody further.
        const bool sounds =
            i == 0 || ((id > 40 || detail) && (all || (limit > 1 && i == nearest) || (limit > 2 && i == second)));
        if (!sounds || car->IsInactive()) {
            // The engine must still be updated with state 0 to learn that it should be silent. The
            // rest of the racer's input is left as it was.
            input.state = 0;
            engine.Update(input);
            continue;
        }
        if (!outroState(id)) input.state = 2;
        if (input.state == 2) {
            if (car->m_flagWord & kAirborneBits) {
                // The ramp of a car off the ground: unchanged below 300 ms, the idle value to
                // 799, then falling by the time past 800 to the low value, never rising.
                int32_t& ramp = m_crashRampTimers[i];
                // With idle 6000 and low 1000, a ramp of 1300 ms gives 6000 + 800 - 1300 = 5500,
                // and the floor of 1000 is reached at 5800 ms.
                ramp += dt;
                if (ramp / 300 != 0) {
                    if (ramp < 800)
                        input.revs = m_idleValues[static_cast<size_t>(i)];
                    else
                        input.revs = std::min(input.revs, std::max(m_lowValues[static_cast<size_t>(i)],
                                                                   m_idleValues[static_cast<size_t>(i)] + (800 - ramp)));
                }
            } else {
                m_crashRampTimers[i] = 0;
                const int32_t rpm = static_cast<int32_t>(car->m_rpm);
                const int32_t ceiling = static_cast<int32_t>(car->m_rpmCeiling);
                const bool topGear = car->m_gear == car->m_gearCount;
                int32_t v = rpm;
                if (i == 0) {
                    // In top gear there is no next shift to bring the revs down, so the player's
                    // sound follows its own limiter value instead of the car's rpm. State 38 does
                    // this in any gear, and a car with a single gear never does.
                    if (car->m_gearCount >= 2 && (topGear || id == 38)) {
                        // Zero means the limiter is not running. It starts at the current rpm, and
                        // falls back to it when the rpm is below both the limiter value and the
                        // rpm of the previous update.
                        if (m_limiterValue == 0) {
                            m_limiterValue = rpm;
                        } else if (m_limiterValue > rpm && m_limiterReference > rpm) {
                            m_limiterValue = rpm;
                        } else if (m_limiterValue > ceiling) {
                            m_bLimiterBounce = true;
                            gearChanged = true;
                            // The bounce drops the value by a random amount so that it can climb
                            // again. From 8010 over a ceiling of 8000, with a drop of 600 and a
                            // draw of 250, it becomes 8010 + 500 - 600 - 250 = 7660.
                            m_limiterValue = m_limiterValue + 500 - static_cast<int32_t>(car->m_rpmDrop) -
                                             static_cast<int32_t>(TrackSceneRandom::Draw() % 1000);
                        } else {
                            // Faster while the car boosts.
                            const bool boost = car->IsNitroShown(false);
                            const float keep = boost ? 0.995f : 0.999f;
                            const float take = boost ? 0.005f : 0.001f;
                            // Moves a small share of the way to the target on each update: from
                            // 7000 towards 9000 gives about 7003, or 7011 with boost. The added 1
                            // makes up for the truncation: towards 7500 the sum is 7000.5, which
                            // would otherwise be cut back to 7000 and stay there.
                            m_limiterValue = static_cast<int32_t>(static_cast<float>(m_limiterValue) * keep +
                                                                  car->m_limiterTarget * take) +
                                             1;
                        }
                        m_limiterReference = rpm;
                        v = m_limiterValue;
                    } else {
                        m_limiterValue = 0;
                    }
                }
                int32_t value = EngineValue(i, v, ceiling);
                // Only top gear or active nitro caps the value at the racer's high value; in other
                // cases the revs may pass it.
                if (value > m_highValues[static_cast<size_t>(i)] && (topGear || car->GetNitroLevel() >= 0))
                    value = m_highValues[static_cast<size_t>(i)];
                input.revs = value;
            }
        }
        in.gear = car->m_gear;
        // The throttle counts as released while a shift is in progress, so the engine hears no
        // load until the shift ends.
        input.load = car->m_shift != 0 ? 0 : static_cast<int32_t>(car->m_throttle);
        const vector3df relative = port.WorldToListener(car->m_position);
        const vector3df before(input.position[0], input.position[1], input.position[2]);
        // Velocity is the change of the listener-relative position per millisecond, so it includes
        // the listener's own movement. The old position must be read before it is overwritten
        // below, and a dt of 0 gives zero velocity instead of a division by zero.
        const vector3df velocity = dt > 0 ? (relative - before) / static_cast<float>(dt) : vector3df(0.f, 0.f, 0.f);
        input.position[0] = relative.X;
        input.position[1] = relative.Y;
        input.position[2] = relative.Z;
        input.velocity[0] = velocity.X;
        input.velocity[1] = velocity.Y;
        input.velocity[2] = velocity.Z;
        const int mode = track_scene_sound::stateMode();
        // Silences the engines in these race kinds only after the input is filled in, so gear,
        // limiter and position stay current.
        if (mode == 3 || mode == 4) input.state = 0;
        engine.Update(input);
    }

    const vector3df at = player->m_position;
    if (gearChanged && m_playerShiftSound != -1) port.PlaySound3D(m_playerShiftSound, at, false, 1.f);

    // Three places or more gained within the window: the overtaking voice while racing.
    const int32_t p = player->m_racePosition;
    // A lower number is a better place. From a base of 6, reaching 5 only runs the timer; reaching
    // 3 before it passes 1500 ms triggers the voice. Holding or losing the base place, or running
    // out of time, makes the current place the new base. The base also moves when the race kind
    // keeps the voice silent.
    if (m_lastOvertakePosition >= p + 3) {
        if (track_scene_sound::stateMode() == 2) port.PlayRandomVariant(kOvertakeFamily);
        m_lastOvertakePosition = p;
        m_overtakeTimer = 0;
    } else if (m_lastOvertakePosition <= p || m_overtakeTimer > kOvertakeWindowMs) {
        m_lastOvertakePosition = p;
        m_overtakeTimer = 0;
    } else {
        m_overtakeTimer += dt;
    }

    const int32_t nitro = player->GetNitroLevel();
    if (nitro == m_nitroSoundLevel) {
        if (nitro >= 0) {
            port.SetSoundPosition(kNitroLoopFirst + nitro, at, -1);
            if (m_bPauseLook) port.SetSoundPosition(kPauseLookSound, at, -1);
        }
    } else {
        // Levels 0 to 2 use ids 56 to 58. A change starts the new level's sound, or the stop sound
        // when nitro ends, and fades the other levels over 200 ms; a negative level matches none
        // of them, so all three fade.
        port.PlaySound3D(nitro < 0 ? kNitroStop : kNitroLoopFirst + nitro, at, false, 1.f);
        for (int32_t k = 0; k < 3; ++k)
            if (k != nitro) port.StopSound(kNitroLoopFirst + k, 200, -1);
        m_nitroSoundLevel = nitro;
    }
}

void TrackScene::UpdateCarEffectSounds(int32_t dt) {
    TrackSoundPort& port = GetTrackSoundPort();
    RaceCar* player = GetRaceCar(0);
    if (!player || port.SoundsSuspended()) return;
    const uint32_t state = player->m_stateWord;
    const uint32_t flags = player->m_flagWord;
    const uint32_t contact = state & (kContactBits | kScrapeBit);
    // Keeps only the bits that were clear last time: 0x10 followed by 0x30 leaves 0x20. A contact
    // that lasts therefore triggers one crash and not one per frame.
    const uint32_t began = contact & ~m_lastContactBits;
    m_lastContactBits = contact;
    // The time in the air is copied before the next line can reset it, since the landing test
    // below needs the length of the jump that has just ended.
    const int32_t airMs = m_airborneMs;
    m_airborneMs = (flags & kAirborneBits) ? m_airborneMs + dt : 0;
    const vector3df at = player->m_position;

    // Crash: a new contact bit at an impact speed above 10 km/h.
    const bool crashPlaying = m_crashSound != -1 && port.IsSoundPlaying(m_crashSound, -1);
    const float impact = player->m_impactSpeed;
    if (began && impact > 10.f) {
        const bool wall = (began & kScrapeBit) != 0 || (began & kContactBits) == 0;
        const int32_t sound = wall ? kCrashWall : kCrashFirst + static_cast<int32_t>(TrackSceneRandom::Draw() % 3);
        if (!crashPlaying) {
            port.PlaySound3D(sound, at, false, crashVolume(impact));
            m_crashSound = sound;
        }
    }
    // A crash that was already playing holds back all the other effects until it ends. One started
    // in this same call does not, because the test was made before it.
    if (crashPlaying) {
        if (!(state & kScrapeBit)) port.StopSound(kScrapeLoop, 50, -1);
        return;
    }

    // Scrape: the loop continues up to 200 ms after the wall contact ends.
    if (m_scrapeTimer >= 0) {
        if (state & kScrapeBit) {
            PlayEffectLoop(kScrapeLoop, false);
            return;
        }
        // The timer is -1 when no scrape is pending and otherwise adds up the milliseconds spent
        // without wall contact. Past 200 it returns to -1 and control falls through to the choices
        // below, where the loop is replaced or stopped.
        m_scrapeTimer += dt;
        if (m_scrapeTimer <= 200) {
            PlayEffectLoop(kScrapeLoop, false);
            return;
        }
        m_scrapeTimer = -1;
    }

    // Landing after a time in the air.
    if (flags & kLandingBit) {
        if (airMs > kLandingAirMs) {
            stopEffectLoops(port, -1);
            port.PlaySound3D(kLandingSound, at, false, 1.f);
        }
        // Returns for short hops too, so no surface loop is chosen while the landing bit is set.
        return;
    }
    if (state & kScrapeBit) {
        PlayEffectLoop(kScrapeLoop, false);
        m_scrapeTimer = 0;
        return;
    }
    if (outroState(stateId())) {
        stopEffectLoops(port, -1);
        return;
    }

    // The surface loop, first match of the flag word.
    const uint32_t f = flags;
    const int32_t status = player->m_raceStatus;
    // Tyre sounds need a car on the ground that either has forward speed or is drifting in one of
    // the three listed statuses.
    const bool tyres = (((f & kDriftingBit) && (status == 0 || status == 2 || status == 3)) || player->m_forwardSpeed > 0.f) &&
                       !(f & kAirborneBits);
    int32_t loop = -1;
    // The order of the tests is the priority, since several bits can be set at once. Bit 0x20
    // counts here only without 0x2000, and 0x2000 by itself is reached only after the tyre test
    // has failed.
    if ((f & 0x2020) == 0x20) {
        loop = 5;
    } else if ((f & 0x210) && !(f & 0x400)) {
        loop = 6;
    } else if (f & 0xC0) {
        loop = 7;
    } else if (tyres) {
        // The class is chosen only while no tyre loop is playing, so a change of speed does not
        // swap the sound in the middle of a slide.
        if (!port.IsSoundPlaying(0, -1) && !port.IsSoundPlaying(1, -1) && !port.IsSoundPlaying(2, -1)) {
            const float kmh = std::fabs(player->GetSpeed(false));
            m_effectClass = kmh >= 200.f ? 2 : (kmh >= 150.f ? 1 : 0);
        }
        stopEffectLoops(port, m_effectClass);
        // Full volume is reached at a summed slide of 0.4; a sum of 0.2 asks for 0.5. The volume
        // moves towards that by 0.001 per millisecond, so silence to full takes a second.
        const float target = std::min(1.f, (player->m_wheelSlide[0] + player->m_wheelSlide[1]) * 2.5f);
        const float step = static_cast<float>(std::max(dt, 0)) * 0.001f;
        m_effectVolume = target > m_effectVolume ? std::min(target, m_effectVolume + step)
                                                 : std::max(target, m_effectVolume - step);
        if (m_effectVolume > 0.f) {
            if (!port.IsSoundPlaying(m_effectClass, m_effectSoundHandle))
                m_effectSoundHandle = port.PlaySound3D(m_effectClass, at, true, 1.f);
            else
                port.SetSoundPosition(m_effectClass, at, m_effectSoundHandle);
            port.SetSoundVolume(m_effectClass, m_effectSoundHandle, m_effectVolume);
        } else {
            port.StopSound(m_effectClass, 50, -1);
        }
        return;
    } else if (f & 0x2000) {
        loop = 9;
    } else if (f & 0x400) {
        loop = 10;
    } else if (f & 0x100) {
        loop = 7;
    } else if (f & 0x1800) {
        loop = 8;
        // Loop 8 is started only by PlayEffectLoop at the end, so finding it silent here means the
        // car has just come onto this surface, and the one-shot marks that moment.
        if (!port.IsSoundPlaying(8, -1))
            port.PlaySound3D(kCurbFirst + static_cast<int32_t>(TrackSceneRandom::Draw() % 3), at, false, 1.f);
    } else if (f & 0x8) {
        loop = 8;
    } else if (f & kAirborneBits) {
        stopEffectLoops(port, -1);
        return;
    } else {
        loop = 3;
        bool offRoad = false;
        // Loops 5 to 10 belong to the other surfaces. This has to be asked before PlayEffectLoop
        // stops them, or the return to the road would go unnoticed.
        for (int32_t id = 5; id <= 10; ++id) offRoad = offRoad || port.IsSoundPlaying(id, -1);
        if (offRoad)
            port.PlaySound3D(kBackOnRoadFirst + static_cast<int32_t>(TrackSceneRandom::Draw() % 3), at, false, 1.f);
    }
    PlayEffectLoop(loop, true);
}

// Makes the given loop the only effect loop and sets its volume from the player's speed. At 100
// km/h a surface loop gets 0.5 and the scrape loop 1; either slide bit halves the surface value to
// 0.25.
void TrackScene::PlayEffectLoop(int soundId, bool forSurface) {
    TrackSoundPort& port = GetTrackSoundPort();
    RaceCar* player = GetRaceCar(0);
    if (!player) return;
    stopEffectLoops(port, soundId);
    const float v = std::fabs(player->GetSpeed(false));
    const float reference = forSurface ? 200.f : 50.f;
    float volume = v > reference ? 1.f : v / reference;
    if (forSurface && (player->m_flagWord & kSlideBits)) volume *= 0.5f;
    // A standing car stops the loop instead of keeping it running at no volume; it starts again
    // once the car moves.
    if (volume <= 0.f) {
        port.StopSound(soundId, 50, -1);
        return;
    }
    const vector3df at = player->m_position;
    if (!port.IsSoundPlaying(soundId, m_effectSoundHandle))
        m_effectSoundHandle = port.PlaySound3D(soundId, at, true, 1.f);
    else
        port.SetSoundPosition(soundId, at, m_effectSoundHandle);
    // The real volume is set after the start because the game's port starts every loop at full
    // volume, whatever volume it is given. The tyre branch relies on the same order and shares the
    // same slot variable.
    port.SetSoundVolume(soundId, m_effectSoundHandle, volume);
}
