// The interactive-music container: files of the project's writer read back by the
// decoder (chunks, cue lists, states, transitions, rules, playlists, unknown chunks), the
// files it refuses, the entries it skips, and descriptions read by the content tool.
#include "ZdnTestUtil.h"

#include "ZudDecoderMusic.h"

#include <json/json.h>

#include <algorithm>
#include <sstream>

// Everything below stays inside this file when unity builds join test files.
namespace zdn_container_test {

namespace {

using namespace zudtest;
using zud::MusicCursor;

// Builds one table entry from 32-bit little-endian words. Negative values pass through the
// unsigned cast as two's complement, so -1 becomes four bytes of FF. Fields holding floats can be
// given as 0, whose bits are the same in both types.
std::string entry(std::initializer_list<std::int32_t> words) {
    std::string e;
    for (std::int32_t w : words) e += zudfiles::le32(static_cast<std::uint32_t>(w));
    return e;
}

// A state entry is the playlist index followed by a name field of 28 bytes filled up with zeros,
// 32 bytes in total. A longer name would be cut without notice.
std::string stateEntry(std::int32_t playlist, const std::string& name) {
    std::string n = name;
    n.resize(28, '\0');
    return entry({playlist}) + n;
}

// Three segments with no cue, one cue and three cues; two states with rules between them.
zdn::Music sampleMusic(std::uint16_t format) {
    zdn::Music m;
    m.formatTag = format;
    m.channels = 2;
    m.sampleRate = 11025;
    // For two channels, 72 bytes are a 4-byte header per channel and 64 bytes of samples. PCM is
    // left at 0 here, and the writer fills in the block align that the test reads back as 4.
    m.blockAlign = format == zdn::kFormatImaAdpcm ? 72 : 0;
    m.segments = {levelSegment("plain", 100, 1000), levelSegment("entry", 120, 2000, {30}), levelSegment("user", 150, 3000, {10, 90, 40})};
    // The helper makes mono segments; each sample is doubled into a frame with a negated right
    // channel. The frame counts of 100, 120 and 150 stay the same while the sample counts double.
    for (auto& s : m.segments) {
        std::vector<std::int16_t> stereo;
        for (std::int16_t v : s.samples) stereo.insert(stereo.end(), {v, static_cast<std::int16_t>(-v)});
        s.samples = stereo;
    }
    // The second element sets segment 1, two loops and both modes to 1, away from the defaults, so
    // that the reader can't pass by leaving fields untouched.
    m.playlists = {playlistOf({element(0), element(1, 2, 1, 1)}, -1), playlistOf({element(2)}, 3)};
    m.playlists[1].mode = 1;
    m.playlists[1].groups[0].random = true;
    m.playlists[1].groups[0].noRepeat = 0;
    m.playlists[1].groups[0].elements[0].weight = 5;
    m.states = {{"calm", 0}, {"chase", 1}, {"unused", 0}};
    // The four float fields of the first rule all differ, so two swapped fields would be caught.
    // They are sums of powers of two and survive the file exactly. The second rule covers a
    // negative sync offset.
    m.rules = {zdn::Rule{0, 6, 0, 1, 0.25f, 0.5f, 0.75f, 0.125f}, zdn::Rule{1, 0, 1, 0, 0.0f, 0.0f, 0.0f, -0.5f}};
    // There is no entry for 0 to 0, although 0 to 1 exists. The gap is deliberate: it makes the
    // writer put a filler into the row.
    m.transitions = {{0, 1, 0, true}, {1, 0, 1, false}};
    return m;
}

// Writes the sample music, reads it back and compares every table, once as PCM and once as ADPCM.
// The tables must not depend on how the audio is encoded; the format fields and the segment sizes
// do.
TEST(ZdnContainerTest, WriterAndReaderAgreeOnEveryChunk) {
    for (std::uint16_t format : {zdn::kFormatPcm, zdn::kFormatImaAdpcm}) {
        const zdn::Music music = sampleMusic(format);
        MusicFile file(music);
        MusicCursor* cursor = file.cursor();
        const zud::DecoderMusic& d = file.decoder();
        ASSERT_FALSE(d.NeedsParse()) << format;
        EXPECT_EQ(std::string(d.m_magic, 4), "ZudN");
        EXPECT_EQ(d.m_headerSize, 16u);
        EXPECT_EQ(d.m_format.formatTag, format);
        EXPECT_EQ(d.m_format.channels, 2);
        EXPECT_EQ(d.m_format.sampleRate, 11025u);
        EXPECT_EQ(d.m_format.blockAlign, format == zdn::kFormatPcm ? 4 : 72);
        EXPECT_EQ(d.m_format.bitsPerSample, 16);
        EXPECT_EQ(cursor->GetFormat().channels, 2);
        EXPECT_EQ(cursor->GetFormat().sampleRate, 11025);
        EXPECT_EQ(cursor->GetFormat().bitsPerSample, 16);
        EXPECT_EQ(cursor->GetFormat().sampleCount, 0) << "music has no fixed length";
        EXPECT_EQ(file.decoder().GetType(), zud::EDT_MUSIC);
        EXPECT_EQ(file.decoder().GetFormat(), nullptr);

        ASSERT_EQ(d.m_segments.size(), 3u);
        // Segments lie back to back, so each offset is the sum of the encoded sizes before it. For
        // PCM with 4 bytes a frame that gives 0, 400 and 880.
        std::uint32_t offset = 0;
        for (std::size_t s = 0; s < 3; ++s) {
            const std::string bytes = zdn::encodeSegment(music, music.segments[s]);
            EXPECT_EQ(d.m_segments[s].offset, offset) << s;
            EXPECT_EQ(d.m_segments[s].size, bytes.size()) << s;
            EXPECT_EQ(d.m_segments[s].sampleCount, static_cast<std::int32_t>(music.segments[s].samples.size() / 2)) << s;
            EXPECT_TRUE(d.m_segments[s].usable) << s;
            offset += static_cast<std::uint32_t>(bytes.size());
        }
        // Start, entry, exit, user cues, end.
        EXPECT_EQ(d.m_cues[0], (zud::MusicCueList{0, 0, 99, 99}));
        // A missing exit cue falls back to the last frame, 120 - 1 = 119. With three cues, 10 and
        // 90 are taken as entry and exit by their order in the file, and 40 stays behind them as a
        // user cue: the list isn't sorted by position.
        EXPECT_EQ(d.m_cues[1], (zud::MusicCueList{0, 30, 119, 119}));
        EXPECT_EQ(d.m_cues[2], (zud::MusicCueList{0, 10, 90, 40, 149}));

        ASSERT_EQ(d.GetStateCount(), 3);
        EXPECT_EQ(d.m_statePlaylists, (zud::Vector<std::int32_t>{0, 1, 0}));
        EXPECT_EQ(d.FindState("calm"), 0);
        EXPECT_EQ(d.FindState("chase"), 1);
        EXPECT_EQ(d.FindState("unused"), 2);
        // An unknown name and a null name both give -1, which can't be confused with a valid
        // index.
        EXPECT_EQ(d.FindState("missing"), -1);
        EXPECT_EQ(d.FindState(nullptr), -1);

        ASSERT_EQ(d.m_rules.size(), 2u);
        const zud::MusicRule& r = d.m_rules[0];
        EXPECT_EQ(r.kind, 0);
        EXPECT_EQ(r.syncType, 6);
        EXPECT_EQ(r.startMode, 0);
        EXPECT_EQ(r.endMode, 1);
        EXPECT_FLOAT_EQ(r.fadeIn, 0.25f);
        EXPECT_FLOAT_EQ(r.fadeInEnd, 0.5f);
        EXPECT_FLOAT_EQ(r.fadeOut, 0.75f);
        EXPECT_FLOAT_EQ(r.syncOffset, 0.125f);
        EXPECT_EQ(d.m_rules[1].kind, 1);
        EXPECT_FLOAT_EQ(d.m_rules[1].syncOffset, -0.5f);

        // Row 0 reaches state 1 (its entry for state 0 has no rule), row 1 reaches state 0.
        ASSERT_EQ(d.m_transitions.size(), 3u);
        EXPECT_EQ(d.m_transitions[0].size(), 2u);
        // Callers meet two forms of no transition: an entry with rule -1 where the row had to be
        // filled up to reach a later state, and a null pointer where the row is too short or
        // empty. Both have to be handled.
        EXPECT_EQ(d.GetTransition(0, 0)->rule, -1);
        EXPECT_EQ(d.GetTransition(0, 1)->rule, 0);
        EXPECT_EQ(d.GetTransition(0, 1)->resetPlaylist, 1);
        EXPECT_EQ(d.GetTransition(1, 0)->rule, 1);
        EXPECT_EQ(d.GetTransition(1, 0)->resetPlaylist, 0);
        EXPECT_EQ(d.GetTransition(1, 1), nullptr);
        EXPECT_EQ(d.GetTransition(2, 0), nullptr);

        ASSERT_EQ(d.m_playlists.GetCount(), 2);
        const zud::MusicPlaylist* calm = d.m_playlists.GetPlaylist(0);
        EXPECT_EQ(calm->m_mode, 0);
        EXPECT_EQ(calm->m_loopCount, -1);
        ASSERT_EQ(calm->m_elements.size(), 2u);
        EXPECT_EQ(calm->m_elements[1].segment, 1);
        EXPECT_EQ(calm->m_elements[1].loopCount, 2);
        EXPECT_EQ(calm->m_elements[1].startMode, 1);
        EXPECT_EQ(calm->m_elements[1].endMode, 1);
        const zud::MusicPlaylist* chase = d.m_playlists.GetPlaylist(1);
        EXPECT_EQ(chase->m_mode, 1);
        EXPECT_EQ(chase->m_loopCount, 3);
        ASSERT_EQ(chase->GetGroupCount(), 1);
        // The static_cast below is valid only for a random group, so this has to stop the test if
        // the group is of the other kind.
        ASSERT_TRUE(chase->GetGroup(0)->IsRandom());
        const auto* random = static_cast<const zud::MusicGroupRandom*>(chase->GetGroup(0));
        ASSERT_EQ(random->m_candidates.size(), 1u);
        EXPECT_EQ(random->m_candidates[0].weight, 5);
        EXPECT_EQ(random->m_windowSize, 0);
    }
}

TEST(ZdnContainerTest, UnknownChunksAreSkippedBySize) {
    zdn::Music music = sampleMusic(zdn::kFormatPcm);
    // The contents are 15, 0 and 1 bytes long, so the reader has to go by the stated size: an
    // empty chunk must not end the reading, and an odd size must not shift the chunks that follow.
    music.extraChunks = {{"Note", "made for a test"}, {"Zero", ""}, {"Odd!", "x"}};
    MusicFile withExtras(music);
    MusicFile plain(sampleMusic(zdn::kFormatPcm));
    MusicCursor* a = withExtras.cursor();
    MusicCursor* b = plain.cursor();
    ASSERT_FALSE(withExtras.decoder().NeedsParse());
    EXPECT_EQ(withExtras.decoder().m_cues[2], plain.decoder().m_cues[2]);
    EXPECT_EQ(withExtras.decoder().GetStateCount(), 3);
    // Comparing rendered audio also covers tables that aren't compared one by one above.
    EXPECT_EQ(render(a, 600, 128), render(b, 600, 128)) << "the same music";
}

TEST(ZdnContainerTest, HeaderAndNotReadWordsFollowTheWritersRules) {
    std::string bytes = zdnBytes(sampleMusic(zdn::kFormatPcm));
    // The casts to unsigned bytes stop sign extension, and the highest byte is widened to 32 bits
    // first so that the shift by 24 doesn't reach the sign bit of an int.
    auto le = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
                                          static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
                                          static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24);
    };
    EXPECT_EQ(bytes.substr(0, 4), "ZudN");
    // The size counts the 16 bytes after the first 8, that is the four words at 8, 12, 16 and 20.
    // The chunks therefore begin at offset 24.
    EXPECT_EQ(le(4), 16u);
    EXPECT_EQ(le(8), 1u) << "writer version";
    // The data start points at the audio itself; the tag and size of the data chunk occupy the 8
    // bytes before it. The audio size is thus stored twice, at 12 and just before the audio, and
    // both must agree.
    const std::uint32_t dataStart = le(20);
    EXPECT_EQ(le(12), bytes.size() - dataStart) << "audio bytes";
    EXPECT_EQ(le(16), 0u);
    EXPECT_EQ(bytes.substr(dataStart - 8, 4), "data");
    EXPECT_EQ(le(dataStart - 4), bytes.size() - dataStart);
    // The transition entries carry their target state in the word the reader skips.
    const std::size_t trsn = bytes.find("Trsn");
    ASSERT_NE(trsn, std::string::npos);
    // The tag, the chunk size and the entry count take 4 bytes each, so the entries begin at 12
    // and each one is 16 bytes long. Three are written for two transitions because 0 to 0 is
    // filled in; the reader takes the target state from an entry's place in its row.
    EXPECT_EQ(le(trsn + 8), 3u) << "entries 0->0, 0->1, 1->0";
    EXPECT_EQ(le(trsn + 12 + 4), 0u);
    EXPECT_EQ(le(trsn + 12 + 16 + 4), 1u);
}

