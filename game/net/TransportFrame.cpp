/*
 * Builds and splits the transport's byte frames, whose multi-byte fields are stored low byte
 * first. NetWriteFrame checks its arguments before it touches the output, while NetParseFrames
 * walks a chunk frame by frame and reports how far it got, so a caller can keep the unconsumed
 * tail.
 */
#include "net/TransportFrame.h"

#include <cstring>

namespace {

uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The bytes FF FF read as -1, which the parser rejects as a length, not as 65535.
int ReadLeS16(const uint8_t* p) {
    return int(int16_t(uint16_t(p[0]) | uint16_t(p[1] << 8)));
}

// Compares just the bytes that have arrived: E5 BE alone still counts as a possible frame start.
bool MagicPrefixMatches(const uint8_t* p, int available) {
    const uint8_t magic[4] = {0xE5, 0xBE, 0x00, 0xB0};
    for (int i = 0; i < available && i < 4; ++i)
        if (p[i] != magic[i]) return false;
    return true;
}

} // namespace

int NetWriteFrame(uint8_t* out, int outSize, int channel, const void* payload, int len) {
    // The unsigned cast lets one comparison reject both cases: -1 becomes 4294967295, far over
    // 4088.
    if (uint32_t(len) > uint32_t(kNetFrameMaxPayload)) return -1;
    if (channel < 0 || channel > 127 || !out || outSize < len + kNetFrameHeaderSize) return -1;
    if (len > 0 && !payload) return -1;
    const int total = len + kNetFrameHeaderSize;
    out[0] = uint8_t(kNetFrameMagic);
    out[1] = uint8_t(kNetFrameMagic >> 8);
    out[2] = uint8_t(kNetFrameMagic >> 16);
    out[3] = uint8_t(kNetFrameMagic >> 24);
    // The stored length includes the header, so a 5-byte payload is written as 13.
    out[4] = uint8_t(total);
    out[5] = uint8_t(total >> 8);
    out[6] = uint8_t(channel);
    out[7] = 0;
    if (len > 0) std::memcpy(out + kNetFrameHeaderSize, payload, len);
    return total;
}

NetFrameParseResult NetParseFrames(const uint8_t* data, int len, INetFrameSink& sink) {
    NetFrameParseResult result;
    if (!data || len <= 0) return result;
    int offset = 0;
    while (len - offset > 0) {
        const uint8_t* p = data + offset;
        const int remaining = len - offset;
        // The header itself must be present before any field is read.
        if (remaining < kNetFrameHeaderSize) {
            result.truncated = MagicPrefixMatches(p, remaining);
            break;
        }
        const int length = ReadLeS16(p + 4);
        const bool magicOk = ReadLe32(p) == kNetFrameMagic;
        const bool channelOk = (p[6] & 0x80) == 0;
        if (length < 0 || length > remaining) {
            // Length 100 with 60 bytes left is a frame still arriving; length 5000 is refused
            // outright.
            result.truncated = magicOk && channelOk && length > remaining && length <= kNetFrameMaxSize;
            break;
        }
        if (!magicOk || !channelOk) break;
        // A length shorter than the header would not advance the parse.
        if (length < kNetFrameHeaderSize) break;
        sink.OnFrame(p[6], p + kNetFrameHeaderSize, length - kNetFrameHeaderSize);
        offset += length;
        result.consumed = offset;
    }
    return result;
}
