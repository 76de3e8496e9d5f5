/*
 * Checks CSceneManager over a null driver: what it holds references to, how it tracks tree
 * changes, culls, defers deletion, searches, creates and copies nodes, and loads meshes. Fixture
 * supplies a manager with a driver and file system, and the tests read the manager's fields
 * directly as well as its methods. Small classes replace the cursor, GUI, mesh cache, mesh loaders
 * and node factories and record what is asked of them. Many checks count references, so each
 * helper that creates a node drops its own reference once the tree holds the node.
 */
#include "SceneNodeTestSupport.h"

#include "CAttributes.h"
#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "gui/ICursorControl.h"
#include "gui/CGUIEnvironment.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManager.h"
#include "scene/IMeshCache.h"
#include "scene/IMeshLoader.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneNodeFactory.h"
#include "support/TestSupport.h"
#include "video/CNullDriver.h"

#include <map>

#include <boost/intrusive_ptr.hpp>

// Everything below stays inside this file when unity builds join test files.
namespace scene_manager_test {

using namespace scenetest;

namespace {

using qxtest::adopt;

// Ignores setPosition and stays in the middle. The tests use it to see who holds a reference to
// the cursor.
class TestCursor : public gui::ICursorControl {
public:
    core::vector2df getRelativePosition() override { return core::vector2df(0.5f, 0.5f); }
    void setPosition(f32, f32) override {}
};

// Built without any services, so that the manager has a GUI environment to hold a reference to.
class TestGUI : public gui::CGUIEnvironment {
public:
    TestGUI() : gui::CGUIEnvironment(nullptr, nullptr, nullptr) {}
};

// A null driver that keeps the stencil clear value.
class StencilDriver : public video::CNullDriver {
public:
    StencilDriver() : video::CNullDriver(nullptr, core::dimension2di(640, 480)) {}
    u8 getClearStencil() const override { return Stencil; }
    void setClearStencil(u8 value) override { Stencil = value; }
    u8 Stencil = 0;
};

// An animated mesh without buffers. Origin holds the extension of the loader that made it, so a
// test can tell which loader answered.
class TestMesh : public IAnimatedMesh {
public:
    explicit TestMesh(std::string origin) : Origin(std::move(origin)) {}
    // An empty mesh of one frame.
    boost::intrusive_ptr<IMesh> clone() override { return nullptr; }
    u32 getMeshBufferCount() const override { return 0; }
    boost::intrusive_ptr<IMeshBuffer> getMeshBuffer(u32) const override { return nullptr; }
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32) const override { return nullptr; }
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> getMaterialVertexAttributeMap(u32) const override {
        return nullptr;
    }
    void setMaterial(u32, const boost::intrusive_ptr<video::CMaterial>&,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>&) override {}
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3df& box) override { Box = box; }
    u32 getFrameCount() const override { return 1; }
    // Converting this to an intrusive pointer adds a reference, so the caller shares the mesh and
    // does not take it over.
    boost::intrusive_ptr<IMesh> getMesh(s32, s32, s32, s32) override { return this; }
    s32 getMeshType() const override { return 0; }
    std::string Origin;
    core::aabbox3df Box;
};

class TestMeshCache : public IMeshCache {
public:
    // Gives back the one reference addMesh took for each entry.
    ~TestMeshCache() override {
        for (auto& entry : Meshes) entry.second->drop();
    }
    // Stores the mesh under its name in lower case, so "Car.OBJ" is found as "car.obj". Added
    // keeps the spelling of the caller, which lets a test see the name the manager passed in.
    void addMesh(const c8* fileName, IAnimatedMesh* mesh) override {
        std::string name(fileName);
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        mesh->grab();
        Added.push_back(fileName);
        // A multimap takes a second mesh of the same name too, so each grab above has an entry
        // whose drop matches it in the destructor.
        Meshes.emplace(name, mesh);
    }
    // Returns a borrowed pointer, or null for an unknown name; a caller who keeps the mesh must
    // take a reference.
    IAnimatedMesh* findMesh(const c8* fileName) override {
        std::string name(fileName);
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        auto it = Meshes.find(name);
        return it == Meshes.end() ? nullptr : it->second;
    }
    std::multimap<std::string, IAnimatedMesh*> Meshes;
    std::vector<std::string> Added;
};

// Takes names that contain its extension; reads the first byte of the file and yields a mesh
// when asked to.
class TestLoader : public IMeshLoader {
public:
    TestLoader(std::string extension, bool yields, std::vector<std::string>* log)
        : Extension(std::move(extension)), Yields(yields), Log(log) {}
    // Each question is logged, also the refused ones, which makes the order of the loaders
    // visible. The extension may stand anywhere in the name and its case counts, so ".obj" takes a
    // name in lower case only.
    bool isLoadableFileExtension(const c8* fileName) const override {
        Log->push_back("ask:" + Extension + ":" + fileName);
        return std::string(fileName).find(Extension) != std::string::npos;
    }
    boost::intrusive_ptr<IAnimatedMesh> createMesh(io::IReadFile* file) override {
        char first = 0;
        // Moves the read position on by one byte. The next loader gets the same first byte only if
        // the manager rewinds the file between them.
        file->read(&first, 1);
        Log->push_back("load:" + Extension + ":" + std::string(1, first));
        // Lets a loader accept the name and read the file, then fail, as a damaged file would make
        // it do.
        if (!Yields) return nullptr;
        return adopt<IAnimatedMesh>(new TestMesh(Extension));
    }
    std::string Extension;
    bool Yields;
    // Borrowed from the test and written on each call.
    std::vector<std::string>* Log;
};

