// Fuzz target: WAVE header parsing and the PCM / IMA ADPCM sample cursors over memory.
#include "ZudDataSource.h"
#include "ZudDecoderWav.h"
#include "ZudInputStream.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void drain(zud::DecoderCursor* cursor, std::vector<std::uint8_t>& buffer) {
    for (int i = 0; i < 64 && cursor->IsPlaying(); ++i)
        if (cursor->Decode(buffer.data(), static_cast<std::int32_t>(buffer.size())) > static_cast<std::int32_t>(buffer.size()))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX)) return 0;
    const zud::MemoryBufferDesc desc{data, static_cast<std::int32_t>(size), 0};
    zud::DataSourceMemory source(&desc);
    zud::DecoderWav decoder;
    std::vector<std::uint8_t> buffer(4099);

    zud::InputStream* s1 = source.CreateStream();
    if (!s1) return 0;
    zud::DecoderCursor* c1 = decoder.CreateCursor(s1);
    drain(c1, buffer);
    const std::int32_t count = c1->GetFormat().sampleCount;
    c1->SeekToSample(count / 2);
    c1->SeekToSample(count);
    if (count < INT32_MAX) c1->SeekToSample(count + 1);
    drain(c1, buffer);

    // A second cursor shares the parsed header; loop it for a bounded number of reads.
    zud::InputStream* s2 = source.CreateStream();
    zud::DecoderCursor* c2 = decoder.CreateCursor(s2);
    c2->SetLoop(true);
    for (int i = 0; i < 8; ++i) c2->Decode(buffer.data(), 1000);

    decoder.DestroyCursor(c2);
    source.DestroyStream(s2);
    decoder.DestroyCursor(c1);
    source.DestroyStream(s1);
    return 0;
}
