// The music player inside a music cursor: plays segments as the playlist of the current
// state dictates, switches states at cues with the transition rules, and overlaps up to
// three voices (main, outgoing, old) with Q30 fades mixed in integers.
#pragma once

#include "ZudDecoderMusic.h"

#include <cstdint>

namespace zud {

class InputStream;

constexpr std::int32_t kMusicGainOne = 0x40000000;

enum EMusicVoiceRole : std::int32_t {
    EMVR_MAIN = 1,
    EMVR_OUTGOING = 2,
    EMVR_OLD = 3,
};

enum EMusicVoiceState : std::int32_t {
    EMVS_DROPPED = 0,
    EMVS_FINISHED = 1,
    EMVS_IDLE = 2,
    EMVS_LOOPING = 3,
    EMVS_PLAY_TO_END = 4,
};

struct MusicVoice {
    // -1: idle.
    std::int32_t segment = -1;
    std::int32_t role = EMVR_MAIN;
    std::int32_t byteOffset = 0;
    // Samples within the segment.
    std::int32_t position = 0;
    std::int32_t loopStart = 0;
    // Inclusive.
    std::int32_t endPosition = 0;
    // -1: endless.
    std::int32_t loopCount = 1;
    std::int32_t loopsLeft = 1;
    std::int32_t endMode = 0;
    std::int32_t state = EMVS_IDLE;
    // Frames.
    std::int32_t startDelay = 0;
    std::int32_t fadeLength = 0;
    std::int32_t fadeFramesLeft = 0;
    std::int32_t fadeStep = 0;
    std::int32_t fadeGain = kMusicGainOne;
    // ADPCM block buffer, -1: none.
    std::int32_t blockSlot = -1;

    bool IsLive() const { return segment >= 0 && state >= EMVS_LOOPING; }
};

class MusicPlayer : public ZudObject {
public:
    MusicPlayer(const DecoderMusic& decoder, InputStream* stream, MusicPlaylistSet& playlists);
    virtual ~MusicPlayer() = default;
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // A state outside the file is ignored; so is a change without a transition.
    void SetState(std::int32_t state);
    // Renders one buffer; the bytes written.
    std::int32_t RenderMusic(void* buffer, std::int32_t bytes);
    // Back to idle: playlists restarted, histories cleared, voices idle, playing again.
    virtual void Reset();
    bool IsPlaying() const { return m_playing; }
    // The main voice loops endlessly (true) or counts its loops (false).
    void SetLoop(bool loop);

    const MusicVoice& GetVoice(std::int32_t role) const { return m_voices[role - 1]; }
    std::int32_t GetActiveVoiceCount() const { return m_activeVoices; }
    std::int32_t GetCurrentState() const { return m_currentState; }
    std::int32_t GetRequestedState() const { return m_requestedState; }
    std::int32_t GetCurrentRule() const { return m_currentRule; }
    std::int32_t GetSwitchPosition() const { return m_switchPosition; }
    const MusicElement& GetCurrentElement() const { return m_currentElement; }
    std::int32_t GetFrameBytes() const { return m_channels * 2; }

protected:
    // Gives a starting voice what it needs to read (ADPCM: a block buffer); false when there is none.
    virtual bool TakeVoiceBuffers(MusicVoice&) { return true; }
    virtual void FreeVoiceBuffers(MusicVoice&) {}
    // Up to frames contiguous frames from the voice's position, never past its end position;
    // advances the position. 0 when nothing can be read.
    virtual std::int32_t ReadFrames(MusicVoice& voice, std::uint8_t* out, std::int32_t frames) = 0;

    const MusicSegment* Segment(std::int32_t index) const;
    // Where the segment's bytes start in the stream.
    std::int64_t SegmentStart(const MusicSegment& segment) const { return std::int64_t{m_dataStart} + segment.offset; }
    // Seeks the stream to an absolute position unless it is there already.
    bool SeekTo(std::int64_t position);

    const DecoderMusic& m_decoder;
    InputStream* m_stream;
    std::int32_t m_formatTag;
    std::int32_t m_channels;
    std::int32_t m_sampleRate;
    std::int32_t m_blockAlign;
    std::int32_t m_bits = 16;
    std::uint32_t m_dataStart;
    MusicPlaylistSet& m_playlists;

private:
    enum class PassEnd { Continue, Stop };

