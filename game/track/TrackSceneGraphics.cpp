// The track's graphics: the texture preload's name rules, the grouping and baking of the track
// scene, the sky, the sun, the lens flare, the light and the fog, and the trails.
#include "track/TrackScene.h"
#include "track/AnimationClips.h"
#include "track/CollisionWorld.h"
#include "track/TrackList.h"
#include "track/TrackHeader.h"
#include "track/TrackTextureNames.h"

#include "race/DeviceDetailSettings.h"
#include "render/EffectsGroupNode.h"
#include "render/GameSceneManager.h"
#include "render/LensFlareSceneNode.h"
#include "render/SceneUtilities.h"
#include "render/TextureNameResolver.h"
#include "render/TrackGridNode.h"
#include "render/TrackSkyNode.h"
#include "render/Trail.h"

#include "core/Game.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "collada/CColladaDatabase.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "os.h"
#include "quaternion.h"
#include "scene/CBatchMesh.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CLightSceneNode.h"
#include "scene/CSkyBoxSceneNode.h"
#include "scene/ISceneManager.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CLight.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CTextureManager.h"
#include "video/EDriverTypes.h"
#include "video/IShader.h"
#include "video/IVideoDriver.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <set>

using namespace zorvik;

namespace {

constexpr u32 kColladaMeshType = scene::makeSceneNodeType('d', 'a', 'e', 'm');
// Track 6 is refused twice, by the caller in LoadTrackGraphics and inside ApplyRoadSpecular; track
// 9 is refused only by the caller.
constexpr int kNoRoadSpecularTrackA = 6;
constexpr int kNoRoadSpecularTrackB = 9;
constexpr int kWeatherMeshRow = 12;
// Stands in when the track scene has no "_sun" node. It then also serves as the light direction if
// the track header gives none.
const core::vector3df kDefaultSun(80000.f, 5000.f, 80000.f);
constexpr float kLightRadius = 100000.f;
// Density and range are the same for each track; only the fog colour comes from the track header.
constexpr float kFogDensity = 0.4f;
const core::vector2df kFogStartEnd(5000.f, 100000.f);
const video::SColor kSpecularColour(164, 117, 77, 255);

// Entries may repeat, since the names end up in a set. Their case doesn't matter either, because
// both the table and the queried name pass through TrackTextureKey.
const char* const kRoadTextureTable[] = {
    "Alps_Quorvex", "lowRes_Alps_Quorvex", "bah_quorvex01small", "bah_quorvex04", "lowRes_bah_quorvex01",
    "lowRes_bah_quorvex04", "bah_quorvex01", "bah_quorvex04", "Cape_Quorvex01", "Cape_Quorvex01",
    "lowRes_hav_quorvex01", "hav_quorvex01", "hav_quorvex01", "lowRes_ICE_Quorvex4", "lowRes_ICE_Transitions",
    "lowRes_ICE_Quorvex2", "ICE_Quorvex2", "ICE_Quorvex4", "ICE_Transitions", "ICE_Quorvex2", "ICE_Transitions",
    "LA_road01", "LA_road01", "lowRes_LA_River_Road", "LA_River_Road", "lowRes_LA_road01", "LA_River_Road",
    "lowRes_Mon_Quorvex01", "Mon_Quorvex01", "Mon_Quorvex01", "moscow_road_b", "moscow_road_a",
    "lowRes_moscow_road_b", "lowRes_moscow_road_a", "moscow_road_b", "moscow_road_a", "nyc_quorvex03",
    "nyc_quorvex01", "nyc_quorvex03", "nyc_quorvex01", "nyc_quorvex04", "nyc_quorvex02", "LowRes_shanghai_quorvex",
    "shanghai_quorvex", "shanghai_quorvex",
};

// Function-local static, so the set exists from its first use on, and BuildRoadTextureNames and
// IsRoadTextureName share the same one.
std::set<std::string>& roadTextureNames() {
    static std::set<std::string> names;
    return names;
}

namespace track_scene_graphics {
// Gives null when the game or its device doesn't exist yet, so callers have to test the result.
video::IVideoDriver* gameDriver() {
    Game* game = Game::GetInstance();
    IDevice* device = game ? game->GetDevice() : nullptr;
    return device ? device->getVideoDriver() : nullptr;
}
} // namespace track_scene_graphics

// Null both without a game and when the scene manager is of another type, because dynamic_cast
// turns either case into null.
GameSceneManager* gameSceneManager() {
    Game* game = Game::GetInstance();
    return dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr);
}

