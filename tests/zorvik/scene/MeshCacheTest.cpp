// The mesh cache: lower-case names in byte order, lookups, renaming, removal and the shapes it
// builds once per name.
#include "MeshTestSupport.h"

#include "scene/CMeshCache.h"

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace mesh_cache_test {

namespace {

using namespace meshtest;

// Each test starts with an empty cache of its own and reads the state back in two ways: the full
// name list in index order, and reference counts, which show when the cache takes or gives up its
// hold on a mesh. An entry can be reached by name, by index, through its animated mesh or through
// that mesh's frame 0, and the tests check that these routes agree. The last test lets the cache
// build shapes with the fixture's driver instead of handing meshes in.
class MeshCache : public ::testing::Test {
protected:
    boost::intrusive_ptr<CNullDriver> Driver = makeNullDriver();
    // Declared after the driver it is built from, so it is destroyed first. The test owns the
    // creation reference.
    boost::intrusive_ptr<CMeshCache> Cache = adopt(new CMeshCache(Driver.get()));

    // A new single-frame animated mesh; the test holds the only other reference.
    boost::intrusive_ptr<CAnimatedMesh> makeMesh() { return makeAnimated({makeCube(Driver.get())}); }

    // Walks the indices upwards, so one comparison checks both the content and the order of the
    // list. getMeshName returns null past the end and a std::string must not be built from null,
    // so the loop has to stop at the count.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (u32 i = 0; i < Cache->getMeshCount(); ++i) out.push_back(Cache->getMeshName(i));
        return out;
    }
};

TEST_F(MeshCache, FindsMeshesByLowerCaseName) {
    boost::intrusive_ptr<CAnimatedMesh> m = makeMesh();
    Cache->addMesh("Cars/Car01.bdae", m.get());
    EXPECT_EQ(m->getReferenceCount(), 2) << "the cache holds a reference";
    EXPECT_EQ(Cache->findMesh("cars/CAR01.BDAE"), m.get());
    EXPECT_TRUE(Cache->isMeshLoaded("CARS/car01.bdae"));
    // The cast selects the overload for whole animated meshes. The next check passes frame 0 and
    // so goes through the IMesh overload, which must lead to the same entry.
    EXPECT_STREQ(Cache->getMeshName(static_cast<const IAnimatedMesh*>(m.get())), "cars/car01.bdae");
    EXPECT_STREQ(Cache->getMeshName(m->getMesh(0).get()), "cars/car01.bdae") << "by its frame 0";
    EXPECT_EQ(Cache->getMeshIndex(static_cast<const IAnimatedMesh*>(m.get())), 0);
    EXPECT_EQ(Cache->getMeshIndex(m->getMesh(0).get()), 0);

    // One character short here and one too many in the next check: a match has to cover the full
    // length of both strings.
    EXPECT_EQ(Cache->findMesh("cars/car01.bda"), nullptr) << "a prefix is not the name";
    EXPECT_EQ(Cache->findMesh("cars/car01.bdaex"), nullptr);
    EXPECT_FALSE(Cache->isMeshLoaded(""));
    boost::intrusive_ptr<CAnimatedMesh> other = makeMesh();
    EXPECT_EQ(Cache->getMeshName(static_cast<const IAnimatedMesh*>(other.get())), nullptr);
    // Index 0 is a valid entry, so a mesh that is not cached is reported as -1.
    EXPECT_EQ(Cache->getMeshIndex(other->getMesh(0).get()), -1);
}

TEST_F(MeshCache, KeepsNamesInSignedByteOrder) {
    boost::intrusive_ptr<CAnimatedMesh> a = makeMesh(), b = makeMesh(), c = makeMesh(), high = makeMesh(),
                                        ab = makeMesh();
    // Added as b, a, c, so a cache that only appended would fail the order check. After sorting, b
    // sits at index 1 although it came first.
    Cache->addMesh("b", b.get());
    Cache->addMesh("a", a.get());
    Cache->addMesh("c", c.get());
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Cache->getMeshByIndex(1), b.get());
    EXPECT_EQ(Cache->getMeshByIndex(3), nullptr);
    EXPECT_EQ(Cache->getMeshName(3u), nullptr);

    // Bytes above 0x7F are negative as signed bytes and sort before every letter; a prefix first.
    Cache->addMesh("\xE9t\xE9", high.get());
    Cache->addMesh("AB", ab.get());
    // The byte 0xE9 is 233 unsigned but -23 signed, which puts it ahead of 'a' at 97. "AB" was
    // stored as "ab" and follows "a", its own prefix.
    EXPECT_EQ(names(), (std::vector<std::string>{"\xE9t\xE9", "a", "ab", "b", "c"}));
    EXPECT_EQ(Cache->findMesh("\xE9T\xE9"), high.get()) << "only A to Z are lower-cased";
    EXPECT_EQ(Cache->findMesh("Ab"), ab.get());
}