// A small playable file whose chunks can be replaced one by one.
struct HandMade {
    // The format chunk has 12 bytes: tag at 0, channels at 2, rate at 4, block align at 8 and bits
    // at 10. The tests overwrite fields at these offsets, so the order must not change.
    std::string format = zudfiles::le16(1) + zudfiles::le16(1) + zudfiles::le32(8000) + zudfiles::le16(2) + zudfiles::le16(16);
    // Goes in ahead of the segment table, which lets a test place a table before the one it
    // depends on.
    std::string before;
    // One segment at offset 0 with 200 bytes and 100 frames, which matches 16-bit mono. The audio
    // below has to stay 200 bytes long for the segment to be usable.
    std::string segments = zdn::zdnTable("Segm", {entry({0, 200, 100, 0, 0, 0})});
    std::string cues;
    std::string playlists = zdn::zdnTable("Plst", {entry({0, 1})}) + zdn::zdnTable("Grps", {entry({0, 0, 0, -1, 1, 10})}) +
                            zdn::zdnTable("Grpe", {entry({0, 0, 0, 0, 0, 0, 1, 1})});
    std::string states = zdn::zdnTable("Stat", {stateEntry(0, "s")});
    // Goes in behind the state table, where transitions and rules can refer to states that have
    // already been read.
    std::string after;
    std::string audio = std::string(200, '\x10');
    std::uint32_t headerSize = 16;

