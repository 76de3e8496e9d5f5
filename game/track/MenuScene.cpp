/*
 * Builds a menu scene from a scene file, keeps its light turned with the active camera and turns
 * touches into record callbacks. The constructor does all the loading: root, baked static meshes,
 * animation, then the light. After that Update re-aims the light, and applying a state's camera
 * refills the touch slots that HandleTouch walks. The hooks at the end give the movie code access
 * to the ray-cast manager and to the state of the camera move.
 */
#include "track/MenuScene.h"

#include "track/AnimationClips.h"
#include "track/RayCastManager.h"
#include "track/SceneCamera.h"
#include "track/SceneState.h"

#include "menus/T_SWFManager.h"
#include "render/GameSceneManager.h"
#include "render/LoadingScreenHook.h"
#include "render/TrackGridNode.h"

#include "core/Game.h"
#include "core/StateStack.h"

#include "collada/CSceneNodeAnimator.h"
#include "os.h"
#include "quaternion.h"
#include "scene/CBatchMesh.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CLightSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "video/CLight.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using zorvik::core::vector3df;
using zorvik::scene::ISceneNode;

constexpr float kLightRadius = 100000.f;
// Straight up. With X and Z at 0, LightVector returns (0, 5000, 0) for every heading; the camera's
// heading shows only once m_lightOffset has a horizontal part.
const vector3df kDefaultLightOffset(0.f, 5000.f, 0.f);

void NoSceneNodeAction(int32_t, const MenuTouchNode&) {}

namespace menu_scene {

GameSceneManager* SceneManager() {
    Game* game = Game::GetInstance();
    return game ? dynamic_cast<GameSceneManager*>(game->GetSceneManager()) : nullptr;
}

} // namespace menu_scene

// Nodes are looked up by name on each use and no node pointer is kept in the touch slots, so a
// node that has left the scene simply gives null.
ISceneNode* FindNode(const char* name) {
    GameSceneManager* manager = menu_scene::SceneManager();
    return manager && name ? manager->getSceneNodeFromName(name) : nullptr;
}

// Without a game the manager's own instance is used, which may be null; callers check for that.
RayCastManager* RayCasts() {
    Game* game = Game::GetInstance();
    return game ? game->GetRayCastManager() : RayCastManager::FindInstance();
}

} // namespace

// The index is what sMenuTouchSets stores. Records 0 and 4 have no node name, so registration and
// picking pass over them.
const MenuTouchNode sMenuTouchNodes[kMenuTouchRecordCount] = {
    {nullptr, nullptr, NoSceneNodeAction},
    {"SelectableMenuCar", "LowRes", NoSceneNodeAction},
    {"Modern_GlassTopTable_node", nullptr, NoSceneNodeAction},
    {"Console_node", nullptr, NoSceneNodeAction},
    {nullptr, nullptr, NoSceneNodeAction},
};

const int32_t sMenuTouchSets[kMenuTouchSetCount][kMenuTouchSlots] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 3, 4, 0}};

MenuScene::MenuScene(const char* sceneFile) : Scene(sceneFile) {
    LoadSceneFile(sceneFile);
}

