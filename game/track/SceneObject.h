// The base of the 24 track-object types. Each type has one prototype (owned by the
// SceneObjectManager) that holds every instance of its type on the current track and drives them:
// builds each instance's node from its model file, runs the four-state trigger machine when a car
// comes within range, plays the instance's sound, culls instances by distance and camera view and
// answers per-instance attribute lookups. Attribute positions are per type (the Get...Param
// operations); -1 means the type has no such attribute.
#pragma once

#include "track/AnimationClips.h"
#include "track/TrackObject.h"

#include "aabbox3d.h"
#include "quaternion.h"
#include "vector3d.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zorvik::scene {
class ISceneNode;
class ICameraSceneNode;
} // namespace zorvik::scene

class LogicCar;
class RaceCar;
struct RaceHudFields;
struct RaceSettings;

// Runtime state of one instance that has a model.
struct sAnimatedObjectItem {
    int32_t state = 0;
    zorvik::scene::ISceneNode* node = nullptr; // one reference held
    ClipAnimator* animator = nullptr;          // one reference held, or null
    int32_t timer = 0;                         // ms left before the return to state 0
    int32_t resetDelay = -1;                   // ms, -1 never return
    int32_t soundId = -1;
    uint8_t enabled = 0;
    uint8_t noResetClip = 0; // state 3 has no clip
    uint8_t culled = 0;      // the visibility pass hides the instance

    // Takes the animator off the node and drops it, then removes the node from the scene graph.
    static void Release(sAnimatedObjectItem* item);
};

// A collision contact of a collision-prop instance with a car.
struct SceneObjectContact {
    sAnimatedObjectItem* item = nullptr;
    uint8_t hit = 0;
    uint32_t hitTime = 0; // ms
    uint16_t instance = 0;
    uint8_t type = 0;
    int32_t carIndex = -1;
    uint8_t played = 0;
};

// What the track objects ask of the game. Unset entries answer from the game's own objects where
// they exist (the current state's row, the game's flags, the network clock, the scene's cameras,
// the collision world, the trophy manager); the rest answer "none" (no sound, sponsor bonus 0).
struct SceneObjectServices {
    // Column 0 of the current state's row (1 start and outro, 2 race running).
    std::function<int()> networkMode;
    std::function<bool()> multiplayerRace;
    std::function<int()> playerCount;
    std::function<int()> viewCount;
    std::function<int()> raceType;
    std::function<int()> deviceModel;
    std::function<bool()> networkGameActive;
    // The equipped sponsor's bonus of stat 6 (unset: the sponsor list's).
    std::function<int32_t()> sponsorBonus;
    // The local trophy manager's pickup counter grows by one (unset: the game's trophy manager).
    std::function<void()> countPickup;
    std::function<int32_t(const char* name)> findSoundId;
    std::function<void(int32_t id)> playSound;
    std::function<void(int32_t id, const zorvik::core::vector3df& position, float volume)> playSound3D;
    // The camera of viewport i (several viewports) or the active one (i = -1).
    std::function<zorvik::scene::ICameraSceneNode*(int i)> camera;
    // The box lies in the camera's view.
    std::function<bool(zorvik::scene::ICameraSceneNode* camera, const zorvik::core::aabbox3df& box)> boxVisible;
    // Race car i of the current race (null outside 0 .. count-1), the count, and the scene's
    // active camera index.
    std::function<RaceCar*(int i)> raceCar;
    std::function<int()> raceCarCount;
    std::function<int()> activeCameraIndex;
    // The point moved onto the floor within 5000 above and below; false when there is none.
    std::function<bool(zorvik::core::vector3df& point)> dropOnFloor;
    // An instance's scene built from its model file (construction flag 0, lights removed) and
    // placed; the caller holds one reference. special: built with the factory's texture-matrix
    // flag. Null when it does not load.
    std::function<zorvik::scene::ISceneNode*(const char* file, const zorvik::core::vector3df& position,
                                             const zorvik::core::quaternion& rotation,
                                             const zorvik::core::vector3df& scale, bool special)>
        buildScene;
    // A race camera animation scene (no parent, construction flag 1, lights removed) built with
    // the factory's texture-matrix flag set to loadFlag; the caller holds one reference.
    std::function<zorvik::scene::ISceneNode*(const char* file, bool loadFlag)> buildCameraAnimation;
    // Takes the node out of the scene graph and drops the caller's reference.
    std::function<void(zorvik::scene::ISceneNode* node)> removeNode;
    // A debug sphere at the position in the colour (r, g, b, a in 0..255).
    std::function<void(const zorvik::core::vector3df& position, float radius, const float colour[4])> debugSphere;
    // A debug cube of the box at the position, turned by the Euler angles in degrees.
    std::function<void(const zorvik::core::vector3df& position, const zorvik::core::vector3df& rotationDegrees,
                       const zorvik::core::aabbox3df& box)>
        debugCube;

