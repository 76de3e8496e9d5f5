// The peer-info text a Bluetooth host advertises, built and parsed.
#include "net/BluetoothPeerInfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Copies a room string out by its byte count, not as C text, so a stored zero byte stays in the
// result and the tests can tell "ab" from "ab\0".
std::string RoomString(const CNetRoom& room, int index) {
    char buf[CNetRoom::kMaxStringBytes];
    int n = room.GetString(index, buf, sizeof buf);
    // A zero or negative count becomes an empty string; a negative one cast straight to size_t
    // would ask for a huge length.
    return std::string(buf, size_t(n > 0 ? n : 0));
}

} // namespace

TEST(BluetoothPeerInfoTest, BuildsTheAdvertisedText) {
    CNetRoom room;
    room.SetSlot(0, CNetRoom::kProtocolMagic); // never carried
    room.SetSlot(1, 3);
    room.SetSlot(2, 0);
    EXPECT_EQ(BuildPeerInfoText(1, "", room), "|m=1|i_1=3|i_2=0|");

    // The slots and strings set here have gaps, and the expected text names each entry by its
    // index (i_3, i_7), so nothing depends on position.
    CNetRoom full;
    full.SetSlot(3, 5);
    full.SetSlot(7, -2);
    full.SetString(0, "zero", 4); // strings 0 to 2 are not carried
    // Five bytes go in, but the text carries them only up to the first zero: b_3=ab.
    full.SetString(3, "ab\0cd", 5);
    full.SetString(4, "x", 1);
    EXPECT_EQ(BuildPeerInfoText(17, "Kart", full), "Kart|m=17|i_3=5|i_7=-2|b_3=ab|b_4=x|");
    // A host that is not alone, and one whose race runs, says so; a lone open host says nothing.
    EXPECT_EQ(BuildPeerInfoText(1, "", room, 1, false), "|m=1|i_1=3|i_2=0|");
    EXPECT_EQ(BuildPeerInfoText(1, "", room, 2, false), "|m=1|i_1=3|i_2=0|p=2|");
    EXPECT_EQ(BuildPeerInfoText(1, "", room, 2, true), "|m=1|i_1=3|i_2=0|p=2|s=1|");
}

TEST(BluetoothPeerInfoTest, ATextTellsItsPlayersAndItsRace) {
    struct Case {
        // The count falls back to 1 when p is missing, empty, zero or negative, so p=-4 still
        // gives one player.
        const char* text;
        int players;
        bool racing;
    } cases[] = {
        {"Kart|m=17|", 1, false},
        {"Kart|m=17|p=2|", 2, false},
        {"Kart|m=17|p=2|s=1|b_3=Ann|", 2, true},
        {"Kart|m=17|s=0|", 1, false},
        {"Kart|m=17|p=0|", 1, false},
        {"Kart|m=17|p=-4|", 1, false},
        {"Kart|m=17|p=|s=|", 1, false},
    };
    for (const Case& c : cases) {
        CLanSession::FoundSession found;
        // A new result for each case, so no count or racing flag carries over from the text
        // before.
        ASSERT_TRUE(ParsePeerInfoText(c.text, found)) << c.text;
        EXPECT_EQ(found.playerCount, c.players) << c.text;
        EXPECT_EQ(found.racing, c.racing) << c.text;
    }
    CNetRoom room;
    // The length 4 takes in the closing zero. The text holds just "Ann", and parsing puts the zero
    // back, so the same four bytes are expected below.
    room.SetString(3, "Ann", 4);
    CLanSession::FoundSession found;
    ASSERT_TRUE(ParsePeerInfoText(BuildPeerInfoText(33, "Host", room, 2, true), found));
    EXPECT_EQ(found.playerCount, 2);
    EXPECT_TRUE(found.racing);
    EXPECT_EQ(RoomString(found.room, 3), std::string("Ann\0", 4));
}

