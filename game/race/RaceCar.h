// The race car: the local player's car, an AI opponent, a remote player's car, a host-driven AI car
// or the car of the garage and the menus. On top of LogicCar it carries its AI driver, its race
// clock, the named nodes of its model (docs/car-models.md), its reflection textures and the
// bookkeeping of its race state, effects, paint and decals.
//
// Tables: the main one continues LogicCar's with slots 29 to 35 (OnRaceEvents to
// SetControlInput); the driving model's slots 10, 11, 12, 14 and 17 reach the same code.
#pragma once

#include "race/CarDecals.h"
#include "race/CarModelNames.h"
#include "race/Chronometer.h"
#include "race/LogicCar.h"
#include "track/AIDriver.h"

#include "IReferenceCounted.h"
#include "collada/CResFile.h"
#include "video/IImageLoader.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorvik::collada {
class CColladaFactory;
class CSceneNodeAnimator;
struct SNamedEntry;
} // namespace zorvik::collada
namespace zorvik::scene {
class IMesh;
class ISceneNode;
} // namespace zorvik::scene
namespace zorvik::video {
class CImage;
class CMaterial;
class CTextureManager;
class ITexture;
} // namespace zorvik::video

class TrailSceneNode;
class PlayerInfo;

// The race car's image loader (paint and decal images): the engine's TGA, PNG, BMP and JPEG
// loaders, the result converted to 32-bit B8G8R8A8 words (bits 24-31 alpha, 16-23 red, 8-15 green,
// 0-7 blue), the body textures' format.
class RaceCarImageLoader : public zorvik::video::IImageLoader {
public:
    bool isALoadableFileExtension(const zorvik::c8* fileName) const override;
    bool isALoadableFileFormat(zorvik::io::IReadFile* file) const override;
    zorvik::video::CImage* loadImage(zorvik::io::IReadFile* file) const override;
};

// The loading-an-opponent byte: true while an opponent's model loads.
extern bool g_bLoadingOpponent;
// The one-car race switch: a menu sets it for a race in which every opponent drives the
// player's car; each car then takes the paint set of its race index.
extern bool g_bOneCarRace;

// What the race car asks of areas that install their part later. Each hook left unset answers
// from the game object (or says "none").
struct RaceCarHooks {
    // The current game state's name ("GS_Race", "GS_MenuMain", ...); "" without one.
    std::function<const char*()> stateName;
    // The node a race car's model joins in its scene; default: the current scene's main root.
    std::function<zorvik::scene::ISceneNode*(TrackScene* scene)> sceneRoot;
    // A texture by name, loaded when the texture manager does not hold it; default: the game
    // scene manager's texture manager.
    std::function<boost::intrusive_ptr<zorvik::video::ITexture>(const char* name)> findTexture;
    // The track's base name for reflection texture names; default: the track list's entry of the
    // current track.
    std::function<zorvik::core::stringc()> trackBaseName;
    // The game's collada factory the model is built with; default: the game scene manager's.
    std::function<zorvik::collada::CColladaFactory*()> colladaFactory;
    // The car mesh node the ShadowPlane becomes (over the mesh; id -1, at the origin, scale 1),
    // the glow node GlowHead becomes, and the reflection plane of a shadow plane's extents.
    // Unset: the authored node stays and no reflection plane is made.
    std::function<zorvik::scene::ISceneNode*(const boost::intrusive_ptr<zorvik::scene::IMesh>& mesh)> makeCarMeshNode;
    std::function<zorvik::scene::ISceneNode*(const boost::intrusive_ptr<zorvik::scene::IMesh>& mesh)> makeGlowNode;
    std::function<zorvik::scene::ISceneNode*(float extentX, float extentZ)> makeReflectionPlane;
    // The game's high-detail query (IsHighDetailLevel) asked for a car.
    std::function<bool(bool forPlayerCar)> highDetailLevel;
    // Told after each construction step from 7 on, right before the abort flag is read (the
    // garage's progress).
    std::function<void(const RaceCar& car, int step)> constructionStep;
    // Whether the application is active (the shell: its window has the focus); unset: active.
    // While it is not, a paint's upload is deferred to RepaintIfDirty.
    std::function<bool()> appActive;
};
RaceCarHooks& GetRaceCarHooks();

