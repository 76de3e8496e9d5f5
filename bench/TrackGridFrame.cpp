// Frame cost of a track drawn as baked batch-grid nodes through the game's frame render, against
// the engine's plain drawAll of the same scene unbaked. The track is made here (the generated
// benchmark track of the content tool is not available to the benchmarks yet): a closed road of
// 256 pieces with a transparent decal on every other one, 512 pieces of scenery beside it and 32
// low-detail hills around it, all separate mesh nodes, and six cars (a box body with four box
// wheels each) standing on the start line. The road, low-detail and other groups are baked into a
// road grid node, a low-detail grid node and a track grid node as the track scene bakes them.
//
// Arguments: 0 baked through the game's frame render, 1 unbaked through the engine's drawAll;
// 0 static camera, 1 camera driving round the road; refresh interval 1 (device model 0) or 3
// (model 12). Counters: CPU time per frame (p50, p99, microseconds) and draw calls per frame from
// the driver's statistics (the null driver's mesh draws counted here, as it keeps no statistics).
// Drivers: the null driver, and Mesa's OpenGL ES 2.0 (headless).
#include "BenchSupport.h"

#include "os.h"
#include "platform/gl/GLContext.h"
#include "render/GameSceneManager.h"
#include "render/TrackGridNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CMeshBuffer.h"
#include "scene/CMeshSceneNode.h"
#include "scene/IAnimatedMesh.h"
#include "video/CGLSLShaderManager.h"
#include "video/CNullDriver.h"
#include "video/opengles/COpenGLES2Driver.h"
#include "IReadFile.h"
#include "zorvikCleanup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

