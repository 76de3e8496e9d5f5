#include "net/NetBitBuffer.h"
#include "net/NetStructMembers.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Everything below stays inside this file when unity builds join test files.
namespace net_struct_members_test {

using namespace sessiontest;

namespace {

template <typename Member, typename Value>
Value RoundTrip(const Value& in, std::string* bits = nullptr) {
    Member writer(in);
    NetBitBuffer buffer(512);
    writer.Write(buffer);
    if (bits) *bits = Bits(buffer);
    NetBitBuffer reader = Reread(buffer);
    Member out;
    EXPECT_TRUE(out.Read(reader));
    return out.Get();
}

TEST(NetStructMembers, SignedIntegersWriteMagnitudeThenSign) {
    struct Case {
        int value;
        const char* bits;
        int readBack;
        bool valid;
    };
    const Case cases[] = {
        {-5, "00001011", -5, true},
        {200, "10010000", 72, false},
        {127, "11111110", 127, true},
        {-128, "00000001", 0, false},
    };
    for (const Case& c : cases) {
        std::string bits;
        EXPECT_EQ((RoundTrip<NetStructInt<8u>>(c.value, &bits)), c.readBack) << c.value;
        EXPECT_EQ(bits, c.bits) << c.value;
        NetStructInt<8u> m;
        EXPECT_EQ(m.IsValid(&c.value), c.valid) << c.value;
    }
    EXPECT_EQ((RoundTrip<NetStructInt<17u>>(-65535)), -65535);
    NetStructInt<17u> wide;
    const int ok = 65535, tooBig = 65536;
    EXPECT_TRUE(wide.IsValid(&ok));
    EXPECT_FALSE(wide.IsValid(&tooBig));
    EXPECT_EQ((RoundTrip<NetStructInt<6u>>(-31)), -31);
    EXPECT_EQ((RoundTrip<NetStructInt<16u>>(-32767)), -32767);
    const int extremes[] = {std::numeric_limits<int>::max(), -std::numeric_limits<int>::max()};
    for (int v : extremes) EXPECT_EQ((RoundTrip<NetStructInt<32u>>(v)), v);
    NetStructInt<32u> any;
    const int lowest = std::numeric_limits<int>::min();
    EXPECT_TRUE(any.IsValid(&lowest));
}

TEST(NetStructMembers, UnsignedIntegersKeepTheirLowBits) {
    std::string bits;
    EXPECT_EQ((RoundTrip<NetStructUInt<3u>>(9u, &bits)), 1u);
    EXPECT_EQ(bits, "001");
    EXPECT_EQ((RoundTrip<NetStructUInt<5u>>(31u)), 31u);
    EXPECT_EQ((RoundTrip<NetStructUInt<8u>>(0x1FFu)), 0xFFu);
    NetStructUInt<3u> m;
    const unsigned seven = 7, eight = 8;
    EXPECT_TRUE(m.IsValid(&seven));
    EXPECT_FALSE(m.IsValid(&eight));
}

TEST(NetStructMembers, FloatsCountRealChangesOnly) {
    NetStructFloat f;
    const uint64_t start = NetStruct::GetChangeCounter();
    f.Set(1.5f);
    f.Set(1.5f);
    EXPECT_EQ(NetStruct::GetChangeCounter(), start + 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    f.Set(nan);
    f.Set(nan);
    EXPECT_EQ(NetStruct::GetChangeCounter(), start + 3) << "NaN never equals itself";
    f.Set(0.0f);
    const uint64_t zero = NetStruct::GetChangeCounter();
    f.Set(-0.0f);
    EXPECT_EQ(NetStruct::GetChangeCounter(), zero) << "0.0 and -0.0 are equal";
    EXPECT_EQ((RoundTrip<NetStructFloat>(-3.25f)), -3.25f);
    EXPECT_TRUE(std::isnan(RoundTrip<NetStructFloat>(nan)));
}

TEST(NetStructMembers, BoolIsOneBitWithoutPresenceBit) {
    NetStructBool b(true);
    EXPECT_EQ(b.GetBits(), 1u);
    std::string bits;
    EXPECT_TRUE((RoundTrip<NetStructBool>(true, &bits)));
    EXPECT_EQ(bits, "1");
}

TEST(NetStructMembers, StringsAreSentCutToTheirLimit) {
    const std::string forty(40, 'x');
    NetStructString<32u> writer(forty);
    EXPECT_FALSE(writer.IsValid(&forty));
    NetBitBuffer buffer(128);
    writer.Write(buffer);
    EXPECT_EQ(buffer.GetData()[0], 32);
    EXPECT_EQ(buffer.GetBitsWritten(), 8 + 32 * 8);
    NetBitBuffer in = Reread(buffer);
    NetStructString<32u> reader;
    ASSERT_TRUE(reader.Read(in));
    EXPECT_EQ(reader.Get(), std::string(32, 'x'));

    const std::string sixteen(16, 'y'), fifteen(15, 'y');
    NetStructString<16u> limit;
    EXPECT_FALSE(limit.IsValid(&sixteen));
    EXPECT_TRUE(limit.IsValid(&fifteen));
    EXPECT_EQ((RoundTrip<NetStructString<16u>>(sixteen)), sixteen) << "exactly the limit is sent whole";
    EXPECT_EQ((RoundTrip<NetStructString<256u>>(std::string(300, 'z'))), std::string(255, 'z'));
}

TEST(NetStructMembers, ReceivedStringIsCutAtZeroByteAndAtItsLimit) {
    const char raw[] = {'a', 'b', 0, 'c', 'd'};
    NetBitBuffer zero(64);
    zero.WriteBits(5, 8);
    zero.WriteBytes(raw, 5);
    NetBitBuffer in = Reread(zero);
    NetStructString<16u> s;
    ASSERT_TRUE(s.Read(in));
    EXPECT_EQ(s.Get(), "ab");
    EXPECT_EQ(in.GetUnreadBits(), 0);

    NetBitBuffer longer(128);
    longer.WriteString(std::string(40, 'q').c_str(), 0);
    NetBitBuffer in2 = Reread(longer);
    NetStructString<16u> small;
    ASSERT_TRUE(small.Read(in2)) << "a peer's longer text is consumed whole";
    EXPECT_EQ(small.Get(), std::string(16, 'q'));
    EXPECT_EQ(in2.GetUnreadBits(), 0);
}

TEST(NetStructMembers, ConstructionWithZeroIsCleanAndWithAValueIsAChange) {
    NetStructInt<32u> clean(0);
    EXPECT_FALSE(clean.IsDirty());
    EXPECT_EQ(clean.GetStamp(), 0u);
    EXPECT_EQ(clean.GetAcknowledged(), 0xFFFFFFFFu);
    EXPECT_EQ(clean.GetSent(), 0xFFFFFFFFu);
    const uint64_t counter = NetStruct::GetChangeCounter();
    NetStructInt<32u> seven(7);
    EXPECT_TRUE(seven.IsDirty());
    EXPECT_EQ(seven.GetStamp(), counter);
    EXPECT_EQ(seven.GetAcknowledged(), 0u);
    EXPECT_EQ(seven.GetSent(), 0u);
}

TEST(NetStructMembers, BlobWritesSixteenBitLengthThenBytes) {
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    NetStructBlob<64u> blob;
    EXPECT_TRUE(blob.SetData(ten, 10));
    EXPECT_FALSE(blob.SetData(ten, 10)) << "same block, no change";
    NetBitBuffer buffer(128);
    blob.Write(buffer);
    EXPECT_EQ(buffer.GetData()[0], 0x0A);
    EXPECT_EQ(buffer.GetData()[1], 0x00);
    EXPECT_EQ(std::memcmp(buffer.GetData() + 2, ten, 10), 0);
    uint8_t out[64] = {};
    EXPECT_EQ(blob.GetData(out, sizeof(out)), 10);
    EXPECT_EQ(std::memcmp(out, ten, 10), 0);
    EXPECT_EQ(blob.GetData(out, 4), 4) << "never more than the destination holds";
    EXPECT_EQ(blob.GetMaxLength(), 64);
    NetStructBlob<64u> empty;
    EXPECT_EQ(empty.GetData(out, sizeof(out)), 0);

    NetBitBuffer in = Reread(buffer);
    NetStructBlob<64u> reader;
    ASSERT_TRUE(reader.Read(in));
    EXPECT_EQ(reader.Get(), blob.Get());
}

TEST(NetStructMembers, BlobNeverHoldsMoreThanItsMaximum) {
    std::vector<uint8_t> big(100);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i);
    NetStructBlob<64u> local;
    local.SetData(big.data(), int(big.size()));
    EXPECT_EQ(local.GetLength(), 64);

    NetBitBuffer buffer(256);
    buffer.WriteUInt(100, 16);
    buffer.WriteBytes(big.data(), 100);
    buffer.WriteBit(1);
    NetBitBuffer in = Reread(buffer);
    NetStructBlob<64u> reader;
    ASSERT_TRUE(reader.Read(in));
    EXPECT_EQ(reader.GetLength(), 64);
    EXPECT_EQ(std::memcmp(reader.GetDataPtr(), big.data(), 64), 0);
    EXPECT_EQ(in.ReadBit(), 1u) << "the excess bytes were consumed, the reader stays in step";
}

TEST(NetStructMembers, ReadsThatRunOutOfDataAssignNothing) {
    NetBitBuffer blobShort(16);
    blobShort.WriteUInt(10, 16);
    blobShort.WriteBytes("abc", 3);
    NetBitBuffer in = Reread(blobShort);
    NetStructBlob<64u> blob;
    blob.SetData("keep", 4);
    EXPECT_FALSE(blob.Read(in));
    EXPECT_EQ(blob.GetLength(), 4);
    EXPECT_TRUE(in.HasErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN));