class RaceCar : public LogicCar {
public:
    static constexpr int kNodeCount = carmodel::kNodeCount;
    static constexpr int kReflectionCount = 15;
    static constexpr int kEmitterCount = 12;
    static constexpr int kTrailCount = 6;
    static constexpr int kNitroFlameCount = 8;
    static constexpr int kNavLineFlags = 33;
    static constexpr int kTrafficActionCount = 7;
    static constexpr int kDriverPoseCount = 12;
    // Feature bits, from catalogue parameters 13, 12, 15, 16, 17, 18.
    enum Feature : uint32_t {
        kFeatureDriver = 0x1,
        kFeatureNitroFlames = 0x2,
        kFeatureNitroClips = 0x4,
        kFeatureMorphing = 0x8,
        kFeatureInterior = 0x10,
        kFeatureDriverPoses = 0x20,
    };
    // Node table indices.
    enum Node : int {
        kBoxRes = 0, kLowRes, kFullRes, kHiRes, kInterior, kInteriorBack, kSeats, kSeatsBack, kDriver,
        kRimFL, kRimFR, kRimBL, kRimBR, kWheelFL, kWheelFR, kWheelBL, kWheelBR,
        kRimHiResFL, kRimHiResFR, kRimHiResBL, kRimHiResBR, kWheelHiResFL, kWheelHiResFR, kWheelHiResBL, kWheelHiResBR,
        kGlowHead, kGlowReverse, kGlowStop, kLightsHeadOn, kLightsStopOn, kShadowPlane,
        kParticleWheelFL, kParticleWheelFR, kParticleWheelBL, kParticleWheelBR, kParticleFireL, kParticleFireR,
        kBrakeL, kBrakeR, kRank, kGlassLights, kDamageEffect,
    };
    static constexpr const char* const* kNodeNames = carmodel::kNodeNames;
    static constexpr const char* const* kModelSuffixes = carmodel::kModelSuffixes;
    // Reflection images by ground type, per driver (shader, fixed function), and in the menus.
    static const char* ReflectionTextureName(bool shaderDriver, int groundType);
    static constexpr const char* kGarageReflectionShader = "Garage_Car_Body_Reflection_ForShader.png";
    static constexpr const char* kGarageReflectionFixed = "Garage_Car_Body_Reflection.PVRTC4.tga";

    // abortFlag: the garage's cancel flag (null elsewhere); once it reads true between two steps
    // from step 7 on, construction ends and the partly built car is deleted by the loader.
    RaceCar(int carId, TrackScene* scene, int raceIndex, bool playerSlot, int controlMode, bool opponent, bool notAi,
            const int32_t* tuning, int sponsor, const PlayerInfo* netPlayer, const std::atomic<bool>* abortFlag);
    ~RaceCar() override;

    // Main table.
    void Load(int carId) override;
    // Morph channel 0 (front) or 1 (back) of the level-of-detail morphers.
    void SetMorphWeight(int channel, float weight) override;
    float GetMorphWeight(int channel) override;
    bool IsInactive() override { return m_bDone || !IsActive(); }
    bool IsOnFlaggedGround() override { return (m_groundType & 1) != 0; }
    bool CanBeHit() override { return true; }
    virtual void OnRaceEvents(int dtMs);
    void SetNitroLevel(int level) override;
    virtual int GetNitroBoostMs() const { return m_nitroBoostMs; }
    bool IsNitroShown(bool flag) const override;
    virtual void DrawDebug(int mode);
    virtual int GetShownNitroLevel(bool flag) const;
    void SetControlInput(int i, float value) override;

    // Race state (positions, out-of-play rule, nitro, laps, crashes, hits, driving actions).
    void OnLapCompleted() override;
    void OnHitByTraffic(LogicCar* traffic) override;
    void OnHitByCar(LogicCar* other) override;
    // Only a change restarts the 3000 ms position flash.
    void SetRacePosition(int position);
    bool IsOut() const;
    void SetOut() { m_bOutFlag = true; }
    void CountWreck();
    // Also shows or hides the driver node.
    void SetVisible(bool visible);
    void SetMinReflection(bool on);
    void ClearDecals();
    // Maker, a space, model (catalogue pair 1).
    void GetDisplayName(std::string& out) const;
    zorvik::video::ITexture* GetRankImage() const;
    bool IsCloseTo(const RaceCar* other) const;
    bool IsProtected() const;
    void AwardAction(int action, bool award);
    void SyncInputVisuals();
    float GetRestartInputCap() const { return 0.f; }
    void OnBonusPickup(int kind) { (void)kind; }
    void OnRaceStartHook() {}
    void OnSceneHook() {}
    // The local player's driving actions, every frame from Update.
    void UpdateDrivingActions(int dtMs);
    void UpdateNearMisses();
    void UpdateJump();
    void UpdateRecords();
    // The previous position UpdateRecords measures from (process-wide), back to (0, 0, 0).
    static void ClearRecordPosition();

