// Support for the render-list, camera, mesh-node and light-node tests: a driver over the null
// driver that records the calls the scene makes (transforms, colour mask, clears, draws with their
// material and world matrix, the dynamic lights at each draw), a node that registers as told and
// records its render calls, and small meshes made by code.
#pragma once

#include "../video/BatchingTestSupport.h"
#include "support/TestSupport.h"
#include "scene/CSceneManager.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMeshBuffer.h"

#include <functional>
#include <string>
#include <vector>

namespace rendertest {

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

using qxtest::adopt;

// The identity rotation, with w last, so a node built with it keeps its axes aligned with its
// parent's.
inline core::quaternion noRotation() { return core::quaternion(0.f, 0.f, 0.f, 1.f); }

// A copy of the driver's state taken at one draw. The matrices are held by value, so later
// transform changes don't touch them. Material and Streams are plain pointers that hold no
// reference: compare them by address, and dereference them only while something else keeps the
// objects alive.
struct SSceneDraw {
    CMaterial* Material = nullptr;
    u8 Technique = 255;
    const CVertexStreams* Streams = nullptr;
    // The stream's element count, not its primitive count.
    u32 Elements = 0;
    core::matrix4 World;
    core::matrix4 View;
    core::matrix4 Projection;
    // Dynamic lights set when the draw was made.
    u32 Lights = 0;
    bool AttributeMap = false;
};

// The null driver with immediate buffers, the given number of dynamic lights and a stencil, logging
// what the scene asks of it.
class CSceneRecordingDriver : public CNullDriver {
public:
    // The cast gives the null a type, so overload resolution takes it as a parent driver pointer.
    // The dynamic light count is fixed here for the driver's lifetime.
    explicit CSceneRecordingDriver(u32 dynamicLights = 4, const core::dimension2di& size = core::dimension2di(64, 48))
        : CNullDriver(static_cast<IVideoDriver*>(nullptr), size) {
        initImmediateBuffers();
        initGlobalParameters(1, dynamicLights, 8);
    }
    // Resources are released in this body because the overrides and the logs still exist here.
    // Once the base destructor runs, virtual calls no longer reach this class.
    ~CSceneRecordingDriver() override { releaseResources(); }

    // Logging is opt-in, but the matrix is forwarded to the base either way, because
    // drawPrimitives reads it back through getTransform.
    void setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) override {
        if (LogTransforms) Log.push_back("transform:" + std::to_string(state));
        CNullDriver::setTransform(state, matrix);
    }
    // The four channels collapse into one flag: a mask with only alpha off logs "colormask:off",
    // and getColorMask then reports all four channels as false.
    void setColorMask(bool r, bool g, bool b, bool a) override {
        Log.push_back(std::string("colormask:") + (r && g && b && a ? "on" : "off"));
        m_mask = r && g && b && a;
    }
    void getColorMask(bool& r, bool& g, bool& b, bool& a) const override { r = g = b = a = m_mask; }
    void clearBuffers(u32 mask) override { Log.push_back("clear:" + std::to_string(mask)); }
    SColor getClearColor() const override { return m_clearColor; }
    // Only red reaches the log, so two colours that differ just in green leave the same line. Read
    // getClearColor to check the whole colour.
    void setClearColor(SColor color) override {
        Log.push_back("clearcolor:" + std::to_string(color.r));
        m_clearColor = color;
    }
    // State is read during the call because the scene changes it between draws. Each call adds one
    // entry to Draws and one "draw" to Log, so the nth "draw" line belongs to the nth entry as
    // long as a test clears both together. The base isn't called, which is why the two statistics
    // counters are advanced by hand.
    bool drawPrimitives(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& p) override {
        SSceneDraw d;
        d.Material = getCurrentMaterial();
        d.Technique = getCurrentTechnique();
        d.Streams = streams.get();
        d.Elements = p.ElementCount;
        d.World = getTransform(ETS_WORLD);
        d.View = getTransform(ETS_VIEW);
        d.Projection = getTransform(ETS_PROJECTION);
        d.Lights = getDynamicLightCount();
        // Two tests in order: first that there is a current map slot, then that the slot holds a
        // map.
        d.AttributeMap = getCurrentVertexAttributeMap() && *getCurrentVertexAttributeMap();
        Draws.push_back(d);
        Log.push_back("draw");
        ++m_drawCalls;
        m_primitivesDrawn += p.getPrimitiveCount();
        return true;
    }
    void applyMaterialPass() override {}
    void applyMaterialRenderState(CMaterialRenderer*) override {}

