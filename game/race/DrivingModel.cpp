/*
 * Moves one car along the road in metres and seconds, then hands the result to the rigid body and
 * the collision world in units of a hundredth of a metre. Update is the frame's entry: FrameStep
 * runs engine and tyres in fixed sub-steps and integrates the body, then GroundStep sets the car
 * on the floor and answers walls, or CrashStep slows a halted car, and RaceEventStep turns crash
 * requests into a halt. The steps share the velocity in the car's own axes, the vertical speed,
 * the yaw rate and the flag and state words. Drive data and bonuses must have passed through
 * ApplyData before Reset or a step reads the derived fields.
 */
#include "race/DrivingModel.h"

#include "core/ItemManagers.h"

#include "net/CNetworkClock.h"
#include "race/CollisionDrivingWorld.h"
#include "race/CarManager.h"
#include "race/DeviceDetailSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace carfiles;
using zorvik::core::vector3df;

namespace {

CollisionDrivingWorld g_trackWorld;
// Shared by all models, so swapping the world changes the floors and walls for every car at once.
// SetWorld never leaves it null, which is why the steps call through it without a test.
IDrivingWorld* g_world = &g_trackWorld;
CarDataManager* g_cars = nullptr;
CarDataManager* g_traffic = nullptr;
// Tells "no catalogues given" apart from "given, but without a player catalogue": in the second
// case the constructor uses the null g_cars and falls to the default data instead of asking
// CarManager.
bool g_catalogueSet = false;
std::function<bool()> g_networkQuery;
std::function<void(const int32_t*, float*)> g_kitBonusSource;
// When set, Drivetrain cuts the engine at any revs as soon as the throttle is down, not just at
// the rpm ceiling.
bool g_limiterBounce = false;
int g_raceKind = 2;

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegToRad = kPi / 180.f;
constexpr float kMsToKmh = 3.6f;
constexpr float kUnitsPerMetre = 100.f;
// Engine revolutions per wheel revolution times 1/radius, for a ratio in km/h per 1000 rpm:
// rpm = 1000 v / r gives a force of torque x 60 x 2 pi x 1000 / (3.6 x 60 r) ... = torque x 376.99 / r.
constexpr float kForcePerTorque = 376.99112f;
// 30 km/h is 8.33 m/s; the reverse push in Drivetrain fades to nothing there.
constexpr float kReverseTopSpeed = 30.f / kMsToKmh;
constexpr float kLimiterCutMs = 100.f;
constexpr float kDriftSpeedKmh = 40.f;
// Below this forward speed (m/s) a car at a wall is held there.
constexpr float kRecoverySpeed = 2.f;
constexpr int kDriftHoldMs = 250;
// A reserve of 32 lasts 3000 ms; an 11 ms sub-step takes about 0.117 of it.
constexpr float kNitroDrainPerMs = 32.f / 3000.f;
constexpr float kWallBounce = 0.3f;
constexpr float kHeadOnCos = 0.8660254f; // 30 degrees
constexpr float kReachDownUnits = 30.f;
constexpr float kStepUpUnits = 60.f;
// The drive assist of step steering: how fast (1/s) the yaw rate goes to the steering's, and the
// slide across the road (rad) beyond which the side speed dies away at kAssistSlideRate (1/s).
constexpr float kAssistYawRate = 20.f;
// About 6.9 degrees; at 30 m/s that allows a side speed of 30 x tan(0.12) = 3.6 m/s before the
// assist pulls it back.
constexpr float kAssistSlide = 0.12f;
constexpr float kAssistSlideRate = 4.f;

// A NaN fails both comparisons and comes out unchanged, so callers that take values from outside
// test std::isfinite first.
float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Zero counts as positive, so the result can be used as a factor without wiping out the other one.
float signf(float v) { return v < 0.f ? -1.f : 1.f; }

// Grip and extra rolling resistance (m/s^2) by the floor's surface kind.
struct SurfaceRule {
    float grip;
    float rolling;
    uint32_t flag;
};
// The row number is the surface kind the world reports for a wheel, so the order of rows must
// follow those kinds. The flags reach the flag word through GroundStep, which clears the old
// ground bits first.
const SurfaceRule kSurfaceRules[15] = {
    {1.f, 0.f, 0},                                   // road
    {0.95f, 0.2f, DrivingModel::kFlagHard},          // brick
    {0.7f, 1.2f, DrivingModel::kFlagGrass},          // grass
    {0.6f, 2.f, DrivingModel::kFlagSand},            // sand
    {0.55f, 0.8f, DrivingModel::kFlagSnow},          // snow
    {0.35f, 0.f, DrivingModel::kFlagSnow},           // ice
    {1.f, 0.f, 0},                                   // apron
    {0.75f, 0.8f, DrivingModel::kFlagGravel},        // gravel
    {0.5f, 2.f, DrivingModel::kFlagThickSnow},       // thick snow
    {0.6f, 1.6f, DrivingModel::kFlagMud},            // mud
    {0.95f, 0.2f, DrivingModel::kFlagHard},          // wood
    {1.f, 0.f, 0},                                   // air
    {1.f, 0.f, 0},                                   // tunnel
    {1.f, 0.f, 0},                                   // unnamed
    {1.f, 0.f, 0},                                   // kill zone
};
// A kind outside 0 to 14 reads as road, so an unknown surface neither slows the car nor indexes
// past the table.
const SurfaceRule& surfaceRule(int kind) { return kSurfaceRules[kind >= 0 && kind < 15 ? kind : 0]; }

// The record of a car id in a catalogue that has no id lookup of its own: parameter 0.
int recordOfCarId(CarDataManager& catalogue, int carId) {
    for (int i = 0; i < catalogue.GetCarCount(); ++i)
        if (catalogue.GetCarParam(i, kParamId) == carId) return i;
    // The constructor tests for a negative record and then takes the default drive data.
    return -1;
}

vector3df horizontal(const vector3df& v) { return {v.X, 0.f, v.Z}; }

// The same entries bit for bit (read without touching the identity flag).
bool sameMatrix(const zorvik::core::matrix4& a, const zorvik::core::matrix4& b) {
    return a.getDefinitelyIdentityMatrix() == b.getDefinitelyIdentityMatrix() &&
           std::memcmp(a.pointer(), b.pointer(), 16 * sizeof(float)) == 0;
}

} // namespace

// Null puts the built-in track world back.
void DrivingModel::SetWorld(IDrivingWorld* world) { g_world = world ? world : &g_trackWorld; }
IDrivingWorld* DrivingModel::GetWorld() { return g_world; }
// The pointers are kept, not the catalogues, so both must outlive the models constructed from
// them. Two nulls bring back the lookup through CarManager.
void DrivingModel::SetCatalogues(CarDataManager* cars, CarDataManager* traffic) {
    g_cars = cars;
    g_traffic = traffic;
    g_catalogueSet = cars != nullptr || traffic != nullptr;
}
void DrivingModel::SetNetworkGameQuery(std::function<bool()> query) { g_networkQuery = std::move(query); }
// A query that has been set decides alone; the clock is asked just when there is none, and a
// missing clock means no network game.
bool DrivingModel::IsNetworkGame() {
    if (g_networkQuery) return g_networkQuery();
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock && clock->IsNetworkGameActive();
}
void DrivingModel::SetLimiterBounce(bool on) { g_limiterBounce = on; }
void DrivingModel::SetRaceKind(int kind) { g_raceKind = kind; }
// The fractions start at zero because AddKitBonuses adds to what it finds; a sum of 0.05 leaves
// here as 5 percent.
void DrivingModel::KitBonusPercents(const int32_t* levels, float* stats) {
    float fractions[TuningManager::kStatCount] = {};
    TuningManager::AddKitBonuses(fractions, levels);
    for (int m = 0; m < TuningManager::kStatCount; ++m) stats[m] = fractions[m] * 100.f;
}

void DrivingModel::SetKitBonusSource(std::function<void(const int32_t* levels, float* stats)> source) {
    g_kitBonusSource = std::move(source);
}

// The order matters: the data must be loaded before ApplyBonuses derives the working values from
// it, and Reset comes last because it reads the idle revs and the wheels' rest heights.
DrivingModel::DrivingModel(int carId, int controlMode, bool traffic, const int32_t* tuning, int sponsor)
    : m_carId(carId), m_controlMode(controlMode), m_bTraffic(traffic), m_sponsor(sponsor) {
    if (tuning)
        for (int i = 0; i < 10; ++i) m_kitLevels[i] = std::clamp<int32_t>(tuning[i], -1, 2);
    // Traffic takes its own catalogue or none; CarManager is no substitute for it.
    CarDataManager* catalogue = traffic ? g_traffic : (g_catalogueSet ? g_cars : CarManager::FindInstance());
    int record = -1;
    // A traffic id is already a record number, while a player car's id has to be searched for.
    if (catalogue) record = traffic ? carId : recordOfCarId(*catalogue, carId);
    if (catalogue && record >= 0 && record < catalogue->GetCarCount()) {
        m_data = LoadDriveData(*catalogue, record);
        if (!traffic) {
            // Bit 0x1 turns on the lean in GroundStep and bit 0x20 the driver poses in
            // UpdatePoses. Traffic keeps all of these bits off.
            if (catalogue->GetCarParam(record, kParamTwoWheeler) != 0) m_featureWord |= 0x1;
            if (catalogue->GetCarParam(record, kParamMorphing) != 0) m_featureWord |= 0x8;
            if (catalogue->GetCarParam(record, kParamDriverPoses) == 1) m_featureWord |= 0x20;
        }
    } else {
        m_data = DefaultDriveData();
    }
    if (g_kitBonusSource)
        g_kitBonusSource(m_kitLevels, m_bonuses.stats);
    else
        KitBonusPercents(m_kitLevels, m_bonuses.stats);
    // Only a car that carries the equipped sponsor takes its columns.
    if (!traffic && m_sponsor >= 0)
        for (int k = 0; k < 5; ++k) m_bonuses.sponsor[k] = SponsorMng::GetActiveSponsorBonus(k) * 100.f;
    ApplyBonuses(m_bonuses);
    Reset();
}

