// The lobby and base packets: golden bytes of the typed fields, growth, the bounded reads.
#include "Online/DataPacket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Copies what getSize() covers. After finalize() that includes the two length bytes in front; for
// a packet filled by setData() it is the body alone.
std::vector<uint8_t> PacketBytes(const DataPacket& packet) {
    return std::vector<uint8_t>(packet.getBuffer(), packet.getBuffer() + packet.getSize());
}

// A lobby packet received with the bytes (as the connection hands them over).
std::unique_ptr<DataPacketLobby> ReceivedPacket(const std::vector<uint8_t>& bytes) {
    // setData() takes the body without its length bytes and leaves the cursor at the start, ready
    // for reading.
    auto packet = std::make_unique<DataPacketLobby>();
    EXPECT_TRUE(packet->setData(bytes.data(), static_cast<int32_t>(bytes.size())));
    return packet;
}

TEST(LobbyPacket, MessageHeadAndLength) {
    DataPacketLobby packet;
    packet.beginMessage(9);
    packet.finalize();
    // beginMessage() writes 0x01 0x02 and the type as four bytes, high byte first. finalize() then
    // fills in the length, which does not count itself: 6 here, for a total size of 8.
    EXPECT_EQ(PacketBytes(packet), (std::vector<uint8_t>{0x00, 0x06, 0x01, 0x02, 0x00, 0x00, 0x00, 0x09}));
    EXPECT_EQ(packet.getSize(), 8);
}

TEST(LobbyPacket, FieldEncodings) {
    struct Case {
        const char* name;
        void (*write)(DataPacketLobby&);
        std::vector<uint8_t> body;  // after the two reserved bytes
    };
    // Absent data differs by method: pushBytes16() writes nothing for null, while pushString16()
    // still writes a zero length. The 32768 case is one past the largest signed 16-bit value, and
    // its pointer has just one character behind it, so the length must be refused before any text
    // is read.
    const Case cases[] = {
        {"byte", [](DataPacketLobby& p) { p.pushByte(0xfe); }, {0xfe}},
        {"short", [](DataPacketLobby& p) { p.pushShort(-2); }, {0xff, 0xfe}},
        {"int", [](DataPacketLobby& p) { p.pushInt(0x01020304); }, {1, 2, 3, 4}},
        {"int little-endian", [](DataPacketLobby& p) { p.pushIntLE(0x01020304); }, {4, 3, 2, 1}},
        {"bytes16", [](DataPacketLobby& p) { p.pushBytes16(reinterpret_cast<const uint8_t*>("ab"), 2); }, {0, 2, 'a', 'b'}},
        {"bytes16 empty writes nothing", [](DataPacketLobby& p) { p.pushBytes16(reinterpret_cast<const uint8_t*>(""), 0); }, {}},
        {"bytes16 absent writes nothing", [](DataPacketLobby& p) { p.pushBytes16(nullptr, 3); }, {}},
        {"string16", [](DataPacketLobby& p) { p.pushString16("xyz", 3); }, {0, 3, 'x', 'y', 'z'}},
        {"string16 absent writes 00 00", [](DataPacketLobby& p) { p.pushString16(nullptr, 5); }, {0, 0}},
        {"string16 of 32768 writes length 0", [](DataPacketLobby& p) { p.pushString16("x", 32768); }, {0, 0}},
        {"raw", [](DataPacketLobby& p) { p.pushRaw(reinterpret_cast<const uint8_t*>("\x07\x08"), 2); }, {7, 8}},
        {"raw empty", [](DataPacketLobby& p) { p.pushRaw(reinterpret_cast<const uint8_t*>(""), 0); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataPacketLobby packet;
        c.write(packet);
        packet.finalize();
        // The high length byte can be a constant 0 because the longest body in the table is five
        // bytes.
        std::vector<uint8_t> expected = {0, static_cast<uint8_t>(c.body.size())};
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        EXPECT_EQ(PacketBytes(packet), expected);
    }
}

TEST(LobbyPacket, GrowsByDoublingAndKeepsItsBytes) {
    std::vector<uint8_t> raw(10000);
    // The pattern repeats only after 256 bytes, so a block copied to a slightly wrong offset
    // during growth would show.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 13);
    DataPacketLobby packet;
    packet.pushByte(0x55);
    ASSERT_EQ(packet.pushRaw(raw.data(), static_cast<uint16_t>(raw.size())), 1);
    EXPECT_GE(packet.getCapacity(), 10002);
    // The packet needs 2 + 1 + 10000 = 10003 bytes. Doubling from 4096 gives 8192, which is too
    // small, then 16384, so a single push has to double twice.
    EXPECT_EQ(packet.getCapacity(), 16384);
    packet.finalize();
    ASSERT_EQ(packet.getSize(), 10003);
    EXPECT_EQ(packet.getBuffer()[2], 0x55);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), packet.getBuffer() + 3));
}

