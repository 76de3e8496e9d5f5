// The portal client's reply path over arbitrary bytes: the reply reader fed whole and in pieces
// (the first byte chooses the cuts) must agree, bounded; a completed body then goes through the
// web component's split and the user component's parsers, with the request under way being the
// one the body names, so the parsers are reached. At most one report per reply.
#include "KVLiveManager/KVLivePort.h"
#include "KVLiveManager/KVXPlayerUser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class Observer : public kvlive::KVXPlayerObserver {
public:
    void OnError() override { ++calls; }
    void OnTimeout(int32_t) override { ++calls; }
    void OnRequestSuccess(int32_t, const char* text, int32_t length) override {
        ++calls;
        if (!text || length < 0 || static_cast<size_t>(length) > limit) std::abort();
    }
    void OnRequestFailure(int32_t, int32_t) override { ++calls; }
    int calls = 0;
    size_t limit = 0;
};

kvlive::KVXPlayerReplyReader::Status Read(kvlive::KVXPlayerReplyReader& r, const std::string& bytes, size_t step) {
    r.Reset();
    r.SetBodyLimit(4096);
    kvlive::KVXPlayerReplyReader::Status s = kvlive::KVXPlayerReplyReader::Status::NeedMore;
    for (size_t at = 0; at < bytes.size() && s == kvlive::KVXPlayerReplyReader::Status::NeedMore; at += step)
        s = r.Feed(bytes.data() + at, std::min(step, bytes.size() - at));
    if (s == kvlive::KVXPlayerReplyReader::Status::NeedMore) s = r.AtClose(false);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        kvlive::PortSetPrintSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const size_t step = 1 + data[0] % 97;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    kvlive::KVXPlayerReplyReader whole, cut;
    kvlive::KVXPlayerReplyReader::Status a = Read(whole, bytes, bytes.size() + 1);
    kvlive::KVXPlayerReplyReader::Status b = Read(cut, bytes, step);
    if (a != b || whole.Body() != cut.Body()) std::abort();
    if (whole.Body().size() > 4096) std::abort();

    // The body (or, when the reply did not complete, the bytes themselves) through the split.
    const std::string body = a == kvlive::KVXPlayerReplyReader::Status::Complete ? whole.Body() : bytes;
    static kvlive::KVXPlayerUser user;
    Observer observer;
    observer.limit = body.size();
    user.SetListener(&observer);
    std::string number;
    kvlive::PortGetToken(body, number, 1, '|');
    const bool game = body.rfind("g|", 0) == 0;
    user.SendByGet(std::string(game ? "g|" : "f|") + std::to_string(std::atoi(number.c_str())) + "|i|0|u|x|");
    user.Http().OnReceive(body.data(), static_cast<int32_t>(body.size()));
    user.ParseResponse();
    user.Cancel();
    if (observer.calls > 1) std::abort();
    user.SetListener(nullptr);
    return 0;
}