DrivingModel::~DrivingModel() = default;

// The bonus factors in force stay and are applied to the new data; the car then starts from rest.
void DrivingModel::SetDriveData(const DriveData& data) {
    m_data = data;
    ApplyData();
    Reset();
}

// Needs ten readable levels. It works on a copy of the current bonuses so that the sponsor's part
// survives a change of kit, and it does not call Reset, so a moving car keeps its motion.
void DrivingModel::ApplySetup(const int32_t levels[10]) {
    for (int i = 0; i < 10; ++i) m_kitLevels[i] = std::clamp<int32_t>(levels[i], -1, 2);
    DriveBonuses bonuses = m_bonuses;
    if (g_kitBonusSource)
        g_kitBonusSource(m_kitLevels, bonuses.stats);
    else
        KitBonusPercents(m_kitLevels, bonuses.stats);
    ApplyBonuses(bonuses);
}

void DrivingModel::ApplyBonuses(const DriveBonuses& bonuses) {
    m_bonuses = bonuses;
    // A percentage becomes a multiplier held between 0.5 and 2; a value that is not finite counts
    // as no bonus. Without the lower bound a large malus could bring grip or power to zero or
    // below.
    auto factor = [](float percent) { return std::isfinite(percent) ? 1.f + clampf(percent, -50.f, 100.f) / 100.f : 1.f; };
    const float* s = bonuses.stats;
    const float* p = bonuses.sponsor;
    // Kit and sponsor are added before the conversion: 10 and 5 percent give 1.15, not 1.1 x 1.05.
    // The limit applies to the sum.
    m_topBonus = factor(s[0] + p[0]);
    m_powerBonus = factor(s[1] + p[1]);
    m_gripBonus = factor(s[2] + p[2]);
    m_brakeBonus = factor(s[3] + p[3]);
    m_nitroBonus = factor(s[4] + p[4]);
    // The sponsor has five columns, so drift takes the kit's share alone.
    m_driftBonus = factor(s[5]);
    ApplyData();
}

// Copies and converts what the steps read often. These fields are not refreshed by themselves: any
// change to m_data or to the factors has to end here.
void DrivingModel::ApplyData() {
    const float* v = m_data.values;
    m_mass = v[kDriveMass];
    m_gearCount = m_data.GearCount();
    m_maxRpm = v[kDriveMaxRpm];
    m_rpmCeiling = v[kDriveRpmCeiling];
    m_rpmDrop = v[kDriveRpmDrop];
    // With a ceiling of 7000 rpm and a drop of 500 the needle falls to 6500 while the limiter
    // cuts.
    m_limiterTarget = m_rpmCeiling - m_rpmDrop;
    m_shiftTime = static_cast<int32_t>(std::max(0.f, v[kDriveShiftMs]));
    // A rounded figure in km/h; Drivetrain works out its own cap from the unrounded data, so the
    // rounding does not touch the driving.
    m_topSpeed = static_cast<int32_t>(std::lround(v[kDriveTopSpeed] * m_topBonus));
    m_wheelRadius = v[kDriveWheelRadius];
    m_maxSteerAngle = v[kDriveSteerStandstill] * kDegToRad;
    m_sideImpact = v[kDriveSideImpact];
    // FrameStep divides by this, so a reference of zero or less gives way to gravity and the
    // accelerations then read in g.
    m_accelReference = v[kDriveAccelReference] > 0.f ? v[kDriveAccelReference] : kGravity;
    m_trafficSteerLimit = v[kDriveTrafficSteerLimit] * 0.0872665f;
    m_trafficBaseSpeed = v[kDriveTrafficBaseSpeed];
    m_leanHeight = v[kDriveLeanHeight];
    const float halfBase = v[kDriveWheelbase] * 0.5f * kUnitsPerMetre;
    const float halfTrack = v[kDriveTrack] * 0.5f * kUnitsPerMetre;
    m_box.SetReferenceExtents(halfBase, halfBase, halfTrack, halfTrack);
    // The body reaches 90 units beyond the axles and 15 beyond the wheels' track. A wheelbase of
    // 2.6 m gives 130 + 90 = 220 units to the front and to the back.
    m_box.SetBodyExtents(halfBase + 90.f, halfBase + 90.f, halfTrack + 15.f, halfTrack + 15.f, 130.f);
    m_halfWidth = halfTrack + 15.f;
    m_bodyHeight = v[kDriveSuspensionRest] * kUnitsPerMetre;
    // Swaps the neighbours within each pair: constant 0 comes from the data's second value, 1 from
    // the first, 2 from the fourth and 3 from the third. The four wheels get the same set.
    static const int crosswise[4] = {1, 0, 3, 2};
    for (int i = 0; i < kWheelCount; ++i) {
        m_wheels[i].restHeight = v[kDriveSuspensionRest] * kUnitsPerMetre;
        for (int k = 0; k < 4; ++k) m_wheels[i].constants[k] = v[kDriveWheelConstants + crosswise[k]];
    }
}

// Brings the car to rest in first gear with no crash, contact or boost pending. It leaves data,
// bonuses and kit levels alone, and takes the nitro and action meter from m_resetValues.
void DrivingModel::Reset() {
    PhysicsBody::Reset();
    m_driveVelocity.set(0.f, 0.f, 0.f);
    m_verticalSpeed = 0.f;
    m_yawRate = 0.f;
    m_rpm = m_data.values[kDriveMinRpm];
    m_gear = 1;
    m_shift = 0;
    m_limiterMs = 0;
    m_throttle = m_brake = 0.f;
    // Half pi goes with straight wheels: SetHalted writes the same value when it zeroes the
    // steering.
    m_steerInput = kHalfPi;
    m_steering = m_steerOffset = 0.f;
    m_tractionLimit = 100.f;
    m_drivenWheelSpeed = 0.f;
    m_stateWord = m_flagWord = m_contactWord = m_contactFlags = m_inputWord = 0;
    m_crashState = m_hitKind = 0;
    m_crashPartner = m_lastContact = nullptr;
    m_bLocalCaused = false;
    m_crashMs = m_hitTimerMs = m_impactCountdown = m_noFloorMs = m_offTrackMs = 0;
    m_impactSpeed = 0.f;
    for (int i = 0; i < 3; ++i) {
        m_hitIds[i] = -1;
        m_hitValues[i] = m_hitAngles[i] = 0.f;
    }
    m_respawnMarker = -1;
    m_bFullRotation = m_bReversing = false;
    m_bReverseOnBrake = m_bReverseEngaged = false;
    // This counts the milliseconds since the rear last slid, so starting it at the hold time means
    // no drift is reported until a real slide sets it to 0.
    m_driftValue = kDriftHoldMs;
    m_driftAmount = m_driftAngle = m_driftDirection = 0.f;
    m_nitroLevel = -1;
    m_shownNitro = m_resetValues[0];
    // Modes 2 and 3 keep the reserve they have; FrameStep likewise leaves their replicated values
    // alone.
    if (m_controlMode != 2 && m_controlMode != 3) m_nitroReserve = clampf(m_resetValues[1], 0.f, kNitroReserveMax);
    m_actionMeter = clampf(m_resetValues[2], 0.f, 100.f);
    m_boostMs = m_boostLevel = 0;
    m_speedBoost = 0.f;
    m_stepCarryMs = 0;
    m_bAirborne = m_bWallContact = false;
    ClearNetCorrection();
    m_touched.clear();
    m_carValues.clear();
    for (Wheel& w : m_wheels) {
        // The wheels start at rest height, which ApplyData must have set; otherwise the springs
        // would begin the race with a jolt.
        w.suspension = w.restHeight;
        w.suspensionSpeed = 0.f;
        w.onFloor = false;
    }
    for (int8_t& line : m_wheelLines) line = -1;
    m_heading[0] = m_heading[1] = 0.f;
    const vector3df f = ToWorld(vector3df(0.f, 0.f, 1.f));
    m_heading[0] = f.X;
    m_heading[1] = f.Z;
}

void DrivingModel::SetTimeStep(int milliseconds) { PhysicsBody::SetTimeStep(milliseconds); }

// A wheel with no floor below keeps its last height, surface and light; onFloor is what tells old
// values from fresh ones. The height is read from the box's reference points, which the probe has
// moved onto the floor.
bool DrivingModel::ProbeFloor(bool deep, bool pickLowest) {
    bool hits[kWheelCount] = {};
    const bool any = g_world->ProbeWheels(m_box, deep, pickLowest, hits);
    for (int i = 0; i < kWheelCount; ++i) {
        Wheel& w = m_wheels[i];
        w.onFloor = hits[i];
        if (!hits[i]) continue;
        w.floorHeight = m_box.m_referencePoints[i].Y;
        w.groundType = m_box.m_surface[i];
        for (int c = 0; c < 3; ++c) w.light[c] = m_box.m_colour[i][c];
    }
    return any;
}

