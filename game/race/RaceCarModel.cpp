// The race car's model: the variant chosen, the scene built through the game's factory, the node
// table, the node replacements, the rendering layers, the morphers and the wheel binding.
#include "race/RaceCar.h"
#include "render/TextureNameResolver.h"

#include "scene/ISceneManager.h"

#include "race/CarManager.h"
#include "race/CarRaceHooks.h"
#include "race/DeviceDetailSettings.h"

#include "core/Game.h"
#include "core/GameAccessors.h"
#include "render/GameSceneManager.h"
#include "render/SceneUtilities.h"
#include "track/Scene.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"
#include "collada/CColladaDatabase.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CResFileManager.h"
#include "collada/CRootSceneNode.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "video/CMaterial.h"
#include "video/CVertexStreams.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace zorvik;


namespace {

constexpr u32 kColladaMeshType = collada::CMeshSceneNode::Type;
constexpr float kShadowPlaneScale = 1.2f;
constexpr float kExtentScale = 1.2f;
// Crosswise: record k takes the value of wheel 1, 0, 3, 2.
constexpr int kCrosswise[4] = {1, 0, 3, 2};

// A null node, a missing mesh node and a mesh node without a mesh give null alike, so callers test
// only the result.
boost::intrusive_ptr<scene::IMesh> meshOf(scene::ISceneNode* node) {
    if (!node) return nullptr;
    auto* mesh = dynamic_cast<scene::IMeshSceneNode*>(node->getSceneNodeFromType(kColladaMeshType));
    return mesh ? mesh->getMesh() : nullptr;
}

// The layer goes to the mesh node found from the given node, not to the node itself. A missing
// node or mesh is passed over, so SetLayers may name nodes a model lacks.
void setLayer(scene::ISceneNode* node, s32 layer) {
    if (scene::ISceneNode* mesh = node ? node->getSceneNodeFromType(kColladaMeshType) : nullptr)
        mesh->setRenderingLayer(layer);
}

std::string withoutExtension(const std::string& path);

} // namespace

// Strips directory and extension: "cars.v1/red.bdae" gives "red". The dot is searched for after
// the cut at the slash, so dots in directory names do not matter, and only the last one ends the
// name: "red.v2.bdae" gives "red.v2".
std::string RaceCar::ModelBaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

const char* RaceCar::GetModelFileName() const { return m_modelFile ? m_modelFile->getFileName() : ""; }

namespace {

// Keeps the directory, unlike ModelBaseName, because Load opens the result plus a suffix. A dot
// counts only behind the last slash: "data.v1/red" comes back whole, "data.v1/red.bdae" becomes
// "data.v1/red".
std::string withoutExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

video::IVideoDriver* gameDriver() {
    if (GameSceneManager* manager = GetGameSceneManager()) return manager->Driver;
    return nullptr;
}

// The model file's window, named as the model was asked for: the resource-file manager keeps
// the model under that name, which the residency test of later opponents looks up.
class ModelReadFile : public io::IReadFile {
public:
    // Takes a reference of its own on the window, so the caller may release its pointer while this
    // file is still in use.
    ModelReadFile(io::IReadFile* window, const std::string& name) : m_window(window), m_name(name) {}
    s32 read(void* buffer, u32 size) override { return m_window->read(buffer, size); }
    bool readAsync(void* buffer, u32 size, s32 offset, io::ReadAsyncCallback callback, void* user) override {
        return m_window->readAsync(buffer, size, offset, callback, user);
    }
    bool seek(s32 position, bool relative) override { return m_window->seek(position, relative); }
    io::IReadFile* clone(bool keepPosition) override { return m_window->clone(keepPosition); }
    s32 getSize() const override { return m_window->getSize(); }
    s32 getPos() const override { return m_window->getPos(); }
    const char* getPathName() const override { return m_name.c_str(); }
    const char* getFileName() const override { return m_name.c_str(); }
    s32 readAt(void* buffer, u32 size, s32 offset) override { return m_window->readAt(buffer, size, offset); }

private:
    boost::intrusive_ptr<io::IReadFile> m_window;
    std::string m_name;
};

// The scene argument reaches only the hook; without a hook the parent comes from the game's
// current scene. On null, BuildModel leaves the model without a parent but still sets up its
// nodes.
scene::ISceneNode* sceneRootOf(TrackScene* scene) {
    const RaceCarHooks& hooks = GetRaceCarHooks();
    if (hooks.sceneRoot) return hooks.sceneRoot(scene);
    Game* game = Game::GetInstance();
    Scene* current = game ? game->GetScene() : nullptr;
    if (!current) return nullptr;
    if (current->m_pMainRoot) return current->m_pMainRoot;
    // A track scene without a main root holds its cars under the scene manager's root, beside the
    // track model.
    scene::ISceneManager* manager = current->m_bTrackScene ? game->GetSceneManager() : nullptr;
    return manager ? manager->getRootSceneNode() : nullptr;
}

} // namespace

