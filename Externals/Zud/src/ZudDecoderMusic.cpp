/*
 * Loads a ZudN music container into tables and plays it through cursors. Parse checks the fixed
 * header, reads the chunk area into memory and hands it to ParseChunks; ParseChunk fills the
 * tables, and Finish settles what has to wait for the last chunk. The tables belong to the decoder
 * and are shared, while a cursor holds a playlist copy, a player and a queue of state requests.
 * CreateCursor parses and sets up the cursor under the decoder's mutex. A state change reaches the
 * player in the next Decode, not at the moment it is requested.
 */
#include "ZudDecoderMusic.h"

#include "ZudBytes.h"
#include "ZudDataSource.h"
#include "ZudImaAdpcm.h"
#include "ZudInputStream.h"
#include "ZudMusicPlayer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace zud {

namespace {

bool idIs(const char* id, const char* four) { return std::memcmp(id, four, 4) == 0; }

// Table chunks: a u32 entry count, then that many entries of (size - 4) / count bytes.
struct Table {
    std::uint32_t count = 0;
    std::uint32_t entrySize = 0;
    // Points into the chunk area held by Parse, so a Table must not outlive that call.
    const std::uint8_t* entries = nullptr;

    // i must be below count; the entry then lies inside the payload, because count * entrySize is
    // at most size - 4.
    const std::uint8_t* Entry(std::uint32_t i) const { return entries + static_cast<std::size_t>(i) * entrySize; }
};

// A count of 0 (the entry size divides by it) or entries shorter than the bytes read refuse the file.
bool ReadTable(const std::uint8_t* payload, std::uint32_t size, std::uint32_t minEntry, Table& table) {
    if (size < 4) return false;
    table.count = le32(payload);
    if (table.count == 0) return false;
    // A payload of 100 bytes with a count of 8 gives (100 - 4) / 8 = 12 bytes per entry, and a
    // remainder is ignored. Because the size comes from the file, entries longer than the reader
    // needs still work; their extra bytes are stepped over.
    table.entrySize = (size - 4) / table.count;
    table.entries = payload + 4;
    return table.entrySize >= minEntry && table.entrySize > 0;
}

// Clamping before the cast also keeps counts above INT32_MAX from turning negative: 0xFFFFFFFF
// becomes kMusicMaxSamples.
std::int32_t ClampSamples(std::uint32_t count) {
    return count > static_cast<std::uint32_t>(kMusicMaxSamples) ? kMusicMaxSamples : static_cast<std::int32_t>(count);
}

} // namespace

DecoderMusic::DecoderMusic() { m_mutex.Init(); }

DecoderMusic::~DecoderMusic() { m_mutex.Destroy(); }

void DecoderMusic::Clear() {
    std::memset(m_magic, 0, sizeof m_magic);
    m_headerSize = 0;
    std::memset(m_header, 0, sizeof m_header);
    m_dataStart = 0;
    std::memset(m_formatId, 0, sizeof m_formatId);
    m_formatSize = 0;
    m_format = MusicFormat();
    m_segments.clear();
    m_statePlaylists.clear();
    m_rules.clear();
    m_cues.clear();
    m_transitions.clear();
    m_stateNames.clear();
    m_playlists.Clear();
    m_seenSegments = false;
    m_seenStates = false;
}