// Signed: negative means rolling backwards. The raw figure is the model's own speed, the other one
// is scaled for the speedometer.
float DrivingModel::GetSpeed(bool raw) const {
    float kmh;
    if (m_bTraffic) {
        // FrameStep zeroes the drive velocity of traffic, so its speed is the body's velocity
        // along the heading: 2500 units/s give 25 m/s, or 90 km/h.
        const vector3df v = GetVelocity(1.f);
        kmh = (v.X * m_heading[0] + v.Z * m_heading[1]) / kUnitsPerMetre * kMsToKmh;
    } else {
        kmh = m_driveVelocity.Z * kMsToKmh;
    }
    if (raw) return kmh;
    // The factor changes the moment a boost starts or ends, so the reading can jump while the
    // car's real speed does not.
    return kmh * m_data.values[Boosted() ? kDriveBoostedSpeedFactor : kDriveSpeedFactor];
}

// Two sources count: a nitro level with reserve left, and the timed boost, which needs no reserve.
bool DrivingModel::Boosted() const { return (m_nitroLevel >= 0 && m_nitroReserve > 0.f) || m_boostMs > 0; }

void DrivingModel::SetHalted(bool on) {
    if (on) {
        m_stateWord |= kStateHalted;
        return;
    }
    // Only a car that was halted starts from rest: the race events release the halt every frame
    // on flagged ground, and zeroing a driving car's pedals there held it still for good.
    if (!(m_stateWord & kStateHalted)) return;
    m_stateWord &= ~static_cast<uint32_t>(kStateHalted);
    m_throttle = m_brake = 0.f;
    m_steering = 0.f;
    m_steerInput = kHalfPi;
    m_inputWord = 0;
    m_crashMs = 0;
}

// Takes channels 0 and 1. Marking a change just when the clamped value differs keeps both masks
// quiet for a caller that repeats the same value every frame.
void DrivingModel::SetControlInput(int i, float value) {
    if (i < 0 || i > 1 || !std::isfinite(value)) return;
    value = clampf(value, 0.f, 1.f);
    if (value == m_controlInputs[i]) return;
    m_controlInputs[i] = value;
    m_morphWeights[i] = value;
    m_inputDirty |= 1u << i;
    m_morphChangeMask |= 1u << i;
}

// Lowers values and never raises one; Respawn passes 0 to clear both channels.
void DrivingModel::CapInputs(float x) {
    for (int i = 0; i < 2; ++i)
        if (m_controlInputs[i] > x) SetControlInput(i, x);
}

// The angle between the two headings on the level plane, 0 to pi without a side.
float DrivingModel::GetHeadingAngleTo(const DrivingModel& other) const {
    vector3df a = horizontal(ToWorld(vector3df(0.f, 0.f, 1.f)));
    vector3df b = horizontal(other.ToWorld(vector3df(0.f, 0.f, 1.f)));
    if (a.getLengthSQ() > 0.f) a.normalize();
    if (b.getLengthSQ() > 0.f) b.normalize();
    // Rounding can bring the product of two unit vectors just past 1, where acos gives NaN; the
    // clamp prevents that.
    return std::acos(clampf(a.dotProduct(b), -1.f, 1.f));
}

// Tilts the body to the four floor heights and keeps its yaw. GroundStep must first have given
// wheels out of reach their own height, or an old floor would tilt the car.
void DrivingModel::UpdateGroundAngles() {
    const float* v = m_data.values;
    const float base = v[kDriveWheelbase] * kUnitsPerMetre;
    const float track = v[kDriveTrack] * kUnitsPerMetre;
    // Reference points: front/+side, front/-side, back/+side, back/-side.
    const float h[4] = {m_wheels[0].floorHeight, m_wheels[1].floorHeight, m_wheels[2].floorHeight,
                        m_wheels[3].floorHeight};
    const float front = (h[0] + h[1]) * 0.5f, back = (h[2] + h[3]) * 0.5f;
    // Averaging over each side lets one wheel on a kerb count half. With a wheelbase of 260 units
    // and the back 26 higher than the front, the pitch is atan(0.1), about 0.1 rad nose down.
    const float plus = (h[0] + h[2]) * 0.5f, minus = (h[1] + h[3]) * 0.5f;
    vector3df angles = m_angles;
    // A positive pitch turns the nose down, a positive roll lifts the + side.
    angles.X = std::atan2(back - front, base);
    angles.Z = std::atan2(plus - minus, track);
    WrapAngles(angles, true);
}

int DrivingModel::SubStepMs() const {
    const float scale = g_deviceDetailSettings.physicsScale > 0.f ? g_deviceDetailSettings.physicsScale : 1.f;
    // At least 1 ms: with a step of 0 the loop in FrameStep would not end.
    return std::max(1, static_cast<int>(std::lround(kBaseSubStepMs * scale)));
}

// A controller's limit replaces the car's own, unless it is negative or not finite.
float DrivingModel::CurrentMaxSteer() const {
    if (m_pController) {
        const float limit = m_pController->GetMaxSteerAngle();
        if (std::isfinite(limit) && limit >= 0.f) return limit;
    }
    return m_maxSteerAngle;
}

void DrivingModel::SetNitroLevel(int level) { m_nitroLevel = std::clamp(level, -1, 2); }

// Modes 2 and 6 go by the level alone; the others also need the boost flag that FrameStep set at
// its last run.
bool DrivingModel::IsNitroShown(bool) const {
    if (m_controlMode == 2 || m_controlMode == 6) return m_nitroLevel >= 0;
    return (m_flagWord & kFlagSpeedBoost) != 0 && m_nitroLevel >= 0;
}

// A timer of -1 means nothing is pending, which neither branch in FrameStep acts on.
void DrivingModel::ClearNetCorrection() {
    for (float& c : m_netCorrection) c = 0.f;
    m_netCorrectionMs = -1;
}

void DrivingModel::FrameStep(int dtMs) {
    // The accelerations below divide by the frame time, so an empty frame has to stop here.
    if (dtMs <= 0) return;
    // Pending network correction: a jump to the target, or the per-ms deltas over the timer.
    if (m_netCorrectionMs == 600) {
        // A timer of exactly 600 marks the jump: the four values are then a position and a yaw,
        // where otherwise they are changes per millisecond.
        SetPosition(vector3df(m_netCorrection[0], m_netCorrection[1], m_netCorrection[2]));
        vector3df angles = m_angles;
        angles.Y = m_netCorrection[3];
        WrapAngles(angles, true);
        ClearNetCorrection();
    } else if (m_netCorrectionMs > 0) {
        // The last frame applies just the time left. With 50 ms on the timer and frames of 33 ms,
        // the first applies 33 and the second 17, so the correction does not overshoot.
        const int d = std::min(dtMs, m_netCorrectionMs);
        const float fd = static_cast<float>(d);
        SetPosition(m_position + vector3df(m_netCorrection[0], m_netCorrection[1], m_netCorrection[2]) * fd);
        vector3df angles = m_angles;
        angles.Y += m_netCorrection[3] * fd;
        WrapAngles(angles, true);
        m_netCorrectionMs -= d;
        if (m_netCorrectionMs == 0) ClearNetCorrection();
    }

    m_hitTimerMs = std::max(0, m_hitTimerMs - dtMs);
    m_impactCountdown = std::max(0, m_impactCountdown - dtMs);
    // The cap at 2^30 ms, some twelve days, keeps the counter from overflowing. The same bound
    // guards the other counters that run upwards.
    m_sinceCrashMs = std::min(m_sinceCrashMs + dtMs, 1 << 30);
    m_boostMs = std::max(0, m_boostMs - dtMs);
    m_recoveryMs = std::min(m_recoveryMs + dtMs, 1 << 30);
    for (int32_t& t : m_timeAccumulators) t = std::min(t + dtMs, 1 << 30);

    // Taken before the sub-steps, because the acceleration further down is the change over the
    // whole frame.
    const float previousForward = m_driveVelocity.Z;
    if (m_bTraffic) {
        // No engine: the owner moves the body with step velocities and impulses.
        m_driveVelocity.set(0.f, 0.f, 0.f);
        m_yawRate = 0.f;
        if (m_bAirborne) m_verticalSpeed -= kGravity * static_cast<float>(dtMs) / 1000.f;
    } else {
        const int h = SubStepMs();
        // The remainder is carried, so engine and tyres see equal steps whatever the frame rate.
        // With 11 ms steps and 16 ms frames, the first frame runs one step and keeps 5, the second
        // one and keeps 10, the third two and keeps 4.
        m_stepCarryMs += dtMs;
        while (m_stepCarryMs >= h) {
            SubStep(static_cast<float>(h) / 1000.f);
            m_stepCarryMs -= h;
        }
    }

    // The body moves once, over the full frame, with the speed the sub-steps arrived at.
    SetTimeStep(dtMs);
    vector3df world = ToWorld(m_driveVelocity) * kUnitsPerMetre;
    // Replaces the height part of the rotated drive velocity: on a slope GroundStep lifts the car
    // to the floor, and a climb from here would come on top of it.
    world.Y = m_verticalSpeed * kUnitsPerMetre;
    m_velocity = world;
    // Added rather than assigned, so a turn already asked of the body for this step is kept.
    m_stepAngularVelocity.Y += m_yawRate;
    // Must be taken before the body moves: GroundStep measures from it how far the car travelled
    // and widens its reach by that.
    m_previousPosition = m_position;
    if (m_bAirborne)
        Integrate();
    else
        IntegrateWithFriction((m_stateWord & kStateHalted) != 0, m_bWallContact, (m_stateWord & kStateRespawnHalt) != 0);

    const vector3df f = ToWorld(vector3df(0.f, 0.f, 1.f));
    m_heading[0] = f.X;
    m_heading[1] = f.Z;
    m_rightSpeed = m_driveVelocity.X * kUnitsPerMetre;
    m_forwardSpeed = m_driveVelocity.Z * kUnitsPerMetre;
    // In multiples of the reference: from 20 to 20.16 m/s in 16 ms is 10 m/s^2, which reads as 1
    // with a reference of 10.
    m_longitudinalAccel = (m_driveVelocity.Z - previousForward) / (static_cast<float>(dtMs) / 1000.f) / m_accelReference;
    m_lateralAccel = m_driveVelocity.Z * m_yawRate / m_accelReference;
    // Modes 2 and 3 are left out, so values written to these fields from outside stand.
    if (m_controlMode != 2 && m_controlMode != 3) {
        m_replicatedVelocity = GetVelocity(1.f);
        m_replicatedScalar = m_rpm;
    }
    if (Boosted())
        m_flagWord |= kFlagSpeedBoost;
    else
        m_flagWord &= ~static_cast<uint32_t>(kFlagSpeedBoost);
    if (m_brake > 0.f)
        m_stateWord |= kStateBraking;
    else
        m_stateWord &= ~static_cast<uint32_t>(kStateBraking);
    UpdatePoses();
}

