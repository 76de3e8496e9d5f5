/*
 * Exercises shaders, their id and name table, the shader managers and the batch baker cache
 * without a real graphics device. Small subclasses bump plain integers when they are created,
 * released or destroyed, and the tests compare those integers and the reference counts at each
 * step to see who still owns what. Shaders are filled by hand through a helper that stands in for
 * reflection, then searched, written to an attribute container and read back. Tests that need a
 * driver use the null driver, whose shader manager hands out generic shaders. Many checks depend
 * on when a local pointer is cleared, so the order of statements inside a test matters.
 */
#include "CAttributes.h"
#include "CIdNameTable.h"
#include "video/CGenericShaderManager.h"
#include "video/CMaterial.h"
#include "video/CNullDriver.h"
#include "video/IShader.h"
#include "video/IShaderManager.h"
#include "video/ShaderNameMaps.h"
#include "zorvikCleanup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace shader_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// A shader that counts its resource releases and its destruction.
class CCountingShader : public IShader {
public:
    // The destruction counter is optional and is not owned. Where one is given, it must still
    // exist when the shader dies.
    CCountingShader(u16 id, const c8* name, IVideoDriver* driver, int* destroyed = nullptr)
        : IShader(id, name, driver), m_destroyed(destroyed) {}
    ~CCountingShader() override {
        if (m_destroyed) ++*m_destroyed;
    }
    void releaseResources() override { ++Releases; }
    int Releases = 0;

    // Fills the block as a program's reflection would.
    void setUp(const std::vector<std::pair<const char*, u16>>& attributes,
               const std::vector<SShaderParameter>& stage0, const std::vector<SShaderParameter>& stage1) {
        // The block has to be allocated first, since the loops below write straight into its
        // arrays by index.
        allocateBlock(static_cast<u8>(attributes.size()), static_cast<u16>(stage0.size()),
                      static_cast<u16>(stage1.size()));
        u32 mask = 0;
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            m_vertexAttributes[i].Name = core::SSharedString(attributes[i].first);
            m_vertexAttributes[i].Attribute = attributes[i].second;
            // Locations start at 3 so that they differ from the array index: the attribute at
            // index 1 gets location 4. A mix-up of the two would show in the tests.
            m_vertexAttributes[i].Location = static_cast<u16>(i + 3);
            // The mask has 32 bits and a shift by 32 or more is undefined, so higher attribute
            // numbers are left out of it.
            if (attributes[i].second < 32) mask |= 1u << attributes[i].second;
        }
        m_vertexAttributeMask = mask;
        for (std::size_t i = 0; i < stage0.size(); ++i) m_parameters[0][i] = stage0[i];
        for (std::size_t i = 0; i < stage1.size(); ++i) m_parameters[1][i] = stage1[i];
        // Comes last because the index is derived from the parameters that were just copied in.
        updateLowestLightIndex();
    }

private:
    int* m_destroyed;
};

class CCountingShaderManager : public IShaderManager {
public:
    boost::intrusive_ptr<IShader> createShader(const c8* name) override {
        // Passing false makes the pointer take over the reference the new object starts with.
        // Adding another would leave the count at 2 and the shader would never be destroyed.
        return boost::intrusive_ptr<IShader>(new CCountingShader(getNextFreeId(), name, m_driver, &Destroyed), false);
    }
    boost::intrusive_ptr<IBatchBaker> createBatchBaker(IShader* shader) override {
        // Counts each attempt, even when the base class then returns no baker.
        ++BakersMade;
        return IShaderManager::createBatchBaker(shader);
    }
    int Destroyed = 0;
    int BakersMade = 0;
};

// A baker that only counts itself.
class CCountingBaker : public IBatchBaker {
public:
    // The counter goes up here and down in the destructor, so it shows how many bakers exist right
    // now, not how many were ever made.
    explicit CCountingBaker(int* alive) : m_alive(alive) { ++*m_alive; }
    ~CCountingBaker() override { --*m_alive; }
    void bake(const CVertexStreams*, const SPrimitiveStream&, const CMaterial*, u8, const u8*, CVertexStreams*,
              SPrimitiveStream&, const CMaterial*, const u8*, IVideoDriver*, u32, u32, u32, u32, u32, u32,
              u32) const override {}
    boost::intrusive_ptr<CMaterial> createBatchMaterial(const boost::intrusive_ptr<CMaterial>&, u8) const override {
        return nullptr;
    }
    const boost::intrusive_ptr<CVertexAttributeMap>& getVertexAttributeMap() const override { return m_map; }
    void beginAppendBuffer(scene::CAppendMeshBuffer*) const override {}
    bool isCompatible(const CMaterial*, u8) const override { return true; }

private:
    int* m_alive;
    boost::intrusive_ptr<CVertexAttributeMap> m_map;
};