void MenuScene::LoadSceneFile(const char* sceneFile) {
    GameSceneManager* manager = menu_scene::SceneManager();
    // Leaves before the light is created. ApplyLight and Update both accept a missing light node.
    if (!manager) return;
    ISceneNode* root = sceneFile ? manager->AddColladaScene(nullptr, sceneFile, 0, nullptr, nullptr, nullptr, true)
                                 : nullptr;
    RefreshLoadingScreen();
    if (!root) {
        // An empty scene: no grid node, no animation; the cameras and the light still come.
        zorvik::os::Log::writef(3, "MenuScene: the scene file %s was not found", sceneFile ? sceneFile : "(none)");
    } else {
        m_pSecondRoot = root;
        // The graph holds the root now.
        root->drop();

        // The static meshes: every top-level node without "_node" in its name, baked into one grid.
        auto* container = new zorvik::scene::CEmptySceneNode(-1);
        // The children are collected first and moved afterwards, so that the list is not changed
        // while it is being walked.
        std::vector<ISceneNode*> statics;
        for (ISceneNode* child : root->getChildren()) {
            const char* name = child->getName();
            if (!name || !std::strstr(name, "_node")) statics.push_back(child);
        }
        for (ISceneNode* child : statics) {
            child->setFlag(zorvik::scene::ESNF_ANIMATION_ENABLED, false);
            container->addChild(child);
        }
        if (!container->getChildren().empty()) {
            boost::intrusive_ptr<zorvik::scene::CBatchMesh> mesh(new zorvik::scene::CBatchMesh(), false);
            auto* grid = new TrackGridNode(TrackGridNode::kGridCells, TrackGridNode::kGridCells, TrackGridNode::kUpAxis,
                                           -1, mesh);
            manager->getRootSceneNode()->addChild(container);
            // The old value is put back after the bake, so culling that was already off stays off.
            const bool registration = manager->CullingEnabled;
            manager->CullingEnabled = false;
            manager->bakeSceneNodes(container, grid, false, nullptr, nullptr, vector3df(0.f, 0.f, 0.f));
            manager->CullingEnabled = registration;
            // The grid goes under the scene root and not under the container, which is removed
            // below. The graph must hold the grid before the drop gives up the reference from new.
            manager->getRootSceneNode()->addChild(grid);
            m_pExtraRoot = grid;
            grid->drop();
        }
        container->remove();
        container->drop();

        m_pSceneAnimation = AttachAnimationFromFile(root, sceneFile);
    }

    m_lightOffset = kDefaultLightOffset;
    auto* light = new zorvik::scene::CLightSceneNode(-1, vector3df(0.f, 0.f, 0.f),
                                                     zorvik::video::SColorf(1.f, 1.f, 1.f, 1.f), kLightRadius);
    zorvik::video::CLight& data = light->getLight();
    data.Type = zorvik::video::ELT_DIRECTIONAL;
    data.AmbientColor = zorvik::video::SColorf(1.f, 1.f, 1.f, 1.f);
    data.SpecularColor = zorvik::video::SColorf(0.f, 0.f, 0.f, 0.f);
    data.Attenuation = vector3df(1.f, 0.f, 0.f);
    // Set before ApplyLight, which reads the node from this member and does nothing while it is
    // null.
    m_pLightNode = light;
    ApplyLight(m_lightOffset);
    manager->getRootSceneNode()->addChild(light);
    light->drop();
    m_lightVector = m_lightOffset;
    RefreshLoadingScreen();
}

// Stores the direction as a pure rotation that turns it onto +Z, with the light at the origin. For
// (0, 5000, 0) this is the turn from +Y to +Z. A zero vector skips the normalising.
void MenuScene::ApplyLight(const vector3df& direction) {
    auto* light = dynamic_cast<zorvik::scene::CLightSceneNode*>(m_pLightNode);
    if (!light) return;
    vector3df from = direction;
    if (from.getLengthSQ() != 0.f) from.normalize();
    zorvik::core::quaternion turn;
    turn.rotationFromTo(from, vector3df(0.f, 0.f, 1.f));
    zorvik::core::matrix4 placement;
    turn.getMatrix(placement);
    placement.setTranslation(vector3df(0.f, 0.f, 0.f));
    light->setAbsoluteTransformation(placement);
}

// Reduces target-to-camera to a unit vector (hx, hz) on the ground, then lays offset.Z along it
// and offset.X across it; the height passes through. For offset (1, 5, 2), a camera on the +Z side
// of the target leaves it unchanged, and one on the +X side gives (2, 5, -1). A camera directly
// above the target has no heading, so only the height remains.
vector3df MenuScene::LightVector(const vector3df& offset, const vector3df& position, const vector3df& target) {
    float hx = position.X - target.X;
    float hz = position.Z - target.Z;
    const float length = std::sqrt(hx * hx + hz * hz);
    if (length != 0.f) {
        hx /= length;
        hz /= length;
    }
    return {hx * offset.Z + hz * offset.X, offset.Y, hz * offset.Z - hx * offset.X};
}

void MenuScene::Update(int32_t dt) {
    Scene::Update(dt);
    SceneCamera* camera = GetActiveCamera();
    zorvik::scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr;
    auto* light = dynamic_cast<zorvik::scene::CLightSceneNode*>(m_pLightNode);
    // Without a camera node the light keeps its last direction.
    if (!light || !node) return;
    m_lightVector = LightVector(m_lightOffset, node->getAbsolutePosition(), node->getTarget());
    ApplyLight(m_lightVector);
    // Full ambient light only.
    zorvik::video::CLight& data = light->getLight();
    // Written on each update, so a colour set elsewhere lasts until the next one at the latest.
    data.AmbientColor = zorvik::video::SColorf(1.f, 1.f, 1.f, 1.f);
    data.DiffuseColor = zorvik::video::SColorf(0.f, 0.f, 0.f, 1.f);
    data.SpecularColor = zorvik::video::SColorf(0.f, 0.f, 0.f, 1.f);
    ApplyLight(m_lightVector);
}