TEST(LobbyPacket, FieldsWrittenAcrossEverySizeKeepTheirBytes) {
    // Field by field past the first few hundred bytes (held in the packet itself) and past the
    // first 4096 (the first growth): the bytes, the capacity and the reads stay those of one buffer.
    for (int count : {10, 63, 64, 65, 200, 1023, 1024, 1025, 1500}) {
        SCOPED_TRACE(count);
        DataPacketLobby packet;
        packet.beginMessage(7);
        // The expected body starts with the message head for type 7, and each int is then added
        // high byte first.
        std::vector<uint8_t> expected = {0x01, 0x02, 0x00, 0x00, 0x00, 0x07};
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(packet.pushInt(i * 7919), 1);
            const uint32_t v = static_cast<uint32_t>(i * 7919);
            expected.insert(expected.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        }
        // The two length bytes take up room before finalize() is called, hence the + 2.
        EXPECT_EQ(packet.getCapacity(), expected.size() + 2 <= 4096 ? 4096 : 8192);
        packet.finalize();
        const std::vector<uint8_t> bytes = PacketBytes(packet);
        ASSERT_EQ(bytes.size(), expected.size() + 2);
        // For 1500 ints the body is 6006 bytes, 0x1776, so the packet starts with 0x17 0x76.
        EXPECT_EQ(bytes[0], uint8_t(expected.size() >> 8));
        EXPECT_EQ(bytes[1], uint8_t(expected.size()));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 2));

        // The same body received: from a fresh packet and from one that held a longer body.
        DataPacketLobby longer;
        // 9000 bytes exceed the largest body here, 6006, so the reused packet always shrinks. A
        // size or cursor left from the filler would make the checks below fail.
        std::vector<uint8_t> filler(9000, 0xAB);
        ASSERT_TRUE(longer.setData(filler.data(), static_cast<int32_t>(filler.size())));
        // The first packet is on the heap and is deleted at the end of its round; the second is a
        // local and must not be.
        for (DataPacketLobby* in : {new DataPacketLobby(), &longer}) {
            ASSERT_TRUE(in->setData(expected.data(), static_cast<int32_t>(expected.size())));
            EXPECT_EQ(in->getSize(), static_cast<int32_t>(expected.size()));
            uint8_t one = 0, two = 0;
            in->readByte(&one);
            in->readByte(&two);
            EXPECT_EQ(in->readMessageType(), 7);
            for (int i = 0; i < count; ++i) {
                int32_t v = 0;
                ASSERT_EQ(in->readInt(&v), 1);
                ASSERT_EQ(v, i * 7919);
            }
            // Starting from 1 shows that a failed read writes 0 to its target as well as returning
            // 0.
            int32_t past = 1;
            EXPECT_EQ(in->readInt(&past), 0);
            EXPECT_EQ(past, 0);
            if (in != &longer) delete in;
        }
    }
}