void DrivingModel::SubStep(float h) {
    const bool grounded = !m_bAirborne;
    // A spinning car still drives; in the other crash states, or when halted, engine and tyres
    // rest.
    const bool driving = (m_stateWord & kStateHalted) == 0 && (m_crashState == 0 || m_crashState == kCrashSpin);
    if (driving) {
        Drivetrain(h, grounded);
        Lateral(h, grounded);
    }
    if (m_bAirborne) m_verticalSpeed -= kGravity * h;
    // Nitro burns its reserve; an empty reserve ends the level.
    if (m_nitroLevel >= 0) {
        // Just a nitro level burns reserve; the boost timer runs down in FrameStep without
        // touching it.
        m_nitroReserve = std::max(0.f, m_nitroReserve - kNitroDrainPerMs * h * 1000.f);
        if (m_nitroReserve <= 0.f) m_nitroLevel = -1;
    }
    // The whole part only; the fraction stays in the reserve, or the small amount burnt per step
    // would be lost.
    m_nitroAmount = static_cast<int32_t>(m_nitroReserve);
}

// The mean over the wheels with a floor below: two on road and two on grass give (1 + 1 + 0.7 +
// 0.7) / 4 = 0.85. With none the answer is 1, which also avoids dividing by zero.
float DrivingModel::SurfaceGrip() const {
    float grip = 0.f;
    int n = 0;
    for (const Wheel& w : m_wheels)
        if (w.onFloor) {
            grip += surfaceRule(w.groundType).grip;
            ++n;
        }
    return n ? grip / static_cast<float>(n) : 1.f;
}

void DrivingModel::AutoGearbox() {
    // Leaves a running shift and reverse alone.
    if (m_shift != 0 || m_gear < 1) return;
    const float kmh = std::fabs(m_driveVelocity.Z) * kMsToKmh;
    // A gear's ratio is its speed in km/h at 1000 rpm: 120 km/h in a gear of 20 means 6000 rpm.
    // Gear 1 has index 0.
    const float rpm = 1000.f * kmh / m_data.GearRatio(m_gear - 1);
    if (m_gear < m_gearCount && m_throttle > 0.f && rpm >= m_maxRpm) {
        // At least 1, because 0 means that no shift is under way and an instant gearbox would
        // otherwise never change gear.
        m_shift = std::max(1, m_shiftTime);
    } else if (m_gear >= 2) {
        const float lower = 1000.f * kmh / m_data.GearRatio(m_gear - 2);
        // Shifts down when the lower gear would still turn below 70 percent of the maximum. Right
        // after a shift up that gear would be at about the maximum, so the two rules do not chase
        // each other.
        if (lower < 0.7f * m_maxRpm) m_shift = -std::max(1, m_shiftTime);
    }
}

// One step along the car: gear, limiter, engine force up to what the tyres hold, nitro, then
// resistance. It has to run before Lateral, which uses the new forward speed.
void DrivingModel::Drivetrain(float h, bool grounded) {
    const float* v = m_data.values;
    const int hMs = static_cast<int>(std::lround(h * 1000.f));
    m_throttle = clampf(std::isfinite(m_throttle) ? m_throttle : 0.f, 0.f, 100.f);
    m_brake = clampf(std::isfinite(m_brake) ? m_brake : 0.f, 0.f, 100.f);
    // A floor of 10 percent keeps the traction cap from reaching zero through this limit; the
    // excess below is divided by that cap.
    m_tractionLimit = clampf(std::isfinite(m_tractionLimit) ? m_tractionLimit : 100.f, 10.f, 100.f);
    m_gear = std::clamp(m_gear, 0, m_gearCount);
    // A player's reverse input (0x20) engages gear 0 for as long as it lasts.
    const bool playerDriven = m_controlMode == 0 || m_controlMode == 2 || m_controlMode == 3;
    if (playerDriven && (m_inputWord & kInputReverse)) {
        m_gear = 0;
        m_shift = 0;
        m_bReverseEngaged = true;
    } else if (m_bReverseEngaged) {
        m_bReverseEngaged = false;
        // Letting go of reverse puts the car in first, not in the gear it had before.
        if (m_gear == 0) m_gear = 1;
    }

    if (m_shift != 0) {
        // The sign gives the direction and the size the milliseconds left. A shift of 200 ms in 11
        // ms steps changes gear on the 19th step, and the engine does not push until then.
        const int left = std::abs(m_shift) - hMs;
        if (left <= 0) {
            // Held at 1 from below, so a downshift cannot end in reverse.
            m_gear = std::clamp(m_gear + (m_shift > 0 ? 1 : -1), 1, m_gearCount);
            m_shift = 0;
        } else {
            m_shift = m_shift > 0 ? left : -left;
        }
    } else if (m_bInternalGearbox) {
        AutoGearbox();
    }
    m_limiterMs = std::max(0, m_limiterMs - hMs);

    float u = m_driveVelocity.Z;
    // Reverse borrows the ratio of first gear.
    const float ratio = m_data.GearRatio(std::max(m_gear, 1) - 1);
    const float roadRpm = 1000.f * std::fabs(u) * kMsToKmh / ratio;
    // The engine does not turn slower than its idle, so a standing car still gets the torque of
    // that speed to pull away.
    const float rpm = clampf(roadRpm, v[kDriveMinRpm], m_rpmCeiling);
    if (m_limiterMs == 0 && m_shift == 0 && m_throttle > 0.f && (roadRpm >= m_rpmCeiling || g_limiterBounce))
        m_limiterMs = static_cast<int32_t>(kLimiterCutMs);

    const float surfaceGrip = SurfaceGrip();
    // 1 drives the front axle and 2 both; other values drive the rear.
    const int layout = static_cast<int>(v[kDriveLayout]);
    const float driveGrip = layout == 1 ? v[kDriveGripFront] : (layout == 2 ? (v[kDriveGripFront] + v[kDriveGripRear]) : v[kDriveGripRear]);
    // Half the weight rests on each axle.
    const float tractionCap =
        m_tractionLimit / 100.f * driveGrip * 0.5f * surfaceGrip * m_gripBonus * m_mass * kGravity;

    const float topSpeed = v[kDriveTopSpeed] * m_topBonus / kMsToKmh;
    // The cap grows by the ratio of the two speedometer factors: 200 km/h with factors of 1.2 and
    // 1 gives 240.
    const float boostedTop = topSpeed * v[kDriveBoostedSpeedFactor] / v[kDriveSpeedFactor];
    const bool boosted = Boosted();
    const float cap = boosted ? boostedTop : topSpeed;
    float force = 0.f;
    float excess = 0.f;
    // In the air, in a shift or during a limiter cut the engine gives no push, while the nitro
    // below carries on through a shift or a cut.
    const bool engaged = grounded && m_shift == 0 && m_limiterMs == 0 && m_throttle > 0.f;
    if (engaged) {
        // Torque 300 at full throttle with a ratio of 20 gives 300 x 377 / 20, about 5655 N, or 4
        // m/s^2 for a car of 1400 kg.
        force = m_data.TorqueAt(rpm) * (m_throttle / 100.f) * m_powerBonus * kForcePerTorque / ratio;
        if (force > tractionCap) {
            // The share of force the tyres could not take: 6000 N against a cap of 5000 leaves
            // 0.2. It moves the driven wheels' speed, not the car.
            excess = (force - tractionCap) / tractionCap;
            force = tractionCap;
        }
        // The governor: the push fades over the last percent below the speed cap.
        if (m_gear == 0)
            force *= clampf((kReverseTopSpeed + u) / (0.01f * kReverseTopSpeed), 0.f, 1.f);
        else
            force *= clampf((cap - u) / (0.01f * cap), 0.f, 1.f);
    }
    float accel = (m_gear == 0 ? -force : force) / m_mass;
    if (grounded && boosted) {
        // The fourth thrust belongs to the timed boost, which takes precedence over a nitro level.
        // Thrust acts on the car directly, so neither the traction cap nor the gear limits it.
        const float thrust = m_boostMs > 0 ? v[kDriveNitroThrust + 3] : v[kDriveNitroThrust + std::clamp(m_nitroLevel, 0, 2)];
        accel += std::max(0.f, thrust) * m_nitroBonus * clampf((boostedTop - u) / (0.01f * boostedTop), 0.f, 1.f);
    }
    u += accel * h;
    // Brake, drag and rolling resistance oppose the motion and never reverse it.
    float resist = std::fabs(u) * std::fabs(u) * std::max(0.f, v[kDriveDrag]);
    if (grounded) {
        // A quarter of the surface's value per wheel: two wheels on grass add 2 x 1.2 x 0.25 = 0.6
        // m/s^2.
        float rolling = std::max(0.f, v[kDriveRolling]);
        for (const Wheel& w : m_wheels)
            if (w.onFloor) rolling += surfaceRule(w.groundType).rolling * 0.25f;
        resist += rolling + m_brake / 100.f * std::max(0.f, v[kDriveBrake]) * m_brakeBonus;
    }
    const float drop = resist * h;
    // Stops at zero instead of passing it. At 0.05 m/s with a loss of 0.11 in this step, a plain
    // subtraction would throw the car backwards and make it tremble at a standstill.
    u = std::fabs(u) <= drop ? 0.f : u - signf(u) * drop;
    m_driveVelocity.Z = u;

    // Wheelspin adds up to 12 m/s to the driven wheels: the excess of 0.2 above gives 2.4.
    m_drivenWheelSpeed = u + signf(u) * std::min(excess, 1.f) * 12.f;
    const float frontSpin = layout == 0 ? u : m_drivenWheelSpeed;
    const float rearSpin = layout == 1 ? u : m_drivenWheelSpeed;
    // Off the ground the wheels keep the speed they last had.
    m_frontWheelSpeed = grounded ? frontSpin : m_frontWheelSpeed;
    m_rearWheelSpeed = grounded ? rearSpin : m_rearWheelSpeed;
    // The engine follows the road through the gear; the limiter drops it by the rpm drop.
    const float newRoadRpm = 1000.f * std::fabs(u) * kMsToKmh / ratio;
    // Worked out again from the speed after this step, so the needle agrees with the speed the
    // menus and the HUD read in the same frame.
    m_rpm = clampf(newRoadRpm, v[kDriveMinRpm], m_rpmCeiling);
    if (m_limiterMs > 0) m_rpm = std::min(m_rpm, m_limiterTarget);
    if (excess > 0.f) m_rearSlip = std::max(m_rearSlip, clampf(excess, 0.f, 1.f));

    // Set when braking below 1 m/s and cleared above 1 m/s forwards. Rolling backwards leaves it
    // as it is, so it holds through the whole of a reversing move.
    if (std::fabs(u) < 1.f && m_brake > 0.f)
        m_flagWord |= kFlagMayReverse;
    else if (u > 1.f)
        m_flagWord &= ~static_cast<uint32_t>(kFlagMayReverse);
    if (playerDriven) m_bReverseOnBrake = (m_flagWord & kFlagMayReverse) != 0;
    m_bReversing = u < -0.1f;
}

