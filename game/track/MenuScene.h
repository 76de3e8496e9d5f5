// The scene of the garage and menu states (every state whose scene is a scene file): the file
// loaded without its lights, its top-level nodes without "_node" in their names baked into one
// grid node, the file's animation as the scene animation, one directional light that turns with
// the active camera's heading, and touches on up to four named nodes turned into callbacks
// through the ray-cast manager.
#pragma once

#include "track/Scene.h"

#include "vector3d.h"

#include <cstdint>

// A touchable node of the menu scene.
struct MenuTouchNode {
    // Null: none.
    const char* nodeName;
    // Non-null: the picking of this record and of the later ones of the set includes children.
    const char* childrenFlag;
    void (*callback)(int32_t phase, const MenuTouchNode& record);
};

// Records 0 (none) to 4, and the four record indices of each touch set (0: none).
constexpr int kMenuTouchRecordCount = 5;
constexpr int kMenuTouchSetCount = 3;
constexpr int kMenuTouchSlots = 4;
extern const MenuTouchNode sMenuTouchNodes[kMenuTouchRecordCount];
extern const int32_t sMenuTouchSets[kMenuTouchSetCount][kMenuTouchSlots];

class MenuScene : public Scene {
public:
    // The cameras are created by the caller (slot 10).
    explicit MenuScene(const char* sceneFile);
    ~MenuScene() override = default;

    // The light follows the active camera's heading.
    void Update(int32_t dt) override;
    // Camera 0 only; then the touch nodes of the current state.
    void ApplyStateCamera(bool force, int32_t index) override;
    void OnTouch(int32_t phase, int32_t x, int32_t y, int32_t slot) override;
    void OnCameraSetup() override { m_bTouchEnabled = false; }
    void MarkCamerasDirty() override;

    // The record whose callback a touch ran; null when none.
    const MenuTouchNode* HandleTouch(int32_t phase, int32_t x, int32_t y);
    // The touch slots unregistered, refilled from the current state's touch set, registered.
    void RefreshTouchNodes();
    // The light vector of the offset turned into the heading from the target to the position.
    static zorvik::core::vector3df LightVector(const zorvik::core::vector3df& offset,
                                               const zorvik::core::vector3df& cameraPosition,
                                               const zorvik::core::vector3df& cameraTarget);

    const MenuTouchNode* m_touchNodes[kMenuTouchSlots] = {nullptr, nullptr, nullptr, nullptr};
    bool m_bTouchEnabled = true;
    zorvik::core::vector3df m_lightOffset;
    // The light vector of the last update.
    zorvik::core::vector3df m_lightVector;

private:
    void LoadSceneFile(const char* sceneFile);
    void ApplyLight(const zorvik::core::vector3df& direction);
};

// The menu scene's parts of the game: the ray-cast manager behind the menu movies' screen nodes
// and the menu camera's intro state.
void InstallMenuSceneHooks();
