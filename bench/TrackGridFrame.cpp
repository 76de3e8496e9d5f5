// Frame cost of a track drawn as baked batch-grid nodes through the game's frame render, against
// the engine's plain drawAll of the same scene unbaked. The track is the content tool's generated
// benchmark track (content/tracks/Benchmark.json), generated once at start-up into a temporary
// folder and loaded through the engine's scene files; six cars (a box body with four box wheels
// each, of car size) stand on its start lines. The scene root's children are grouped by name as
// the track scene groups them ("_road", "_low", the rest) and baked into a road grid node, a
// low-detail grid node and a track grid node; the navigation lines (meshes without material, read
// by the race, never drawn) and the empty sun node are left out of both scenes.
//
// Arguments: 0 baked through the game's frame render, 1 unbaked through the engine's drawAll;
// 0 static camera behind the grid, 1 camera driving along the road; refresh interval 1 (device
// model 0) or 3 (model 12). Counters: CPU time per frame (p50, p99, microseconds) and draw calls
// per frame from the driver's statistics (the null driver's mesh draws counted here, as it keeps
// no statistics). Drivers: the null driver, and Mesa's OpenGL ES 2.0 (headless).
#include "BenchSupport.h"
#include "GLBenchSupport.h"

#include "os.h"
#include "render/GameSceneManager.h"
#include "render/TrackGridNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CMeshBuffer.h"
#include "scene/CMeshSceneNode.h"
#include "scene/IAnimatedMesh.h"
#include "video/CGLSLShaderManager.h"
#include "video/CNullDriver.h"
#include "video/opengles/COpenGLES2Driver.h"
#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "collada/CColladaDatabase.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CResFileManager.h"
#include "collada/CRootSceneNode.h"
#include "track/TrackGenerator.h"
#include "track/TrackLayout.h"
#include "video/CTextureManager.h"
#include "zorvikCleanup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

namespace {

using qxtools::track::Vec3;

// The camera's distance travelled per frame when it moves (about 250 km/h at 30 frames a second).
constexpr double kCameraStep = 230.0;

struct SVertex {
    f32 X, Y, Z;
    SColor Colour;
};

class CBenchBuffer : public IMeshBuffer {
public:
    CBenchBuffer(boost::intrusive_ptr<CVertexStreams> streams, const SPrimitiveStream& primitives)
        : Streams(std::move(streams)), Primitives(primitives) {}
    const boost::intrusive_ptr<CVertexStreams>& getVertexStreams() const override { return Streams; }
    const SPrimitiveStream& getPrimitiveStream() const override { return Primitives; }
    boost::intrusive_ptr<CVertexStreams> Streams;
    SPrimitiveStream Primitives;
};

class CBenchMesh : public IAnimatedMesh {
public:
    boost::intrusive_ptr<IMesh> clone() override { return nullptr; }
    u32 getMeshBufferCount() const override { return static_cast<u32>(Buffers.size()); }
    boost::intrusive_ptr<IMeshBuffer> getMeshBuffer(u32 i) const override { return i < Buffers.size() ? Buffers[i] : nullptr; }
    boost::intrusive_ptr<CMaterial> getMaterial(u32 i) const override { return i < Materials.size() ? Materials[i] : nullptr; }
    boost::intrusive_ptr<CMaterialVertexAttributeMap> getMaterialVertexAttributeMap(u32) const override { return nullptr; }
    void setMaterial(u32 i, const boost::intrusive_ptr<CMaterial>& m,
                     const boost::intrusive_ptr<CMaterialVertexAttributeMap>&) override {
        if (i < Materials.size()) Materials[i] = m;
    }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3df& box) override { Box = box; }
    u32 getFrameCount() const override { return 1; }
    boost::intrusive_ptr<IMesh> getMesh(s32, s32, s32, s32) override { return this; }
    s32 getMeshType() const override { return 0; }

    std::vector<boost::intrusive_ptr<IMeshBuffer>> Buffers;
    std::vector<boost::intrusive_ptr<CMaterial>> Materials;
    core::aabbox3df Box{core::vector3df(0.f, 0.f, 0.f)};
};