// Knows one type name and makes test nodes of it under the parent.
class TestFactory : public ISceneNodeFactory {
public:
    TestFactory(std::string name, s32 id) : Name(std::move(name)), Id(id) {}
    // Without a parent the caller gets the node with the reference from new. With a parent that
    // reference is dropped after addChild, so the tree is the owner and the returned pointer is
    // borrowed.
    ISceneNode* createSceneNode(u32 type, ISceneNode* parent) override {
        if (type != ESNT_MESH) return nullptr;
        TestNode* node = new TestNode(Id);
        node->Type = ESNT_MESH;
        if (!parent) return node;
        parent->addChild(node);
        node->drop();
        return node;
    }
    ISceneNode* createSceneNode(const c8* typeName, ISceneNode* parent) override {
        // Counts questions by name, including those answered with null, so a test can tell whether
        // the search reached this factory.
        ++Asked;
        return Name == typeName ? createSceneNode(static_cast<u32>(ESNT_MESH), parent) : nullptr;
    }
    u32 getCreatableTypeCount() const override { return 1; }
    u32 getCreatableType(u32 index) const override { return index == 0 ? ESNT_MESH : ESNT_UNKNOWN; }
    const c8* getCreatableTypeNameByIndex(u32 index) const override { return index == 0 ? Name.c_str() : nullptr; }
    const c8* getCreatableTypeName(u32 type) const override { return type == ESNT_MESH ? Name.c_str() : nullptr; }
    std::string Name;
    // Given to each node as its id, which shows afterwards which factory made it.
    s32 Id;
    int Asked = 0;
};

struct Fixture {
    boost::intrusive_ptr<video::CNullDriver> driver = adopt(video::createNullDriver(nullptr, core::dimension2di(640, 480)));
    boost::intrusive_ptr<io::IFileSystem> fs;
    boost::intrusive_ptr<CSceneManager> smgr;

    Fixture() {
        io::IFileSystem* raw = nullptr;
        CEngineObjectFactory::getActive()->createFileSystem(raw);
        fs = adopt(raw);
        // No cursor, mesh cache or GUI is passed here; a test that needs one builds its own
        // manager.
        smgr = adopt(new CSceneManager(driver.get(), fs.get()));
    }

    // The node starts with one reference, addChild makes it two and the drop leaves the parent's.
    // The returned pointer is therefore good only while the node stays in the tree. The optional
    // counter goes up when the node is destroyed, so it must outlive the fixture.
    TestNode* add(ISceneNode* parent, const char* name, s32 id = -1, int* destroyed = nullptr) {
        TestNode* n = new TestNode(id, {}, identityRotation(), {1, 1, 1}, destroyed);
        n->setName(name);
        (parent ? parent : smgr->Root)->addChild(n);
        n->drop();
        return n;
    }

    // The camera ends up with two references, one from the root and one from being active. The
    // frustum is set directly, so culling tests do not depend on a view or projection being
    // computed.
    TestCamera* addCamera(const SViewFrustum& frustum) {
        TestCamera* camera = new TestCamera();
        camera->Frustum = frustum;
        smgr->Root->addChild(camera);
        camera->drop();
        smgr->setActiveCamera(camera);
        return camera;
    }
};

// ---- construction ----

TEST(SceneManager, ConstructionBuildsTheRootAndTakesReferences) {
    // Each service is made here by hand, so that its count starts at 1 and each further reference
    // comes from the manager or from an object it creates.
    auto driver = adopt(new StencilDriver());
    io::IFileSystem* fs = nullptr;
    CEngineObjectFactory::getActive()->createFileSystem(fs);
    auto cursor = adopt(new TestCursor());
    auto gui = adopt(new TestGUI());
    auto cache = adopt(new TestMeshCache());
    {
        // The inner block ends the manager's life early; the counts checked after it must be back
        // at 1.
        auto smgr = adopt(new CSceneManager(driver.get(), fs, cursor.get(), cache.get(), gui.get()));
        EXPECT_EQ(smgr->getReferenceCount(), 1);
        for (IReferenceCounted* held :
             {static_cast<IReferenceCounted*>(gui.get()), static_cast<IReferenceCounted*>(cache.get())})
            EXPECT_EQ(held->getReferenceCount(), 2);
        EXPECT_EQ(cursor->getReferenceCount(), 3) << "held by the manager and by its animator factory";
        EXPECT_EQ(driver->getReferenceCount(), 3) << "held by the manager and by its collision manager";
        ASSERT_NE(smgr->getSceneCollisionManager(), nullptr);
        // The collision manager holds the driver, which explains the third driver reference, while
        // it is itself held by the scene manager alone.
        EXPECT_EQ(smgr->getSceneCollisionManager()->getReferenceCount(), 1);
        EXPECT_EQ(fs->getReferenceCount(), 4) << "held by the manager, its \".bdae\" mesh loader and its node factory";
        EXPECT_EQ(smgr->NodeFactories.size(), 1u);
        EXPECT_EQ(smgr->AnimatorFactories.size(), 1u);
        ASSERT_EQ(smgr->MeshLoaders.size(), 1u);
        EXPECT_TRUE(smgr->MeshLoaders[0]->isLoadableFileExtension("cars/car01.bdae"));
        // The constructor writes this value into the driver, which is why the test needs a driver
        // that remembers it.
        EXPECT_EQ(driver->getClearStencil(), 127);

        ISceneNode* root = smgr->Root;
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(smgr->getRootSceneNode(), root);
        EXPECT_EQ(root->getType(), ESNT_SCENE_MANAGER);
        EXPECT_EQ(root->getID(), -1);
        EXPECT_EQ(root->getSceneManager(), smgr.get());
        EXPECT_EQ(root->getParent(), nullptr);
        // One reference although both Root and RootList point to the node, so the list entry does
        // not own it.
        EXPECT_EQ(root->getReferenceCount(), 1);
        EXPECT_EQ(root->getAutomaticCulling(), EAC_OFF);
        EXPECT_EQ(smgr->RootList.size(), 1u);
        EXPECT_EQ(smgr->RootList.front(), root);

        EXPECT_EQ(smgr->CurrentDriver, driver.get());
        EXPECT_EQ(smgr->Driver, driver.get());
        EXPECT_EQ(smgr->FileSystem, fs);
        EXPECT_EQ(smgr->CursorControl, cursor.get());
        EXPECT_EQ(smgr->GUIEnvironment, gui.get());
        EXPECT_EQ(smgr->MeshCache, cache.get());
        EXPECT_EQ(smgr->ActiveCamera, nullptr);
        EXPECT_EQ(smgr->CurrentRenderPass, 9);
        EXPECT_TRUE(smgr->CullingEnabled);
        EXPECT_TRUE(smgr->TreeChanged);
        EXPECT_TRUE(smgr->RefreshRequested);
        EXPECT_EQ(smgr->CallCount + smgr->CulledCount + smgr->TraversedCount, 0u);
        EXPECT_FALSE(smgr->IsBaking);
        EXPECT_EQ(smgr->SceneElementName, L"velm_scene");
        EXPECT_EQ(smgr->NodeElementName, L"node");
        EXPECT_EQ(smgr->TypeAttributeName, L"type");
        for (const video::SColor& c : smgr->ShadowColors) EXPECT_EQ(c.toRGBA(), 0x96000000u);
        EXPECT_EQ(smgr->AmbientLight, video::SColorf(0.f, 0.f, 0.f, 0.f));
        EXPECT_EQ(smgr->Parameters.getAttributeCount(), 0);
        EXPECT_EQ(smgr->CameraPosition, core::vector3df(0.f, 0.f, 0.f));
    }
    for (IReferenceCounted* held : {static_cast<IReferenceCounted*>(driver.get()), static_cast<IReferenceCounted*>(fs),
                                    static_cast<IReferenceCounted*>(cursor.get()), static_cast<IReferenceCounted*>(gui.get()),
                                    static_cast<IReferenceCounted*>(cache.get())})
        EXPECT_EQ(held->getReferenceCount(), 1) << "released by the destructor";
    // fs is a raw pointer from the factory and not wrapped by adopt, so the test releases its own
    // reference here.
    fs->drop();
}

