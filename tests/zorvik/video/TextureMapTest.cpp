/*
 * Checks how a texture hands out pointers to its texels and how it reaches the graphics side
 * through bind and mipmap regeneration. Mapping goes either to a client copy, allocated on demand,
 * or to the platform's storage once the texture is committed, and the tests follow the dirty
 * marks, flags and packed map state that result. Binding clears the dirty state, so several tests
 * bind first to start from a clean texture. Tests that call from a worker thread keep a
 * main-thread task consumer running meanwhile, because the worker's call completes only when the
 * main thread runs the posted task.
 */
#include "zorvik/video/DriverTestSupport.h"
#include "zorvik/video/TextureTestSupport.h"

#include "zorvikTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace texture_map_test {

using namespace texturetest;

namespace {

// Face 3, level 2 is chosen so that both parts of the offset count. A 4 x 4 face of four-byte
// texels takes 64 + 16 + 4 = 84 bytes, and faces start 128 bytes apart.
TEST(TextureMap, FirstMappingAllocatesTheClientCopyAndMarksItsLevel) {
    auto t = makeTexture(makeDesc(ETT_CUBE_MAP, EPF_R8G8B8A8, 4, 4, 1, true));
    t->bind(false);
    t->unbindImpl(); // storage released, data clean: only the mapping marks anything
    ASSERT_FALSE(t->hasDirtyLevels());

    u8* p = static_cast<u8*>(t->map(EBMA_READ_WRITE_CLIENT, 3, 2));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(t->getClientData(), nullptr);
    EXPECT_TRUE(t->hasFlags(ETXF_OWNS_CLIENT_DATA));
    // Level 2 lies behind levels 0 and 1 of its face, at 64 + 16 = 80, so the pointer is 3 * 128 +
    // 80 = 464 bytes into the copy. The 18 dirty levels below are 6 faces times 3 levels.
    EXPECT_EQ(p, static_cast<u8*>(t->getClientData()) + 3 * 128 + 80);
    // The new copy marks every level; the mapped one stays marked.
    EXPECT_EQ(dirtyLevels(*t).size(), 18u);
    EXPECT_TRUE(t->getDirtyBits() & ETDB_DATA);
    // The count sits in the low five bits and the access above them: 5 << 5 is 0xA0, plus a count
    // of 1.
    EXPECT_EQ(t->getMapState(), 0xA1) << "count 1, access 5";
    // The face takes the low three bits and the level the bits above, here 3 + 16 = 19.
    EXPECT_EQ(t->getMapTarget(), 3 | (2 << 3));
    EXPECT_FALSE(t->hasFlags(ETXF_MAPPED_FROM_START));
    t->unmap();
    EXPECT_EQ(t->getMapState(), 0);
    EXPECT_EQ(t->getMapTarget(), 0);
}

// The client copy exists before the mapping here, so nothing is newly allocated and just the
// mapped level may turn dirty, even for EBMA_READ.
TEST(TextureMap, EveryFirstMappingMarksItsLevelWhateverTheAccess) {
    auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8, 1, true));
    t->setClientData(ITexture::allocateClientData(t->getClientDataSize()), true, false);
    // Passing false keeps the client copy through the bind; unbindImpl then releases the storage,
    // so the mapping below uses the copy.
    t->bind(false);
    t->unbindImpl();
    ASSERT_FALSE(t->hasDirtyLevels());

    ASSERT_NE(t->map(EBMA_READ, 0, 1), nullptr);
    t->unmap();
    const std::vector<std::pair<u32, u32>> level1 = {{0, 1}};
    EXPECT_EQ(dirtyLevels(*t), level1);
    EXPECT_TRUE(t->getDirtyBits() & ETDB_DATA);
}

