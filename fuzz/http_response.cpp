// The HTTP response parser over arbitrary bytes. The first byte chooses how the rest is cut into
// pieces (0 whole, 1 one byte per call, else pieces of seeded sizes); the same bytes fed whole
// must give the same outcome, so no result depends on where the pieces end.
#include "BaseLib/KVXHttpProtocol.h"
#include "BaseLib/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>

using KVBaseLib::KVXHttpProtocol;

namespace {

struct Outcome {
    int completions = 0;
    KVXHttpProtocol protocol;
};

void Finish(Outcome& o) {
    (void)o.protocol.GetHeader("response_code");
    (void)o.protocol.GetHeader("content-type");
    if (o.protocol.parseState == 1 && !o.protocol.hasLength && !o.protocol.HasParseError())
        o.protocol.FinishBodyAtClose();
}

void Check(bool same) {
    if (!same) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refusals are logged; the log would only print how to listen to it.
    static const bool quiet = (KVBaseLib::Log::SetLogLevel(0), true);
    (void)quiet;
    if (size < 1) return 0;
    const unsigned cutting = data[0];
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;

    Outcome whole;
    whole.completions += whole.protocol.ParseResponse(bytes, static_cast<int32_t>(length)) ? 1 : 0;
    Finish(whole);

    Outcome pieces;
    std::mt19937 random(cutting);
    for (size_t at = 0; at < length;) {
        size_t piece = length - at;
        if (cutting == 1) piece = 1;
        if (cutting > 1) piece = std::min(piece, std::uniform_int_distribution<size_t>(1, 64)(random));
        pieces.completions += pieces.protocol.ParseResponse(bytes + at, static_cast<int32_t>(piece)) ? 1 : 0;
        at += piece;
    }
    Finish(pieces);

    Check(whole.completions == pieces.completions);
    Check(whole.protocol.GetParseError() == pieces.protocol.GetParseError());
    Check(whole.protocol.headers == pieces.protocol.headers);
    Check(whole.protocol.buffer == pieces.protocol.buffer);
    Check(whole.protocol.buffer.size() <= KVXHttpProtocol::kDefaultBodyLimit + length);
    return 0;
}