// Case-sensitive substring test; a node without a name matches nothing.
bool contains(const char* name, const char* part) { return name && std::strstr(name, part) != nullptr; }

// Opens an image file through the engine file system and registers a texture of it by name.
boost::intrusive_ptr<video::ITexture> loadNamedTexture(const char* fileName, const char* textureName) {
    video::IVideoDriver* driver = track_scene_graphics::gameDriver();
    video::CTextureManager* manager = driver ? driver->getTextureManager() : nullptr;
    io::IFileSystem* files = manager ? manager->getFileSystem() : nullptr;
    if (!manager) return nullptr;
    // The false argument makes the pointer take over the reference that createAndOpenFile returned
    // instead of adding one, so the file closes when this function ends. If the file can't be
    // opened, the image is still tried by its name below.
    boost::intrusive_ptr<io::IReadFile> file(files ? files->createAndOpenFile(fileName) : nullptr, false);
    video::CImage* image = file ? manager->createImageFromFile(file.get()) : manager->createImageFromFile(fileName);
    if (!image) {
        os::Log::writef(2, "TrackScene: the image %s did not load", fileName);
        return nullptr;
    }
    boost::intrusive_ptr<video::ITexture> texture = manager->addTextureFromImage(textureName, image, true);
    // The image is only needed to build the texture, so its reference is given back here, also
    // when no texture came out of it.
    image->drop();
    return texture;
}

// Takes the three low bytes of a header word from high to low and ignores the top byte: 0x00FF8040
// gives 255, 128, 64. The fourth component is fixed at 255. The unsigned copy keeps the shifts
// free of sign bits.
video::SColor headerColour(int32_t word) {
    const auto w = static_cast<uint32_t>(word);
    return video::SColor((w >> 16) & 0xff, (w >> 8) & 0xff, w & 0xff, 255);
}

// The byte order red, green, blue, alpha is the one toFloats, scaledColour and SetCarLight index
// by, so it must stay the same in all of them.
void storeColour(uint8_t out[4], video::SColor c) {
    out[0] = static_cast<uint8_t>(c.getRed());
    out[1] = static_cast<uint8_t>(c.getGreen());
    out[2] = static_cast<uint8_t>(c.getBlue());
    out[3] = static_cast<uint8_t>(c.getAlpha());
}

video::SColorf toFloats(const uint8_t c[4]) { return video::SColorf(c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, c[3] / 255.f); }

// Takes every child out of a group and the group out of its parent.
void dissolveGroup(scene::ISceneNode* group) {
    // The children go first, so that they are released even while the caller still holds a
    // reference to the group itself.
    group->removeAll();
    group->remove();
}

} // namespace

void BuildRoadTextureNames() {
    std::set<std::string>& names = roadTextureNames();
    // A filled set means the work is done. IsRoadTextureName calls this on each query and relies
    // on the repeat costing next to nothing.
    if (!names.empty()) return;
    for (const char* name : kRoadTextureTable) names.insert(TrackTextureKey(name));
}

bool IsRoadTextureName(const char* textureName) {
    if (!textureName) return false;
    BuildRoadTextureNames();
    std::string key = TrackTextureKey(textureName);
    // The table holds names without extension, so the key is cut at its first dot: "LA_road01.tga"
    // is looked up as "LA_ROAD01". A name without a dot is used whole.
    const size_t dot = key.find('.');
    if (dot != std::string::npos) key.erase(dot);
    return roadTextureNames().count(key) != 0;
}