TEST(SceneManager, EngineObjectFactoryBuildsAPlainManager) {
    Fixture f;
    ISceneManager* made = CEngineObjectFactory::getActive()->createSceneManager(f.driver.get(), f.fs.get(), nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    // The cast gives null if the factory builds another class, and the check below reports that.
    // adopt takes over the factory's reference, which is why the count stays 1.
    auto smgr = adopt(dynamic_cast<CSceneManager*>(made));
    ASSERT_NE(smgr, nullptr);
    EXPECT_EQ(smgr->getReferenceCount(), 1);
    EXPECT_EQ(smgr->Driver, f.driver.get());
    EXPECT_NE(smgr->MeshCache, nullptr) << "given none, the manager makes its own cache";
    EXPECT_EQ(smgr->CursorControl, nullptr);
}

TEST(SceneManager, NodesOutlivingTheManagerForgetIt) {
    auto node = adopt(new TestNode());
    auto detached = adopt(new TestNode());
    {
        Fixture f;
        f.smgr->Root->addChild(node.get());
        f.smgr->Root->addChild(detached.get());
        // Taken out of the tree but still tied to the manager. The manager's destructor must
        // therefore reach nodes beyond its tree, or this one would be left with a dangling
        // pointer.
        detached->remove();
        EXPECT_EQ(node->getSceneManager(), f.smgr.get());
        EXPECT_EQ(detached->getSceneManager(), f.smgr.get());
    }
    // Both nodes are still held by the test, so they live on, and their manager pointer must have
    // become null.
    EXPECT_EQ(detached->getSceneManager(), nullptr);
    detached.reset(); // its destructor must not reach the dead manager
    EXPECT_EQ(node->getSceneManager(), nullptr);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getReferenceCount(), 1);
    auto other = adopt(new TestNode());
    node->addChild(other.get()); // would mark a dead manager's tree otherwise
    node->removeAll();
}

TEST(SceneManager, TreeChangesRaiseBothFlags) {
    Fixture f;
    // Clears both flags before each step, so that what is seen afterwards comes from that step
    // alone.
    auto clearFlags = [&] { f.smgr->TreeChanged = f.smgr->RefreshRequested = false; };
    clearFlags();
    TestNode* a = f.add(nullptr, "a");
    EXPECT_TRUE(f.smgr->TreeChanged && f.smgr->RefreshRequested) << "addChild";
    EXPECT_EQ(a->getSceneManager(), f.smgr.get());

    TestNode* b = f.add(a, "b");
    clearFlags();
    // Keeps "b" alive through removeChild. Without it the node would be destroyed there, and its
    // destructor would raise the flags that the next check expects to be down.
    b->grab();
    a->removeChild(b);
    EXPECT_FALSE(f.smgr->TreeChanged || f.smgr->RefreshRequested) << "removeChild leaves them";
    EXPECT_EQ(b->getSceneManager(), f.smgr.get()) << "a detached node keeps its manager";
    // The last reference. The node is no longer in the tree, but it still knows its manager and
    // marks it while being destroyed.
    b->drop();
    EXPECT_TRUE(f.smgr->TreeChanged && f.smgr->RefreshRequested) << "the destructor of a node with a manager";

    clearFlags();
    f.smgr->Root->removeAll();
    EXPECT_TRUE(f.smgr->TreeChanged && f.smgr->RefreshRequested) << "removeAll";

    clearFlags();
    // Asks for a refresh without claiming that the tree has changed, so the two flags can differ.
    f.smgr->requestRefresh();
    EXPECT_FALSE(f.smgr->TreeChanged);
    EXPECT_TRUE(f.smgr->RefreshRequested);
}

TEST(SceneManager, ManagerReachesAWholeAttachedSubtree) {
    std::vector<std::string> events;
    Fixture f;
    // The two nodes are joined before either has a manager. Attaching "top" must then carry the
    // manager down to "leaf" as well.
    auto top = adopt(new TestNode());
    top->setName("top");
    TestNode* leaf = new TestNode();
    leaf->setName("leaf");
    top->addChild(leaf);
    leaf->drop();
    // Set after the nodes are joined, so the list holds nothing but what the attachment to the
    // root causes.
    top->Events = leaf->Events = &events;

    f.smgr->Root->addChild(top.get());
    EXPECT_EQ(leaf->getSceneManager(), f.smgr.get());
    EXPECT_EQ(events, (std::vector<std::string>{"manager:leaf", "manager:top"})) << "hooks after the subtree";
}

TEST(SceneManager, RootCannotBeAdoptedByAnotherNode) {
    Fixture f;
    auto stranger = adopt(new TestNode());
    // The call is refused without a trace: the stranger gains no child, and the root keeps its
    // place, its null parent and its single reference.
    stranger->addChild(f.smgr->Root);
    EXPECT_EQ(stranger->getChildren().size(), 0u);
    EXPECT_EQ(f.smgr->Root->getParent(), nullptr);
    EXPECT_EQ(f.smgr->RootList.front(), f.smgr->Root);
    EXPECT_EQ(f.smgr->Root->getReferenceCount(), 1);
}

// ---- culling ----

