// The walk-through showroom: up to nine of the player's bought cars on the numbered stands of
// "NewGarage.bdae", the layout kept in the profile, the free look of the overview, tapping a
// stand for a close-up (or to park a car on an empty one), stepping the close-up's stand through
// the owned cars, and the occlusion test that hides cars behind the walls.
#pragma once

#include "core/Singleton.h"

#include "line3d.h"
#include "quaternion.h"
#include "vector3d.h"

#include <cstdint>
#include <vector>

namespace zorvik::scene {
class ISceneNode;
}

class RaceCar;
class SceneCamera;

class GarageManager : public Singleton<GarageManager> {
public:
    static constexpr int kStandCount = 9;
    // The stands filled, in this order, by cars without a saved stand.
    static constexpr int kFillOrder[kStandCount] = {1, 2, 3, 5, 4, 6, 7, 8, 9};
    // A selection ignores previous/next for this long (game time).
    static constexpr int32_t kCycleLockMs = 1000;
    // An ended touch within this long of a move is the end of a drag, not a tap.
    static constexpr int32_t kDragTapMs = 2000;
    static constexpr int32_t kOverviewState = 33;
    static constexpr int32_t kCloseUpState = 34;
    static constexpr int32_t kMainMenuState = 3;
    static constexpr int32_t kShowroomMusic = 603;

    struct Stand {
        RaceCar* car = nullptr;
        zorvik::scene::ISceneNode* hitBox = nullptr;
    };

    GarageManager() = default;
    ~GarageManager() override = default;
    GarageManager(const GarageManager&) = delete;
    GarageManager& operator=(const GarageManager&) = delete;

    // A fresh look touch, the scene set-up armed, and the bought cars of the browsing order.
    void Prepare();
    // Once per Prepare, after the showroom scene has loaded: eye pose, cars, corners, hit boxes.
    void SetUpScene();
    // A new display car of that id on stand n; nothing when the stand's node is missing.
    void PlaceCar(int32_t carId, int32_t stand);
    zorvik::scene::ISceneNode* GetSlotNode(int32_t stand) const;
    // Saves the profile and releases every car and hit box.
    void Clear();
    void UpdateCarVisibility();
    bool IsSlotVisible(int32_t stand, bool useDistanceShortcut);
    void BuildSightLines(int32_t stand);
    void SelectCar(int32_t stand, RaceCar* car);
    void ParkFirstFreeCar(int32_t stand);
    void CycleCar(bool forward);
    // phase 0 began, 1 moved, 2 ended.
    void OnTouch(int32_t phase, int32_t x, int32_t y, int32_t touchId);

    // The overview's activation: the eye pose, the camera's collision responses, the walls'
    // selector, the music.
    void ActivateOverview();
    // Both pages' frame: visibility, then the frame update of each visible car.
    void UpdateCars();
    // The active camera's pose kept as the eye pose.
    void StoreEyePose();
    // The close-up's back button: a duplicate stand is emptied, then the overview.
    void LeaveCloseUp();
    // The previous/next buttons of the close-up.
    void OnCycleButton(bool forward);

    // Direction keys as the look joystick: value 1 up, 2 down, 4 left, 8 right.
    static void KeyJoystick(uint32_t keys, float& x, float& y);
    // The keys' joystick input to the camera when it or the input sent before is not (0, 0).
    static void SendKeyJoystick(SceneCamera* camera, float x, float y);
    // The catalogue index a showroom car was built for.
    static int32_t CarIndexOf(const RaceCar* car);
    // The duplicate-tap state of the tap selection back to its start.
    static void ResetTapRecord();

    const Stand& GetStand(int32_t stand) const { return m_stands[stand - 1]; }
    const std::vector<int32_t>& GetOwnedCars() const { return m_ownedCars; }
    const std::vector<zorvik::core::line3df>& GetSightLines() const { return m_sightLines; }
    RaceCar* GetCurrentCar() const { return m_currentCar; }
    int32_t GetCurrentStand() const { return m_currentStand; }
    int32_t GetDuplicateStand() const { return m_duplicateStand; }
    int32_t GetLastTappedStand() const { return m_lastTappedStand; }
    int32_t GetSelectionTime() const { return m_selectionTime; }
    bool IsSetUpPending() const { return m_setUpPending; }
    int32_t GetLookTouchId() const { return m_lookTouchId; }
    const zorvik::core::vector3df& GetEyePosition() const { return m_eyePosition; }
    const zorvik::core::quaternion& GetEyeRotation() const { return m_eyeRotation; }

private:
    // The stand's car deleted after its node left the ray tests and the scene.
    void DeleteStandCar(int32_t stand);
    // The layout entry of stand n (0-based pairs in the profile).
    static void WriteLayout(int32_t stand, int32_t carId);

    std::vector<zorvik::core::line3df> m_sightLines;
    int32_t m_lastTappedStand = 0;
    zorvik::scene::ISceneNode* m_pWallsNode = nullptr;
    Stand m_stands[kStandCount];
    std::vector<int32_t> m_ownedCars;
    RaceCar* m_currentCar = nullptr;
    int32_t m_currentStand = 0;
    bool m_setUpPending = false;
    zorvik::core::vector3df m_eyePosition{0.f, 0.f, 0.f};
    zorvik::core::quaternion m_eyeRotation{0.f, 0.f, 0.f, 1.f};
    int32_t m_duplicateStand = 0;
    int32_t m_selectionTime = 0;
    int32_t m_lookTouchId = -1;
    int32_t m_lookTouchX = 0;
    int32_t m_lookTouchY = 0;
};

// The HUD movie's car panel for the showroom's car: "set_car_stats" and "setCareerStuff".
void ShowGarageCarStats(int32_t carIndex);