// Treats the car as one front and one rear wheel: each axle's slip angle gives a side force, and
// the two forces change side speed and yaw rate. At low speed a plain rolling turn replaces this,
// since slip angles lose their meaning near standstill.
void DrivingModel::Lateral(float h, bool grounded) {
    const float* v = m_data.values;
    const float limit = CurrentMaxSteer();
    if (!std::isfinite(m_steering)) m_steering = 0.f;
    // An offset of 0.001 rad or less is ignored; the sum is held to the lock, so the offset cannot
    // steer past it.
    float delta = clampf(m_steering + (std::fabs(m_steerOffset) > 0.001f ? m_steerOffset : 0.f), -limit, limit);
    const float L = v[kDriveWheelbase];
    const float u = m_driveVelocity.Z;
    const float surfaceGrip = SurfaceGrip();
    // What the tyres of the weaker axle hold across the road, m/s².
    const float gripLimit = std::min(v[kDriveGripFront], v[kDriveGripRear]) * m_gripBonus * surfaceGrip * kGravity;
    const bool assisted = m_bDriveAssist && u > 2.f;
    // The lock of the tightest turn the grip allows at this speed, with the front tyres at their
    // peak: more only slides the front.
    const float cap = assisted ? std::min(limit, std::atan(L * gripLimit / (u * u)) + kPeakSlip) : limit;
    // The allowed lock shrinks with the square of the speed. With a wheelbase of 2.6 m and a grip
    // of 9.81 m/s^2 the arctangent is 0.25 rad at 10 m/s and 0.028 at 30, each plus kPeakSlip.
    if (assisted) delta = clampf(delta, -cap, cap);
    m_frontWheelAngle = delta;
    m_steerAmount = std::fabs(delta);
    m_steerDirection = delta > 0.f ? 1 : (delta < 0.f ? -1 : 0);
    // In the air the wheels still turn for the eye, but side speed and yaw rate stay as they were.
    if (!grounded) return;

    const float a = L * 0.5f, b = L * 0.5f;
    float vx = m_driveVelocity.X;
    float w = m_yawRate;
    // The yaw rate of a car rolling without slip: 2 m/s with 0.3 rad of lock on 2.6 m gives 0.24
    // rad/s.
    const float kinematicYaw = u * std::tan(delta) / L;
    const float speedKmh = std::fabs(u) * kMsToKmh;

    float alphaF = 0.f, alphaR = 0.f;
    // 0 up to 2 m/s, 0.5 at 4 and 1 from 6. Reversing gives 0, so a car going backwards uses the
    // rolling turn alone.
    const float blend = clampf((u - 2.f) / 4.f, 0.f, 1.f);
    float dynVx = vx, dynW = w;
    if (blend > 0.f) {
        // The yaw adds to the side speed at the front axle and takes from it at the rear. The
        // forward speed is above 2 m/s here, so the angles stay well defined.
        alphaF = std::atan2(vx + a * w, u) - delta;
        alphaR = std::atan2(vx - b * w, u);
        // This is the flag from the previous sub-step; the one for this step is decided at the
        // end.
        const bool drifting = (m_flagWord & kFlagDrifting) != 0;
        const float gripF = v[kDriveGripFront] * m_gripBonus * surfaceGrip;
        float driftGrip = drifting ? clampf(v[kDriveDriftGrip] * m_driftBonus, 0.05f, 2.f) : 1.f;
        // Assisted, the rear lets go over a slip angle as wide again as the one that starts the
        // drift, not at once.
        if (assisted && drifting) {
            const float start = std::max(v[kDriveDriftSlip], 0.001f);
            // With a drift slip of 0.1 rad a rear slip of 0.15 gives 0.5, so a drift grip of 0.6
            // acts as 0.8; from 0.2 rad on it acts in full.
            const float past = clampf((std::fabs(alphaR) - start) / start, 0.f, 1.f);
            driftGrip = 1.f + (driftGrip - 1.f) * past;
        }
        const float gripR = v[kDriveGripRear] * m_gripBonus * surfaceGrip * driftGrip;
        const float load = m_mass * kGravity * 0.5f;
        // The force grows in proportion to the slip up to kPeakSlip and stays level beyond it,
        // opposing the slide.
        const float fF = -gripF * load * clampf(alphaF / kPeakSlip, -1.f, 1.f);
        const float fR = -gripR * load * clampf(alphaR / kPeakSlip, -1.f, 1.f);
        // The lower bound keeps the division below away from zero when the data has no inertia.
        const float inertia = std::max(0.1f, v[kDriveYawInertia]) * m_mass * a * b;
        // The last term accounts for the car's axes turning under the motion; without it a turning
        // car would keep its side speed and drift off its line.
        dynVx = vx + ((fF * std::cos(delta) + fR) / m_mass - u * w) * h;
        dynW = w + ((a * fF * std::cos(delta) - b * fR) / inertia) * h;
        if (assisted) {
            // The car turns at the lock's share of the turn the grip allows (a short press turns
            // a little), and its slide across the road is held to a few degrees: a key held a
            // little long neither spins the car nor sends it sideways.
            const float share = cap > 0.f ? std::fabs(delta) / cap : 0.f;
            const float rate = signf(delta) * std::min(std::fabs(kinematicYaw), share * gripLimit / u);
            // The exponential closes the same share of the gap per unit of time whatever the step,
            // and cannot overshoot: an 11 ms step covers about 20 percent.
            dynW += (rate - dynW) * (1.f - std::exp(-kAssistYawRate * h));
            const float slide = u * std::tan(kAssistSlide);
            if (std::fabs(dynVx) > slide)
                dynVx -= (dynVx - signf(dynVx) * slide) * (1.f - std::exp(-kAssistSlideRate * h));
        }
    }
    // Below walking pace the car rolls where its wheels point.
    const float kinVx = vx * std::max(0.f, 1.f - 10.f * h);
    // Side speed and yaw rate are mixed with the same weight, so the change between the two ways
    // of turning has no jump.
    vx = blend * dynVx + (1.f - blend) * kinVx;
    w = blend * dynW + (1.f - blend) * kinematicYaw;
    m_driveVelocity.X = vx;
    m_yawRate = clampf(w, -4.f, 4.f);

    // 0.5 is the peak of the grip and 1 twice that slip.
    m_frontSlip = clampf(std::fabs(alphaF) / (2.f * kPeakSlip), 0.f, 1.f);
    m_rearSlip = clampf(std::fabs(alphaR) / (2.f * kPeakSlip), 0.f, 1.f);
    m_wheelSlide[0] = m_frontSlip;
    m_wheelSlide[1] = m_rearSlip;
    m_flagWord &= ~static_cast<uint32_t>(kFlagFrontSlide | kFlagRearSlide);
    if (std::fabs(alphaF) > kPeakSlip) m_flagWord |= kFlagFrontSlide;
    if (std::fabs(alphaR) > kPeakSlip) m_flagWord |= kFlagRearSlide;

    // Drift: the rear slides past the car's drift slip above 40 km/h; the bit holds 250 ms.
    const int hMs = static_cast<int>(std::lround(h * 1000.f));
    // The timer restarts at 0 on every sub-step that slides, and counts up from there once the
    // slide has ended.
    if (speedKmh > kDriftSpeedKmh && std::fabs(alphaR) > v[kDriveDriftSlip])
        m_driftValue = 0;
    else
        m_driftValue = std::min(m_driftValue + hMs, 1 << 20);
    // The hold bridges short gaps in a slide, but dropping to 40 km/h ends the drift at once.
    if (m_driftValue < kDriftHoldMs && speedKmh > kDriftSpeedKmh)
        m_flagWord |= kFlagDrifting;
    else
        m_flagWord &= ~static_cast<uint32_t>(kFlagDrifting);
    // In degrees. The speed's size is used, so reversing does not turn the angle round, and the
    // small floor covers a standing car.
    m_driftAngle = std::atan2(vx, std::fabs(u) > 0.01f ? std::fabs(u) : 0.01f) / kDegToRad;
    m_driftAmount = std::fabs(alphaR);
    m_driftDirection = vx >= 0.f ? 1.f : -1.f;
    // Counter-steering: the front wheels point into the slide.
    m_bDriftTest = delta != 0.f && (delta > 0.f) == (vx > 0.f);
}