struct CullCase {
    // Serves as the trace text and as the name of the node.
    const char* what;
    core::aabbox3df box;
    // Compares the box with the frustum's own bounding box. With 90 degrees and a far distance of
    // 100 that box reaches 100 to each side, so a box at x 20 to 21 and z 10 to 11 is kept
    // although it lies outside the frustum.
    bool culledBox;         // mode 1
    // Tests the frustum's planes, so that same box is culled: at z 11 the side plane has reached x
    // 11 and no further. A box that touches a plane, such as the one with a corner at x 5 and z 5,
    // counts as in view.
    bool culledFrustumBox;  // mode 2
    // Tests fewer planes than mode 2. The rows behind the near plane and past the top plane are
    // kept here, while the one past the left plane is culled.
    bool culledThreePlanes; // mode 8
};

// The camera at the origin looking along +Z, 90 degrees, near 1, far 100.
const CullCase kCullCases[] = {
    {"inside", {-1, -1, 10, 1, 1, 12}, false, false, false},
    {"outside the frustum's box", {-1, -1, 150, 1, 1, 160}, true, true, true},
    {"in the box, behind the near plane", {-0.1f, -0.1f, 0.1f, 0.1f, 0.1f, 0.5f}, false, true, false},
    {"in the box, past the left plane", {20, 0, 10, 21, 1, 11}, false, true, true},
    {"in the box, past the top plane", {0, 20, 10, 1, 21, 11}, false, true, false},
    {"straddling the left plane", {5, 0, 4, 6, 1, 10}, false, false, false},
    {"touching the left plane", {5, 0, 2, 6, 1, 5}, false, false, false},
    {"behind the camera", {-1, -1, -10, 1, 1, -5}, true, true, true},
};

TEST(SceneManager, CullingTestFollowsEachNodesMode) {
    Fixture f;
    f.addCamera(makeFrustum({0.f, 0.f, 0.f}, {0.f, 0.f, 10.f}));
    for (const CullCase& c : kCullCases) {
        SCOPED_TRACE(c.what);
        // The node's box is given in object space and moved into place by its transform.
        const core::vector3df centre = c.box.getCenter();
        // The box is stored around the origin and the position puts it back. "inside" runs from z
        // 10 to 12, so its centre is 11 and the stored box goes from -1 to 1.
        TestNode* node = f.add(nullptr, c.what);
        node->Box = core::aabbox3df(c.box.MinEdge - centre, c.box.MaxEdge - centre);
        node->setPosition(centre);
        // The culling test works on the absolute transform, which setPosition alone does not bring
        // up to date.
        node->updateAbsolutePosition(false);
        struct Mode {
            s32 mode;
            bool culled;
            // Whether CallCount goes up. EAC_OFF is answered before counting, while the modes that
            // never cull, and the undefined 5, are still counted.
            bool counted;
        };
        const Mode modes[] = {{EAC_OFF, false, false},
                              {EAC_BOX, c.culledBox, true},
                              {EAC_FRUSTUM_BOX, c.culledFrustumBox, true},
                              {EAC_FRUSTUM_SPHERE, false, true},
                              {EAC_FRUSTUM_BOX_3, false, true},
                              {EAC_BOX_THREE_PLANES, c.culledThreePlanes, true},
                              {EAC_UNNAMED, false, true},
                              {5, false, true}};
        for (const Mode& m : modes) {
            node->setAutomaticCulling(m.mode);
            // Reset for each mode, so the counts below are 0 or 1.
            f.smgr->CallCount = f.smgr->CulledCount = 0;
            EXPECT_EQ(f.smgr->isCulled(node), m.culled) << "mode " << m.mode;
            EXPECT_EQ(f.smgr->CallCount, m.counted ? 1u : 0u) << "mode " << m.mode;
            EXPECT_EQ(f.smgr->CulledCount, m.culled ? 1u : 0u) << "mode " << m.mode;
            // Takes the box in world space and must agree with the node test. It raises the same
            // counters, so it comes after they have been checked.
            EXPECT_EQ(f.smgr->isBoxCulled(c.box, m.mode), m.culled) << "mode " << m.mode;
        }
    }
}

TEST(SceneManager, NothingIsCulledWithoutCameraOrWithCullingOff) {
    Fixture f;
    TestNode* node = f.add(nullptr, "far away");
    // Far behind the camera added below, so the node is kept for no other reason than the missing
    // camera or the switch.
    node->setPosition(core::vector3df(0.f, 0.f, -1000.f));
    node->updateAbsolutePosition(false);
    node->setAutomaticCulling(EAC_BOX);

    EXPECT_FALSE(f.smgr->isCulled(node)) << "no camera";
    EXPECT_FALSE(f.smgr->isBoxCulled(node->getTransformedBoundingBox(), EAC_BOX));
    // Without a camera neither test runs far enough to be counted.
    EXPECT_EQ(f.smgr->CallCount, 0u);

    f.addCamera(makeFrustum({0.f, 0.f, 0.f}, {0.f, 0.f, 10.f}));
    f.smgr->CullingEnabled = false;
    EXPECT_FALSE(f.smgr->isCulled(node)) << "culling off";
    EXPECT_EQ(f.smgr->CallCount, 0u);
    EXPECT_TRUE(f.smgr->isBoxCulled(node->getTransformedBoundingBox(), EAC_BOX)) << "the box test ignores the switch";
    EXPECT_EQ(f.smgr->CallCount, 1u);
    EXPECT_EQ(f.smgr->CulledCount, 1u);

    f.smgr->CullingEnabled = true;
    EXPECT_TRUE(f.smgr->isCulled(node));
    EXPECT_FALSE(f.smgr->isCulled(nullptr));
    // One call from the box test and one from isCulled with culling on. The null node and the
    // calls with culling off or without a camera add nothing.
    EXPECT_EQ(f.smgr->CallCount, 2u);
    EXPECT_EQ(f.smgr->CulledCount, 2u);
}

TEST(SceneManager, CullingUsesTheNodesCurrentWorldBox) {
    Fixture f;
    f.addCamera(makeFrustum({0.f, 0.f, 0.f}, {0.f, 0.f, 10.f}));
    TestNode* parent = f.add(nullptr, "parent");
    TestNode* child = f.add(parent, "child");
    child->setAutomaticCulling(EAC_FRUSTUM_BOX);
    child->setPosition(core::vector3df(0.f, 0.f, 50.f));
    // The walk also rebuilds the absolute positions from the root down. The child is now at z 50,
    // in view.
    f.smgr->Root->onAnimate(0);
    EXPECT_FALSE(f.smgr->isCulled(child));

    // Only the parent moves. The child's own z of 50 now adds up to -450, behind the camera, and
    // the test must see that without the child being touched.
    parent->setPosition(core::vector3df(0.f, 0.f, -500.f));
    f.smgr->Root->onAnimate(16);
    EXPECT_TRUE(f.smgr->isCulled(child)) << "moved out of view with its parent";
}