    // Per frame: simulation (slot 3), controls (slot 4), navigation (slot 18), visual update
    // (slot 20); the race reset (slot 11, ResetRace) and the start-line placement.
    using LogicCar::Update;
    void Update(int dtMs) override;
    void UpdateControls(int dtMs) override;
    void UpdateNavigation(int dtMs) override;
    void UpdateFrame(int dtMs, int viewport) override;
    void ResetRace() override;
    // slot 0-5 sets m_gridSlot; any other keeps it. A track without that start line leaves the
    // car where it is (logged).
    void PlaceOnStartLine(int slot, bool onCentreRoute, bool atLineEnd);
    void UpdateLevelOfDetail();
    void UpdateVisibility(int dtMs);
    void UpdateLighting();
    void UpdateCrashEffects();

    // Effects (docs/car-effects.md): the six trails, the nitro light trails and flames, the
    // reflection swap by the ground, the rank badge; the wheel emitters, the nitro fires and the
    // damage and impact scenes. They read the car and the driving model and write only nodes,
    // emitters and their own members.
    bool CreateTrails();
    void UpdateEffects(int dtMs, int viewport);
    void UpdateNitroFlames(int dtMs);
    void SetNitroFlameColor(int level);
    void UpdateRankBadge();
    // Slot 21: the flames and effects (unless this frame already stepped them), then the body
    // root, rims and wheels animated with time 0.
    void UpdateEffectsOnly(int dtMs, int viewport) override;
    // True once per frame (the game's frame counter): the frame update runs twice in a race frame
    // (the race flow and the viewport step) and slot 21 after it, the effects' time once.
    bool TakeEffectStep();
    bool CreateWheelParticles();
    bool CreateNitroEffects();
    void MirrorEmitterDirection(int emitter);
    void UpdateParticles(int dtMs);
    void UpdateSparks(int dtMs);
    void ApplyEmitter(int emitter);
    // Construction step 19: every emitter and nitro fire at level 0.
    void SwitchOffEmitters();
    // The race reset's effect step: trails dropped and hidden, every level, glow and timer at 0.
    void ResetEffects();
    // Every live particle of the twelve wheel emitters dropped (the player's respawn).
    void StopParticles();
    // The frame's closing effect step: the one-frame nitro flags are consumed even when the
    // flame update did not run (animation switch off).
    void EndEffectsFrame();
    // The skid-mark alpha (0-255) of wheel 0-3 before the pause-look colour.
    int SkidTrailAlpha(int wheel);
    // The nitro trail intensity moved towards target over dtMs (up 0.003, down 0.001 per ms).
    static float StepNitroIntensity(float intensity, float target, int dtMs);
    // The second texture of every model material becomes reflection texture index (0-14).
    void BindReflectionTexture(int index);
    // Construction steps 14 to 16: the projected shadow, and the neon shadow under it.
    void CreateShadows();
    // The floor triangle under the car handed to the projected shadow (nothing without one).
    void HandShadowFloorHit();
    // The neon patch (null unless made).
    zorvik::scene::ISceneNode* m_pNeonShadowNode = nullptr;
    // The frame counter of the last effect step (valid once stepped).
    bool m_bEffectsStepped = false;
    uint32_t m_effectsFrame = 0;
    // The car the active camera shows.
    bool IsViewedCar() const;
    // The level of detail for a squared camera distance on a device row (-1 hidden, 0 box, 1 low,
    // 2 full).
    static int LodForDistance(int deviceRow, float distanceSq);
    // The control mode Reset chooses for a car index.
    static int ResetControlMode(int carIndex);

    // Driving-model table entries that reach the race car's operations.
    void RaceEventStep(int dtMs) override { OnRaceEvents(dtMs); }
    int GetNitroLevel() const override { return GetShownNitroLevel(false); }
    void DebugDraw() override { DrawDebug(0); }

