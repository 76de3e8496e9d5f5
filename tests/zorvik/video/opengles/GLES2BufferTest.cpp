/*
 * Tests how a driver-made buffer moves between its client copy and its OpenGL storage: commit,
 * mapping, release, failed upload, cloning and destruction. The driver calls OpenGL through a
 * recorder, so the tests count the calls as well as checking buffer flags and names. The flags
 * tell the state: dirty means the client copy still has to be uploaded, committed means OpenGL has
 * the buffer. Most tests clear the recorder first or rely on SetUp doing so, which keeps earlier
 * calls out of the counts.
 */
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "video/opengles/COpenGLES2Buffer.h"

namespace gles2test {
// Everything below stays inside this file when unity builds join test files.
namespace gles2_buffer_test {
namespace {

// glBufferData of the real table with an invalid usage: OpenGL refuses it with an error, as a
// device out of memory would.
PFNGLBUFFERDATAPROC s_realBufferData = nullptr;
// Has the signature of the table entry it replaces. It drops the caller's usage and passes 0,
// which is no valid usage, so the real call raises an error and makes no storage. s_realBufferData
// must be set before the first call.
void GL_APIENTRY failingBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum) {
    s_realBufferData(target, size, data, 0);
}

class GLES2Buffers : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        // Forgets the calls made while the driver was created, so counts in the tests start at
        // zero.
        Recorder->clear();
    }

    // Fills the data with 0x5A so that a test can recognise it later. Size 0 gives a buffer with
    // null data. The block is handed over with the buffer and not freed here.
    boost::intrusive_ptr<IBuffer> makeBuffer(E_BUFFER_TYPE type, u32 size, E_BUFFER_USAGE usage = EBU_STATIC) {
        void* data = size ? IBuffer::allocateClientData(size) : nullptr;
        if (data) std::memset(data, 0x5A, size);
        boost::intrusive_ptr<IBuffer> buffer;
        Driver->createBuffer(buffer, type, usage, size, data, true);
        return buffer;
    }
    // The cast holds only for buffers created by this driver. Name 0 means that the buffer has no
    // OpenGL object.
    static GLuint nameOf(const boost::intrusive_ptr<IBuffer>& buffer) {
        return static_cast<COpenGLES2Buffer&>(*buffer).getGLName();
    }
};

TEST_F(GLES2Buffers, CommitMakesStorageAndUploadsTheClientCopy) {
    auto buffer = makeBuffer(EBT_VERTEX, 64);
    ASSERT_TRUE(buffer->hasFlags(EBF_DIRTY));
    // The argument tells whether to drop the client copy after the upload: false keeps it here,
    // true below leaves getData() null while the size stays 64.
    buffer->commit(false);
    EXPECT_NE(nameOf(buffer), 0u);
    EXPECT_TRUE(buffer->hasFlags(EBF_COMMITTED));
    EXPECT_FALSE(buffer->hasFlags(EBF_DIRTY));
    EXPECT_TRUE(buffer->getData());
    const auto uploads = Recorder->callsNamed("glBufferData");
    ASSERT_EQ(uploads.size(), 1u);
    // Arguments are recorded in call order: target, size, data, usage.
    EXPECT_EQ(uploads[0].args[0], GL_ARRAY_BUFFER);
    EXPECT_EQ(uploads[0].args[1], 64);
    EXPECT_EQ(uploads[0].args[3], GL_STATIC_DRAW);

    // A dirty committed buffer is uploaded again whole; dropping the client copy keeps the storage.
    std::memset(buffer->map(EBMA_WRITE_CLIENT), 1, 64);
    buffer->unmap();
    EXPECT_TRUE(buffer->hasFlags(EBF_DIRTY));
    buffer->commit(true);
    EXPECT_EQ(Recorder->count("glBufferData"), 2u);
    EXPECT_EQ(buffer->getData(), nullptr);
    EXPECT_EQ(buffer->getSize(), 64u);
    EXPECT_FALSE(buffer->hasFlags(EBF_DIRTY));
    EXPECT_TRUE(buffer->hasFlags(EBF_COMMITTED));
}