// std::bad_alloc is turned into a failed parse here, so it does not pass through CreateCursor
// while the mutex is locked.
bool DecoderMusic::Parse(InputStream* stream) {
    // An earlier failed attempt may have left header fields filled.
    Clear();
    if (!stream) return false;
    bool ok = false;
    try {
        // The positions computed below count from the start of the stream.
        if (stream->Tell() != 0 && stream->Seek(0, 0) != 0) return false;
        std::uint8_t head[8];
        if (stream->Read(head, 8) != 8 || std::memcmp(head, "ZudN", 4) != 0) return false;
        std::memcpy(m_magic, head, 4);
        m_headerSize = le32(head + 4);
        // The header holds the data start; a smaller one cannot.
        if (m_headerSize < 16) return false;
        if (stream->Read(m_header, 16) != 16) return false;
        m_dataStart = le32(m_header + 12);
        const std::int64_t areaStart = 8 + std::int64_t{m_headerSize};
        // The area begins after the 8 bytes of magic and size plus the header, and ends 8 bytes
        // before the data start. With a header size of 16 and a data start of 1000 it begins at 24
        // and holds 1000 - 16 - 16 = 968 bytes, up to 992. A data start too small for the header
        // makes this negative.
        const std::int64_t areaSize = std::int64_t{m_dataStart} - m_headerSize - 16;
        if (areaSize < 0) return false;
        const std::int64_t streamSize = stream->GetSource() ? stream->GetSource()->GetSize() : -1;
        // Tested before the allocation, so when the stream's size is known, a wrong data start
        // cannot ask for more memory than the stream has bytes.
        if (streamSize >= 0 && areaStart + areaSize > streamSize) return false;
        // Seek and Read take 32-bit values, so the casts below need this limit.
        if (areaStart + areaSize > INT32_MAX) return false;
        if (stream->Tell() != areaStart && stream->Seek(static_cast<std::int32_t>(areaStart), 0) != 0) return false;
        Vector<std::uint8_t> area(static_cast<std::size_t>(areaSize));
        if (areaSize > 0 && stream->Read(area.data(), static_cast<std::int32_t>(areaSize)) != areaSize) return false;
        ok = ParseChunks(area.data(), area.size()) && m_playlists.IsOk();
        if (ok) Finish(streamSize);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) Clear();
    return ok;
}

// Walks chunks of a 4-byte tag, a u32 size and the payload, with no padding between them: a 5-byte
// payload moves at by 13. Since chunkSize is checked against the bytes left, at never passes size
// and size - at cannot wrap. Fewer than 8 bytes at the end are ignored.
bool DecoderMusic::ParseChunks(const std::uint8_t* area, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= 8) {
        char id[4];
        std::memcpy(id, area + at, 4);
        const std::uint32_t chunkSize = le32(area + at + 4);
        if (chunkSize > size - at - 8) return false;
        if (!ParseChunk(id, area + at + 8, chunkSize)) return false;
        at += 8 + std::size_t{chunkSize};
    }
    return true;
}