collada::CColladaFactory* RaceCarColladaFactory() {
    const RaceCarHooks& hooks = GetRaceCarHooks();
    if (hooks.colladaFactory) return hooks.colladaFactory();
    GameSceneManager* game = GetGameSceneManager();
    return game ? game->getColladaFactory() : nullptr;
}

// An id the catalogue does not know, or a missing car manager, makes the id itself serve as the
// index.
int RaceCar::CatalogueIndex() const {
    CarManager* cars = CarManager::FindInstance();
    const int index = cars ? cars->GetCarIndexById(CarModel::m_carId) : -1;
    return index >= 0 ? index : CarModel::m_carId;
}

// Goes from the car id to a catalogue index, from there to the model part's name, and from that
// name plus a detail suffix to the file that BuildModel turns into a scene. A missing file is
// logged and an invalid database is passed over; in both cases the car ends up without a new
// model.
void RaceCar::Load(int carId) {
    // 1.
    CarModel::Load(carId);
    // Used twice: for the morpher flag just below, which stays unset only in a race with
    // simplePlayerCar off, and for the choice of a morphing model further down.
    const bool race = RaceCarInRaceState();
    // 2.
    if (!(race && !g_deviceDetailSettings.simplePlayerCar)) m_flags |= kFlagNoLodMorphers;
    // 3.
    const int index = CatalogueIndex();
    m_featureWord |= FeatureBitsOf(index);
    // 4. The model path is the name the model part's file was opened under.
    std::string path;
    // Only the part's name is wanted, nothing is read from it. Without a manager or a part the
    // path stays empty and the file name below is the suffix alone.
    if (CarManager* cars = CarManager::FindInstance()) {
        boost::intrusive_ptr<io::IReadFile> part(cars->OpenPart(index, cars->GetModelPart()), false);
        if (part && part->getFileName()) path = part->getFileName();
    }
    const std::string base = ModelBaseName(path);
    m_modelName = base.c_str();
    // May be null, so each use tests it. The residency test has to come before this car's own
    // database is built, or the car could find its own model and take it for another car's.
    collada::CResFileManager* manager = collada::CResFileManager::getInstance();
    // 5.
    if (m_bOpponent && manager)
        m_bModelResident = manager->isLoaded((base + ".bdae").c_str()) || manager->isLoaded((base + "_NoMorph.bdae").c_str());
    // 6.
    const bool morph = ((m_featureWord & kFeatureDriverPoses) ||
                        (g_deviceDetailSettings.carMorphing && (m_featureWord & kFeatureMorphing))) &&
                       race;
    // Driver poses ask for a morphing model whatever the carMorphing setting says, ordinary
    // morphing needs the setting, and both need a race. Outside a race the choice is therefore
    // entry 3 at high detail and entry 1 otherwise.
    const char* suffix;
    const RaceCarHooks& hooks = GetRaceCarHooks();
    if (hooks.highDetailLevel ? hooks.highDetailLevel(IsLocalPlayer()) : IsHighDetailLevel(IsLocalPlayer())) {
        suffix = morph ? kModelSuffixes[2] : kModelSuffixes[3];
    } else {
        suffix = morph ? kModelSuffixes[0] : kModelSuffixes[1];
        m_lod = kLodFull;
    }
    // 7.
    const std::string fileName = withoutExtension(path) + suffix;
    // The resource manager's file system comes first, the device's is the fallback. With neither,
    // the open yields null and ends in the "not found" message.
    io::IFileSystem* files = manager ? manager->getFileSystem() : nullptr;
    if (!files) {
        Game* game = Game::GetInstance();
        if (IDevice* device = game ? game->GetDevice() : nullptr) files = device->getFileSystem();
    }
    boost::intrusive_ptr<io::IReadFile> file(files ? files->createAndOpenFile(fileName.c_str()) : nullptr, false);
    if (!file) {
        os::Log::write("- Error - File not found   -", fileName.c_str(), 3);
        return;
    }
    // The window spans what is left from the file's current position: 1000 bytes at position 200
    // give a window of 800. The final false takes over the reference the call returns instead of
    // adding one.
    boost::intrusive_ptr<io::IReadFile> window(
        io::createLimitReadFile(fileName.c_str(), file.get(), file->getSize() - file->getPos()), false);
    boost::intrusive_ptr<io::IReadFile> limited;
    if (window) limited = boost::intrusive_ptr<io::IReadFile>(new ModelReadFile(window.get(), fileName), false);
    // An opponent's model takes the low-detail body textures ("<name>_Body_low.tga").
    g_bLoadingOpponent = m_bOpponent;
    // Both globals have to stay raised until BuildModel has constructed the scene, and both are
    // cleared at the end; otherwise the next car loaded would inherit this car's setting.
    lowDetailCarBody = m_bOpponent;
    collada::CColladaFactory* factory = RaceCarColladaFactory();
    if (limited) {
        collada::CColladaDatabase database(limited.get(), factory);
        if (database.isValid()) BuildModel(database.getResFile(), factory);
    }
    g_bLoadingOpponent = false;
    lowDetailCarBody = false;
}

