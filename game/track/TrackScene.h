// The scene a race runs in: the racers and every driven car, the track's scene roots and the
// graphic handles its loaders fill, the race clock, the per-lap counters and the rank images. The
// track loads in small steps (TrackSceneLoad.cpp), the race runs frame by frame
// (TrackSceneRace.cpp). docs/track-world.md.
#pragma once

#include "track/Scene.h"
#include "track/TrackLook.h"

#include "race/Chronometer.h"
#include "sound/EngineSound.h"

#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorvik::io {
class IFileSystem;
class IReadFile;
} // namespace zorvik::io
namespace zorvik::video {
class ITexture;
} // namespace zorvik::video

class LogicCar;
class RaceCar;
struct EngineSoundLayer;
class PlayerInfo;
class Trail;

// What the track scene asks of areas that install their part later (traffic, sounds, track
// objects, the script manager, network). Each hook left unset does nothing
// (or answers "none").
struct TrackSceneHooks {
    // Traffic manager: build the cars for the scene, their count and car i, a frame, the restart,
    // the release at unload, and the despawn of a squeezed traffic car.
    std::function<void(class TrackScene* scene)> trafficCreateCars;
    std::function<int()> trafficCarCount;
    std::function<LogicCar*(int i)> trafficCar;
    std::function<void(int dtMs)> trafficUpdate;
    std::function<void()> trafficReset;
    std::function<void()> trafficReleaseCars;
    std::function<void(LogicCar* car)> trafficStartDespawn;
    // Track objects: the restart, the lap all racing cars completed (race type 8), the unload.
    std::function<void()> objectsReset;
    std::function<void(int lap)> objectsAdvanceSlotLaps;
    std::function<void()> objectsDestroy;
    // The script manager's reset at the restart; unset: the game's script manager when it exists.
    std::function<void()> scriptReset;
    // The network manager's race step with racer 0.
    std::function<void(int dtMs, RaceCar* player)> networkUpdateRace;
    // The connection mode of the running network game (1 Wi-Fi, 2 Bluetooth, 3 online); 0 none.
    std::function<int()> networkConnectionMode;
    // The network game's player count and the network manager's shared-view switch.
    std::function<int()> networkPlayerCount;
    std::function<bool()> networkSharedView;
    // The network game's player records once assigned: the local player's own record, its index
    // in the network order and network player i.
    std::function<bool()> networkRecordsAssigned;
    std::function<PlayerInfo*()> networkLocalPlayer;
    std::function<int()> networkLocalIndex;
    std::function<PlayerInfo*(int i)> networkPlayer;
    // Whether a network game is active; unset: the driving model's network query.
    std::function<bool()> networkActive;
    // A 2D voice sound by id.
    std::function<void(int soundId)> playVoice;
    // The level's sky texture name (the track objects' sky); empty: none.
    std::function<std::string()> levelSkyTextureName;
};
TrackSceneHooks& GetTrackSceneHooks();

// The opponent draw's seed, shared by every random choice of the track scene.
struct TrackSceneRandom {
    static uint32_t s_seed;
    static void SetSeed(uint32_t seed) { s_seed = seed; }
    // Advances the seed; the draw is its upper 16 bits.
    static uint32_t Draw() {
        s_seed = s_seed * 0x17385CA9u + 0x47502932u;
        return s_seed >> 16;
    }
};

// A racer's engine sound input and the gear it was last given.
struct RacerEngineInput {
    // state 0 silent or 2 running, revs the engine value, load the throttle, position and
    // velocity (per ms) relative to the listener.
    EngineSoundInput sound;
    int32_t gear = 1;
};

// The process-wide render factor of the loaded track (the near part of the depth range); the
// game scene manager follows it.
constexpr float kDefaultTrackRenderFactor = 0.6f;
float GetTrackRenderFactor();
void SetTrackRenderFactor(float factor);
// The render factor a track's header word (a percentage) gives. A fraction of 1 or more would leave
// the near depth range empty, so nothing close to the camera would draw: such a word, or a negative
// one, gives the default with a log line.
float TrackRenderFactorFromHeader(int32_t percent);

// The ".tga" lines of a dependency list: '\n' ends a line, '\r' bytes are dropped, a line keeps at
// most 511 characters (the rest starts the next line).
std::vector<std::string> ParseTrackDependencies(const uint8_t* data, size_t size);
// The dependency list of the track archive "<base>.bdae", member "dependancies.txt"; empty when the
// archive or the member is missing.
std::vector<std::string> ReadTrackDependencies(zorvik::io::IFileSystem* fileSystem, const std::string& baseName);
// The same from an opened archive file (not a zip archive: empty).
std::vector<std::string> ReadTrackDependencies(zorvik::io::IReadFile* archiveFile);

class TrackScene : public Scene {
public:
    static constexpr int kMaxRacers = 6;
    static constexpr int kRankImageCount = 6;
    static constexpr int kDependencyLineMax = 511;
    static constexpr int kHighResTrackException = 6;
    static constexpr const char* kHighResPrefix = "IPAD2a_";