namespace {

// Each of the two benchmark functions makes a driver and a list of sixteen materials and hands
// both to runFrames, which builds the scene, bakes it for the game's manager, adds the camera and
// times the frames. Geometry flows from corner lists through quadsBuffer into one mesh per node,
// and buildTrack sorts the nodes into the groups that bakeInto later replaces with grid nodes. The
// order matters: baking needs the finished groups, and one untimed frame comes before the measured
// ones. The scene manager is local to runFrames, so the scene is released before the caller lets
// go of the materials and the driver.
constexpr u32 kRoadPieces = 256;
constexpr u32 kSceneryPieces = 512;
constexpr u32 kHills = 32;
// Radius of the road's centre line. The road reaches 600 to each side, from 5400 to 6600, and the
// scenery is centred at 5100 and 6900, clear of its edges.
constexpr f32 kRadius = 6000.f;
constexpr f32 kPi = 3.14159265f;

// Twelve bytes of position followed by the colour. The stream offsets 0 and 12 in quadsBuffer
// restate this layout, so a change here must be made there too.
struct SVertex {
    f32 X, Y, Z;
    SColor Colour;
};

// One draw range over one set of vertex streams. Both getters return references to the members, so
// the results are valid only as long as the buffer lives.
class CBenchBuffer : public IMeshBuffer {
public:
    CBenchBuffer(boost::intrusive_ptr<CVertexStreams> streams, const SPrimitiveStream& primitives)
        : Streams(std::move(streams)), Primitives(primitives) {}
    const boost::intrusive_ptr<CVertexStreams>& getVertexStreams() const override { return Streams; }
    const SPrimitiveStream& getPrimitiveStream() const override { return Primitives; }
    boost::intrusive_ptr<CVertexStreams> Streams;
    SPrimitiveStream Primitives;
};

// A still mesh behind the animated interface. Buffers and Materials run in parallel: entry i of
// one belongs to entry i of the other, and an index past the end yields null.
class CBenchMesh : public IAnimatedMesh {
public:
    boost::intrusive_ptr<IMesh> clone() override { return nullptr; }
    u32 getMeshBufferCount() const override { return static_cast<u32>(Buffers.size()); }
    boost::intrusive_ptr<IMeshBuffer> getMeshBuffer(u32 i) const override { return i < Buffers.size() ? Buffers[i] : nullptr; }
    boost::intrusive_ptr<CMaterial> getMaterial(u32 i) const override { return i < Materials.size() ? Materials[i] : nullptr; }
    boost::intrusive_ptr<CMaterialVertexAttributeMap> getMaterialVertexAttributeMap(u32) const override { return nullptr; }
    void setMaterial(u32 i, const boost::intrusive_ptr<CMaterial>& m,
                     const boost::intrusive_ptr<CMaterialVertexAttributeMap>&) override {
        // The list does not grow here: a material for a missing slot is ignored, which is why
        // addMeshNode pushes its material into the list directly.
        if (i < Materials.size()) Materials[i] = m;
    }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3df& box) override { Box = box; }
    u32 getFrameCount() const override { return 1; }
    // With a single frame the mesh stands for itself whatever frame is asked for, and the returned
    // pointer holds a further reference to it.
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
    // Takes four corners at a time. One to three corners left over at the end are ignored.
    for (std::size_t q = 0; q + 3 < corners.size(); q += 4) {
        // Indices are 16 bits wide, so one buffer can address 65,536 vertices, or 16,384 quads.
        // The largest mesh built here, a car, has 120 vertices.
        const u16 base = static_cast<u16>(v.size());
        for (std::size_t i = 0; i < 4; ++i) {
            v.push_back({corners[q + i].X, corners[q + i].Y, corners[q + i].Z, colour});
            box.addInternalPoint(corners[q + i]);
        }
        // The triangles share the edge between corners 1 and 2, so those two must lie diagonally
        // opposite each other: corners go along one edge, then along the opposite edge in the same
        // direction. The second quad has base 4 and gives 4, 5, 6 and 6, 5, 7.
        for (u16 i : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<u16>(base + i));
    }
    const u32 vertexBytes = static_cast<u32>(v.size() * sizeof(SVertex));
    // The vector dies when the function returns, so the driver is given a copy in memory from the
    // buffer class's own allocator. This function does not free that block; the index data below
    // is handled alike.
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
    // Both attributes are read from the same buffer, with the size of a whole SVertex as the
    // stride: position at its start, colour 12 bytes in.
    SVertexStreamDescription d[2] = {{vertices.get(), 0, EVAVT_FLOAT, 3, sizeof(SVertex)},
                                     {vertices.get(), 12, EVAVT_UBYTE, 4, sizeof(SVertex)}};
    streams->setStreams(d, mask, false);
    streams->setVertexCount(static_cast<u32>(v.size()));
    // The false makes the pointer take over the reference the new object starts with. Adding
    // another would keep the buffer alive for good.
    return boost::intrusive_ptr<IMeshBuffer>(
        new CBenchBuffer(streams, SPrimitiveStream(index, 0, static_cast<u32>(indices.size()), 0,
                                                   static_cast<u32>(v.size()), EIT_16BIT, EPT_TRIANGLES)),
        false);
}

// The six faces of a box as quads.
void boxQuads(std::vector<core::vector3df>& out, const core::vector3df& a, const core::vector3df& b) {
    // The bits of a corner's number choose its coordinates: bit 0 takes X from b, bit 1 takes Y
    // and bit 2 takes Z. Corner 5 (binary 101) is therefore b.X, a.Y, b.Z.
    const core::vector3df c[8] = {{a.X, a.Y, a.Z}, {b.X, a.Y, a.Z}, {a.X, b.Y, a.Z}, {b.X, b.Y, a.Z},
                                  {a.X, a.Y, b.Z}, {b.X, a.Y, b.Z}, {a.X, b.Y, b.Z}, {b.X, b.Y, b.Z}};
    // Each face lists its corners in the order quadsBuffer needs, with the middle two diagonally
    // opposite. The winding is not uniform: opposite faces run the same way round, so one of them
    // faces inwards. A box comes to 24 vertices and 36 indices.
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
    for (const auto& f : faces)
        for (int k : f) out.push_back(c[k]);
}

// Angle 0 lies on the positive X axis and growing angles turn towards positive Z. Angles past a
// full turn wrap round, so a caller may keep adding to one.
core::vector3df onCircle(f32 angle, f32 radius, f32 y = 0.f) {
    return core::vector3df(radius * std::cos(angle), y, radius * std::sin(angle));
}