// Geometry of quads (four corners each) in one colour.
boost::intrusive_ptr<IMeshBuffer> quadsBuffer(IVideoDriver* driver, const std::vector<core::vector3df>& corners,
                                              SColor colour, core::aabbox3df& box) {
    std::vector<SVertex> v;
    std::vector<u16> indices;
    for (std::size_t q = 0; q + 3 < corners.size(); q += 4) {
        const u16 base = static_cast<u16>(v.size());
        for (std::size_t i = 0; i < 4; ++i) {
            v.push_back({corners[q + i].X, corners[q + i].Y, corners[q + i].Z, colour});
            box.addInternalPoint(corners[q + i]);
        }
        for (u16 i : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<u16>(base + i));
    }
    const u32 vertexBytes = static_cast<u32>(v.size() * sizeof(SVertex));
    void* vertexData = IBuffer::allocateClientData(vertexBytes);
    std::memcpy(vertexData, v.data(), vertexBytes);
    boost::intrusive_ptr<IBuffer> vertices;
    driver->createBuffer(vertices, EBT_VERTEX, EBU_STATIC, vertexBytes, vertexData, true);
    const u32 indexBytes = static_cast<u32>(indices.size() * 2);
    void* indexData = IBuffer::allocateClientData(indexBytes);
    std::memcpy(indexData, indices.data(), indexBytes);
    boost::intrusive_ptr<IBuffer> index;
    driver->createBuffer(index, EBT_INDEX, EBU_STATIC, indexBytes, indexData, true);
    const u32 mask = getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_COLOR0);
    auto streams = CVertexStreams::allocate(mask);
    SVertexStreamDescription d[2] = {{vertices.get(), 0, EVAVT_FLOAT, 3, sizeof(SVertex)},
                                     {vertices.get(), 12, EVAVT_UBYTE, 4, sizeof(SVertex)}};
    streams->setStreams(d, mask, false);
    streams->setVertexCount(static_cast<u32>(v.size()));
    return boost::intrusive_ptr<IMeshBuffer>(
        new CBenchBuffer(streams, SPrimitiveStream(index, 0, static_cast<u32>(indices.size()), 0,
                                                   static_cast<u32>(v.size()), EIT_16BIT, EPT_TRIANGLES)),
        false);
}

// The six faces of a box as quads.
void boxQuads(std::vector<core::vector3df>& out, const core::vector3df& a, const core::vector3df& b) {
    const core::vector3df c[8] = {{a.X, a.Y, a.Z}, {b.X, a.Y, a.Z}, {a.X, b.Y, a.Z}, {b.X, b.Y, a.Z},
                                  {a.X, a.Y, b.Z}, {b.X, a.Y, b.Z}, {a.X, b.Y, b.Z}, {b.X, b.Y, b.Z}};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
    for (const auto& f : faces)
        for (int k : f) out.push_back(c[k]);
}

core::vector3df toVector(const Vec3& v) {
    return core::vector3df(static_cast<f32>(v.x), static_cast<f32>(v.y), static_cast<f32>(v.z));
}

// The benchmark track, generated once into a temporary folder (removed at exit), and its layout.
struct SGeneratedTrack {
    std::string Folder, SceneFile, Error;
    qxtools::track::TrackLayout Layout;
    ~SGeneratedTrack() {
        std::error_code ignored;
        if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
    }
};

const SGeneratedTrack& generatedTrack() {
    static SGeneratedTrack track = [] {
        SGeneratedTrack t;
        qxtools::track::TrackDescription description;
        if (!qxtools::track::readTrackDescription(std::string(QX_TRACKS_DIR) + "/Benchmark.json", description,
                                                  &t.Error) ||
            !qxtools::track::buildTrackLayout(description, t.Layout, &t.Error))
            return t;
        qxtools::track::GeneratedTrack files;
        if (!qxtools::track::generateTrack(description, files, &t.Error)) return t;
        std::string pattern = (std::filesystem::temp_directory_path() / "qxtrackframeXXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            t.Error = "no temporary folder";
            return t;
        }
        t.Folder = pattern;
        if (!qxtools::track::writeGeneratedTrack(files, t.Folder, &t.Error)) return t;
        t.SceneFile = description.BaseName + ".bdae";
        return t;
    }();
    return track;
}

// The track's nodes by group ("_road", "_low", the rest), and the six cars.
struct STrack {
    std::vector<ISceneNode*> Road, Low, Rest, Cars;
};

// Whether a node or one below it draws a mesh buffer with a material.
bool drawsSomething(ISceneNode* node) {
    core::array<ISceneNode*> meshes;
    if (node->getType() == collada::CMeshSceneNode::Type) meshes.push_back(node);
    node->getSceneNodesFromType(collada::CMeshSceneNode::Type, meshes);
    for (ISceneNode* m : meshes) {
        const boost::intrusive_ptr<IMesh> mesh = static_cast<collada::CMeshSceneNode*>(m)->getMesh();
        if (!mesh) continue;
        for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
            if (mesh->getMaterial(i)) return true;
    }
    return false;
}