// Returns false to refuse the whole file. Entries that merely point at something absent are
// skipped instead, so one bad cue does not cost the music.
bool DecoderMusic::ParseChunk(const char* id, const std::uint8_t* p, std::uint32_t size) {
    Table t;
    if (idIs(id, "Afmt")) {
        if (size < 12) return false;
        std::memcpy(m_formatId, id, 4);
        m_formatSize = size;
        // Other format tags are accepted here; SetUp then creates no player for them.
        m_format.formatTag = le16(p);
        m_format.channels = le16(p + 2);
        m_format.sampleRate = le32(p + 4);
        m_format.blockAlign = le16(p + 8);
        m_format.bitsPerSample = 16;
        // Frame counts divide by both.
        if (m_format.channels == 0 || m_format.blockAlign == 0 || m_format.sampleRate > INT32_MAX) return false;
        // The player reads whole 16-bit frames of PCM and whole blocks of ADPCM.
        if (m_format.formatTag == kMusicFormatPcm && m_format.blockAlign != 2 * m_format.channels) return false;
        if (m_format.formatTag == kMusicFormatImaAdpcm &&
            (m_format.channels > kImaAdpcmMaxChannels || ImaAdpcmSamplesPerBlock(m_format.blockAlign, m_format.channels) < 1))
            return false;
        return true;
    }
    if (idIs(id, "Segm")) {
        if (!ReadTable(p, size, 12, t)) return false;
        // Cue lists are made together with the segments, one per segment, so both are indexed by
        // the same number.
        m_segments.assign(t.count, MusicSegment());
        m_cues.assign(t.count, MusicCueList());
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const std::uint8_t* e = t.Entry(i);
            m_segments[i].offset = le32(e);
            m_segments[i].size = le32(e + 4);
            m_segments[i].sampleCount = ClampSamples(le32(e + 8));
            // The first item of a list is the segment's start; cues from the file are appended
            // behind it.
            m_cues[i].push_back(0);
        }
        m_seenSegments = true;
        return true;
    }
    if (idIs(id, "Cues")) {
        // Cues are checked against segment lengths, so the Segm chunk has to come first.
        if (!m_seenSegments || !ReadTable(p, size, 12, t)) return false;
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const std::uint8_t* e = t.Entry(i);
            const std::int32_t segment = lei32(e + 4);
            const std::int32_t position = lei32(e + 8);
            // A cue outside its segment names nothing.
            if (segment < 0 || segment >= static_cast<std::int32_t>(m_segments.size())) continue;
            if (position < 0 || position >= m_segments[static_cast<std::size_t>(segment)].sampleCount) continue;
            // File order gives the meaning: the first accepted cue of a segment becomes its entry,
            // the second its exit, and later ones are user cues.
            m_cues[static_cast<std::size_t>(segment)].push_back(position);
        }
        return true;
    }
    if (idIs(id, "Stat")) {
        if (!ReadTable(p, size, 32, t)) return false;
        m_statePlaylists.assign(t.count, -1);
        // Names left from an earlier Stat chunk could map to indices beyond the new table.
        m_stateNames.clear();
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const std::uint8_t* e = t.Entry(i);
            m_statePlaylists[i] = lei32(e);
            const char* name = reinterpret_cast<const char*>(e + 4);
            // A name may fill its 28 bytes without a terminating zero, hence strnlen. When two
            // states share a name, the later one is found.
            m_stateNames[String(name, strnlen(name, 28))] = static_cast<std::int32_t>(i);
        }
        m_seenStates = true;
        return true;
    }
    if (idIs(id, "Trsn")) {
        if (!m_seenStates || !ReadTable(p, size, 13, t)) return false;
        // The rows are sized by the state count, which is why Stat has to come before this chunk.
        m_transitions.assign(m_statePlaylists.size(), Vector<MusicTransition>());
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const std::uint8_t* e = t.Entry(i);
            const std::int32_t from = lei32(e);
            if (from < 0 || from >= static_cast<std::int32_t>(m_transitions.size())) continue;
            MusicTransition transition;
            transition.rule = lei32(e + 8);
            transition.resetPlaylist = e[12];
            // The place in the row is the target state: entries with from 0, 0, 1, 1 become 0 to
            // 0, 0 to 1, 1 to 0 and 1 to 1. The file must therefore list the transitions of a
            // state in target order.
            m_transitions[static_cast<std::size_t>(from)].push_back(transition);
        }
        return true;
    }
    if (idIs(id, "Rule")) {
        if (!ReadTable(p, size, 32, t)) return false;
        m_rules.assign(t.count, MusicRule());
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const std::uint8_t* e = t.Entry(i);
            MusicRule& r = m_rules[i];
            r.kind = lei32(e);
            r.syncType = lei32(e + 4);
            r.startMode = lei32(e + 8);
            r.endMode = lei32(e + 12);
            r.fadeIn = lef32(e + 16);
            r.fadeInEnd = lef32(e + 20);
            r.fadeOut = lef32(e + 24);
            r.syncOffset = lef32(e + 28);
        }
        return true;
    }
    if (idIs(id, "Plst")) {
        // Shorter entries take the defaults (mode 0, one loop) for the words they lack.
        if (!ReadTable(p, size, 1, t)) return false;
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const std::uint8_t* e = t.Entry(i);
            const std::int32_t mode = t.entrySize >= 4 ? lei32(e) : 0;
            const std::int32_t loops = t.entrySize >= 8 ? lei32(e + 4) : 1;
            m_playlists.AddPlaylist(mode, loops);
        }
        // The results of the single adds are not looked at; IsOk after the loop decides for the
        // whole chunk.
        return m_playlists.IsOk();
    }
    if (idIs(id, "Grps")) {
        if (!ReadTable(p, size, 24, t)) return false;
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const std::uint8_t* e = t.Entry(i);
            m_playlists.AddGroup(lei32(e), lei32(e + 8), lei32(e + 12), lei32(e + 16), lei32(e + 20));
        }
        return m_playlists.IsOk();
    }
    if (idIs(id, "Grpe")) {
        if (!ReadTable(p, size, 32, t)) return false;
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const std::uint8_t* e = t.Entry(i);
            MusicElement element;
            element.segment = lei32(e + 12);
            element.startMode = lei32(e + 16);
            element.endMode = lei32(e + 20);
            element.loopCount = lei32(e + 24);
            // An element of a segment the file lacks names nothing (the player checks again when the
            // segment table comes later).
            if (m_seenSegments && (element.segment < 0 || element.segment >= static_cast<std::int32_t>(m_segments.size())))
                continue;
            m_playlists.AddElement(lei32(e), lei32(e + 4), lei32(e + 8), element, lei32(e + 28));
        }
        return m_playlists.IsOk();
    }
    // Chunks with other tags are passed over, and ParseChunks steps past them by their size.
    return true;
}