// ---- deferred deletion ----

TEST(SceneManager, NodesQueuedDuringAnimationAreRemovedAfterTheWalk) {
    // The log and the counter stand before the fixture because animators and nodes may still write
    // to them while the fixture is being destroyed.
    std::vector<std::string> log;
    int destroyed = 0;
    Fixture f;
    TestNode* doomed = f.add(nullptr, "doomed", -1, &destroyed);
    TestNode* doomedChild = f.add(doomed, "doomedChild", -1, &destroyed);
    TestNode* sibling = f.add(nullptr, "sibling", -1, &destroyed);
    TestAnimator* killer = new TestAnimator(&log, "killer");
    // A plain pointer for the lambda below. A counted one would form a ring from manager to node
    // to animator and back, and none of them would be destroyed.
    CSceneManager* smgr = f.smgr.get();
    // Queues the node from inside the walk over its siblings. Removing it at once would change the
    // child list that the walk is going through.
    killer->Action = [smgr](ISceneNode* node, u32) { smgr->addToDeletionQueue(node); };
    doomed->addAnimator(killer);
    killer->drop();
    TestAnimator* watcher = new TestAnimator(&log, "watcher");
    sibling->addAnimator(watcher);
    doomedChild->addAnimator(watcher);
    watcher->drop();
    // Drops whatever attaching the animators has recorded.
    log.clear();

    f.smgr->Root->onAnimate(100);
    EXPECT_EQ(destroyed, 0) << "nothing is removed during the walk";
    EXPECT_EQ(doomed->getParent(), f.smgr->Root);
    // The child of the queued node is still animated in this walk, as queueing leaves the tree
    // alone.
    EXPECT_EQ(log, (std::vector<std::string>{"animate:killer:doomed:100", "animate:watcher:doomedChild:100",
                                             "animate:watcher:sibling:100"}));
    EXPECT_EQ(f.smgr->DeletionList.size(), 1u);

    log.clear();
    // Now the node leaves the tree. The list held one reference and the tree another, so clearing
    // the entry destroys the node together with its child.
    f.smgr->clearDeletionList();
    EXPECT_EQ(destroyed, 2) << "the node and its subtree";
    EXPECT_TRUE(f.smgr->DeletionList.empty());
    EXPECT_EQ(f.smgr->Root->getChildren().size(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"detach:killer:doomed", "detach:watcher:doomedChild"}));

    f.smgr->Root->onAnimate(200);
    EXPECT_EQ(log.back(), "animate:watcher:sibling:200");
}

TEST(SceneManager, DeletionQueueHoldsOneReferencePerEntry) {
    int destroyed = 0;
    Fixture f;
    TestNode* twice = f.add(nullptr, "twice", -1, &destroyed);
    f.smgr->addToDeletionQueue(twice);
    f.smgr->addToDeletionQueue(twice);
    f.smgr->addToDeletionQueue(nullptr);
    EXPECT_EQ(f.smgr->DeletionList.size(), 2u);
    // One reference from the tree and one for each of the two entries. The null was not queued.
    EXPECT_EQ(twice->getReferenceCount(), 3);

    auto detached = adopt(new TestNode(-1, {}, identityRotation(), {1, 1, 1}, &destroyed));
    f.smgr->addToDeletionQueue(detached.get());
    // The second entry for "twice" finds the node already out of the tree and just gives its
    // reference back. That reference is also what keeps the node alive between the two entries.
    f.smgr->clearDeletionList();
    EXPECT_EQ(destroyed, 1) << "removed once, dropped twice";
    EXPECT_EQ(detached->getReferenceCount(), 1) << "a node outside the tree is only released";
    EXPECT_TRUE(f.smgr->Root->getChildren().empty());
}

TEST(SceneManager, NodesQueuedWhileTheQueueIsClearedWaitForTheNextClear) {
    int destroyed = 0;
    Fixture f;
    TestNode* first = f.add(nullptr, "first", -1, &destroyed);
    TestNode* second = f.add(nullptr, "second", -1, &destroyed);
    // The first node's animator asks for the second node's removal when it is detached.
    class QueueOnDetach : public TestAnimator {
    public:
        QueueOnDetach(CSceneManager* smgr, ISceneNode* next) : Smgr(smgr), Next(next) {}
        // Runs while the queue is being cleared and adds to it. An implementation that walks the
        // live list would have its iteration disturbed or would remove the second node too early.
        void onDetach(ISceneNode*) override { Smgr->addToDeletionQueue(Next); }
        CSceneManager* Smgr;
        ISceneNode* Next;
    };
    QueueOnDetach* a = new QueueOnDetach(f.smgr.get(), second);
    first->addAnimator(a);
    a->drop();
    f.smgr->addToDeletionQueue(first);
    f.smgr->clearDeletionList();
    EXPECT_EQ(destroyed, 1);
    // The new entry is neither lost nor handled in the same pass; it takes the second call to
    // remove it.
    EXPECT_EQ(f.smgr->DeletionList.size(), 1u);
    f.smgr->clearDeletionList();
    EXPECT_EQ(destroyed, 2);
}

