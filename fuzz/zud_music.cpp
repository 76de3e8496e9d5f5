// Fuzz target: the interactive-music container parsed from memory, then a few buffers of
// every state rendered by two cursors of the decoder, with loops, rewinds and late requests.
#include "ZudDataSource.h"
#include "ZudDecoderMusic.h"
#include "ZudInputStream.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Stops early once the cursor no longer plays, and traps if a call reports more bytes than
// requested. The request must not exceed the buffer, which is 8192 bytes here.
void renderSome(zud::DecoderCursor* cursor, std::vector<std::uint8_t>& buffer, int calls, std::int32_t bytes) {
    for (int i = 0; i < calls && cursor->IsPlaying(); ++i)
        if (cursor->Decode(buffer.data(), bytes) > bytes) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The descriptor stores the length as a signed 32-bit value, so a larger size would not fit
    // the cast below.
    if (size > static_cast<std::size_t>(INT32_MAX)) return 0;
    const zud::MemoryBufferDesc desc{data, static_cast<std::int32_t>(size), 0};
    zud::DataSourceMemory source(&desc);
    zud::DecoderMusic decoder;
    std::vector<std::uint8_t> buffer(8192);

    zud::InputStream* s1 = source.CreateStream();
    zud::InputStream* s2 = source.CreateStream();
    if (!s1 || !s2) {
        source.DestroyStream(s1);
        source.DestroyStream(s2);
        return 0;
    }
    auto* c1 = static_cast<zud::MusicCursor*>(decoder.CreateCursor(s1));
    auto* c2 = static_cast<zud::MusicCursor*>(decoder.CreateCursor(s2));
    renderSome(c1, buffer, 3, 4096);
    const std::int32_t states = decoder.GetStateCount() < 12 ? decoder.GetStateCount() : 12;
    for (std::int32_t s = 0; s < states; ++s) {
        c1->RequestState(s);
        // The remainder is taken before the addition, so state 4 asks for 1000 + 988 = 1988 bytes.
        // Sizes stay below 4000 and are often not a multiple of a whole frame.
        renderSome(c1, buffer, 3, 1000 + 997 * s % 3000);
    }
    for (std::int32_t s = states - 1; s >= 0; --s) {
        c2->RequestState(s);
        // A second request arrives before anything is rendered for the first. With 5 states, state
        // 4 wraps to 0; with none, the loop body and its modulo never run.
        c2->RequestState((s + 1) % states);
        renderSome(c2, buffer, 2, 8192);
    }
    c2->SetLoop(true);
    renderSome(c2, buffer, 2, 333);
    c2->SetLoop(false);
    // Rewinds after looping is switched off, so the last renders start over from a cursor that has
    // already changed states.
    c2->Rewind();
    renderSome(c2, buffer, 4, 2048);
    // Cursors go before the streams they were created on.
    decoder.DestroyCursor(c2);
    decoder.DestroyCursor(c1);
    source.DestroyStream(s2);
    source.DestroyStream(s1);
    return 0;
}
