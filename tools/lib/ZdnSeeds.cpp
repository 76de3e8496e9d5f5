// The fuzz corpus of the interactive-music container: small well-formed files that use
// every chunk, rule kind, sync type and playlist mode, and files damaged in the ways the
// reader refuses or skips.
#include "ContentFolder.h"
#include "ToolSupport.h"
#include "ZdnWriter.h"
#include "ZudFileWriters.h"

#include <filesystem>

namespace qxtools::zdn {

namespace {

using zudfiles::le16;
using zudfiles::le32;

// Every tone is generated at 8000 Hz with an amplitude of 6000. Cues are frame numbers and must
// lie below frames, or writeZdn refuses the whole music.
Segment tone(const std::string& name, std::uint32_t frames, int channels, double frequency, std::vector<std::int32_t> cues) {
    return Segment{name, zudfiles::sineTone(frames, channels, 8000, frequency, 6000.0), std::move(cues)};
}

// Two states over three segments, a rule per sync type and both rule kinds.
Music statesMusic(std::uint16_t format, int channels) {
    Music m;
    m.formatTag = format;
    m.channels = channels;
    m.sampleRate = 8000;
    // 36 bytes per channel is a 4-byte header plus eight 4-byte groups, so the size passes the
    // writer's check for one channel (36) and for two (72). For PCM the field stays 0, since
    // blockAlignOf derives that size from the channel count.
    m.blockAlign = format == kFormatImaAdpcm ? 36 * channels : 0;
    // The cues of the first segment are out of order on purpose of coverage: the writer keeps them
    // in the order given, and 360 is still inside the 400 frames.
    m.segments = {tone("calm", 400, channels, 300.0, {40, 360, 200}), tone("busy", 300, channels, 600.0, {20}),
                  tone("sting", 120, channels, 900.0, {})};
    Playlist calm;
    calm.loopCount = -1;
    calm.groups = {Group{false, -1, 1, INT32_MAX, {{0, 0, 0, 2, 1}, {2, 1, 1, 1, 1}}}};
    Playlist busy;
    busy.loopCount = 2;
    busy.groups = {Group{true, 1, 2, 6, {{1, 0, 0, 1, 1}, {0, 1, 0, 1, 3}, {2, 0, 1, 1, 0}}},
                   Group{false, -1, 1, 3, {{2, 0, 0, 1, 1}}}};
    m.playlists = {calm, busy};
    m.states = {{"calm", 0}, {"busy", 1}};
    m.rules = {Rule{0, 6, 0, 1, 0.01f, 0.02f, 0.02f, 0.0f}, Rule{1, 0, 0, 0, 0.01f, 0.01f, 0.0f, 0.0f},
               Rule{0, 4, 1, 0, 0.0f, 0.0f, 0.01f, 0.005f}, Rule{0, 5, 0, 1, 0.02f, 0.01f, 0.03f, -0.01f}};
    // The third number is the rule, so the four transitions use rules 0 to 3 once each.
    // syncTypesMusic replaces the rules but keeps these transitions, and so depends on that range.
    m.transitions = {{0, 1, 0, true}, {1, 0, 1, false}, {0, 0, 2, false}, {1, 1, 3, true}};
    return m;
}

// One state over a single playlist in mode 1, with four short ADPCM segments split between a
// random group and a group that is not random.
Music roundRobinMusic() {
    Music m;
    m.formatTag = kFormatImaAdpcm;
    m.channels = 1;
    m.sampleRate = 8000;
    m.blockAlign = 36;
    // The segments have 90, 120, 150 and 180 frames at 200 to 800 Hz. Cue 80 has to fit the
    // shortest one, so fewer than 81 frames there would make writeZdn fail.
    for (int i = 0; i < 4; ++i) m.segments.push_back(tone("s" + std::to_string(i), 90 + 30 * i, 1, 200.0 * (i + 1), {5, 80}));
    Playlist list;
    list.mode = 1;
    list.loopCount = 3;
    list.groups = {Group{true, 0, 1, INT32_MAX, {{0, 1, 1, 1, 1}, {1, 0, 0, 1, 2}}},
                   Group{false, -1, 1, INT32_MAX, {{2, 0, 0, 1, 1}, {3, 1, 0, 1, 1}}}};
    m.playlists = {list};
    m.states = {{"only", 0}};
    return m;
}

// Covers sync types 1, 2 and 3, which statesMusic leaves out; its own rules use 0, 4, 5 and 6. The
// list must keep at least four rules, because the inherited transitions refer to rules 0 to 3.
Music syncTypesMusic() {
    Music m = statesMusic(kFormatPcm, 1);
    m.rules = {Rule{0, 1, 0, 0, 0.01f, 0.01f, 0.01f, 0.0f}, Rule{0, 2, 1, 1, 0.0f, 0.0f, 0.02f, 0.0f},
               Rule{0, 3, 0, 0, 0.02f, 0.03f, 0.0f, 0.0f}, Rule{0, 6, 1, 1, 0.05f, 0.01f, 0.05f, 0.01f}};
    return m;
}

// Passes no error string, so a music that fails the writer's check gives an empty result here
// without a message. The musics built above therefore have to satisfy that check.
std::string bytesOf(const Music& m) {
    std::string bytes;
    writeZdn(m, bytes, nullptr);
    return bytes;
}

// Packs the words as one table entry, four bytes each. Negative values go out in two's complement,
// so -1 becomes four 0xFF bytes.
std::string entry(std::initializer_list<std::int32_t> words) {
    std::string e;
    for (std::int32_t w : words) e += le32(static_cast<std::uint32_t>(w));
    return e;
}

// Takes tag, channels and block size as given, without the writer's check, so impossible formats
// can be built. The rate is fixed at 8000 and the sample size at 16 bits.
std::string afmt(std::uint16_t tag, std::uint16_t channels, std::uint16_t blockAlign) {
    return zdnChunk("Afmt", le16(tag) + le16(channels) + le32(8000) + le16(blockAlign) + le16(16));
}

// A minimal playable file around the given chunks between "Afmt" and the segment table.
std::string handMade(const std::string& head, const std::string& tail = "", std::uint16_t channels = 1, std::uint16_t blockAlign = 2) {
    // 64 frames of 16-bit samples take 128 bytes per channel, which is the byte length the segment
    // entry below states. Change one and the other must follow.
    const std::string audio = zudfiles::pcm16Bytes(zudfiles::sineTone(64, channels, 8000, 500.0));
    const std::string chunks = afmt(1, channels, blockAlign) + head + zdnTable("Segm", {entry({0, 128 * channels, 64, 0, 0, 0})}) +
                               zdnTable("Plst", {entry({0, 1})}) + zdnTable("Grps", {entry({0, 0, 0, -1, 1, 10})}) +
                               zdnTable("Grpe", {entry({0, 0, 0, 0, 0, 0, 1, 1})}) +
                               zdnTable("Stat", {entry({0}) + std::string("s") + std::string(27, '\0')}) + tail;
    return zdnContainer(chunks, audio);
}

} // namespace

// Builds all seeds in memory first and then writes them to dir. Well-formed files come first,
// followed by copies of a good file with single fields overwritten, and then files assembled by
// handMade with odd chunks.
bool writeZdnSeeds(const std::string& dir, std::string* error) {
    std::vector<std::pair<std::string, std::string>> seeds;
    seeds.emplace_back("pcm_stereo_states.zdn", bytesOf(statesMusic(kFormatPcm, 2)));
    seeds.emplace_back("adpcm_mono_states.zdn", bytesOf(statesMusic(kFormatImaAdpcm, 1)));
    seeds.emplace_back("adpcm_stereo_states.zdn", bytesOf(statesMusic(kFormatImaAdpcm, 2)));
    seeds.emplace_back("adpcm_round_robin.zdn", bytesOf(roundRobinMusic()));
    seeds.emplace_back("sync_types_1_to_3.zdn", bytesOf(syncTypesMusic()));
    Music extra = roundRobinMusic();
    extra.extraChunks = {{"Note", "written by the content tool"}, {"Zero", ""}};
    seeds.emplace_back("unknown_chunks.zdn", bytesOf(extra));
    seeds.emplace_back("hand_made.zdn", handMade(""));

    // The patches below use fixed byte offsets into this file: magic at 0, header size at 4, then
    // the header from 8 with the audio size at 12 and the data start at 20.
    const std::string good = bytesOf(statesMusic(kFormatPcm, 1));
    seeds.emplace_back("bad_magic.zdn", "ZudX" + good.substr(4));
    // Fourteen bytes end in the middle of the audio size, which occupies bytes 12 to 15.
    seeds.emplace_back("truncated_header.zdn", good.substr(0, 14));
    seeds.emplace_back("truncated_chunks.zdn", good.substr(0, good.size() / 3));
    std::string early = good;
    early.replace(20, 4, le32(30));
    seeds.emplace_back("data_start_inside_header.zdn", early);
    std::string longChunk = good;
    // With a 16-byte header the first chunk begins at 24, so its id takes bytes 24 to 27 and its
    // size starts at 28.
    longChunk.replace(28, 4, le32(0x7FFFFFF0));
    seeds.emplace_back("chunk_past_area.zdn", longChunk);
    std::string bigHeader = good;
    bigHeader.replace(4, 4, le32(0xFFFFFF00));
    seeds.emplace_back("header_size_huge.zdn", bigHeader);
    // writeZdn leaves empty tables out, so a table with a count of zero has to be made by hand.
    seeds.emplace_back("zero_count_table.zdn", handMade(zdnChunk("Rule", le32(0))));
    // The count announces two entries but 20 bytes follow, which is 10 bytes each; a rule entry
    // from the writer takes 36.
    seeds.emplace_back("short_entries.zdn", handMade("", zdnChunk("Rule", le32(2) + std::string(20, '\0'))));
    // Passing a table as head puts it before "Segm", while tail puts it after "Stat". That is how
    // this seed and the next get their tables ahead of what they refer to.
    seeds.emplace_back("cues_before_segments.zdn", handMade(zdnTable("Cues", {entry({0, 0, 10})})));
    seeds.emplace_back("transitions_before_states.zdn", handMade(zdnTable("Trsn", {entry({0, 0, 0, 0})})));
    seeds.emplace_back("block_align_zero.zdn", handMade("", "", 1, 0));
    // With no channels the stated segment length also drops to 128 * 0 = 0 bytes, while its frame
    // count stays 64.
    seeds.emplace_back("channels_zero.zdn", handMade("", "", 0, 2));
    // Valid and invalid references are mixed within a table. Of the cues, the first names segment
    // 9, the second frame 999 of a 64-frame segment, and the third is valid. The last state name
    // fills all 28 bytes and leaves no terminating zero.
    seeds.emplace_back("bad_indices.zdn",
                       handMade("", zdnTable("Cues", {entry({0, 9, 3}), entry({0, 0, 999}), entry({0, 0, 30})}) +
                                        zdnTable("Grpe", {entry({7, 0, 0, 0, 0, 0, 1, 1}), entry({0, 0, 5, 0, 0, 0, 1, 1}),
                                                          entry({0, 1, 0, 9, 0, 0, 1, 1})}) +
                                        zdnTable("Stat", {entry({5}) + std::string("x") + std::string(27, '\0'),
                                                          entry({0}) + std::string(28, 'n')}) +
                                        zdnTable("Trsn", {entry({9, 0, 0, 0}), entry({0, 0, 7, 1}), entry({1, 0, -1, 0})}) +
                                        zdnTable("Rule", {entry({0, 6, 0, 0, 0, 0, 0, 0, 0})})));
    seeds.emplace_back("segment_outside_stream.zdn",
                       handMade("", zdnTable("Segm", {entry({0x7FFFFF00, 64, 64, 0, 0, 0}), entry({0, 0x40000000, 3000, 0, 0, 0})})));
    // Rules with NaN and huge fades, sync types outside 0..6.
    const std::string nan = le32(0x7FC00000), huge = le32(0x7F000000), negative = le32(0xC2C80000);
    // The four float words are fadeIn, fadeInEnd, fadeOut and syncOffset, the order ruleEntry
    // uses. The sync types are 9 and -3.
    seeds.emplace_back("odd_rules.zdn",
                       handMade("", zdnTable("Trsn", {entry({0, 0, 0, 0}), entry({0, 0, 1, 1})}) +
                                        zdnTable("Rule", {entry({0, 9, 1, 1}) + nan + huge + negative + nan + le32(0),
                                                          entry({1, -3, 0, 0}) + huge + nan + huge + huge + le32(0)})));
    // The writer's check refuses a segment without frames, so this entry is made by hand too.
    seeds.emplace_back("empty_segment.zdn", handMade("", zdnTable("Segm", {entry({0, 0, 0, 0, 0, 0})})));

    // Stops at the first file that cannot be written; seeds written before it stay in the folder.
    for (const auto& [name, bytes] : seeds)
        if (!writeWholeFile((std::filesystem::path(dir) / name).string(), bytes, error)) return false;
    return true;
}

} // namespace qxtools::zdn