    // Model loading: the scene of a loaded model file built through the factory (null: the
    // engine's), its lights removed, joined to the scene, then the nodes and morphers found.
    void BuildModel(const boost::intrusive_ptr<zorvik::collada::CResFile>& file,
                    zorvik::collada::CColladaFactory* factory);
    bool FindNodes();
    void FindMorphers();
    // The largest x and z of the node's mesh vertices (0 at least), times 1.2.
    static void GetMeshExtentXZ(zorvik::scene::ISceneNode* node, float& maxX, float& maxZ);
    // The model's base name from its path: the text after the last '/' or '\\' up to its last '.'.
    static std::string ModelBaseName(const std::string& path);
    // The name the model file was loaded under ("" when none loaded).
    const char* GetModelFileName() const;
    // Whether the construction stopped at the abort flag.
    bool WasAborted() const { return m_bAborted; }
    // The feature word from the catalogue parameters of the car.
    static uint32_t FeatureBitsOf(int carIndex);

    // Paint (docs/car-paint.md): the body texture rebuilt on the CPU from its base image, its
    // paint mask and three colours, decals composed on top, the rim texture re-uploaded.
    bool SetupPaintTextures(int raceIndex);
    void PaintWheels(int raceIndex);
    void BeginPaint();
    // colours: R, G, B of paint colours 0, 1 and 2.
    void ApplyPaintColors(const uint8_t colours[9]);
    // A painted pixel for the current driver type (premultiplied by the base alpha unless the
    // fixed-function driver runs), or for a given one (0: OpenGL ES 1.1).
    static uint32_t PaintPixel(uint32_t base, uint32_t mask, const uint8_t colours[9]);
    static uint32_t PaintPixel(uint32_t base, uint32_t mask, const uint8_t colours[9], int driverType);
    // The colour pass over count pixels; with reusePairs a pixel whose (base, mask) pair equals
    // the previous distinct pair takes that pair's result.
    static void PaintPixels(const uint8_t* base, const uint8_t* mask, uint8_t* out, size_t count,
                            const uint8_t colours[9], int driverType, bool reusePairs);
    void CommitPaint();
    void EndPaint();
    // The colour set of the shown car's catalogue entry; with whole, the paint chain around it.
    void SetPaintColor(int index, bool whole);
    // Repaints a car whose upload was deferred (race load step, application resume).
    void RepaintIfDirty();
    // RepaintIfDirty on every race car of the current scene (the application's resume).
    static void RepaintShownCars();
    // The byte size of a texture's level-0 pixels (plain 24- and 32-bit formats; 0 otherwise).
    static uint32_t GetTextureByteSize(const zorvik::video::ITexture* texture);
    // Decals of the car's paint part.
    void LoadDecals();
    void PrepareDecalFrame(int frame, int placement, int dx = 0, int dy = 0);
    void ComposeDecals(int frame, int first, int last);
    void SetDecal(int page, int slot, bool whole);
    // The frame of a garage grid page and slot: slot + 6 x page - 1; -1 for slot 0 or a page
    // below 0.
    static int32_t DecalIndexOf(int page, int slot);
    // A paint image decoded by the car's image loader into 32-bit words (B8G8R8A8); null, with
    // a log line, when the file is missing or does not decode.
    boost::intrusive_ptr<zorvik::video::CImage> LoadPaintImage(const char* name);
    // The bytes of paint buffer k (0 when it does not exist).
    size_t GetPaintBufferSize(int k) const { return k >= 0 && k < 4 ? m_paintBufferSizes[k] : 0; }