// The track's nodes, named by group ("_road", "_low", the rest), and the six cars.
struct STrack {
    // The pointers are borrowed; the scene root keeps the nodes alive. bakeInto takes Road, Low
    // and Rest out of the scene, so those three lists must not be used after it, while Cars stay
    // valid.
    std::vector<ISceneNode*> Road, Low, Rest, Cars;
};

// Wraps the corners in a mesh with one buffer and one material. The corners are already in world
// space, so the node sits at the origin without rotation or scaling.
ISceneNode* addMeshNode(ISceneNode* parent, IVideoDriver* driver, const std::vector<core::vector3df>& corners,
                        const boost::intrusive_ptr<CMaterial>& material, SColor colour, const char* name) {
    auto mesh = boost::intrusive_ptr<CBenchMesh>(new CBenchMesh(), false);
    mesh->Buffers.push_back(quadsBuffer(driver, corners, colour, mesh->Box));
    mesh->Materials.push_back(material);
    auto* node = new CMeshSceneNode(mesh, -1, core::vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f),
                                    core::vector3df(1.f, 1.f, 1.f));
    node->setName(name);
    parent->addChild(node);
    // Gives up the creating reference once the parent holds its own; dropped before addChild, the
    // node would be destroyed. The returned pointer is good only while the node stays in the
    // scene.
    node->drop();
    return node;
}

// Adds 934 nodes under root: 384 for the road and its decals, 512 of scenery, 32 hills and 6 cars.
// The list m needs at least 13 entries, because the decals use m[12].
STrack buildTrack(ISceneNode* root, IVideoDriver* driver, const std::vector<boost::intrusive_ptr<CMaterial>>& m) {
    STrack t;
    for (u32 i = 0; i < kRoadPieces; ++i) {
        // The end angle of a piece is the start angle of the next, and the last ends at a full
        // turn, which closes the ring. A piece is about 147 units long at the centre line.
        const f32 a0 = 2.f * kPi * i / kRoadPieces, a1 = 2.f * kPi * (i + 1) / kRoadPieces;
        t.Road.push_back(addMeshNode(root, driver,
                                     {onCircle(a0, kRadius - 600.f), onCircle(a0, kRadius + 600.f),
                                      onCircle(a1, kRadius - 600.f), onCircle(a1, kRadius + 600.f)},
                                     m[i % 4], SColor(255, 90, 90, 90), "piece_road"));
        // The decal lies 2 units above the road, as at equal height the two surfaces would compete
        // in the depth test. Its material is the first of the blending ones in the Mesa set.
        if (i % 2 == 0)
            t.Road.push_back(addMeshNode(root, driver,
                                         {onCircle(a0, kRadius - 40.f, 2.f), onCircle(a0, kRadius + 40.f, 2.f),
                                          onCircle(a1, kRadius - 40.f, 2.f), onCircle(a1, kRadius + 40.f, 2.f)},
                                         m[12], SColor(128, 255, 255, 0), "mark_road"));
    }
    for (u32 i = 0; i < kSceneryPieces; ++i) {
        const f32 a = 2.f * kPi * i / kSceneryPieces;
        // Even pieces stand inside the road and odd ones outside. Piece 7, for example, is at
        // radius 6900, is 400 high (300 + 50 * 2) and uses material 11.
        const f32 r = kRadius + (i % 2 ? 900.f : -900.f);
        std::vector<core::vector3df> q;
        const core::vector3df c = onCircle(a, r);
        boxQuads(q, c - core::vector3df(80.f, 0.f, 80.f), c + core::vector3df(80.f, 300.f + 50.f * (i % 5), 80.f));
        t.Rest.push_back(addMeshNode(root, driver, q, m[4 + i % 8], SColor(255, 40, 160, 40), "tree"));
    }
    for (u32 i = 0; i < kHills; ++i) {
        const f32 a0 = 2.f * kPi * i / kHills, a1 = 2.f * kPi * (i + 1) / kHills;
        // Each hill is an upright wall: the two lower corners come first, then the two upper ones
        // in the same direction.
        t.Low.push_back(addMeshNode(root, driver,
                                    {onCircle(a0, 20000.f, -100.f), onCircle(a1, 20000.f, -100.f),
                                     onCircle(a0, 20000.f, 3000.f), onCircle(a1, 20000.f, 3000.f)},
                                    m[i % 4], SColor(255, 120, 120, 200), "hill_low"));
    }
    for (u32 c = 0; c < 6; ++c) {
        // The integer division puts the cars in three rows of two. Car 5 is in row 2, at angle
        // 0.04, on the outer side at radius 6200.
        const core::vector3df at = onCircle(0.02f * (c / 2), kRadius + (c % 2 ? 200.f : -200.f));
        std::vector<core::vector3df> q;
        boxQuads(q, at + core::vector3df(-90.f, 30.f, -200.f), at + core::vector3df(90.f, 140.f, 200.f));
        // The wheels stick out 10 units beyond the body on each side and reach from the ground to
        // 60, overlapping the body's underside at 30. Body and wheels share one buffer, so a car
        // is a single mesh node.
        for (f32 dx : {-100.f, 80.f})
            for (f32 dz : {-150.f, 110.f})
                boxQuads(q, at + core::vector3df(dx, 0.f, dz), at + core::vector3df(dx + 20.f, 60.f, dz + 40.f));
        t.Cars.push_back(addMeshNode(root, driver, q, m[c % 4], SColor(255, 200, 30, 30), "car"));
    }
    return t;
}

