// The base of the game's 3D scenes (the track scene of the races, the menu scene of the garage):
// the five cameras of the game and the active one, the scene roots every scene kind carries, the
// light, and the virtual interface the game states drive each frame. The name of the loaded scene
// is kept in one process-wide buffer.
#pragma once

#include "vector3d.h"

#include <cstdint>

namespace zorvik::scene {
class ISceneNode;
class ISceneNodeAnimator;
} // namespace zorvik::scene

class RaceCar;
class SceneCamera;

// The loaded scene's name: "NO_LOADED_SCENE" while no scene exists. 15 characters and the
// terminator.
constexpr int kSceneNameSize = 16;
extern char g_loadedSceneName[kSceneNameSize];
inline constexpr const char* kNoSceneName = "NO_LOADED_SCENE";

class Scene {
public:
    static constexpr int kCameraCount = 5;

    // The name (cut to 15 characters) becomes the loaded scene's name.
    explicit Scene(const char* name);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The interface, in slot order (slot 0 and 1: the destructor).
    virtual ~Scene();
    // Slot 2.
    virtual void OnHook() {}
    // Slot 3: the active camera re-applies its preset when marked dirty.
    virtual void UpdateActiveCamera(int32_t dt);
    virtual void Update(int32_t dt) { (void)dt; }
    virtual void UpdateScene(int32_t dt) { (void)dt; }
    virtual void UpdateCars(int32_t dt, int32_t stepDt) { (void)dt, (void)stepDt; }
    virtual void UpdateTraffic(int32_t dt) { (void)dt; }
    virtual void UpdateSounds(int32_t dt) { (void)dt; }
    // Slot 9: slot 11 unless the current game state is 22.
    virtual void ApplyStateCamera(bool force, int32_t index);
    // Slot 10: cameras 4 down to 0 made anew.
    virtual void CreateCameras();
    // Slot 11: camera index set up from the current state's preset row.
    virtual void SetupStateCamera(bool force, int32_t index);
    virtual void OnTouch(int32_t phase, int32_t x, int32_t y, int32_t slot) { (void)phase, (void)x, (void)y, (void)slot; }
    virtual zorvik::core::vector3df GetSunPosition() { return {0.f, 0.f, 0.f}; }
    virtual RaceCar* GetRaceCar(int32_t index) { (void)index; return nullptr; }
    virtual RaceCar* GetRaceCarAtPosition(int32_t position) { (void)position; return nullptr; }
    // Slots 16 to 18 have no caller.
    virtual int32_t QueryA() { return -1; }
    virtual int32_t QueryB() { return 0; }
    virtual int32_t QueryC() { return -1; }
    // Slot 19: a camera is being set up.
    virtual void OnCameraSetup() {}
    // Slot 20: every camera re-applies its preset at its next refresh.
    virtual void MarkCamerasDirty();
    virtual void RenderExtraNodes() {}

    int32_t GetActiveCameraIndex() const { return m_nActiveCamera; }
    // Activates camera i (an absent one leaves index 0, activating nothing); in a running race
    // the camera follows race car i.
    void SetActiveCamera(int32_t i);
    RaceCar* GetPlayerCar() { return GetRaceCar(0); }
    // Null for an index outside 0 to 4 or an empty slot.
    SceneCamera* GetCamera(int32_t i) const;
    SceneCamera* GetActiveCamera() const { return GetCamera(m_nActiveCamera); }
    // The overlay root shown or hidden as a whole.
    void SetOverlayVisible(bool visible);

    // The record, in order. The node pointers are set by the loaders; see the destructor for which
    // ones the scene holds a reference to.
    zorvik::scene::ISceneNode* m_pAttachedNode = nullptr;
    zorvik::scene::ISceneNode* m_pSecondRoot = nullptr;
    zorvik::scene::ISceneNode* m_pMainRoot = nullptr;     // counted
    zorvik::scene::ISceneNode* m_pOverlayRoot = nullptr;  // counted
    zorvik::scene::ISceneNode* m_pExtraRoot = nullptr;
    zorvik::scene::ISceneNodeAnimator* m_pSceneAnimation = nullptr;  // counted
    SceneCamera* m_cameras[kCameraCount] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    int32_t m_bTrackScene = 0;
    bool m_bPaused = false;
    zorvik::scene::ISceneNode* m_pLightNode = nullptr;
    int32_t m_nStepDivisor = 1;
    int32_t m_nActiveCamera = 0;

private:
    void DestroyCamera(int32_t i);

    // The scene holds the attached node from its first attachment on: a camera that sets up again
    // drops the node it owned, and the attached node with it otherwise.
    bool m_bAttachedNodeHeld = false;
};
