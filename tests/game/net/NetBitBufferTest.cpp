/*
 * Checks a fixed-size buffer that writes and reads values bit by bit, with separate write and read
 * positions, error flags and a mark to roll back to. Most tests write a few values and then
 * compare either the raw bytes or what is read back. A failed write blocks the later ones until
 * Mark or Rollback clears the flags, which is why Mark appears between independent attempts.
 */
#include "net/NetBitBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace net_bit_buffer_test {

namespace {

std::vector<uint8_t> Bytes(const NetBitBuffer& b) {
    // A partly filled last byte counts as used, so 17 bits give 3 bytes.
    std::vector<uint8_t> out(b.GetBytesUsed());
    b.CopyOut(out.data());
    return out;
}

TEST(NetBitBuffer, ChunkFillsBytesFromTheMostSignificantBit) {
    NetBitBuffer b(16);
    ASSERT_TRUE(b.WriteBits(5, 3));
    // 5 is 101 in binary, and placed at the top of the byte it becomes 1010 0000, or 0xA0.
    EXPECT_EQ(b.GetData()[0], 0xA0);
    EXPECT_EQ(b.GetBitsWritten(), 3);
}

TEST(NetBitBuffer, BitThenByteSpansTwoBytes) {
    NetBitBuffer b(16);
    ASSERT_TRUE(b.WriteBit(1));
    ASSERT_TRUE(b.WriteUInt(0xFF, 8));
    // The lone bit pushes the byte one place along: nine 1 bits fill the first byte and leave one
    // at the top of the second, 0x80.
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xFF, 0x80}));
}

TEST(NetBitBuffer, IntegersAreStoredLeastSignificantChunkFirst) {
    NetBitBuffer b(16);
    ASSERT_TRUE(b.WriteUInt(0x1234, 16));
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(b.ReadUInt(16), 0x1234u);
    EXPECT_FALSE(b.HasError());
}

TEST(NetBitBuffer, SeventeenBitValueEndsWithItsTopBitAlone) {
    NetBitBuffer b(16);
    ASSERT_TRUE(b.WriteUInt(0x1ABCD, 17));
    // The value goes out as chunks of 8, 8 and 1 bits, lowest first: 0xCD, 0xAB and then a single
    // 1 at the top of the last byte.
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xCD, 0xAB, 0x80}));
    EXPECT_EQ(b.ReadUInt(17), 0x1ABCDu);
}

TEST(NetBitBuffer, RoundTripsEveryWidthAtEveryOffset) {
    std::mt19937 rng(1234);
    for (int offset = 0; offset < 8; ++offset) {
        for (int n = 1; n <= 32; ++n) {
            const uint32_t v = rng();
            NetBitBuffer b(16);
            for (int i = 0; i < offset; ++i) b.WriteBit(i & 1);
            ASSERT_TRUE(b.WriteUInt(v, n)) << "offset " << offset << " n " << n;
            for (int i = 0; i < offset; ++i) ASSERT_EQ(b.ReadBit(), uint32_t(i & 1));
            // Width 32 is handled apart because shifting a 32-bit value by 32 is undefined in C++.
            const uint32_t expected = n == 32 ? v : (v & ((1u << n) - 1u));
            EXPECT_EQ(b.ReadUInt(n), expected) << "offset " << offset << " n " << n << " seed 1234";
            EXPECT_FALSE(b.HasError());
        }
    }
}

TEST(NetBitBuffer, ChunkWriteNeedsNineFreeBitsButSingleBitsFillTheEnd) {
    NetBitBuffer chunks(2);
    EXPECT_TRUE(chunks.WriteBits(0xAB, 8));
    // A chunk write asks for one bit more than its 8 bits here, so it cannot fill the last byte,
    // while the single bits below can.
    EXPECT_FALSE(chunks.WriteBits(0xCD, 8)) << "8 bits free, 9 needed";
    EXPECT_TRUE(chunks.HasErrorFlag(NetBitBuffer::ERROR_WRITE_OVERFLOW));
    EXPECT_EQ(chunks.GetBitsWritten(), 8);

    NetBitBuffer bits(2);
    EXPECT_TRUE(bits.WriteBits(0xAB, 8));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(bits.WriteBit(1)) << i;
    EXPECT_EQ(bits.GetFreeBits(), 0);
    EXPECT_FALSE(bits.WriteBit(1));
    EXPECT_EQ(Bytes(bits), (std::vector<uint8_t>{0xAB, 0xFF}));
}