    // Nodes made by SceneFixture::addNode write here too, so clears, draws and node renders appear
    // in one sequence and their relative order can be checked.
    std::vector<std::string> Log;
    std::vector<SSceneDraw> Draws;
    bool LogTransforms = false;

private:
    bool m_mask = true;
    SColor m_clearColor;
};

// A node that registers one entry per element of Registrations and logs "name:pass" for every
// render call (with ":data" when the data is not null).
class RenderNode : public ISceneNode {
public:
    // add() fills this by position, so a change in the order of the fields must be matched there.
    struct SRegistration {
        s32 Pass;
        boost::intrusive_ptr<CMaterial> Material;
        void* Data = nullptr;
        s32 Layer = NodeRenderingLayer;
        // Tells an explicit position at the origin from none at all: when false, the manager is
        // handed a null pointer instead of SortPosition.
        bool HasSortPosition = false;
        core::vector3df SortPosition;
    };

    RenderNode(const std::string& name, std::vector<std::string>* log,
               const core::vector3df& position = core::vector3df(0.f, 0.f, 0.f))
        : ISceneNode(-1, position, noRotation(), core::vector3df(1.f, 1.f, 1.f)), Log(log) {
        setName(name.c_str());
    }

    // Registered counts calls even when the node has no manager. Results grows by one per
    // registration on each call and is never cleared here: two entries registered over two passes
    // leave four results.
    bool onRegisterSceneNode() override {
        ++Registered;
        if (CSceneManager* m = getSceneManager())
            for (const SRegistration& r : Registrations)
                Results.push_back(m->registerNodeForRendering(this, r.Material, r.Data, r.Pass,
                                                              r.HasSortPosition ? &r.SortPosition : nullptr, r.Layer));
        return EnterChildren;
    }
    // The data pointer is printed as a number and never dereferenced, so a small integer cast to a
    // pointer works as a tag. Node "a" in pass 4 with data 5 logs "a:4:5"; without a manager or
    // data it logs "a:-1".
    void render(void* data) override {
        CSceneManager* m = getSceneManager();
        std::string line = std::string(getName()) + ":" + std::to_string(m ? m->CurrentRenderPass : -1);
        if (data) line += ":" + std::to_string(reinterpret_cast<uintptr_t>(data));
        if (Log) Log->push_back(line);
        if (m) {
            // Records which node the manager would render after this one, with "-" for none.
            ISceneNode* next = m->getNextRenderEntry();
            NextSeen.push_back(next ? next->getName() : "-");
        }
        // Runs last, so whatever the callback changes can't alter the line or the next entry
        // already recorded for this call.
        if (OnRender) OnRender();
    }
    // With SortKeyFromData set, the pointer's value is the key: data 7 sorts as 7. Otherwise every
    // entry gets -1, leaving the key with no say in their order.
    s32 getRenderDataSortKey(void* data) const override {
        return SortKeyFromData ? static_cast<s32>(reinterpret_cast<intptr_t>(data)) : -1;
    }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    // The time is noted before the base runs, and the base call keeps the node's normal animation
    // going.
    void onAnimate(u32 timeMs) override {
        AnimateTimes.push_back(timeMs);
        ISceneNode::onAnimate(timeMs);
    }
    void onPostAnimate(u32 timeMs) override {
        PostAnimateTimes.push_back(timeMs);
        ISceneNode::onPostAnimate(timeMs);
    }

