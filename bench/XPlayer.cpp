// The player client's request encoding and reply assembly: String2Blob of a 4 KiB request text,
// and a reply of 256 KiB, 1 MiB and 4 MiB assembled from 2 KiB receives (as the socket reads)
// against the same reply taken in one piece; the time per byte stays the same as the reply grows.
#include "Online/KVXPlayerReply.h"
#include "Online/XPlayerUtils.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_String2Blob4KiB(benchmark::State& state) {
    std::string text;
    while (text.size() < 4096) text += "f|112|i|77|u|player|p|10|t|1|";
    text.resize(4096);
    for (auto _ : state) {
        std::string blob = String2BlobText(text);
        benchmark::DoNotOptimize(blob.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_String2Blob4KiB);

std::string Reply(size_t body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body) + "\r\n\r\n" + std::string(body, 'r');
}

void Assemble(benchmark::State& state, size_t piece) {
    const std::string reply = Reply(static_cast<size_t>(state.range(0)));
    KVXPlayerReplyAssembler assembler;
    for (auto _ : state) {
        assembler.Reset();
        size_t at = 0;
        while (at < reply.size()) {
            size_t n = std::min(piece, reply.size() - at);
            if (assembler.Feed(reply.data() + at, n) != KVXPlayerReplyAssembler::Status::NeedMore) break;
            at += n;
        }
        benchmark::DoNotOptimize(assembler.Content().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}

void BM_ReplyIn2KiBReceives(benchmark::State& state) { Assemble(state, 2048); }
void BM_ReplyInOnePiece(benchmark::State& state) { Assemble(state, SIZE_MAX); }
BENCHMARK(BM_ReplyIn2KiBReceives)->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyInOnePiece)->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