    // The race's lap count (unset: the cars' lap count) and the game clock in ms.
    std::function<int()> lapCount;
    std::function<int32_t()> gameTime;
    // The head-up display fields and the race settings (checkpoint time table) the objects write
    // and read; unset: the game's.
    std::function<RaceHudFields*()> raceHud;
    std::function<RaceSettings*()> raceSettings;
    // The racers still racing sorted by progress, and the player's rank (1-based).
    std::function<std::vector<RaceCar*>(int* playerRank)> sortRacePositions;
    // A game state switch (state id, argument, force flag).
    std::function<void(int state, int argument, int force)> changeState;
    // The race state's obstacle-hit counter grows by one.
    std::function<void()> countObstacleHit;
    // Looped sounds: at a position, or 2D; moved; stopped with a fade; whether the sound plays.
    std::function<void(int32_t id, const zorvik::core::vector3df& position, float volume)> playLoopSound3D;
    std::function<void(int32_t id)> playLoopSound;
    std::function<void(int32_t id, const zorvik::core::vector3df& position)> setSoundPosition;
    std::function<void(int32_t id, int32_t fadeMs)> stopSound;
    std::function<bool(int32_t id)> isSoundPlaying;
    // The weather manager's five values, in order.
    std::function<void(int32_t type, int32_t drops, int32_t particles, int32_t angle, int32_t wind)> setWeather;
    // The active camera's jump position.
    std::function<void(const zorvik::core::vector3df& position)> setJumpPosition;
};
SceneObjectServices& GetSceneObjectServices();

// The answers, through the services or their defaults.
namespace sceneobj {
int NetworkMode();
bool MultiplayerRace();
int PlayerCount();
int ViewCount();
int RaceType();
int DeviceModel();
bool NetworkGameActive();
RaceCar* RaceCarAt(int i);
int RaceCarCount();
int ActiveCameraIndex();
int LapCount();
int32_t GameTime();
// Null without a game (and no service).
RaceHudFields* RaceHud();
RaceSettings* Settings();
void ChangeState(int state, int argument, int force);
// The car's speed in km/h as the objects compare it (not raw).
float CarSpeed(const LogicCar* car);
// The game's generator step on a state: state = state * 389569705 + 1196435762, the draw its
// upper 16 bits.
uint32_t NextGameRandom(uint32_t& state);
// The sound id of a bank name, -1 for none.
int32_t FindSoundId(const char* name);
// The sorted racers and the player's rank (empty and 0 without a race).
std::vector<RaceCar*> SortRacePositions(int* playerRank);
} // namespace sceneobj