// Sets the driver's pose weights from pedals, steering, flight and drift. A bit in the change mask
// goes up just for a weight that differs; this method does not clear the mask.
void DrivingModel::UpdatePoses() {
    if (!(m_featureWord & 0x20)) return;
    const float limit = std::max(CurrentMaxSteer(), 0.0001f);
    // A raised nose is stored just below a full turn: 6.18 rad means 0.10 up and gives a weight of
    // about 0.41.
    const float pitchUp = m_angles.X > kPi ? (PhysicsBody::kTwoPi - m_angles.X) : 0.f;
    const float targets[kPoseCount] = {
        m_throttle / 100.f,
        m_brake / 100.f,
        clampf(-m_frontWheelAngle / limit, 0.f, 1.f),
        clampf(m_frontWheelAngle / limit, 0.f, 1.f),
        m_bAirborne ? 1.f : 0.f,
        clampf(pitchUp * 4.f, 0.f, 1.f),
        (m_flagWord & kFlagDrifting) ? 1.f : 0.f,
        (m_flagWord & kFlagLanding) ? 1.f : 0.f,
        0.f, 0.f, 0.f, 0.f,
    };
    for (int i = 0; i < kPoseCount; ++i)
        if (targets[i] != m_poseWeights[i]) {
            m_poseWeights[i] = targets[i];
            m_poseChangeMask |= 1u << i;
        }
}

// Brings pedals and steering into range before the drive step and reports the ground under the
// first wheel. Both output pointers may be null.
void DrivingModel::InputStep(int dtMs, bool local, DriveFloorInfo* floor, int32_t* floorExtra, void*) {
    m_bLocal = local;
    // A car without a controller (the AI of a headless race) turns its input bits into pedals.
    if (!m_pController && m_controlMode == 1 && dtMs > 0) {
        const float t = static_cast<float>(dtMs);
        const bool gentle = (m_inputWord & 0x80) != 0;
        // The rates are percent per millisecond. Full braking comes in after 222 ms, or 667 ms
        // when gentle; full throttle takes 667 or 2000 ms and falls away in 333. The clamps below
        // take off the overshoot.
        m_brake += t * ((m_inputWord & 0x2) ? (gentle ? 0.15f : 0.45f) : -0.45f);
        m_throttle += t * ((m_inputWord & 0x1) ? (gentle ? 0.05f : 0.15f) : -0.3f);
    }
    m_throttle = clampf(std::isfinite(m_throttle) ? m_throttle : 0.f, 0.f, 100.f);
    m_brake = clampf(std::isfinite(m_brake) ? m_brake : 0.f, 0.f, 100.f);
    m_tractionLimit = clampf(std::isfinite(m_tractionLimit) ? m_tractionLimit : 100.f, 10.f, 100.f);
    const float limit = m_maxSteerAngle;
    // Held to the car's own lock here; a controller's limit comes in later, in Lateral.
    m_steering = clampf(std::isfinite(m_steering) ? m_steering : 0.f, -limit, limit);
    if (floor) {
        floor->type = static_cast<uint8_t>(m_wheels[0].groundType);
        floor->subType = static_cast<uint8_t>(m_wheelLines[0] < 0 ? 0 : m_wheelLines[0]);
        // -1 tells the caller that there is no floor, as the type above still holds the last kind
        // seen.
        floor->material = m_wheels[0].onFloor ? m_wheels[0].groundType : -1;
    }
    if (floorExtra)
        *floorExtra = static_cast<int32_t>(m_flagWord & (kFlagSand | kFlagGrass | kFlagSnow | kFlagThickSnow | kFlagGravel |
                                                         kFlagMud | kFlagHard));
}

void DrivingModel::ClearInputs() {
    // During a crash the bits stay as they are.
    if (m_crashState == 0) m_inputWord &= ~0x10FFu;
}

// Decides whether the car stands or flies, sets its height and tilt, gathers the ground flags,
// moves the springs and ends with the walls. It relies on FrameStep having moved the body in this
// frame.
void DrivingModel::GroundStep(int dtMs, bool detail) {
    const float dt = static_cast<float>(std::max(dtMs, 0)) / 1000.f;
    // The landing flag lasts for one ground step.
    m_flagWord &= ~static_cast<uint32_t>(kFlagLanding);
    m_box.SetPosition(m_position);
    m_box.Update();
    float wheelY[kWheelCount];
    // Must be read before the probe, which overwrites these points with the floor's height.
    for (int i = 0; i < kWheelCount; ++i) wheelY[i] = m_box.m_referencePoints[i].Y;
    ProbeFloor(false, false);
    const float moved = horizontal(m_position - m_previousPosition).getLength();
    // A driving car follows a dip up to 30 units plus a quarter of its travel: 48 units in a frame
    // give a reach of 42. A flying one has to come within 1 unit, or it would be pulled down
    // early.
    const float reachDown = m_bAirborne ? 1.f : kReachDownUnits + 0.25f * moved;
    bool inReach[kWheelCount];
    int count = 0, any = 0, track = 0;
    float lift = 0.f;
    for (int i = 0; i < kWheelCount; ++i) {
        Wheel& w = m_wheels[i];
        // A floor above the wheel (a road passing over a car that left its own) is not one to
        // stand on: it must not hold off the fall below.
        any += w.onFloor && w.floorHeight <= wheelY[i] + kStepUpUnits ? 1 : 0;
        track += w.onFloor && w.floorHeight <= wheelY[i] + kStepUpUnits && m_box.m_route[i] != IDrivingWorld::kNoRoute;
        // The window runs from the reach below the wheel to a step of 60 units above it.
        inReach[i] = w.onFloor && w.floorHeight >= wheelY[i] - reachDown && w.floorHeight <= wheelY[i] + kStepUpUnits;
        if (inReach[i]) {
            ++count;
            lift += w.floorHeight - wheelY[i];
            m_wheelLines[i] = static_cast<int8_t>(m_box.m_route[i]);
        } else {
            m_wheelLines[i] = -1;
            // The wheel's own height stands in for the floor, so it does not pull on the tilt
            // worked out in UpdateGroundAngles.
            w.floorHeight = wheelY[i];
        }
    }
    m_contactIndex = -1;
    for (int i = 0; i < kWheelCount; ++i)
        if (inReach[i]) {
            m_contactIndex = i;
            break;
        }

    const bool wasAirborne = m_bAirborne;
    // Two wheels are enough to stand. A car still rising is left in the air even with the floor in
    // reach, as a jump would otherwise end on its first frame.
    if (count >= 2 && (!m_bAirborne || m_verticalSpeed <= 0.f)) {
        // On the floor: the body sits at the mean height of the wheels that reach it.
        vector3df p = m_position;
        // Wheels that need 4, 4, 2 and 2 units lift the body by 3.
        p.Y += lift / static_cast<float>(count);
        SetPosition(p);
        // Read before the vertical speed is cleared, since the springs need it.
        const float landingSpeed = -m_verticalSpeed;
        m_verticalSpeed = 0.f;
        m_bAirborne = false;
        if (wasAirborne) {
            m_flagWord |= kFlagLanding;
            // Touching down at 4 m/s pushes each spring down at 200 units/s.
            for (Wheel& w : m_wheels) w.suspensionSpeed -= landingSpeed * kUnitsPerMetre * 0.5f;
        }
        UpdateGroundAngles();
    } else if (count < 2) {
        // One wheel or none does not hold the car; its tilt then stays as it was.
        m_bAirborne = true;
    }
    if (m_bAirborne)
        m_flagWord |= kFlagAirborne;
    else
        m_flagWord &= ~static_cast<uint32_t>(kFlagAirborne);
    float highest = -1e30f;
    for (int i = 0; i < kWheelCount; ++i)
        if (m_wheels[i].onFloor) highest = std::max(highest, m_box.m_referencePoints[i].Y);
    // The start value of `highest` cannot show here: `any` counts wheels with a floor, and one
    // such wheel has replaced it. With nothing to stand on the height is a large fixed number.
    m_heightAboveGround = any ? m_position.Y - highest : 100000.f;

    // Ground bits from the surfaces under the wheels.
    uint32_t ground = 0;
    bool killzone = false;
    for (int i = 0; i < kWheelCount; ++i)
        if (inReach[i]) {
            ground |= surfaceRule(m_wheels[i].groundType).flag;
            // Counts just for wheels in reach, so flying over a kill zone does no harm until the
            // car comes down to it.
            killzone = killzone || m_wheels[i].groundType == kSurfaceKillzone;
        }
    const uint32_t groundMask = kFlagSand | kFlagGrass | kFlagSnow | kFlagThickSnow | kFlagGravel | kFlagMud | kFlagHard |
                                kFlagRoughDown | kFlagRoughUp;
    // The old ground bits go first, or the car would still be on grass after returning to the
    // road.
    m_flagWord = (m_flagWord & ~groundMask) | ground;
    if (ground & (kFlagHard | kFlagGravel)) m_flagWord |= m_wheels[0].suspensionSpeed < 0.f ? kFlagRoughDown : kFlagRoughUp;

    // Suspension: a spring-damper per wheel around its rest height, for the visuals.
    const float* v = m_data.values;
    const float quarter = std::max(1.f, m_mass * 0.25f);
    const float travel = std::max(0.f, v[kDriveSuspensionTravel]) * kUnitsPerMetre;
    for (Wheel& w : m_wheels) {
        const float x = w.suspension - w.restHeight;
        const float accel = -(std::max(0.f, v[kDriveSpring]) * x + std::max(0.f, v[kDriveDamper]) * w.suspensionSpeed) / quarter;
        // The speed is updated before the position, which keeps a stiff spring steadier than the
        // other order; the limit on travel bounds what is left.
        w.suspensionSpeed += accel * dt;
        if (!std::isfinite(w.suspensionSpeed)) w.suspensionSpeed = 0.f;
        w.suspension = clampf(w.suspension + w.suspensionSpeed * dt, w.restHeight - travel, w.restHeight + travel);
    }
    // A stiffness of 1 gives no movement. One reference unit of acceleration with a stiffness of
    // 0.4 gives 0.6 x 0.05 = 0.03 rad, nose up.
    m_chassisPitch = clampf(-m_longitudinalAccel * (1.f - v[kDrivePitchStiffness]) * 0.05f, -0.2f, 0.2f);
    m_chassisRoll = clampf(m_lateralAccel * (1.f - v[kDriveRollStiffness]) * 0.08f, -0.2f, 0.2f);
    m_bodyPitch = m_chassisPitch * 0.5f;
    m_bodyRoll = m_chassisRoll * 0.5f;
    if (m_featureWord & 0x1) m_leanAngle = clampf(m_lateralAccel * 30.f, -v[kDriveLeanMax], v[kDriveLeanMax]);

    // No floor at all for 1500 ms, or a kill zone under a wheel: the car is lost.
    m_noFloorMs = any ? 0 : m_noFloorMs + dtMs;
    // Over none of the track's floors (on the ground around it, below it, over nothing).
    m_offTrackMs = track ? 0 : std::min(m_offTrackMs + dtMs, 1 << 30);
    // The request can come again in every frame: RequestCrash ignores it while a wreck is already
    // under way.
    if (m_noFloorMs >= kNoFloorCrashMs || killzone) RequestCrash(kCrashWreck, kHitFell, nullptr, false);

    // In m/s, with the vertical speed after a landing already cleared.
    const vector3df worldVelocity = ToWorld(m_driveVelocity) + vector3df(0.f, m_verticalSpeed, 0.f);
    WallPass(detail, worldVelocity);
}