    // Members, in declaration order.
    AIDriver m_aiDriver;
    CarChronometer m_chrono;
    zorvik::scene::ISceneNode* m_pNodes[kNodeCount] = {};
    zorvik::scene::ISceneNode* m_BodyRootNode = nullptr;
    zorvik::scene::ISceneNode* m_pMorphShadowNode = nullptr;
    zorvik::scene::ISceneNode* m_pShadowNode = nullptr;
    zorvik::collada::SNamedEntry* m_pLodMorphers[4] = {};
    zorvik::collada::SNamedEntry* m_pDriverMorpher = nullptr;
    int32_t m_lodMorphTargets[4][2] = {};
    int32_t m_driverPoseTargets[kDriverPoseCount] = {};
    char m_netPlayerName[16] = {};
    int32_t m_actionTimerMs = 0;
    int32_t m_actionValues[3] = {};
    bool m_bActionFlags[3] = {};
    float m_actionHeight = 0.f;
    bool m_actionTrafficFlags[3][kTrafficActionCount] = {};
    float m_actionPos[3] = {};
    float m_actionRecordA = 0.f;
    bool m_bActionRecordFlag = false;
    float m_actionVec[3] = {};
    float m_actionRecordB = 0.f;
    float m_actionRecordC = 0.f;
    float m_actionScore = 0.f;
    int32_t m_eventCount = 0;
    int32_t m_raceTimeMs = 0;
    // The race clock when the car completed its last lap; -1 until then (the clock runs on).
    int32_t m_finishTimeMs = -1;
    zorvik::core::stringc m_paintTextureNames[3];
    bool m_bModelResident = false;
    bool m_bOpponent = false;
    zorvik::video::ITexture* m_pPaintTextures[2] = {};
    bool m_bVisible = true;
    bool m_bDone = false;
    int32_t m_paintIndex = 0;
    RaceCarImageLoader m_imageLoader;
    uint8_t* m_pPaintBuffers[4] = {};
    zorvik::core::stringc m_modelName;
    bool m_bPaintDirty = false;
    DecalImageSet m_decals;
    std::vector<DecalModule> m_decalModules;
    std::vector<DecalFrame> m_decalFrames;
    uint8_t* m_pDecalScratch[2] = {};
    zorvik::scene::ISceneNode* m_pEmitters[kEmitterCount] = {};
    float m_emitterBaseRate[kEmitterCount] = {};
    // The emitters' "BirthRate" and "Direction" values, found once when the emitters are made.
    float* m_pEmitterBirthRate[kEmitterCount] = {};
    zorvik::core::vector3df* m_pEmitterDirectionValue[kEmitterCount] = {};
    float m_emitterLevel[kEmitterCount] = {};
    zorvik::scene::ISceneNode* m_pParticleRoots[kEmitterCount] = {};
    float m_emitterDirection[kEmitterCount][3] = {};
    float m_airTimeSec = 0.f;
    float m_landingSparkSec = 0.f;
    zorvik::scene::ISceneNode* m_pEffectNodes[2] = {};
    zorvik::collada::CSceneNodeAnimator* m_pEffectAnimators[2] = {};
    bool m_bCrashEffectShown = false;
    zorvik::scene::ISceneNode* m_pNitroGlowNodes[2] = {};
    float m_nitroGlowBaseRate[2] = {};
    float* m_pNitroGlowBirthRate[2] = {};
    float m_nitroGlow[2] = {};
    int32_t m_nitroFlameFirst = 0;
    zorvik::scene::ISceneNode* m_pNitroFireScenes[2] = {};
    TrailSceneNode* m_pTrails[kTrailCount] = {};
    float m_trailIntensity[kTrailCount] = {};
    zorvik::scene::ISceneNode* m_pNitroFlameNodes[kNitroFlameCount] = {};
    zorvik::collada::CSceneNodeAnimator* m_pNitroFlameAnimators[kNitroFlameCount] = {};
    RaceCar* m_pLastCrashCar = nullptr;
    int32_t m_groundType = 0;
    int32_t m_groundSubType = 0;
    int32_t m_groundMaterial = -1;
    float m_nitroFlickerMs = -1.f;
    bool m_bNitroStarted = false;
    bool m_bNitroLoopRunning = false;
    bool m_bNitroStopped = false;
    bool m_bNitroFlameShown = false;
    bool m_bNitroIntroPending = false;
    int32_t m_nitroBoostMs = 0;
    int32_t m_reflectionIndex = -1;
    zorvik::video::ITexture* m_pReflectionTextures[kReflectionCount] = {};
    bool m_navLineUsed[kNavLineFlags] = {};
    DriveFloorInfo* m_pFloorInfo = nullptr;
    int32_t m_floorExtra = 0;
    int32_t m_gridSlot = 0;
    int32_t m_decalIndex = -1;
    int32_t m_nitroLevel = -1;
    int32_t m_idleTimeMs = 4001;
    int32_t m_boostTimeMs = 0;
    int32_t m_takedownCount = 0;
    int32_t m_raceProgress = 0;
    float m_collectedAmount = 0.f;
    boost::intrusive_ptr<zorvik::video::CMaterial> m_pSpecialMaterial;
    int32_t m_racePosition = 0;
    int32_t m_positionChangeMs = 0;
    // Entry 0: a speed threshold (km/h); entry 1: the nitro push countdown (ms).
    struct NitroTimers {
        float speedThreshold = 0.f;
        int32_t pushMs = 0;
    } m_nitroTimers;
    int32_t m_shownRank = -1;
    int32_t m_checkpointCount = 0;
    bool m_bEmitParticles = false;
    zorvik::scene::ISceneNode* m_pFrontNode = nullptr;
    float m_stopLightScale[3] = {1.f, 1.f, 1.f};
    int32_t m_ruleValueA = 0;
    bool m_bOutFlag = false;
    int32_t m_ruleValueB = 0;
    float m_appliedSpecularPower = -1.f;
    float m_appliedContrast = -1.f;
    bool m_bPauseLook = false;
    bool m_bPauseLookApplied = false;
    zorvik::scene::ISceneNode* m_pReflectionPlane = nullptr;