    explicit TrackScene(int trackIndex);
    ~TrackScene() override;

    // Slots.
    void Update(int32_t dt) override;
    void UpdateScene(int32_t dt) override;
    void UpdateCars(int32_t dt, int32_t stepDt) override;
    // Slot 7 (no caller in the game): the traffic cars' own steps, then the traffic manager.
    void UpdateTraffic(int32_t dt) override { UpdateTrafficCars(dt, m_nStepDivisor != 0 ? dt / m_nStepDivisor : 0); }
    void UpdateTrafficCars(int32_t dt, int32_t stepDt);
    RaceCar* GetRaceCar(int32_t index) override;
    RaceCar* GetRaceCarAtPosition(int32_t position) override;
    void RenderExtraNodes() override;
    // While set the extra pass registers nothing (the results scene shows no track).
    bool m_bExtraNodesOff = false;

    // Racers.
    void SetRaceCarCount(int n);
    bool CreateNextRaceCar();
    void CreateRaceCar(int k);
    int GetRaceCarCount() const { return static_cast<int>(m_racers.size()); }
    int GetOutCarCount();
    int GetRacingCarCount() { return GetRaceCarCount() - GetOutCarCount(); }
    void RemoveCar(RaceCar* car, bool fromRacers);
    // Appends a car to the driven cars; its driven-car index orders the touched sets.
    void AddDrivenCar(LogicCar* car);
    void LoadRankImages();
    // The race statistics, goals, time limit, clock and lap counters for a start, and the race
    // type and control scheme recorded in the profile (their tutorials seen) and saved. Called
    // when the race starts (the countdown of the race pages, the start script's load): after the
    // tutorial, which shows on the first race of each.
    void ResetRaceStats();
    // The weather the track starts with (its header's kind 0 rain, 1 snow); with clearOther a
    // track of any other kind starts dry, otherwise its weather is left as it is.
    void SetTrackWeather(bool clearOther);
    void SetupRaceGoals();
    void StopLapClocks();
    void OnLapCompleted(RaceCar* car);
    void RestartRace();

    // Loading steps, in the race state's order.
    bool PreloadNextTexture();
    void PreloadTexture(int index);
    void LoadTrackModel();
    // False when the collision scene or the centre route is missing: the load fails.
    bool LoadCollisionAndNavigation();
    void LoadNitroLine();
    void ApplyTrackSettings();
    // Step 5: the extra scene, the grouped and baked scenery, sky, sun, lens flare, light, fog.
    void LoadTrackGraphics();
    // Step 6: the track extra node, the trail textures and the skid-mark and nitro trails.
    void CreateTrails();
    zorvik::core::vector3df GetSunPosition() override;
    // The car light: the scene light's ambient scaled by k, its diffuse scaled by k and tinted
    // (red in bits 0-7 ... alpha 24-31), its specular the tint.
    void SetCarLight(uint32_t tint, float k);
    // The dimmed look (on) or the light's own colours (off); the fixed-function driver keeps its
    // white light.
    void SetCarLightOverride(bool on, float k, float s);

    // The track look (TrackSceneLook.cpp): fade 0 towards the track's first or second colour set
    // (on) or back (off); the pause look; the steps that open every race frame.
    void FadeToTrackColor1(bool on);
    void FadeToTrackColor2(bool on);
    // count: an activation is added to the pause count.
    void SetPauseEffect(bool on, bool count);
    void UpdateSunMaterials();
    void UpdateLensFlare();
    void UpdateMeshesForWeather();
    // The file name of the track model: the base name, with the high-resolution prefix on the
    // file part when asked and the track is not the exception; ".bdae" appended.
    static std::string TrackModelFileName(const std::string& baseName, bool highRes, int trackIndex);

    // Race frame.
    void UpdateRaceFlow(int32_t dt);
    void UpdateLiveOrder();
    const std::vector<RaceCar*>& SortRacePositions(int* outPlayerRank);
    static bool CompareRacePosition(const RaceCar* a, const RaceCar* b);
    void HideOutCars();
    // The split-screen views of a shared-view network race: cameras 1 to 3 move to the view
    // their racer chose.
    void UpdateSharedViewCameras();

    // Race sounds (TrackSceneSound.cpp, docs/race-sounds.md): the racers' engine sounds from the
    // engine sound sets file, made once the racers exist; every frame the engine sounds and the
    // player's shift, overtaking and nitro sounds (slot 8), and from the race flow the player's
    // crash, scrape, landing, surface and tyre sounds.
    void LoadEngineSounds();
    // The same from an opened engine sound sets file (null: none, every engine is silent).
    void LoadEngineSounds(zorvik::io::IReadFile* file);
    void CreateEngineSound(int setIndex, int layerCountA, const EngineSoundLayer* a, int layerCountB,
                           const EngineSoundLayer* b, int racer);
    void UpdateSounds(int32_t dt) override;
    void UpdateCarEffectSounds(int32_t dt);
    void PlayEffectLoop(int soundId, bool forSurface);
    // The engine value of racer i for the car's rpm v and rpm ceiling (the low value for a
    // ceiling of 2000 or less).
    int32_t EngineValue(int racer, int32_t rpm, int32_t ceiling) const;