TEST_F(MeshCache, RenamedMeshKeepsItsCapitalsAndIsNotFoundByName) {
    boost::intrusive_ptr<CAnimatedMesh> m = makeMesh(), z = makeMesh();
    Cache->addMesh("m", m.get());
    Cache->addMesh("z", z.get());
    // Adding a mesh lower-cases its name, renaming does not. 'A' is 65 and 'm' is 109, so z moves
    // from index 1 to index 0.
    EXPECT_TRUE(Cache->renameMesh(static_cast<const IAnimatedMesh*>(z.get()), "A"));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "m"})) << "sorted again, stored as given";
    EXPECT_EQ(Cache->getMeshByIndex(0), z.get());
    // The query becomes "a" (97), which never equals the stored "A" (65).
    EXPECT_EQ(Cache->findMesh("A"), nullptr) << "lookups lower-case the query";
    EXPECT_EQ(Cache->findMesh("m"), m.get()) << "the search still works over the re-sorted list";

    // Renames through frame 0. 'N' is 78 and sorts after 'A' at 65, so m stays at index 1.
    EXPECT_TRUE(Cache->renameMesh(m->getMesh(0).get(), "NewName"));
    EXPECT_STREQ(Cache->getMeshName(static_cast<const IAnimatedMesh*>(m.get())), "NewName");
    EXPECT_EQ(Cache->findMesh("NewName"), nullptr);
    EXPECT_EQ(Cache->getMeshIndex(static_cast<const IAnimatedMesh*>(m.get())), 1);

    // The suffix matters: a plain 0 would convert equally well to an index or to a null mesh
    // pointer, and the call would be ambiguous. Index 0 is z, and its new all-lower-case name
    // makes it findable again.
    EXPECT_TRUE(Cache->renameMesh(0u, "q"));
    EXPECT_EQ(Cache->findMesh("q"), z.get());
    EXPECT_FALSE(Cache->renameMesh(2u, "x"));
    boost::intrusive_ptr<CAnimatedMesh> stranger = makeMesh();
    EXPECT_FALSE(Cache->renameMesh(static_cast<const IAnimatedMesh*>(stranger.get()), "x"));
    EXPECT_FALSE(Cache->renameMesh(stranger->getMesh(0).get(), "x"));
    EXPECT_EQ(Cache->getMeshCount(), 2u);
}