// The null driver counts no draw calls in its statistics: this one counts its mesh draws.
class CCountingNullDriver : public CNullDriver {
public:
    CCountingNullDriver() : CNullDriver(nullptr, core::dimension2di(800, 480)) {}
    void drawMeshBuffer(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives,
                        u32 extra, const boost::intrusive_ptr<CMaterialVertexAttributeMap>& mapReference) override {
        // A range without elements is still passed on to the base class but not counted.
        if (primitives.ElementCount != 0) ++Draws;
        CNullDriver::drawMeshBuffer(streams, primitives, extra, mapReference);
    }
    // Runs on over the driver's whole life and is not reset per frame, so readers must subtract an
    // earlier value.
    u64 Draws = 0;
};

// Draw calls so far in this frame.
u64 frameDrawCalls(IVideoDriver* driver, u64 countedBefore) {
    // The counting driver needs the value saved at the start of the frame. For other drivers
    // countedBefore is ignored and their own count is taken as it stands.
    if (auto* counting = dynamic_cast<CCountingNullDriver*>(driver)) return counting->Draws - countedBefore;
    return driver->getDrawCallCount();
}

// Replaces a group of separate nodes with one grid node of the given type. The grid is returned as
// a borrowed pointer, since the root holds the remaining reference after the drop.
template <class Grid>
Grid* bakeInto(GameSceneManager& smgr, const std::vector<ISceneNode*>& nodes) {
    core::array<ISceneNode*> group(nodes.begin(), nodes.end());
    auto* grid = new Grid(TrackGridNode::kGridCells, TrackGridNode::kGridCells, TrackGridNode::kUpAxis, -1,
                          boost::intrusive_ptr<CBatchMesh>(new CBatchMesh(), false));
    // Culling is off for the bake alone and is set to true afterwards, whatever it was before.
    smgr.CullingEnabled = false;
    smgr.bakeSceneNodes(group, grid, false, nullptr, nullptr, GameSceneManager::kTrackCellSize);
    smgr.CullingEnabled = true;
    // The sources leave the scene once their geometry is in the grid; left in, they would be drawn
    // a second time beside it.
    for (ISceneNode* n : nodes) n->remove();
    smgr.Root->addChild(grid);
    grid->drop();
    return grid;
}

// Places the camera 300 units (0.05 * 6000) behind angle 0, looking at a point as far ahead. The
// moving camera uses the same offsets, so at angle 0 both views agree.
CCameraSceneNode* addCamera(CSceneManager& smgr) {
    auto* camera = new CCameraSceneNode(-1, onCircle(-0.05f, kRadius, 150.f), onCircle(0.05f, kRadius, 50.f));
    camera->setNearValue(10.f);
    // The far side of the hill ring is about 26,000 units from a camera on the road, so the far
    // plane must stay beyond that for the hills to be drawn.
    camera->setFarValue(30000.f);
    smgr.Root->addChild(camera);
    camera->drop();
    smgr.setActiveCamera(camera);
    return camera;
}