// With no bytes to upload, commit still generates a name and sets the committed flag, but neither
// binds nor uploads.
TEST_F(GLES2Buffers, EmptyVertexBufferGetsANameAndNoData) {
    auto buffer = makeBuffer(EBT_VERTEX, 0);
    buffer->commit(false);
    EXPECT_NE(nameOf(buffer), 0u);
    EXPECT_TRUE(buffer->hasFlags(EBF_COMMITTED));
    EXPECT_EQ(Recorder->count("glGenBuffers"), 1u);
    EXPECT_EQ(Recorder->count("glBufferData"), 0u);
    EXPECT_EQ(Recorder->count("glBindBuffer"), 0u);
}

TEST_F(GLES2Buffers, OtherBufferTypesNeverGetOpenGLStorage) {
    boost::intrusive_ptr<IBuffer> buffer;
    void* data = IBuffer::allocateClientData(16);
    // The cast makes a type that the driver does not back with OpenGL storage, so commit leaves
    // the buffer uncommitted and makes no call at all.
    Driver->createBuffer(buffer, static_cast<E_BUFFER_TYPE>(2), EBU_STATIC, 16, data, true);
    buffer->commit(false);
    EXPECT_EQ(nameOf(buffer), 0u);
    EXPECT_FALSE(buffer->hasFlags(EBF_COMMITTED));
    EXPECT_TRUE(Recorder->calls().empty()) << Recorder->describe();
}

TEST_F(GLES2Buffers, WriteMappingUsesOpenGLMemoryAndReadMappingTheClientCopy) {
    auto buffer = makeBuffer(EBT_VERTEX, 32);
    buffer->commit(false);
    // Write access on a committed buffer goes to OpenGL memory even though a client copy exists,
    // hence the pointer that differs from getData().
    void* write = buffer->map(EBMA_WRITE);
    ASSERT_NE(write, nullptr);
    EXPECT_NE(write, buffer->getData());
    EXPECT_TRUE(buffer->hasFlags(EBF_PLATFORM_MAPPED));
    EXPECT_EQ(buffer->getMappedPointer(), write);
    EXPECT_EQ(buffer->getMapAccess(), EBMA_WRITE);
    EXPECT_EQ(Recorder->count("glMapBufferOES"), 1u);
    buffer->unmap();
    EXPECT_FALSE(buffer->hasFlags(EBF_PLATFORM_MAPPED));
    EXPECT_EQ(buffer->getMappedPointer(), nullptr);
    EXPECT_EQ(Recorder->count("glUnmapBufferOES"), 1u);

    const void* read = buffer->mapConst(EBMA_READ);
    EXPECT_EQ(read, buffer->getData());
    EXPECT_FALSE(buffer->hasFlags(EBF_PLATFORM_MAPPED));
    // The access reported is the one granted: a plain read request turns into its client form
    // because the copy can serve it, and the map count stays at 1.
    EXPECT_EQ(buffer->getMapAccess(), EBMA_READ_CLIENT);
    buffer->unmap();
    EXPECT_EQ(Recorder->count("glMapBufferOES"), 1u);

    // Read-write maps in OpenGL only without a client copy; with one it marks the copy dirty.
    void* readWrite = buffer->map(EBMA_READ_WRITE);
    EXPECT_EQ(readWrite, buffer->getData());
    EXPECT_TRUE(buffer->hasFlags(EBF_DIRTY));
    EXPECT_EQ(buffer->getMapAccess(), EBMA_READ_WRITE_CLIENT);
    buffer->unmap();
}

TEST_F(GLES2Buffers, ReleasingABoundBufferClearsTheCachedBinding) {
    auto first = makeBuffer(EBT_INDEX, 8);
    first->commit(false);
    const GLuint name = nameOf(first);
    // Commit leaves the index buffer bound, and the driver remembers that name to skip repeated
    // binds.
    ASSERT_EQ(Driver->getBoundBuffer(EBT_INDEX), name);
    // Deleting a bound buffer resets the binding in OpenGL, so the remembered name must become 0
    // too. The buffer turns dirty again because its data has to be uploaded anew at the next
    // commit.
    first->releasePlatformStorage();
    EXPECT_EQ(Driver->getBoundBuffer(EBT_INDEX), 0u);
    EXPECT_FALSE(first->hasFlags(EBF_COMMITTED));
    EXPECT_TRUE(first->hasFlags(EBF_DIRTY));
    EXPECT_EQ(nameOf(first), 0u);

    // When OpenGL hands the freed name out again, binding it is not skipped.
    Recorder->clear();
    // A stale remembered name would make this bind look redundant, and OpenGL would be left with
    // no index buffer bound.
    Driver->bindBuffer(EBT_INDEX, name);
    EXPECT_EQ(Recorder->count("glBindBuffer"), 1u);
    EXPECT_EQ(Driver->getBoundBuffer(EBT_INDEX), name);
    Driver->bindBuffer(EBT_INDEX, 0);
}