    NetBitBuffer intShort(4);
    intShort.WriteBits(0x7F, 8);
    NetBitBuffer in2 = Reread(intShort);
    NetStructInt<32u> value(5);
    EXPECT_FALSE(value.Read(in2));
    EXPECT_EQ(value.Get(), 5);

    NetBitBuffer textShort(8);
    textShort.WriteBits(20, 8);
    textShort.WriteBytes("ab", 2);
    NetBitBuffer in3 = Reread(textShort);
    NetStructString<32u> text(std::string("old"));
    EXPECT_FALSE(text.Read(in3));
    EXPECT_EQ(text.Get(), "old");
}

TEST(NetStructMembers, SkipReadsLikeASectionAndRestoresTheValue) {
    NetStructInt<16u> source(1234);
    NetBitBuffer buffer(16);
    buffer.WriteBit(1);
    source.Write(buffer);
    NetBitBuffer in = Reread(buffer);
    NetStructInt<16u> local(0);
    ASSERT_FALSE(local.IsDirty());
    local.Skip(in);
    EXPECT_EQ(local.Get(), 0);
    EXPECT_EQ(in.GetBitsRead(), 17);
    EXPECT_TRUE(local.IsDirty()) << "the differing value still counts as a change";
}

TEST(NetStructMembers, AddressesEncodeKindMaskThenComponents) {
    NetAddress address;
    address.SetIp(NET_KIND_UDP, 0x0100007Fu, 7651);
    address.SetIp(NET_KIND_TCP, 0x0A0B0C0Du, 0x1234);
    address.SetId(NET_KIND_BLUETOOTH_B, 0xCAFEBABEu);
    NetStructAddress member(address);
    NetBitBuffer buffer(64);
    member.Write(buffer);
    ASSERT_EQ(buffer.GetBitsWritten(), 32 + 64 + 64 + 32);
    const uint8_t* d = buffer.GetData();
    EXPECT_EQ(d[0], 0x0B) << "kinds 1, 2 and 4";
    EXPECT_EQ(d[4], uint8_t(7651 & 0xFF));
    EXPECT_EQ(d[5], uint8_t(7651 >> 8));
    EXPECT_EQ(d[6], 0);
    EXPECT_EQ(d[7], 0);
    uint32_t ip;
    std::memcpy(&ip, d + 8, 4);
    EXPECT_EQ(ip, 0x0100007Fu) << "IPv4 as stored";

    NetBitBuffer in = Reread(buffer);
    NetStructAddress reader;
    ASSERT_TRUE(reader.Read(in));
    EXPECT_EQ(reader.Get(), address);

    NetBitBuffer unknown(16);
    unknown.WriteUInt(0xF0u | 0x4u, 32);
    unknown.WriteUInt(99, 32);
    NetBitBuffer in2 = Reread(unknown);
    NetStructAddress other;
    ASSERT_TRUE(other.Read(in2));
    EXPECT_EQ(other.Get().GetKindMask(), 0x4u) << "unknown kinds are dropped";
    EXPECT_EQ(other.Get().GetId(NET_KIND_BLUETOOTH_A), 99u);
}

} // namespace

}  // namespace net_struct_members_test