// Works material by material: counts the road textures among its texture parameters, then picks a
// technique from the vertex attributes and the blend state of the current pass. A material that
// fails a test keeps its technique. The null check matters because the caller passes the result of
// a node search directly.
void ApplyRoadSpecular(scene::ISceneNode* meshNode, int trackIndex, int deviceRow) {
    if (!meshNode) return;
    for (u32 m = 0; m < meshNode->getMaterialCount(); ++m) {
        boost::intrusive_ptr<video::CMaterial> material = meshNode->getMaterial(m);
        video::CMaterialRenderer* renderer = material ? material->getRenderer() : nullptr;
        if (!renderer) continue;
        int roadTextures = 0;
        // Visits each texture parameter of the renderer. The next search starts at id + 1;
        // starting at id again would find the same parameter forever.
        for (u16 id = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE); id != video::CMaterialRenderer::InvalidId;
             id = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE, static_cast<u16>(id + 1))) {
            boost::intrusive_ptr<video::ITexture> texture;
            if (material->getParameter(id, 0, texture) && texture && IsRoadTextureName(texture->getName().c_str()))
                ++roadTextures;
        }
        // Only device rows 11 to 13 go on, and only for a material with at least one road texture.
        if (trackIndex == kNoRoadSpecularTrackA || deviceRow < 11 || deviceRow > 13 || roadTextures == 0) continue;
        const video::SRenderPass* pass = renderer->getPass(material->getTechnique(), 0);
        if (!pass || !pass->Shader) continue;
        const u32 mask = pass->Shader->getVertexAttributeMask();
        // Counts how many of the bits 1 to 3 are set in the vertex attribute mask. A mask of 0x0A
        // has bits 1 and 3 set, so n is 2 and a "roadspecularmap" technique is chosen; with n at 0
        // or 3 the material is left alone.
        const int n = ((mask >> 1) & 1) + ((mask >> 2) & 1) + ((mask >> 3) & 1);
        // Read from the technique in use now, so that a blended road stays blended and an opaque
        // one stays opaque after the switch.
        const bool blend = pass->RenderState.getBlendEnable();
        const char* technique = nullptr;
        if (n == 1) technique = blend ? "roadspecular_trans" : "roadspecular_opaque";
        if (n == 2) technique = blend ? "roadspecularmap_trans" : "roadspecularmap_opaque";
        if (!technique) continue;
        const int32_t index = GetTechniqueIndexByName(renderer, technique);
        // A negative index means the renderer has no technique of that name; the material then
        // keeps the one it has.
        if (index >= 0) material->setTechnique(static_cast<u8>(index));
    }
}

// Loads one entry of the dependency list. An index outside the list, or a missing driver or
// texture manager, makes the call do nothing.
void TrackScene::PreloadTexture(int index) {
    if (index < 0 || index >= static_cast<int>(m_dependencyNames.size())) return;
    video::IVideoDriver* driver = track_scene_graphics::gameDriver();
    video::CTextureManager* manager = driver ? driver->getTextureManager() : nullptr;
    if (!manager) return;
    TrackTextureFlags flags;
    flags.twoBit = g_deviceDetailSettings.pvrtc2Textures != 0;
    flags.television = g_deviceDetailSettings.tvTextures != 0;
    flags.smallScreen = smallScreenTextures;
    Game* game = Game::GetInstance();
    flags.deviceModel = game ? game->m_nDeviceModel : 0;
    flags.trackIndex = m_trackIndex;
    // The textures stay in the manager's cache only.
    PreloadTrackTextureName(m_dependencyNames[static_cast<size_t>(index)].c_str(), flags,
                            [manager](const std::string& file, const std::string& key) {
                                // Only success or failure is passed on; the texture reference
                                // itself ends with this expression.
                                return manager->getTexture(file.c_str(), key.c_str()) != nullptr;
                            });
}

zorvik::core::vector3df TrackScene::GetSunPosition() { return m_sunPosition; }