// The count goes 1, 2, stays at 2 for the refused call, rises to 3, and falls back to 0 through
// three unmaps. Access and target belong to the outermost mapping and last until the count reaches
// zero.
TEST(TextureMap, NestedMappingsOfTheSameLevel) {
    auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8, 1, true));
    void* first = t->map();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(t->hasFlags(ETXF_MAPPED_FROM_START));
    EXPECT_EQ(first, t->getClientData());
    EXPECT_EQ(t->map(), first);
    EXPECT_EQ(t->getMapCount(), 2u);
    EXPECT_EQ(t->getMapAccess(), EBMA_READ_WRITE_CLIENT);

    // Another level while (0, 0) is open: refused, nothing changes.
    const u8 state = t->getMapState();
    // State and target are saved because the refused call must leave both the count and the open
    // level as they were.
    const u8 target = t->getMapTarget();
    EXPECT_EQ(t->map(EBMA_READ_WRITE_CLIENT, 0, 1), nullptr);
    EXPECT_EQ(t->getMapState(), state);
    EXPECT_EQ(t->getMapTarget(), target);

    // A nested mapping keeps the first access.
    EXPECT_EQ(t->map(EBMA_WRITE, 0, 0), first);
    EXPECT_EQ(t->getMapAccess(), EBMA_READ_WRITE_CLIENT);
    t->unmap();
    t->unmap();
    EXPECT_EQ(t->getMapCount(), 1u);
    EXPECT_TRUE(t->hasFlags(ETXF_MAPPED_FROM_START));
    t->unmap();
    EXPECT_EQ(t->getMapState(), 0);
    EXPECT_FALSE(t->hasFlags(ETXF_MAPPED_FROM_START));
    // Unmapping with nothing open is harmless.
    t->unmap();
    EXPECT_EQ(t->getMapState(), 0);
}

// Five bits hold counts up to 31. One more would carry into the access bits: 0xBF + 1 is 0xC0,
// which would read as access 6 with a count of 0.
TEST(TextureMap, NestingStopsAt31) {
    auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 4, 4));
    for (int i = 0; i < 31; ++i) ASSERT_NE(t->map(), nullptr) << i;
    EXPECT_EQ(t->map(), nullptr);
    EXPECT_EQ(t->getMapCount(), 31u);
    for (int i = 0; i < 31; ++i) t->unmap();
    EXPECT_EQ(t->getMapState(), 0);
}

// With no client copy, a committed texture sends even the client accesses to the platform. The
// table is indexed by the requested access and holds what the platform is asked for: EBMA_WRITE
// for 0, 2 and 4, EBMA_READ_WRITE for 1, 3 and 5.
TEST(TextureMap, CommittedWithoutClientCopyMapsThroughThePlatform) {
    const E_BUFFER_MAP_ACCESS expected[] = {EBMA_WRITE, EBMA_READ_WRITE, EBMA_WRITE,
                                            EBMA_READ_WRITE, EBMA_WRITE, EBMA_READ_WRITE};
    for (u32 access = 0; access <= 5; ++access) {
        SCOPED_TRACE(testing::Message() << "access " << access);
        auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 4, 4));
        t->bind(false);
        ASSERT_EQ(t->getClientData(), nullptr);
        void* p = t->map(static_cast<E_BUFFER_MAP_ACCESS>(access), 0, 0);
        ASSERT_EQ(t->MapImplAccesses.size(), 1u);
        EXPECT_EQ(t->MapImplAccesses[0], expected[access]);
        EXPECT_EQ(p, t->Platform.data());
        EXPECT_EQ(t->getClientData(), nullptr) << "no client copy is made";

        // Nested mappings ask the platform for the pointer with the new count.
        EXPECT_EQ(t->map(static_cast<E_BUFFER_MAP_ACCESS>(access), 0, 0), t->Platform.data());
        // One entry after two mappings: the first pointer came from the platform's map call, and
        // only the nested one asked for the already mapped data.
        ASSERT_EQ(t->MappedDataCounts.size(), 1u);
        EXPECT_EQ(t->MappedDataCounts[0], 2u);
        // The platform's unmap must wait for the last open mapping, otherwise the outer pointer
        // would go stale while still in use.
        t->unmap();
        EXPECT_EQ(t->UnmapImplCalls, 0);
        t->unmap();
        EXPECT_EQ(t->UnmapImplCalls, 1);
        EXPECT_FALSE(t->hasFlags(ETXF_PLATFORM_MAPPED));
        EXPECT_EQ(t->getMapState(), 0);
    }
}

