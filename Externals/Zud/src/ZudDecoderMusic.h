// The engine's interactive-music container ("ZudN", extension .zdn): PCM or IMA ADPCM
// segments cut at cue points, named states with playlists, and transition rules. The
// decoder parses the file once; each cursor is a small music player of its own.
// File layout and the choices of the project's writer: docs/zdn.md.
#pragma once

#include "ZudDecoder.h"
#include "ZudMusicPlaylist.h"
#include "ZudThread.h"

#include <cstdint>

namespace zud {

class MusicPlayer;

constexpr std::uint16_t kMusicFormatPcm = 1;
constexpr std::uint16_t kMusicFormatImaAdpcm = 17;
// Sample counts and cue positions are kept below this, so sums of positions stay in 32 bits.
constexpr std::int32_t kMusicMaxSamples = 0x3FFFFFFF;

struct MusicFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    // Always 16 once read.
    std::uint16_t bitsPerSample = 0;
};

struct MusicSegment {
    // Relative to the data start.
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::int32_t sampleCount = 0;
    // The segment's bytes lie inside the stream.
    std::uint8_t usable = 0;
};

enum EMusicSyncType : std::int32_t {
    EMST_IMMEDIATE = 0,
    EMST_NEXT_CUE = 4,
    EMST_NEXT_USER_CUE = 5,
    EMST_EXIT_CUE = 6,
};

struct MusicRule {
    // 1: synchronised playlists.
    std::int32_t kind = 0;
    // 0 to 6.
    std::int32_t syncType = 0;
    // 1: the new segment starts at its first sample, else at its entry cue.
    std::int32_t startMode = 0;
    // 1: the outgoing segment plays to its last cue, else to its exit cue.
    std::int32_t endMode = 0;
    // Seconds.
    float fadeIn = 0.0f;
    float fadeInEnd = 0.0f;
    float fadeOut = 0.0f;
    float syncOffset = 0.0f;
};

struct MusicTransition {
    // -1: no transition.
    std::int32_t rule = -1;
    std::uint8_t resetPlaylist = 0;
};

using MusicCueList = Vector<std::int32_t>;

class DecoderMusic : public Decoder {
public:
    DecoderMusic();
    ~DecoderMusic() override;

    // Parses the file from the first stream a cursor is made with; a failed parse gives a
    // cursor with a zero format and is tried again with the next cursor.
    DecoderCursor* CreateCursor(InputStream* stream) override;
    std::int32_t GetType() override { return EDT_MUSIC; }

    bool NeedsParse() const { return m_needsParse; }
    // The index of a named state, or -1.
    std::int32_t FindState(const char* name) const;
    std::int32_t GetStateCount() const { return static_cast<std::int32_t>(m_statePlaylists.size()); }
    // The transition from one state to another, or null when the table has none.
    const MusicTransition* GetTransition(std::int32_t from, std::int32_t to) const;

    // Parsed tables, read-only once parsed; every cursor shares them.
    char m_magic[4] = {};
    std::uint32_t m_headerSize = 0;
    std::uint8_t m_header[16] = {};
    std::uint32_t m_dataStart = 0;
    char m_formatId[4] = {};
    std::uint32_t m_formatSize = 0;
    MusicFormat m_format;
    Vector<MusicSegment> m_segments;
    // Per state, its playlist index.
    Vector<std::int32_t> m_statePlaylists;
    Vector<MusicRule> m_rules;
    // Per segment: start, entry, exit, user cues, end.
    Vector<MusicCueList> m_cues;
    // Row s: the transitions from state s, indexed by target state.
    Vector<Vector<MusicTransition>> m_transitions;
    Map<String, std::int32_t> m_stateNames;
    MusicPlaylistSet m_playlists;

private:
    bool Parse(InputStream* stream);
    bool ParseChunks(const std::uint8_t* area, std::size_t size);
    bool ParseChunk(const char* id, const std::uint8_t* payload, std::uint32_t size);
    void Finish(std::int64_t streamSize);
    void Clear();

    bool m_needsParse = true;
    bool m_seenSegments = false;
    bool m_seenStates = false;
    // Parsing and the playlist copy of cursors made on different threads take turns.
    Mutex m_mutex;
};

class MusicCursor : public DecoderCursor {
public:
    MusicCursor(DecoderMusic* decoder, InputStream* stream);
    ~MusicCursor() override;

    // Applies the newest state request (older ones are superseded), starts state 0 when
    // nothing was asked yet, then renders.
    std::int32_t Decode(void* buffer, std::int32_t bytes) override;
    bool IsPlaying() override;
    int Rewind() override;
    // Music has no fixed length: nothing to seek.
    int SeekToSample(std::int32_t) override { return 0; }
    void SetLoop(bool loop) override;

    // Queues a state change for the next Decode; false for a state the file lacks.
    bool RequestState(std::int32_t state);
    bool RequestStateByName(const char* name);

    MusicPlayer* GetPlayer() const { return m_player; }
    MusicPlaylistSet& GetPlaylists() { return m_playlists; }

private:
    friend class DecoderMusic;
    // Copies the decoder's playlists and creates the player of the file's format.
    void SetUp();

    DecoderMusic* m_music;
    Mutex m_queueMutex;
    Vector<std::int32_t> m_requests;
    bool m_started = false;
    MusicPlaylistSet m_playlists;
    MusicPlayer* m_player = nullptr;
};

} // namespace zud