// The order matters: the root is stored before the node search, the search comes before the
// morphers and layers, and the second layer pass follows FindNodes, whose first pass would
// overwrite it. A null file or root returns before any member is changed.
void RaceCar::BuildModel(const boost::intrusive_ptr<collada::CResFile>& file, collada::CColladaFactory* factory) {
    if (!file) return;
    collada::CColladaDatabase database(file, factory);
    boost::intrusive_ptr<collada::CRootSceneNode> root = database.constructScene(gameDriver());
    if (!root) return;
    // Kept because FindMorphers reads the mesh names from this file's document.
    m_modelFile = file;
    SetRootNode(root.get());
    // 8.
    RemoveLightSceneNodes(m_pRootNode);
    if (m_pScene)
        if (scene::ISceneNode* parent = sceneRootOf(m_pScene)) parent->addChild(m_pRootNode);
    // 9.
    FindNodes();
    FindMorphers();
    // 10.
    SetLayers(true);
    // 11.
    if (sDriverType != 1) SetNodeMaterialsTechnique(m_pRootNode, false, true);
}

// Fills the node table by name, then swaps some entries for nodes the hooks make. Names the model
// lacks leave null entries, which the later steps have to accept. The result is true even without
// a root.
bool RaceCar::FindNodes() {
    if (!m_pRootNode) return true;
    // 1.
    for (int i = 0; i < kNodeCount; ++i) m_pNodes[i] = m_pRootNode->getSceneNodeFromName(kNodeNames[i]);
    const RaceCarHooks& hooks = GetRaceCarHooks();
    const int state = carenv::StateId();
    // 2.
    if (m_pNodes[kShadowPlane] && state != 33 && state != 34 && hooks.makeCarMeshNode) {
        // addChild gives the root its own reference before drop gives up the creator's, so the new
        // node lives on with its parent. The old plane is removed only once the new one exists; if
        // the hook returns null, the old plane stays in the table.
        if (scene::ISceneNode* plane = hooks.makeCarMeshNode(meshOf(m_pNodes[kShadowPlane]))) {
            m_pRootNode->addChild(plane);
            plane->drop();
            m_pNodes[kShadowPlane]->remove();
            m_pNodes[kShadowPlane] = plane;
            plane->setScale(core::vector3df(kShadowPlaneScale, kShadowPlaneScale, kShadowPlaneScale));
            if (g_deviceDetailSettings.carReflection && sDriverType == 1 && !(m_featureWord & kFeatureDriver) &&
                hooks.makeReflectionPlane) {
                // The extent is measured on the raw vertices, which setScale does not change.
                // GetMeshExtentXZ therefore multiplies by 1.2 itself, the same factor as the
                // plane's scale: a largest x of 2.0 gives 2.4.
                float a = 0.f, b = 0.f;
                GetMeshExtentXZ(plane, a, b);
                if ((m_pReflectionPlane = hooks.makeReflectionPlane(a, b))) m_pRootNode->addChild(m_pReflectionPlane);
            }
        }
    }
    // 3.
    if (m_pNodes[kGlowHead] && hooks.makeGlowNode) {
        if (scene::ISceneNode* glow = hooks.makeGlowNode(meshOf(m_pNodes[kGlowHead]))) {
            m_pRootNode->addChild(glow);
            glow->drop();
            // The replacement carries the old node's name, so a search by name can still find it
            // after the old node is gone.
            glow->setName(kNodeNames[kGlowHead]);
            m_pNodes[kGlowHead]->remove();
            m_pNodes[kGlowHead] = glow;
        }
    }
    // 4.
    if (scene::ISceneNode* stop = m_pNodes[kGlowStop]) {
        // Copied while the node still has the scale it was loaded with, so that scale stays known
        // if the node is scaled later.
        const core::vector3df& s = stop->getScale();
        m_stopLightScale[0] = s.X;
        m_stopLightScale[1] = s.Y;
        m_stopLightScale[2] = s.Z;
    }
    // 5.
    SetLayers(false);
    // 6.
    BindWheels();
    // 7.
    if (sDriverType != 1) TuneFixedFunctionMaterials();
    return true;
}