// Frames of the scene: range(0) baked or unbaked, range(1) static or moving camera, range(2)
// refresh interval 1 or 3.
void runFrames(benchmark::State& state, IVideoDriver* driver, const std::vector<boost::intrusive_ptr<CMaterial>>& m) {
    const bool unbaked = state.range(0) != 0;
    const bool moving = state.range(1) != 0;
    const s32 interval = static_cast<s32>(state.range(2));
    // The game's manager is given a pointer to this, so it is declared before the manager and
    // outlives it. The unbaked path does not pass it on, so there the interval changes only the
    // label.
    GameRenderValues values;
    values.deviceModel = interval == 1 ? 0 : 12;
    values.driverType = driver->getDriverType() == EDT_OGLES2 ? 1 : 0;
    values.detail.roadLightMap = false;

    boost::intrusive_ptr<CSceneManager> smgr;
    // A second, borrowed pointer to the object smgr owns, for the calls that only the game's class
    // has. It stays null in the unbaked case and so also tells the two paths apart.
    GameSceneManager* game = nullptr;
    if (unbaked) {
        smgr = boost::intrusive_ptr<CSceneManager>(new CSceneManager(driver, nullptr), false);
    } else {
        game = new GameSceneManager(driver, nullptr, nullptr, nullptr);
        smgr = boost::intrusive_ptr<CSceneManager>(game, false);
        game->setRenderValues(&values);
        game->setSmallObjectThreshold(1000);
    }
    STrack track = buildTrack(smgr->Root, driver, m);
    // The cars are not baked: they remain separate nodes in both variants.
    if (game) {
        bakeInto<RoadGridNode>(*game, track.Road);
        bakeInto<LowDetailTrackGridNode>(*game, track.Low);
        bakeInto<TrackGridNode>(*game, track.Rest);
    }
    CCameraSceneNode* camera = addCamera(*smgr);

    std::vector<double> micros;
    u64 draws = 0;
    f32 angle = 0.f;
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
            // One step is 24 units along the centre line, so a lap takes about 1,571 frames. The
            // move comes before the frame's own clock starts, so the percentiles leave it out
            // although the benchmark's total time includes it.
            angle += 0.004f;
            camera->setPosition(onCircle(angle - 0.05f, kRadius, 150.f));
            camera->setTarget(onCircle(angle + 0.05f, kRadius, 50.f));
        }
        const auto start = std::chrono::steady_clock::now();
        const u64 countedBefore = counting ? counting->Draws : 0;
        os::Timer::tick();
        // Moves on before drawing, so that each drawAll runs under a new frame number.
        ++values.frameCounter;
        smgr->animate(0.f);
        driver->beginScene();
        driver->clearBuffers(ECB_ALL);
        if (game)
            game->drawAll(nullptr, false, false, false);
        else
            smgr->drawAll();
        // Read before endScene, while the count still belongs to this frame. The time taken below
        // does include endScene.
        draws += frameDrawCalls(driver, countedBefore);
        driver->endScene();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    // Without a measured frame there is nothing to index and the average would divide by zero.
    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        // The samples are sorted, so a percentile is a position: with 200 frames, p50 is entry 100
        // and p99 entry 198. With one frame both are entry 0.
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        state.counters["draws"] = static_cast<double>(draws) / static_cast<double>(micros.size());
    }
    state.SetLabel(std::string(unbaked ? "unbaked, engine drawAll" : "baked grid nodes, game frame render") +
                   (moving ? ", moving camera" : ", static camera") + ", interval " + std::to_string(interval));
}

// Sixteen materials of the bench shader on the null driver (counting its mesh draws).
void BM_TrackFrameNull(benchmark::State& state) {
    initCleanupCallbacks();
    // Declared before the materials, so it is destroyed after them.
    boost::intrusive_ptr<CCountingNullDriver> driver(new CCountingNullDriver(), false);
    const auto materials = benchsupport::makeBenchMaterials(driver.get());
    runFrames(state, driver.get(), materials);
}

