// Writes seed inputs for the networking fuzz targets, built with the library's own encoders.
// Usage: netseeds <frame|bitbuffer|handshake|reliable|struct|room|session|messages|sync|slots|discovery|manager|onlinelobby|loginfile|onlinestream|confighost> <dir>
#include "net/CLanSession.h"
#include "net/CLobbySlotManager.h"
#include "net/CMessage.h"
#include "net/CNetMessageManager.h"
#include "net/CNetRoom.h"
#include "net/CNetSession.h"
#include "net/CNetStreamManager.h"
#include "net/CNetworkClock.h"
#include "net/COnlineSession.h"
#include "net/CSyncPointManager.h"
#include "net/NetBitBuffer.h"
#include "net/NetHandshake.h"
#include "net/NetStructMembers.h"
#include "net/NetStructPeerTable.h"
#include "net/TransportFrame.h"

#include "../../fuzz/net_manager_fixture.h"
#include "KVLiveManager/PortalProfile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The stream's state carries the result: if the open fails, the write does nothing and the
// function returns false. An empty vector still creates an empty file, so a target can be given a
// zero-length seed.
bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// Allocates the header size plus the payload, lets the library encoder fill it, then trims to the
// length the encoder returned. A negative result becomes an empty vector, so inside Concat a
// refused frame adds no bytes instead of garbage.
Bytes Frame(int channel, const Bytes& payload) {
    Bytes out(payload.size() + kNetFrameHeaderSize);
    const int n = NetWriteFrame(out.data(), int(out.size()), channel, payload.data(), int(payload.size()));
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

// Joins the parts in list order with nothing between them. Any length prefix or separator a target
// needs must already be inside the parts, which is why the record helpers add their own.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The buffer starts at the largest size the handshake encoder may need and is then cut to the
// length it reports. As in Frame, a negative length gives an empty vector.
Bytes Handshake(int type, int id, int other, uint64_t token) {
    NetHandshakePacket p;
    p.type = type;
    p.id = id;
    p.other = other;
    p.token = token;
    Bytes out(kNetHandshakeBufferSize);
    const int n = NetWriteHandshake(p, out.data(), int(out.size()));
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

// One record of the handshake target: [length][sender id][payload].
Bytes HandshakeRecord(int sender, const Bytes& payload) {
    // The length takes a single byte, so a payload must stay under 256 bytes for the record to
    // describe itself; 256 would be stored as 0.
    Bytes out{uint8_t(payload.size()), uint8_t(sender)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Builds a whole packet: the header, then for each stream a present bit that is followed by that
// stream's section when it is 1. The mask in the header and the present bits are set separately,
// so with sections false a packet can name streams in its mask and still carry no section.
Bytes Reliable(uint16_t seq, uint16_t ack, uint32_t ackBits, uint16_t sender, uint8_t mask, bool sections) {
    NetBitBuffer b(CNetStreamManager::kSendBufferBytes);
    NetReliableHeader h;
    h.sequence = seq;
    h.ack = ack;
    h.ackBits = ackBits;
    h.senderId = sender;
    h.receiverId = 0;
    h.streamMask = mask;
    NetWriteReliableHeader(b, h);
    for (int i = 0; i < CNetStreamManager::kMaxStreams; ++i) {
        // Only streams 0 to 3 have sample content in the switch below, so a higher mask bit gets a
        // 0 here. Mask 0x0F gives four sections, 0x03 gives two, and 0x80 gives none even when
        // sections is true.
        const bool present = sections && (mask & (1u << i)) && i < 4;
        b.WriteBit(present ? 1 : 0);
        if (!present) continue;
        // Each stream gets a different shape of data. Sections follow one another without a length
        // between them, so a reader that takes too few or too many bits from one misreads the next
        // present bit.
        switch (i) {
        case 0: b.WriteUInt(0x1234, 16); b.WriteBit(1); break;
        case 1: b.WriteString("car", 0); break;
        // The 6-bit value 3 is the count of the bytes that follow, so the two numbers have to
        // change together.
        case 2: b.WriteBits(3, 6); b.WriteBytes("abc", 3); break;
        default: b.WriteUInt(0xDEADBEEF, 32); break;
        }
    }
    Bytes out(b.GetBytesUsed());
    b.CopyOut(out.data());
    return out;
}

// One record of the reliable target: [length low][length high][peer][packet].
Bytes ReliableRecord(int peer, const Bytes& packet) {
    // The length is stored low byte first: a 300-byte packet gives 0x2C, 0x01. The peer comes
    // after the length here, while StreamRecord puts the peer first, so the two helpers can't be
    // swapped.
    Bytes out{uint8_t(packet.size()), uint8_t(packet.size() >> 8), uint8_t(peer)};
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

bool WriteFrameSeeds(const std::filesystem::path& dir) {
    // The non-short-circuit &= means one failed write does not stop the later files; the function
    // tries them all and reports false at the end.
    bool ok = true;
    Bytes big(kNetFrameMaxPayload);
    // Fills the largest payload with a pattern that wraps at 256 (i = 37 gives 259, stored as 3).
    // Because 7 is odd, the values repeat only after 256 bytes, so shifted or lost data shows up.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    ok &= WriteFile(dir / "one.bin", Frame(6, {1, 2, 3, 4}));
    ok &= WriteFile(dir / "ping.bin", Frame(7, {}));
    ok &= WriteFile(dir / "three.bin", Concat({Frame(2, {9}), Frame(3, {8, 7}), Frame(9, {6, 5, 4})}));
    ok &= WriteFile(dir / "largest.bin", Frame(5, big));
    Bytes cut = Concat({Frame(1, {1}), Frame(2, {2, 2, 2})});
    // Removes the last two bytes of the joined data. The first frame stays whole and the second
    // ends early, so a reader must deliver one frame and then cope with a partial one.
    cut.resize(cut.size() - 2);
    ok &= WriteFile(dir / "cut.bin", cut);
    Bytes badMagic = Frame(4, {1});
    // Flipping all eight bits guarantees a different value whatever the encoder wrote there.
    badMagic[0] ^= 0xFF;
    ok &= WriteFile(dir / "bad_magic.bin", badMagic);
    Bytes highChannel = Frame(4, {1});
    // The edits to bytes 6 and 4 here and below depend on the header layout that NetWriteFrame
    // produces. If that layout moves, these two seeds still get written but no longer test what
    // their file names say.
    highChannel[6] = 0x80;
    ok &= WriteFile(dir / "channel_bit7.bin", highChannel);
    Bytes shortLength = Frame(4, {1, 2});
    shortLength[4] = 3;
    ok &= WriteFile(dir / "length_below_header.bin", shortLength);
    return ok;
}

bool WriteBitBufferSeeds(const std::filesystem::path& dir) {
    bool ok = true;
    NetBitBuffer b(64);
    // The first two writes take 3 + 17 = 20 bits, so the string after them is requested at a
    // position that is not a multiple of eight. 0x1ABCD needs all 17 of its bits.
    b.WriteBits(5, 3);
    b.WriteUInt(0x1ABCD, 17);
    b.WriteString("hello", 0);
    b.WriteBytes("\x01\x02\x03", 3);
    b.WriteBit(1);
    Bytes written(b.GetBytesUsed());
    b.CopyOut(written.data());
    ok &= WriteFile(dir / "written.bin", Concat({{16}, written}));
    ok &= WriteFile(dir / "ops.bin", Bytes{200, 0x00, 0x09, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0xF8, 0xFC, 0x04});
    ok &= WriteFile(dir / "tiny.bin", Bytes{0, 0x11});
    Bytes strings{3};
    // The low three bits of each byte stay 4 while the upper five count up: i = 1 gives 0x0C and i
    // = 31 gives 0xFC. From i = 32 the cast drops the overflow and the sequence starts again at
    // 0x04.
    for (int i = 0; i < 40; ++i) strings.push_back(uint8_t(0x04 | (i << 3)));
    ok &= WriteFile(dir / "strings.bin", strings);
    return ok;
}

bool WriteHandshakeSeeds(const std::filesystem::path& dir) {
    bool ok = true;
    const uint64_t token = 0x0102030405060708ull;
    // Host side: a joiner asks, repeats, confirms, then leaves.
    ok &= WriteFile(dir / "host_join.bin",
                    Concat({{0}, HandshakeRecord(2, Handshake(0, -1, 0, token)), HandshakeRecord(2, Handshake(0, -1, 0, token)),
                            HandshakeRecord(2, Handshake(2, 1, 0, token)), HandshakeRecord(2, Handshake(4, 1, -1, 0))}));
    // Joiner side: the host accepts, then removes this side.
    ok &= WriteFile(dir / "joiner.bin",
                    Concat({{1}, HandshakeRecord(5, Handshake(1, 5, 3, 0)), HandshakeRecord(5, Handshake(3, 3, 1, 0))}));
    ok &= WriteFile(dir / "game_started.bin", Concat({{2}, HandshakeRecord(3, Handshake(0, 4, 0, token))}));
    // The record's own length byte is correct (3), so the record parses and it is the handshake
    // decoder inside that meets a short packet.
    ok &= WriteFile(dir / "short.bin", Concat({{0}, HandshakeRecord(1, Bytes{0, 1, 2})}));
    // Parentheses matter here: Bytes(17, 9) is seventeen bytes of value 9, while braces would make
    // a two-byte vector.
    ok &= WriteFile(dir / "unknown_type.bin", Concat({{0}, HandshakeRecord(1, Bytes(17, 9))}));
    return ok;
}

bool WriteReliableSeeds(const std::filesystem::path& dir) {
    bool ok = true;
    ok &= WriteFile(dir / "sections.bin", ReliableRecord(1, Reliable(1, 0, 0, 1, 0x0F, true)));
    // Walks the 16-bit sequence across its wrap: peer 1 sends 65535, then 0, then 0 again as a
    // duplicate. The last record comes from peer 2 with its own sequence and all 32
    // acknowledgement bits set, so state for the two peers must stay separate.
    ok &= WriteFile(dir / "sequence.bin",
                    Concat({ReliableRecord(1, Reliable(65535, 0, 0, 1, 0x03, true)),
                            ReliableRecord(1, Reliable(0, 0, 0, 1, 0x03, true)),
                            ReliableRecord(1, Reliable(0, 0, 0, 1, 0x03, true)),
                            ReliableRecord(2, Reliable(40, 3, 0xFFFFFFFF, 2, 0x00, false))}));
    // The mask names stream 7 but every present bit is 0, so the header and the body disagree
    // about what the packet holds.
    ok &= WriteFile(dir / "no_reader.bin", ReliableRecord(3, Reliable(1, 0, 0, 3, 0x80, false)));
    Bytes cut = Reliable(1, 0, 0, 1, 0x0F, true);
    // The cut is made before ReliableRecord measures the packet, so the outer length says 9 and
    // matches. Only the packet inside is incomplete.
    cut.resize(9);
    ok &= WriteFile(dir / "cut_header.bin", ReliableRecord(1, cut));
    return ok;
}

// The replicated-structure seeds are written by owned structures, which need a session.
class SeedSession : public CNetSession {
public:
    int GetTransportKind(int) override { return NET_KIND_UDP; }
    bool IsGameStarted() override { return false; }
    int GetOwnPeerId() override { return own; }
    void SetOwnPeerId(int id) override { own = id; }
    int GetHostPeerId() override { return host; }
    // Ids 0 to 31 map to one bit each (id 3 gives 8) and any other id gives 0. The range check
    // must come before the shift, since shifting a 32-bit value by a negative count or by 32 or
    // more is undefined.
    uint32_t PeerBit(int id) override { return (id >= 0 && id < 32) ? (1u << id) : 0u; }
    // Gives out no ids. The seeds fill the peer table by hand, so nothing here depends on
    // allocation.
    int AllocatePeerId() override { return -1; }
    // Points into the session itself, so the room lives exactly as long as the session and must
    // not be freed by a caller.
    CNetRoom* GetLobbyState() override { return &room; }
    // Public so that one session can play both ends of a conversation. The message, sync and slot
    // writers change it and then call MarkPeerMaskStale, because the peer mask was worked out for
    // the previous id.
    int own = 0;
    int host = 0;
    CNetRoom room;
};

// Installs a started seed session (own id 0, the host) with peers 1 to 3 in its table.
SeedSession* InstallSeedSession() {
    auto* session = new SeedSession();
    session->SetStarted(true);
    for (int id = 0; id <= 3; ++id) session->GetPeerTable().GetRecord(id).peerId.Set(id);
    CNetSession::SetInstance(session);
    session->MarkPeerMaskStale();
    return session;
}

// Copies out just the used part of the buffer, so unused capacity never reaches a seed file.
Bytes BufferBytes(const NetBitBuffer& b) {
    Bytes out(size_t(b.GetBytesUsed()));
    b.CopyOut(out.data());
    return out;
}

// Same member list, in the same order, as the structure of the net_struct fuzz target.
struct AllMembers : NetStruct {
    NetStructInt<6u> i6;
    NetStructInt<8u> i8;
    NetStructInt<16u> i16;
    NetStructInt<17u> i17;
    NetStructInt<32u> i32;
    NetStructUInt<3u> u3;
    NetStructUInt<5u> u5;
    NetStructUInt<8u> u8;
    NetStructBool flag;
    NetStructFloat real;
    NetStructString<16u> s16;
    NetStructString<32u> s32;
    NetStructString<256u> s256;
    NetStructBlob<64u> b64;
    NetStructBlob<256u> b256;
    NetStructAddress address;
    AllMembers() {
        // The order of this array sets the order in the stream, not the order of the declarations.
        // A new field has to be added here too, and at the same place in the fuzz target, or every
        // later member is read from the wrong bits.
        NetStructMember* members[] = {&i6, &i8, &i16, &i17, &i32, &u3, &u5, &u8, &flag, &real, &s16, &s32, &s256, &b64, &b256, &address};
        for (NetStructMember* m : members) AddMember(m);
    }
};

// A small room shared by several writers: two ordinary slots, one of them negative, and strings 0,
// 2 and 4. Strings 1 and 3 are left unset, so seeds also cover gaps. The length arguments are
// counted by hand and must match the text.
CNetRoom SampleRoom() {
    CNetRoom room;
    room.SetSlot(0, CNetRoom::kProtocolMagic);
    room.SetSlot(1, 6);
    room.SetSlot(5, -3);
    room.SetString(0, "Oval", 4);
    room.SetString(2, "night", 5);
    room.SetString(4, "x", 1);
    return room;
}

// net_struct input: [mode][sender][a structure section, then a peer-table section].
bool WriteStructSeeds(const std::filesystem::path& dir) {
    InstallSeedSession();
    bool ok = true;
    AllMembers s;
    // Ownership is taken before any value is set, since it is the owning side that writes the
    // structure.
    s.SetLocalOwner(true);
    // The values sit at or near the limits of their fields: 65535 is the largest signed 17-bit
    // number, -31 is close to the lowest 6-bit one, and 250 is near the top of an unsigned byte.
    s.i6.Set(-31);
    s.i8.Set(100);
    s.i16.Set(-30000);
    s.i17.Set(65535);
    s.i32.Set(-123456789);
    s.u3.Set(5u);
    s.u5.Set(17u);
    s.u8.Set(250u);
    s.flag.Set(true);
    s.real.Set(3.5f);
    s.s16.Set(std::string("driver"));
    // 31 characters leave one place free in a 32-character string, enough for a terminator.
    s.s32.Set(std::string(31, 'n'));
    s.s256.Set(std::string(200, 'h'));
    s.b64.SetData("\x01\x02\x03\x04", 4);
    // Fills the blob to its full 256 bytes. The temporary string lasts until the end of this
    // statement, so its pointer is good for this call only.
    s.b256.SetData(std::string(256, 'b').data(), 256);
    NetAddress a;
    a.SetIp(NET_KIND_UDP, 0x0100007Fu, 7651);
    a.SetId(NET_KIND_BLUETOOTH_A, 42);
    s.address.Set(a);
    NetStructPeerTable table;
    table.SetLocalOwnerAll(true);
    table.GetRecord(2).peerData.SetData("peer", 4);

    // Both writers append to the same buffer, structure first and peer table second, because the
    // target reads the two sections in that order from one input.
    NetBitBuffer full(4088);
    s.WriteStream(full, 1, 1);
    table.WriteStream(full, 1, 1);
    // The same stream bytes go out under modes 0 to 3, with sender 1 in the second byte, so each
    // mode starts from an input that parses.
    for (int mode = 0; mode < 4; ++mode) ok &= WriteFile(dir / ("full_" + std::to_string(mode) + ".bin"), Concat({{uint8_t(mode), 1}, BufferBytes(full)}));
    // Acknowledges packet 1 for the structure alone. The next write of s can then build on
    // delivered values, with only i17 and flag changed, while the table writes again with its
    // first packet still unacknowledged.
    s.OnPacketAcked(1, 1);
    s.i17.Set(-5);
    s.flag.Set(false);
    NetBitBuffer delta(4088);
    s.WriteStream(delta, 1, 2);
    table.WriteStream(delta, 1, 2);
    ok &= WriteFile(dir / "delta.bin", Concat({{0, 1}, BufferBytes(delta)}));
    Bytes cut = BufferBytes(full);
    // Keeps the first third, rounded down, so the input stops partway through the stream.
    cut.resize(cut.size() / 3);
    ok &= WriteFile(dir / "cut.bin", Concat({{0, 2}, cut}));
    Bytes oversized{0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    // After the mode and sender bytes come 4 + 600 = 604 bytes of 0xFF, which makes every length
    // and count field read as its maximum.
    ok &= WriteFile(dir / "ones.bin", Concat({oversized, Bytes(600, 0xFF)}));
    CNetSession::SetInstance(nullptr);
    return ok;
}

// net_room input: [mode][slot][comparison][operand][string index | negate << 7][room data].
bool WriteRoomSeeds(const std::filesystem::path& dir) {
    SeedSession* session = InstallSeedSession();
    bool ok = true;
    const CNetRoom room = SampleRoom();
    uint8_t bytes[CNetRoom::kBufferBytes];
    const int n = room.ToBytes(bytes, sizeof(bytes));
    // A failed or empty serialization gives an empty vector here rather than a negative end
    // pointer.
    const Bytes whole(bytes, bytes + (n > 0 ? n : 0));
    ok &= WriteFile(dir / "whole.bin", Concat({{0, 0, 0, 0xE5, 0x00}, whole}));
    // The last header byte packs two things: 0x82 is string index 2 with the negate bit (1 << 7)
    // set. The test looks at slot 1, which SampleRoom sets to 6, against operand 5.
    ok &= WriteFile(dir / "whole_negated.bin", Concat({{0, 1, 4, 5, 0x82}, whole}));
    NetBitBuffer announce(CNetRoom::kBufferBytes);
    room.WriteWithFlags(announce, CNetRoom::COPY_ANNOUNCEMENT);
    ok &= WriteFile(dir / "announce.bin", Concat({{0, 5, 2, 0, 0x01}, BufferBytes(announce)}));
    // A second, non-const room is needed because taking ownership and writing the stream change
    // its state. The mode byte of this seed is 1, unlike the other room seeds.
    CNetRoom owned = SampleRoom();
    owned.GetStruct().SetLocalOwner(true);
    NetBitBuffer stream(CNetRoom::kBufferBytes);
    owned.WriteStream(stream, 1, 1);
    ok &= WriteFile(dir / "stream.bin", Concat({{1, 1, 3, 9, 0x04}, BufferBytes(stream)}));
    Bytes longString = whole;
    // Overwrites one byte inside the serialized room to give a string a length far beyond its
    // data. The size check keeps the index in range; a shorter room would be written unchanged.
    if (longString.size() > 40) longString[36] = 0xFF;
    ok &= WriteFile(dir / "bad_length.bin", Concat({{0, 0, 5, 0, 0}, longString}));
    (void)session;
    CNetSession::SetInstance(nullptr);
    return ok;
}

// One record of the session target: [kind][peer][length low][length high][payload];
// kind 0 is a stream-0 section, kind 1 a clock sample.
Bytes SessionRecord(int kind, int peer, const Bytes& payload) {
    // The vector is sized first and then filled by index, so the payload starts at offset 4. The
    // length is stored low byte first in bytes 2 and 3 and can describe at most 65535 bytes.
    Bytes out(4 + payload.size());
    out[0] = uint8_t(kind);
    out[1] = uint8_t(peer);
    out[2] = uint8_t(payload.size());
    out[3] = uint8_t(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), out.begin() + 4);
    return out;
}

Bytes Sample(uint32_t departure, uint32_t host) {
    NetClockSample s;
    s.departure = departure;
    s.host = host;
    Bytes out(NetClockSample::kWireSize);
    s.Encode(out.data());
    return out;
}

// net_session input: [role][records...]; role bit 0: this side is a client of host 1,
// bits 1-2: the current slot owner (0 none, else that peer id).
bool WriteSessionSeeds(const std::filesystem::path& dir) {
    SeedSession* session = InstallSeedSession();
    bool ok = true;
    session->room = SampleRoom();
    session->room.GetStruct().SetLocalOwner(true);
    session->GetPeerTable().SetLocalOwnerAll(true);
    Bytes sections;
    // Writes six packets in a row with no acknowledgement between them, so later ones are produced
    // while earlier ones are still outstanding. They are recorded as coming from peer 1, the id
    // the target uses for the host, although this session's own id is 0.
    for (int seq = 1; seq <= 6; ++seq) {
        NetBitBuffer b(2048);
        session->WriteStream(1, seq, b);
        sections = Concat({sections, SessionRecord(0, 1, BufferBytes(b))});
    }
    ok &= WriteFile(dir / "from_host.bin", Concat({{0x01}, sections}));
    // Role 0x05 is binary 101: bit 0 makes this side a client, and bits 1-2 hold 2, so peer 2 is
    // the slot owner. The section bytes are the same as in the file above; only the role differs.
    ok &= WriteFile(dir / "room_owner.bin", Concat({{0x05}, sections}));
    Bytes samples;
    // Departure and host time both advance by 50, so their difference stays at 89000 in all 22
    // samples. A client that averages or filters offsets sees a steady clock.
    for (uint32_t i = 0; i < 22; ++i) samples = Concat({samples, SessionRecord(1, 1, Sample(1000 + i * 50, 90000 + i * 50))});
    ok &= WriteFile(dir / "client_sync.bin", Concat({{0x01}, samples}));
    ok &= WriteFile(dir / "host_answers.bin", Concat({{0x00}, SessionRecord(1, 2, Sample(5, 0)), SessionRecord(1, 3, Bytes(11, 1))}));
    ok &= WriteFile(dir / "junk.bin", Concat({{0x03}, SessionRecord(0, 1, Bytes(40, 0xFF)), SessionRecord(0, 2, Bytes(3, 0x80))}));
    CNetSession::SetInstance(nullptr);
    return ok;
}

// One record of the stream fuzz targets: [peer][length low][length high][section].
Bytes StreamRecord(int peer, const Bytes& section) {
    Bytes out{uint8_t(peer), uint8_t(section.size()), uint8_t(section.size() >> 8)};
    out.insert(out.end(), section.begin(), section.end());
    return out;
}

class SeedClock : public CNetworkClock {
public:
    // A constant time keeps the output the same from run to run. It also means no time passes
    // between steps, so nothing that waits for an interval will fire while seeds are written.
    uint32_t GetTimeSource() override { return 1000; }
};

// net_messages input: [role][records...]; role 0: the host reads what peer 1 wrote,
// role 1: peer 2 reads what the host wrote.
bool WriteMessageSeeds(const std::filesystem::path& dir) {
    SeedSession* session = InstallSeedSession();
    bool ok = true;
    for (int role = 0; role < 2; ++role) {
        // The session takes the writer's id: 1 when the host will read the file, 0 when a client
        // will. The destination passed to WriteStream and the peer in the record follow from the
        // same choice, and all three must agree.
        session->own = role == 0 ? 1 : 0;
        session->MarkPeerMaskStale();
        Bytes input{uint8_t(role)};
        Bytes oneEach{uint8_t(role)};
        {
            CNetMessageManager manager;
            uint16_t sequence = 0;
            for (int type = 0; type < kNetMessageTypeCount; ++type) {
                CMessage* m = CMessage::CreateById(type, true);
                // The payload is a ramp starting at the type number (type 3 gives 3, 4, 5 and so
                // on), so neighbouring messages carry different bytes.
                for (int i = 0; i < m->GetPayloadSize(); ++i) m->GetPayload()[i] = uint8_t(type + i);
                // Types divisible by three go to peer 2 alone and the rest are broadcast, so both
                // delivery forms appear in the packets. The message is handed to the manager and
                // not touched again here.
                if (type % 3 == 0)
                    manager.SendTo(m, 2);
                else
                    manager.Broadcast(m);
                NetBitBuffer single(1400);
                // The sequence is raised before use, so the first packet is number 1. The loss
                // loop below relies on that when it runs from 1 to the last number sent.
                manager.WriteStream(role == 0 ? 0 : 2, ++sequence, single);
                const Bytes record = StreamRecord(role == 0 ? 1 : 0, BufferBytes(single));
                oneEach.insert(oneEach.end(), record.begin(), record.end());
            }
            // Everything again in one packet, as after a loss.
            for (uint16_t s = 1; s <= sequence; ++s) manager.OnPacketLost(role == 0 ? 0 : 2, s);
            NetBitBuffer all(1400);
            manager.WriteStream(role == 0 ? 0 : 2, ++sequence, all);
            const Bytes record = StreamRecord(role == 0 ? 1 : 0, BufferBytes(all));
            input.insert(input.end(), record.begin(), record.end());
            input.insert(input.end(), record.begin(), record.end()); // a duplicate
        }
        ok &= WriteFile(dir / (role == 0 ? "host_all.bin" : "client_all.bin"), input);
        ok &= WriteFile(dir / (role == 0 ? "host_each.bin" : "client_each.bin"), oneEach);
    }
    ok &= WriteFile(dir / "empty_outbox.bin", Concat({{0}, StreamRecord(1, {0x00})}));
    ok &= WriteFile(dir / "unknown_type.bin", Concat({{0}, StreamRecord(1, {0xE6, 0x40, 0x00})}));
    CNetSession::SetInstance(nullptr);
    return ok;
}

// net_syncpoint input: [role][records...]; role 0: the host reads what client 1 wrote,
// role 1: client 2 reads what the host wrote, through a barrier's steps.
bool WriteSyncSeeds(const std::filesystem::path& dir) {
    CNetworkClock::SetInstance(new SeedClock());
    CNetworkClock::GetInstance()->SetNetworkGameActive(true);
    SeedSession* session = InstallSeedSession();
    bool ok = true;
    for (int role = 0; role < 2; ++role) {
        Bytes input{uint8_t(role)};
        // Two managers run in one process and share the installed session, so the session's own id
        // must be switched to the right side before either one syncs, reads or writes.
        CSyncPointManager host;
        CSyncPointManager client;
        uint16_t sequence = 0;
        for (int step = 0; step < 4; ++step) {
            session->own = 0;
            session->MarkPeerMaskStale();
            host.Sync(1, 0xFFFFFFFFu);
            NetBitBuffer fromHost(1400);
            // One counter serves both directions, so the host's packets are numbered 1, 3, 5, 7
            // and the client's 2, 4, 6, 8. Each side still sees its partner's numbers rising.
            host.WriteStream(1, ++sequence, fromHost);
            session->own = 1;
            session->MarkPeerMaskStale();
            // The written bytes are loaded into a fresh buffer so that reading starts at the
            // beginning, just as it would for a received packet.
            NetBitBuffer in(1400);
            const Bytes hostBytes = BufferBytes(fromHost);
            in.SetData(hostBytes.data(), int(hostBytes.size()));
            client.ReadStream(0, sequence, in);
            client.Sync(1, 0xFFFFFFFFu);
            NetBitBuffer fromClient(1400);
            client.WriteStream(0, ++sequence, fromClient);
            session->own = 0;
            session->MarkPeerMaskStale();
            const Bytes clientBytes = BufferBytes(fromClient);
            NetBitBuffer back(1400);
            back.SetData(clientBytes.data(), int(clientBytes.size()));
            host.ReadStream(1, sequence, back);
            // Both directions are exchanged in every step because the barrier moves on only when
            // each side hears the other, but only the direction that this role reads is saved.
            const Bytes record = role == 0 ? StreamRecord(1, clientBytes) : StreamRecord(0, hostBytes);
            input.insert(input.end(), record.begin(), record.end());
        }
        ok &= WriteFile(dir / (role == 0 ? "host_barrier.bin" : "client_barrier.bin"), input);
    }
    CNetSession::SetInstance(nullptr);
    CNetworkClock::SetInstance(nullptr);
    return ok;
}

// net_slots input: [role][records...]; role 0: the host reads client 1's join request
// and its slot coming active, role 1: client 2 reads the host's list.
class SlotSeedSession : public SeedSession {
public:
    // Reports every peer as connected, so the slot managers accept the players without any real
    // transport behind them.
    bool IsConnected() override { return true; }
    bool IsPeerConnected(int) override { return true; }
};

bool WriteSlotSeeds(const std::filesystem::path& dir) {
    CNetworkClock::SetInstance(new SeedClock());
    CNetworkClock::GetInstance()->SetNetworkGameActive(true);
    // Repeats the steps of InstallSeedSession because that helper creates a plain SeedSession,
    // which lacks the connected answers.
    auto* session = new SlotSeedSession();
    session->SetStarted(true);
    for (int id = 0; id <= 3; ++id) session->GetPeerTable().GetRecord(id).peerId.Set(id);
    CNetSession::SetInstance(session);
    // Switches the acting side and marks the mask stale in one step. It has to run before every
    // call on host or joiner, since both ask the same session who they are.
    auto as = [&](int id) {
        session->own = id;
        session->MarkPeerMaskStale();
    };
    bool ok = true;
    for (int role = 0; role < 2; ++role) {
        const int client = role == 0 ? 1 : 2;
        Bytes input{uint8_t(role)};
        as(0);
        CLobbySlotManager host(4);
        host.AddPlayer(0, 0);
        as(client);
        CLobbySlotManager joiner(4);
        joiner.AddPlayer(client, 0);
        uint16_t sequence = 0;
        for (int frame = 0; frame < 5; ++frame) {
            as(0);
            host.Update();
            NetBitBuffer fromHost(1400);
            host.WriteStream(client, ++sequence, fromHost);
            // Each packet is acknowledged as soon as it is written, so the exchange models a link
            // without loss and every frame moves on to new state instead of repeating the old.
            host.OnPacketAcked(client, sequence);
            const Bytes hostBytes = BufferBytes(fromHost);
            as(client);
            NetBitBuffer in(1400);
            in.SetData(hostBytes.data(), int(hostBytes.size()));
            joiner.ReadStream(0, sequence, in);
            joiner.Update();
            NetBitBuffer fromClient(1400);
            joiner.WriteStream(0, ++sequence, fromClient);
            joiner.OnPacketAcked(0, sequence);
            const Bytes clientBytes = BufferBytes(fromClient);
            as(0);
            NetBitBuffer back(1400);
            back.SetData(clientBytes.data(), int(clientBytes.size()));
            host.ReadStream(client, sequence, back);
            const Bytes record = role == 0 ? StreamRecord(1, clientBytes) : StreamRecord(0, hostBytes);
            input.insert(input.end(), record.begin(), record.end());
        }
        ok &= WriteFile(dir / (role == 0 ? "host_join.bin" : "client_join.bin"), input);
    }
    CNetSession::SetInstance(nullptr);
    CNetworkClock::SetInstance(nullptr);
    return ok;
}

// net_discovery input: [role][records...]; each record [kind][length low][length high][packet].
bool WriteDiscoverySeeds(const std::filesystem::path& dir) {
    // Builds an announcement with two addresses, the TCP port being one above the UDP port: 3000
    // gives 3001. Callers space their ports by two so that the pairs don't overlap.
    auto announcement = [](int hostId, int count, bool closed, uint16_t port) {
        LanAnnouncement a;
        a.address.SetIp(NET_KIND_UDP, 0x0100007Fu, port);
        a.address.SetIp(NET_KIND_TCP, 0x0100007Fu, uint16_t(port + 1));
        a.hostId = hostId;
        a.playerCount = count;
        a.closed = closed;
        CNetRoom room = SampleRoom();
        room.SetSlot(0, CNetRoom::kProtocolMagic);
        Bytes out(1400);
        const int n = LanWriteAnnouncement(out.data(), int(out.size()), a, room);
        out.resize(n < 0 ? 0 : size_t(n));
        return out;
    };
    auto record = [](int kind, const Bytes& packet) {
        Bytes out{uint8_t(kind), uint8_t(packet.size()), uint8_t(packet.size() >> 8)};
        out.insert(out.end(), packet.begin(), packet.end());
        return out;
    };
    bool ok = true;
    // The host at port 3000 appears, a second one appears at port 3002, and then the first
    // announces itself as closed. The last record therefore refers to an entry the joiner already
    // holds.
    ok &= WriteFile(dir / "joiner_finds.bin",
                    Concat({{0}, record(0, announcement(1, 2, false, 3000)), record(2, announcement(1, 3, false, 3002)),
                            record(0, announcement(1, 2, true, 3000))}));
    ok &= WriteFile(dir / "joiner_full.bin", Concat({{0}, record(4, announcement(1, 40, false, 3004))}));
    // The query packet is a single type byte. It is followed by another host's announcement, which
    // reaches this side while it is itself in the host role.
    ok &= WriteFile(dir / "host_queried.bin",
                    Concat({{1}, record(0, {LAN_PACKET_QUERY}), record(0, announcement(17, 2, false, 3000))}));
    ok &= WriteFile(dir / "host_change.bin", Concat({{0}, record(1, {LAN_PACKET_HOST_CHANGE, 33, 0, 0, 0})}));
    return ok;
}

// net_manager input: [role][records...], each record [peer][length][kind][bytes]; kind 0 a car
// stream section, kind 1 messages on the wire.
bool WriteManagerSeeds(const std::filesystem::path& dir) {
    CNetworkClock::SetInstance(new SeedClock());
    CNetworkClock::GetInstance()->SetNetworkGameActive(true);
    SeedSession* session = InstallSeedSession();
    // The factory is set before Create so that the message manager built there is the fixture's
    // NetFuzzMessages. Teardown runs in reverse: Destroy first, then the factory is cleared.
    CMessageManager::SetFactory([]() -> CMessageManager* { return new NetFuzzMessages(); });
    CMessageManager::Create();
    NetFuzzGame game;
    game.race = true;
    // Puts the kind byte in front of the data before StreamRecord wraps it, so the record length
    // includes it: a 10-byte section is stored with length 11.
    auto kinded = [](int kind, const Bytes& bytes) {
        Bytes out{uint8_t(kind)};
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    };
    // The car stream as the host writes it for client 2, and as client 1 writes it for the host.
    Bytes hostSection, clientSection;
    {
        session->own = 0;
        NetworkManager host;
        host.SetBridge(&game);
        NetFuzzFillManager(host, 0);
        // Gives every car its own x position from its owner key (key 3 gives 300), so a reader
        // that mixes up players produces visibly different positions.
        for (PlayerInfo* p : host.m_players) p->m_carState.m_car[NetCarStruct::kPosX].Set(float(p->m_ownerKey) * 100.f);
        NetBitBuffer out(1400);
        host.WriteCarStream(2, 1, out);
        hostSection = BufferBytes(out);
        // The players are cleared while the manager, the session and the game object are all still
        // alive; the block then ends and destroys the manager.
        host.ClearPlayers();
    }
    {
        session->own = 1;
        NetworkManager client;
        client.SetBridge(&game);
        NetFuzzFillManager(client, 1);
        NetBitBuffer out(1400);
        client.WriteCarStream(0, 1, out);
        clientSection = BufferBytes(out);
        client.ClearPlayers();
    }
    session->own = 0;
    // Messages of every type from their sender, with plausible payloads.
    auto wire = [](std::initializer_list<CMessage*> list) {
        NetBitBuffer out(4000);
        for (CMessage* m : list) {
            m->Serialize(out);
            delete m;
        }
        return BufferBytes(out);
    };
    auto make = [](const char* type, std::initializer_list<int32_t> words) {
        CMessage* m = CMessage::CreateByName(type, true);
        int offset = 0;
        for (int32_t w : words) {
            // Writes a word only if all four of its bytes fit: with a 10-byte payload, the word at
            // offset 8 would need 12 and is skipped. Words that aren't given keep whatever the new
            // message held.
            if (offset + 4 <= m->GetPayloadSize()) m->SetInt(offset, w);
            offset += 4;
        }
        return m;
    };
    // The cast is unchecked, so the class named here must be the one registered under that type
    // name.
    auto* load = static_cast<MsgLoadRace*>(CMessage::CreateByName("MsgLoadRace", true));
    for (int i = 0; i < 4; ++i) {
        load->SetPlayerPeerId(i, i);
        // Slots are handed out in reverse: peers 0, 1, 2, 3 get slots 3, 2, 1, 0. Each slot is
        // used once, and no reader can pass by assuming that peer and slot are equal.
        load->SetPlayerSlot(i, 3 - i);
    }
    load->SetSetting(0, 2);
    load->SetSetting(1, 20);
    load->SetSetting(2, 21);
    auto* badLoad = static_cast<MsgLoadRace*>(CMessage::CreateByName("MsgLoadRace", true));
    // Uses values well outside those of the accepted message, including slot 7 where the other
    // uses 0 to 3, to reach the refusal path.
    badLoad->SetSetting(0, 9);
    badLoad->SetPlayerSlot(0, 7);
    auto* info = static_cast<MsgLobbyUserInfo*>(CMessage::CreateByName("MsgLobbyUserInfo", true));
    // The name is exactly 16 characters long, to press on the length limit of the name field.
    info->SetPlayerName("SixteenCharsName");
    info->SetCarValue(0, 12);
    info->SetMaster(true);
    const Bytes lobby = wire({make("MsgGetLobbyUserInfo", {0}), info, make("MsgCarControl", {1, 2, 3, 4}),
                              make("MsgLobbyReady", {2, 20, 21}), make("MsgSyncPing", {1}), make("MsgQuitToLobby", {0})});
    const Bytes race = wire({make("MsgTotalTime", {1, 61000}), make("MsgTotalTime", {-1, 62000}), make("MsgSetLap", {0, 2}),
                             make("MsgSetLap", {5, 3}), make("MsgSetNitroLevel", {2, 0}), make("MsgPauseGame", {1}),
                             make("MsgResumeGame", {1}), make("MsgStartRace", {1}), make("MsgCarState", {1, 0, 0, 0, 7}),
                             make("MsgCarInput", {1, 3}), make("MsgSkipTrackPreview", {})});
    bool ok = true;
    ok &= WriteFile(dir / "client_reads_host_cars.bin", Concat({{3}, StreamRecord(0, kinded(0, hostSection))}));
    ok &= WriteFile(dir / "host_reads_client_car.bin", Concat({{2}, StreamRecord(1, kinded(0, clientSection))}));
    ok &= WriteFile(dir / "lobby_messages.bin", Concat({{0}, StreamRecord(1, kinded(1, lobby))}));
    // The same message bytes arrive from peer 1 and then from peer 3, so the target meets messages
    // whose contents don't belong to their sender, and repeats of ones already handled.
    ok &= WriteFile(dir / "race_messages.bin",
                    Concat({{2}, StreamRecord(1, kinded(1, race)), StreamRecord(3, kinded(1, race))}));
    ok &= WriteFile(dir / "race_messages_in_a_dialog.bin", Concat({{7}, StreamRecord(0, kinded(1, race))}));
    ok &= WriteFile(dir / "load_race.bin", Concat({{1}, StreamRecord(0, kinded(1, wire({load})))}));
    ok &= WriteFile(dir / "load_race_refused.bin", Concat({{1}, StreamRecord(0, kinded(1, wire({badLoad})))}));
    CMessageManager::Destroy();
    CMessageManager::SetFactory(nullptr);
    CNetSession::SetInstance(nullptr);
    CNetworkClock::SetInstance(nullptr);
    return ok;
}

// ---- the online session ----

Bytes BeInt(int32_t v) {
    // The conversion to unsigned comes first so the shifts are well defined for negative values;
    // -1 becomes four 0xFF bytes. The lobby protocol puts the high byte first, the opposite of the
    // record lengths used elsewhere here: 16398 gives 00 00 40 0E.
    const uint32_t u = uint32_t(v);
    return {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
}
Bytes BeShort(int v) { return {uint8_t(uint16_t(v) >> 8), uint8_t(v)}; }
Bytes Text16(const std::string& t) {
    // The text follows a two-byte, high-byte-first length and has no terminator: "bob" becomes 00
    // 03 62 6F 62.
    Bytes out = BeShort(int(t.size()));
    out.insert(out.end(), t.begin(), t.end());
    return out;
}
// One online_lobby_listener record: the pending-request choice, then the lobby frame.
Bytes LobbyRecord(uint8_t choice, int32_t type, const Bytes& fields) {
    Bytes body = Concat({{0x01, 0x02}, BeInt(type), fields});
    // The length covers the two leading bytes, the four-byte type and the fields, but not the
    // choice byte. A frame without fields therefore has length 6.
    return Concat({{choice}, BeShort(int(body.size())), body});
}
Bytes LobbyMember(const std::string& name, const std::string& parameter) {
    // The single zero byte between the texts is a plain field with no length in front of it;
    // leaving it out would shift the parameter's length by one byte.
    return Concat({Text16(name), Text16("d"), {0}, Text16(parameter)});
}

bool WriteOnlineLobbySeeds(const std::filesystem::path& dir) {
    CNetRoom room;
    room.SetSlot(0, CNetRoom::kProtocolMagic);
    room.SetSlot(1, 3);
    uint8_t roomBytes[128] = {};
    const int n = room.ToBytes(roomBytes, sizeof roomBytes);
    const Bytes description(roomBytes, roomBytes + (n < 0 ? 0 : n));
    // The hello, login and join records are shared, because later notifications mean something
    // only once the listener has passed through those states. Most scenarios open with them in
    // this order.
    const Bytes hello = LobbyRecord(0, 2, {});
    const Bytes login = LobbyRecord(1, 6, BeInt(0));
    // After the zero result comes the member count, which must equal the number of LobbyMember
    // entries that follow. The last member has an empty parameter to cover that case.
    const Bytes joined = LobbyRecord(2, 16, Concat({BeInt(0), BeInt(3), LobbyMember("bob", "1 1 1 1 1 1 1 1"),
                                                    LobbyMember("alice", "2 2 2 2 2 2 0 0"), LobbyMember("carl", "")}));
    // The count of 2 has to match the number of ids in the loop below, each of which adds one
    // complete room entry.
    Bytes rooms = Concat({BeInt(0), BeInt(2)});
    for (int id : {4, 5})
        rooms = Concat({rooms, BeInt(id), Text16("bob"), Text16("x"), {1, 2, 3, 4}, BeInt(2), BeInt(0), Text16(std::string(description.begin(), description.end()))});
    bool ok = true;
    ok &= WriteFile(dir / "join_and_notifications.bin",
                    Concat({hello, login, joined, LobbyRecord(0, 17, LobbyMember("dora", "3 3 3 3 3 3 1 0")),
                            LobbyRecord(0, 38, Concat({Text16("bob"), Text16("x"), Text16("9 9 9 9 9 9 1 1")})),
                            LobbyRecord(0, 41, Concat({Text16("bob"), Text16("x"), {7}})),
                            LobbyRecord(0, 47, LobbyMember("eve", "4 4 4 4 4 4 0 0")),
                            LobbyRecord(0, 21, Concat({Text16("alice"), Text16("bob")})),
                            LobbyRecord(0, 32, Concat({Text16("x"), Text16("carl")}))}));
    ok &= WriteFile(dir / "room_list.bin", Concat({hello, login, LobbyRecord(3, 97, rooms)}));
    ok &= WriteFile(dir / "launch_and_address.bin",
                    Concat({hello, login, joined, LobbyRecord(0, 44, {}),
                            LobbyRecord(0x80, 50, Concat({Text16("127.0.0.1"), BeShort(4000), BeShort(4001), BeInt(0)})),
                            LobbyRecord(0x80, 17, LobbyMember("late", "p"))}));
    // The second join reply carries a nonzero result and nothing after it, so the reader must stop
    // at the result and not look for a member count.
    ok &= WriteFile(dir / "kicked_and_errors.bin",
                    Concat({hello, login, joined, LobbyRecord(2, 16, BeInt(16398)),
                            LobbyRecord(0, 32, Concat({Text16("x"), Text16("alice")})), LobbyRecord(0, 80, {})}));
    // The counts promise more than the data holds: nine members with one present, and five rooms
    // with only an id. The outer frame lengths are correct, so the shortage is met inside the
    // field reader.
    ok &= WriteFile(dir / "short_counts.bin",
                    Concat({hello, login, LobbyRecord(2, 16, Concat({BeInt(0), BeInt(9), LobbyMember("x", "y")})),
                            LobbyRecord(3, 97, Concat({BeInt(0), BeInt(5), BeInt(1)}))}));
    return ok;
}

bool WriteLoginFileSeeds(const std::filesystem::path& dir) {
    auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    bool ok = true;
    ok &= WriteFile(dir / "remembered.bin", bytes(portal::EncodeProfile(true, "racer", "hunter2")));
    ok &= WriteFile(dir / "forgotten.bin", bytes(portal::EncodeProfile(false, "racer", "")));
    // Both texts are 16 characters long, to fill their fields so that no terminator is left in
    // them.
    std::string full = portal::EncodeProfile(true, std::string(16, 'N'), std::string(16, 'P'));
    ok &= WriteFile(dir / "unterminated.bin", bytes(full));
    ok &= WriteFile(dir / "short.bin", bytes(full.substr(0, 40)));
    // Changes the profile in place, so it must come after the two files above, which need the
    // unmodified bytes.
    full[5] = 'X';
    ok &= WriteFile(dir / "foreign.bin", bytes(full));
    return ok;
}

bool WriteConfigHostSeeds(const std::filesystem::path& dir) {
    const char* texts[] = {"http://127.0.0.1:8080", "https://config.example", "http://a-b.example:65535",
                           "http://config.example:0", "ftp://x", "http://user@host", "http://host/path", "http://"};
    bool ok = true;
    int n = 0;
    // The range stops before the terminating zero, so the file holds the text alone. Files are
    // named by position, address0.txt to address7.txt, so inserting an entry in the middle renames
    // the ones after it.
    for (const char* t : texts) ok &= WriteFile(dir / ("address" + std::to_string(n++) + ".txt"), Bytes(t, t + std::strlen(t)));
    return ok;
}

bool WriteOnlineStreamSeeds(const std::filesystem::path& dir) {
    // The mode is chosen before the online session is created and installed. It is not set back at
    // the end, which is enough because main runs one writer per process.
    CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
    CNetworkClock::SetInstance(new SeedClock());
    auto* session = new COnlineSession();
    CNetSession::SetInstance(session);
    session->SetStarted(true);
    online::SetAllReady(true);
    session->SetOwnPeerId(1);
    session->GetPeerNameRecord(0).name.Set("bob");
    session->GetPeerNameRecord(1).name.Set("alice");
    session->GetPeerNameRecord(2).name.Set("carl");
    Bytes fromOwner;
    // Three packets go to peer 17 without an acknowledgement between them. They are recorded under
    // peer 1, the id the session holds while it writes them.
    for (int seq = 1; seq <= 3; ++seq) {
        NetBitBuffer b(2048);
        session->WriteStream(17, seq, b);
        fromOwner = Concat({fromOwner, StreamRecord(1, BufferBytes(b))});
    }
    // The same session now takes the member's id and writes one packet back to peer 1, so the
    // record below names 17 as its sender.
    session->SetOwnPeerId(17);
    NetBitBuffer member(2048);
    session->WriteStream(1, 9, member);
    bool ok = true;
    ok &= WriteFile(dir / "member_reads_owner.bin", Concat({{0x01}, fromOwner}));
    ok &= WriteFile(dir / "owner_reads_member.bin", Concat({{0x03}, StreamRecord(17, BufferBytes(member))}));
    ok &= WriteFile(dir / "lobby_phase.bin", Concat({{0x00}, fromOwner}));
    ok &= WriteFile(dir / "junk.bin", Concat({{0x01}, StreamRecord(1, Bytes(60, 0xFF)), StreamRecord(33, Bytes(2, 0x80))}));
    CNetSession::SetInstance(nullptr);
    CNetworkClock::SetInstance(nullptr);
    // The ready flag lives outside the session, so clearing the instances does not reset it and it
    // needs its own call.
    online::SetAllReady(false);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: netseeds <frame|bitbuffer|handshake|reliable|struct|room|session|messages|sync|slots|discovery|manager|onlinelobby|loginfile|onlinestream|confighost> <dir>\n");
        return 2;
    }
    const std::string kind = argv[1];
    // Takes the last argument, so anything between the kind and the directory is ignored. The
    // check for argc < 3 guarantees that this is not the kind itself.
    const std::filesystem::path dir = argv[argc - 1];
    std::error_code ec;
    // The error code is deliberately not tested: an existing directory is no error, and a
    // directory that could not be made shows up when WriteFile fails to open its first file.
    std::filesystem::create_directories(dir, ec);
    // Left without a value because every branch below either assigns it or returns. A new branch
    // must do the same.
    bool ok;
    if (kind == "frame")
        ok = WriteFrameSeeds(dir);
    else if (kind == "bitbuffer")
        ok = WriteBitBufferSeeds(dir);
    else if (kind == "handshake")
        ok = WriteHandshakeSeeds(dir);
    else if (kind == "reliable")
        ok = WriteReliableSeeds(dir);
    else if (kind == "struct")
        ok = WriteStructSeeds(dir);
    else if (kind == "room")
        ok = WriteRoomSeeds(dir);
    else if (kind == "session")
        ok = WriteSessionSeeds(dir);
    else if (kind == "messages")
        ok = WriteMessageSeeds(dir);
    else if (kind == "sync")
        ok = WriteSyncSeeds(dir);
    else if (kind == "slots")
        ok = WriteSlotSeeds(dir);
    else if (kind == "discovery")
        ok = WriteDiscoverySeeds(dir);
    else if (kind == "manager")
        ok = WriteManagerSeeds(dir);
    else if (kind == "onlinelobby")
        ok = WriteOnlineLobbySeeds(dir);
    else if (kind == "loginfile")
        ok = WriteLoginFileSeeds(dir);
    else if (kind == "onlinestream")
        ok = WriteOnlineStreamSeeds(dir);
    else if (kind == "confighost")
        ok = WriteConfigHostSeeds(dir);
    else {
        std::fprintf(stderr, "netseeds: unknown kind %s\n", kind.c_str());
        return 2;
    }
    if (!ok) std::fprintf(stderr, "netseeds: cannot write into %s\n", dir.string().c_str());
    // Exit code 1 means a file could not be written, while 2 is kept for a wrong command line, so
    // a script can tell the two apart.
    return ok ? 0 : 1;
}