    // Registers without a sort position; a test that needs one sets HasSortPosition and
    // SortPosition on the stored entry.
    void add(s32 pass, const boost::intrusive_ptr<CMaterial>& material = nullptr, void* data = nullptr,
             s32 layer = NodeRenderingLayer) {
        Registrations.push_back({pass, material, data, layer, false, {}});
    }

    // Not owned and may be null. When set, the vector must outlive the node's last render.
    std::vector<std::string>* Log;
    std::vector<SRegistration> Registrations;
    std::vector<bool> Results;
    std::vector<std::string> NextSeen;
    std::function<void()> OnRender;
    std::vector<u32> AnimateTimes;
    std::vector<u32> PostAnimateTimes;
    core::aabbox3df Box;
    bool EnterChildren = true;
    bool SortKeyFromData = false;
    int Registered = 0;
};

// A mesh buffer of vertex streams and one primitive description.
class CTestMeshBuffer : public IMeshBuffer {
public:
    CTestMeshBuffer(boost::intrusive_ptr<CVertexStreams> streams, SPrimitiveStream primitives)
        : Streams(std::move(streams)), Primitives(std::move(primitives)) {}
    const boost::intrusive_ptr<CVertexStreams>& getVertexStreams() const override { return Streams; }
    const SPrimitiveStream& getPrimitiveStream() const override { return Primitives; }

    boost::intrusive_ptr<CVertexStreams> Streams;
    SPrimitiveStream Primitives;
};

// A one-frame mesh of parallel buffer, material and map lists.
class CTestMesh : public IAnimatedMesh {
public:
    // A shallow copy: the buffers and materials are shared, but the lists are separate, so
    // setMaterial on the clone leaves the original's slots alone.
    boost::intrusive_ptr<IMesh> clone() override {
        auto copy = adopt(new CTestMesh());
        copy->Buffers = Buffers;
        copy->Materials = Materials;
        copy->Maps = Maps;
        copy->Box = Box;
        return copy;
    }
    u32 getMeshBufferCount() const override { return static_cast<u32>(Buffers.size()); }
    // An index past the end gives null rather than failing, as in the two getters below.
    boost::intrusive_ptr<IMeshBuffer> getMeshBuffer(u32 i) const override {
        return i < Buffers.size() ? Buffers[i] : nullptr;
    }
    boost::intrusive_ptr<CMaterial> getMaterial(u32 i) const override {
        return i < Materials.size() ? Materials[i] : nullptr;
    }
    boost::intrusive_ptr<CMaterialVertexAttributeMap> getMaterialVertexAttributeMap(u32 i) const override {
        return i < Maps.size() ? Maps[i] : nullptr;
    }
    void setMaterial(u32 i, const boost::intrusive_ptr<CMaterial>& material,
                     const boost::intrusive_ptr<CMaterialVertexAttributeMap>& map) override {
        // The index is checked against Buffers alone, which relies on the three lists having equal
        // length. Out of range, the call does nothing.
        if (i >= Buffers.size()) return;
        Materials[i] = material;
        Maps[i] = map;
    }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3df& box) override { Box = box; }
    u32 getFrameCount() const override { return 1; }
    // With a single frame, every frame, detail and range argument yields this same object, not a
    // copy.
    boost::intrusive_ptr<IMesh> getMesh(s32, s32, s32, s32) override { return this; }
    s32 getMeshType() const override { return 0; }

    // The way to grow the mesh: it pushes to all three lists, storing even a null material or map,
    // so that index i means the same part in each.
    void add(const boost::intrusive_ptr<IMeshBuffer>& buffer, const boost::intrusive_ptr<CMaterial>& material,
             const boost::intrusive_ptr<CMaterialVertexAttributeMap>& map = nullptr) {
        Buffers.push_back(buffer);
        Materials.push_back(material);
        Maps.push_back(map);
    }

    std::vector<boost::intrusive_ptr<IMeshBuffer>> Buffers;
    std::vector<boost::intrusive_ptr<CMaterial>> Materials;
    std::vector<boost::intrusive_ptr<CMaterialVertexAttributeMap>> Maps;
    core::aabbox3df Box;
};