TEST(NetBitBuffer, FailedWriteBlocksLaterWritesUntilMarkOrRollback) {
    NetBitBuffer b(2);
    ASSERT_TRUE(b.WriteBits(1, 8));
    ASSERT_FALSE(b.WriteUInt(0x1234, 16));
    EXPECT_EQ(b.GetBitsWritten(), 8) << "a failed integer write leaves nothing behind";
    EXPECT_FALSE(b.WriteBit(1)) << "would fit, but the overflow flag is set";
    // Mark clears the error flags as well as noting the position, so the next write is judged
    // afresh.
    b.Mark();
    EXPECT_TRUE(b.WriteBit(1));

    NetBitBuffer c(2);
    c.Mark();
    c.WriteBits(1, 8);
    // This one fails, as 8 bits are free and 9 are needed. Rollback then returns to the mark and
    // clears the flag.
    c.WriteBits(1, 8);
    ASSERT_TRUE(c.HasError());
    c.Rollback();
    EXPECT_FALSE(c.HasError());
    EXPECT_TRUE(c.WriteBit(1));
}

TEST(NetBitBuffer, RollbackRestoresPositionAndClearsEverythingAfterIt) {
    NetBitBuffer b(8);
    b.WriteUInt(0x5, 3);
    b.Mark();
    b.WriteUInt(0xFFFFFFFF, 32);
    b.WriteBit(1);
    b.Rollback();
    EXPECT_EQ(b.GetBitsWritten(), 3);
    EXPECT_FALSE(b.HasError());
    EXPECT_EQ(b.GetData()[0], 0xA0);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(b.GetData()[i], 0) << i;
    // A 1 bit stood here before the rollback. Writing a 0 must leave 0xA0 unchanged, so nothing of
    // the old data may survive.
    b.WriteBit(0);
    EXPECT_EQ(b.GetData()[0], 0xA0);
}

TEST(NetBitBuffer, ShortReadFailsWithoutMoving) {
    NetBitBuffer b(4);
    b.WriteBits(3, 2);
    // Two bits are written and three are asked for: the read gives 0 and leaves the position
    // alone, so both bits can still be read.
    EXPECT_EQ(b.ReadBits(3), 0u);
    EXPECT_TRUE(b.HasErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN));
    EXPECT_EQ(b.GetBitsRead(), 0);
    EXPECT_EQ(b.ReadBits(2), 3u) << "a read error does not block later reads";
    EXPECT_EQ(b.ReadUInt(1), 0u);
    uint8_t out[2] = {9, 9};
    EXPECT_FALSE(b.ReadBytes(out, 1));
    // A failed byte read leaves the target array as it was.
    EXPECT_EQ(out[0], 9);
}

TEST(NetBitBuffer, ReadBitGuardsOnlyTheStorageEnd) {
    NetBitBuffer b(1);
    b.WriteBit(1);
    EXPECT_EQ(b.ReadBit(), 1u);
    // ReadBit goes by the capacity and not by the bits written, so a one-byte buffer yields 8 bits
    // before the ninth sets the error. ReadBits stops at the written bits instead.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(b.ReadBit(), 0u);
    EXPECT_FALSE(b.HasError()) << "past the written bits but inside the storage";
    EXPECT_EQ(b.ReadBit(), 0u);
    EXPECT_TRUE(b.HasErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN));
}

TEST(NetBitBuffer, ChunkReadAtTheLastByteStaysInsideTheStorage) {
    // The combined two-byte read must not touch the byte after the storage.
    const uint8_t data[2] = {0x00, 0xC3};
    NetBitBuffer b(2);
    b.SetData(data, 2);
    EXPECT_EQ(b.ReadBits(8), 0u);
    EXPECT_EQ(b.ReadBits(8), 0xC3u);
    EXPECT_FALSE(b.HasError());
}

TEST(NetBitBuffer, BytesRoundTripAlignedAndUnaligned) {
    const uint8_t src[5] = {1, 0x80, 0xFF, 0x7E, 0x42};
    // A lead of 0 tests whole-byte alignment, and 1 to 7 make each byte straddle two.
    for (int lead = 0; lead < 8; ++lead) {
        NetBitBuffer b(8);
        for (int i = 0; i < lead; ++i) b.WriteBit(1);
        ASSERT_TRUE(b.WriteBytes(src, 5)) << lead;
        for (int i = 0; i < lead; ++i) b.ReadBit();
        uint8_t out[5] = {};
        ASSERT_TRUE(b.ReadBytes(out, 5));
        EXPECT_EQ(std::memcmp(out, src, 5), 0) << lead;
    }
    NetBitBuffer full(2);
    // The write is refused as a whole; the two bytes that would fit are not written.
    EXPECT_FALSE(full.WriteBytes(src, 3));
    EXPECT_EQ(full.GetBitsWritten(), 0);
}