    // Joins the parts in the order the reader relies on: segments before cues, and states before
    // transitions. With no part changed, the result is a valid file.
    std::string bytes() const {
        return zdn::zdnContainer(zdn::zdnChunk("Afmt", format) + before + segments + cues + playlists + states + after, audio,
                                 headerSize);
    }
};

// Takes the file by value, so the good copy stays intact, and overwrites one 32-bit word without
// moving anything behind it.
std::string patched(std::string bytes, std::size_t at, std::uint32_t value) {
    bytes.replace(at, 4, zudfiles::le32(value));
    return bytes;
}

// Each case has one defect in an otherwise valid file. The decoder must still return a cursor, one
// that has no format, decodes nothing and accepts no state, so callers need no null check for a
// bad file.
TEST(ZdnContainerTest, BrokenFilesGiveCursorsWithoutFormat) {
    const std::string good = HandMade().bytes();
    auto with = [](auto change) {
        HandMade h;
        change(h);
        return h.bytes();
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Offset 20 holds the data start and 28 the size of the first chunk, as the chunks begin at
    // 24. The short entries are judged by chunk size and count: 16 bytes for 2 segments leave 8
    // each, where an entry has 24. A rule needs 36 bytes and gets 28; a state needs 32 and gets
    // 20. A count of 0xFFFFFFFF has to be refused before it is used to size anything.
    const Case cases[] = {
        {"wrong magic", "ZUDN" + good.substr(4)},
        {"shorter than its first 8 bytes", good.substr(0, 7)},
        {"header cut short", good.substr(0, 20)},
        {"header size below 16", with([](HandMade& h) { h.headerSize = 8; })},
        {"data start before the end of the chunk area", patched(good, 20, 24)},
        {"chunk area past the end of the file", patched(good, 20, static_cast<std::uint32_t>(good.size()) + 100)},
        {"chunk running past the chunk area", patched(good, 28, 4000)},
        {"table of 0 entries", with([](HandMade& h) { h.after = zdn::zdnChunk("Rule", zudfiles::le32(0)); })},
        {"table without its count", with([](HandMade& h) { h.after = zdn::zdnChunk("Rule", "ab"); })},
        {"rule entries shorter than read", with([](HandMade& h) { h.after = zdn::zdnChunk("Rule", zudfiles::le32(1) + std::string(28, '\0')); })},
        {"segment entries shorter than read", with([](HandMade& h) { h.segments = zdn::zdnChunk("Segm", zudfiles::le32(2) + std::string(16, '\0')); })},
        {"state entries shorter than read", with([](HandMade& h) { h.states = zdn::zdnChunk("Stat", zudfiles::le32(1) + std::string(20, 's')); })},
        {"more entries than bytes", with([](HandMade& h) { h.after = zdn::zdnChunk("Plst", zudfiles::le32(0xFFFFFFFF) + "abcd"); })},
        {"cues before the segment table", with([](HandMade& h) { h.before = zdn::zdnTable("Cues", {entry({0, 0, 5})}); })},
        {"transitions before the state table", with([](HandMade& h) { h.before = zdn::zdnTable("Trsn", {entry({0, 0, 0, 0})}); })},
        {"format chunk cut short", with([](HandMade& h) { h.format = h.format.substr(0, 10); })},
        {"channel count 0", with([](HandMade& h) { h.format.replace(2, 2, zudfiles::le16(0)); })},
        {"block align 0", with([](HandMade& h) { h.format.replace(8, 2, zudfiles::le16(0)); })},
        {"PCM block align other than two bytes per channel", with([](HandMade& h) { h.format.replace(8, 2, zudfiles::le16(3)); })},
        {"ADPCM block too small for its header", with([](HandMade& h) { h.format = zudfiles::le16(17) + h.format.substr(2); })},
    };
    for (const Case& c : cases) {
        MusicFile file(c.bytes);
        MusicCursor* cursor = file.cursor();
        EXPECT_TRUE(cursor->GetFormat().IsZero()) << c.what;
        // A refused file leaves the decoder unparsed, so it can be tried again.
        EXPECT_TRUE(file.decoder().NeedsParse()) << c.what;
        EXPECT_FALSE(cursor->IsPlaying()) << c.what;
        std::int16_t buffer[64];
        EXPECT_EQ(cursor->Decode(buffer, sizeof buffer), 0) << c.what;
        EXPECT_FALSE(cursor->RequestState(0)) << c.what;
    }
    // Here the parse succeeds and the cursor still has no format, so a missing format alone
    // doesn't mean that the file was refused.
    MusicFile unknownFormat(with([](HandMade& h) { h.format.replace(0, 2, zudfiles::le16(3)); }));
    EXPECT_TRUE(unknownFormat.cursor()->GetFormat().IsZero()) << "parsed, but no player plays format 3";
    EXPECT_FALSE(unknownFormat.decoder().NeedsParse());
}

// One decoder serves a refused stream and then a good one. Nothing from the first attempt may
// remain, neither a flag that blocks the retry nor partly filled tables.
TEST(ZdnContainerTest, AFailedParseIsTriedAgainWithTheNextCursor) {
    const std::string good = HandMade().bytes();
    MemorySound broken("ZudX" + good.substr(4));
    MemorySound sound(good);
    zud::DecoderMusic decoder;
    zud::DecoderCursor* a = decoder.CreateCursor(broken.stream());
    EXPECT_TRUE(a->GetFormat().IsZero());
    EXPECT_TRUE(decoder.NeedsParse());
    // A stream left at its end: the parse seeks it back to the start.
    zud::InputStream* stream = sound.stream();
    // Moves to the end with an absolute seek, as if an earlier reader had used up the stream.
    // Without a seek back, the parse would find no bytes at all.
    stream->Seek(static_cast<std::int32_t>(good.size()), 0);
    zud::DecoderCursor* b = decoder.CreateCursor(stream);
    EXPECT_FALSE(b->GetFormat().IsZero());
    EXPECT_FALSE(decoder.NeedsParse());
    decoder.DestroyCursor(a);
    decoder.DestroyCursor(b);
}

TEST(ZdnContainerTest, EntriesThatNameNothingAreSkipped) {
    HandMade h;
    // Both segments share the same audio bytes but differ in length, 100 and 50 frames, which
    // tells their cue lists apart.
    h.segments = zdn::zdnTable("Segm", {entry({0, 200, 100, 0, 0, 0}), entry({0, 200, 50, 0, 0, 0})});
    // An entry names a segment and a frame. Segments 7 and -1 don't exist, and frames 100 and -3
    // lie outside the 100 frames of segment 0. What remains is frame 20 in segment 1 and frame 60
    // in segment 0, and each becomes the entry cue of its segment.
    h.cues = zdn::zdnTable("Cues", {entry({0, 7, 10}), entry({0, -1, 10}), entry({0, 0, 100}), entry({0, 0, -3}), entry({0, 1, 20}),
                                    entry({0, 0, 60})});
    // There is one playlist with one group. The group of playlist 4 is dropped, and so are the
    // elements that name playlist 3, a group beyond the only one, or the segments 9 and -2. A bad
    // entry costs just itself, not the file.
    h.playlists = zdn::zdnTable("Plst", {entry({0, 1})}) +
                  zdn::zdnTable("Grps", {entry({0, 0, 0, -1, 1, 10}), entry({4, 0, 0, -1, 1, 10})}) +
                  zdn::zdnTable("Grpe", {entry({0, 0, 0, 1, 0, 0, 1, 1}), entry({3, 0, 0, 0, 0, 0, 1, 1}),
                                         entry({0, 1, 2, 0, 0, 0, 1, 1}), entry({0, 1, 0, 9, 0, 0, 1, 1}),
                                         entry({0, 1, 0, -2, 0, 0, 1, 1})});
    h.states = zdn::zdnTable("Stat", {stateEntry(0, "a"), stateEntry(6, "lost")});
    // The sources 8 and -1 don't exist and are dropped. Rule 5 doesn't exist either, but that
    // entry stays with rule -1, because removing it would move later entries of the row to the
    // wrong target state.
    h.after = zdn::zdnTable("Trsn", {entry({0, 0, 0, 0}), entry({0, 1, 5, 1}), entry({8, 0, 0, 0}), entry({-1, 0, 0, 0}),
                                     entry({1, 0, 0, 0})}) +
              zdn::zdnTable("Rule", {entry({0, 0, 0, 0, 0, 0, 0, 0, 0})});
    MusicFile file(h.bytes());
    MusicCursor* cursor = file.cursor();
    ASSERT_FALSE(cursor->GetFormat().IsZero());
    const zud::DecoderMusic& d = file.decoder();
    // The first valid cue, 60, becomes the entry, and the exit falls back to the last frame, 99.
    EXPECT_EQ(d.m_cues[0], (zud::MusicCueList{0, 60, 99, 99})) << "cues of other segments or outside this one are skipped";
    EXPECT_EQ(d.m_cues[1], (zud::MusicCueList{0, 20, 49, 49}));
    EXPECT_EQ(d.m_playlists.GetCount(), 1);
    EXPECT_EQ(d.m_playlists.GetPlaylist(0)->GetGroupCount(), 1);
    ASSERT_EQ(d.m_playlists.GetPlaylist(0)->m_elements.size(), 1u) << "only the element of segment 1 names something";
    EXPECT_EQ(d.m_playlists.GetPlaylist(0)->m_elements[0].segment, 1);
    // Rows keep their positions: a rule the file lacks is no transition; unknown sources are skipped.
    ASSERT_EQ(d.m_transitions.size(), 2u);
    ASSERT_EQ(d.m_transitions[0].size(), 2u);
    EXPECT_EQ(d.GetTransition(0, 0)->rule, 0);
    EXPECT_EQ(d.GetTransition(0, 1)->rule, -1);
    EXPECT_EQ(d.m_transitions[1].size(), 1u);
    // The state whose playlist names nothing plays nothing; asking for it leaves the music as it is.
    const std::vector<std::int16_t> before = render(cursor, 10, 10);
    EXPECT_EQ(before.size(), 10u);
    // The request returns true because the state exists by name; that its playlist is missing
    // shows only afterwards, when the current state is still 0. A true result therefore doesn't
    // promise a change of music.
    EXPECT_TRUE(cursor->RequestStateByName("lost"));
    EXPECT_EQ(render(cursor, 10, 10).size(), 10u);
    EXPECT_EQ(cursor->GetPlayer()->GetCurrentState(), 0);
    // The file has two states, so index 2 is the first one out of range.
    EXPECT_FALSE(cursor->RequestState(2));
    EXPECT_FALSE(cursor->RequestStateByName("nobody"));
}

TEST(ZdnContainerTest, SegmentsOutsideTheFileReadNothing) {
    HandMade h;
    // The first segment would span bytes 150 to 250 of 200 bytes of audio, so it is marked
    // unusable while the second stays usable.
    h.segments = zdn::zdnTable("Segm", {entry({150, 100, 50, 0, 0, 0}), entry({0, 200, 100, 0, 0, 0})});
    h.playlists = zdn::zdnTable("Plst", {entry({0, 1})}) + zdn::zdnTable("Grps", {entry({0, 0, 0, -1, 1, 10})}) +
                  zdn::zdnTable("Grpe", {entry({0, 0, 0, 0, 0, 0, 1, 1}), entry({0, 1, 0, 1, 0, 0, 1, 1})});
    MusicFile file(h.bytes());
    MusicCursor* cursor = file.cursor();
    EXPECT_FALSE(file.decoder().m_segments[0].usable);
    EXPECT_TRUE(file.decoder().m_segments[1].usable);
    std::int16_t buffer[32];
    // The playlist begins with the unusable segment and playback ends there: it doesn't move on to
    // the second element, although that one could be played.
    EXPECT_EQ(cursor->Decode(buffer, sizeof buffer), 0) << "the voice finishes without reading outside the file";
    EXPECT_FALSE(cursor->IsPlaying());
}

// Such files are valid and give a cursor with a format, unlike refused ones; there is just nothing
// to play, so the first Decode returns 0 and ends the voice.
TEST(ZdnContainerTest, FilesWithoutStatesOrElementsEndAtOnce) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    HandMade noStates;
    noStates.states.clear();
    HandMade emptyPlaylist;
    // The group and element tables are left out entirely. A table present with a count of 0 would
    // make the file invalid instead.
    emptyPlaylist.playlists = zdn::zdnTable("Plst", {entry({0, 1})});
    const Case cases[] = {{"no states", noStates.bytes()}, {"a playlist without groups", emptyPlaylist.bytes()}};
    for (const Case& c : cases) {
        MusicFile file(c.bytes);
        MusicCursor* cursor = file.cursor();
        ASSERT_FALSE(cursor->GetFormat().IsZero()) << c.what;
        std::int16_t buffer[32];
        EXPECT_EQ(cursor->Decode(buffer, sizeof buffer), 0) << c.what;
        EXPECT_FALSE(cursor->IsPlaying()) << c.what;
    }
}