void MenuScene::ApplyStateCamera(bool force, int32_t index) {
    if (index != 0) return;
    Scene::ApplyStateCamera(force, 0);
    RefreshTouchNodes();
}

// Handles one slot at a time: the old node is unregistered, the record replaced, the new node
// registered. This order relies on no record standing at different slot positions in two sets;
// otherwise a later slot could unregister what an earlier one has just registered. A state without
// a row uses set 0, and a set number outside the table also empties the slots.
void MenuScene::RefreshTouchNodes() {
    RayCastManager* rays = RayCasts();
    const StateInfo* row = scenestate::CurrentRow();
    const int32_t set = row ? row->pickSet : 0;
    for (int i = 0; i < kMenuTouchSlots; ++i) {
        if (m_touchNodes[i] && m_touchNodes[i]->nodeName)
            if (ISceneNode* node = FindNode(m_touchNodes[i]->nodeName); node && rays) rays->UnregisterNode(node);
        m_touchNodes[i] = nullptr;
        const int32_t record = set >= 0 && set < kMenuTouchSetCount ? sMenuTouchSets[set][i] : 0;
        if (record > 0 && record < kMenuTouchRecordCount) m_touchNodes[i] = &sMenuTouchNodes[record];
        if (m_touchNodes[i] && m_touchNodes[i]->nodeName)
            if (ISceneNode* node = FindNode(m_touchNodes[i]->nodeName); node && rays) rays->RegisterNode(node);
    }
}

// Only phase 2 is picked, and only while touches are enabled. Slots are tried in order and the
// first hit ends the search, so where nodes overlap the earlier record wins.
const MenuTouchNode* MenuScene::HandleTouch(int32_t phase, int32_t x, int32_t y) {
    if (phase != 2 || !m_bTouchEnabled) return nullptr;
    RayCastManager* rays = RayCasts();
    if (!rays) return nullptr;
    bool children = false;
    for (const MenuTouchNode* record : m_touchNodes) {
        if (!record || !record->nodeName) continue;
        ISceneNode* node = FindNode(record->nodeName);
        if (record->childrenFlag) children = true;
        if (node && rays->IsNodeHit(x, y, node, children)) {
            if (record->callback) record->callback(phase, *record);
            return record;
        }
    }
    return nullptr;
}

void MenuScene::OnTouch(int32_t phase, int32_t x, int32_t y, int32_t slot) {
    (void)slot;
    HandleTouch(phase, x, y);
}

// Ends the touch block that OnCameraSetup started.
void MenuScene::MarkCamerasDirty() {
    Scene::MarkCamerasDirty();
    m_bTouchEnabled = true;
}

void InstallMenuSceneHooks() {
    // The hooks capture nothing and fetch the manager on each call, so they hold no pointer that
    // could outlive it.
    SwfGameHooks& hooks = GetSwfGameHooks();
    hooks.registerNode = [](ISceneNode* node) {
        if (RayCastManager* rays = RayCasts()) rays->RegisterNode(node);
    };
    hooks.unregisterNode = [](ISceneNode* node) {
        if (RayCastManager* rays = RayCasts()) rays->UnregisterNode(node);
    };
    hooks.screenToTexel = [](ISceneNode* node, int32_t x, int32_t y, float& u, float& v) {
        RayCastManager* rays = RayCasts();
        // Results other than Hit are all reported as false.
        return rays && rays->ScreenToQuad(x, y, node, u, v) == RayCastManager::TexelHit::Hit;
    };
    hooks.texelToScreen = [](ISceneNode* node, float u, float v, int32_t& x, int32_t& y) {
        RayCastManager* rays = RayCasts();
        return rays && rays->QuadToScreen(node, u, v, x, y);
    };
    // -1 without a menu camera, 1 while a transition move runs, 0 once it has ended.
    hooks.menuCameraIntro = []() -> int32_t {
        Game* game = Game::GetInstance();
        Scene* scene = game ? game->GetScene() : nullptr;
        // A track scene counts as having no menu camera, so the hook answers -1 there.
        SceneCamera* camera = scene && !scene->m_bTrackScene ? scene->GetActiveCamera() : nullptr;
        if (!camera || !camera->GetCameraNode()) return -1;
        const auto* clips = dynamic_cast<const ClipAnimator*>(scene->m_pSceneAnimation);
        return camera->m_nMode == -2 && clips && !IsAnimationClipFinished(clips) ? 1 : 0;
    };
}
