// The player client's reply assembly over arbitrary bytes: the first byte chooses how the rest is
// cut into receives (0 whole, 1 one byte each, else seeded sizes up to 2048 like the socket's);
// the outcome (complete before the close or at it, the body, failure) must not depend on the
// cutting.
#include "Online/KVXPlayerReply.h"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace {

struct Outcome {
    int status = 0;
    bool early = false;
    std::string body;
};

Outcome Run(const uint8_t* bytes, size_t length, unsigned cutting) {
    KVXPlayerReplyAssembler reply;
    reply.SetBodyLimit(1 << 20);
    Outcome o;
    std::mt19937 random(cutting);
    for (size_t at = 0; at < length;) {
        size_t piece = length - at;
        if (cutting == 1) piece = 1;
        if (cutting > 1) piece = std::min(piece, static_cast<size_t>(1 + random() % 2048));
        auto s = reply.Feed(reinterpret_cast<const char*>(bytes + at), piece);
        at += piece;
        if (s != KVXPlayerReplyAssembler::Status::NeedMore) {
            o.status = static_cast<int>(s);
            o.early = true;
            o.body = reply.Content();
            return o;
        }
    }
    o.status = static_cast<int>(reply.FinishAtClose());
    o.body = reply.Content();
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Outcome whole = Run(data + 1, size - 1, 0);
    Outcome cut = Run(data + 1, size - 1, data[0]);
    if (whole.status != cut.status || whole.early != cut.early || whole.body != cut.body) std::abort();
    return 0;
}