// Runs in two passes. The first gives each node a base layer and sets kRank apart; the second
// overrides the lights, the glass and the glow nodes. Running them the other way round would put
// those nodes back on -1.
void RaceCar::SetLayers(bool laterRows) {
    if (!laterRows) {
        for (int i = 0; i < kNodeCount; ++i) {
            // These range tests rely on the node constants: the four wheels of each set must be
            // consecutive, and everything from kInterior to kDriver counts as inside. A new
            // constant placed within a range silently takes that range's layer.
            const bool wheel = (i >= kWheelFL && i <= kWheelBR) || (i >= kWheelHiResFL && i <= kWheelHiResBR);
            const bool inside = i >= kInterior && i <= kDriver;
            setLayer(m_pNodes[i], wheel ? 0 : inside ? 1 : -1);
        }
        setLayer(m_pNodes[kRank], -2);
        return;
    }
    setLayer(m_pNodes[kLightsHeadOn], -2);
    setLayer(m_pNodes[kLightsStopOn], -2);
    setLayer(m_pNodes[kGlassLights], -3);
    setLayer(m_pNodes[kGlowReverse], -4);
    setLayer(m_pNodes[kGlowStop], -4);
    // The glow node itself (after its replacement).
    if (m_pNodes[kGlowHead]) m_pNodes[kGlowHead]->setRenderingLayer(-5);
}

void RaceCar::BindWheels() {
    // States 38 to 46 use the ordinary wheels even at high detail: 37 and 47 pass this test, 38
    // and 46 do not.
    const bool hiRes = m_lod == kLodHigh && (carenv::StateId() < 38 || carenv::StateId() >= 47);
    const float* values = GetDriveData().values;
    for (int k = 0; k < kWheelCount; ++k) {
        // Wheels and rims are reached by adding k to the first constant of a set, so each set must
        // list its four nodes consecutively and in the same order.
        scene::ISceneNode* wheel = m_pNodes[(hiRes ? kWheelHiResFL : kWheelFL) + k];
        scene::ISceneNode* rim = m_pNodes[(hiRes ? kRimHiResFL : kRimFL) + k];
        Wheel& w = m_wheels[k];
        w.wheelNode = wheel;
        w.rimNode = rim;
        if (wheel) {
            w.restHeight = wheel->getPosition().Y;
            w.suspension = w.restHeight;
        }
        std::fill(std::begin(w.zeroed), std::end(w.zeroed), 0.f);
        // Each wheel gets all four constants in crosswise order, so the array is the same for
        // every wheel; only perWheelValue depends on k. Wheel 0 takes the value at offset 1, wheel
        // 2 the one at offset 3.
        for (int j = 0; j < 4; ++j) w.constants[j] = values[carfiles::kDriveWheelConstants + kCrosswise[j]];
        w.perWheelValue = values[carfiles::kDriveWheelConstants + kCrosswise[k]];
    }
}

// Works on both body nodes and skips buffers without a material. The technique changes only on
// kFullRes, while the white colour goes to both.
void RaceCar::TuneFixedFunctionMaterials() {
    const float white[4] = {1.f, 1.f, 1.f, 1.f};
    for (int node : {kFullRes, kHiRes}) {
        const boost::intrusive_ptr<scene::IMesh> mesh = meshOf(m_pNodes[node]);
        if (!mesh) continue;
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
            const boost::intrusive_ptr<video::CMaterial> material = mesh->getMaterial(b);
            if (!material) continue;
            if (node == kFullRes) material->setTechnique(1);
            for (u16 semantic : {u16(5), u16(6), u16(7)}) SetMaterialColorParameter(white, material.get(), semantic);
        }
    }
}

