// The track's loading steps: one call per frame, in the race state's order.
#include "track/TrackScene.h"

#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "track/TrackList.h"

#include "race/DeviceDetailSettings.h"
#include "render/GameSceneManager.h"
#include "render/SceneUtilities.h"
#include "render/WeatherManager.h"

#include "core/Game.h"

#include "IDevice.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFileManager.h"
#include "collada/CRootSceneNode.h"
#include "os.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/CTextureManager.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

using namespace zorvik;

namespace {

// The Collada particle system node the weather particles are.
constexpr u32 kColladaParticleType = scene::makeSceneNodeType('d', 'a', 'e', 'p');

namespace track_scene_load {
video::IVideoDriver* gameDriver() {
    Game* game = Game::GetInstance();
    IDevice* device = game ? game->GetDevice() : nullptr;
    return device ? device->getVideoDriver() : nullptr;
}
} // namespace track_scene_load

scene::ISceneManager* sceneManager() {
    Game* game = Game::GetInstance();
    return game ? game->GetSceneManager() : nullptr;
}

// A scene file built through the driver without an animator; null (logged by the loader) when it
// does not load.
boost::intrusive_ptr<collada::CRootSceneNode> buildScene(const std::string& fileName, collada::CColladaFactory* factory) {
    video::IVideoDriver* driver = track_scene_load::gameDriver();
    // Without a driver no file is read at all, and callers see the same null as for a scene that
    // did not load.
    if (!driver) return nullptr;
    return collada::CColladaDatabase::constructScene(fileName.c_str(), driver, nullptr, factory);
}

} // namespace

// Loads at most one texture per call. The call that loads the last texture still returns false, so
// three names give false, false, false, then true, and an empty list gives true at once.
bool TrackScene::PreloadNextTexture() {
    if (m_nextDependency >= static_cast<int32_t>(m_dependencyNames.size())) return true;
    PreloadTexture(m_nextDependency);
    // The index moves on whatever came of PreloadTexture, so a single texture cannot hold up the
    // loading state.
    ++m_nextDependency;
    return false;
}

// The prefix goes in front of the file name, not the directory: "a/b/road" becomes "a/b/", then
// kHighResPrefix, then "road.bdae". The track numbered kHighResTrackException gets its plain name
// even when highRes is set.
std::string TrackScene::TrackModelFileName(const std::string& baseName, bool highRes, int trackIndex) {
    std::string name = baseName;
    if (highRes && trackIndex != kHighResTrackException) {
        const size_t slash = name.rfind('/');
        const size_t file = slash == std::string::npos ? 0 : slash + 1;
        name.insert(file, kHighResPrefix);
    }
    return name + ".bdae";
}

void TrackScene::LoadTrackModel() {
    const std::string base = TrackBaseName();
    const bool highRes = g_deviceDetailSettings.highResTrackModel != 0;
    std::string fileName = TrackModelFileName(base, highRes, m_trackIndex);
    collada::CResFileManager* files = collada::CResFileManager::getInstance();
    // The load flags belong to the shared file manager. They are saved here, cleared for both
    // build attempts below and put back before the failure return, so later loads see the flags
    // they had before.
    const u8 saved = files ? files->getLoadFlags() : 0;
    if (files) files->setLoadFlags(0);
    Game* game = Game::GetInstance();
    auto* manager = dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr);
    collada::CColladaFactory* factory = manager ? manager->getColladaFactory() : nullptr;
    boost::intrusive_ptr<collada::CRootSceneNode> root = buildScene(fileName, factory);
    // A track without its high-resolution model races on its plain one.
    if (!root && highRes && fileName != TrackModelFileName(base, false, m_trackIndex)) {
        os::Log::writef(2, "TrackScene: no %s; the plain track model is loaded", fileName.c_str());
        // The name is replaced along with the model, so the error below reports the file that was
        // tried last.
        fileName = TrackModelFileName(base, false, m_trackIndex);
        root = buildScene(fileName, factory);
    }
    if (files) files->setLoadFlags(saved);
    if (!root) {
        os::Log::writef(3, "TrackScene: the track model %s did not load", fileName.c_str());
        return;
    }
    m_pSecondRoot = root.get();
    if (scene::ISceneManager* smgr = sceneManager()) smgr->getRootSceneNode()->addChild(m_pSecondRoot);
    SetNodeMaterialsTechnique(m_pSecondRoot, true, false);
}