TEST(SceneManager, DestructionClearsTheDeletionQueue) {
    int destroyed = 0;
    auto held = adopt(new TestNode(-1, {}, identityRotation(), {1, 1, 1}, &destroyed));
    {
        Fixture f;
        f.smgr->Root->addChild(held.get());
        f.smgr->addToDeletionQueue(held.get());
        // Held by the test, by the tree and by the queue. The destructor must release the last
        // two, as nobody calls clearDeletionList here.
        EXPECT_EQ(held->getReferenceCount(), 3);
    }
    EXPECT_EQ(held->getReferenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

// ---- searches ----

TEST(SceneManager, SearchesStartAtTheRootOrTheGivenNode) {
    Fixture f;
    // The two wheels share the id 2, and their names differ in case only, so the node where the
    // search starts decides which one is found.
    TestNode* a = f.add(nullptr, "Alpha", 1);
    TestNode* a1 = f.add(a, "Wheel", 2);
    TestNode* b = f.add(nullptr, "Beta", 3);
    TestNode* b1 = f.add(b, "wheel", 2);
    a1->Type = ESNT_LIGHT;
    b->Type = ESNT_LIGHT;
    b1->UID = "car-1";

    EXPECT_EQ(f.smgr->getSceneNodeFromId(2), a1);
    EXPECT_EQ(f.smgr->getSceneNodeFromId(2, b), b1);
    // The start node is tested as well as its children, and the root has the id -1. The same holds
    // for the type searches that return the root below.
    EXPECT_EQ(f.smgr->getSceneNodeFromId(-1), f.smgr->Root);
    EXPECT_EQ(f.smgr->getSceneNodeFromId(99), nullptr);
    EXPECT_EQ(f.smgr->getSceneNodeFromName("WHEEL"), a1);
    EXPECT_EQ(f.smgr->getSceneNodeFromName("WHEEL", b), b1);
    EXPECT_EQ(f.smgr->getSceneNodeFromName("gamma"), nullptr);
    EXPECT_EQ(f.smgr->getSceneNodeFromName(nullptr), nullptr);
    // The search goes depth first: "Wheel" below "Alpha" is met before "Beta", although "Beta" is
    // nearer to the root.
    EXPECT_EQ(f.smgr->getSceneNodeFromType(ESNT_LIGHT), a1);
    EXPECT_EQ(f.smgr->getSceneNodeFromType(ESNT_ANY), f.smgr->Root);
    EXPECT_EQ(f.smgr->getSceneNodeFromType(ESNT_SCENE_MANAGER), f.smgr->Root);
    EXPECT_EQ(f.smgr->getSceneNodeFromType(ESNT_CAMERA), nullptr);
    EXPECT_EQ(f.smgr->getSceneNodeFromUID("CAR-1"), b1);
    // The node with this UID is under "Beta", outside the subtree that is searched.
    EXPECT_EQ(f.smgr->getSceneNodeFromUID("car-1", a), nullptr);

    core::array<ISceneNode*> lights;
    f.smgr->getSceneNodesFromType(ESNT_LIGHT, lights);
    EXPECT_EQ(lights, (core::array<ISceneNode*>{a1, b}));
    core::array<ISceneNode*> all;
    // ESNT_ANY matches each node, so the list shows the order of the walk, with the start node in
    // front.
    f.smgr->getSceneNodesFromType(ESNT_ANY, all, a);
    EXPECT_EQ(all, (core::array<ISceneNode*>{a, a1}));
}

TEST(SceneManager, SearchesRecurseThroughTheOverridableOperation) {
    // A manager that does not look inside nodes named "sealed".
    class SealedManager : public CSceneManager {
    public:
        using CSceneManager::CSceneManager;
        // The base class must call this virtual method again for each child. If it recursed
        // through a helper of its own, the sealed node would be entered and id 7 found.
        ISceneNode* getSceneNodeFromId(s32 id, ISceneNode* start = nullptr) override {
            if (start && std::string(start->getName()) == "sealed") return nullptr;
            return CSceneManager::getSceneNodeFromId(id, start);
        }
    };
    Fixture f;
    auto smgr = adopt(new SealedManager(f.driver.get(), f.fs.get()));
    // Built by hand, because the fixture's add puts parentless nodes into its own manager and not
    // into this one.
    TestNode* sealed = new TestNode(1);
    sealed->setName("sealed");
    smgr->Root->addChild(sealed);
    sealed->drop();
    TestNode* inner = new TestNode(7);
    sealed->addChild(inner);
    inner->drop();
    EXPECT_EQ(smgr->getSceneNodeFromId(7), nullptr);
    // Starting at the inner node itself goes past the seal, which shows that the node can be found
    // at all.
    EXPECT_EQ(smgr->getSceneNodeFromId(7, inner), inner);
}

// ---- attributes ----

TEST(SceneManager, AttributesAreTheRootsNameIdAndAmbientLight) {
    Fixture f;
    f.smgr->Root->setName("track");
    f.smgr->Root->setID(42);
    f.smgr->AmbientLight = video::SColorf(0.25f, 0.5f, 0.75f, 1.f);
    auto out = adopt(new io::CAttributes());
    f.smgr->Root->serializeAttributes(out.get()); // the root's attributes are the manager's
    // Nothing else is written, not even the transform. Reading the block back has to put the rest
    // to its defaults.
    ASSERT_EQ(out->getAttributeCount(), 3);
    EXPECT_STREQ(out->getAttributeName(0), "Name");
    EXPECT_STREQ(out->getAttributeName(1), "Id");
    EXPECT_STREQ(out->getAttributeName(2), "AmbientLight");
    EXPECT_EQ(out->getString("Name"), "track");
    EXPECT_EQ(out->getInt("Id"), 42);
    EXPECT_EQ(out->getColorf("AmbientLight"), video::SColorf(0.25f, 0.5f, 0.75f, 1.f));

    Fixture g;
    ISceneNode* root = g.smgr->Root;
    // Each setting gets a value other than its default, so that the checks after reading prove a
    // reset and not just an untouched field.
    root->setPosition(core::vector3df(1.f, 2.f, 3.f));
    root->setRotation(core::quaternion(1.f, 0.f, 0.f, 0.f));
    root->setScale(core::vector3df(2.f, 2.f, 2.f));
    root->setVisible(false);
    root->setAutomaticCulling(EAC_BOX);
    root->setDebugObject(true);
    // Makes the absolute matrix differ from the identity now. Without this the identity check at
    // the end would pass even if the matrix were not rebuilt.
    root->updateAbsolutePosition(false);
    root->deserializeAttributes(out.get());
    EXPECT_STREQ(root->getName(), "track");
    EXPECT_EQ(root->getID(), 42);
    EXPECT_EQ(g.smgr->AmbientLight, video::SColorf(0.25f, 0.5f, 0.75f, 1.f));
    EXPECT_EQ(root->getPosition(), core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(root->getRotation(), identityRotation());
    EXPECT_EQ(root->getScale(), core::vector3df(1.f, 1.f, 1.f));
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->getAutomaticCulling(), EAC_OFF);
    EXPECT_FALSE(root->isDebugObject());
    EXPECT_TRUE(root->getAbsoluteTransformation().isIdentity()) << "matrices rebuilt";

    // A null attribute set must be accepted without a crash.
    f.smgr->serializeAttributes(nullptr);
    f.smgr->deserializeAttributes(nullptr);
}

// ---- camera and events ----

TEST(SceneManager, ActiveCameraIsHeldAndGetsTheEvents) {
    Fixture f;
    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    e.MouseInput.Event = EMIE_MOUSE_MOVED;
    EXPECT_FALSE(f.smgr->OnEvent(e)) << "no camera";

    auto first = adopt(new TestCamera());
    auto second = adopt(new TestCamera());
    f.smgr->setActiveCamera(first.get());
    EXPECT_EQ(first->getReferenceCount(), 2);
    // Setting the same camera again must leave the count at 2, not take a further reference.
    f.smgr->setActiveCamera(first.get());
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(f.smgr->getActiveCamera(), first.get());

    // Camera events reach its animators, and the result of the manager's OnEvent comes from them:
    // this one accepts all events, so the manager reports the event as handled.
    class Consumer : public TestAnimator {
    public:
        bool isEventReceiverEnabled() const override { return true; }
        bool OnEvent(const SEvent&) override { return true; }
    };
    Consumer* consumer = new Consumer();
    first->addAnimator(consumer);
    consumer->drop();
    EXPECT_TRUE(f.smgr->OnEvent(e));
    EXPECT_TRUE(f.smgr->postEventFromUser(e));
    // OnEvent and postEventFromUser each went to the camera once.
    EXPECT_EQ(first->Events, 2);

    f.smgr->setActiveCamera(second.get());
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(second->getReferenceCount(), 2);
    // The second camera has no animator that accepts the event. A true result would mean that it
    // still went to the first.
    EXPECT_FALSE(f.smgr->OnEvent(e));
    f.smgr->setActiveCamera(nullptr);
    EXPECT_EQ(second->getReferenceCount(), 1);
}

// ---- node creation, clearing, copies ----

TEST(SceneManager, AddSceneNodeAsksTheNewestFactoryFirst) {
    Fixture f;
    f.smgr->NodeFactories.clear(); // only the test factories below
    EXPECT_EQ(f.smgr->addSceneNode("mesh"), nullptr) << "no factory knows it";
    auto older = adopt(new TestFactory("mesh", 1));
    auto newer = adopt(new TestFactory("mesh", 2));
    auto other = adopt(new TestFactory("box", 3));
    // The search runs from the back. "other" is asked first and does not know "mesh", "newer"
    // answers, and "older" is not reached, as the counts below show.
    f.smgr->NodeFactories.push_back(older);
    f.smgr->NodeFactories.push_back(newer);
    f.smgr->NodeFactories.push_back(other);

    ISceneNode* node = f.smgr->addSceneNode("mesh");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getID(), 2);
    EXPECT_EQ(node->getParent(), f.smgr->Root);
    EXPECT_EQ(node->getReferenceCount(), 1) << "the parent's reference only";
    EXPECT_EQ(older->Asked, 0);
    EXPECT_EQ(other->Asked, 1);

    ISceneNode* under = f.smgr->addSceneNode("box", node);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->getParent(), node);
    EXPECT_EQ(f.smgr->addSceneNode("sphere"), nullptr);
}