// Needs the root and the model file that BuildModel stores first. Morphers are looked up by name
// in the scene, their targets by mesh name in the file's document.
void RaceCar::FindMorphers() {
    auto* root = dynamic_cast<collada::CRootSceneNode*>(m_pRootNode);
    if (!root || !m_modelFile) return;
    const std::vector<collada::SSceneMesh>& meshes = m_modelFile->getDocument().Meshes;
    // The target's index among the morpher's targets + 1; 0 when absent.
    auto targetOf = [&](const collada::SNamedEntry& entry, const core::stringc& name) -> int32_t {
        // Indices are stored one higher so that 0 can mean "absent": a match at t = 2 is returned
        // as 3, and a user has to subtract one again. Elements whose mesh index lies outside the
        // document are skipped.
        for (size_t t = 0; t < entry.Elements.size(); ++t) {
            const u32 mesh = entry.Elements[t].Mesh;
            if (mesh < meshes.size() && meshes[mesh].Name == name.c_str()) return static_cast<int32_t>(t) + 1;
        }
        return 0;
    };
    // 1.
    if ((m_featureWord & kFeatureMorphing) && g_deviceDetailSettings.carMorphing)
        for (int level = 1; level <= 3; ++level) {
            m_pLodMorphers[level] = root->findNamedEntry(GetLodMorpherName(level).c_str());
            if (!m_pLodMorphers[level]) continue;
            for (int part = 0; part < 2; ++part)
                m_lodMorphTargets[level][part] = targetOf(*m_pLodMorphers[level], GetLodMeshName(level, part));
        }
    // 2.
    // Feature bit 5 is catalogue parameter 18 at 1.
    if (m_featureWord & kFeatureDriverPoses) {
        m_pDriverMorpher = root->findNamedEntry("Driver-mesh-morpher");
        if (m_pDriverMorpher)
            for (int pose = 0; pose < kDriverPoseCount; ++pose)
                m_driverPoseTargets[pose] = targetOf(*m_pDriverMorpher, GetDriverPoseMeshName(pose));
    }
}

// Measures the largest x and z over all readable buffers. Both start at 0, so a mesh lying wholly
// on the negative side reports 0, as does a missing mesh; the mesh is taken to be centred on its
// origin.
void RaceCar::GetMeshExtentXZ(scene::ISceneNode* node, float& maxX, float& maxZ) {
    maxX = maxZ = 0.f;
    auto* meshNode = dynamic_cast<scene::IMeshSceneNode*>(node);
    if (!meshNode && node) meshNode = dynamic_cast<scene::IMeshSceneNode*>(FindMeshSceneNode(node));
    const boost::intrusive_ptr<scene::IMesh> mesh = meshNode ? meshNode->getMesh() : nullptr;
    if (mesh)
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
            const boost::intrusive_ptr<scene::IMeshBuffer> buffer = mesh->getMeshBuffer(b);
            if (!buffer || !buffer->getVertexStreams()) continue;
            const video::CVertexStreams& streams = *buffer->getVertexStreams();
            const video::SVertexStream* s = streams.getStream(video::EVA_POSITION);
            if (s == streams.getStreamsEnd() || !s->Buffer || s->ValueType != video::EVAVT_FLOAT || s->ComponentCount < 3)
                continue;
            const u32 elementSize = s->getElementSize();
            // A stride of 0 means tightly packed vertices, so the element size takes its place;
            // three floats give 12 bytes.
            const u32 stride = s->Stride ? s->Stride : elementSize;
            const u32 vertices = streams.getVertexCount();
            // Zero vertices must be ruled out first, because vertices - 1 would wrap. The last
            // vertex needs only its element, not a whole stride: 100 vertices with stride 32 and
            // 12-byte elements end at 99 * 32 + 12 = 3180. The sum is done in 64 bits so that
            // large values cannot wrap past the test.
            if (vertices == 0 ||
                static_cast<u64>(s->Offset) + static_cast<u64>(vertices - 1) * stride + elementSize > s->Buffer->getSize())
                continue;
            video::SMappedBuffer map(s->Buffer, video::EBMA_READ);
            if (!map.Pointer) continue;
            const u8* base = static_cast<const u8*>(map.Pointer) + s->Offset;
            for (u32 v = 0; v < vertices; ++v) {
                float p[3];
                // Copied rather than read through a float pointer, since offset and stride need
                // not be multiples of four.
                std::memcpy(p, base + static_cast<size_t>(v) * stride, sizeof(p));
                maxX = std::max(maxX, p[0]);
                maxZ = std::max(maxZ, p[2]);
            }
        }
    maxX *= kExtentScale;
    maxZ *= kExtentScale;
}