TEST(LobbyPacket, ReadsTheFieldsItWasSent) {
    // In order: two reserved bytes, type 16, the int -2, the short 0x8001, "hi" with its length,
    // an empty text, "abc" with its length, and a last byte 9. Each read below depends on the one
    // before it having moved the cursor by the right amount.
    std::vector<uint8_t> body = {0x01, 0x02, 0x00, 0x00, 0x00, 0x10, 0xff, 0xff, 0xff, 0xfe, 0x80, 0x01,
                                 0x00, 0x02, 'h', 'i', 0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c', 0x09};
    auto packet = ReceivedPacket(body);
    uint8_t one = 0, two = 0;
    EXPECT_TRUE(packet->readByte(&one) && packet->readByte(&two));
    EXPECT_EQ(packet->readMessageType(), 16);
    int32_t value = 0;
    EXPECT_TRUE(packet->readInt(&value));
    EXPECT_EQ(value, -2);
    int16_t shortValue = 0;
    EXPECT_TRUE(packet->readShort(&shortValue));
    EXPECT_EQ(shortValue, int16_t(0x8001));
    char* text = nullptr;
    // The text comes back as a new zero-terminated array that the caller frees with delete[]. The
    // terminator is added by the read, since the body carries none.
    EXPECT_EQ(packet->readBytes16(&text), 1);
    EXPECT_STREQ(text, "hi");
    delete[] text;
    // Length 0: no text and 0.
    EXPECT_EQ(packet->readBytes16(&text), 0);
    EXPECT_EQ(text, nullptr);
    // readBytes16 of length 0 leaves the cursor on its length: skip it as a short.
    EXPECT_TRUE(packet->readShort(&shortValue));
    int32_t length = -1;
    EXPECT_EQ(packet->readString16(&text, &length), 1);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(length, 3);
    delete[] text;
    EXPECT_TRUE(packet->readByte(&one));
    EXPECT_EQ(one, 9);
    // The 9 was the last byte, so this read fails and clears the 9 still held in the variable.
    EXPECT_EQ(packet->readByte(&one), 0);
    EXPECT_EQ(one, 0);
}

TEST(LobbyPacket, ReadsNeverPassTheReceivedBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        int (*read)(DataPacketLobby&);
    };
    // Each reader adds its return value to what it left in its outputs, and the sum must be 0. The
    // outputs start at 7 and a non-null text adds 100, so a failed read that leaves a target
    // untouched or hands out memory is caught along with a wrong return value.
    const Case cases[] = {
        {"int from 3 bytes", {1, 2, 3}, [](DataPacketLobby& p) { int32_t v = 7; int r = p.readInt(&v); return r + v; }},
        {"short from 1 byte", {1}, [](DataPacketLobby& p) { int16_t v = 7; int r = p.readShort(&v); return r + v; }},
        {"bytes16 longer than the data", {0, 5, 'a', 'b'}, [](DataPacketLobby& p) {
             char* t = nullptr; int r = p.readBytes16(&t); return r + (t ? 100 : 0); }},
        {"bytes16 of 32768 or more", {0x80, 0, 'a'}, [](DataPacketLobby& p) {
             char* t = nullptr; int r = p.readBytes16(&t); return r + (t ? 100 : 0); }},
        // The buffer's capacity is 4096, the data 4 bytes: the length is checked against the data.
        {"string16 longer than the data", {0, 9, 'a', 'b'}, [](DataPacketLobby& p) {
             char* t = nullptr; int32_t n = 7; int r = p.readString16(&t, &n); return r + n + (t ? 100 : 0); }},
        {"string16 negative length", {0xff, 0xff, 'a'}, [](DataPacketLobby& p) {
             char* t = nullptr; int32_t n = 7; int r = p.readString16(&t, &n); return r + n + (t ? 100 : 0); }},
        {"packet longer than the data", {0, 4, 1, 2}, [](DataPacketLobby& p) {
             // The cursor is part of the sum: after a failed readPacket() it must be back at 0,
             // not past the length it had looked at.
             DataPacket* inner = nullptr; int r = p.readPacket(&inner); int left = p.getCursor(); delete inner;
             return r + left; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto packet = ReceivedPacket(c.body);
        EXPECT_EQ(c.read(*packet), 0);
    }
}

TEST(LobbyPacket, AddAndReadInnerPackets) {
    DataPacketLobby inner;
    inner.pushInt(0x0a0b0c0d);
    // The inner packet is finalized first, so its own length bytes are in place when it is added.
    inner.finalize();
    DataPacketLobby outer;
    outer.beginMessage(40);
    // The result is the outer packet's size so far: 2 length bytes, the 6-byte head, 2 bytes for
    // the inner size and the 6-byte inner packet, 16 in all. The inner packet is a local and stays
    // the caller's.
    EXPECT_EQ(outer.addPacket(&inner), 2 + 6 + 2 + 6);
    outer.finalize();
    // The outer length is cut off because a received packet holds the body alone.
    auto received = ReceivedPacket(std::vector<uint8_t>(outer.getBuffer() + 2, outer.getBuffer() + outer.getSize()));
    uint8_t skip;
    received->readByte(&skip);
    received->readByte(&skip);
    EXPECT_EQ(received->readMessageType(), 40);
    DataPacket* read = nullptr;
    // readPacket() creates a new packet of the lobby type, which the caller owns. It keeps the
    // inner length bytes 0 and 4, so its size is 6 and not 4.
    ASSERT_EQ(received->readPacket(&read), 1);
    std::unique_ptr<DataPacket> owned(read);
    ASSERT_NE(dynamic_cast<DataPacketLobby*>(read), nullptr);
    EXPECT_EQ(read->getSize(), 6);
    EXPECT_EQ(PacketBytes(*read), (std::vector<uint8_t>{0, 4, 0x0a, 0x0b, 0x0c, 0x0d}));
}

TEST(LobbyPacket, SerializeAndDeserialize) {
    DataPacketLobby packet;
    packet.beginMessage(2);
    packet.finalize();
    uint8_t out[32];
    int32_t count = 0;
    // The serialized form is two bytes longer than the packet's 8, and deserialize() returns the
    // number of bytes it used.
    packet.serialize(out, &count);
    EXPECT_EQ(count, 10);
    DataPacketLobby copy;
    EXPECT_EQ(copy.deserialize(out, count), 10);
    EXPECT_EQ(copy.getSize(), 8);
    // One byte less than the serialized form needs gives -1.
    EXPECT_EQ(copy.deserialize(out, 9), -1);
}

TEST(DefaultPacket, FixedCapacityAndFieldReads) {
    DefaultDataPacket packet;
    // 4092 bytes and one int fill the 4096 exactly. From then on a push returns 0 and leaves the
    // size as it was, because this packet does not grow.
    for (int i = 0; i < 4092; ++i) ASSERT_EQ(packet.pushByte(1), 1);
    EXPECT_EQ(packet.pushInt(5), 1);
    EXPECT_EQ(packet.getSize(), 4096);
    EXPECT_EQ(packet.pushByte(1), 0);
    EXPECT_EQ(packet.pushShort(1), 0);
    EXPECT_EQ(packet.getSize(), 4096);

    DefaultDataPacket fields;
    fields.pushBytes8(reinterpret_cast<const uint8_t*>("abc"), 3);
    int32_t values[] = {11, -3};
    fields.pushIntArray8(values, 2);
    fields.pushIntLE(0x01020304);
    fields.pushShort(-5);
    DefaultDataPacket read;
    // The fields are handed over without finalize(), and are read back in the order they were
    // pushed.
    read.setData(fields.getBuffer(), fields.getSize());
    char* text = nullptr;
    ASSERT_EQ(read.readBytes8(&text), 1);
    EXPECT_STREQ(text, "abc");
    delete[] text;
    int32_t* array = nullptr;
    ASSERT_EQ(read.readIntArray8(&array), 1);
    EXPECT_EQ(array[0], 11);
    EXPECT_EQ(array[1], -3);
    // The array has one element more than was sent, set to 0. The call does not return the count,
    // so this marks the end.
    EXPECT_EQ(array[2], 0);
    delete[] array;
    int32_t le = 0;
    EXPECT_EQ(read.readIntLE(&le), 1);
    EXPECT_EQ(le, 0x01020304);
    int16_t s = 0;
    EXPECT_EQ(read.readShort(&s), 1);
    EXPECT_EQ(s, -5);
    // All the pushed fields have been read by now, so there is no byte left as well as no target.
    EXPECT_EQ(read.readByte(nullptr), 0);

    // A count beyond the data reads nothing.
    const uint8_t shortArray[] = {3, 1, 0, 0, 0};
    // The count 3 asks for 12 bytes and just 4 follow it. The pointer still holds the array freed
    // above, so the failed read has to set it to null.
    read.setData(shortArray, sizeof shortArray);
    EXPECT_EQ(read.readIntArray8(&array), 0);
    EXPECT_EQ(array, nullptr);
}

TEST(DataPacketText, KindNumberAndText) {
    DataPacketLobby packet;
    // A new packet answers to this kind before setKind() is called.
    EXPECT_TRUE(packet.isKind1or3());
    packet.setKind(2);
    EXPECT_TRUE(packet.isKind2());
    packet.setText("first");
    // A second text replaces the first instead of being appended to it.
    packet.setText("second");
    EXPECT_STREQ(packet.getText(), "second");
    packet.setNumber(-4);
    EXPECT_EQ(packet.getNumber(), -4);
}

}  // namespace