TEST(SceneManager, ClearEmptiesTheTree) {
    int destroyed = 0;
    Fixture f;
    // The inner call returns "a", which becomes the parent of "b"; "c" goes straight under the
    // root.
    f.add(f.add(nullptr, "a", -1, &destroyed), "b", -1, &destroyed);
    f.add(nullptr, "c", -1, &destroyed);
    f.smgr->TreeChanged = false;
    f.smgr->clear();
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(f.smgr->Root->getChildren().empty());
    EXPECT_TRUE(f.smgr->TreeChanged);
    // Clearing takes the children and leaves the root itself in place, so the manager can be used
    // again.
    EXPECT_EQ(f.smgr->RootList.size(), 1u);
}

TEST(SceneManager, NewManagerSharesServicesAndCanCopyTheTree) {
    Fixture f;
    auto cache = adopt(new TestMeshCache());
    auto cursor = adopt(new TestCursor());
    auto source = adopt(new CSceneManager(f.driver.get(), f.fs.get(), cursor.get(), cache.get()));
    source->Root->setName("world");
    source->Root->setID(5);
    TestNode* a = new TestNode(1);
    a->setName("a");
    source->Root->addChild(a);
    a->drop();
    TestNode* a1 = new TestNode(2);
    a1->setName("a1");
    a->addChild(a1);
    a1->drop();
    TestNode* fixed = new TestNode(3);
    // Makes this node give no copy of itself, which the copied tree must cope with by leaving it
    // out.
    fixed->Clonable = false;
    source->Root->addChild(fixed);
    fixed->drop();

    {
        auto empty = adopt(source->createNewSceneManager(false));
        EXPECT_EQ(empty->getReferenceCount(), 1);
        EXPECT_EQ(empty->Driver, f.driver.get());
        EXPECT_EQ(empty->FileSystem, f.fs.get());
        EXPECT_EQ(empty->MeshCache, cache.get());
        EXPECT_EQ(empty->CursorControl, cursor.get());
        EXPECT_TRUE(empty->Root->getChildren().empty());
        // Held by the test, by the source and by the new manager: the cache is shared, not
        // rebuilt.
        EXPECT_EQ(cache->getReferenceCount(), 3);
    }

    // With true, the new manager's own root is replaced by a copy of the source root. The checks
    // below make sure that RootList follows and that the copied nodes point to the new manager at
    // both levels.
    auto copy = adopt(source->createNewSceneManager(true));
    ISceneNode* root = copy->Root;
    EXPECT_NE(root, source->Root);
    EXPECT_EQ(root->getType(), ESNT_SCENE_MANAGER);
    EXPECT_STREQ(root->getName(), "world");
    EXPECT_EQ(root->getID(), 5);
    EXPECT_EQ(root->getSceneManager(), copy.get());
    EXPECT_EQ(copy->RootList.size(), 1u);
    EXPECT_EQ(copy->RootList.front(), root);
    ASSERT_EQ(root->getChildren().size(), 1u) << "the node without copy is left out";
    ISceneNode* aCopy = root->getChildren().front();
    EXPECT_NE(aCopy, a);
    EXPECT_STREQ(aCopy->getName(), "a");
    EXPECT_EQ(aCopy->getSceneManager(), copy.get());
    ASSERT_EQ(aCopy->getChildren().size(), 1u);
    EXPECT_EQ(aCopy->getChildren().front()->getSceneManager(), copy.get());
    EXPECT_EQ(copy->getSceneNodeFromName("a1"), aCopy->getChildren().front());

    auto attributes = adopt(new io::CAttributes());
    // A root writes the attributes of the manager it belongs to, so the copy must have been tied
    // to the new one.
    root->serializeAttributes(attributes.get());
    EXPECT_EQ(attributes->getInt("Id"), 5) << "the copied root speaks for its new manager";
    EXPECT_EQ(a->getSceneManager(), source.get()) << "the source tree is untouched";
}