// Needs LoadTrackModel to have run, because the centre route is read from m_pSecondRoot. Both
// checks that can fail come before the old collision world is touched, so a false return leaves
// the previous instance in place.
bool TrackScene::LoadCollisionAndNavigation() {
    const std::string fileName = TrackBaseName() + "Col.bdae";
    boost::intrusive_ptr<collada::CRootSceneNode> collision = buildScene(fileName, nullptr);
    if (!collision) {
        os::Log::writef(3, "TrackScene: the collision scene %s did not load; the track cannot be raced", fileName.c_str());
        return false;
    }
    NavLineManager* lines = NavLineManager::ManageInstance();
    if (!lines->Load(m_pSecondRoot)) {
        os::Log::writef(3, "TrackScene: the track has no centre route; the track cannot be raced");
        return false;
    }
    if (CollisionWorld* previous = CollisionWorld::GetInstance()) {
        // The instance is cleared before the delete, so nothing that runs during destruction can
        // reach the dying world through GetInstance.
        CollisionWorld::SetInstance(nullptr);
        delete previous;
    }
    scene::ISceneManager* smgr = sceneManager();
    // detach hands the scene's reference to the new world without releasing it. The second
    // argument falls back to the track model when there is no scene manager.
    auto* world = new CollisionWorld(collision.detach(), smgr ? smgr->getRootSceneNode() : m_pSecondRoot);
    CollisionWorld::SetInstance(world);
    lines->BuildLines();
    return true;
}

void TrackScene::LoadNitroLine() {
    const std::string fileName = TrackBaseName() + "NitroLine.bdae";
    boost::intrusive_ptr<collada::CRootSceneNode> root = buildScene(fileName, nullptr);
    if (!root) {
        os::Log::writef(2, "TrackScene: the nitro line %s did not load", fileName.c_str());
        // The nitro line is optional: a failed load is logged, and the overlay root already held
        // stays as it was.
        return;
    }
    root->setVisible(false);
    // The member owns one counted reference. The old root's is dropped before the pointer is
    // overwritten, and detach passes on the new root's, which the next load drops in turn.
    if (m_pOverlayRoot) m_pOverlayRoot->drop();
    m_pOverlayRoot = root.detach();
}

void TrackScene::SetTrackWeather(bool clearOther) {
    TrackList* list = TrackList::FindInstance();
    // Header word 1 holds the weather kind, and kinds 0 and 1 become weather types 1 and 2.
    // Without a track list the kind is -1, which counts as any other kind: clearOther then decides
    // between type 0 and no change.
    const int32_t kind = list ? list->GetHeaderWord(m_trackIndex, 1) : -1;
    CWeatherManager* manager = CWeatherManager::FindInstance();
    if (!manager) return;
    if (kind == 0 || kind == 1)
        manager->SetWeather(kind + 1, 50, 1000, 90, 3);
    else if (clearOther)
        manager->SetWeather(0, 50, 1000, 90, 3);
}

void TrackScene::ApplyTrackSettings() {
    TrackList* list = TrackList::FindInstance();
    // Without a track list each word reads as 0, so the weather looks like kind 0 here.
    // SetTrackWeather looks the list up again, gets -1 and, with clearOther false, changes
    // nothing.
    auto word = [&](int w) { return list ? list->GetHeaderWord(m_trackIndex, w) : 0; };
    // Weather kind 0 and 1 set weather types 1 and 2; other kinds keep the weather.
    const int32_t weather = word(1);
    if (weather == 0 || weather == 1) SetTrackWeather(false);
    // Lighting kind 1 hides the sun.
    m_bSunHidden = word(3) == 1;
    if (m_pLensFlareNode) m_pLensFlareNode->setVisible(!m_bSunHidden);
    if (m_pAttachedNode) {
        m_pWeatherParticles = m_pAttachedNode->getSceneNodeFromType(kColladaParticleType);
        m_pAttachedNode->setPosition(0.f, 100.f, 0.f);
    }
    for (SceneColorFade& fade : m_colorFades)
        fade.Attach(m_pSecondRoot, m_pMainRoot, m_pRenderNodeA, m_pRenderNodeB, m_pExtraRoot);
    float factor = GetDeviceRenderFactor();
    // Exactly -1 means the device names no factor of its own, and only then does header word 2
    // decide. Other device values win over the track's.
    if (factor == -1.f) factor = TrackRenderFactorFromHeader(word(2));
    SetTrackRenderFactor(factor);
}
