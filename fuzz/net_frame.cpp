// Transport frame reader over arbitrary chunks: every frame reaches a channel handler.
#include "net/CTransportManager.h"
#include "net/NetChannels.h"
#include "net/TransportFrame.h"

#include <cstddef>
#include <cstdint>

namespace {

// Passes the same bytes through two frame readers: the transport manager, which hands frames to
// the handlers set up once per process, and the bare parser with a local sink. Both paths add
// payload bytes to this volatile sum, so the compiler must keep the reads and a wrong length
// touches memory.
volatile uint32_t g_sum = 0;

class Sink : public INetFrameSink {
public:
    void OnFrame(int channel, const uint8_t* payload, int length) override {
        for (int i = 0; i < length; ++i) g_sum = g_sum + payload[i] + uint32_t(channel);
    }
};

bool Setup() {
    for (int c = 0; c < kNetChannelCount; ++c)
        NetSetUnknownSenderHandler(c, 0, [](const NetAddress&, const uint8_t* data, int length) {
            for (int i = 0; i < length; ++i) g_sum = g_sum + data[i];
        });
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser runs Setup on the first input only; the handlers stay registered for
    // later ones.
    static const bool ready = Setup();
    (void)ready;
    if (size > 65536) return 0;
    NetAddress from;
    from.MakeIp(NET_KIND_UDP, 0x0100007F, 4000);
    CTransportManager::ReadFrames(nullptr, from, data, int(size));
    Sink sink;
    const NetFrameParseResult r = NetParseFrames(data, int(size), sink);
    // The consumed count must stay within the input, since a caller would advance by it.
    if (r.consumed < 0 || r.consumed > int(size)) __builtin_trap();
    return 0;
}