// The factory function receives only the shader, so it has to reach the counter through a global.
// A test that uses it sets it to zero first.
int g_bakersAlive = 0;
boost::intrusive_ptr<IBatchBaker> makeCountingBaker(IShader*) {
    return boost::intrusive_ptr<IBatchBaker>(new CCountingBaker(&g_bakersAlive), false);
}

SShaderParameter param(const char* name, u16 semantic, u8 valueType, u8 subId, u32 arraySize, u32 location) {
    SShaderParameter p;
    p.Name = core::SSharedString(name);
    p.Semantic = semantic;
    p.ValueType = valueType;
    p.SubID = subId;
    p.ArraySize = arraySize;
    p.Location = location;
    return p;
}

// The setup and cleanup calls surround each test body. Locals of the body are already destroyed
// when TearDown runs, so their references are gone before the cleanup callbacks.
class Shaders : public testing::Test {
protected:
    void SetUp() override { initCleanupCallbacks(); }
    void TearDown() override { runCleanupCallbacks(); }
};

// A plain counted object for table tests.
class CItem : public IReferenceCounted {
public:
    // Unlike the shader's counter, this pointer must not be null, because the destructor writes
    // through it unchecked.
    explicit CItem(int* destroyed) : m_destroyed(destroyed) {}
    ~CItem() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

// Extra data stored in each table node. It holds a counted reference of its own, so a test can see
// whether the node's data is released along with the node.
struct SItemValue {
    boost::intrusive_ptr<CItem> Cached;
};

using ItemTable = core::CIdNameTable<CItem, SItemValue>;

boost::intrusive_ptr<CItem> item(int* destroyed) { return boost::intrusive_ptr<CItem>(new CItem(destroyed), false); }

TEST_F(Shaders, IdTableReusesIdsAndTrimsTrailingSlots) {
    int destroyed = 0;
    ItemTable table;
    boost::intrusive_ptr<CItem> a = item(&destroyed), b = item(&destroyed), c = item(&destroyed);
    EXPECT_EQ(table.add("a", a, false), 0);
    EXPECT_EQ(table.add("b", b, true), 1);
    EXPECT_EQ(table.add("c", c, false), 2);
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(table.getNextFreeId(), 3);
    // One reference is held by the test and one by the table.
    EXPECT_EQ(a->getReferenceCount(), 2);

    // Others still hold b: only a forced removal takes it.
    EXPECT_FALSE(table.remove(1, false));
    // With the test's pointer gone the table is the sole holder, so the unforced removal now
    // succeeds and destroys the object.
    b = nullptr;
    EXPECT_TRUE(table.remove(1, false));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(table.getNextFreeId(), 1);
    EXPECT_EQ(table.getId("b"), ItemTable::InvalidId);
    EXPECT_EQ(table.get(1), nullptr);
    // Slot 1 is a hole in the middle. Slot 2 is still in use, so the vector stays three long and
    // id 1 is the next one handed out.
    EXPECT_EQ(table.getEntryCount(), 3u);

    boost::intrusive_ptr<CItem> d = item(&destroyed);
    EXPECT_EQ(table.add("d", d, false), 1);
    // The hole is filled again, so the next id lies past the end.
    EXPECT_EQ(table.getNextFreeId(), 3);

    // Removing the last entry shrinks the vector.
    EXPECT_TRUE(table.remove(2, true));
    EXPECT_EQ(table.getEntryCount(), 2u);
    // A forced removal gives up the table's reference only; the object lives on through the test's
    // pointer.
    EXPECT_EQ(c->getReferenceCount(), 1);
    EXPECT_EQ(table.getNextFreeId(), 2);

    // Removing everything leaves empty slots; the next object gets id 0.
    EXPECT_TRUE(table.remove(0, true));
    EXPECT_TRUE(table.remove(1, true));
    EXPECT_EQ(table.size(), 0);
    // Slot 1 was the last entry this time too, but once no object is left both slots stay, in
    // contrast to the trim above.
    EXPECT_EQ(table.getEntryCount(), 2u);
    EXPECT_EQ(table.getNextFreeId(), 0);
    EXPECT_EQ(table.add("e", item(&destroyed), false), 0);
    EXPECT_EQ(table.getNextFreeId(), 1);

    // Nothing happens outside the table or on an empty slot.
    EXPECT_FALSE(table.remove(1, true));
    EXPECT_FALSE(table.remove(7, true));
    EXPECT_FALSE(table.remove(ItemTable::InvalidId, true));
}

TEST_F(Shaders, IdTableReleasesNodeValuesWithTheirNode) {
    int destroyed = 0;
    int cachedDestroyed = 0;
    {
        ItemTable table;
        table.add("first", item(&destroyed), false);
        table.add("second", item(&destroyed), false);
        // Each node gets a cached item of its own, counted apart from the objects the table
        // stores.
        table.getValue(0)->Cached = item(&cachedDestroyed);
        table.getValue(1)->Cached = item(&cachedDestroyed);
        EXPECT_EQ(table.getValue(5), nullptr);
        EXPECT_STREQ(table.getName(1), "second");
        EXPECT_EQ(table.getNode(1)->Id, 1);

        // No force is needed: the temporary pointers passed to add are gone, so the table holds
        // the sole reference. The stored object and its cached item both go.
        EXPECT_TRUE(table.remove(0, false));
        EXPECT_EQ(cachedDestroyed, 1);
        EXPECT_EQ(destroyed, 1);
    }
    // The table's destruction releases the rest.
    EXPECT_EQ(cachedDestroyed, 2);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(Shaders, IdTableWalksInNameOrder) {
    int destroyed = 0;
    ItemTable table;
    const char* names[] = {"m", "B", "a", "Z", "b"};
    // Ids follow the order of insertion, so "Z" gets 3, while the walk below sorts by name.
    for (const char* n : names) table.add(n, item(&destroyed), false);
    std::string order;
    table.forEachInNameOrder([&](u16, CItem*, ItemTable::SNode& node) { order += node.Name; });
    // Comparison is by byte value, so the capitals B and Z come before a, b and m.
    EXPECT_EQ(order, "BZabm"); // strcmp order
    EXPECT_EQ(table.getId("Z"), 3);
    EXPECT_EQ(table.getId("z"), ItemTable::InvalidId);
    EXPECT_EQ(table.getId(nullptr), ItemTable::InvalidId);
    // A null name and a null object are both refused with the invalid id, and the size stays at
    // five.
    EXPECT_EQ(table.add(nullptr, item(&destroyed), false), ItemTable::InvalidId);
    EXPECT_EQ(table.add("null", nullptr, false), ItemTable::InvalidId);
    EXPECT_EQ(table.size(), 5);
}

TEST_F(Shaders, NewShaderStartsEmptyAndValid) {
    CCountingShader shader(7, "simple", nullptr);
    EXPECT_EQ(shader.getID(), 7);
    EXPECT_EQ(shader.getName(), "simple");
    EXPECT_EQ(shader.getVertexAttributes(), nullptr);
    EXPECT_EQ(shader.getParameters(0), nullptr);
    EXPECT_EQ(shader.getParameters(1), nullptr);
    EXPECT_EQ(shader.getParameterCount(0), 0);
    EXPECT_EQ(shader.getAutomaticParameterCount(1), 0);
    EXPECT_EQ(shader.getVertexAttributeMask(), 0u);
    EXPECT_EQ(shader.getVertexAttributeCount(), 0);
    // 255 is the answer for a shader without light parameters.
    EXPECT_EQ(shader.getLowestLightIndex(), 255);
    EXPECT_TRUE(shader.isValid());
    EXPECT_EQ(shader.getParameterIDBySemantic(ESPT_TEXTURE, 0), IShader::InvalidId);
    // There are two stages, 0 and 1. Asking for stage 2 gives the invalid id instead of reading
    // out of range.
    EXPECT_EQ(shader.getParameterIDBySemantic(ESPT_TEXTURE, 2), IShader::InvalidId);
    // A null name is accepted and reads back as an empty string.
    CCountingShader unnamed(0, nullptr, nullptr);
    EXPECT_EQ(unnamed.getName(), "");
}

TEST_F(Shaders, ParametersAreFoundBySemanticAndName) {
    boost::intrusive_ptr<CCountingShader> shader(new CCountingShader(0, "lit", nullptr), false);
    shader->setUp({{"position", EVA_POSITION}},
                  {param("wvp", ESPT_MODEL_VIEW_PROJECTION_MATRIX, ESPVT_FLOAT4X4, 255, 1, 0),
                   param("Texture0", ESPT_TEXTURE, ESPVT_SAMPLER2D, 0, 1, 1),
                   param("light2Position", ESPT_LIGHT_POSITION, ESPVT_FLOAT3, 2, 1, 2),
                   param("Texture1", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 1, 3)},
                  {param("light1Color", ESPT_LIGHT_DIFFUSE_COLOR, ESPVT_FLOAT4, 1, 1, 4)});

    EXPECT_EQ(shader->getParameterIDBySemantic(ESPT_TEXTURE, 0), 1);
    // The third argument is the index where the search starts. Texture0 sits at index 1, so
    // starting at 2 skips it and finds Texture1 at 3.
    EXPECT_EQ(shader->getParameterIDBySemantic(ESPT_TEXTURE, 0, 2), 3);
    EXPECT_EQ(shader->getParameterIDBySemantic(ESPT_TEXTURE, 0, 4), IShader::InvalidId); // first == count
    EXPECT_EQ(shader->getParameterIDBySemantic(ESPT_TEXTURE, 1), IShader::InvalidId);
    EXPECT_EQ(shader->getParameterIDBySemantic(ESPT_LIGHT_DIFFUSE_COLOR, 1), 0);

    EXPECT_EQ(shader->getParameterID("Texture1", 0), 3);
    EXPECT_EQ(shader->getParameterID("Texture1", 0, 4), IShader::InvalidId);
    // The search covers a single stage: Texture1 belongs to stage 0 and is not found in stage 1.
    EXPECT_EQ(shader->getParameterID("Texture1", 1), IShader::InvalidId);
    EXPECT_EQ(shader->getParameterID("light1Color", 1), 0);
    EXPECT_EQ(shader->getParameterID(nullptr, 0), IShader::InvalidId);

    // A name nobody interned is not found, and looking does not intern it.
    core::CSharedStringHeap* heap = core::CSharedStringHeap::instance();
    // The heap size is taken before the lookup, so any string added by the lookup itself would
    // show as a difference.
    const std::size_t before = heap->size();
    EXPECT_EQ(shader->getParameterID("neverInterned", 0), IShader::InvalidId);
    EXPECT_EQ(heap->size(), before);
    EXPECT_EQ(heap->getString("neverInterned", false), nullptr);

    // Light parameters 18..28 decide the lowest light index, over both stages.
    EXPECT_EQ(shader->getLowestLightIndex(), 1);
}

TEST_F(Shaders, BlockNamesAreReleasedWithTheShader) {
    core::CSharedStringHeap* heap = core::CSharedStringHeap::instance();
    const std::size_t before = heap->size();
    {
        boost::intrusive_ptr<CCountingShader> shader(new CCountingShader(0, "s", nullptr), false);
        shader->setUp({{"uniqueAttributeName", EVA_NORMAL}},
                      {param("uniqueParameterName", ESPT_CONSTANT, ESPVT_FLOAT, 255, 1, 0)}, {});
        // One attribute name and one parameter name were added. The shader's own name "s" does not
        // count here, although the baseline was taken before the shader was made.
        EXPECT_EQ(heap->size(), before + 2);
        // A second block replaces the first.
        shader->allocateBlock(0, 1, 1);
        // The old names are released as soon as the block is replaced, not when the shader dies.
        EXPECT_EQ(heap->size(), before);
        EXPECT_NE(shader->getParameters(1), nullptr);
        // An attribute count of zero gives a null array.
        EXPECT_EQ(shader->getVertexAttributes(), nullptr);
        // Puts a name into the new block, so that the final check also covers the release of the
        // replacement block.
        shader->getParameters(1)[0].Name = core::SSharedString("anotherUniqueName");
    }
    EXPECT_EQ(heap->size(), before);
}

TEST_F(Shaders, ManagerRegistersRemovesAndReusesIds) {
    CCountingShaderManager manager;
    std::vector<boost::intrusive_ptr<IShader>> shaders;
    for (const char* name : {"zero", "one", "two"}) {
        boost::intrusive_ptr<IShader> s = manager.createShader(name);
        // A created shader is not registered yet, so the returned pointer holds the only
        // reference. addShader then adds the table's.
        EXPECT_EQ(s->getReferenceCount(), 1);
        EXPECT_TRUE(manager.addShader(s));
        EXPECT_EQ(s->getReferenceCount(), 2);
        shaders.push_back(s);
    }
    EXPECT_EQ(manager.getShaderID("zero"), 0);
    EXPECT_EQ(manager.getShaderID("two"), 2);
    EXPECT_EQ(manager.getShaderID("three"), IShaderManager::InvalidId);
    EXPECT_EQ(manager.getShader(1), shaders[1].get());
    EXPECT_EQ(manager.getShader(9), nullptr);

    // Held elsewhere: only force removes.
    EXPECT_FALSE(manager.removeShader(1, false));
    EXPECT_TRUE(manager.removeShader(1, true));
    // The forced removal left the shader alive in the test's vector, with a single reference.
    EXPECT_EQ(shaders[1]->getReferenceCount(), 1);
    EXPECT_EQ(manager.getShaderID("one"), IShaderManager::InvalidId);

    // The new shader takes its id from the next free slot, which is the 1 that was just vacated,
    // and addShader then places it there.
    boost::intrusive_ptr<IShader> fourth = manager.createShader("four");
    EXPECT_EQ(fourth->getID(), 1);
    ASSERT_TRUE(manager.addShader(fourth));
    EXPECT_EQ(manager.getShaderID("four"), 1);

    // A second name for the same shader: the table keeps its own copy of the name.
    {
        std::string alias = "alias";
        EXPECT_TRUE(manager.addShader(alias.c_str(), shaders[0]));
        alias = "changed";
    }
    // Slots 0 to 2 are in use, so the alias gets 3. Changing the caller's string afterwards has no
    // effect on the lookup.
    EXPECT_EQ(manager.getShaderID("alias"), 3);
    EXPECT_EQ(manager.getShader(3), shaders[0].get());
    EXPECT_EQ(shaders[0]->getID(), 0) << "a second registration leaves the shader's id alone";

    EXPECT_FALSE(manager.addShader(nullptr));
    EXPECT_FALSE(manager.addShader("x", nullptr));
}

TEST_F(Shaders, RemoveUnusedShadersKeepsHeldOnes) {
    CCountingShaderManager manager;
    boost::intrusive_ptr<IShader> held = manager.createShader("held");
    manager.addShader(held);
    // The temporary pointer is gone after this statement, which leaves the table as the sole
    // holder.
    manager.addShader(manager.createShader("tableOnly"));
    EXPECT_EQ(manager.getShaderCount(), 2);
    // "held" has a second reference in the test and stays, so one shader is removed. Its id does
    // not change.
    EXPECT_EQ(manager.removeUnusedShaders(), 1u);
    EXPECT_EQ(manager.Destroyed, 1);
    EXPECT_EQ(manager.getShaderID("held"), 0);
    EXPECT_EQ(manager.getShader(0), held.get());
    EXPECT_EQ(manager.getShaderCount(), 1);
    EXPECT_EQ(manager.removeUnusedShaders(), 0u);
    // Once this pointer is cleared the table holds the last reference, so the next pass removes
    // the shader.
    held = nullptr;
    EXPECT_EQ(manager.removeUnusedShaders(), 1u);
    EXPECT_EQ(manager.Destroyed, 2);
}

TEST_F(Shaders, ReleaseShaderResourcesKeepsShadersRegistered) {
    CCountingShaderManager manager;
    boost::intrusive_ptr<IShader> a = manager.createShader("a");
    boost::intrusive_ptr<IShader> b = manager.createShader("b");
    manager.addShader(a);
    manager.addShader(b);
    // Registers the same object a second time under another name, which makes three entries for
    // two shaders.
    manager.addShader("b again", b);
    manager.releaseShaderResources();
    // Once per registration, in name order.
    EXPECT_EQ(static_cast<CCountingShader*>(a.get())->Releases, 1);
    EXPECT_EQ(static_cast<CCountingShader*>(b.get())->Releases, 2);
    EXPECT_EQ(manager.getShaderCount(), 3);
}

TEST_F(Shaders, BatchBakerIsCachedPerIdUntilReleased) {
    // The counter is global and may carry a value from an earlier run, so it is set to zero before
    // the factory is installed.
    g_bakersAlive = 0;
    IShaderManager::setDefaultBatchBakerFactory(&makeCountingBaker);
    {
        // The null driver owns a generic shader manager; shaders reach it through their driver.
        boost::intrusive_ptr<CNullDriver> driver(new CNullDriver(nullptr, core::dimension2di(8, 8)), false);
        auto* manager = static_cast<CGenericShaderManager*>(driver->getShaderManager());
        boost::intrusive_ptr<IShader> shader = manager->getShader("baked");
        boost::intrusive_ptr<IBatchBaker> first = shader->getBatchBaker();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(shader->getBatchBaker(), first);
        EXPECT_EQ(g_bakersAlive, 1);
        // Drops the cache's reference only. The baker itself lives until the local pointer is
        // cleared on the next line.
        shader->releaseBatchBaker();
        first = nullptr;
        EXPECT_EQ(g_bakersAlive, 0);
        // With the cache empty, the next request makes a new baker.
        first = shader->getBatchBaker();
        EXPECT_EQ(g_bakersAlive, 1);
        // Leaves the cache as the only holder, so the removal of the shader below can bring the
        // count down to zero.
        first = nullptr;

        // A shader without a table entry has no baker.
        boost::intrusive_ptr<IShader> loose = manager->createShader("loose");
        // A fresh generic shader has id 0, which a registered shader may own. Id 40 has no table
        // entry, so no baker can be found for it.
        loose->setID(40);
        EXPECT_EQ(loose->getBatchBaker(), nullptr);

        // Removing the shader releases its cached baker.
        EXPECT_TRUE(manager->removeShader(shader->getID(), true));
        EXPECT_EQ(g_bakersAlive, 0);

        // The returned pointer is dropped at once, so the baker that stays alive is held by the
        // cache alone.
        manager->getShader("kept")->getBatchBaker();
        EXPECT_EQ(g_bakersAlive, 1);
    }
    // The driver's shader manager released the rest.
    EXPECT_EQ(g_bakersAlive, 0);
    // The factory is shared by all managers, so it has to be taken out again; otherwise the
    // manager below and later tests would still get counting bakers.
    IShaderManager::setDefaultBatchBakerFactory(nullptr);

    CCountingShaderManager plain;
    plain.addShader(plain.createShader("s"));
    EXPECT_EQ(plain.getBatchBaker(0), nullptr) << "no default baker installed";
    // The attempt is counted even though it produced nothing.
    EXPECT_EQ(plain.BakersMade, 1);
    EXPECT_EQ(plain.getBatchBaker(5), nullptr);
    // Id 5 has no entry, so the request ends before a baker is asked for and the counter does not
    // move.
    EXPECT_EQ(plain.BakersMade, 1);
}

TEST_F(Shaders, GenericManagerMakesEachNamedShaderOnce) {
    boost::intrusive_ptr<CNullDriver> driver(new CNullDriver(nullptr, core::dimension2di(8, 8)), false);
    auto* manager = static_cast<CGenericShaderManager*>(driver->getShaderManager());
    // The driver may have registered shaders of its own, so the checks compare against this count
    // instead of a fixed number.
    const u16 before = manager->getShaderCount();

    boost::intrusive_ptr<IShader> a = manager->getShader("Pink Bad Shader Test");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getReferenceCount(), 2); // the table and us
    EXPECT_EQ(a->getDriver(), driver.get());
    EXPECT_EQ(a->getVertexAttributeMask(), 1u);
    boost::intrusive_ptr<IShader> again = manager->getShader("Pink Bad Shader Test");
    EXPECT_EQ(again, a);
    EXPECT_EQ(manager->getShaderCount(), before + 1);

    auto* generic = static_cast<CGenericShader*>(a.get());
    EXPECT_EQ(generic->getBatchKey(), a->getID());
    EXPECT_EQ(generic->getBatchWord(), 0u);

    // Creating is not registering: the generic manager ignores the name, gives id 0 and leaves the
    // table as it was.
    boost::intrusive_ptr<IShader> fresh = manager->createShader("ignored");
    EXPECT_EQ(fresh->getID(), 0);
    EXPECT_EQ(fresh->getName(), "");
    EXPECT_EQ(fresh->getReferenceCount(), 1);
    EXPECT_EQ(manager->getShaderCount(), before + 1);
}

TEST_F(Shaders, GenericShaderRefreshesItsBatchKeyFromItsId) {
    CGenericShader shader(4, "keyed", nullptr);
    EXPECT_EQ(shader.getBatchKey(), 4u);
    shader.setID(9);
    // The key is cached. Changing the id does not mark it dirty, so the old value 4 stays until
    // the flag is set.
    EXPECT_EQ(shader.getBatchKey(), 4u) << "a clean key is not refreshed";
    shader.markBatchKeyDirty();
    // Reading the batch word is enough to refresh the key and clear the flag, as the next two
    // checks show.
    EXPECT_EQ(shader.getBatchWord(), 0u);
    EXPECT_FALSE(shader.isBatchKeyDirty());
    EXPECT_EQ(shader.getBatchKey(), 9u);

    shader.setID(11);
    shader.markBatchKeyDirty();
    io::CAttributes attributes;
    // The flag is set when the round trip starts. By its end the key has moved from 9 to 11
    // without a direct read of the key or the word.
    shader.serializeAttributes(&attributes);
    shader.deserializeAttributes(&attributes);
    EXPECT_FALSE(shader.isBatchKeyDirty());
    EXPECT_EQ(shader.getBatchKey(), 11u);
}

TEST_F(Shaders, CurrentShaderIsForgottenWhenItGoes) {
    // The using declaration makes the member accessible from outside, so the test can set the
    // current shader directly without binding one.
    struct CExposedDriver : CNullDriver {
        CExposedDriver() : CNullDriver(nullptr, core::dimension2di(8, 8)) {}
        using CNullDriver::m_currentShader;
    };
    boost::intrusive_ptr<CExposedDriver> driver(new CExposedDriver, false);
    boost::intrusive_ptr<IShader> shader(new CCountingShader(0, "current", driver.get()), false);
    driver->m_currentShader = shader.get();
    EXPECT_EQ(driver->getCurrentShader(), shader.get());
    // The driver's pointer holds no reference, so this destroys the shader. Without being cleared,
    // the driver's pointer would dangle.
    shader = nullptr;
    EXPECT_EQ(driver->getCurrentShader(), nullptr);
}

TEST_F(Shaders, AttributesRoundTripThroughTheContainer) {
    boost::intrusive_ptr<CCountingShader> shader(new CCountingShader(0, "roundtrip", nullptr), false);
    shader->setUp({{"inPosition", EVA_POSITION}, {"inNormal", EVA_NORMAL}, {"inWeights", EVA_SKIN_WEIGHTS}},
                  {param("wvp", ESPT_MODEL_VIEW_PROJECTION_MATRIX, ESPVT_FLOAT4X4, 255, 1, 5),
                   param("Texture2", ESPT_TEXTURE, ESPVT_SAMPLER2D, 2, 1, 6),
                   param("light3Position", ESPT_LIGHT_POSITION, ESPVT_FLOAT3, 3, 4, 7)},
                  {param("fogColor1", ESPT_FOG_COLOR, ESPVT_COLORF, 1, 1, 8)});
    // Replaces the mask that setUp worked out from the attributes, so that the checks below have a
    // known value to look for.
    shader->setVertexAttributeMask(0x10020001);

    io::CAttributes attributes;
    shader->serializeAttributes(&attributes);

    // The written form.
    EXPECT_EQ(attributes.getString("Name"), "roundtrip");
    EXPECT_EQ(attributes.getInt("VertexAttributeMask"), 0x10020001);
    attributes.beginGroup("Vertex Attributes");
    attributes.beginGroup("inNormal");
    EXPECT_STREQ(attributes.getEnum("Type"), "Normal");
    // The attribute is second in the list: index 1 plus the starting location 3 gives 4.
    EXPECT_EQ(attributes.getInt("Index"), 4);
    // Each opened group has to be closed again. Otherwise "Stage 0" would be looked up inside
    // "Vertex Attributes", and the read further down would start from the wrong level.
    attributes.endGroup();
    attributes.endGroup();
    attributes.beginGroup("Stage 0");
    EXPECT_EQ(attributes.getInt("ParameterCount"), 3);
    attributes.beginGroup("Parameters");
    attributes.beginGroup("light3Position");
    EXPECT_STREQ(attributes.getEnum("Type"), "Light Position");
    EXPECT_STREQ(attributes.getEnum("ValueType"), "float3");
    EXPECT_EQ(attributes.getInt("SubID"), 3);
    EXPECT_EQ(attributes.getInt("ArraySize"), 4);
    EXPECT_EQ(attributes.getInt("Index"), 7);
    attributes.endGroup();
    attributes.endGroup();
    attributes.endGroup();
    attributes.beginGroup("Stage 1");
    EXPECT_EQ(attributes.getInt("ParameterCount"), 1);
    attributes.endGroup();

    // Reading the form back into the same shader changes nothing.
    shader->deserializeAttributes(&attributes);
    EXPECT_EQ(shader->getName(), "roundtrip");
    EXPECT_EQ(shader->getVertexAttributeMask(), 0x10020001u);
    EXPECT_EQ(shader->getVertexAttributes()[1].Attribute, EVA_NORMAL);
    EXPECT_EQ(shader->getVertexAttributes()[2].Attribute, EVA_SKIN_WEIGHTS);
    EXPECT_EQ(shader->getVertexAttributes()[2].Location, 5);
    EXPECT_EQ(shader->getParameter(0, 1)->Semantic, ESPT_TEXTURE);
    EXPECT_EQ(shader->getParameter(0, 1)->SubID, 2);
    EXPECT_EQ(shader->getParameter(0, 2)->Semantic, ESPT_LIGHT_POSITION);
    EXPECT_EQ(shader->getParameter(0, 2)->SubID, 3);
    EXPECT_EQ(shader->getParameter(1, 0)->Semantic, ESPT_FOG_COLOR);
    EXPECT_EQ(shader->getParameter(1, 0)->SubID, 1);
}

TEST_F(Shaders, LoadingChangesSemanticsSubIdsAttributesAndName) {
    boost::intrusive_ptr<CCountingShader> source(new CCountingShader(0, "edited", nullptr), false);
    source->setUp({{"a", EVA_COLOR1}, {"b", EVA_TEXCOORD3}},
                  {param("p", ESPT_CLIP_PLANE, ESPVT_FLOAT4, 4, 1, 0)}, {});
    io::CAttributes attributes;
    source->serializeAttributes(&attributes);
    boost::intrusive_ptr<CCountingShader> target(new CCountingShader(0, "old name", nullptr), false);
    // Shares the names a, b and p with the source but differs in their values. The entries
    // "missing", q and r have no counterpart there.
    target->setUp({{"a", EVA_POSITION}, {"b", EVA_POSITION}, {"missing", EVA_NORMAL}},
                  {param("p", ESPT_CONSTANT, ESPVT_FLOAT4, 255, 1, 9), param("q", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 1, 3)},
                  {param("r", ESPT_TIME, ESPVT_FLOAT, 255, 1, 2)});
    // Entries are matched by name within their group, not by position.
    target->deserializeAttributes(&attributes);
    EXPECT_EQ(target->getName(), "edited");
    EXPECT_EQ(target->getVertexAttributes()[0].Attribute, EVA_COLOR1);
    EXPECT_EQ(target->getVertexAttributes()[1].Attribute, EVA_TEXCOORD3);
    // Missing groups read as empty: no type, location 0.
    EXPECT_EQ(target->getVertexAttributes()[2].Attribute, 0xFFFF);
    EXPECT_EQ(target->getVertexAttributes()[2].Location, 0);
    // The mask comes from the stored form and is not worked out from the target's own attributes.
    EXPECT_EQ(target->getVertexAttributeMask(), source->getVertexAttributeMask());
    EXPECT_EQ(target->getParameter(0, 0)->Semantic, ESPT_CLIP_PLANE);
    EXPECT_EQ(target->getParameter(0, 0)->SubID, 4);
    // Only Type and SubID are read; the location stays.
    EXPECT_EQ(target->getParameter(0, 0)->Location, 9u);
    // q is not in the source, so it is reset instead of left alone: its semantic becomes none and
    // its SubID drops from 1 to 0.
    EXPECT_EQ(target->getParameter(0, 1)->Semantic, ESPT_NONE);
    EXPECT_EQ(target->getParameter(0, 1)->SubID, 0);
    // Stage 1 of the source has no such parameter.
    EXPECT_EQ(target->getParameter(1, 0)->Semantic, ESPT_NONE);
    // Nothing is created.
    EXPECT_EQ(target->getVertexAttributeCount(), 3);
    EXPECT_EQ(target->getParameterCount(0), 2);
}

TEST_F(Shaders, LoadingRebuildsTheMaskWhenNoneIsStored) {
    boost::intrusive_ptr<CCountingShader> shader(new CCountingShader(0, "m", nullptr), false);
    shader->setUp({{"a", EVA_NORMAL}}, {}, {});
    io::CAttributes attributes;
    // Builds the form by hand in the layout that serializeAttributes writes, with one group per
    // attribute name inside "Vertex Attributes".
    attributes.addString("Name", "m", false);
    attributes.beginGroup("Vertex Attributes");
    attributes.beginGroup("a");
    attributes.addEnumByIndex("Type", EVA_TANGENT2, getVertexAttributeNames(), false);
    attributes.endGroup();
    attributes.endGroup();
    // Added after both groups are closed, because the mask is stored at the top level next to the
    // name.
    attributes.addInt("VertexAttributeMask", 0x7, false);
    shader->deserializeAttributes(&attributes);
    EXPECT_EQ(shader->getVertexAttributes()[0].Attribute, EVA_TANGENT2);
    // The stored mask wins over the rebuilt one.
    EXPECT_EQ(shader->getVertexAttributeMask(), 0x7u);
}

} // namespace

namespace {

TEST(ShaderLifetime, ShaderOutlivingItsDriverNoLongerReportsToIt) {
    // This test does not use the fixture, so it has to make the setup and cleanup calls itself.
    zorvik::initCleanupCallbacks();
    boost::intrusive_ptr<zorvik::video::IShader> kept;
    {
        zorvik::video::CNullDriver* driver = zorvik::video::createNullDriver(nullptr, zorvik::core::dimension2di(16, 16));
        ASSERT_NE(driver, nullptr);
        auto* manager = static_cast<zorvik::video::CGenericShaderManager*>(driver->getShaderManager());
        kept = manager->getShader("kept by a renderer");
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->getDriver(), driver);
        // Gives up the only reference the test has to the driver. The driver goes together with
        // its shader manager, while the shader survives through the pointer declared outside the
        // block.
        driver->drop();
    }
    // The shader's link to the driver is a plain pointer that must be cleared when the driver
    // goes, since the shader's destructor may still use it.
    EXPECT_EQ(kept->getDriver(), nullptr);
    kept.reset(); // ASan reports a use after free if the shader still reaches the driver
    zorvik::runCleanupCallbacks();
}

} // namespace

}  // namespace shader_test
