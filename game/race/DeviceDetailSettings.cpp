/*
 * Chooses one of fourteen fixed rows of detail values and copies it into a shared record, with
 * overrides for forced-low mode, television output, multiplayer and small screens. The game's step
 * gathers its inputs from the hooks and the chosen row, hands them to the overload that fills the
 * record, then passes the result on to Game, the small-screen hook and the track list. Choosing a
 * row merely stores it: the record changes at the next apply or reapply.
 */
#include "race/DeviceDetailSettings.h"

#include "core/Game.h"
#include "core/GameAccessors.h"
#include "track/TrackList.h"

#include "IDevice.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include <cstring>

DeviceDetailSettings g_deviceDetailSettings;

namespace {

// One row per device model.
struct DeviceRow {
    // The rows of kRows are positional initialisers, so a field added or moved here needs the same
    // change in every row.
    int32_t menuLevel;
    int32_t playerLevel;
    float viewDistance;
    uint8_t carShadows;
    float postEffectScale;
    uint8_t carEffectLevelA;
    // Feeds carEffectLevelB and gameUpdateFlag.
    uint8_t carEffectLevelB;
    float particleFactor;
    uint8_t soundDetail;
    int32_t skidTrail;
    int32_t nitroTrail;
    float cameraValueA;
    float physicsScale;
    uint8_t pvrtc2Textures;
    uint8_t postEffectFlag;
    uint8_t roadSpecular;
    uint8_t renderFlag;
    uint8_t sameCarForOpponents;
    uint8_t carMorphing;
    int32_t engineSoundCount;
    float renderFactor;
};

// clang-format off
constexpr DeviceRow kRows[kDeviceRowCount] = {
    // menu player view     shad scale effA effB part snd skid nitro cam phys pvr pfx road rend same morph eng factor
    {3, 2,  70000.f, 0, 1.f, 0, 1, 0.5f, 0, 16, 5, 10.f, 1.f, 1, 0, 0, 0, 0, 0, 1,  0.7f},  // 0
    {3, 2,  70000.f, 0, 1.f, 0, 1, 0.5f, 0, 10, 3, 10.f, 2.f, 1, 0, 0, 0, 0, 0, 2,  0.7f},  // 1
    {3, 3, 150000.f, 0, 1.f, 1, 1, 1.0f, 1, 24, 6,  5.f, 1.f, 0, 0, 0, 1, 0, 1, 3,  0.6f},  // 2
    {3, 3, 150000.f, 0, 1.f, 1, 1, 1.0f, 1, 24, 6,  5.f, 1.f, 0, 0, 1, 1, 0, 1, 3,  0.4f},  // 3
    {3, 3, 150000.f, 0, 1.f, 0, 1, 1.0f, 1, 24, 6,  5.f, 1.f, 0, 0, 0, 1, 0, 0, 3, -1.f},  // 4
    {3, 2,  70000.f, 0, 1.f, 0, 1, 0.5f, 0, 10, 3, 10.f, 1.f, 1, 0, 0, 0, 0, 0, 1,  0.7f},  // 5
    {3, 2,  70000.f, 0, 1.f, 0, 1, 0.5f, 0, 10, 3, 10.f, 1.f, 1, 0, 0, 0, 0, 0, 1,  0.7f},  // 6
    {3, 3, 150000.f, 0, 1.f, 1, 1, 1.0f, 1, 24, 6,  5.f, 1.f, 0, 0, 0, 1, 0, 1, 3,  0.4f},  // 7
    {3, 3, 150000.f, 0, 1.f, 1, 1, 1.0f, 1, 24, 6,  5.f, 1.f, 0, 0, 0, 1, 0, 1, 3, -1.f},  // 8
    {3, 3, 150000.f, 0, 1.f, 1, 1, 1.0f, 1, 24, 6,  5.f, 1.f, 0, 0, 0, 1, 0, 1, 3,  0.4f},  // 9
    {3, 3, 150000.f, 0, 1.f, 1, 1, 1.0f, 1, 24, 6,  5.f, 1.f, 0, 0, 0, 1, 0, 1, 3, -1.f},  // 10
    {3, 3, 200000.f, 0, 1.f, 1, 1, 1.0f, 1, 24, 6,  5.f, 1.f, 0, 0, 1, 1, 0, 1, 3,  0.1f},  // 11
    {3, 3, 200000.f, 0, 1.f, 1, 1, 1.0f, 1, 24, 6,  5.f, 1.f, 0, 0, 1, 1, 0, 1, 3,  0.1f},  // 12
    {3, 3, 200000.f, 0, 1.f, 1, 1, 1.0f, 1, 24, 6,  5.f, 1.f, 0, 0, 1, 1, 0, 1, 3,  0.1f},  // 13
};
// clang-format on

// Rows 2, 3, 4 and 7 to 13.
constexpr uint32_t kSimplePlayerCarRows = 0x3F9C;
// Rows from which the high-detail flags are on and the driver gets option 16.
constexpr int32_t kFirstHighDetailRow = 11;
constexpr uint32_t kHighDetailDriverOption = 16;
constexpr float kForcedLowViewDistance = 100000.f;
constexpr int32_t kForcedLowMenuLevel = 2;
constexpr int kSmallScreenWidth = 480;
constexpr int kSmallScreenHeight = 320;

// The rows of the graphics detail's steps 1 to 3.
constexpr int32_t kStepRows[kGraphicsDetailSteps] = {10, 11, 12};

// Either -1, meaning that no row is chosen, or 0 to 13, because SetDetailRow turns anything else
// into -1.
int32_t s_detailRow = -1;
bool s_detailRowForced = false;
bool s_lastForcedLow = false;

bool validRow(int32_t row) { return row >= 0 && row < kDeviceRowCount; }

} // namespace