    int GetTrackIndex() const { return m_trackIndex; }

    // Fields after the scene part, in order.
    zorvik::scene::ISceneNode* m_pTrackExtraNode = nullptr;
    zorvik::scene::ISceneNode* m_pRenderNodeA = nullptr;
    zorvik::scene::ISceneNode* m_pRenderNodeB = nullptr;
    zorvik::scene::ISceneNode* m_pOptionalTrackNode = nullptr;
    zorvik::scene::ISceneNode* m_pWeatherMeshGroup = nullptr;
    zorvik::core::vector3df m_sunPosition;
    zorvik::scene::ISceneNode* m_pLensFlareNode = nullptr;
    boost::intrusive_ptr<zorvik::video::ITexture> m_lensFlareTexture;
    Trail* m_trailNodes[3] = {nullptr, nullptr, nullptr};
    boost::intrusive_ptr<zorvik::video::ITexture> m_trailTextures[3];
    boost::intrusive_ptr<zorvik::video::ITexture> m_rankTextures[kRankImageCount];
    std::vector<int32_t> m_candidateCarIds;
    int32_t m_racersToCreate = 0;
    int32_t m_racersCreated = 0;
    std::vector<RaceCar*> m_racers;
    std::vector<RaceCar*> m_ranking;
    std::vector<RaceCar*> m_liveOrder;
    std::vector<LogicCar*> m_drivenCars;
    std::vector<zorvik::core::stringc> m_dependencyNames;
    int32_t m_nextDependency = 0;
    Chronometer m_raceClock;
    // Sound state of the racers: one engine sound, input and value triple per racer, the
    // player's shift sound, effect loop (handle slot, tyre class, smoothed volume), rev limiter,
    // scrape timer, crash ramps, overtaking run, nitro loop level and last crash sound.
    std::vector<std::unique_ptr<EngineSound>> m_engineSounds;
    std::vector<RacerEngineInput> m_engineInputs;
    std::vector<int32_t> m_lowValues;
    std::vector<int32_t> m_highValues;
    std::vector<int32_t> m_idleValues;
    int32_t m_playerShiftSound = -1;
    int32_t m_effectSoundHandle = -1;
    int32_t m_effectClass = 0;
    float m_effectVolume = 0.f;
    int32_t m_limiterValue = 0;
    int32_t m_limiterReference = 0;
    bool m_bLimiterBounce = false;
    int32_t m_scrapeTimer = -1;
    int32_t m_crashRampTimers[kMaxRacers] = {};
    int32_t m_lastOvertakePosition = 0;
    int32_t m_overtakeTimer = 0;
    int32_t m_nitroSoundLevel = -1;
    int32_t m_crashSound = -1;
    // The player's contact bits of the last frame (a crash begins on a new one) and how long
    // the player's car has been in the air (a landing after more than 300 ms sounds).
    uint32_t m_lastContactBits = 0;
    int32_t m_airborneMs = 0;
    bool m_bPauseLook = false;
    int32_t m_pauseCount = 0;
    std::vector<int32_t> m_lapCounters;
    bool m_bSunHidden = false;
    zorvik::core::vector3df m_lightDirection;
    uint8_t m_ambientColour[4] = {};
    uint8_t m_lightColour[4] = {};
    uint8_t m_specularColour[4] = {};
    uint8_t m_fogColour[4] = {};
    // The weather particle node found by the settings step.
    zorvik::scene::ISceneNode* m_pWeatherParticles = nullptr;
    // Fade 0 the track-wide fade, fade 1 the split-screen view's; all five set up at load.
    SceneColorFade m_colorFades[5];

private:
    // The racer's car: slot k's, the player's car, or a candidate drawn on the scene's seed.
    int ChooseCar(int k, int playerCarIndex);
    // The network player record of racer k while a network game with assigned records runs.
    PlayerInfo* NetworkPlayerFor(int k) const;
    // The track's base name through its ".track" file (the opened file's name up to its last '.').
    std::string TrackBaseName() const;
    bool NetworkActive() const;

    int m_trackIndex = -1;
};

// The road texture names (upper case, no extension), built once.
void BuildRoadTextureNames();
// Whether a texture name, upper-cased and cut at its first '.', is a road texture.
bool IsRoadTextureName(const char* textureName);
// Switches the mesh node's road materials to the road-specular techniques the device row allows.
void ApplyRoadSpecular(zorvik::scene::ISceneNode* meshNode, int trackIndex, int deviceRow);

// The factory the race state's loading step calls.
TrackScene* CreateTrackScene(int trackIndex);
// The game's current scene when it is a track scene; null otherwise.
TrackScene* GetCurrentTrackScene();
// The track index the track scene was last made for (the current track); -1 before the first.
int GetCurrentTrackIndex();