// Turns the loaded track scene into what the race draws: adds the extra scene, sorts the track
// nodes into groups by name, bakes three of them into grids, then sets up sky, sun, lens flare,
// light and fog. The roots are used only where they are set, so they have to be loaded before this
// runs. Without a driver or a scene root nothing is changed.
void TrackScene::LoadTrackGraphics() {
    video::IVideoDriver* driver = track_scene_graphics::gameDriver();
    GameSceneManager* smgr = gameSceneManager();
    scene::ISceneNode* sceneRoot = smgr ? smgr->getRootSceneNode() : nullptr;
    TrackList* list = TrackList::FindInstance();
    if (!driver || !sceneRoot) return;

    // The track file is opened just for its name. Without a list or file the base stays empty and
    // the extra scene is skipped.
    boost::intrusive_ptr<io::IReadFile> trackFile(list ? list->OpenTrackSection(m_trackIndex, 1) : nullptr, false);
    std::string base = trackFile ? trackFile->getFileName() : std::string();
    // Only the last dot counts, so "abc.track" becomes "abc" and the extra scene is
    // "abcExtra.bdae".
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);

    boost::intrusive_ptr<scene::ISceneNode> general(new scene::CEmptySceneNode(-1), false);
    boost::intrusive_ptr<scene::ISceneNode> road(new scene::CEmptySceneNode(-1), false);
    boost::intrusive_ptr<scene::ISceneNode> low(new scene::CEmptySceneNode(-1), false);
    boost::intrusive_ptr<scene::ISceneNode> discard(new scene::CEmptySceneNode(-1), false);
    boost::intrusive_ptr<scene::ISceneNode> weather(new scene::CEmptySceneNode(-1), false);
    // A plain pointer without a reference of its own. It stays valid because the function has no
    // return between here and the point where the scene root takes the group as a child.
    m_pWeatherMeshGroup = weather.get();

    // The extra scene: animated decorations and the sky dome.
    if (m_pOverlayRoot) sceneRoot->addChild(m_pOverlayRoot);
    boost::intrusive_ptr<scene::ISceneNode> skySource;
    if (!base.empty()) {
        const std::string extra = base + "Extra.bdae";
        boost::intrusive_ptr<collada::CRootSceneNode> root =
            collada::CColladaDatabase::constructScene(extra.c_str(), driver, nullptr, nullptr);
        if (root) {
            // The old animator has to leave the old main root before either is released, and
            // before both members are overwritten with those of the extra scene.
            if (m_pSceneAnimation) {
                if (m_pMainRoot) m_pMainRoot->removeAnimator(m_pSceneAnimation);
                m_pSceneAnimation->drop();
                m_pSceneAnimation = nullptr;
            }
            if (m_pMainRoot) m_pMainRoot->drop();
            // detach hands the reference over to the member without changing the count, so the
            // scene now owns the root and must drop it, as was just done for the previous one.
            m_pMainRoot = root.detach();
            sceneRoot->addChild(m_pMainRoot);
            // The extra file's animator (the decorations' clips) goes on the main root; the scene
            // takes it off again when it goes.
            m_pSceneAnimation = AttachAnimationFromFile(m_pMainRoot, extra.c_str());
            // The dome is only noted here and removed after the loop, since removing it inside
            // would change the list being walked. With several matches the last one counts.
            for (scene::ISceneNode* child : m_pMainRoot->getChildren())
                if (contains(child->getName(), "_skybox")) skySource = child;
            if (skySource) {
                skySource->setFlag(scene::ESNF_ANIMATION_ENABLED, false);
                // skySource still holds a reference, so the node outlives its removal until its
                // mesh has been passed to the sky node.
                skySource->remove();
            }
        } else {
            os::Log::writef(2, "TrackScene: no extra scene %s", extra.c_str());
        }
    }

    // The track scene's children by name.
    boost::intrusive_ptr<scene::ISceneNode> sun;
    const bool shaders = driver->getDriverType() == video::EDT_OGLES2;
    const int row = g_deviceDetailSettings.deviceRow;
    if (m_pSecondRoot) {
        std::vector<scene::ISceneNode*> children;
        // Works on a copy of the child list, because addChild moves a node out of the second root
        // and so alters the list it came from.
        for (scene::ISceneNode* child : m_pSecondRoot->getChildren()) children.push_back(child);
        for (scene::ISceneNode* child : children) {
            child->setFlag(scene::ESNF_ANIMATION_ENABLED, false);
            const char* name = child->getName();
            // The first match decides, so the order of the tests matters: a node named
            // "wall_low_node" goes to the low group, while "wall_node" is discarded. Names without
            // a known part end up in the general group.
            if (contains(name, "_road")) {
                if (shaders && g_deviceDetailSettings.roadSpecular && m_trackIndex != kNoRoadSpecularTrackA &&
                    m_trackIndex != kNoRoadSpecularTrackB)
                    ApplyRoadSpecular(child->getSceneNodeFromType(kColladaMeshType), m_trackIndex, row);
                road->addChild(child);
            } else if (contains(name, "_skybox")) {
                discard->addChild(child);
            } else if (contains(name, "_sun")) {
                // The sun node stays under the second root for now; only its position is wanted.
                sun = child;
            } else if (contains(name, "_low")) {
                low->addChild(child);
            } else if (contains(name, "_node")) {
                // The discard group is never put under the scene root, so what lands in it is not
                // drawn.
                discard->addChild(child);
            } else if (contains(name, "dynamiclight") && row == kWeatherMeshRow) {
                weather->addChild(child);
            } else {
                general->addChild(child);
            }
        }
    }
    if (sun) sun->remove();
    dissolveGroup(discard.get());

    // Static groups baked into grid nodes.
    struct Bake {
        scene::ISceneNode* group;
        scene::ISceneNode** slot;
        int kind;
        bool flags;
    };
    // Each row names a source group, the member that receives its grid, the kind that selects the
    // grid class, and whether the materials get their technique set before baking. The low group
    // skips that last step.
    const Bake bakes[] = {{road.get(), &m_pRenderNodeA, 0, true},
                          {general.get(), &m_pExtraRoot, 1, true},
                          {low.get(), &m_pRenderNodeB, 2, false}};
    for (const Bake& b : bakes) {
        // An empty group creates no grid and leaves its member untouched.
        if (!b.group->getChildren().empty()) {
            boost::intrusive_ptr<scene::CBatchMesh> mesh(new scene::CBatchMesh(), false);
            const u32 cells = TrackGridNode::kGridCells;
            TrackGridNode* grid = nullptr;
            if (b.kind == 0)
                grid = new RoadGridNode(cells, cells, TrackGridNode::kUpAxis, -1, mesh);
            else if (b.kind == 1)
                grid = new TrackGridNode(cells, cells, TrackGridNode::kUpAxis, -1, mesh);
            else
                grid = new LowDetailTrackGridNode(cells, cells, TrackGridNode::kUpAxis, -1, mesh);
            sceneRoot->addChild(b.group);
            if (b.flags) SetNodeMaterialsTechnique(b.group, true, false);
            // Culling is switched off so that it plays no part in what gets baked, then set back
            // to its earlier value rather than simply to true.
            const bool registration = smgr->CullingEnabled;
            smgr->CullingEnabled = false;
            smgr->bakeSceneNodes(b.group, grid, false, nullptr, nullptr, GameSceneManager::kTrackCellSize);
            smgr->CullingEnabled = registration;
            sceneRoot->addChild(grid);
            // The scene root holds the grid from here on; the member keeps a plain pointer that is
            // valid as long as the grid stays in the scene.
            grid->drop();
            *b.slot = grid;
        }
        // The grid replaces the source nodes, so they leave the scene here; kept, they would be
        // drawn as well as the baked copy.
        dissolveGroup(b.group);
    }
    sceneRoot->addChild(weather.get());

    // The sky: the extra scene's dome, else a sky box of the level's sky texture.
    if (skySource) {
        auto* meshNode = dynamic_cast<scene::CMeshSceneNode*>(skySource->getSceneNodeFromType(kColladaMeshType));
        if (meshNode && meshNode->getMesh()) {
            // Only the mesh of the dome is used. The sky node starts at the origin with no
            // rotation and unit scale, whatever placement the source node had.
            auto* sky = new TrackSkyNode(meshNode->getMesh(), -1, core::vector3df(0.f, 0.f, 0.f),
                                         core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 1.f, 1.f));
            m_pOptionalTrackNode = sky;
            sceneRoot->addChild(sky);
            sky->drop();
        }
    } else if (const TrackSceneHooks& hooks = GetTrackSceneHooks(); hooks.levelSkyTextureName) {
        const std::string skyName = hooks.levelSkyTextureName();
        video::CTextureManager* textures = driver->getTextureManager();
        boost::intrusive_ptr<video::ITexture> sky =
            skyName.empty() || !textures ? nullptr : textures->getTexture(skyName.c_str());
        if (sky) {
            // One texture serves five faces of the box; the second face gets none.
            auto* box = new scene::CSkyBoxSceneNode(driver, sky, nullptr, sky, sky, sky, sky, -1);
            m_pOptionalTrackNode = box;
            sceneRoot->addChild(box);
            box->drop();
        }
    }

    if (sun) {
        // Must come before the lens flare and the light direction, which both read the sun
        // position.
        m_sunPosition = sun->getPosition();
        os::Log::writef(1, "Sun position: (%f, %f, %f)\n", m_sunPosition.X, m_sunPosition.Y, m_sunPosition.Z);
    } else {
        m_sunPosition = kDefaultSun;
    }
    // The sky node has been built and the sun position copied, so the source nodes and the track
    // file can go now.
    skySource = nullptr;
    sun = nullptr;
    trackFile = nullptr;

    // The lens flare.
    m_lensFlareTexture = loadNamedTexture("lens_flare.tga", "LensFlareTexture");
    // The node is created even when the image did not load; it then gets a null texture.
    auto* flare = new LensFlareSceneNode(driver, m_lensFlareTexture, m_sunPosition);
    m_pLensFlareNode = flare;
    sceneRoot->addChild(flare);
    flare->drop();

    if (CollisionWorld* world = CollisionWorld::GetInstance()) world->AttachScene(sceneRoot);
    // The scene files' own lights are not used.
    RemoveLightSceneNodes(sceneRoot);

    // Light and fog from the track record.
    auto word = [&](int w) { return list ? list->GetHeaderWord(m_trackIndex, w) : 0; };
    m_lightDirection = core::vector3df(static_cast<float>(word(track::WORD_LIGHT_DIRECTION_X)),
                                       static_cast<float>(word(track::WORD_LIGHT_DIRECTION_X + 1)),
                                       static_cast<float>(word(track::WORD_LIGHT_DIRECTION_X + 2)));
    // Three zero words mean the header sets no direction. The exact comparison works because the
    // values are converted integers.
    if (m_lightDirection.X == 0.f && m_lightDirection.Y == 0.f && m_lightDirection.Z == 0.f)
        m_lightDirection = m_sunPosition;
    storeColour(m_ambientColour, headerColour(word(track::WORD_AMBIENT_COLOR)));
    storeColour(m_lightColour, headerColour(word(track::WORD_LIGHT_COLOR)));
    storeColour(m_fogColour, headerColour(word(track::WORD_FOG_COLOR)));
    storeColour(m_specularColour, kSpecularColour);

    core::vector3df direction = m_lightDirection;
    // The length can still be zero when the sun node sits at the origin, and a zero vector can't
    // be normalized.
    if (direction.getLength() != 0.f) direction.normalize();
    core::quaternion turn;
    // The light's direction is carried by its node's transformation, so it is expressed as the
    // rotation that turns the direction onto the +Z axis.
    turn.rotationFromTo(direction, core::vector3df(0.f, 0.f, 1.f));
    core::matrix4 placement;
    turn.getMatrix(placement);
    placement.setTranslation(core::vector3df(0.f, 0.f, 0.f));
    auto* light = new scene::CLightSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), toFloats(m_lightColour), kLightRadius);
    const boost::intrusive_ptr<video::CLight>& data = light->getLightData();
    data->Type = video::ELT_DIRECTIONAL;
    // Fixed-function drivers get a plain white light. SetCarLightOverride returns early on the
    // same test, so it leaves that light as set here.
    if ((driver->getDriverType() & video::EDT_FIXED_FUNCTION_FAMILY) != 0) {
        data->AmbientColor = data->DiffuseColor = data->SpecularColor = video::SColorf(1.f, 1.f, 1.f, 1.f);
    } else {
        data->AmbientColor = toFloats(m_ambientColour);
        data->DiffuseColor = toFloats(m_lightColour);
        data->SpecularColor = toFloats(m_specularColour);
    }
    // Constant term 1 with zero linear and quadratic terms: the light doesn't weaken with
    // distance.
    data->Attenuation = core::vector3df(1.f, 0.f, 0.f);
    light->setAbsoluteTransformation(placement);
    // A plain pointer that SetCarLight and SetCarLightOverride use later; the reference is held by
    // the scene root after the drop below.
    m_pLightNode = light;
    sceneRoot->addChild(light);
    light->drop();

    if (video::CGlobalMaterialParameterManager* globals = driver->getGlobalMaterialParameterManager()) {
        globals->setParameter(globals->getParameterID("FogDensity0"), 0, kFogDensity);
        globals->setParameter(globals->getParameterID("FogColor0"), 0, headerColour(word(track::WORD_FOG_COLOR)));
        globals->setParameter(globals->getParameterID("FogStartEnd0"), 0, kFogStartEnd);
    }

    // The children worth keeping were moved out above, so the rest of the root can leave the
    // scene. The member is cleared so that nobody follows it afterwards.
    if (m_pSecondRoot) {
        m_pSecondRoot->remove();
        m_pSecondRoot = nullptr;
    }
}