DeviceDetailHooks& GetDeviceDetailHooks() {
    static DeviceDetailHooks hooks;
    return hooks;
}

int32_t DeviceRowOfModel(int32_t modelId) {
    return modelId >= 0 && modelId < kDeviceRowCount ? modelId : kDefaultDeviceRow;
}

// Every field of out except smallScreen is rewritten on each call, so one record can be reused.
// The two global detail levels change as well, even when out is a caller's own record.
void ApplyDeviceDetailSettings(const DeviceDetailInputs& inputs, zorvik::video::IVideoDriver* driver,
                               DeviceDetailSettings& out) {
    const int32_t realRow = DeviceRowOfModel(inputs.modelId);
    // Forced-low wins over a chosen row, which wins over the model's. Model 20 without a chosen
    // row gives 12 for both rows; model 5 with chosen row 10 gives row 10 while realRow stays 5.
    const int32_t row = inputs.forcedLow ? 0 : validRow(inputs.detailRow) ? inputs.detailRow : realRow;
    const DeviceRow& r = kRows[row];
    out.deviceRow = row;

    out.menuCarDetailLevel = inputs.forcedLow ? kForcedLowMenuLevel : r.menuLevel;
    out.playerCarDetailLevel = r.playerLevel;
    g_nMenuDetailLevel = out.menuCarDetailLevel;
    g_nRaceDetailLevel = out.playerCarDetailLevel;

    // The shift binds before the mask, so this tests the bit numbered row: for row 4, 0x3F9C >> 4
    // is 0x3F9, whose lowest bit is 1.
    out.simplePlayerCar = out.playerCarDetailLevel == 3 && (kSimplePlayerCarRows >> row & 1u) ? 1 : 0;
    out.pvrtc2Textures = r.pvrtc2Textures;
    if (row >= kFirstHighDetailRow && driver) driver->setOption(kHighDetailDriverOption, true);

    out.tvTextures = inputs.televisionConnected && !inputs.multiplayer && !inputs.forcedLow ? 1 : 0;

    out.viewDistance = inputs.forcedLow ? kForcedLowViewDistance : r.viewDistance;
    out.carShadows = r.carShadows;
    out.sameCarForOpponents = r.sameCarForOpponents;
    out.postEffectScale = r.postEffectScale;
    out.carEffectLevelB = r.carEffectLevelB;
    out.gameUpdateFlag = r.carEffectLevelB;
    out.roadSpecular = r.roadSpecular;
    out.renderFlag = r.renderFlag;
    out.carEffectLevelA = r.carEffectLevelA;
    out.carMorphing = r.carMorphing;
    out.postEffectFlag = r.postEffectFlag;
    // Row 0 has a factor of 0.5, so forced-low mode needs its own 0 here.
    out.particleFactor = inputs.forcedLow ? 0.f : r.particleFactor;

    // The real device's sound, also in forced-low mode.
    out.soundDetail = kRows[realRow].soundDetail;
    out.cameraValueA = r.cameraValueA;
    out.physicsScale = r.physicsScale;
    out.engineSoundCount = r.engineSoundCount;
    out.skidTrailCapacity = r.skidTrail;
    out.nitroTrailCapacity = r.nitroTrail;

    // Without a driver or a current target the flag keeps its earlier value. Both sides must fit:
    // 480 by 320 sets it, 640 by 320 does not.
    if (zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr) {
        const zorvik::core::dimension2di& size = target->getSize();
        if (size.Width <= kSmallScreenWidth && size.Height <= kSmallScreenHeight) out.smallScreen = 1;
    }

    // Taken from the row in use, not the device's: choosing row 10 on model 12 turns these flags
    // off, and forced-low mode does so through row 0.
    const uint8_t high = row >= kFirstHighDetailRow ? 1 : 0;
    out.sunFlag = high;
    out.highDetailEffects = high;
    out.carReflection = high;
    out.trackColourFades = high;
    out.highDetailPostEffects = high;
    // With television textures the high-resolution model is cleared as well, so the record never
    // depends on an earlier call.
    out.highResTrackModel = high && !out.tvTextures ? 1 : 0;
}