// Pushes the car out of walls and takes the motion towards them out of its speed. The box test
// runs for all cars, the finer body test just with `detail`.
void DrivingModel::WallPass(bool detail, const vector3df& worldVelocity) {
    m_bWallContact = false;
    m_stateWord &= ~static_cast<uint32_t>(kStateWallScrape);
    // Bit 0x40 takes the car out of wall tests here and out of car contacts in TestContact.
    if (m_stateByte & 0x40) return;
    m_box.SetPosition(m_position);
    DriveWallContact contact;
    bool touched = false;
    if (detail) touched = g_world->CollideBody(*this, contact, nullptr);
    // Taken after the body test, so the shift measures the box test's push alone.
    const vector3df before = m_box.m_position;
    DriveWallContact push;
    const bool pushed = g_world->CollideBoxWithWalls(m_box, push);
    if (!touched && !pushed) return;
    // The finer test's contact is preferred; the box's fills in when that found nothing.
    if (!touched) contact = push;
    vector3df shift = horizontal(m_box.m_position - before);
    // Height stays the floor's business: just X and Z follow the push.
    if (pushed) SetPosition(vector3df(m_box.m_position.X, m_position.Y, m_box.m_position.Z));
    // The wall's outward normal: along the push, else the triangles' normal turned to the car.
    vector3df n = shift.getLengthSQ() > 0.f ? shift : horizontal(contact.normal);
    if (n.getLengthSQ() <= 0.f) return;
    n.normalize();
    // Without a push the normal may point either way, so it is turned to the side of the contact
    // the car is on.
    if (shift.getLengthSQ() <= 0.f && n.dotProduct(horizontal(m_position - contact.point)) < 0.f) n = -n;
    m_bWallContact = true;
    // Held at a wall: the recovery flag (the AI's controls back away from a wall ahead), with the
    // angle from the car's heading to the wall's inward direction.
    if (std::fabs(m_driveVelocity.Z) < kRecoverySpeed) {
        vector3df ahead = horizontal(ToWorld(vector3df(0.f, 0.f, 1.f)));
        if (ahead.getLengthSQ() > 0.f) {
            ahead.normalize();
            m_recoveryFlag = 1;
            m_recoveryMs = 0;
            // 0 means the nose points straight at the wall and plus or minus pi straight away from
            // it.
            m_recoveryAngle = std::atan2(ahead.X * -n.Z - ahead.Z * -n.X, ahead.X * -n.X + ahead.Z * -n.Z);
        }
    }
    const float into = -horizontal(worldVelocity).dotProduct(n); // m/s towards the wall
    // A car leaving the wall or sliding along it keeps its speed; turning it back here would glue
    // it to the wall.
    if (into <= 0.f) return;
    vector3df forward = horizontal(ToWorld(vector3df(0.f, 0.f, 1.f)));
    forward.normalize();
    const float headOn = -forward.dotProduct(n);
    const float kmh = into * kMsToKmh;
    m_impactSpeed = kmh;
    m_impactPosition = contact.point;
    m_impactDirection = n;
    if (detail) {
        m_stateWord |= kStateWallScrape;
        m_contactWord |= 0x1000;
        m_contactHeight = contact.point.Y - m_position.Y;
        // A wreck needs both the car's crash speed towards the wall and a heading within 30
        // degrees of straight on.
        if (kmh >= m_data.values[kDriveCrashSpeed] && headOn >= kHeadOnCos) {
            RequestCrash(kCrashWreck, kHitWall, nullptr, false);
            // SetState may refuse the wreck, as in a network game; the car then bounces off like
            // any other.
            if (m_crashState == kCrashWreck) return;
        }
    }
    // The part of the motion into the wall is turned back, a third of it kept.
    const vector3df out = worldVelocity + n * (into * (1.f + kWallBounce));
    // At 10 m/s into the wall, 13 are added outwards, so the car leaves at 3; the motion along the
    // wall stays.
    const vector3df local = ToLocal(out);
    m_driveVelocity.X = local.X;
    m_driveVelocity.Z = local.Z;
}

// In a network game and in race kind 1 any request becomes state 0, which clears a crash instead
// of starting one. With `onlyWhenFast` a car below 80 km/h on the speedometer keeps its state.
void DrivingModel::SetState(int state, bool onlyWhenFast) {
    if (IsNetworkGame() || g_raceKind == 1) state = 0;
    if (onlyWhenFast && std::fabs(GetSpeed(false)) < 80.f) return;
    m_crashState = state;
    if (state == 0) {
        m_hitKind = 0;
        m_crashPartner = nullptr;
        m_bLocalCaused = false;
    }
}

void DrivingModel::RequestCrash(int state, int kind, DrivingModel* partner, bool onlyWhenFast) {
    // A running crash is not replaced, except for a spin, which may turn into something worse.
    if (m_crashState != 0 && m_crashState != kCrashSpin) return;
    SetState(state, onlyWhenFast);
    // SetState may have changed or refused the request, so the details are written just when the
    // state took hold.
    if (m_crashState != state || state == 0) return;
    m_hitKind = kind;
    // A plain pointer that is not owned: the partner has to live until the state returns to 0
    // through Reset, Respawn or SetState.
    m_crashPartner = partner;
    m_bLocalCaused = partner && partner->IsLocal();
    m_impactPosition = m_position;
}

void DrivingModel::RaceEventStep(int dtMs) {
    if (m_crashState == kCrashSpin) {
        // A spin turns the car without halting it and ends after two seconds.
        if (m_crashMs == 0) m_yawRate = 8.f * (m_yawRate < 0.f ? -1.f : 1.f);
        m_crashMs += dtMs;
        if (m_crashMs >= 2000) {
            m_crashState = 0;
            m_hitKind = 0;
            m_crashMs = 0;
        }
        return;
    }
    // The halt bit makes this run once per crash; CrashStep takes over from the next frame.
    if ((m_crashState == kCrashHit || m_crashState == kCrashWreck || m_crashState == kCrashDespawn) &&
        !(m_stateWord & kStateHalted)) {
        SetHalted(true);
        m_crashMs = 0;
        m_sinceCrashMs = 0;
        // A car struck by another tumbles about its length, while the other crashes spin it on the
        // spot.
        m_bFullRotation = m_hitKind == kHitRammed || m_hitKind == kHitPushed || m_hitKind == kHitCrushed;
        m_yawRate = m_bFullRotation ? 0.f : 8.f * (m_yawRate < 0.f ? -1.f : 1.f);
        if (m_bFullRotation) AddAngularImpulse(0.f, 0.f, 0.2f, true);
    }
}

void DrivingModel::CrashStep(int dtMs) {
    if (!(m_stateWord & kStateHalted)) return;
    const float dt = static_cast<float>(std::max(dtMs, 0)) / 1000.f;
    m_crashMs += dtMs;
    // The motion dies away at the same pace at any frame rate: after one second about 5 percent is
    // left.
    const float keep = std::exp(-3.f * dt);
    m_driveVelocity *= keep;
    m_yawRate *= keep;
    if (m_bAirborne) m_verticalSpeed -= kGravity * dt;
    // Traffic blown up (state 8) never comes back; the local car gets its request from the wreck page.
    if (m_crashMs >= kCrashRespawnMs && !IsLocal() && m_crashState != kCrashDespawn) m_stateWord |= kStateRespawn;
}