TEST(NetBitBuffer, StringsCarryAByteCount) {
    struct Case {
        std::string text;
        int limit;
        int count;
        std::string readBack;
    };
    const std::string forty(40, 'x');
    // A limit of 0 means no limit from the caller, but the count is a single byte, so 300
    // characters are cut to 255. With a limit of 32 the forty characters take 8 * (1 + 32) = 264
    // bits.
    const Case cases[] = {
        {"", 32, 0, ""},
        {"hello", 0, 5, "hello"},
        {forty, 32, 32, std::string(32, 'x')},
        {std::string(300, 'y'), 0, 255, std::string(255, 'y')},
    };
    for (const Case& c : cases) {
        NetBitBuffer b(600);
        ASSERT_TRUE(b.WriteString(c.text.c_str(), c.limit));
        EXPECT_EQ(b.GetData()[0], c.count) << c.text.size();
        EXPECT_EQ(b.GetBitsWritten(), 8 * (1 + c.count));
        EXPECT_EQ(b.ReadString(), c.readBack);
        EXPECT_FALSE(b.HasError());
    }
}

TEST(NetBitBuffer, StringWithZeroByteReadsBackCutThere) {
    const uint8_t raw[] = {4, 'a', 0, 'b', 'c'};
    NetBitBuffer b(8);
    b.SetData(raw, sizeof(raw));
    EXPECT_EQ(b.ReadString(), "a");
    // All 4 counted bytes are consumed although the text ends at the zero, so whatever follows the
    // string would still be read from the right place.
    EXPECT_EQ(b.GetUnreadBits(), 0);
}

TEST(NetBitBuffer, StringCountBeyondTheDataReadsEmptyWithAnError) {
    const uint8_t raw[] = {200, 'a', 'b'};
    NetBitBuffer b(8);
    b.SetData(raw, sizeof(raw));
    EXPECT_EQ(b.ReadString(), "");
    EXPECT_TRUE(b.HasErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN));
}

TEST(NetBitBuffer, CopyKeepsDataAndPositionsButNotMarksOrFlags) {
    NetBitBuffer b(8);
    b.WriteUInt(0xBEEF, 16);
    b.ReadBits(4);
    b.Mark();
    b.ReadBits(8);
    b.SetErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN);
    NetBitBuffer copy(b);
    EXPECT_EQ(copy.GetCapacity(), 8);
    EXPECT_EQ(copy.GetBitsWritten(), 16);
    EXPECT_EQ(copy.GetBitsRead(), 12);
    EXPECT_FALSE(copy.HasError());
    // The original was marked at read position 4. The copy returns to 0, so the mark was not
    // carried over.
    copy.Rollback();
    EXPECT_EQ(copy.GetBitsRead(), 0) << "marks start at 0";
}

TEST(NetBitBuffer, SetDataIsCutToTheCapacity) {
    std::vector<uint8_t> big(32, 0xAA);
    NetBitBuffer b(4);
    b.SetData(big.data(), int(big.size()));
    EXPECT_EQ(b.GetBitsWritten(), 32);
    EXPECT_EQ(b.GetBytesUsed(), 4);
}

TEST(NetBitBuffer, ZeroCapacityRefusesEveryWrite) {
    NetBitBuffer b(0);
    EXPECT_EQ(b.GetCapacity(), 0);
    EXPECT_FALSE(b.WriteBit(1));
    // Clears the flag left by the failed WriteBit, so that the next refusal comes from the missing
    // capacity alone.
    b.Mark();
    EXPECT_FALSE(b.WriteBits(1, 1));
    EXPECT_EQ(b.ReadBit(), 0u);
    EXPECT_TRUE(b.HasError());
}

TEST(NetBitBuffer, InvalidWidthsAreRefused) {
    // Valid widths are 1 to 8 for a chunk and 1 to 32 for an integer.
    NetBitBuffer b(8);
    EXPECT_FALSE(b.WriteBits(1, 0));
    b.Mark();
    EXPECT_FALSE(b.WriteBits(1, 9));
    b.Mark();
    EXPECT_FALSE(b.WriteUInt(1, 33));
    b.Mark();
    // Puts real data into the buffer, so ReadBits(0) is refused for its width and not for want of
    // bits.
    b.WriteUInt(7, 8);
    EXPECT_EQ(b.ReadBits(0), 0u);
    EXPECT_EQ(b.ReadUInt(33), 0u);
    EXPECT_EQ(b.GetBitsRead(), 0);
}

} // namespace

}  // namespace net_bit_buffer_test