// The group node and the trail lists are created only if they don't exist yet, so a second call
// reuses them. The textures and trails themselves are made anew on each call.
void TrackScene::CreateTrails() {
    GameSceneManager* smgr = gameSceneManager();
    video::IVideoDriver* driver = track_scene_graphics::gameDriver();
    if (!smgr || !driver) return;
    if (!m_pTrackExtraNode) {
        m_pTrackExtraNode = new EffectsGroupNode();
        smgr->getRootSceneNode()->addChild(m_pTrackExtraNode);
        // The scene root's reference keeps the node alive, and m_pTrackExtraNode is a plain
        // pointer to it.
        m_pTrackExtraNode->drop();
    }
    if (!smgr->getTrailLists()) smgr->setTrailLists(std::make_unique<TrailLists>(driver));
    auto* trails = dynamic_cast<TrailLists*>(smgr->getTrailLists());
    auto makeTrail = [&](int node, int texture, u32 capacity, u32 width, u32 step, s32 listIndex, bool additive) {
        // A missing texture or a capacity of 0 means no trail, and the slot keeps its value, null
        // by default. Code that uses m_trailNodes has to allow for that.
        if (!trails || !m_trailTextures[texture] || capacity == 0) return;
        Trail* trail = trails->CreateTrail(capacity, m_trailTextures[texture], width, step, listIndex, additive);
        if (trail) trail->SetFadeTail(true);
        m_trailNodes[node] = trail;
    };
    m_trailTextures[0] = loadNamedTexture("Car_Skidmark.tga", "CarSkidMarkTexture");
    // The texture must be loaded before makeTrail runs, since the helper reads it from the member.
    makeTrail(0, 0, static_cast<u32>(g_deviceDetailSettings.skidTrailCapacity), 48, 24, 0, false);
    m_trailTextures[2] = loadNamedTexture("Car_SkidmarkTurbo.tga", "CarSkidMarkNitroTexture");
    m_trailTextures[1] = loadNamedTexture("Car_Nitro_Streak.tga", "CarNitroTrailTexture");
    // The nitro trail differs from the skid marks in its own list index 1 and in additive
    // blending.
    makeTrail(1, 1, static_cast<u32>(g_deviceDetailSettings.nitroTrailCapacity), 60, 32, 1, true);
}

