/*
 * Checks how a buffer juggles a client copy and a platform copy of its bytes: which one a mapping
 * returns, when the dirty and stale flags change, and who frees the memory. Tests build a
 * FakePlatformBuffer through makeBuffer or makeOwned, drive it with commit, map, mapConst, unmap
 * and reset, then read its flags, map state and call records. The map state packs the nesting
 * count into the low five bits and the outermost access above them, so 0x81 is one
 * EBMA_WRITE_CLIENT mapping. Successful mappings need matching unmap calls, because the platform
 * side is released when the count returns to zero.
 */
#include "BufferTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace buffer_test {

using namespace zorvik;
using namespace zorvik::video;
using qxtest::FakePlatformBuffer;

namespace {

// Passing false to the pointer adopts the reference a new buffer starts with instead of adding
// one; otherwise the count would never reach zero. With owns false, data must outlive the buffer.
boost::intrusive_ptr<FakePlatformBuffer> makeBuffer(E_BUFFER_USAGE usage, u32 size, void* data, bool owns) {
    return boost::intrusive_ptr<FakePlatformBuffer>(new FakePlatformBuffer(EBT_VERTEX, usage, size, data, owns),
                                                    false);
}

// Takes its memory from allocateClientData because the buffer frees an owned copy itself. A buffer
// built this way starts dirty when its size is not zero and its usage is not EBU_CLIENT_ONLY.
boost::intrusive_ptr<FakePlatformBuffer> makeOwned(E_BUFFER_USAGE usage, u32 size, u8 fill = 0) {
    void* data = IBuffer::allocateClientData(size);
    std::memset(data, fill, size);
    return makeBuffer(usage, size, data, true);
}

// A buffer starts dirty when there is something to upload: non-null data, a size above zero and a
// usage other than EBU_CLIENT_ONLY. EBF_OWNS_DATA follows the constructor argument alone, so it is
// set even with a null pointer.
TEST(Buffer, ConstructionMarksDirtyOnlyForPlatformBuffersWithData) {
    u8 external[64] = {};
    struct Case {
        E_BUFFER_USAGE usage;
        u32 size;
        bool withData;
        bool owns;
        u8 flags;
    } cases[] = {
        {EBU_STATIC, 64, true, false, EBF_DIRTY},
        {EBU_DYNAMIC, 64, true, false, EBF_DIRTY},
        {EBU_STREAM, 64, true, false, EBF_DIRTY},
        {EBU_CLIENT_ONLY, 64, true, false, 0},
        {EBU_STATIC, 0, true, false, 0},
        {EBU_STATIC, 64, false, false, 0},
        {EBU_STATIC, 64, false, true, EBF_OWNS_DATA},
        {EBU_CLIENT_ONLY, 0, false, true, EBF_OWNS_DATA},
    };
    for (const Case& c : cases) {
        auto buffer = makeBuffer(c.usage, c.size, c.withData ? external : nullptr, c.owns);
        // The table rows share one loop body, so the trace names the row that failed.
        SCOPED_TRACE(testing::Message() << "usage " << int(c.usage) << " size " << c.size << " data " << c.withData);
        EXPECT_EQ(buffer->getFlags(), c.flags);
        EXPECT_EQ(buffer->getMapState(), 0);
        EXPECT_EQ(buffer->getSize(), c.size);
        EXPECT_EQ(buffer->getUsage(), c.usage);
        EXPECT_EQ(buffer->getType(), EBT_VERTEX);
    }
    auto owned = makeOwned(EBU_STATIC, 64);
    EXPECT_EQ(owned->getFlags(), EBF_OWNS_DATA | EBF_DIRTY);
}

// The outermost mapping fixes both the pointer and the access. Inner mappings just raise the
// count, so 0x81 becomes 0x82 although the second call asks for EBMA_WRITE.
TEST(Buffer, NestedClientMappingKeepsFirstAccessAndUnwinds) {
    auto buffer = makeOwned(EBU_STATIC, 64);
    buffer->commits = 0;
    // Leave the dirty flag from construction out of the picture.
    buffer->commit(false);
    // Dropping the platform storage clears the committed flag but leaves the client copy, so the
    // buffer is clean and a dirty flag seen below can come from nothing but map.
    buffer->releasePlatformStorage();
    ASSERT_FALSE(buffer->hasFlags(EBF_DIRTY));

    void* first = buffer->map(EBMA_WRITE_CLIENT);
    EXPECT_EQ(first, buffer->getData());
    EXPECT_EQ(buffer->getMapState(), 0x81);
    EXPECT_TRUE(buffer->hasFlags(EBF_DIRTY));

    void* second = buffer->map(EBMA_WRITE);
    EXPECT_EQ(second, first);
    EXPECT_EQ(buffer->getMapState(), 0x82);
    EXPECT_EQ(buffer->getMapAccess(), EBMA_WRITE_CLIENT);

    buffer->unmap();
    EXPECT_EQ(buffer->getMapState(), 0x81);
    buffer->unmap();
    EXPECT_EQ(buffer->getMapState(), 0);
    // The client copy served both mappings, so neither platform hook may have been called.
    EXPECT_TRUE(buffer->mapImplAccesses.empty());
    EXPECT_EQ(buffer->unmapImplCalls, 0);
}

// The dirty flag is decided by the outermost mapping. A write mapping nested in a read mapping
// shares its pointer and access and leaves the buffer clean.
TEST(Buffer, NestedMappingDoesNotMarkDirty) {
    auto buffer = makeOwned(EBU_STATIC, 16);
    buffer->commit(false);
    buffer->releasePlatformStorage();
    ASSERT_NE(buffer->mapConst(EBMA_READ_CLIENT), nullptr);
    ASSERT_NE(buffer->map(EBMA_WRITE_CLIENT), nullptr);
    EXPECT_FALSE(buffer->hasFlags(EBF_DIRTY));
    EXPECT_EQ(buffer->getMapAccess(), EBMA_READ_CLIENT);
    buffer->unmap();
    buffer->unmap();
    EXPECT_EQ(buffer->getMapState(), 0);
}

// With no platform copy to bring up to date, a write access leaves the flags alone. The state 0xA1
// is the access bits 0xA0 plus a count of one.
TEST(Buffer, ClientOnlyMappingNeverMarksDirty) {
    auto buffer = makeOwned(EBU_CLIENT_ONLY, 16);
    ASSERT_NE(buffer->map(EBMA_READ_WRITE_CLIENT), nullptr);
    EXPECT_FALSE(buffer->hasFlags(EBF_DIRTY));
    EXPECT_EQ(buffer->getMapState(), 0xA1);
    buffer->unmap();
}

// A failed mapping returns null and takes no count, so the caller must not pair it with unmap.
TEST(Buffer, MapWithoutClientDataOrStorageReturnsNull) {
    auto buffer = makeBuffer(EBU_STATIC, 64, nullptr, true);
    for (E_BUFFER_MAP_ACCESS access : {EBMA_WRITE, EBMA_READ_WRITE, EBMA_WRITE_CLIENT, EBMA_READ_WRITE_CLIENT}) {
        EXPECT_EQ(buffer->map(access), nullptr);
        EXPECT_EQ(buffer->getMapState(), 0);
    }
    for (E_BUFFER_MAP_ACCESS access : {EBMA_READ, EBMA_READ_CLIENT}) {
        EXPECT_EQ(buffer->mapConst(access), nullptr);
        EXPECT_EQ(buffer->getMapState(), 0);
    }
    EXPECT_FALSE(buffer->hasFlags(EBF_DIRTY));
}

// While both copies exist, the client bit of the access picks the copy: plain accesses go through
// mapImpl, client accesses get the client copy and mark it dirty for the next commit.
TEST(Buffer, CommittedBufferMapsPlatformCopyExceptForClientAccess) {
    struct Case {
        E_BUFFER_MAP_ACCESS access;
        bool platform;              // the platform copy is returned
        E_BUFFER_MAP_ACCESS asked;  // what mapImpl was asked for
    } cases[] = {
        {EBMA_WRITE, true, EBMA_WRITE},
        {EBMA_READ_WRITE, true, EBMA_READ_WRITE},
        {EBMA_WRITE_CLIENT, false, EBMA_READ},
        {EBMA_READ_WRITE_CLIENT, false, EBMA_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.access));
        auto buffer = makeOwned(EBU_STATIC, 32, 7);
        buffer->commit(false);
        void* p = buffer->map(c.access);
        if (c.platform) {
            EXPECT_EQ(p, buffer->platform.data());
            ASSERT_EQ(buffer->mapImplAccesses.size(), 1u);
            EXPECT_EQ(buffer->mapImplAccesses[0], c.asked);
            EXPECT_TRUE(buffer->hasFlags(EBF_PLATFORM_MAPPED));
            // A nested mapping returns the platform pointer too.
            EXPECT_EQ(buffer->map(EBMA_WRITE_CLIENT), p);
            buffer->unmap();
            buffer->unmap();
            // Two unmap calls lead to one unmapImpl call, since the inner one merely lowers the
            // count from two to one.
            EXPECT_EQ(buffer->unmapImplCalls, 1);
            EXPECT_FALSE(buffer->hasFlags(EBF_PLATFORM_MAPPED));
        } else {
            EXPECT_EQ(p, buffer->getData());
            EXPECT_TRUE(buffer->mapImplAccesses.empty());
            EXPECT_TRUE(buffer->hasFlags(EBF_DIRTY));
            buffer->unmap();
            EXPECT_EQ(buffer->unmapImplCalls, 0);
        }
        EXPECT_EQ(buffer->getMapState(), 0);
    }
}

