// The transport frame: magic, total length, channel, reserved byte, payload.
#pragma once

#include <cstdint>

constexpr uint32_t kNetFrameMagic = 0xB000BEE5u;
constexpr int kNetFrameHeaderSize = 8;
constexpr int kNetFrameMaxSize = 4096;
constexpr int kNetFrameMaxPayload = kNetFrameMaxSize - kNetFrameHeaderSize;

enum ENetChannel {
    NET_CHANNEL_PING = 7,
    NET_CHANNEL_PONG = 8,
};

// Writes one frame into out; returns its size, or -1 when the payload is over
// 4088 bytes (or negative), the channel is outside 0 to 127 or out is too small.
int NetWriteFrame(uint8_t* out, int outSize, int channel, const void* payload, int len);

class INetFrameSink {
public:
    virtual ~INetFrameSink() = default;
    virtual void OnFrame(int channel, const uint8_t* payload, int length) = 0;
};

struct NetFrameParseResult {
    int consumed = 0;     // bytes of whole frames handed to the sink
    bool truncated = false; // the rest starts like a frame that continues past the data
};

// Hands every whole frame of a chunk to the sink, in order, and stops at the
// first bad length, bad magic or channel byte with bit 7 set.
NetFrameParseResult NetParseFrames(const uint8_t* data, int len, INetFrameSink& sink);