    std::int32_t Cue(std::int32_t segment, std::int32_t index) const;
    std::int32_t LastCue(std::int32_t segment) const;
    // The smallest cue from index `from` on that lies after position; the last cue when none does.
    std::int32_t CueAfter(std::int32_t segment, std::int32_t position, std::int32_t from) const;
    std::int32_t Frames(float seconds) const;
    const MusicElement* Element(std::int32_t playlist, std::int32_t index) const;
    const MusicRule* Rule(std::int32_t index) const;

    void AdvanceSegment();
    bool ApplyRule(std::int32_t rule, MusicElement& element);
    void StartFadeOut(const MusicRule* rule);
    void StartOldFade(const MusicRule* rule);
    void StartMainVoice(const MusicRule* rule, std::int32_t keptPosition);
    void ScheduleNextSwitch();
    // Moves a voice record into another slot, releasing what was there.
    void MoveVoice(MusicVoice& from, MusicVoice& to, std::int32_t role);
    void ReleaseVoice(MusicVoice& voice);
    void Drop(MusicVoice& voice);

    // Renders frames of the call (callLeft frames still to go) with the voices as they are.
    std::int32_t RenderPart(std::uint8_t* out, std::int32_t frames, std::int32_t callLeft);
    std::int32_t ReadStraight(MusicVoice& voice, std::uint8_t* out, std::int32_t frames);
    std::int32_t MixVoice(MusicVoice& voice, std::int32_t* accumulator, std::int32_t frames, std::int32_t callLeft);
    // A voice's position went past its end position: loop, play on, advance or finish.
    PassEnd OnPassEnd(MusicVoice& voice);
    void Finish(MusicVoice& voice) { voice.state = EMVS_FINISHED; }
    void Retire();

    std::int32_t m_previousState = -1;
    std::int32_t m_currentState = -1;
    std::int32_t m_requestedState = -1;
    std::int32_t m_previousPlaylist = -1;
    std::int32_t m_currentPlaylist = -1;
    std::int32_t m_newPlaylist = -1;
    std::uint8_t m_resetPlaylist = 0;
    MusicElement m_previousElement;
    MusicElement m_currentElement;
    MusicElement m_nextElement;
    std::int32_t m_previousRule = -1;
    std::int32_t m_currentRule = -1;
    std::int32_t m_activeVoices = 0;
    // Indexed by role - 1.
    MusicVoice m_voices[3];
    std::int32_t m_switchPosition = -1;
    std::int32_t m_switchOffset = 0;
    bool m_playing = true;
    // The old voice has played in this call (it finishes after it).
    bool m_oldPlayed = false;
    Vector<std::int16_t> m_scratch;
    std::int32_t m_scratchFrames = 0;
};

class MusicPlayerPcm : public MusicPlayer {
public:
    using MusicPlayer::MusicPlayer;

protected:
    std::int32_t ReadFrames(MusicVoice& voice, std::uint8_t* out, std::int32_t frames) override;
};

class MusicPlayerAdpcm : public MusicPlayer {
public:
    MusicPlayerAdpcm(const DecoderMusic& decoder, InputStream* stream, MusicPlaylistSet& playlists);

    void Reset() override;
    std::int32_t GetSamplesPerBlock() const { return m_samplesPerBlock; }
    // Block buffers in use (tests).
    std::int32_t GetUsedBlockBuffers() const;

protected:
    bool TakeVoiceBuffers(MusicVoice& voice) override;
    void FreeVoiceBuffers(MusicVoice& voice) override;
    std::int32_t ReadFrames(MusicVoice& voice, std::uint8_t* out, std::int32_t frames) override;

private:
    struct BlockBuffer {
        Vector<std::int16_t> samples;
        std::int32_t segment = -1;
        std::int32_t block = -1;
        std::int32_t frames = 0;
        bool used = false;
    };
    bool DecodeBlock(BlockBuffer& buffer, std::int32_t segment, std::int32_t block);

    BlockBuffer m_blocks[3];
    Vector<std::uint8_t> m_blockBytes;
    std::int32_t m_samplesPerBlock;
};

} // namespace zud
