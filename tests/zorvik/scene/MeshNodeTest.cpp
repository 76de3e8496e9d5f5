// The mesh scene node: the passes it registers in from its materials, the buffers it draws in each
// pass, the world transform and attribute map it hands to the driver, cloning, materials and the
// "Mesh" attribute through the mesh cache.
#include "RenderListTestSupport.h"

#include "CAttributes.h"
#include "IFileSystem.h"
#include "IWriteFile.h"
#include "CEngineObjectFactory.h"
#include "scene/CMeshSceneNode.h"
#include "scene/IMeshCache.h"
#include "scene/IMeshLoader.h"
#include "video/CVertexAttributeMap.h"

#include <map>

namespace rendertest {
// Everything below stays inside this file when unity builds join test files.
namespace mesh_node_test {
namespace {

// Tests put a mesh node under the manager's root, then either register it and read the manager's
// three render lists, or draw and read the calls the driver recorded. Whether a buffer's material
// blends decides both the lists the node enters and the pass that draws the buffer. The test mesh
// exposes its buffers, materials and maps, so a test can change them under a live node. The
// attribute test builds a second manager with a small cache and loader of its own, to follow a
// mesh name from node to file and back.
class MeshNodeTest : public SceneFixture {
protected:
    // A mesh with one buffer per flag: true blends.
    boost::intrusive_ptr<CTestMesh> makeMesh(std::initializer_list<bool> blends) {
        auto mesh = adopt(new CTestMesh());
        for (bool blend : blends)
            mesh->add(makeTriangleBuffer(Driver.get()), blend ? blendMaterial() : solidMaterial());
        // Set by hand and not derived from the triangles; the clone test compares against this
        // value.
        mesh->Box = core::aabbox3df(-2.f, -2.f, -2.f, 2.f, 2.f, 2.f);
        return mesh;
    }
    // The root holds the node after the drop, so the returned pointer is good until the node is
    // removed from the tree.
    CMeshSceneNode* addMeshNode(const boost::intrusive_ptr<IMesh>& mesh,
                                const core::vector3df& position = core::vector3df(0.f, 0.f, 0.f)) {
        CMeshSceneNode* node = new CMeshSceneNode(mesh, -1, position, noRotation(), core::vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(node);
        node->drop();
        return node;
    }
    // The passes of the manager's lists that hold the node, in registration order of the lists.
    std::vector<s32> registeredPasses(ISceneNode* node) {
        std::vector<s32> out;
        for (const auto& e : Smgr->SolidEntries)
            if (e.Node == node) out.push_back(ENP_SOLID);
        for (const auto& e : Smgr->TransparentEntries)
            if (e.Node == node) out.push_back(ENP_TRANSPARENT);
        for (const auto& e : Smgr->ViewPassEntries)
            if (e.Node == node) out.push_back(ENP_VIEW_PASS);
        return out;
    }
};

TEST_F(MeshNodeTest, RegistersInThePassesItsMaterialsNeed) {
    // Blends has one flag per buffer, and Passes must follow the order in which registeredPasses
    // scans the lists.
    struct Case {
        const char* Name;
        std::vector<bool> Blends;
        bool Extra;
        std::vector<s32> Passes;
    };
    // The "mixed" case has two blending buffers and still expects ENP_TRANSPARENT once: the node
    // enters a list once per pass, not once per buffer.
    const Case cases[] = {
        {"solid", {false, false}, false, {ENP_SOLID}},
        {"transparent", {true, true}, false, {ENP_TRANSPARENT}},
        {"mixed", {true, false, true}, false, {ENP_SOLID, ENP_TRANSPARENT}},
        {"extra", {false}, true, {ENP_SOLID, ENP_VIEW_PASS}},
        {"mixed extra", {false, true}, true, {ENP_SOLID, ENP_TRANSPARENT, ENP_VIEW_PASS}},
        {"empty", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto mesh = adopt(new CTestMesh());
        for (bool blend : c.Blends)
            mesh->add(makeTriangleBuffer(Driver.get()), blend ? blendMaterial() : solidMaterial());
        CMeshSceneNode* node = addMeshNode(mesh);
        // Set before registering, because the view pass entry is made during registration.
        node->setExtraPassRecursive(c.Extra);
        EXPECT_TRUE(node->onRegisterSceneNode());
        EXPECT_EQ(registeredPasses(node), c.Passes);
        // The entry stands for the whole node, so it names no single material.
        for (const auto& e : Smgr->SolidEntries) EXPECT_EQ(e.Material, nullptr);
        // Emptied before the node goes, so no entry refers to a removed node and the next case
        // starts with clean lists.
        Smgr->clearRenderLists();
        node->remove();
    }
    // Without a mesh nothing registers.
    CMeshSceneNode* bare = addMeshNode(nullptr);
    EXPECT_TRUE(bare->onRegisterSceneNode());
    EXPECT_TRUE(registeredPasses(bare).empty());
    EXPECT_EQ(bare->getMaterialCount(), 0u);
    EXPECT_EQ(bare->getMaterial(0), nullptr);
}

TEST_F(MeshNodeTest, EachPassDrawsOnlyTheBuffersOfItsKind) {
    auto mesh = makeMesh({false, true, false});
    CMeshSceneNode* node = addMeshNode(mesh, core::vector3df(3.f, 4.f, 5.f));
    node->setExtraPassRecursive(true);
    // Registers and draws in one go. The solid pass runs before the transparent one, so the
    // buffers arrive in the order 0, 2, 1.
    Smgr->drawAll();

    // Solid pass: buffers 0 and 2; transparent: buffer 1 (no view pass drew the extra entry).
    ASSERT_EQ(Driver->Draws.size(), 3u);
    EXPECT_EQ(Driver->Draws[0].Streams, mesh->Buffers[0]->getVertexStreams().get());
    EXPECT_EQ(Driver->Draws[0].Material, mesh->Materials[0].get());
    EXPECT_EQ(Driver->Draws[1].Streams, mesh->Buffers[2]->getVertexStreams().get());
    EXPECT_EQ(Driver->Draws[2].Streams, mesh->Buffers[1]->getVertexStreams().get());
    EXPECT_EQ(Driver->Draws[2].Material, mesh->Materials[1].get());
    for (const SSceneDraw& d : Driver->Draws) {
        // Rotation is none and scale is 1, so the node's position is the translation in each draw.
        EXPECT_EQ(d.World.getTranslation(), core::vector3df(3.f, 4.f, 5.f));
        EXPECT_EQ(d.Elements, 3u);
    }
    // Three buffers were drawn in two calls of render, one for each pass: the counter follows
    // passes, not buffers.
    EXPECT_EQ(node->getRenderCount(), 2u);

    // The view pass draws the solid buffers.
    Driver->Draws.clear();
    // Sets the pass by hand and calls render directly, without the render lists. The blending
    // buffer 1 is left out, so draw 1 is buffer 2.
    Smgr->CurrentRenderPass = ENP_VIEW_PASS;
    node->render(nullptr);
    ASSERT_EQ(Driver->Draws.size(), 2u);
    EXPECT_EQ(Driver->Draws[1].Streams, mesh->Buffers[2]->getVertexStreams().get());
}

TEST_F(MeshNodeTest, BakingDrawsEveryBufferInAnyPass) {
    auto mesh = makeMesh({true, false});
    CMeshSceneNode* node = addMeshNode(mesh);
    // In a normal solid pass only buffer 1 would be drawn. While baking, the blending buffer 0
    // comes along, which makes two.
    Smgr->IsBaking = true;
    Smgr->CurrentRenderPass = ENP_SOLID;
    node->render(nullptr);
    Smgr->IsBaking = false;
    EXPECT_EQ(Driver->Draws.size(), 2u);
}

TEST_F(MeshNodeTest, NullBufferIsSkippedButItsMaterialCounts) {
    auto mesh = makeMesh({false});
    // Entry 1 has a blending material but nothing to draw. The passes are chosen from the
    // materials alone, so the node still enters the transparent list, and the missing buffer is
    // passed over at draw time.
    mesh->add(nullptr, blendMaterial());
    CMeshSceneNode* node = addMeshNode(mesh);
    node->onRegisterSceneNode();
    EXPECT_EQ(registeredPasses(node), (std::vector<s32>{ENP_SOLID, ENP_TRANSPARENT}));
    // Drops the entries registered by hand, so that drawAll begins with empty lists.
    Smgr->clearRenderLists();
    Smgr->drawAll();
    EXPECT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(node->getMaterialCount(), 2u);
    EXPECT_EQ(node->getMaterial(1), mesh->Materials[1]);
    EXPECT_EQ(node->getMaterial(2), nullptr);
}

TEST_F(MeshNodeTest, DrawsNothingWithoutDriverOrMesh) {
    CMeshSceneNode* node = addMeshNode(makeMesh({false}));
    Smgr->CurrentDriver = nullptr;
    node->render(nullptr);
    EXPECT_TRUE(Driver->Draws.empty());
    // Without a driver render returns before it counts, so the counter shows real passes only.
    EXPECT_EQ(node->getRenderCount(), 0u);
    // Put back so that the second half tests the missing mesh alone.
    Smgr->CurrentDriver = Driver.get();
    node->setMesh(nullptr);
    node->render(nullptr);
    EXPECT_TRUE(Driver->Draws.empty());
}

TEST_F(MeshNodeTest, HandsTheDriverTheAttributeMapOfTheTechniquesFirstPass) {
    auto mesh = makeMesh({false, false});
    auto map = CMaterialVertexAttributeMap::create(Solid);
    ASSERT_TRUE(map);
    auto attributes = adopt(new CVertexAttributeMap());
    ASSERT_TRUE(map->set(0, 0, attributes));
    // Only buffer 1 gets a map; buffer 0 keeps none and must be drawn without one.
    mesh->Maps[1] = map;
    addMeshNode(mesh);
    Smgr->drawAll();
    ASSERT_EQ(Driver->Draws.size(), 2u);
    // Finds out which draw used buffer 1, so the test does not depend on the order of two solid
    // buffers. Exactly one of the two draws must carry a map.
    const bool firstHasMap = Driver->Draws[0].Streams == mesh->Buffers[1]->getVertexStreams().get();
    EXPECT_EQ(Driver->Draws[0].AttributeMap, firstHasMap);
    EXPECT_EQ(Driver->Draws[1].AttributeMap, !firstHasMap);
}

TEST_F(MeshNodeTest, CloneHasItsOwnContainerOverTheSameBuffers) {
    auto mesh = makeMesh({false, true});
    CMeshSceneNode* node = addMeshNode(mesh, core::vector3df(1.f, 2.f, 3.f));
    node->setID(12);
    node->setName("source");
    addMeshNode(makeMesh({false}))->remove();
    auto child = adopt(new CMeshSceneNode(makeMesh({true}), 3, {}, noRotation(), {1.f, 1.f, 1.f}));
    node->addChild(child.get());

    auto copy = adopt(static_cast<CMeshSceneNode*>(node->clone()));
    ASSERT_TRUE(copy);
    // The container differs while its lists hold the same buffers and materials, so replacing an
    // entry in the copy leaves the source alone.
    EXPECT_NE(copy->getMesh(), node->getMesh());
    auto* copied = static_cast<CTestMesh*>(copy->getMesh().get());
    EXPECT_EQ(copied->Buffers, mesh->Buffers);
    EXPECT_EQ(copied->Materials, mesh->Materials);
    EXPECT_EQ(copy->getID(), 12);
    EXPECT_STREQ(copy->getName(), "source");
    EXPECT_EQ(copy->getPosition(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_EQ(copy->getAutomaticCulling(), EAC_FRUSTUM_BOX);
    EXPECT_EQ(copy->getChildren().size(), 1u);
    // The source hangs in the manager's tree, but the copy has no parent yet and so belongs to no
    // manager.
    EXPECT_EQ(copy->getSceneManager(), nullptr);
    EXPECT_EQ(copy->getBoundingBox(), mesh->Box);

    auto bare = adopt(new CMeshSceneNode(nullptr, 1, {}, noRotation(), {1.f, 1.f, 1.f}));
    // Cloning has to cope with a node that has no mesh to copy.
    auto bareCopy = adopt(static_cast<CMeshSceneNode*>(bare->clone()));
    EXPECT_EQ(bareCopy->getMesh(), nullptr);
}

// A cache of named meshes and a loader that builds a one-buffer mesh for names ending in ".tm".
class NamedMeshCache : public IMeshCache {
public:
    // Names are kept exactly as given, without lower-casing, and a second mesh under the same name
    // replaces the first.
    void addMesh(const c8* fileName, IAnimatedMesh* mesh) override { Meshes[fileName] = mesh; }
    // Uses find because operator[] would insert a null entry for each unknown name.
    IAnimatedMesh* findMesh(const c8* fileName) override {
        auto it = Meshes.find(fileName);
        return it == Meshes.end() ? nullptr : it->second.get();
    }
    // Searches by mesh pointer through the whole map. The returned text belongs to the map's key
    // and is valid while that entry exists.
    const c8* getMeshName(const IMesh* mesh) const override {
        for (const auto& [name, m] : Meshes)
            if (m.get() == mesh) return name.c_str();
        return nullptr;
    }
    std::map<std::string, boost::intrusive_ptr<IAnimatedMesh>> Meshes;
};

// Ignores the file's content and returns a new mesh each time, so Loads tells whether the node
// reached the loader or kept its mesh.
class TestMeshLoader : public IMeshLoader {
public:
    explicit TestMeshLoader(IVideoDriver* driver) : Driver(driver) {}
    bool isLoadableFileExtension(const c8* fileName) const override {
        const std::string name(fileName);
        // The length is checked first so that the subtraction cannot wrap around. "a.tm" has 4
        // characters and is compared from position 1; a bare ".tm" is refused.
        return name.size() > 3 && name.compare(name.size() - 3, 3, ".tm") == 0;
    }
    boost::intrusive_ptr<IAnimatedMesh> createMesh(io::IReadFile*) override {
        ++Loads;
        auto mesh = adopt(new CTestMesh());
        mesh->add(makeTriangleBuffer(Driver), nullptr);
        return mesh;
    }
    // Not a counted reference, so the driver has to outlive the loader's use of it.
    IVideoDriver* Driver;
    int Loads = 0;
};

TEST_F(MeshNodeTest, MeshAttributeNamesTheCachedMeshAndLoadsAnother) {
    qxtest::TempDir dir;
    const std::string file = dir.file("other.tm");
    qxtest::writeFileBytes(file, "mesh");
    io::IFileSystem* fs = nullptr;
    CEngineObjectFactory::getActive()->createFileSystem(fs);
    auto fileSystem = adopt(fs);
    auto cache = adopt(new NamedMeshCache());
    auto smgr = adopt(new CSceneManager(Driver.get(), fileSystem.get(), nullptr, cache.get()));
    auto loader = adopt(new TestMeshLoader(Driver.get()));
    smgr->MeshLoaders.emplace_back(loader.get());

    auto known = makeMesh({false});
    // Put straight into the map, so the node can find the name of its mesh without any loading.
    cache->Meshes["known.tm"] = known;
    auto* node = new CMeshSceneNode(known, 4, {}, noRotation(), {1.f, 1.f, 1.f});
    smgr->Root->addChild(node);
    node->drop();

    auto out = adopt(new io::CAttributes());
    node->serializeAttributes(out.get());
    EXPECT_EQ(out->getString("Mesh"), "known.tm");
    // The mesh name is written after the base node's attributes.
    EXPECT_GT(out->findAttribute("Mesh"), out->findAttribute("Id"));

    // The same name keeps the mesh without loading; an empty one too.
    auto in = adopt(new io::CAttributes());
    // Starts from the node's full set of attributes, so only the values changed below differ when
    // they are read back. The new position shows that the rest is applied even when the mesh
    // stays.
    node->serializeAttributes(in.get());
    in->setVector3d("Position", core::vector3df(5.f, 0.f, 0.f));
    node->deserializeAttributes(in.get());
    EXPECT_EQ(node->getMesh(), known);
    EXPECT_EQ(node->getPosition(), core::vector3df(5.f, 0.f, 0.f));
    // An empty name means "keep the mesh", not "clear it".
    in->setString("Mesh", "");
    node->deserializeAttributes(in.get());
    EXPECT_EQ(node->getMesh(), known);
    EXPECT_EQ(loader->Loads, 0);

    // A name that cannot be opened leaves the mesh in place.
    in->setString("Mesh", dir.file("missing.tm").c_str());
    node->deserializeAttributes(in.get());
    EXPECT_EQ(node->getMesh(), known);

    // Another name is loaded through the manager and becomes the mesh.
    in->setString("Mesh", file.c_str());
    node->deserializeAttributes(in.get());
    // Counts from the start of the test, so the missing file above never got as far as the loader.
    EXPECT_EQ(loader->Loads, 1);
    EXPECT_NE(node->getMesh(), known);
    EXPECT_EQ(node->getMesh()->getMeshBufferCount(), 1u);
    auto again = adopt(new io::CAttributes());
    node->serializeAttributes(again.get());
    // The name is found by asking the cache for the mesh, so the manager must have cached the
    // loaded mesh under its path.
    EXPECT_EQ(again->getString("Mesh"), file.c_str());

    // A mesh the cache does not know is written as an empty name.
    node->setMesh(makeMesh({true}));
    auto unnamed = adopt(new io::CAttributes());
    node->serializeAttributes(unnamed.get());
    EXPECT_EQ(unnamed->getString("Mesh"), "");
    // Releases the manager ahead of the locals it was built on. The node lived in its tree, so its
    // pointer must not be used after this.
    smgr = nullptr;
}

TEST_F(MeshNodeTest, BatchSizeCountsTheVerticesOfBuffersWithAMaterial) {
    auto mesh = makeMesh({false, true, false});
    CMeshSceneNode* node = addMeshNode(mesh);
    // Three buffers of 3 vertices give 9, with the blending one included.
    EXPECT_EQ(node->getBatchSize(nullptr), 9) << "three triangles";
    // Changed on the mesh behind the node's back: the next call gives 2 x 3 = 6, so the size is
    // worked out anew and not remembered.
    mesh->Materials[1] = nullptr;
    EXPECT_EQ(node->getBatchSize(nullptr), 6) << "a buffer without material is not drawn";
    node->setMesh(nullptr);
    EXPECT_EQ(node->getBatchSize(nullptr), ISceneNode::UnbatchableSize);
    // A node of another type gives the base answer, the same one a mesh node falls back to without
    // a mesh.
    auto plain = adopt(new RenderNode("plain", nullptr));
    EXPECT_EQ(plain->getBatchSize(nullptr), ISceneNode::UnbatchableSize);
}

} // namespace
}  // namespace mesh_node_test
} // namespace rendertest
