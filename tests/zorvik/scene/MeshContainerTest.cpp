// The plain mesh and animated mesh containers: entries, materials, boxes, copies and frames.
#include "MeshTestSupport.h"

// Everything below stays inside this file when unity builds join test files.
namespace mesh_container_test {

namespace {

using namespace meshtest;

// Meshes made from cubes and a cone show what the containers own and what they merely share. A
// mesh is a list of entries, each a buffer with a material and an optional attribute map; an
// animated mesh is a list of frames whose mesh-level calls go to frame 0. Bounding boxes are
// stored values, so the tests set or recalculate them before relying on them.
class MeshContainers : public ::testing::Test {
protected:
    boost::intrusive_ptr<CNullDriver> Driver = makeNullDriver();

    // The renderer is created on the first call and kept, so later calls in the same test only
    // allocate another material from it. Tests that need no material never build one.
    boost::intrusive_ptr<CMaterial> material() {
        if (!Renderer) Renderer = rendertest::makeSceneRenderer(Driver.get(), "MeshContainerRenderer", false);
        return CMaterial::allocate(Renderer, "m");
    }
    // Declared after the driver it is made with, so it is released before the driver.
    boost::intrusive_ptr<CMaterialRenderer> Renderer;
};

TEST_F(MeshContainers, MeshHandsOutItsEntriesAndNullPastTheList) {
    boost::intrusive_ptr<CMesh> mesh = adopt(new CMesh());
    EXPECT_EQ(mesh->getBoundingBox(), core::aabbox3df(-1, -1, -1, 1, 1, 1)) << "a new mesh's box";
    boost::intrusive_ptr<CMesh> cube = makeCube(Driver.get());
    boost::intrusive_ptr<IMeshBuffer> buffer = cube->getMeshBuffer(0);
    // The cube and the local pointer already hold the buffer, so the check below compares against
    // this count instead of a fixed number.
    const s32 before = buffer->getReferenceCount();
    boost::intrusive_ptr<CMaterial> m = material();
    ASSERT_TRUE(m);

    mesh->addMeshBuffer(nullptr, m);
    EXPECT_EQ(mesh->getMeshBufferCount(), 0u) << "a null buffer is ignored";
    mesh->addMeshBuffer(buffer, m);
    EXPECT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_EQ(buffer->getReferenceCount(), before + 1) << "the entry holds a reference";
    EXPECT_EQ(mesh->getMeshBuffer(0), buffer);
    EXPECT_EQ(mesh->getMaterial(0), m);
    EXPECT_EQ(mesh->getMaterialVertexAttributeMap(0), nullptr);
    // Index 1 equals the count, the first position past the list. The getters answer null there
    // instead of reading beyond the end.
    EXPECT_EQ(mesh->getMeshBuffer(1), nullptr);
    EXPECT_EQ(mesh->getMaterial(1), nullptr);
    EXPECT_EQ(mesh->getMaterialVertexAttributeMap(7), nullptr);
    EXPECT_EQ(mesh->getReservedValue(), 0);

    mesh->setMaterial(5, nullptr, nullptr);
    EXPECT_EQ(mesh->getMaterial(0), m) << "an index past the list is ignored";
    // Within the list, a null material is a real value and clears the entry.
    mesh->setMaterial(0, nullptr, nullptr);
    EXPECT_EQ(mesh->getMaterial(0), nullptr);
}

TEST_F(MeshContainers, MeshBoxMergesTheVertexRangesOfItsBuffers) {
    boost::intrusive_ptr<CMesh> mesh = adopt(new CMesh());
    // Replaces the box of -1 to 1 that a new mesh starts with. Without this step the check on the
    // cube of side 2 would pass even if nothing were recalculated.
    mesh->recalculateBoundingBox();
    EXPECT_EQ(mesh->getBoundingBox(), core::aabbox3df(0, 0, 0, 0, 0, 0)) << "no entries: all zero";

    // The temporary cube mesh is gone after this statement; the buffer lives on through the new
    // entry's reference.
    mesh->addMeshBuffer(makeCube(Driver.get(), 2.f)->getMeshBuffer(0));
    mesh->recalculateBoundingBox();
    EXPECT_EQ(mesh->getBoundingBox(), core::aabbox3df(-1, -1, -1, 1, 1, 1));

    // With radius 0.5 the cone stays within the cube's sides, and only its height of 4 reaches
    // outside, so the merge changes just the upper Y edge from 1 to 4.
    boost::intrusive_ptr<CMesh> far = CShapeMeshBuilder::buildCone(CShapeMeshBuilder::DefaultAttributeMask,
                                                                  Driver.get(), 0.5f, 4.f, 8, 0xFFFFFFFF,
                                                                  0xFFFFFFFF, 0.f);
    mesh->addMeshBuffer(far->getMeshBuffer(0));
    mesh->recalculateBoundingBox();
    EXPECT_TRUE(nearVector(mesh->getBoundingBox().MinEdge, {-1, -1, -1}));
    EXPECT_TRUE(nearVector(mesh->getBoundingBox().MaxEdge, {1, 4, 1})) << "the cone's apex widens the box";
}

TEST_F(MeshContainers, CloneSharesBuffersMaterialsAndBox) {
    boost::intrusive_ptr<CMesh> mesh = makeCube(Driver.get());
    boost::intrusive_ptr<CMaterial> m = material();
    mesh->setMaterial(0, m, nullptr);
    // A box that does not fit the cube on purpose: the copy can only show these numbers if the
    // stored box is copied and not recalculated.
    mesh->setBoundingBox(core::aabbox3df(1, 2, 3, 4, 5, 6));
    boost::intrusive_ptr<IMesh> copy = mesh->clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), mesh.get());
    EXPECT_EQ(copy->getMeshBuffer(0), mesh->getMeshBuffer(0)) << "buffers are shared, not copied";
    EXPECT_EQ(copy->getMaterial(0), m);
    EXPECT_EQ(copy->getBoundingBox(), core::aabbox3df(1, 2, 3, 4, 5, 6));
    copy->setMaterial(0, nullptr, nullptr);
    EXPECT_EQ(mesh->getMaterial(0), m) << "the copy's entry list is its own";
}