TEST_F(MeshCache, RemovesByMeshOrFrameAndDropsUnusedMeshes) {
    boost::intrusive_ptr<CAnimatedMesh> a = makeMesh(), b = makeMesh(), c = makeMesh();
    Cache->addMesh("a", a.get());
    Cache->addMesh("b", b.get());
    Cache->addMesh("c", c.get());
    // A bare nullptr would fit both pointer overloads, so each call names its type.
    Cache->removeMesh(static_cast<const IAnimatedMesh*>(nullptr));
    Cache->removeMesh(static_cast<const IMesh*>(nullptr));
    EXPECT_EQ(Cache->getMeshCount(), 3u);

    Cache->removeMesh(b->getMesh(0).get());
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(b->getReferenceCount(), 1) << "the cache let go";
    Cache->removeMesh(static_cast<const IAnimatedMesh*>(c.get()));
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));

    Cache->addMesh("b", b.get());
    Cache->addMesh("c", c.get());
    // Only b is still held elsewhere.
    IAnimatedMesh* held = b.get();
    a = nullptr;
    b = nullptr;
    c = nullptr;
    // The cache's reference keeps b alive between the reset above and this grab. Now b counts 2,
    // while a and c count 1 and are held by the cache alone, which is what the sweep looks for.
    held->grab();
    Cache->removeUnusedMeshes();
    EXPECT_EQ(names(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(Cache->getMeshByIndex(0), held);
    held->drop();

    Cache->addMesh("empty", nullptr);
    // With the extra hold dropped, b is down to the cache's reference and this second sweep
    // removes it, so held must not be used from here on.
    Cache->removeUnusedMeshes();
    EXPECT_EQ(names(), (std::vector<std::string>{"empty"})) << "an entry without a mesh stays";
    Cache->clear();
    EXPECT_EQ(Cache->getMeshCount(), 0u);
}

TEST_F(MeshCache, BuildsEachShapeOnceUnderItsName) {
    // The returned pointer carries no reference for the caller. It stays valid only while the
    // entry is in the cache.
    IAnimatedMesh* sphere = Cache->addSphereMesh(CShapeMeshBuilder::DefaultAttributeMask, "Ball", 2.f, 8, 6);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getMeshType(), 0);
    EXPECT_EQ(sphere->getFrameCount(), 1u);
    EXPECT_EQ(sphere->getReferenceCount(), 1) << "the cache holds the only reference";
    EXPECT_TRUE(nearVector(sphere->getBoundingBox().MaxEdge, sphere->getMesh(0)->getBoundingBox().MaxEdge));
    EXPECT_FLOAT_EQ(sphere->getBoundingBox().MaxEdge.Y, 2.f) << "the box is the built mesh's";
    // "Ball" and "ball" are one key. The different sizes in this call are ignored and the first
    // sphere comes back unchanged.
    EXPECT_EQ(Cache->addSphereMesh(CShapeMeshBuilder::DefaultAttributeMask, "ball", 9.f, 30, 30), sphere)
        << "the second call finds the first";
    EXPECT_EQ(Cache->getMeshCount(), 1u);

    IAnimatedMesh* arrow = Cache->addArrowMesh(CShapeMeshBuilder::DefaultAttributeMask, "arrow",
                                               SColor(255, 0, 0, 255), SColor(0, 255, 0, 255), 4, 8, 3.f, 2.f, 0.1f,
                                               0.3f);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->getMeshBufferCount(), 2u);

    IAnimatedMesh* plane = Cache->addHillPlaneMesh(CShapeMeshBuilder::DefaultAttributeMask, "plane",
                                                   core::dimension2df(1.f, 1.f), core::dimension2du(2, 2), nullptr,
                                                   nullptr, 0.f, core::dimension2df(1.f, 1.f),
                                                   core::dimension2df(1.f, 1.f));
    ASSERT_NE(plane, nullptr);

    EXPECT_EQ(Cache->addSphereMesh(CShapeMeshBuilder::DefaultAttributeMask, nullptr, 1.f, 4, 4), nullptr);
    EXPECT_EQ(Cache->addTerrainMesh("terrain", nullptr, nullptr, {1.f, 1.f}, 1.f, {16, 16}), nullptr)
        << "the terrain builder builds nothing, and nothing is cached";
    EXPECT_FALSE(Cache->isMeshLoaded("terrain"));
    // The plane is now cached under two names at once, "plane" and "terrain".
    Cache->addMesh("terrain", plane);
    // The arguments are the ones that built nothing above, so the name must be looked up before
    // any building is tried.
    EXPECT_EQ(Cache->addTerrainMesh("Terrain", nullptr, nullptr, {1.f, 1.f}, 1.f, {16, 16}), plane)
        << "a mesh already cached under the name comes back";
    EXPECT_EQ(Cache->addHillPlaneMesh(CShapeMeshBuilder::DefaultAttributeMask, "bad", core::dimension2df(1.f, 1.f),
                                      core::dimension2du(0, 3), nullptr, nullptr, 0.f, {1.f, 1.f}, {1.f, 1.f}),
              nullptr)
        << "a failed build caches nothing";
    EXPECT_FALSE(Cache->isMeshLoaded("bad"));
}

} // namespace

}  // namespace mesh_cache_test