    // Fields the race state, the views and the pages share (their owners give them meaning):
    // race status (0 racing, 1 held at the start or in a cut scene, 2 finished, 3 out), the nitro
    // duration factor (x 3000 ms), the displayed nitro value, the super-nitro flag, the announced
    // camera view, the takedown victim, the view fade requested and running, the start flag, the
    // hidden-when-wrecked flag and the three bytes of the second-screen display.
    int32_t m_raceStatus = 0;
    // Set by the race end for a car neither finished nor out by the race's rule: still on the
    // track when the race ended (the results' standings say so).
    bool m_bRacingAtEnd = false;
    float m_nitroDurationFactor = 1.f;
    float m_displayedNitro = 0.f;
    bool m_bSuperNitro = false;
    int32_t m_announcedView = -1;
    RaceCar* m_pTakedownVictim = nullptr;
    bool m_bViewFadeRequested = false;
    bool m_bViewFadeRunning = false;
    bool m_bStartFlag = false;
    bool m_bHiddenWhenWrecked = false;
    uint8_t m_secondScreenBytes[3] = {};
    // The nine paint bytes (three R, G, B triples) chosen at construction.
    uint8_t m_paintColors[9] = {};
    // The floor record the control step fills when m_pFloorInfo names no other.
    DriveFloorInfo m_floorRecord;
    // The crash (state << 8 | kind) the race events have handled; 0 none.
    int32_t m_handledCrash = 0;

private:
    // The rank marker faces the render camera, scaled by its distance.
    void OrientRankMarker();
    // The construction steps after the model load, each a step the abort flag is read after.
    bool Aborted(int step);
    void ChoosePaintColors(const PlayerInfo* netPlayer);
    void ChooseDecal(const PlayerInfo* netPlayer);
    void LoadReflectionTextures();
    void BuildBodyRoot();
    void BuildFrontNode();
    void ApplyPlayerDetail();
    void ApplyReflectionTechniques();
    void SetLayers(bool laterRows);
    void BindWheels();
    void TuneFixedFunctionMaterials();
    // Paint helpers: the decal frame of m_decalIndex prepared (placements 1 on) and the scratch
    // arrays and image set let go; a paint buffer freed; a paint image of the pass (0 base, 1
    // mask), decoded once and checked against the body texture's size; the texture manager the
    // paint textures live in.
    void PrepareChosenDecal();
    void FreePaintBuffer(int k);
    const zorvik::video::CImage* PaintPassImage(int which);
    zorvik::video::CTextureManager* PaintTextureManager() const;
    void ReplaceShadowPlane();

    // The catalogue record of m_carId (the id itself when the catalogue does not list it).
    int CatalogueIndex() const;

    const std::atomic<bool>* m_pAbortFlag = nullptr;
    bool m_bAborted = false;
    // The loaded model file; its mesh records name the morph targets.
    boost::intrusive_ptr<zorvik::collada::CResFile> m_modelFile;
    size_t m_paintBufferSizes[4] = {};
    // The body texture was made by this car (an opponent's low-detail paint), so it leaves the
    // texture manager with the car.
    bool m_bOwnsBodyTexture = false;
    // Likewise the rim texture of a car whose model another car holds.
    bool m_bOwnsRimTexture = false;
    // The base and mask images of the paint pass, decoded at most once between BeginPaint and
    // EndPaint (a failed decode is not retried within the pass).
    boost::intrusive_ptr<zorvik::video::CImage> m_passImages[2];
    bool m_passImageTried[2] = {};
};

// The factory race car models are built with: the hook's, else the game scene manager's.
zorvik::collada::CColladaFactory* RaceCarColladaFactory();
// The current state's name through the hooks ("" without one).
const char* RaceCarStateName();
bool RaceCarInRaceState();