// Once commit(true) has dropped the client copy, a client access falls back to the platform copy.
// mapImpl then receives the access without its client bit, so EBMA_WRITE_CLIENT arrives as
// EBMA_WRITE.
TEST(Buffer, CommittedBufferWithoutClientCopyMapsPlatformForClientAccess) {
    auto buffer = makeOwned(EBU_STATIC, 32, 7);
    buffer->commit(true);
    ASSERT_EQ(buffer->getData(), nullptr);
    EXPECT_EQ(buffer->map(EBMA_WRITE_CLIENT), buffer->platform.data());
    EXPECT_EQ(buffer->mapImplAccesses.back(), EBMA_WRITE);
    buffer->unmap();
    EXPECT_EQ(buffer->map(EBMA_READ_WRITE_CLIENT), buffer->platform.data());
    EXPECT_EQ(buffer->mapImplAccesses.back(), EBMA_READ_WRITE);
    buffer->unmap();
    EXPECT_EQ(buffer->getMapState(), 0);
}

// Reads must see the newest bytes. A dirty client copy is newer than the platform copy, so
// mapConst prefers it until the next commit.
TEST(Buffer, MapConstReadsPlatformCopyOnlyWhenCommittedAndClean) {
    auto buffer = makeOwned(EBU_STATIC, 16, 1);
    // Dirty and not committed: the client copy.
    EXPECT_EQ(buffer->mapConst(EBMA_READ), buffer->getData());
    // EBMA_READ has no access bits set, which leaves just the count of one.
    EXPECT_EQ(buffer->getMapState(), 0x01);
    buffer->unmap();

    buffer->commit(false);
    EXPECT_EQ(buffer->mapConst(EBMA_READ), buffer->platform.data());
    EXPECT_EQ(buffer->mapImplAccesses.back(), EBMA_READ);
    buffer->unmap();

    // Written through the client copy: dirty again, so reads come from the client copy.
    buffer->map(EBMA_WRITE_CLIENT);
    buffer->unmap();
    // Remembering the number of calls lets the next check prove that the read did not go through
    // mapImpl.
    const std::size_t calls = buffer->mapImplAccesses.size();
    EXPECT_EQ(buffer->mapConst(EBMA_READ), buffer->getData());
    EXPECT_EQ(buffer->mapImplAccesses.size(), calls);
    buffer->unmap();
    EXPECT_FALSE(buffer->hasFlags(EBF_PLATFORM_MAPPED));
}

