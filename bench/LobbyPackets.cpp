// Encoding and decoding 100,000 lobby messages (a join request: message head, lobby id, a byte
// and a 16-bit-length text) with the lobby packet, against the multiplayer transport's bit buffer
// packing the same fields.
#include "Online/DataPacket.h"
#include "net/NetBitBuffer.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kMessages = 100000;
const char kText[] = "player-parameters";
// Leaves out the terminating null: 18 bytes of array give a length of 17.
constexpr int kTextLength = sizeof kText - 1;

void BM_LobbyPacket100k(benchmark::State& state) {
    int64_t checksum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            DataPacketLobby out;
            out.beginMessage(15);
            out.pushInt(i);
            out.pushByte(static_cast<uint8_t>(i));
            out.pushString16(kText, kTextLength);
            out.finalize();
            DataPacketLobby in;
            // The reader is given the buffer from its third byte on, then takes two single bytes
            // before the message type. The reads below must keep the order of the pushes.
            in.setData(out.getBuffer() + 2, out.getSize() - 2);
            uint8_t one, two, value;
            int32_t id;
            // Starts as null so that the delete[] below is harmless if no text is handed over;
            // otherwise the loop frees the array for each message.
            char* text = nullptr;
            int32_t length = 0;
            in.readByte(&one);
            in.readByte(&two);
            checksum += in.readMessageType();
            in.readInt(&id);
            in.readByte(&value);
            in.readString16(&text, &length);
            // For i = 300 the byte wraps to 44, so a correct round trip adds 15 + 300 + 44 + 17 =
            // 376 to the checksum.
            checksum += id + value + length;
            delete[] text;
        }
    }
    // Using the checksum here keeps the compiler from discarding the decoded values as unused.
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
}
BENCHMARK(BM_LobbyPacket100k)->Unit(benchmark::kMillisecond);

void BM_NetBitBuffer100k(benchmark::State& state) {
    int64_t checksum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            NetBitBuffer out(64);
            // Two 8-bit values and a 32-bit 15 match the two bytes and the message type that the
            // lobby reader takes, so both benchmarks decode the same sequence of fields.
            out.WriteUInt(1, 8);
            out.WriteUInt(2, 8);
            out.WriteUInt(15, 32);
            out.WriteUInt(static_cast<uint32_t>(i), 32);
            out.WriteUInt(static_cast<uint8_t>(i), 8);
            out.WriteString(kText, kTextLength);
            NetBitBuffer in(64);
            in.SetData(out.GetData(), out.GetBytesUsed());
            // The caller states each width, so these reads must repeat the widths and order of the
            // writes; one wrong width would shift every later field.
            in.ReadUInt(8);
            in.ReadUInt(8);
            checksum += in.ReadUInt(32);
            checksum += in.ReadUInt(32);
            checksum += in.ReadUInt(8);
            checksum += static_cast<int64_t>(in.ReadString().size());
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
}
BENCHMARK(BM_NetBitBuffer100k)->Unit(benchmark::kMillisecond);

}  // namespace