// The same committed texture takes both routes, and the access decides which: client access uses
// the copy and leaves its level dirty for a later bind, other access goes to the platform although
// a copy exists.
TEST(TextureMap, CommittedWithClientCopyUsesItForClientAccess) {
    auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 4, 4));
    t->setClientData(ITexture::allocateClientData(16), true, false);
    t->bind(false);
    ASSERT_TRUE(t->hasFlags(ETXF_COMMITTED));
    EXPECT_EQ(t->map(EBMA_WRITE_CLIENT, 0, 0), t->getClientData());
    t->unmap();
    // Checked before the platform access below, which adds the single entry expected at the end.
    EXPECT_TRUE(t->MapImplAccesses.empty());
    EXPECT_TRUE(t->isLevelDirty(0, 0));

    // Platform accesses still go to the platform.
    EXPECT_EQ(t->map(EBMA_READ, 0, 0), t->Platform.data());
    t->unmap();
    ASSERT_EQ(t->MapImplAccesses.size(), 1u);
    EXPECT_EQ(t->MapImplAccesses[0], EBMA_WRITE);
}

// A refusal must leave no trace: no open count and no client copy allocated along the way. The
// third case asks for level 3 because a 4 x 4 chain ends at level 2 (4, 2, 1).
TEST(TextureMap, RefusesWhatTheTextureDoesNotHold) {
    struct Case {
        const char* what;
        STextureDesc desc;
        bool level0Only;
        u32 face, level;
    };
    const Case cases[] = {
        {"seventh cube face", makeDesc(ETT_CUBE_MAP, EPF_L8, 4, 4), false, 6, 0},
        {"second face of a 2D texture", makeDesc(ETT_2D, EPF_L8, 4, 4), false, 1, 0},
        {"level past the chain", makeDesc(ETT_2D, EPF_L8, 4, 4, 1, true), false, 0, 3},
        {"level 1 of a level-0-only copy", makeDesc(ETT_2D, EPF_L8, 4, 4, 1, true), true, 0, 1},
        {"unknown format: nothing to allocate", makeDesc(ETT_2D, EPF_UNKNOWN, 4, 4), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = makeTexture(c.desc);
        // A null pointer with the last argument true allocates nothing yet; it just limits a later
        // copy to level 0.
        if (c.level0Only) t->setClientData(nullptr, true, true);
        EXPECT_EQ(t->map(EBMA_WRITE_CLIENT, c.face, c.level), nullptr);
        EXPECT_EQ(t->getMapState(), 0);
        EXPECT_EQ(t->getClientData(), nullptr);
    }

    // A level-0-only copy allocated on demand holds level 0 of every face, packed.
    auto cube = makeTexture(makeDesc(ETT_CUBE_MAP, EPF_L8, 8, 8, 1, true));
    cube->setClientData(nullptr, true, true);
    u8* face5 = static_cast<u8*>(cube->map(EBMA_WRITE_CLIENT, 5, 0));
    ASSERT_NE(face5, nullptr);
    // Level 0 takes 8 * 8 = 64 bytes and faces follow without padding, so face 5 starts at 320 and
    // its byte 63 is offset 383, the last one.
    EXPECT_EQ(face5, static_cast<u8*>(cube->getClientData()) + 5 * 64);
    face5[63] = 0xAB; // the last byte of the 384-byte copy
    cube->unmap();
}

// BindCalls counts the binds that reach the platform side, so an unchanged count means that bind
// returned early. Dirty levels bring it back, a changed filter does not.
TEST(TextureBind, CommittedAndCleanReturnsAtOnce) {
    auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 4, 4));
    t->bind(false);
    EXPECT_EQ(t->BindCalls, 1);
    t->bind(false);
    EXPECT_EQ(t->BindCalls, 1);

    // Sampler changes alone do not bring the bind back.
    t->setMagFilter(ETF_NEAREST);
    t->bind(false);
    EXPECT_EQ(t->BindCalls, 1);

    t->markLevelsDirty(true);
    t->bind(true);
    EXPECT_EQ(t->BindCalls, 2);
}