// When the platform copy is newer, a client read first brings the client copy up to date by
// mapping the platform for reading, copying and unmapping, all inside mapConst.
TEST(Buffer, ClientReadRefreshesStaleCopyOnce) {
    auto buffer = makeOwned(EBU_STATIC, 16, 1);
    buffer->commit(false);
    buffer->writePlatform(9);

    const u8* p = static_cast<const u8*>(buffer->mapConst(EBMA_READ_CLIENT));
    ASSERT_EQ(p, buffer->getData());
    EXPECT_EQ(buffer->mapImplAccesses.size(), 1u);
    EXPECT_EQ(buffer->mapImplAccesses[0], EBMA_READ);
    EXPECT_EQ(buffer->unmapImplCalls, 1);
    EXPECT_FALSE(buffer->hasFlags(EBF_STALE));
    EXPECT_FALSE(buffer->hasFlags(EBF_PLATFORM_MAPPED));
    // The temporary platform mapping wrote its own state through mapImpl; what remains must
    // describe the client mapping, 0x20 for the access plus one.
    EXPECT_EQ(buffer->getMapState(), 0x21);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 9);
    buffer->unmap();

    // Not stale any more: no second refresh.
    buffer->platform.assign(16, 3);
    // The platform bytes were set to 3 directly, not through writePlatform, so EBF_STALE stays
    // clear and the client copy must keep its 9s.
    ASSERT_NE(buffer->mapConst(EBMA_READ_CLIENT), nullptr);
    EXPECT_EQ(buffer->mapImplAccesses.size(), 1u);
    EXPECT_EQ(buffer->bytes()[0], 9);
    buffer->unmap();
    EXPECT_EQ(buffer->getMapState(), 0);
}