// Each hook is tested before it is called, because calling an empty std::function throws.
void ApplyDeviceDetailSettings(bool forcedLow) {
    DeviceDetailHooks& hooks = GetDeviceDetailHooks();
    DeviceDetailInputs inputs;
    inputs.modelId = hooks.deviceModelId ? hooks.deviceModelId() : -1;
    inputs.detailRow = s_detailRow;
    inputs.forcedLow = forcedLow;
    s_lastForcedLow = forcedLow;
    inputs.televisionConnected = hooks.televisionConnected && hooks.televisionConnected();
    inputs.multiplayer = hooks.multiplayerFlag && hooks.multiplayerFlag();

    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    ApplyDeviceDetailSettings(inputs, device ? device->getVideoDriver() : nullptr, g_deviceDetailSettings);
    // Game gets the device's own row even when another row is in use, while the global below keeps
    // the raw id: outside forced-low mode, model -1 gives 12 here and -1 there.
    if (game) game->m_nDeviceModel = DeviceRowOfModel(inputs.modelId);
    g_nCurrentDeviceModel = forcedLow ? 0 : inputs.modelId;
    if (hooks.setSmallScreenTextures) hooks.setSmallScreenTextures(g_deviceDetailSettings.smallScreen != 0);
    // The camera's far distance of a track: the track's value for the row, bounded by the view
    // distance (the list made later takes them at start-up).
    if (TrackList* tracks = TrackList::FindInstance()) {
        // Row and distance come from the record just filled, so this has to follow the apply call;
        // both then reflect a chosen row or forced-low mode.
        tracks->SetDeviceModel(g_deviceDetailSettings.deviceRow);
        tracks->SetDeviceLimit(g_deviceDetailSettings.viewDistance);
    }
}

void ReapplyDeviceDetailSettings() { ApplyDeviceDetailSettings(s_lastForcedLow); }

int32_t DetailRowOfStep(int32_t step) {
    return step >= 1 && step <= kGraphicsDetailSteps ? kStepRows[step - 1] : -1;
}

// The reverse of DetailRowOfStep: row 12 gives step 3, while row 13 belongs to no step and gives
// kDetailNotChosen.
int32_t StepOfDetailRow(int32_t row) {
    for (int32_t step = 1; step <= kGraphicsDetailSteps; ++step)
        if (kStepRows[step - 1] == row) return step;
    return kDetailNotChosen;
}

bool IsSoftwareRenderer(const char* renderer) {
    if (!renderer) return false;
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

int32_t FirstLaunchDetailStep(const char* renderer) {
    return IsSoftwareRenderer(renderer) ? kDetailMedium : StepOfDetailRow(kDefaultDeviceRow);
}

void SetDetailRow(int32_t row) { s_detailRow = validRow(row) ? row : -1; }

// An invalid row clears the choice and the forced mark together, since the mark is derived from
// what SetDetailRow stored.
void ForceDetailRow(int32_t row) {
    SetDetailRow(row);
    s_detailRowForced = s_detailRow >= 0;
}

int32_t GetDetailRow() { return s_detailRow; }

bool IsDetailRowForced() { return s_detailRowForced; }

// Asks the stored choice and the hook afresh instead of the record, so after SetDetailRow it can
// differ from deviceRow until the settings are applied again.
int32_t DetailRowInUse() {
    if (validRow(s_detailRow)) return s_detailRow;
    DeviceDetailHooks& hooks = GetDeviceDetailHooks();
    return DeviceRowOfModel(hooks.deviceModelId ? hooks.deviceModelId() : -1);
}

int32_t g_nCurrentDeviceModel = -1;

float GetDeviceRenderFactor(int32_t row) { return row >= 0 && row < kDeviceRowCount ? kRows[row].renderFactor : -1.f; }

// Follows the record, so in forced-low mode it gives row 0's 0.7.
float GetDeviceRenderFactor() { return GetDeviceRenderFactor(g_deviceDetailSettings.deviceRow); }