TEST(BluetoothPeerInfoTest, ParsesTextsIntoFoundSessions) {
    struct Case {
        const char* text;
        // True only for a host id above zero: m=0 and m=-5 are parsed but rejected.
        bool isSession;
        // Stays -1 when m is missing or has no digits; a number too large for an int ends at
        // INT_MAX.
        int hostId;
        const char* name;
    } cases[] = {
        {"Kart|m=17|i_3=5|b_3=ab|", true, 17, "Kart"},
        {"|m=1|i_1=3|i_2=0|", true, 1, ""},
        {"Korvalis Device", false, -1, "Korvalis Device"},
        {"Bluetooth Device", false, -1, "Bluetooth Device"},
        {"Host|m=0|", false, 0, "Host"},
        {"Host|m=-5|", false, -5, "Host"},
        {"Host|m=|", false, -1, "Host"},
        {"Host|m=99999999999999999999999999999999999999999|", true, INT_MAX, "Host"},
        {"Host|m=33", true, 33, "Host"},
        {"", false, -1, ""},
    };
    for (const Case& c : cases) {
        CLanSession::FoundSession found;
        // The name and host id are checked for rejected texts too, since the parser fills them in
        // even when it returns false.
        EXPECT_EQ(ParsePeerInfoText(c.text, found), c.isSession) << c.text;
        EXPECT_EQ(found.hostId, c.hostId) << c.text;
        EXPECT_EQ(found.name, c.name) << c.text;
        EXPECT_EQ(found.playerCount, 1) << c.text;
    }
    CLanSession::FoundSession kart;
    ASSERT_TRUE(ParsePeerInfoText("Kart|m=17|i_3=5|b_3=ab|", kart));
    EXPECT_EQ(kart.room.GetSlot(3), 5);
    EXPECT_FALSE(kart.room.IsSlotUsed(1));
    // Two characters plus the zero that parsing appends.
    EXPECT_EQ(kart.room.GetStringLength(3), 3);
    EXPECT_EQ(RoomString(kart.room, 3), std::string("ab\0", 3));
    EXPECT_FALSE(kart.room.HasString(4));
}

TEST(BluetoothPeerInfoTest, LongFieldsAreCut) {
    CLanSession::FoundSession found;
    std::string name(300, 'n');
    // Both numbers have far more digits than an int can hold, so they must clamp to INT_MAX rather
    // than wrap.
    std::string text = name + "|m=" + std::string(40, '7') + "|i_2=" + std::string(35, '1') + "|b_4=" +
                       std::string(400, 's') + "|";
    ASSERT_TRUE(ParsePeerInfoText(text, found));
    EXPECT_EQ(found.name, std::string(255, 'n'));
    EXPECT_EQ(found.hostId, INT_MAX);
    EXPECT_EQ(found.room.GetSlot(2), INT_MAX);
    EXPECT_EQ(found.room.GetStringLength(4), CNetRoom::kMaxStringBytes);
}

TEST(BluetoothPeerInfoTest, TextsRoundTripAndFiltersIgnoreSlotZero) {
    CNetRoom room;
    room.SetSlot(0, CNetRoom::kProtocolMagic);
    room.SetSlot(1, 4);
    room.SetSlot(5, 12);
    room.SetString(3, "track", 5);
    CLanSession::FoundSession found;
    ASSERT_TRUE(ParsePeerInfoText(BuildPeerInfoText(33, "Host", room), found));
    EXPECT_EQ(found.hostId, 33);
    EXPECT_EQ(found.room.GetSlot(1), 4);
    EXPECT_EQ(found.room.GetSlot(5), 12);
    // Slot 0 was set in the source room but is not in the text, so the parsed room lacks it.
    EXPECT_FALSE(found.room.IsSlotUsed(0));

    CNetRoomFilter filter;
    ASSERT_TRUE(filter.AddIntCondition(0, CNetRoomFilter::CMP_EQUAL, CNetRoom::kProtocolMagic));
    // The plain match fails on the absent slot 0, while the peer-info match passes over that
    // condition.
    EXPECT_FALSE(filter.Matches(found.room));
    EXPECT_TRUE(PeerInfoMatchesFilter(filter, found.room));
    // Slot 1 holds 4, so asking for 5 must fail: conditions on other slots still count.
    ASSERT_TRUE(filter.AddIntCondition(1, CNetRoomFilter::CMP_EQUAL, 5));
    EXPECT_FALSE(PeerInfoMatchesFilter(filter, found.room));
}
