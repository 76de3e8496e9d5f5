// Filling and reading back a reliable-channel sized packet of mixed fields,
// at byte-aligned and unaligned starts.
#include "net/NetBitBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// Each benchmark runs with a lead of zero bits and with one of three or five, which shifts every
// later field off a byte boundary. The packet writer and reader share one field pattern: the
// writer returns how many fields it counted, and the reader repeats the same widths in the same
// order that many times. The third benchmark measures one bulk byte copy instead.
constexpr int kPacketBytes = 1400;

int WriteFields(NetBitBuffer& b, int lead) {
    for (int i = 0; i < lead; ++i) b.WriteBit(1);
    int fields = 0;
    for (uint32_t i = 0; !b.HasError(); ++i) {
        b.WriteBit(i & 1);
        b.WriteUInt(i * 2654435761u, 7);
        b.WriteUInt(i, 16);
        b.WriteUInt(i * 40503u, 32);
        // A group is 1 + 7 + 16 + 32 = 56 bits, or 7 bytes. With no lead, 197 groups fill 1379
        // bytes and the 198th reaches 1386, above 1384, so the loop ends with 788 fields; that
        // last group is written but not counted.
        if (b.GetBytesUsed() > kPacketBytes - 16) break;
        fields += 4;
    }
    return fields;
}

void BM_WritePacket(benchmark::State& state) {
    const int lead = int(state.range(0));
    int64_t fields = 0;
    for (auto _ : state) {
        NetBitBuffer b(kPacketBytes + 8);
        fields += WriteFields(b, lead);
        benchmark::DoNotOptimize(b.GetData());
    }
    state.SetItemsProcessed(fields);
}

void BM_ReadPacket(benchmark::State& state) {
    const int lead = int(state.range(0));
    NetBitBuffer source(kPacketBytes + 8);
    const int fields = WriteFields(source, lead);
    int64_t total = 0;
    for (auto _ : state) {
        // Reading from a fresh copy leaves source untouched, so each iteration starts from the
        // same state. The copy is part of the measured time.
        NetBitBuffer b(source);
        for (int i = 0; i < lead; ++i) b.ReadBit();
        uint32_t sum = 0;
        for (int i = 0; i < fields / 4; ++i) {
            sum += b.ReadBit();
            sum += b.ReadUInt(7);
            sum += b.ReadUInt(16);
            sum += b.ReadUInt(32);
        }
        benchmark::DoNotOptimize(sum);
        total += fields;
    }
    state.SetItemsProcessed(total);
}

void BM_WriteBytesRun(benchmark::State& state) {
    const int lead = int(state.range(0));
    uint8_t run[1024];
    for (int i = 0; i < 1024; ++i) run[i] = uint8_t(i);
    for (auto _ : state) {
        NetBitBuffer b(2048);
        for (int i = 0; i < lead; ++i) b.WriteBit(0);
        b.WriteBytes(run, sizeof(run));
        benchmark::DoNotOptimize(b.GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof(run)));
}

} // namespace

BENCHMARK(BM_WritePacket)->Arg(0)->Arg(3);
BENCHMARK(BM_ReadPacket)->Arg(0)->Arg(3);
BENCHMARK(BM_WriteBytesRun)->Arg(0)->Arg(5);