class SceneObject {
public:
    SceneObject();
    virtual ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    virtual int GetModelParam() const = 0;
    virtual int GetExtraParam() const = 0;
    virtual int GetResetDelayParam() const = 0;
    virtual int GetGroundParam() const = 0;
    virtual int GetSoundParam() const = 0;
    virtual int GetClipParam(int state) const = 0;
    virtual int GetRange(int instance) const = 0;
    // The string of the state's clip attribute, or null.
    virtual const char* GetClipName(int instance, int state) const;
    virtual bool IsInstanceActive(int instance) const;
    virtual void LoadInstances(uint8_t enabled, int type);
    virtual void ResetInstances();
    virtual void OnInstanceLoaded(int instance);
    virtual void UpdateViewport(int index);
    virtual void Update(int index, int dtMs, LogicCar* car);
    // The four-state machine; true on the frame the instance triggers.
    virtual bool UpdateTrigger(int instance, int dtMs, sAnimatedObjectItem* item, LogicCar* car);
    virtual void HandleContacts(int type, uint32_t timeMs, std::vector<SceneObjectContact>& contacts);
    virtual bool PlayContactClip(uint32_t timeMs, sAnimatedObjectItem* item, SceneObjectContact& contact);
    // Plays that state's clip looped on the instance.
    virtual void PlayStateClip(int instance, int state);
    virtual void UpdateVisibility();
    virtual float GetVisibleRangeSq(int instance, const zorvik::core::vector3df& position) const;
    virtual bool IsAlwaysHidden() const;
    virtual bool IsAlwaysVisible(int instance) const;
    virtual bool UsesVisibilityGroups() const;
    virtual int GetVisibilityGroup(int instance) const;
    virtual bool ContainsId(int id, const std::vector<int>& list) const;
    virtual bool IsVisibleInLinkedMode(int instance) const;
    virtual bool WantsOverlapTest(int index) const;
    virtual void OnCarOverlap(int instance, LogicCar* car);
    virtual bool IsSoundUnpositioned(int instance) const;
    virtual void OnTriggered(int instance, LogicCar* car);
    virtual bool IsCarInRange(int timeMs, int instance, sAnimatedObjectItem* item, LogicCar* car);
    // Turns the instance's node about the vertical axis to face the car.
    virtual void FaceCar(int instance, LogicCar* car);
    // Takes ownership.
    virtual void AddInstance(TrackObject* instance);
    // Releases the items and deletes the instances.
    virtual void Clear();
    virtual bool ShowsDebugMarker() const;
    virtual void GetDebugColour(float out[4]) const;

    int GetInstanceCount() const { return static_cast<int>(instances.size()); }
    // A missing attribute, or one of another kind, reads as absent: false, -1, null.
    bool GetInstanceBool(int i, int k) const;
    int32_t GetInstanceInt(int i, int k) const;
    const char* GetInstanceString(int i, int k) const;
    zorvik::core::vector3df GetInstancePosition(int i) const;
    zorvik::core::vector3df GetInstanceRotation(int i) const;
    zorvik::core::vector3df GetInstanceScale(int i) const;
    // The item of instance i, or null.
    sAnimatedObjectItem* GetItem(int i) const;
    const TrackObject* GetInstance(int i) const;

    // The eight models built with the factory's texture-matrix flag.
    static bool IsSpecialModel(const char* lowerName);
    // The model name: the part after the last backslash, in lower case.
    static std::string ModelFileName(const char* attribute);

    int type = -1;
    std::vector<sAnimatedObjectItem*> items;
    std::vector<TrackObject*> instances;
    int lastIndex = 0;

protected:
    const Attribute* FindAttribute(int i, int k, Attribute::EKind kind) const;
    // Plays the clip of a state on an item once or looped.
    void PlayItemClip(int instance, sAnimatedObjectItem* item, int state, bool loop);
    // The sound of an item, 3D at the position unless unpositioned.
    void PlayItemSound(const sAnimatedObjectItem* item, bool unpositioned, const zorvik::core::vector3df& position);
    // Whether one of the cameras sees the instance.
    bool PassesViewTest(int instance, sAnimatedObjectItem* item);
};
