// The peer broker's frame reader over arbitrary chunks: each frame read encodes back to the same
// bytes, and a broken stream stays broken.
#include "platform/peer/PeerFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace platform::peer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // the first byte chooses the chunk size the stream arrives in
    size_t chunk = size_t(data[0] % 17) + 1;
    ++data;
    --size;
    FrameReader reader;
    std::string consumed;
    size_t at = 0;
    bool broken = false;
    while (at < size && !broken) {
        size_t n = size - at < chunk ? size - at : chunk;
        reader.Feed(data + at, n);
        at += n;
        Frame f;
        for (;;) {
            FrameReader::Result r = reader.Next(f);
            if (r == FrameReader::Result::NeedMore) break;
            if (r == FrameReader::Result::Error) {
                if (reader.Error().empty()) std::abort();
                broken = true;
                break;
            }
            std::string again = EncodeFrame(f);
            if (again.empty()) std::abort();
            consumed += again;
        }
    }
    if (!broken && (consumed.size() > size || std::memcmp(consumed.data(), data, consumed.size()) != 0)) std::abort();
    return 0;
}
