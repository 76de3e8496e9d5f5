// The track objects of the current track: one prototype per type (0 to 23) holding that type's
// instances, the per-race-type enabled and visibility rules, the per-frame, per-viewport and
// visibility updates, and the eleven race camera animation scenes with the operations that show,
// play and hide them.
#pragma once

#include "core/Singleton.h"

#include "track/AnimationClips.h"
#include "track/SceneObject.h"
#include "track/TrackObject.h"

#include "quaternion.h"
#include "vector3d.h"

#include <cstdint>
#include <vector>

namespace zorvik::io {
class IReadFile;
}
namespace zorvik::scene {
class ISceneNode;
}

class SceneObject;
class SceneObjectType8;
class SceneObjectType10;
class LogicCar;

class SceneObjectManager : public Singleton<SceneObjectManager> {
public:
    static constexpr int kTypeCount = 24;
    static constexpr int kCameraAnimationCount = 11;

    // One row of the race camera animation table; null cells are absent names.
    struct CameraAnimationRow {
        const char* file;
        const char* cameraNode;
        const char* clip;
        const char* upNode;
        const char* carNode;
        const char* carClip;
        const char* carUpNode;
        bool loadFlag; // the factory's texture-matrix flag while the row loads
    };
    static const CameraAnimationRow kCameraAnimations[kCameraAnimationCount];

    SceneObjectManager();
    ~SceneObjectManager() override;
    SceneObjectManager(const SceneObjectManager&) = delete;
    SceneObjectManager& operator=(const SceneObjectManager&) = delete;

    // Reads the track-object section at the file's position, hands the records to their
    // prototypes, loads every prototype's instances, then the camera animations. False when the
    // section was cut short or broken (the records read before the fault are kept).
    bool LoadTrackObjects(zorvik::io::IReadFile* file);
    // Hands the records to their prototypes (distribution rules) and loads every prototype's
    // instances; the list is emptied.
    void LoadRecords(TrackObjectList& records);
    // The prototype of type 0 to 23; null outside.
    SceneObject* GetPrototype(int type) const;
    // The checkpoint gates (type 8) and the collectible slots (type 10).
    SceneObjectType8* GetGates() const;
    SceneObjectType10* GetSlots() const;

    // Whether the type's instances start enabled, and whether the visibility pass visits it, in
    // the current race type and multiplayer state.
    static bool IsTypeEnabled(int type);
    static bool IsTypeVisited(int type);
    // The types Update drives.
    static bool IsFrameType(int type);

    // Per race frame (dt in ms): every race car, then the visibility pass, then the contacts of
    // the collision props.
    void Update(int dtMs);
    // The types whose instances' hits are kept as contacts (the obstacles).
    static bool IsCollisionPropType(int type);
    // The hits of cars on collision props that no camera sees (their trigger machine does not
    // run), one per instance until the restart.
    const std::vector<SceneObjectContact>& GetContacts() const { return m_contacts; }
    // Per viewport: the frame types with the car of the scene's active camera index.
    void UpdateForViewport(int dtMs);
    void UpdateVisibility();
    void ResetObjects();
    // Every prototype's instances released and deleted.
    void ClearObjects();

    // Attributes 4, 2 and 1 of the Level instance; false / null without one.
    bool GetOncomingSideFlag() const;
    const char* GetAmbientSoundName() const;
    const char* GetLevelTextureName() const;

    // Race camera animations; the operations on a row that did not load do nothing.
    void LoadCameraAnimations();
    // Row 3 (the outro) loads only for race types with a podium, row 4 only for the others.
    static bool IsCameraRowLoaded(int row, int raceType);
    void UnloadCameraAnimations();
    bool AreCameraAnimationsLoaded() const { return m_bCameraAnimationsLoaded; }
    zorvik::scene::ISceneNode* GetCameraAnimationNode(int row) const;
    ClipAnimator* GetCameraAnimationAnimator(int row) const;
    void ShowCameraAnimation(int row, const zorvik::core::vector3df& position, const zorvik::core::quaternion& rotation);
    void HideCameraAnimation(int row);
    void PlayCameraAnimation(int row, const char* clip, bool arg, bool flag);
    void PlayCameraAnimationClip(int row, const char* clip, bool loop);
    void PlayCameraAnimationCarClip(int row);
    void StartCameraAnimationScript(int row);
    // The car's node on the row's car node, turned so that its up vector points at the row's
    // car up node, then by the car node's rotation and extraRotation.
    void PlaceCarOnCameraAnimation(int row, LogicCar* car, const zorvik::core::quaternion& extraRotation);

    // The Hamilton product a ⊗ b.
    static zorvik::core::quaternion Multiply(const zorvik::core::quaternion& a, const zorvik::core::quaternion& b);

private:
    bool IsCarFullyUpdated(int carIndex) const;
    void CollectContacts();

    SceneObject* m_prototypes[kTypeCount] = {};
    zorvik::scene::ISceneNode* m_cameraNodes[kCameraAnimationCount] = {};
    ClipAnimator* m_cameraAnimators[kCameraAnimationCount] = {};
    bool m_bCameraAnimationsLoaded = false;
    std::vector<SceneObjectContact> m_contacts;
};

// Loading step 7: the track objects of the track (section 1 of its file) into the game's
// manager. False, with a log line, when the section does not open or is broken.
bool LoadTrackObjectsOfTrack(int trackIndex);

// Installs the track scene's object hooks (restart, unload, sky texture, the slots' lap), the
// look's object nodes, the race's wrong-side rule (the level's oncoming-side flag), the cars' lap
// calls of the gates and slots and the computer drivers' slot queries.
void InstallSceneObjectManagerHooks();
