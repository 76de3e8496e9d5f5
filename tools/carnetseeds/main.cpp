// Writes the seed corpus of the replicated car fuzz target: a control byte (bit 0: the remote
// car is a host-driven AI car, bits 1-3: frames stepped after each state) and two sections of a
// car's replicated structure as a peer sends them: states near and far from the car, standing,
// reversing, with keys held, and damaged ones (not finite, beyond any track, cut short).
// Usage: carnetseeds <dir>
#include "net/NetBitBuffer.h"
#include "race/NetCarStruct.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Filled by brace lists in member order: car values, word, inputs. The arrays take their lengths
// from NetCarStruct, so if a count grew, the lists in main would leave the new last entries at
// zero; if it shrank, they would not compile.
struct Sample {
    float car[NetCarStruct::kCarMemberCount];
    int word;
    float input[NetCarStruct::kInputFloatCount];
};

void Fill(NetCarStruct& s, const Sample& sample) {
    for (int i = 0; i < NetCarStruct::kCarMemberCount; ++i) s.m_car[i].Set(sample.car[i]);
    s.m_inputWord.Set(sample.word);
    for (int i = 0; i < NetCarStruct::kInputFloatCount; ++i) s.m_input[i].Set(sample.input[i]);
}

// Returns the control byte followed by both states, written one after the other through one bit
// buffer. cut removes that many bytes from the end, so it damages the second state first; a cut as
// long as the whole seed or longer is ignored, which keeps the control byte in place.
Bytes Seed(uint8_t control, const Sample& first, const Sample& second, int cut = 0) {
    NetBitBuffer buffer(1024);
    NetCarStruct a, b;
    Fill(a, first);
    Fill(b, second);
    a.WriteFull(buffer);
    b.WriteFull(buffer);
    Bytes out(1 + static_cast<size_t>(buffer.GetBytesUsed()));
    out[0] = control;
    buffer.CopyOut(out.data() + 1);
    if (cut > 0 && static_cast<size_t>(cut) < out.size()) out.resize(out.size() - static_cast<size_t>(cut));
    return out;
}

// A failed open also gives false, since write does nothing on a stream that is already in a failed
// state.
bool Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: carnetseeds <dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Sample near = {{1600.f, 0.f, 100.f, 800.f, 0.f, 100.f, 1.6f, 4500.f}, 0x1, {0.f, 0.2f, 0.98f, 0.1f, 0.f, 0.f}};
    const Sample driven = {{1900.f, 0.f, 150.f, 900.f, 0.f, 50.f, 1.5f, 5200.f}, 0x9 | (3 << 24), {0.f, -0.3f, 0.95f, -0.2f, 0.1f, 0.3f}};
    const Sample far = {{9000.f, 50.f, 7000.f, -500.f, 0.f, 0.f, -2.f, 3000.f}, 0x2 | (1 << 22), {0.f, 0.f, 1.f, 0.f, 0.f, -0.5f}};
    const Sample standing = {{1500.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.5707964f, 900.f}, 0x2, {0.f, 0.f, 1.f, 0.f, 0.f, 0.f}};
    const Sample reversing = {{1400.f, 0.f, 0.f, -300.f, 0.f, 0.f, 1.57f, 2000.f}, 0x22, {0.f, 0.f, 1.f, 0.f, 0.f, 0.f}};
    const Sample nothing = {{0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}, 0, {0.f, 0.f, 0.f, 0.f, 0.f, 0.f}};
    const Sample notFinite = {{nan, 0.f, inf, 1.f, 0.f, 0.f, nan, 0.f}, 0xF, {nan, inf, 0.f, nan, 0.f, inf}};
    // These values are extreme but still finite, as a float reaches about 3.4e38, so they pass a
    // test for NaN and infinity that notFinite does not. The word -1 has every bit set.
    const Sample huge = {{3.0e38f, -3.0e38f, 1.0e30f, 1.0e20f, 0.f, -1.0e20f, 1.0e30f, 3.0e38f}, -1,
                         {1.0e30f, -1.0e30f, 3.0e38f, 1.0e9f, -1.0e9f, 1.0e9f}};
    // The first argument packs the AI bit and the frame count: 0x5 is bit 0 plus 2 frames, 0x6 is
    // 3 frames with bit 0 clear, 0xE is 7 frames. Names start with host_ai where bit 0 is set.
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"remote_near_then_driven", Seed(0x4, near, driven)},
        {"host_ai_near_then_far", Seed(0x5, near, far)},
        {"remote_standing_then_reversing", Seed(0x6, standing, reversing)},
        {"remote_nothing_received", Seed(0x2, nothing, near)},
        {"remote_not_finite", Seed(0x2, notFinite, near)},
        {"host_ai_beyond_any_track", Seed(0x3, huge, driven)},
        {"remote_cut_short", Seed(0xE, driven, far, 9)},
    };
    // Stops at the first failure; files written before it stay in the folder.
    for (const auto& seed : seeds)
        if (!Write(dir / seed.name, seed.bytes)) {
            std::fprintf(stderr, "carnetseeds: cannot write %s\n", seed.name);
            return 1;
        }
    return 0;
}