// Runs after the last chunk because the order of chunks is not fixed throughout: Rule may follow
// Trsn, and cues may come in more than one chunk.
void DecoderMusic::Finish(std::int64_t streamSize) {
    // Every list: start, entry (default 0), exit (default count - 1), the user cues, the end.
    for (std::size_t s = 0; s < m_cues.size(); ++s) {
        MusicCueList& cues = m_cues[s];
        const std::int32_t last = m_segments[s].sampleCount - 1;
        // The steps build on each other. For 1000 samples, no cues give 0, 0, 999, 999; a single
        // cue at 100 gives 0, 100, 999, 999; cues at 100 and 900 give 0, 100, 900, 999.
        if (cues.size() == 1) cues.push_back(0);
        if (cues.size() == 2) cues.push_back(last);
        cues.push_back(last);
    }
    // A transition through a rule the file lacks is no transition.
    for (auto& row : m_transitions)
        for (MusicTransition& t : row)
            if (t.rule >= static_cast<std::int32_t>(m_rules.size())) t.rule = -1;
    for (MusicSegment& segment : m_segments) {
        // Summed in 64 bits, since three u32 values can exceed 32. A data start of 1000, an offset
        // of 500 and a size of 300 end at 1800, which is usable in a stream of 1800 bytes but not
        // of 1799. A segment that does not fit is marked and the file stays loaded.
        const std::int64_t end = std::int64_t{m_dataStart} + segment.offset + segment.size;
        segment.usable = (streamSize < 0 || end <= streamSize) && end <= INT32_MAX ? 1 : 0;
    }
}

std::int32_t DecoderMusic::FindState(const char* name) const {
    if (!name) return -1;
    const auto found = m_stateNames.find(String(name));
    return found == m_stateNames.end() ? -1 : found->second;
}

// The pointer leads into the decoder's table. A non-null result can still carry rule -1, so
// callers have to test both. A row can be shorter than the state count; targets beyond it give
// null.
const MusicTransition* DecoderMusic::GetTransition(std::int32_t from, std::int32_t to) const {
    if (from < 0 || to < 0 || from >= static_cast<std::int32_t>(m_transitions.size())) return nullptr;
    const Vector<MusicTransition>& row = m_transitions[static_cast<std::size_t>(from)];
    if (to >= static_cast<std::int32_t>(row.size())) return nullptr;
    return &row[static_cast<std::size_t>(to)];
}

