// The HTTP response parser on a length-delimited body fed in 1-byte, 2 KiB and 64 KiB pieces and
// on a chunked body of many chunks decoded at the close, each against Boost.Beast's response
// parser on the same bytes and pieces, and on a large header block fed one byte per call. Sizes grow fourfold, so the fitted complexity shows
// whether time grows linearly.
#include "BaseLib/KVXHttpProtocol.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace http = boost::beast::http;
using KVBaseLib::KVXHttpProtocol;

std::string LengthResponse(size_t bodyBytes) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(bodyBytes) + "\r\n\r\n" + std::string(bodyBytes, 'b');
}

std::string ChunkedResponse(size_t chunks) {
    std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string chunk(100, 'c');
    for (size_t i = 0; i < chunks; ++i) out += "64\r\n" + chunk + "\r\n";
    return out + "0\r\n\r\n";
}

// The project's parser; gives the body size.
size_t ParseOwn(const std::string& bytes, size_t piece, bool chunked) {
    KVXHttpProtocol protocol;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        if (protocol.ParseResponse(bytes.data() + at, static_cast<int32_t>(n))) break;
    }
    if (chunked) protocol.FinishBodyAtClose();
    return protocol.buffer.size();
}

// Beast's parser keeps no bytes it has not consumed: the caller holds them until it does.
size_t ParseBeast(const std::string& bytes, size_t piece) {
    http::response_parser<http::string_body> parser;
    parser.eager(true);
    parser.body_limit(std::uint64_t(1) << 30);
    std::string pending;
    for (size_t at = 0; at < bytes.size() && !parser.is_done(); at += piece) {
        pending.append(bytes, at, std::min(piece, bytes.size() - at));
        size_t used = 0;
        for (;;) {
            boost::system::error_code error;
            const size_t n = parser.put(boost::asio::buffer(pending.data() + used, pending.size() - used), error);
            used += n;
            if (error == http::error::need_more || n == 0 || used == pending.size() || parser.is_done()) break;
            if (error) return 0;
        }
        pending.erase(0, used);
    }
    return parser.get().body().size();
}

void BM_OwnParserLengthBody(benchmark::State& state) {
    const size_t piece = static_cast<size_t>(state.range(0));
    const std::string bytes = LengthResponse(static_cast<size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(ParseOwn(bytes, piece, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetComplexityN(state.range(1));
}

void BM_BeastParserLengthBody(benchmark::State& state) {
    const size_t piece = static_cast<size_t>(state.range(0));
    const std::string bytes = LengthResponse(static_cast<size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(ParseBeast(bytes, piece));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetComplexityN(state.range(1));
}

void BM_OwnParserChunks(benchmark::State& state) {
    const std::string bytes = ChunkedResponse(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ParseOwn(bytes, 64 * 1024, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetComplexityN(state.range(0));
}

void BM_BeastParserChunks(benchmark::State& state) {
    const std::string bytes = ChunkedResponse(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ParseBeast(bytes, 64 * 1024));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetComplexityN(state.range(0));
}

// A header block of many lines fed one byte per call: the search for its end must not start over
// with every byte.
void BM_OwnParserLargeHeaderBytewise(benchmark::State& state) {
    std::string bytes = "HTTP/1.1 200 OK\r\n";
    while (bytes.size() < static_cast<size_t>(state.range(0))) bytes += "X-Line: " + std::string(40, 'h') + "\r\n";
    bytes += "Content-Length: 0\r\n\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(ParseOwn(bytes, 1, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetComplexityN(state.range(0));
}

// Pieces of 1 byte, 2 KiB and 64 KiB; bodies of 256 KiB, 1 MiB and 4 MiB.
void LengthArgs(benchmark::internal::Benchmark* b) {
    for (int64_t piece : {1, 2048, 65536})
        for (int64_t body : {256 << 10, 1 << 20, 4 << 20}) b->Args({piece, body});
}

}  // namespace

BENCHMARK(BM_OwnParserLengthBody)->Apply(LengthArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeastParserLengthBody)->Apply(LengthArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnParserLargeHeaderBytewise)->Arg(4 << 10)->Arg(16 << 10)->Arg(60 << 10)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnParserChunks)->Arg(2500)->Arg(10000)->Arg(40000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeastParserChunks)->Arg(2500)->Arg(10000)->Arg(40000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
