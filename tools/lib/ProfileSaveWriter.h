// Save files of every version 28 to 39 written from field tables, independently of the game's
// saver: a record image is filled field by field, then laid out as the version lays out its file
// (version, block A of the version's length, the seven arrays, blocks C, B and D).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace savefixture {

struct Field {
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

inline Field i32(uint32_t offset, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {offset, {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)}};
}
inline Field f32(uint32_t offset, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return i32(offset, static_cast<int32_t>(u));
}
inline Field byte(uint32_t offset, uint8_t b) { return {offset, {b}}; }
// The text and its terminator.
inline Field text(uint32_t offset, const std::string& s) {
    Field f{offset, std::vector<uint8_t>(s.begin(), s.end())};
    f.bytes.push_back(0);
    return f;
}

// Block A's length by version, 28..39.
inline uint32_t blockALength(int32_t version) {
    static const uint32_t lengths[] = {356, 360, 364, 368, 372, 380, 508, 512, 516, 644, 648, 744};
    return lengths[version - 28];
}

// The arrays of a file: raw entry bytes and their counts (tracks 8, cars 36, events 12, cups 8,
// sponsors, kits, decals 8 bytes each).
struct Arrays {
    int32_t counts[7] = {};
    std::vector<uint8_t> bytes;
};

inline void putI32(std::vector<uint8_t>& out, int32_t v) {
    const Field f = i32(0, v);
    out.insert(out.end(), f.bytes.begin(), f.bytes.end());
}
inline void putI16Pad(std::vector<uint8_t>& out, int16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(uint16_t(v) >> 8));
    out.push_back(0);
    out.push_back(0);
}

// Two tracks, one car, three events, one cup, one sponsor, two kits, one decal.
inline Arrays sampleArrays() {
    Arrays a;
    auto& b = a.bytes;
    const int32_t counts[7] = {2, 1, 3, 1, 1, 2, 1};
    std::memcpy(a.counts, counts, sizeof counts);
    for (int32_t t : {1, 4}) putI32(b, t), putI16Pad(b, int16_t(t == 1 ? 1 : 0));
    putI32(b, 7);             // car id
    putI16Pad(b, 3);          // state
    putI16Pad(b, 2);          // paint preset
    putI32(b, 0x112233), putI32(b, 0x445566), putI32(b, 0x778899);
    putI32(b, 0x0201000A);    // colour 10, kits 1, 2
    for (uint8_t k : {3, 4, 5, 6, 7, 8, 9, 1}) b.push_back(k);
    for (int32_t e = 0; e < 3; ++e) putI32(b, e), putI16Pad(b, int16_t(e == 0 ? 4 : 2)), putI16Pad(b, int16_t(e == 0 ? 3 : 0));
    putI32(b, 0), putI16Pad(b, 1);
    putI32(b, 0), putI16Pad(b, 2);
    putI32(b, 0), putI16Pad(b, 1), putI32(b, 1), putI16Pad(b, 0);
    putI32(b, 0), putI16Pad(b, 2);
    return a;
}

// The file of a version: fields outside the version's block A are left out of it.
inline std::vector<uint8_t> writeFile(int32_t version, const std::vector<Field>& fields, const Arrays& arrays) {
    std::vector<uint8_t> record(1112, 0);
    for (const Field& f : fields) std::memcpy(record.data() + f.offset, f.bytes.data(), f.bytes.size());
    for (int i = 0; i < 7; ++i) std::memcpy(record.data() + 4 + 4 * i, &arrays.counts[i], 4);
    std::vector<uint8_t> out;
    putI32(out, version);
    out.insert(out.end(), record.begin() + 4, record.begin() + 4 + blockALength(version));
    out.insert(out.end(), arrays.bytes.begin(), arrays.bytes.end());
    out.insert(out.end(), record.begin() + 948, record.begin() + 1036); // block C
    out.insert(out.end(), record.begin() + 748, record.begin() + 920);  // block B
    out.insert(out.end(), record.begin() + 1036, record.begin() + 1108); // block D
    return out;
}

// The fields every test file carries, from every version's block A and the later blocks.
inline std::vector<Field> sampleFields(const std::string& lastRunVersion) {
    return {
        i32(32, 7),                 // selected car
        text(40, "Racer"),          // name
        i32(240, 5),                // language
        i32(248, 2),                // camera
        i32(252, 3),                // control scheme
        f32(340, 40.f),             // master volume
        byte(360, 0),               // mini-map (29)
        i32(364, 17),               // extra stars (30)
        byte(368, 0),               // update notice (31)
        text(369, "0.9"),           // announced version (32)
        text(375, lastRunVersion),  // last-run version (33)
        text(381, "dev-old"),       // device (34)
        i32(512, 4),                // rate counter (35)
        i32(516, 5),                // reserved (36)
        text(520, "item7"),         // pending item (37)
        i32(648, 3),                // second camera (38)
        i32(652, 321),              // play time (39)
        text(656, "acc"),           // account text 1 (39)
        f32(748, 12.5f),            // longest drift (block B)
        i32(768, 0x5),              // trophies
        i32(776, 1), i32(780, 60000), // first track record
        i32(948, 7),                // races finished (block C)
        i32(964, 12345),            // money
        i32(1036, 3), i32(1040, 1), // showroom pair (block D)
    };
}

} // namespace savefixture