// ---- meshes ----

struct MeshFixture : Fixture {
    qxtest::TempDir dir;
    std::vector<std::string> log;
    boost::intrusive_ptr<TestMeshCache> cache = adopt(new TestMeshCache());

    MeshFixture() {
        // Mixed case on purpose, so the tests can see which steps use the name as given and which
        // use lower case.
        qxtest::writeFileBytes(dir.file("Car.OBJ"), "xyz");
        // Replaces the manager the base class made with one that uses the test cache. Its built-in
        // loader sits first in MeshLoaders, so loaders added by a test are newer and are asked
        // before it.
        smgr = adopt(new CSceneManager(driver.get(), fs.get(), nullptr, cache.get()));
    }
    void addLoader(const char* extension, bool yields) {
        smgr->MeshLoaders.push_back(adopt<IMeshLoader>(new TestLoader(extension, yields, &log)));
    }
};

TEST(SceneManager, GetMeshAsksTheNewestLoaderThatTakesTheName) {
    MeshFixture f;
    qxtest::RecordingLogger logger;
    f.addLoader(".obj", true);
    f.addLoader(".3ds", true);
    // The newest loader takes the name but yields nothing. The search must go on, past the ".3ds"
    // loader that refuses the name, to the oldest ".obj" loader.
    f.addLoader(".obj", false);
    const std::string path = f.dir.file("Car.OBJ");
    std::string lower = path;
    // The whole path is put in lower case, folders included, since the loaders are asked with it
    // in that form.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

    boost::intrusive_ptr<IAnimatedMesh> mesh = f.smgr->getMesh(path.c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(static_cast<TestMesh*>(mesh.get())->Origin, ".obj");
    EXPECT_EQ(f.log, (std::vector<std::string>{"ask:.obj:" + lower, "load:.obj:x", "ask:.3ds:" + lower,
                                               "ask:.obj:" + lower, "load:.obj:x"}))
        << "a loader that yields nothing does not end the search; the file is rewound for each";
    EXPECT_EQ(f.cache->Added, (std::vector<std::string>{path})) << "cached under the caller's name";
    // One reference in this pointer and one in the cache.
    EXPECT_EQ(mesh->getReferenceCount(), 2);
    ASSERT_EQ(logger.lines().size(), 1u);
    EXPECT_EQ(logger.lines()[0].text, "Loaded mesh");
    EXPECT_EQ(logger.lines()[0].hint, path);
    EXPECT_EQ(logger.lines()[0].level, 1);

    f.log.clear();
    logger.clear();
    boost::intrusive_ptr<IAnimatedMesh> again = f.smgr->getMesh(lower.c_str());
    EXPECT_EQ(again, mesh) << "found in the cache under its lower-case name";
    EXPECT_TRUE(f.log.empty()) << "no file is opened";
    EXPECT_TRUE(logger.lines().empty());
    // The first pointer, the second one and the cache.
    EXPECT_EQ(mesh->getReferenceCount(), 3);
}

TEST(SceneManager, GetMeshReportsFilesItCannotOpenOrRead) {
    MeshFixture f;
    qxtest::RecordingLogger logger;
    f.addLoader(".3ds", true);
    const std::string missing = f.dir.file("missing.obj");
    EXPECT_EQ(f.smgr->getMesh(missing.c_str()), nullptr);
    ASSERT_EQ(logger.lines().size(), 1u);
    EXPECT_EQ(logger.lines()[0].text, "Could not load mesh, because file could not be opened.");
    EXPECT_EQ(logger.lines()[0].hint, missing);
    EXPECT_EQ(logger.lines()[0].level, 3);
    // The file is opened before a loader is asked, so a missing file ends the call without a
    // question.
    EXPECT_TRUE(f.log.empty());

    logger.clear();
    const std::string path = f.dir.file("Car.OBJ");
    // The file opens this time, but neither the ".3ds" loader nor the built-in one takes its name.
    // That is a different message from the one for a missing file.
    EXPECT_EQ(f.smgr->getMesh(path.c_str()), nullptr);
    ASSERT_EQ(logger.lines().size(), 1u);
    EXPECT_EQ(logger.lines()[0].text, "Could not load mesh, file format seems to be unsupported");
    EXPECT_EQ(logger.lines()[0].hint, path);
    EXPECT_EQ(logger.lines()[0].level, 3);
    // A failed load leaves no entry in the cache, so a later call tries again.
    EXPECT_TRUE(f.cache->Added.empty());

    logger.clear();
    // A null name is reported like a file that cannot be opened.
    EXPECT_EQ(f.smgr->getMesh(nullptr), nullptr);
    EXPECT_EQ(logger.count("because file could not be opened"), 1);
}

TEST(SceneManager, GetMeshWorksWithoutACache) {
    Fixture f;
    qxtest::TempDir dir;
    qxtest::writeFileBytes(dir.file("a.obj"), "q");
    std::vector<std::string> log;
    f.smgr->MeshLoaders.push_back(adopt<IMeshLoader>(new TestLoader(".obj", true, &log)));
    qxtest::RecordingLogger logger;
    boost::intrusive_ptr<IAnimatedMesh> mesh = f.smgr->getMesh(dir.file("a.obj").c_str());
    ASSERT_NE(mesh, nullptr);
    // Given no cache, the manager made its own, which holds the second reference.
    ASSERT_NE(f.smgr->MeshCache, nullptr);
    EXPECT_EQ(f.smgr->MeshCache->findMesh(dir.file("a.obj").c_str()), mesh.get());
    EXPECT_EQ(mesh->getReferenceCount(), 2);
    EXPECT_EQ(logger.count("Loaded mesh"), 1);
}

} // namespace

}  // namespace scene_manager_test