ISceneNode* addMeshNode(ISceneNode* parent, IVideoDriver* driver, const std::vector<core::vector3df>& corners,
                        const boost::intrusive_ptr<CMaterial>& material, SColor colour, const char* name) {
    auto mesh = boost::intrusive_ptr<CBenchMesh>(new CBenchMesh(), false);
    mesh->Buffers.push_back(quadsBuffer(driver, corners, colour, mesh->Box));
    mesh->Materials.push_back(material);
    auto* node = new CMeshSceneNode(mesh, -1, core::vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f),
                                    core::vector3df(1.f, 1.f, 1.f));
    node->setName(name);
    parent->addChild(node);
    node->drop();
    return node;
}

// A box of the car's frame (x to the right, y up, z forward) as world-space quads.
void carBoxQuads(std::vector<core::vector3df>& out, const Vec3& at, const Vec3& forward, const Vec3& right,
                 const core::vector3df& a, const core::vector3df& b) {
    std::vector<core::vector3df> local;
    boxQuads(local, a, b);
    for (const core::vector3df& p : local)
        out.push_back(toVector(at + right * p.X + Vec3{0, p.Y, 0} + forward * p.Z));
}

// The track scene's children grouped by name, and six cars on the start lines' first points
// facing their second points (1.8 m wide, 4 m long, body 1.4 m high, four wheels).
STrack buildTrack(ISceneNode* root, ISceneNode* scene, IVideoDriver* driver,
                  const std::vector<boost::intrusive_ptr<CMaterial>>& m, const qxtools::track::TrackLayout& layout) {
    STrack t;
    std::vector<ISceneNode*> children;
    for (ISceneNode* child : scene->getChildren()) children.push_back(child);
    for (ISceneNode* child : children) {
        if (!drawsSomething(child)) {
            child->remove();
            continue;
        }
        const std::string name = child->getName();
        if (name.find("_road") != std::string::npos)
            t.Road.push_back(child);
        else if (name.find("_low") != std::string::npos)
            t.Low.push_back(child);
        else
            t.Rest.push_back(child);
    }
    for (const qxtools::track::NavLineData& line : layout.NavLines) {
        if (line.Name.rfind("start", 0) != 0 || line.Points.size() < 2) continue;
        const Vec3 at = line.Points[0];
        Vec3 forward = line.Points[1] - at;
        forward.y = 0;
        forward = forward.normalized();
        const Vec3 right{-forward.z, 0, forward.x};
        std::vector<core::vector3df> q;
        carBoxQuads(q, at, forward, right, {-90.f, 30.f, -200.f}, {90.f, 140.f, 200.f});
        for (f32 dx : {-100.f, 80.f})
            for (f32 dz : {-150.f, 110.f}) carBoxQuads(q, at, forward, right, {dx, 0.f, dz}, {dx + 20.f, 60.f, dz + 40.f});
        t.Cars.push_back(addMeshNode(root, driver, q, m[t.Cars.size() % 4], SColor(255, 200, 30, 30), "car"));
    }
    return t;
}

// The null driver counts no draw calls in its statistics: this one counts its mesh draws.
class CCountingNullDriver : public CNullDriver {
public:
    CCountingNullDriver() : CNullDriver(nullptr, core::dimension2di(800, 480)) {}
    void drawMeshBuffer(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives,
                        u32 extra, const boost::intrusive_ptr<CMaterialVertexAttributeMap>& mapReference) override {
        if (primitives.ElementCount != 0) ++Draws;
        CNullDriver::drawMeshBuffer(streams, primitives, extra, mapReference);
    }
    u64 Draws = 0;
};

// Draw calls so far in this frame.
u64 frameDrawCalls(IVideoDriver* driver, u64 countedBefore) {
    if (auto* counting = dynamic_cast<CCountingNullDriver*>(driver)) return counting->Draws - countedBefore;
    return driver->getDrawCallCount();
}