namespace {

// A byte scaled by k as an unsigned value (negative gives 0), capped at 255.
float scaledByte(uint8_t byte, float k) {
    const float v = static_cast<float>(byte) * k;
    // Written as a negated test so that NaN gives 0 too, not just zero and negative values.
    if (!(v > 0.f)) return 0.f;
    // The cap is tested before the conversion, which keeps the cast within range. Fractions are
    // cut off: 101 at k 0.5 gives 50, and 200 at k 1.5 gives 255.
    return v >= 255.f ? 255.f : static_cast<float>(static_cast<uint32_t>(v));
}

// Alpha is scaled by k as well, not just the three colour channels.
video::SColorf scaledColour(const uint8_t c[4], float k) {
    return video::SColorf(scaledByte(c[0], k) / 255.f, scaledByte(c[1], k) / 255.f, scaledByte(c[2], k) / 255.f,
                          scaledByte(c[3], k) / 255.f);
}

// Null for a missing node or one that isn't a light. The result belongs to the node and is valid
// only while the node lives.
video::CLight* sceneLight(scene::ISceneNode* node) {
    auto* light = dynamic_cast<scene::CLightSceneNode*>(node);
    return light ? light->getLightData().get() : nullptr;
}

} // namespace

// Always computes from the stored track colours, not from the light's current ones, so repeated
// calls don't add up.
void TrackScene::SetCarLight(uint32_t tint, float k) {
    video::CLight* light = sceneLight(m_pLightNode);
    if (!light) return;
    const uint8_t t[4] = {static_cast<uint8_t>(tint), static_cast<uint8_t>(tint >> 8), static_cast<uint8_t>(tint >> 16),
                          static_cast<uint8_t>(tint >> 24)};
    light->AmbientColor = scaledColour(m_ambientColour, k);
    float d[4];
    for (int i = 0; i < 4; ++i) {
        // Scales first, then tints, and cuts to a whole byte value before going back to 0..1. A
        // light byte of 200 with k 0.5 and tint 128 gives 100 * 128 / 255 = 50.2, so 50, or about
        // 0.196.
        const float v = scaledByte(m_lightColour[i], k) * static_cast<float>(t[i]) / 255.f;
        d[i] = v >= 255.f ? 1.f : static_cast<float>(static_cast<uint32_t>(v)) / 255.f;
    }
    light->DiffuseColor = video::SColorf(d[0], d[1], d[2], d[3]);
    // The tint goes in unscaled; k has no effect on the specular colour.
    light->SpecularColor = video::SColorf(t[0] / 255.f, t[1] / 255.f, t[2] / 255.f, t[3] / 255.f);
}

