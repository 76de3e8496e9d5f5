// The track's camera script: track-object type 20 holds one shot per instance (a roadside view, a
// chase view, the preview animation or a race camera animation), sorted by its order value. A
// scene camera in script mode plays the shots one after the other (SceneCamera::StartScriptEntry,
// ApplyScriptEntry and UpdateScript, CameraScript.cpp).
#pragma once

#include "track/SceneObjectTypes.h"

#include "zorvikString.h"

#include <cstdint>
#include <vector>

// One shot of the camera script.
struct sCameraScriptInfo {
    // Sort key.
    int32_t order = 0;
    // 0 roadside shot, 1 chase shot, 2 preview animation, 3 race camera animation.
    int32_t kind = 3;
    // A view number as text, a scene file or a clip name, by kind.
    zorvik::core::stringc name;
    // The view mode of a chase shot: the number in the name when flag B is set, else 3.
    int32_t view = 3;
    int32_t time = 0;  // ms
    // Transition length factor (parameter 8 in hundredths).
    float speed = 0.f;
    bool flag = false;
    // The preset selector: 0 or 1, the camera's transition view of the shot.
    int32_t preset = 0;
};

// Ascending order values.
struct SCameraScriptSort {
    bool operator()(const sCameraScriptInfo& a, const sCameraScriptInfo& b) const { return a.order < b.order; }
};

// Type 20: no models, sounds, clips or triggers; never enabled or updated by the manager.
class SceneObjectType20 : public PlainSceneObject {
public:
    // Instance parameter positions.
    static constexpr int kOrderParam = 1;
    static constexpr int kNameParam = 2;
    static constexpr int kFlagAParam = 3;
    static constexpr int kFlagBParam = 4;
    static constexpr int kFlagCParam = 5;
    static constexpr int kTimeParam = 7;
    static constexpr int kSpeedParam = 8;
    static constexpr int kShotFlagParam = 9;
    static constexpr int kPresetParam = 10;

    // The base loading (one entry per instance), then the entries sorted by order.
    void LoadInstances(uint8_t enabled, int type) override;
    void OnInstanceLoaded(int instance) override;
    // The base clear, then the entries.
    void Clear() override;

    // Entry n of the sorted script; null when n is not below the instance count.
    const sCameraScriptInfo* GetScriptInfo(int n) const;
    int GetScriptInfoCount() const { return static_cast<int>(entries.size()); }

    std::vector<sCameraScriptInfo> entries;
};

// The camera script of the game's track objects; null without the manager.
SceneObjectType20* GetCameraScriptObject();