template <class Grid>
Grid* bakeInto(GameSceneManager& smgr, const std::vector<ISceneNode*>& nodes) {
    core::array<ISceneNode*> group(nodes.begin(), nodes.end());
    auto* grid = new Grid(TrackGridNode::kGridCells, TrackGridNode::kGridCells, TrackGridNode::kUpAxis, -1,
                          boost::intrusive_ptr<CBatchMesh>(new CBatchMesh(), false));
    smgr.CullingEnabled = false;
    smgr.bakeSceneNodes(group, grid, false, nullptr, nullptr, GameSceneManager::kTrackCellSize);
    smgr.CullingEnabled = true;
    for (ISceneNode* n : nodes) n->remove();
    smgr.Root->addChild(grid);
    grid->drop();
    return grid;
}

CCameraSceneNode* addCamera(CSceneManager& smgr) {
    auto* camera = new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f));
    camera->setNearValue(20.f);
    camera->setFarValue(200000.f);
    camera->setAspectRatio(800.f / 480.f);
    smgr.Root->addChild(camera);
    camera->drop();
    smgr.setActiveCamera(camera);
    return camera;
}

// The chase view at a distance along the lap: 2.6 m over the road, looking 20 m ahead.
void placeCamera(CCameraSceneNode* camera, const qxtools::track::TrackLayout& layout, double distance) {
    const double eye = std::fmod(distance, layout.Length);
    const double ahead = std::fmod(distance + 2000.0, layout.Length);
    camera->setPosition(toVector(layout.surfacePoint(eye, 0.0) + Vec3{0, 260, 0}));
    camera->setTarget(toVector(layout.surfacePoint(ahead, 0.0) + Vec3{0, 120, 0}));
}

// Frames of the scene: range(0) baked or unbaked, range(1) static or moving camera, range(2)
// refresh interval 1 or 3.
void runFrames(benchmark::State& state, IVideoDriver* driver, const std::vector<boost::intrusive_ptr<CMaterial>>& m) {
    const bool unbaked = state.range(0) != 0;
    const bool moving = state.range(1) != 0;
    const s32 interval = static_cast<s32>(state.range(2));
    GameRenderValues values;
    values.deviceModel = interval == 1 ? 0 : 12;
    values.driverType = driver->getDriverType() == EDT_OGLES2 ? 1 : 0;
    values.detail.roadLightMap = false;

    const SGeneratedTrack& generated = generatedTrack();
    if (generated.SceneFile.empty()) {
        state.SkipWithError(("the benchmark track was not generated: " + generated.Error).c_str());
        return;
    }
    const qxtools::track::TrackLayout& layout = generated.Layout;
    io::IFileSystem* fs = nullptr;
    CEngineObjectFactory::getActive()->createFileSystem(fs);
    const boost::intrusive_ptr<io::IFileSystem> files(fs, false);
    files->addFolderFileArchive(generated.Folder.c_str());
    if (driver->getTextureManager()) driver->getTextureManager()->setFileSystem(files.get());
    auto* manager = new collada::CResFileManager(nullptr);
    manager->setFileSystem(files.get());

    boost::intrusive_ptr<CSceneManager> smgr;
    GameSceneManager* game = nullptr;
    if (unbaked) {
        smgr = boost::intrusive_ptr<CSceneManager>(new CSceneManager(driver, nullptr), false);
    } else {
        game = new GameSceneManager(driver, nullptr, nullptr, nullptr);
        smgr = boost::intrusive_ptr<CSceneManager>(game, false);
        game->setRenderValues(&values);
        game->setSmallObjectThreshold(1000);
    }
    boost::intrusive_ptr<collada::CRootSceneNode> scene =
        collada::CColladaDatabase::constructScene(generated.SceneFile.c_str(), driver);
    if (!scene) {
        state.SkipWithError("the benchmark track's scene did not load");
        smgr = nullptr;
        manager->drop();
        return;
    }
    smgr->Root->addChild(scene.get());
    STrack track = buildTrack(smgr->Root, scene.get(), driver, m, layout);
    if (game) {
        bakeInto<RoadGridNode>(*game, track.Road);
        bakeInto<LowDetailTrackGridNode>(*game, track.Low);
        bakeInto<TrackGridNode>(*game, track.Rest);
    }
    CCameraSceneNode* camera = addCamera(*smgr);
    double distance = layout.Length - 4500.0;
    placeCamera(camera, layout, distance);

    std::vector<double> micros;
    u64 draws = 0;
    auto* counting = dynamic_cast<CCountingNullDriver*>(driver);
    // One frame before the timing: the programs and buffers are made on first use.
    driver->beginScene();
    if (game)
        game->drawAll(nullptr, false, false, false);
    else
        smgr->drawAll();
    driver->endScene();
    for (auto _ : state) {
        if (moving) {
            distance += kCameraStep;
            placeCamera(camera, layout, distance);
        }
        const auto start = std::chrono::steady_clock::now();
        const u64 countedBefore = counting ? counting->Draws : 0;
        os::Timer::tick();
        ++values.frameCounter;
        smgr->animate(0.f);
        driver->beginScene();
        driver->clearBuffers(ECB_ALL);
        if (game)
            game->drawAll(nullptr, false, false, false);
        else
            smgr->drawAll();
        draws += frameDrawCalls(driver, countedBefore);
        driver->endScene();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        state.counters["draws"] = static_cast<double>(draws) / static_cast<double>(micros.size());
    }
    state.SetLabel(std::string(unbaked ? "unbaked, engine drawAll" : "baked grid nodes, game frame render") +
                   (moving ? ", moving camera" : ", static camera") + ", interval " + std::to_string(interval));
    scene = nullptr;
    smgr = nullptr;
    manager->drop();
}