// Resetting to size zero releases an owned copy and marks the buffer dirty, while a borrowed array
// is merely forgotten and leaves it clean.
TEST(Buffer, ResetToZeroFreesOnlyOwnedDataAndMarksDirtyOnlyThen) {
    u8 external[32];
    std::memset(external, 0x5A, sizeof(external));
    auto borrowed = makeBuffer(EBU_STATIC, 32, external, false);
    borrowed->commit(false);
    borrowed->reset(0, nullptr, false);
    EXPECT_FALSE(borrowed->hasFlags(EBF_DIRTY));
    // Ownership reads as set although false was passed, because no borrowed pointer is left to
    // protect.
    EXPECT_TRUE(borrowed->hasFlags(EBF_OWNS_DATA));
    EXPECT_EQ(borrowed->getData(), nullptr);
    EXPECT_EQ(borrowed->getSize(), 0u);
    for (u8 b : external) EXPECT_EQ(b, 0x5A);

    auto owned = makeOwned(EBU_STATIC, 32);
    owned->commit(false);
    // Sets EBF_STALE first, so that the check below proves reset clears it.
    owned->writePlatform(1);
    owned->reset(0, nullptr, true); // ASan reports a leak if the copy is not freed
    EXPECT_TRUE(owned->hasFlags(EBF_DIRTY));
    EXPECT_FALSE(owned->hasFlags(EBF_STALE));
    EXPECT_EQ(owned->getData(), nullptr);

    auto clientOnly = makeOwned(EBU_CLIENT_ONLY, 32);
    clientOnly->reset(0, nullptr, true);
    EXPECT_FALSE(clientOnly->hasFlags(EBF_DIRTY));
}

// Dropping the copy at an unchanged size leaves the platform bytes valid, so the buffer stays
// clean; commit(true) takes that path through reset. At 64 to 128 bytes the storage no longer
// matches and the buffer turns dirty. With no copy to drop, even a new size leaves it clean.
TEST(Buffer, ResetWithoutDataMarksDirtyOnlyWhenACopyIsDroppedAndTheSizeChanges) {
    struct Case {
        bool hasCopy;
        u32 newSize;
        bool dirty;
    } cases[] = {
        {true, 128, true},
        {true, 64, false},
        {false, 128, false},
        {false, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "copy " << c.hasCopy << " size " << c.newSize);
        auto buffer = c.hasCopy ? makeOwned(EBU_STATIC, 64) : makeBuffer(EBU_STATIC, 64, nullptr, true);
        buffer->commit(false);
        ASSERT_FALSE(buffer->hasFlags(EBF_DIRTY));
        buffer->writePlatform(2);
        buffer->reset(c.newSize, nullptr, true);
        EXPECT_EQ(buffer->hasFlags(EBF_DIRTY), c.dirty);
        EXPECT_EQ(buffer->getData(), nullptr);
        EXPECT_EQ(buffer->getSize(), c.newSize);
        EXPECT_TRUE(buffer->hasFlags(EBF_OWNS_DATA));
        EXPECT_FALSE(buffer->hasFlags(EBF_STALE));
    }
}