// Sixteen materials of a vertex-colour program (twelve solid, four blending) on Mesa.
void BM_TrackFrameMesa(benchmark::State& state) {
    initCleanupCallbacks();
    // Mesa reads this variable from the environment, so it has to be set before the context is
    // created. It stays set for the rest of the process.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    platform::gl::ContextConfig config;
    config.api = platform::gl::Api::ES2;
    config.width = 800;
    config.height = 480;
    std::string error;
    std::unique_ptr<platform::gl::IGLContext> context = platform::gl::createContext(config, error);
    if (!context) {
        state.SkipWithError(("no OpenGL ES 2.0 context: " + error).c_str());
        return;
    }
    // The driver works on the context without owning the pointer passed here. It is dropped by
    // hand at the end, before the context is destroyed on return.
    COpenGLES2Driver* driver = COpenGLES2Driver::create(nullptr, {800, 480}, context.get());
    if (!driver) {
        state.SkipWithError("the OpenGL ES 2.0 driver did not start");
        return;
    }
    {
        // The inner block ends before the driver is dropped, so the program and the materials are
        // released while driver and context still exist.
        static const char vertex[] = "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\n"
                                     "uniform highp mat4 WorldViewProjectionMatrix;\nuniform lowp vec4 Tint;\n"
                                     "varying lowp vec4 vColor;\n"
                                     "void main() { gl_Position = WorldViewProjectionMatrix * Vertex; "
                                     "vColor = Color * Tint; }\n";
        static const char fragment[] = "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n";
        // The length leaves out the terminating zero of the string.
        io::IReadFile* vs = io::createMemoryReadFile(vertex, sizeof vertex - 1, "benchcolour.vsh", false);
        io::IReadFile* fs = io::createMemoryReadFile(fragment, sizeof fragment - 1, "benchcolour.fsh", false);
        auto* glsl = static_cast<CGLSLShaderManager*>(driver->getShaderManager());
        boost::intrusive_ptr<IShader> program =
            glsl->createShaderProgram("benchcolour", "benchcolour.vsh", nullptr, "benchcolour.fsh", nullptr, vs, fs);
        vs->drop();
        fs->drop();
        std::vector<boost::intrusive_ptr<CMaterial>> materials;
        CMaterialRendererManager& renderers = *driver->getMaterialRendererManager();
        // Solid first, then blending: this puts the solid materials at 0 to 11 and the blending
        // ones at 12 to 15, the split buildTrack relies on for its decals.
        for (bool blend : {false, true}) {
            const char* name = blend ? "BenchColourBlend" : "BenchColourSolid";
            renderers.beginMaterialRenderer(name, true);
            renderers.beginTechnique(nullptr, false);
            SRenderState rs;
            rs.setBlendEnable(blend);
            // Box faces are wound both ways, so with back-face culling some of them would vanish.
            rs.setCullEnable(false);
            renderers.addRenderPass(program, rs);
            renderers.endTechnique(true, 0);
            const auto renderer = renderers.getMaterialRenderer(renderers.endMaterialRenderer());
            for (u32 i = 0; i < (blend ? 4u : 12u); ++i) {
                materials.push_back(CMaterial::allocate(renderer, "bench"));
                // Red grows with the index, from 0.5 to 0.84 over the solid materials, so they
                // differ in a parameter and not just in identity. A decal's alpha ends up near
                // 0.25: 128/255 from the vertex times 0.5 from the tint.
                materials.back()->setParameter(renderer->getParameterID("Tint"), 0,
                                               core::vector4df(0.5f + f32(i) / 32.f, 1.f, 1.f, blend ? 0.5f : 1.f));
            }
        }
        if (program) runFrames(state, driver, materials);
        else state.SkipWithError("the bench program did not build");
    }
    driver->drop();
}

// In the order runFrames reads them: baked or unbaked, camera, interval. The product gives eight
// runs for each driver.
const std::vector<std::vector<int64_t>> kArguments = {{0, 1}, {0, 1}, {1, 3}};
BENCHMARK(BM_TrackFrameNull)->ArgsProduct(kArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackFrameMesa)->ArgsProduct(kArguments)->Unit(benchmark::kMicrosecond);

} // namespace