void TrackScene::SetCarLightOverride(bool on, float k, float s) {
    video::IVideoDriver* driver = track_scene_graphics::gameDriver();
    if (!driver || (driver->getDriverType() & video::EDT_FIXED_FUNCTION_FAMILY) != 0) return;
    video::CLight* light = sceneLight(m_pLightNode);
    if (!light) return;
    const int row = g_deviceDetailSettings.deviceRow;
    // Device rows 11 to 13 skip the dimming and take the full colours below even when the override
    // is on.
    if (on && (row < 11 || row > 13)) {
        light->AmbientColor = scaledColour(m_ambientColour, k);
        light->DiffuseColor = scaledColour(m_lightColour, k);
        light->SpecularColor = scaledColour(m_specularColour, s);
        return;
    }
    // Reached when switching off, where k and s are ignored, and on rows 11 to 13. The stored
    // bytes bring back the light as loaded, which also undoes an earlier SetCarLight.
    light->AmbientColor = toFloats(m_ambientColour);
    light->DiffuseColor = toFloats(m_lightColour);
    light->SpecularColor = toFloats(m_specularColour);
    // Here s is a byte value, not a factor as in the dimmed branch: 127.9 is cut to 127 and gives
    // an alpha of about 0.498.
    if (on) light->SpecularColor.a = std::trunc(s) / 255.f;
}