// Each case breaks one rule in music that can otherwise be written. Cue 100 is one past the last
// frame of a 100-frame segment, segment 3 is one past the last of three, and sync type 7 is one
// past the highest, 6. A name of 28 characters would fill its field and leave no room for the
// closing zero.
TEST(ZdnContainerTest, WriterRefusesWhatTheFormatCannotHold) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas below captures anything.
        void (*change)(zdn::Music&);
    };
    const Case cases[] = {
        {"a cue outside its segment", [](zdn::Music& m) { m.segments[0].cues = {100}; }},
        {"a state name of 28 characters", [](zdn::Music& m) { m.states[0].name = std::string(28, 'x'); }},
        {"a state of no playlist", [](zdn::Music& m) { m.states[0].playlist = 5; }},
        {"a transition of no rule", [](zdn::Music& m) { m.transitions[0].rule = 9; }},
        {"a sync type of 7", [](zdn::Music& m) { m.rules[0].syncType = 7; }},
        {"an element of no segment", [](zdn::Music& m) { m.playlists[0].groups[0].elements[0].segment = 3; }},
        {"an empty group", [](zdn::Music& m) { m.playlists[0].groups[0].elements.clear(); }},
        {"ADPCM of 9 channels", [](zdn::Music& m) {
             m.formatTag = zdn::kFormatImaAdpcm;
             m.channels = 9;
         }},
        {"an ADPCM block of a partial group", [](zdn::Music& m) {
             m.formatTag = zdn::kFormatImaAdpcm;
             // After 8 header bytes, 62 bytes remain. IMA ADPCM interleaves 4 bytes per channel,
             // so stereo data has to come in groups of 8, and 62 / 8 isn't whole.
             m.blockAlign = 70;
         }},
        {"samples that make no whole frame", [](zdn::Music& m) { m.segments[0].samples.push_back(1); }},
    };
    for (const Case& c : cases) {
        zdn::Music m = sampleMusic(zdn::kFormatPcm);
        c.change(m);
        std::string bytes, error;
        EXPECT_FALSE(zdn::writeZdn(m, bytes, &error)) << c.what;
        // A refusal has to come with a reason, since the message is what tells the user of the
        // tool what to correct.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(ZdnContainerTest, DescriptionsNameTheirPartsAndMakeTones) {
    const char* text = R"({
      "format": "pcm", "channels": 1, "sampleRate": 8000,
      "segments": [
        { "name": "low", "seconds": 0.5, "tones": [ { "wave": "sine", "frequency": 200, "amplitude": 10000, "attack": 0, "release": 0 } ],
          "cues": [0.125, 0.375, 0.25] },
        { "name": "high", "frames": 800, "tones": [ { "wave": "square", "frequency": 400, "amplitude": 3000 },
                                                     { "wave": "noise", "amplitude": 10, "start": 0.05, "length": 0.01 } ],
          "cueFrames": [100] }
      ],
      "playlists": [
        { "name": "calm", "loops": "forever", "groups": [ { "elements": [ { "segment": "low", "loops": 2, "endMode": "end" } ] } ] },
        { "name": "busy", "mode": "roundRobin", "groups": [ { "random": true, "noRepeat": 1, "elements": [
            { "segment": "high", "startMode": "start", "weight": 3 }, { "segment": 0 } ] } ] }
      ],
      "states": [ { "name": "calm", "playlist": "calm" }, { "name": "busy", "playlist": "busy" } ],
      "rules": [ { "name": "cross", "sync": "exitCue", "fadeOut": 0.25, "fadeIn": 0.125, "endMode": "end" },
                 { "name": "jump", "kind": "synchronised", "sync": "immediate" } ],
      "transitions": [ { "from": "calm", "to": "busy", "rule": "cross", "resetPlaylist": true },
                       { "from": "busy", "to": "calm", "rule": "jump" } ]
    })";
    Json::Value source;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    ASSERT_TRUE(Json::parseFromStream(builder, in, &source, &errors)) << errors;
    zdn::Music m;
    std::string error;
    ASSERT_TRUE(zdn::readZdnDescription(source, ".", m, &error)) << error;
    ASSERT_EQ(m.segments.size(), 2u);
    // Half a second at 8000 Hz is 4000 frames, and with one channel as many samples.
    EXPECT_EQ(m.segments[0].samples.size(), 4000u);
    // Cues in seconds are multiplied by the rate: 0.125 * 8000 = 1000. They keep the order of the
    // description, because the first is the entry and the second the exit; sorting them would turn
    // 2000 into the exit.
    EXPECT_EQ(m.segments[0].cues, (std::vector<std::int32_t>{1000, 3000, 2000}));
    EXPECT_EQ(m.segments[1].samples.size(), 800u);
    EXPECT_EQ(m.segments[1].cues, std::vector<std::int32_t>{100});
    // 200 Hz for half a second: 200 sign changes; the level of the tone.
    EXPECT_NEAR(zeroCrossings(m.segments[0].samples, 1, 0), 200, 2);
    // A period has 8000 / 200 = 40 samples, so a peak falls exactly on a sample and the full
    // amplitude is reached.
    EXPECT_EQ(*std::max_element(m.segments[0].samples.begin(), m.segments[0].samples.end()), 10000);
    // A period has 20 samples, so sample 100 opens the sixth one. The noise starts at 0.05 * 8000
    // = 400 and can't disturb the exact value here.
    EXPECT_EQ(m.segments[1].samples[100], 3000) << "past the attack, in the first half of a period";
    EXPECT_EQ(m.playlists[0].loopCount, -1);
    EXPECT_EQ(m.playlists[0].groups[0].elements[0].loopCount, 2);
    EXPECT_EQ(m.playlists[0].groups[0].elements[0].endMode, 1);
    EXPECT_EQ(m.playlists[1].mode, 1);
    EXPECT_TRUE(m.playlists[1].groups[0].random);
    EXPECT_EQ(m.playlists[1].groups[0].noRepeat, 1);
    // Parts may be named or given by index: this element uses the name of segment 1, while its
    // neighbour in the group uses the number 0.
    EXPECT_EQ(m.playlists[1].groups[0].elements[0].segment, 1);
    EXPECT_EQ(m.playlists[1].groups[0].elements[0].startMode, 1);
    EXPECT_EQ(m.playlists[1].groups[0].elements[0].weight, 3);
    EXPECT_EQ(m.states[1].playlist, 1);
    // Words in the description become the numbers stored in the file: exitCue is 6 and, further
    // down, immediate is 0.
    EXPECT_EQ(m.rules[0].syncType, 6);
    EXPECT_FLOAT_EQ(m.rules[0].fadeInEnd, 0.125f) << "fade-in end defaults to the fade-in";
    EXPECT_EQ(m.rules[1].kind, 1);
    EXPECT_EQ(m.rules[1].syncType, 0);
    ASSERT_EQ(m.transitions.size(), 2u);
    EXPECT_EQ(m.transitions[0].rule, 0);
    EXPECT_TRUE(m.transitions[0].resetPlaylist);
    EXPECT_EQ(m.transitions[1].from, 1);
    EXPECT_EQ(m.transitions[1].rule, 1);
    std::string bytes;
    // A description that was read without error must also pass the writer's own checks.
    EXPECT_TRUE(zdn::writeZdn(m, bytes, &error)) << error;

    const char* broken[] = {
        R"({ "format": "mp3" })",
        R"({ "segments": [ { "name": "a" } ] })",
        R"({ "segments": [ { "name": "a", "frames": 10 } ], "states": [ { "name": "s", "playlist": "nowhere" } ] })",
        R"({ "segments": [ { "name": "a", "frames": 10, "tones": [ { "wave": "hum" } ] } ] })",
        R"({ "segments": [ { "name": "a", "frames": 10 }, { "name": "a", "frames": 10 } ] })",
        R"({ "rules": [ { "sync": "whenever" } ] })",
        R"({ "segments": [ { "name": "a", "wav": "no-such-file.wav" } ] })",
    };
    for (const char* b : broken) {
        std::istringstream bin(b);
        // The text has to be valid JSON, so that the refusal below comes from the description
        // reader and not from the parser.
        ASSERT_TRUE(Json::parseFromStream(builder, bin, &source, &errors)) << b;
        // Cleared in each round; otherwise a message from the case before would hide a refusal
        // without a reason.
        error.clear();
        EXPECT_FALSE(zdn::readZdnDescription(source, ".", m, &error)) << b;
        EXPECT_FALSE(error.empty()) << b;
    }
}