// A buffer of one triangle (positions and colour) through the driver.
inline boost::intrusive_ptr<IMeshBuffer> makeTriangleBuffer(IVideoDriver* driver, u32 color = 0xFF0000FF) {
    // A right triangle in the z = 0 plane with legs of length 1, using one colour for all three
    // corners.
    batchtest::SGeometry g =
        batchtest::makeGeometry(driver, {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}}, color, {},
                                EPT_TRIANGLES);
    return adopt<IMeshBuffer>(new CTestMeshBuffer(g.Streams, g.Primitives));
}

// A one-pass renderer over a position + colour shader, blending or not, registered in the driver.
inline boost::intrusive_ptr<CMaterialRenderer> makeSceneRenderer(IVideoDriver* driver, const c8* name, bool blend) {
    // Shared by all callers and never reset, so each shader gets a fresh name: the first fixture's
    // two renderers use SceneShader1 and SceneShader2, the next one's in the same process 3 and 4.
    static int serial = 0;
    const std::string shaderName = std::string("SceneShader") + std::to_string(++serial);
    boost::intrusive_ptr<IShader> shader =
        batchtest::makeBatchShader(driver, shaderName.c_str(), {EVA_POSITION, EVA_COLOR0},
                                   {{"Tint", ESPT_CONSTANT, ESPVT_FLOAT4}});
    SRenderState state;
    state.setBlendEnable(blend);
    // The single state in the list is what makes the renderer one-pass.
    return batchtest::makeRenderer(driver, name, shader, {state});
}

// A scene manager over the driver (no file system), released before the driver.
struct SceneFixture : public ::testing::Test {
    // The driver comes first because the manager and both renderers are built from its raw
    // pointer.
    void SetUp() override {
        initCleanupCallbacks();
        Driver = adopt(new CSceneRecordingDriver(DynamicLights));
        Smgr = adopt(new CSceneManager(Driver.get(), nullptr));
        Solid = makeSceneRenderer(Driver.get(), "SolidRenderer", false);
        Blend = makeSceneRenderer(Driver.get(), "BlendRenderer", true);
    }
    void TearDown() override {
        Smgr = nullptr;
        Solid = nullptr;
        Blend = nullptr;
        Driver = nullptr;
    }

    // A null parent means the scene root. The creation reference is dropped once the parent has
    // the child, so the tree owns the node and the returned pointer is good only while the node
    // stays in it.
    RenderNode* addNode(const std::string& name, ISceneNode* parent = nullptr,
                        const core::vector3df& position = core::vector3df(0.f, 0.f, 0.f)) {
        RenderNode* n = new RenderNode(name, &Driver->Log, position);
        (parent ? parent : Smgr->Root)->addChild(n);
        n->drop();
        return n;
    }
    // Uses the renderer made in SetUp, so it can't be called from a fixture's constructor.
    boost::intrusive_ptr<CMaterial> solidMaterial(const c8* name = "solid") { return CMaterial::allocate(Solid, name); }
    boost::intrusive_ptr<CMaterial> blendMaterial(const c8* name = "blend") { return CMaterial::allocate(Blend, name); }

    // Read once, in SetUp; a derived fixture that wants another count must set it before then, for
    // example in its constructor.
    u32 DynamicLights = 4;
    // Constructed with the fixture, so it exists before SetUp creates the driver and until after
    // TearDown releases it.
    qxtest::RecordingLogger Logger;
    boost::intrusive_ptr<CSceneRecordingDriver> Driver;
    boost::intrusive_ptr<CSceneManager> Smgr;
    boost::intrusive_ptr<CMaterialRenderer> Solid;
    boost::intrusive_ptr<CMaterialRenderer> Blend;
};

} // namespace rendertest
