/*
 * Covers a room of eight integer slots and five strings, and the filter that picks rooms by them.
 * One mask tells which slots are used and another which strings are present, and copying and
 * serialising must keep both right. A room travels either as a complete image, with flags choosing
 * its parts, or as a stream from an owner to a reader that shrinks to the changes once an earlier
 * packet is acknowledged. Filters look at the same slots and strings, and a part that is not set
 * fails its condition.
 */
#include "net/CNetRoom.h"
#include "net/NetBitBuffer.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace net_room_test {

using namespace sessiontest;

namespace {

// The slots run from -250 in steps of 100 up to 450. None of them is 0, so a slot that was left
// out, which reads as 0, cannot pass for a copied one.
CNetRoom RoomWithAllParts() {
    CNetRoom room;
    for (int i = 0; i < CNetRoom::kSlotCount; ++i) room.SetSlot(i, i * 100 - 250);
    const char* texts[CNetRoom::kStringCount] = {"zero", "one", "two", "three", "four"};
    for (int i = 0; i < CNetRoom::kStringCount; ++i) room.SetString(i, texts[i], int(std::strlen(texts[i])));
    return room;
}

// The count from GetString sets the length, so no terminator is needed. An absent string must give
// 0 here, since a negative count would turn into a huge size.
std::string StringOf(const CNetRoom& room, int index) {
    char text[CNetRoom::kMaxStringBytes];
    const int n = room.GetString(index, text, sizeof(text));
    return std::string(text, size_t(n));
}

TEST(NetRoom, SlotsAndStringsCarryTheirMasks) {
    CNetRoom room;
    room.SetSlot(3, -7);
    room.SetString(4, "abc", 3);
    EXPECT_TRUE(room.IsSlotUsed(3));
    EXPECT_EQ(room.GetSlot(3), -7);
    EXPECT_EQ(room.GetUsedMask(), 0x8u);
    EXPECT_TRUE(room.HasString(4));
    EXPECT_EQ(StringOf(room, 4), "abc");
    room.ClearSlot(3);
    room.ClearString(4);
    EXPECT_FALSE(room.IsSlotUsed(3));
    EXPECT_EQ(room.GetSlot(3), 0);
    EXPECT_FALSE(room.HasString(4));
    EXPECT_EQ(room.GetPresentMask(), 0u);

    // One byte over the limit is refused as a whole and leaves the string absent instead of
    // cutting it; exactly kMaxStringBytes still fits.
    std::vector<uint8_t> tooLong(CNetRoom::kMaxStringBytes + 1, 'x');
    EXPECT_FALSE(room.SetString(0, tooLong.data(), int(tooLong.size())));
    EXPECT_FALSE(room.HasString(0));
    EXPECT_TRUE(room.SetString(0, tooLong.data(), CNetRoom::kMaxStringBytes));
    room.SetSlot(8, 1);
    room.SetSlot(-1, 1);
    EXPECT_FALSE(room.SetString(5, "a", 1));
    EXPECT_EQ(room.GetUsedMask(), 0u) << "out-of-range indices are ignored";
}

TEST(NetRoom, CopyFlagsChooseSlotsAndStringGroups) {
    const CNetRoom full = RoomWithAllParts();
    struct Case {
        int flags;
        uint32_t used;
        uint32_t present;
    };
    // The strings fall into two groups: 0x19 is strings 0, 3 and 4, and 0x06 is strings 1 and 2.
    // COPY_ALL takes both, which gives 0x1F.
    const Case cases[] = {
        {CNetRoom::COPY_ALL, 0xFF, 0x1F},
        {CNetRoom::COPY_ANNOUNCEMENT, 0xFF, 0x19},
        {CNetRoom::COPY_SLOTS, 0xFF, 0x00},
        {CNetRoom::COPY_STRINGS_1_2, 0x00, 0x06},
        {0, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        CNetRoom copy;
        // Stale content in the target shows that CopyFrom replaces and does not merge: parts the
        // flags leave out must end up empty, so flags of 0 clear the whole room.
        copy.SetSlot(5, 9);
        copy.SetString(2, "stale", 5);
        copy.CopyFrom(full, c.flags);
        EXPECT_EQ(copy.GetUsedMask(), c.used) << c.flags;
        EXPECT_EQ(copy.GetPresentMask(), c.present) << c.flags;
        for (int i = 0; i < CNetRoom::kSlotCount; ++i)
            EXPECT_EQ(copy.GetSlot(i), (c.used & (1u << i)) ? full.GetSlot(i) : 0) << c.flags << " slot " << i;
        for (int i = 0; i < CNetRoom::kStringCount; ++i)
            EXPECT_EQ(StringOf(copy, i), (c.present & (1u << i)) ? StringOf(full, i) : "") << c.flags << " " << i;
    }
}

TEST(NetRoom, BytesRoundTripAndAnnouncementWrites) {
    const CNetRoom full = RoomWithAllParts();
    uint8_t bytes[CNetRoom::kBufferBytes];
    const int n = full.ToBytes(bytes, sizeof(bytes));
    ASSERT_GT(n, 0);
    CNetRoom back;
    ASSERT_TRUE(back.FromBytes(bytes, n));
    for (int i = 0; i < CNetRoom::kSlotCount; ++i) EXPECT_EQ(back.GetSlot(i), full.GetSlot(i));
    for (int i = 0; i < CNetRoom::kStringCount; ++i) EXPECT_EQ(StringOf(back, i), StringOf(full, i));
    EXPECT_EQ(full.ToBytes(bytes, 4), -1) << "too small a destination";

    NetBitBuffer announce(CNetRoom::kBufferBytes);
    ASSERT_TRUE(full.WriteWithFlags(announce, CNetRoom::COPY_ANNOUNCEMENT));
    NetBitBuffer in = Reread(announce);
    CNetRoom heard;
    // Read is given no flags, so the data itself has to tell which strings follow.
    ASSERT_TRUE(heard.Read(in));
    EXPECT_EQ(heard.GetPresentMask(), 0x19u);
    EXPECT_FALSE(heard.HasString(1));

    // Cuts at the start, in the middle and one byte before the end must all be refused, so a short
    // image never passes as a smaller room.
    for (int cut : {0, 1, 5, n / 2, n - 1}) {
        CNetRoom partial;
        EXPECT_FALSE(partial.FromBytes(bytes, cut)) << cut;
    }
}

// The stream test needs the session layer, which the plain room tests above do without.
class NetRoomReplication : public SessionLayerTest {};

TEST_F(NetRoomReplication, ReplicatesChangedPartsBetweenOwnerAndReader) {
    TestSession* session = m_session;
    session->Be(0, 0);
    session->GetPeerTable().GetRecord(1).peerId.Set(1);
    session->MarkPeerMaskStale();

    CNetRoom owner;
    owner.GetStruct().SetLocalOwner(true);
    owner.SetSlot(0, CNetRoom::kProtocolMagic);
    owner.SetString(2, "track", 5);
    CNetRoom reader;
    NetBitBuffer first(CNetRoom::kBufferBytes);
    // Peer 1 holds nothing yet, so the first write carries the whole room. The acknowledgement of
    // sequence 1 below is what lets the next write be a delta.
    EXPECT_EQ(owner.WriteStream(first, 1, 1), NetStruct::WRITE_FULL);
    NetBitBuffer in = Reread(first);
    EXPECT_EQ(reader.ReadStream(in, 0, 1), NetStruct::WRITE_FULL);
    owner.OnPacketAcked(1, 1);

    owner.SetSlot(6, 42);
    NetBitBuffer second(CNetRoom::kBufferBytes);
    EXPECT_EQ(owner.WriteStream(second, 1, 2), NetStruct::WRITE_DELTA);
    EXPECT_LT(second.GetBitsWritten(), 100) << "only slot 6 and the used mask";
    NetBitBuffer in2 = Reread(second);
    reader.ReadStream(in2, 0, 2);
    // Slot 0 and string 2 were not in the delta, so applying it must leave the values from the
    // first packet alone.
    EXPECT_EQ(reader.GetSlot(0), CNetRoom::kProtocolMagic);
    EXPECT_EQ(reader.GetSlot(6), 42);
    EXPECT_EQ(StringOf(reader, 2), "track");
    EXPECT_TRUE(reader.TakeChanged());

    owner.Reset();
    EXPECT_FALSE(owner.GetStruct().IsLocallyOwned()) << "Reset drops ownership";
}

TEST(NetRoomFilter, MagicConditionMatchesOnlyRoomsCarryingIt) {
    CNetRoomFilter filter;
    ASSERT_TRUE(filter.AddIntCondition(0, CNetRoomFilter::CMP_EQUAL, CNetRoom::kProtocolMagic));
    CNetRoom magic, other, unused;
    magic.SetSlot(0, CNetRoom::kProtocolMagic);
    // A slot without a condition must not affect the match.
    magic.SetSlot(3, 12);
    other.SetSlot(0, 12345);
    EXPECT_TRUE(filter.Matches(magic));
    EXPECT_FALSE(filter.Matches(other));
    EXPECT_FALSE(filter.Matches(unused)) << "slot 0 unused";
}

TEST(NetRoomFilter, ComparisonsTableAndReplacement) {
    struct Case {
        int comparison;
        int value;
        bool matches;
    };
    // The room's value stands on the left and the condition's 5 on the right, so 4 satisfies
    // CMP_BELOW. The -4 row needs a signed comparison: taken as unsigned it would be far above 5
    // and match.
    const Case cases[] = {
        {CNetRoomFilter::CMP_EQUAL, 5, true},     {CNetRoomFilter::CMP_EQUAL, 6, false},
        {CNetRoomFilter::CMP_NOT_EQUAL, 6, true}, {CNetRoomFilter::CMP_NOT_EQUAL, 5, false},
        {CNetRoomFilter::CMP_BELOW, 4, true},     {CNetRoomFilter::CMP_BELOW, 5, false},
        {CNetRoomFilter::CMP_AT_MOST, 5, true},   {CNetRoomFilter::CMP_AT_MOST, 6, false},
        {CNetRoomFilter::CMP_ABOVE, 6, true},     {CNetRoomFilter::CMP_ABOVE, 5, false},
        {CNetRoomFilter::CMP_AT_LEAST, 5, true},  {CNetRoomFilter::CMP_AT_LEAST, -4, false},
    };
    for (const Case& c : cases) {
        CNetRoomFilter filter;
        filter.AddIntCondition(2, c.comparison, 5);
        CNetRoom room;
        room.SetSlot(2, c.value);
        EXPECT_EQ(filter.Matches(room), c.matches) << c.comparison << " " << c.value;
    }
    CNetRoomFilter filter;
    filter.AddIntCondition(1, CNetRoomFilter::CMP_EQUAL, 1);
    // The second condition on slot 1 replaces the first. If both were kept, no room could match,
    // as the slot would have to be 1 and 2 at once.
    filter.AddIntCondition(1, CNetRoomFilter::CMP_EQUAL, 2);
    EXPECT_EQ(filter.GetIntConditions().size(), 1u) << "one condition per slot";
    CNetRoom room;
    room.SetSlot(1, 2);
    EXPECT_TRUE(filter.Matches(room));
    filter.RemoveIntCondition(1);
    EXPECT_EQ(filter.GetSlotMask(), 0u);
    // Slot 8 and comparison 6 both lie just outside their ranges, so each call is refused.
    EXPECT_FALSE(filter.AddIntCondition(8, 0, 0));
    EXPECT_FALSE(filter.AddIntCondition(0, 6, 0));
}

TEST(NetRoomFilter, StringConditionsCompareLengthAndBytes) {
    CNetRoom room;
    room.SetString(1, "oval", 4);
    struct Case {
        const char* data;
        bool negate;
        bool matches;
    };
    // "ovals" begins with all of "oval", so comparing bytes over the shorter length would wrongly
    // match. "OVAL" counts as different because case matters, which is why its negated condition
    // holds.
    const Case cases[] = {
        {"oval", false, true},
        {"ovals", false, false},
        {"ovals", true, true},
        {"oval", true, false},
        {"OVAL", true, true},
    };
    for (const Case& c : cases) {
        CNetRoomFilter filter;
        ASSERT_TRUE(filter.AddStringCondition(1, c.data, int(std::strlen(c.data)), c.negate));
        EXPECT_EQ(filter.Matches(room), c.matches) << c.data << " " << c.negate;
    }
    CNetRoomFilter absent;
    absent.AddStringCondition(3, "x", 1, true);
    EXPECT_FALSE(absent.Matches(room)) << "the string must be present, negated or not";
    std::vector<uint8_t> big(CNetRoomFilter::kMaxStringData + 1, 'a');
    EXPECT_FALSE(absent.AddStringCondition(0, big.data(), int(big.size()), false));
    // A filter without conditions accepts a room, even this one, which the absent string ruled out
    // a moment ago.
    absent.Clear();
    EXPECT_TRUE(absent.Matches(room));
}

} // namespace

}  // namespace net_room_test