// The file name in the description is looked up in the directory passed to the reader, so the
// temporary directory is handed over in place of the current one.
TEST(ZdnContainerTest, WavSegmentsAreReadThroughTheEngineDecoder) {
    qxtest::TempDir dir;
    const std::vector<std::int16_t> tone = zudfiles::sineTone(300, 2, 11025, 440.0);
    qxtest::writeFileBytes(dir.file("tone.wav"), zudfiles::wavPcm16(2, 11025, tone));
    // Same rate as the description, so the channel count is the one thing that differs.
    qxtest::writeFileBytes(dir.file("mono.wav"), zudfiles::wavPcm16(1, 11025, zudfiles::sineTone(30, 1, 11025, 440.0)));
    Json::Value source;
    source["channels"] = 2;
    source["sampleRate"] = 11025;
    source["segments"][0]["wav"] = "tone.wav";
    zdn::Music m;
    std::string error;
    ASSERT_TRUE(zdn::readZdnDescription(source, dir.path().string(), m, &error)) << error;
    // An exact match: 16-bit samples at the same rate have to pass through unchanged.
    EXPECT_EQ(m.segments[0].samples, tone);
    source["segments"][0]["wav"] = "mono.wav";
    EXPECT_FALSE(zdn::readZdnDescription(source, dir.path().string(), m, &error)) << "a WAVE file of another channel count";
}

} // namespace

}  // namespace zdn_container_test