TEST_F(GLES2Buffers, FailedAllocationTurnsTheBufferClientOnlyAndItStillDraws) {
    auto material = colourMaterial();
    ASSERT_TRUE(material);
    // The table where glBufferData fails.
    SGLDispatch failing = Real;
    // Saved before the failing table is put to use, since the replacement calls through this
    // pointer.
    s_realBufferData = Real.BufferData;
    failing.BufferData = &failingBufferData;
    Recorder = std::make_unique<CGLCallRecorder>(failing);
    // Lets go of the first driver's material before makeDriver is called again; a new one is made
    // from the second driver.
    material.reset();
    ASSERT_TRUE(makeDriver());
    material = colourMaterial();
    ASSERT_TRUE(material);

    const SColor red(255, 0, 0, 255);
    // Four corners from -1 to 1 form a strip over the whole target, so the centre pixel must come
    // out red.
    auto streams = makeStreams({{-1, -1, 0, red}, {1, -1, 0, red}, {-1, 1, 0, red}, {1, 1, 0, red}});
    IBuffer* buffer = streams->getStreams()[0].Buffer.get();
    clear();
    use(material);
    // The draw itself commits the buffer. When the upload fails, the buffer gives up its name,
    // becomes client-only and the same draw goes on from the client copy.
    draw(streams, EPT_TRIANGLE_STRIP, 4);
    EXPECT_TRUE(buffer->isClientOnly());
    EXPECT_TRUE(buffer->hasFlags(EBF_COMMIT_FAILED));
    EXPECT_FALSE(buffer->hasFlags(EBF_COMMITTED));
    EXPECT_EQ(static_cast<COpenGLES2Buffer*>(buffer)->getGLName(), 0u);
    // The name generated before the failed upload must be deleted, or it would leak.
    EXPECT_GE(Recorder->count("glDeleteBuffers"), 1u);
    EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), {255, 0, 0, 255}));

    // Later draws use the client copy without touching OpenGL buffers.
    Recorder->clear();
    draw(streams, EPT_TRIANGLE_STRIP, 4);
    // A failed commit is not retried on the next draw.
    EXPECT_EQ(Recorder->count("glBufferData"), 0u);
    EXPECT_EQ(Recorder->count("glGenBuffers"), 0u);
}

TEST_F(GLES2Buffers, CloneSharesTheClientCopyAndCopiesPlatformOnlyData) {
    auto source = makeBuffer(EBT_VERTEX, 16, EBU_DYNAMIC);
    boost::intrusive_ptr<IBuffer> clone = source->clone();
    EXPECT_EQ(clone->getData(), source->getData());
    EXPECT_EQ(clone->getSize(), 16u);
    EXPECT_EQ(clone->getUsage(), EBU_DYNAMIC);
    // The clone does not carry the owning flag, yet the memory must stay valid after the source is
    // gone, as the end of the test checks.
    EXPECT_FALSE(clone->hasFlags(EBF_OWNS_DATA));
    // The shared copy outlives the source.
    const void* shared = source->getData();
    source.reset();
    EXPECT_EQ(clone->getData(), shared);
    // Byte 15 is the last of the 16 that makeBuffer filled.
    EXPECT_EQ(static_cast<const u8*>(clone->getData())[15], 0x5A);
}

TEST_F(GLES2Buffers, DestroyingAMappedBufferUnmapsAndDeletesIt) {
    auto buffer = makeBuffer(EBT_VERTEX, 16);
    buffer->commit(false);
    ASSERT_NE(buffer->map(EBMA_WRITE), nullptr);
    // Cleared after the map, so the unmap and delete counted below come from the destruction.
    Recorder->clear();
    buffer.reset();
    EXPECT_EQ(Recorder->count("glUnmapBufferOES"), 1u);
    EXPECT_EQ(Recorder->count("glDeleteBuffers"), 1u);
}

} // namespace
}  // namespace gles2_buffer_test
} // namespace gles2test
