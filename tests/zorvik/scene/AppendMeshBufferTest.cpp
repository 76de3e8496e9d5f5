// The append mesh buffer: its buffers and client memory, stream binding and clearing, mapping, and
// the small helpers that live with the bakers (affine products, random names).
#include "zorvik/video/BatchingTestSupport.h"

#include "scene/CAppendMeshBuffer.h"
#include "scene/makeRandomName.h"
#include "scene/multiplyAffine.h"

#include <cctype>
#include <cstdlib>

// Everything below stays inside this file when unity builds join test files.
namespace append_mesh_buffer_test {

using namespace batchtest;
using zorvik::scene::CAppendMeshBuffer;

namespace {

// The animated buffers are locals of the test bodies, so they are gone before TearDown drops the
// driver they were made with.
class AppendMeshBuffer : public ::testing::Test {
protected:
    void SetUp() override { Driver = new CRecordingDriver(false); }
    void TearDown() override { Driver->drop(); }
    CRecordingDriver* Driver = nullptr;
};

TEST_F(AppendMeshBuffer, NewBufferHasClientMemoryAndNothingBound) {
    // The false argument makes the pointer adopt the reference the object was created with, which
    // is why the count is 1 and not 2.
    boost::intrusive_ptr<CAppendMeshBuffer> a(new CAppendMeshBuffer(4096, 600, Driver, EBU_DYNAMIC, 0xFFFFFFFF), false);
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(a->getVertexCapacity(), 4096u);
    EXPECT_EQ(a->getIndexCapacity(), 600u);
    EXPECT_EQ(a->getVertexSize(), 1u);
    EXPECT_EQ(a->getIndexSize(), 2u);
    EXPECT_EQ(a->getVertexBytesUsed(), 0u);
    ASSERT_TRUE(a->getVertexBuffer());
    ASSERT_TRUE(a->getIndexBuffer());
    EXPECT_NE(a->getVertexBuffer()->getData(), nullptr) << "no platform storage: client memory";
    EXPECT_EQ(a->getVertexBuffer()->getSize(), 4096u);
    EXPECT_EQ(a->getIndexBuffer()->getType(), EBT_INDEX);
    EXPECT_TRUE(a->hasClientMemory());
    EXPECT_EQ(a->getPrimitiveStream().IndexBuffer, a->getIndexBuffer());
    EXPECT_EQ(a->getPrimitiveStream().IndexType, EIT_16BIT);
    EXPECT_EQ(a->getPrimitiveStream().PrimitiveType, EPT_TRIANGLES);
    // A record for every attribute, each at the index of its semantic.
    ASSERT_EQ(a->getStreams()->getStreamCount(), static_cast<u32>(EVA_COUNT));
    // Since a record's position equals its attribute number, code may index the records directly
    // with EVA_COLOR0 and the like.
    for (u32 i = 0; i < EVA_COUNT; ++i) EXPECT_EQ(a->getStreams()->getStreams()[i].Attribute, i);
    EXPECT_TRUE(a->getBoundAttributes().empty());
}

TEST_F(AppendMeshBuffer, BoundStreamsShareTheVertexBufferUntilCleared) {
    boost::intrusive_ptr<CAppendMeshBuffer> a(new CAppendMeshBuffer(4096, 600, Driver, EBU_CLIENT_ONLY, 0xFFFFFFFF),
                                              false);
    a->bindStream(EVA_POSITION, 0, EVAVT_FLOAT, 3);
    // The colour follows the three position floats, 3 * 4 = 12 bytes in, and its four bytes
    // complete the 16-byte vertex.
    a->bindStream(EVA_COLOR0, 12, EVAVT_UBYTE, 4);
    // The size is set after the binding and still arrives as the stride of the records already
    // bound.
    a->setVertexSize(16);
    const SVertexStream& colour = a->getStreams()->getStreams()[EVA_COLOR0];
    EXPECT_EQ(colour.Buffer, a->getVertexBuffer());
    EXPECT_EQ(colour.Offset, 12u);
    EXPECT_EQ(colour.Stride, 16u);
    EXPECT_EQ(a->getBoundAttributes(), (core::array<u8>{EVA_POSITION, EVA_COLOR0}));
    EXPECT_EQ(a->getVertexBuffer()->getReferenceCount(), 3) << "the buffer and two records";

    a->setVertexBytesUsed(64);
    ASSERT_TRUE(a->map());
    // Clearing also ends the mapping and forgets the used bytes, so old vertices are not counted
    // for the next layout.
    a->clearStreams();
    EXPECT_FALSE(a->isMapped());
    EXPECT_EQ(a->getVertexBytesUsed(), 0u);
    for (const SVertexStream* r = a->getStreams()->getStreams(); r != a->getStreams()->getStreamsEnd(); ++r)
        EXPECT_NE(r->Buffer, a->getVertexBuffer());
    // Back to 1: each cleared record must give up its reference, or the vertex buffer would
    // outlive its owner.
    EXPECT_EQ(a->getVertexBuffer()->getReferenceCount(), 1);
    EXPECT_TRUE(a->getBoundAttributes().empty());
}

TEST_F(AppendMeshBuffer, MappingHoldsOneLevelOnEachBuffer) {
    boost::intrusive_ptr<CAppendMeshBuffer> a(new CAppendMeshBuffer(256, 60, Driver, EBU_CLIENT_ONLY, 0xFFFFFFFF), false);
    ASSERT_TRUE(a->map());
    EXPECT_EQ(a->getMappedVertices(), a->getVertexBuffer()->getData());
    EXPECT_EQ(a->getMappedIndices(), a->getIndexBuffer()->getData());
    ASSERT_TRUE(a->map()) << "mapped already: nothing more";
    // A repeated map does not nest, so the single unmap below is enough to bring both counts to 0.
    EXPECT_EQ(a->getVertexBuffer()->getMapCount(), 1u);
    a->unmap();
    EXPECT_FALSE(a->isMapped());
    EXPECT_EQ(a->getVertexBuffer()->getMapCount(), 0u);
    EXPECT_EQ(a->getIndexBuffer()->getMapCount(), 0u);

    a->setVertexBytesUsed(10);
    a->setIndexBytesUsed(6);
    a->reset();
    EXPECT_EQ(a->getVertexBytesUsed() + a->getIndexBytesUsed(), 0u);
    // Destroyed while mapped: the mapping ends with it.
    ASSERT_TRUE(a->map());
}

TEST(AffineProduct, MatchesTheFullProductOfAffineMatrices) {
    // A quarter turn in the xy plane with a translation. Together with the unequal scale of b it
    // does not commute, so swapped operands would give a different product.
    core::matrix4 a;
    a[0] = 0.f;
    a[1] = 1.f;
    a[4] = -1.f;
    a[5] = 0.f;
    a.setTranslation(core::vector3df(1, 2, 3));
    core::matrix4 b;
    b.setScale(core::vector3df(2, 3, 4));
    b.setTranslation(core::vector3df(-1, 0, 5));
    core::matrix4 out;
    scene::multiplyAffine(a, b, out);
    core::matrix4 full;
    full.setProduct(a, b);
    for (u32 i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], full[i]) << i;

    // The identity on the left must return b exactly, hence the comparison without tolerance.
    scene::multiplyAffine(core::kIdentityMatrix, b, out);
    EXPECT_EQ(out, b);
    // The output may be an operand.
    core::matrix4 square;
    // Taken before the aliased call, which overwrites a. A product that wrote its elements
    // straight into the output would read some of them back as input.
    square.setProduct(a, a);
    scene::multiplyAffine(a, a, a);
    for (u32 i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a[i], square[i]) << i;
}

TEST(RandomNames, AreOfTheLengthAndAlphabet) {
    // A fixed seed makes names drawn from the C library's generator repeat from run to run.
    std::srand(7);
    const core::stringc name = core::makeRandomName(20);
    ASSERT_EQ(name.size(), 20u);
    // isalnum is undefined for negative values, so the character goes through unsigned char.
    for (char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    EXPECT_TRUE(core::makeRandomName(0).empty());
    // A negative length counts as zero and is not converted to a huge unsigned size.
    EXPECT_TRUE(core::makeRandomName(-3).empty());
}

} // namespace

}  // namespace append_mesh_buffer_test