// Clears the crash and the motion and sets the car level with its yaw kept. It neither moves the
// car nor ends the halt: the caller does that with SetHalted(false).
void DrivingModel::Respawn() {
    m_crashState = 0;
    m_hitKind = 0;
    m_crashPartner = nullptr;
    m_bLocalCaused = false;
    m_driveVelocity.set(0.f, 0.f, 0.f);
    m_verticalSpeed = 0.f;
    m_yawRate = 0.f;
    m_angularVelocity.set(0.f, 0.f, 0.f);
    m_impactVelocity.set(0.f, 0.f, 0.f);
    m_stepVelocity.set(0.f, 0.f, 0.f);
    CapInputs(0.f);
    m_bFullRotation = false;
    m_noFloorMs = m_offTrackMs = 0;
    m_bAirborne = false;
    m_stateWord &= ~static_cast<uint32_t>(kStateRespawn);
    vector3df angles(0.f, m_angles.Y, 0.f);
    WrapAngles(angles, true);
}

// The race events come last, so a wreck asked for in GroundStep halts the car in the same frame. A
// halted car skips the ground and wall steps altogether.
void DrivingModel::Update(int dtMs, bool detail) {
    FrameStep(dtMs);
    if (m_stateWord & kStateHalted)
        CrashStep(dtMs);
    else
        GroundStep(dtMs, detail);
    RaceEventStep(dtMs);
}

bool DrivingModel::TestContact(DrivingModel& other) {
    if (&other == this || (m_stateByte & 0x40) || (other.m_stateByte & 0x40)) return false;
    return g_world->CollideCars(*this, other);
}

// Keeps the last collision body while box, position and rotation are the same bit for bit. A new
// input to CurrentCollisionBody has to join this test, or changes to it would go unnoticed.
void DrivingModel::RebuildCollisionBody() {
    BodySource& s = m_bodySource;
    if (s.kept && m_box.m_dirty == 0 && m_box.m_revision == s.boxRevision &&
        std::memcmp(&s.position, &m_position, sizeof(m_position)) == 0 &&
        std::memcmp(&m_box.m_position, &m_position, sizeof(m_position)) == 0 &&
        std::memcmp(s.referencePoints, m_box.m_referencePoints, sizeof(s.referencePoints)) == 0 &&
        sameMatrix(s.heading, PhysicsBody::m_heading))
        return;
    m_box.SetPosition(m_position);
    m_box.Update();
    m_collisionBody = CurrentCollisionBody();
    s.kept = true;
    // Stored after Update, so the key describes the box the body was built from.
    s.boxRevision = m_box.m_revision;
    s.position = m_position;
    std::memcpy(s.referencePoints, m_box.m_referencePoints, sizeof(s.referencePoints));
    s.heading = PhysicsBody::m_heading;
}

CCollisionBody DrivingModel::CurrentCollisionBody() const {
    const vector3df f = horizontal(ToWorld(vector3df(0.f, 0.f, 1.f)));
    const vector3df s = horizontal(ToWorld(vector3df(1.f, 0.f, 0.f)));
    // The collision body's plane has X and Z negated, so both axes and the centre change sign
    // together.
    const vector3df length(-f.X, 0.f, -f.Z);
    const vector3df width(-s.X, 0.f, -s.Z);
    const float halfLength = (m_box.m_front + m_box.m_back) * 0.5f;
    const float halfWidth = (m_box.m_sidePlus + m_box.m_sideMinus) * 0.5f;
    // The body's position need not be the middle of the box: 220 units ahead and 200 behind move
    // the centre 10 forwards.
    const vector3df centre =
        vector3df(-m_position.X, m_position.Y, -m_position.Z) + length * ((m_box.m_front - m_box.m_back) * 0.5f);
    CCollisionBody body;
    body.Set(centre, length, width, halfLength, halfWidth);
    return body;
}

// Traffic, an owner's exclusion or nitro level 2 takes the car out. The answer is this car's
// alone, so the pair may answer differently with the roles exchanged.
bool DrivingModel::IsCollisionExcluded(const DrivingModel& other) const {
    return IsTraffic() || OwnerExcludes(other) || GetNitroLevel() == 2;
}

// Gives this car its share of the closing speed, turns it, and records the hit for damage and
// scoring. `relative` is in units per second and just its level part counts.
void DrivingModel::CollisionReaction(float share, const vector3df& relative, float angle, float angleAB,
                                     DrivingModel* other) {
    if (!std::isfinite(share) || !std::isfinite(angle) || !std::isfinite(relative.X) || !std::isfinite(relative.Z)) return;
    (void)angleAB;
    const vector3df rel(relative.X, 0.f, relative.Z);
    const vector3df local = ToLocal(rel) / kUnitsPerMetre;
    // 500 units/s with a share of 0.5 change the car's speed by 2.5 m/s.
    m_driveVelocity.X += local.X * share;
    m_driveVelocity.Z += local.Z * share;
    const float speed = rel.getLength() / kUnitsPerMetre; // m/s
    // A hit square on the side turns the car most, one on the nose or tail hardly at all: 5 m/s at
    // 90 degrees adds 0.1 rad/s.
    m_yawRate = clampf(m_yawRate + std::sin(angle) * speed * 0.02f, -4.f, 4.f);
    const float deg = std::fabs(angle) / kDegToRad;
    // The angle runs from the heading to the direction from the contact to the car: a hit on the
    // nose lies near 180 degrees.
    const int channel = deg > 90.f ? 0 : 1;
    // The hit adds to what is there: 5 m/s raise the channel by 0.2, and SetControlInput stops it
    // at 1.
    SetControlInput(channel, m_controlInputs[channel] + speed / 25.f);
    if (deg > 135.f) m_stateWord |= kStateContactFront;
    if (deg < 45.f) m_stateWord |= kStateContactBack;
    if (deg >= 45.f && deg <= 135.f) m_stateWord |= angle > 0.f ? kStateContactSidePlus : kStateContactSideMinus;
    // Runs from the back so that no entry is overwritten before it has been copied; the newest hit
    // ends up at 0 and the oldest drops out.
    for (int i = 2; i > 0; --i) {
        m_hitIds[i] = m_hitIds[i - 1];
        m_hitValues[i] = m_hitValues[i - 1];
        m_hitAngles[i] = m_hitAngles[i - 1];
    }
    m_hitIds[0] = other ? other->m_drivenIndex : -1;
    m_hitValues[0] = speed * kMsToKmh;
    m_hitAngles[0] = angle;
    // WasHitBy and RanInto answer false once these two seconds have run out in FrameStep.
    m_hitTimerMs = 2000;
    m_lastContact = other;
    m_impactSpeed = speed * kMsToKmh;
    m_impactPosition = m_position;
    // A contact without speed has no direction; the test avoids dividing by zero.
    m_impactDirection = speed > 0.f ? rel / (speed * kUnitsPerMetre) : vector3df();
}

// The newest hit with that car decides, and counts as received up to 155 degrees. Beyond that the
// car struck with its own nose, which RanInto reports, so one hit cannot be both.
bool DrivingModel::WasHitBy(const DrivingModel& other) const {
    if (m_hitTimerMs <= 0) return false;
    for (int i = 0; i < 3; ++i)
        if (m_hitIds[i] == other.m_drivenIndex) return std::fabs(m_hitAngles[i]) / kDegToRad <= 155.f;
    return false;
}

bool DrivingModel::RanInto(const DrivingModel& other) const {
    if (m_hitTimerMs <= 0) return false;
    for (int i = 0; i < 3; ++i)
        if (m_hitIds[i] == other.m_drivenIndex) return std::fabs(m_hitAngles[i]) / kDegToRad > 155.f;
    return false;
}

// The list is kept in the order of the drivers' indexes, not of addresses, so walking it gives the
// same order in every run. That needs distinct indexes that do not change while a car is listed.
void DrivingModel::AddTouched(DrivingModel* car) {
    if (!car) return;
    auto at = std::lower_bound(m_touched.begin(), m_touched.end(), car, [](const DrivingModel* a, const DrivingModel* b) {
        return a->m_drivenIndex < b->m_drivenIndex;
    });
    if (at != m_touched.end() && *at == car) return;
    m_touched.insert(at, car);
}

bool DrivingModel::IsTouched(const DrivingModel* car) const {
    return std::find(m_touched.begin(), m_touched.end(), car) != m_touched.end();
}

// 0 stands for an unknown car as well as for a stored 0.
uint32_t DrivingModel::GetCarValue(const DrivingModel* car) const {
    for (const auto& entry : m_carValues)
        if (entry.first == car) return entry.second;
    return 0;
}

void DrivingModel::SetCarValue(DrivingModel* car, uint32_t value) {
    if (!car) return;
    // Searched by pointer first, so a known car has its value replaced and does not get a second
    // entry.
    for (auto& entry : m_carValues)
        if (entry.first == car) {
            entry.second = value;
            return;
        }
    // A new car goes in by driver index, as in AddTouched. The pointers are not owned; Reset
    // empties the list.
    auto at = std::lower_bound(m_carValues.begin(), m_carValues.end(), car,
                               [](const std::pair<DrivingModel*, uint32_t>& e, const DrivingModel* c) {
                                   return e.first->m_drivenIndex < c->m_drivenIndex;
                               });
    m_carValues.insert(at, {car, value});
}
