// Writes seed inputs for the networking fuzz targets, built with the library's own encoders.
// Usage: netseeds <frame|bitbuffer|handshake|reliable> <dir>
#include "net/CNetStreamManager.h"
#include "net/NetBitBuffer.h"
#include "net/NetHandshake.h"
#include "net/TransportFrame.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

Bytes Frame(int channel, const Bytes& payload) {
    Bytes out(payload.size() + kNetFrameHeaderSize);
    const int n = NetWriteFrame(out.data(), int(out.size()), channel, payload.data(), int(payload.size()));
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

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
    Bytes out{uint8_t(payload.size()), uint8_t(sender)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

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
        const bool present = sections && (mask & (1u << i)) && i < 4;
        b.WriteBit(present ? 1 : 0);
        if (!present) continue;
        switch (i) {
        case 0: b.WriteUInt(0x1234, 16); b.WriteBit(1); break;
        case 1: b.WriteString("car", 0); break;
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
    Bytes out{uint8_t(packet.size()), uint8_t(packet.size() >> 8), uint8_t(peer)};
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

bool WriteFrameSeeds(const std::filesystem::path& dir) {
    bool ok = true;
    Bytes big(kNetFrameMaxPayload);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    ok &= WriteFile(dir / "one.bin", Frame(6, {1, 2, 3, 4}));
    ok &= WriteFile(dir / "ping.bin", Frame(7, {}));
    ok &= WriteFile(dir / "three.bin", Concat({Frame(2, {9}), Frame(3, {8, 7}), Frame(9, {6, 5, 4})}));
    ok &= WriteFile(dir / "largest.bin", Frame(5, big));
    Bytes cut = Concat({Frame(1, {1}), Frame(2, {2, 2, 2})});
    cut.resize(cut.size() - 2);
    ok &= WriteFile(dir / "cut.bin", cut);
    Bytes badMagic = Frame(4, {1});
    badMagic[0] ^= 0xFF;
    ok &= WriteFile(dir / "bad_magic.bin", badMagic);
    Bytes highChannel = Frame(4, {1});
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
    ok &= WriteFile(dir / "short.bin", Concat({{0}, HandshakeRecord(1, Bytes{0, 1, 2})}));
    ok &= WriteFile(dir / "unknown_type.bin", Concat({{0}, HandshakeRecord(1, Bytes(17, 9))}));
    return ok;
}

bool WriteReliableSeeds(const std::filesystem::path& dir) {
    bool ok = true;
    ok &= WriteFile(dir / "sections.bin", ReliableRecord(1, Reliable(1, 0, 0, 1, 0x0F, true)));
    ok &= WriteFile(dir / "sequence.bin",
                    Concat({ReliableRecord(1, Reliable(65535, 0, 0, 1, 0x03, true)),
                            ReliableRecord(1, Reliable(0, 0, 0, 1, 0x03, true)),
                            ReliableRecord(1, Reliable(0, 0, 0, 1, 0x03, true)),
                            ReliableRecord(2, Reliable(40, 3, 0xFFFFFFFF, 2, 0x00, false))}));
    ok &= WriteFile(dir / "no_reader.bin", ReliableRecord(3, Reliable(1, 0, 0, 3, 0x80, false)));
    Bytes cut = Reliable(1, 0, 0, 1, 0x0F, true);
    cut.resize(9);
    ok &= WriteFile(dir / "cut_header.bin", ReliableRecord(1, cut));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: netseeds <frame|bitbuffer|handshake|reliable> <dir>\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::filesystem::path dir = argv[argc - 1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    bool ok;
    if (kind == "frame")
        ok = WriteFrameSeeds(dir);
    else if (kind == "bitbuffer")
        ok = WriteBitBufferSeeds(dir);
    else if (kind == "handshake")
        ok = WriteHandshakeSeeds(dir);
    else if (kind == "reliable")
        ok = WriteReliableSeeds(dir);
    else {
        std::fprintf(stderr, "netseeds: unknown kind %s\n", kind.c_str());
        return 2;
    }
    if (!ok) std::fprintf(stderr, "netseeds: cannot write into %s\n", dir.string().c_str());
    return ok ? 0 : 1;
}