// The cars take sixteen materials of the bench shader on the null driver (counting its mesh draws).
void BM_TrackFrameNull(benchmark::State& state) {
    initCleanupCallbacks();
    boost::intrusive_ptr<CCountingNullDriver> driver(new CCountingNullDriver(), false);
    const auto materials = benchsupport::makeBenchMaterials(driver.get());
    runFrames(state, driver.get(), materials);
}

// The cars take sixteen materials of a vertex-colour program (twelve solid, four blending) on Mesa.
void BM_TrackFrameMesa(benchmark::State& state) {
    initCleanupCallbacks();
    std::unique_ptr<platform::gl::IGLContext> context = benchsupport::makeES2Context(state, 800, 480);
    if (!context) return;
    COpenGLES2Driver* driver = COpenGLES2Driver::create(nullptr, {800, 480}, context.get());
    if (!driver) {
        state.SkipWithError("the OpenGL ES 2.0 driver did not start");
        return;
    }
    {
        static const char vertex[] = "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\n"
                                     "uniform highp mat4 WorldViewProjectionMatrix;\nuniform lowp vec4 Tint;\n"
                                     "varying lowp vec4 vColor;\n"
                                     "void main() { gl_Position = WorldViewProjectionMatrix * Vertex; "
                                     "vColor = Color * Tint; }\n";
        static const char fragment[] = "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n";
        io::IReadFile* vs = io::createMemoryReadFile(vertex, sizeof vertex - 1, "benchcolour.vsh", false);
        io::IReadFile* fs = io::createMemoryReadFile(fragment, sizeof fragment - 1, "benchcolour.fsh", false);
        auto* glsl = static_cast<CGLSLShaderManager*>(driver->getShaderManager());
        boost::intrusive_ptr<IShader> program =
            glsl->createShaderProgram("benchcolour", "benchcolour.vsh", nullptr, "benchcolour.fsh", nullptr, vs, fs);
        vs->drop();
        fs->drop();
        std::vector<boost::intrusive_ptr<CMaterial>> materials;
        CMaterialRendererManager& renderers = *driver->getMaterialRendererManager();
        for (bool blend : {false, true}) {
            const char* name = blend ? "BenchColourBlend" : "BenchColourSolid";
            renderers.beginMaterialRenderer(name, true);
            renderers.beginTechnique(nullptr, false);
            SRenderState rs;
            rs.setBlendEnable(blend);
            rs.setCullEnable(false);
            renderers.addRenderPass(program, rs);
            renderers.endTechnique(true, 0);
            const auto renderer = renderers.getMaterialRenderer(renderers.endMaterialRenderer());
            for (u32 i = 0; i < (blend ? 4u : 12u); ++i) {
                materials.push_back(CMaterial::allocate(renderer, "bench"));
                materials.back()->setParameter(renderer->getParameterID("Tint"), 0,
                                               core::vector4df(0.5f + f32(i) / 32.f, 1.f, 1.f, blend ? 0.5f : 1.f));
            }
        }
        if (program) runFrames(state, driver, materials);
        else state.SkipWithError("the bench program did not build");
    }
    driver->drop();
}

const std::vector<std::vector<int64_t>> kArguments = {{0, 1}, {0, 1}, {1, 3}};
BENCHMARK(BM_TrackFrameNull)->ArgsProduct(kArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackFrameMesa)->ArgsProduct(kArguments)->Unit(benchmark::kMicrosecond);

} // namespace