// The 64 bytes are level 0 of the 8 x 8 texture. The level-0-only flag has to survive the loss of
// the copy it described.
TEST(TextureBind, DiscardingTheClientCopyKeepsLevel0Only) {
    auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8, 1, true));
    t->setClientData(ITexture::allocateClientData(64), true, true);
    t->bind(true);
    EXPECT_EQ(t->getClientData(), nullptr);
    EXPECT_TRUE(t->hasFlags(ETXF_LEVEL0_ONLY));
    EXPECT_FALSE(t->getDirtyBits() & ETDB_DATA);
}

// The bind may not run on the worker itself, so the main thread has to keep processing tasks until
// the worker reports done; without the loop the worker would wait for a task nobody runs.
TEST(TextureBind, FromAnotherThreadRunsOnTheMainThread) {
    task::CMainThreadTaskConsumer mainConsumer;
    auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 4, 4));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        t->bind(false);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        mainConsumer.process(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joining before the checks means the texture's plain counters are no longer shared with a
    // running thread.
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(t->BindCalls, 1);
    EXPECT_TRUE(t->BoundOnMainThread);
    EXPECT_TRUE(t->hasFlags(ETXF_COMMITTED));
}

// Both the driver feature and a mip chain are needed. When either is missing the call must return
// before binding, which the zero BindCalls show.
TEST(TextureBind, RegenerateMipmapLevels) {
    drivertest::CTestDriver driver;
    struct Case {
        const char* what;
        bool feature;
        bool mips;
        bool expected;
    };
    const Case cases[] = {
        {"mip chain on a driver that generates mipmaps", true, true, true},
        {"without the feature", false, true, false},
        {"single level", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver.setFeature(EDF_MIPMAP_GENERATION, c.feature);
        auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8, 1, c.mips), &driver);
        EXPECT_EQ(t->regenerateMipmapLevels(), c.expected);
        EXPECT_EQ(t->RegenerateCalls, c.expected ? 1 : 0);
        EXPECT_EQ(t->BindCalls, c.expected ? 1 : 0) << "bound before the rebuild";
    }

    // Without a driver there is nothing to ask.
    auto orphan = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8, 1, true));
    EXPECT_FALSE(orphan->regenerateMipmapLevels());
}

// The driver is declared before the texture and so destroyed after it, as the texture refers to
// it.
TEST(TextureBind, RegenerateFromAnotherThreadReturnsTheMainThreadsResult) {
    task::CMainThreadTaskConsumer mainConsumer;
    drivertest::CTestDriver driver;
    driver.setFeature(EDF_MIPMAP_GENERATION, true);
    auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8, 1, true), &driver);
    // The value -1 stands for no answer yet, so a false result, stored as 0, still ends the loop
    // below.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = t->regenerateMipmapLevels() ? 1 : 0; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (result < 0 && std::chrono::steady_clock::now() < deadline) {
        mainConsumer.process(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(t->RegenerateCalls, 1);
    EXPECT_TRUE(t->BoundOnMainThread);
}

// The free function also accepts null and answers false. The first three calls come from the main
// thread, the loop then repeats the two real textures from a worker.
TEST(TextureBind, FreeRegenerationRunsOnTheGraphicsThreadAndAnswersItsResult) {
    task::CMainThreadTaskConsumer mainConsumer;
    drivertest::CTestDriver driver;
    driver.setFeature(EDF_MIPMAP_GENERATION, true);
    auto chain = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8, 1, true), &driver);
    auto single = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8, 1, false), &driver);
    EXPECT_TRUE(regenerateMipmapLevels(chain.get()));
    EXPECT_FALSE(regenerateMipmapLevels(single.get()));
    EXPECT_FALSE(regenerateMipmapLevels(nullptr));

    for (auto* t : {chain.get(), single.get()}) {
        std::atomic<int> result{-1};
        std::thread worker([&] { result = regenerateMipmapLevels(t) ? 1 : 0; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (result < 0 && std::chrono::steady_clock::now() < deadline) {
            mainConsumer.process(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
        EXPECT_EQ(result, t == chain.get() ? 1 : 0);
    }
    // One rebuild from the direct call and one from the worker. The single-level texture never
    // gets that far on either route.
    EXPECT_EQ(chain->RegenerateCalls, 2);
    EXPECT_TRUE(chain->BoundOnMainThread);
    EXPECT_EQ(single->RegenerateCalls, 0);
}

} // namespace

}  // namespace texture_map_test