// The lock spans the parse and SetUp, so a second thread waits for finished tables before it
// copies the playlists. When the parse fails, the cursor is still returned, but without a player,
// and its Decode gives 0.
DecoderCursor* DecoderMusic::CreateCursor(InputStream* stream) {
    auto* cursor = new MusicCursor(this, stream);
    m_mutex.Lock();
    if (m_needsParse && Parse(stream)) m_needsParse = false;
    if (!m_needsParse) cursor->SetUp();
    m_mutex.Unlock();
    return cursor;
}

// Cursors.

MusicCursor::MusicCursor(DecoderMusic* decoder, InputStream* stream) : DecoderCursor(decoder, stream), m_music(decoder) {
    m_queueMutex.Init();
}

MusicCursor::~MusicCursor() {
    // The player was handed m_playlists, so it goes before the members are destroyed.
    delete m_player;
    m_queueMutex.Destroy();
}

// Called by CreateCursor with the decoder's mutex held. The format is filled in last, so that a
// cursor without a player keeps its initial one.
void MusicCursor::SetUp() {
    if (!m_playlists.CopyFrom(m_music->m_playlists)) return;
    const MusicFormat& f = m_music->m_format;
    try {
        if (f.formatTag == kMusicFormatImaAdpcm)
            m_player = new MusicPlayerAdpcm(*m_music, m_stream, m_playlists);
        else if (f.formatTag == kMusicFormatPcm)
            m_player = new MusicPlayerPcm(*m_music, m_stream, m_playlists);
    } catch (const std::bad_alloc&) {
        m_player = nullptr;
    }
    if (!m_player) return;
    m_format.channels = f.channels;
    m_format.sampleRate = static_cast<std::int32_t>(f.sampleRate);
    m_format.bitsPerSample = 16;
    // Music has no fixed length; IsPlaying asks the player instead of comparing with a count.
    m_format.sampleCount = 0;
}

std::int32_t MusicCursor::Decode(void* buffer, std::int32_t bytes) {
    if (!m_player || !buffer || bytes <= 0) return 0;
    std::int32_t request = -1;
    // The lock covers just the taking of the request. SetState and the rendering run outside it,
    // so RequestState on another thread does not wait for a whole buffer. With 2, 5 and 3 queued,
    // the player sees 3 alone.
    m_queueMutex.Lock();
    if (!m_requests.empty()) {
        request = m_requests.back();
        m_requests.clear();
    }
    m_queueMutex.Unlock();
    if (request >= 0) {
        m_player->SetState(request);
        m_started = true;
    } else if (!m_started) {
        m_player->SetState(0);
        m_started = true;
    }
    return m_player->RenderMusic(buffer, bytes);
}

bool MusicCursor::IsPlaying() { return m_player && m_player->IsPlaying(); }

int MusicCursor::Rewind() {
    if (m_player) m_player->Reset();
    // With the flag down and the queue emptied, the next Decode starts at state 0 unless a new
    // request arrives first.
    m_started = false;
    m_queueMutex.Lock();
    m_requests.clear();
    m_queueMutex.Unlock();
    return 0;
}

void MusicCursor::SetLoop(bool loop) {
    DecoderCursor::SetLoop(loop);
    if (m_player) m_player->SetLoop(loop);
}

bool MusicCursor::RequestState(std::int32_t state) {
    // The range is checked here, so Decode can pass the number on as it is. With 4 states, 0 to 3
    // are accepted.
    if (!m_player || state < 0 || state >= m_music->GetStateCount()) return false;
    m_queueMutex.Lock();
    m_requests.push_back(state);
    m_queueMutex.Unlock();
    return true;
}

// An unknown name yields -1, which RequestState refuses.
bool MusicCursor::RequestStateByName(const char* name) { return RequestState(m_music->FindState(name)); }

Decoder* CreateMusicDecoder(const void*) { return new DecoderMusic(); }

} // namespace zud