TEST_F(MeshContainers, AnimatedMeshAnswersForFrameZero) {
    // With no frame 0 to answer, counts are zero and getters return null.
    boost::intrusive_ptr<CAnimatedMesh> empty = makeAnimated({});
    EXPECT_EQ(empty->getFrameCount(), 0u);
    EXPECT_EQ(empty->getMeshBufferCount(), 0u);
    EXPECT_EQ(empty->getMeshBuffer(0), nullptr);
    EXPECT_EQ(empty->getMaterial(0), nullptr);
    EXPECT_EQ(empty->getMesh(0), nullptr) << "no frames";
    empty->setMaterial(0, material(), nullptr); // nothing to forward to
    empty->recalculateBoundingBox();
    EXPECT_EQ(empty->getBoundingBox(), core::aabbox3df(0, 0, 0, 0, 0, 0));

    boost::intrusive_ptr<CMesh> small = makeCube(Driver.get(), 1.f);
    boost::intrusive_ptr<CMesh> big = makeCube(Driver.get(), 4.f);
    boost::intrusive_ptr<CAnimatedMesh> animated = makeAnimated({small, big});
    EXPECT_EQ(animated->getFrameCount(), 2u);
    EXPECT_EQ(animated->getMeshType(), 0);
    EXPECT_EQ(animated->getMesh(1, 255, -1, -1), big);
    EXPECT_EQ(animated->getMesh(1, 0, 5, 9), big) << "detail level and loop bounds are not used";
    EXPECT_EQ(animated->getMesh(2), nullptr) << "a frame beyond the last";
    EXPECT_EQ(animated->getMesh(-1), nullptr);
    EXPECT_EQ(animated->getMeshBuffer(0), small->getMeshBuffer(0));
    boost::intrusive_ptr<CMaterial> m = material();
    animated->setMaterial(0, m, nullptr);
    EXPECT_EQ(small->getMaterial(0), m) << "forwarded to frame 0";
    EXPECT_EQ(big->getMaterial(0), nullptr);

    animated->recalculateBoundingBox();
    // Side 1 reaches 0.5 each way and side 4 reaches 2, so the union is the big cube's box. Taking
    // frame 0 alone would give 0.5.
    EXPECT_EQ(animated->getBoundingBox(), core::aabbox3df(-2, -2, -2, 2, 2, 2)) << "every frame's box merged";

    boost::intrusive_ptr<IMesh> copy = animated->clone();
    // clone() returns the base type, so the cast also proves that the copy is still an animated
    // mesh.
    auto* copied = dynamic_cast<CAnimatedMesh*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getFrameCount(), 2u);
    // The frames are the same objects, so a material set on a shared frame shows in both animated
    // meshes, unlike a cloned CMesh with its own entry list.
    EXPECT_EQ(copied->getMesh(0), small) << "frames are shared";
    EXPECT_EQ(copied->getBoundingBox(), animated->getBoundingBox());
}

} // namespace

}  // namespace mesh_container_test