// New data always replaces the old pointer, and the ownership flag follows the argument of the
// latest call. That flag decides whether the next reset or the destructor frees the memory.
TEST(Buffer, ResetWithDataReplacesCopyAndTracksOwnership) {
    auto buffer = makeOwned(EBU_STATIC, 16);
    buffer->commit(false);

    u8 external[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    buffer->reset(8, external, false); // the owned copy is freed (ASan checks)
    EXPECT_EQ(buffer->getData(), external);
    EXPECT_EQ(buffer->getSize(), 8u);
    EXPECT_TRUE(buffer->hasFlags(EBF_DIRTY));
    EXPECT_FALSE(buffer->hasFlags(EBF_OWNS_DATA));

    buffer->commit(false);
    // The same array handed in again carries new contents.
    buffer->reset(8, external, false);
    // Comparing pointers would miss this case, so a reset with data has to mark the buffer dirty
    // even when the address is the same.
    EXPECT_TRUE(buffer->hasFlags(EBF_DIRTY));

    void* taken = IBuffer::allocateClientData(24);
    // Ownership passes to the buffer here, so the test must not free this block itself.
    buffer->reset(24, taken, true);
    EXPECT_EQ(buffer->getData(), taken);
    EXPECT_TRUE(buffer->hasFlags(EBF_OWNS_DATA));
    for (u8 i = 0; i < 8; ++i) EXPECT_EQ(external[i], i + 1); // borrowed memory untouched

    auto clientOnly = makeOwned(EBU_CLIENT_ONLY, 16);
    clientOnly->reset(8, external, false);
    EXPECT_FALSE(clientOnly->hasFlags(EBF_DIRTY));
}

TEST(Buffer, ResetToZeroFreesOwnedDataHandedIn) {
    auto buffer = makeBuffer(EBU_STATIC, 0, nullptr, true);
    // The buffer was given ownership, so it has to free the block even though a size of zero means
    // it keeps no data.
    buffer->reset(0, IBuffer::allocateClientData(16), true); // not kept, and not leaked
    EXPECT_EQ(buffer->getData(), nullptr);
}

// The inner scope ends both buffers before the checks, so a destructor that touched the borrowed
// array would show up in its contents.
TEST(Buffer, DestructionFreesOwnedCopyAndLeavesBorrowedMemory) {
    u8 external[4] = {4, 3, 2, 1};
    {
        auto borrowed = makeBuffer(EBU_STATIC, 4, external, false);
        auto owned = makeOwned(EBU_STATIC, 4);
    }
    EXPECT_EQ(external[0], 4);
    EXPECT_EQ(external[3], 1);
}

// SMappedBuffer maps on construction and unmaps on destruction. A read access leaves the buffer
// clean, and the guard holds a reference, so the buffer cannot go away while mapped.
TEST(Buffer, ScopedMappingUnmapsAndChoosesReadOrWrite) {
    auto buffer = makeOwned(EBU_STATIC, 16);
    buffer->commit(false);
    {
        SMappedBuffer read(buffer, EBMA_READ_CLIENT);
        EXPECT_EQ(read.Pointer, buffer->getData());
        EXPECT_EQ(buffer->getMapState(), 0x21);
        EXPECT_FALSE(buffer->hasFlags(EBF_DIRTY));
        EXPECT_EQ(buffer->getReferenceCount(), 2);
    }
    EXPECT_EQ(buffer->getMapState(), 0);
    EXPECT_EQ(buffer->getReferenceCount(), 1);
    {
        SMappedBuffer write(buffer, EBMA_WRITE);
        EXPECT_EQ(write.Pointer, buffer->platform.data());
        SMappedBuffer moved(std::move(write));
        // Moving empties the source. If both objects kept the mapping, the scope would end with
        // two unmap calls for a count of one.
        EXPECT_EQ(write.Pointer, nullptr);
        EXPECT_EQ(buffer->getMapCount(), 1u);
    }
    EXPECT_EQ(buffer->getMapState(), 0);
    EXPECT_EQ(buffer->unmapImplCalls, 1);

    auto empty = makeBuffer(EBU_STATIC, 16, nullptr, true);
    {
        SMappedBuffer failed(empty, EBMA_WRITE_CLIENT);
        // A guard whose mapping failed must skip unmap as well, since no count was taken; the
        // state is checked after its destruction.
        EXPECT_EQ(failed.Pointer, nullptr);
    }
    EXPECT_EQ(empty->getMapState(), 0);
    SMappedBuffer none(boost::intrusive_ptr<IBuffer>(), EBMA_READ);
    EXPECT_EQ(none.Pointer, nullptr);
}

// The count has five bits, so 31 is its largest value. One more would turn 0x9F into 0xA0, which
// reads as another access with a count of zero. Further mappings are therefore refused with a log
// message and the state stays as it was.
TEST(Buffer, RefusesMappingBeyondThirtyOneNestedLevels) {
    qxtest::RecordingLogger logger;
    auto buffer = makeOwned(EBU_CLIENT_ONLY, 8);
    for (int i = 0; i < 31; ++i) ASSERT_NE(buffer->map(EBMA_WRITE_CLIENT), nullptr);
    EXPECT_EQ(buffer->getMapState(), 0x80 | 31);
    EXPECT_EQ(buffer->map(EBMA_WRITE_CLIENT), nullptr);
    EXPECT_EQ(buffer->mapConst(EBMA_READ), nullptr);
    EXPECT_EQ(buffer->getMapState(), 0x80 | 31);
    EXPECT_TRUE(logger.contains("too many nested mappings"));
    // The two refused calls took no count, so exactly 31 unmap calls bring the state back to zero.
    for (int i = 0; i < 31; ++i) buffer->unmap();
    EXPECT_EQ(buffer->getMapState(), 0);
}

} // namespace

}  // namespace buffer_test
