// The per-device detail settings: one process-wide record filled from fixed tables indexed by the
// device model row, plus the rules for the screen, the television output and multiplayer races.
// Every other part reads the record directly.
#pragma once

#include <cstdint>
#include <functional>

namespace zorvik::video {
class IVideoDriver;
}

constexpr int kDeviceRowCount = 14;
// The row a device model id outside the table takes: the platform's default model.
constexpr int32_t kDefaultDeviceRow = 12;

struct DeviceDetailSettings {
    int32_t deviceRow = 0;
    int32_t menuCarDetailLevel = 0;
    int32_t playerCarDetailLevel = 0;
    float viewDistance = 0.f;
    uint8_t carShadows = 0;
    float postEffectScale = 0.f;
    uint8_t carEffectLevelA = 0;
    uint8_t carEffectLevelB = 0;
    float particleFactor = 0.f;
    uint8_t soundDetail = 0;
    int32_t skidTrailCapacity = 0;
    int32_t nitroTrailCapacity = 0;
    float cameraValueA = 0.f;
    float physicsScale = 0.f;
    uint8_t sunFlag = 0;
    uint8_t highDetailEffects = 0;
    uint8_t simplePlayerCar = 0;
    uint8_t pvrtc2Textures = 0;
    uint8_t tvTextures = 0;
    uint8_t postEffectFlag = 0;
    // Also the pause-look flag: a multiplayer race clears it in Game::Update.
    uint8_t gameUpdateFlag = 0;
    uint8_t roadSpecular = 0;
    uint8_t renderFlag = 0;
    uint8_t sameCarForOpponents = 0;
    uint8_t carMorphing = 0;
    int32_t engineSoundCount = 0;
    // Set on a render target of at most 480 x 320; never cleared.
    uint8_t smallScreen = 0;
    uint8_t carReflection = 0;
    uint8_t trackColourFades = 0;
    uint8_t highResTrackModel = 0;
    uint8_t highDetailPostEffects = 0;
};

extern DeviceDetailSettings g_deviceDetailSettings;
// The device model index the last settings step used: the device's model id (-1 for a device
// the table does not know) for the device's own settings, 0 for the forced-low ones; -1 before
// the first step.
extern int32_t g_nCurrentDeviceModel;

// Where the settings step reads the device and the game, and where it copies the small-screen
// flag. Unset: model -1 (the default row), no television output, no multiplayer race, no copy.
struct DeviceDetailHooks {
    std::function<int32_t()> deviceModelId;
    std::function<bool()> televisionConnected;
    // The network manager's multiplayer flag.
    std::function<bool()> multiplayerFlag;
    // The texture rules' small-screen flag.
    std::function<void(bool)> setSmallScreenTextures;
};
DeviceDetailHooks& GetDeviceDetailHooks();

struct DeviceDetailInputs {
    // The device model id; outside 0 to 13 the default row is taken.
    int32_t modelId = -1;
    // The row the detail is filled from instead of the model's (the player's graphics detail or
    // the launcher's --device-model); outside 0 to 13 the model's row. The sound detail stays
    // the model's.
    int32_t detailRow = -1;
    bool forcedLow = false;
    bool televisionConnected = false;
    bool multiplayer = false;
};

// The row a model id reads: itself in 0 to 13, else the default row.
int32_t DeviceRowOfModel(int32_t modelId);

// Fills out from the inputs; the driver (may be null) gives the current render target's size and
// gets option 16 for rows 11 to 13. The detail levels that IsHighDetailLevel reads follow.
void ApplyDeviceDetailSettings(const DeviceDetailInputs& inputs, zorvik::video::IVideoDriver* driver,
                               DeviceDetailSettings& out);
// The game's step: the inputs from the hooks and the chosen detail row, the driver of the game's
// device, the record above, and the model row stored in Game. forcedLow: row 0 and lower values
// (multiplayer races). The track list takes the record's row and view distance (the camera's
// far distance of each track).
void ApplyDeviceDetailSettings(bool forcedLow);
// The game's step again in the mode of the last one (forced-low or not): a new detail row.
void ReapplyDeviceDetailSettings();

// The graphics detail the player chooses in Options: three steps over device rows 10, 11 and 12
// (12 the default row). The three rows differ only in what is drawn (the post effects, the sun,
// the reflections and fades, the view distance); the driving, the camera and the sounds are the
// same on all three.
constexpr int32_t kGraphicsDetailSteps = 3;
enum GraphicsDetailStep : int32_t { kDetailNotChosen = 0, kDetailLow = 1, kDetailMedium = 2, kDetailHigh = 3 };
// The row of a step; -1 outside 1 to 3.
int32_t DetailRowOfStep(int32_t step);
// The step of a row; kDetailNotChosen for a row no step maps to.
int32_t StepOfDetailRow(int32_t row);
// The GL renderer string names a software rasteriser (llvmpipe, softpipe or swrast).
bool IsSoftwareRenderer(const char* renderer);
// The step a first launch takes: Medium (the plain copy instead of the camera-dirt bloom) on a
// software renderer, else the default row's step.
int32_t FirstLaunchDetailStep(const char* renderer);

// The row the game's step fills the detail from instead of the device model's own (-1: the
// model's). ForceDetailRow (the launcher's --device-model) also marks it forced: the profile's
// step is not applied at start-up.
void SetDetailRow(int32_t row);
void ForceDetailRow(int32_t row);
int32_t GetDetailRow();
bool IsDetailRowForced();
// The row the detail comes from outside forced-low mode: the chosen row, else the model's.
int32_t DetailRowInUse();
// The render factor of the record's device row; -1: the track's own value.
float GetDeviceRenderFactor();
float GetDeviceRenderFactor(int32_t row);
