/*
 * Plays cue-based segmented music from playlists with up to three overlapping voices. A state
 * request selects a rule and a playlist, AdvanceSegment turns the next playlist element into the
 * main voice in slot 0, and a displaced voice may fade out through slot 1 and then slot 2.
 * RenderMusic cuts each call at scheduled switches and pass ends, RenderPart copies or mixes the
 * voices, and the PCM or ADPCM ReadFrames fetches samples from the one stream they share. When the
 * main voice ends its last pass, OnPassEnd calls AdvanceSegment again. Ended voices keep their
 * records until Retire clears them at the end of the call. Nothing here takes a lock, so calls on
 * one player must not overlap.
 */
#include "ZudMusicPlayer.h"

#include "ZudImaAdpcm.h"
#include "ZudInputStream.h"
#include "ZudMixer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace zud {

namespace {

// Samples read per step of a mixed voice.
constexpr std::int32_t kScratchSamples = 4096;
// Scheduled switches that may fire within one call without any frame in between; a file
// whose switches keep landing behind the main voice cannot spin the renderer.
constexpr std::int32_t kMaxSwitchesPerCall = 8;

// The 32-bit accumulator of a mix. One per thread, so music cursors on different threads
// never share it.
struct Accumulator {
    // The block only grows and carries no meaning between parts; RenderPart clears what it uses.
    std::int32_t* data = nullptr;
    std::size_t capacity = 0;
    ~Accumulator() { MixerFree(data); }

    // A failed growth returns null but leaves the old block and capacity in place, so a later,
    // smaller request can still succeed.
    std::int32_t* Get(std::size_t samples) {
        if (samples > capacity) {
            void* grown = MixerRealloc(data, samples * sizeof(std::int32_t));
            if (!grown) return nullptr;
            data = static_cast<std::int32_t*>(grown);
            capacity = samples;
        }
        return data;
    }
};

thread_local Accumulator t_accumulator;

// Frame sums are done in 64 bits and saturated here, so that a huge delay does not wrap when it is
// narrowed.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -kMusicMaxSamples, kMusicMaxSamples));
}

// Copying through memcpy avoids an alignment assumption about the byte pointer; the sample is
// taken in native byte order.
inline std::int16_t Load16(const std::uint8_t* p) {
    std::int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

MusicPlayer::MusicPlayer(const DecoderMusic& decoder, InputStream* stream, MusicPlaylistSet& playlists)
    : m_decoder(decoder), m_stream(stream), m_formatTag(decoder.m_format.formatTag), m_channels(decoder.m_format.channels),
      m_sampleRate(static_cast<std::int32_t>(decoder.m_format.sampleRate)), m_blockAlign(decoder.m_format.blockAlign),
      m_dataStart(decoder.m_dataStart), m_playlists(playlists) {
    // The scratch holds whole frames: 4096 samples are 2048 stereo frames. The lower bounds of 1
    // avoid a division by zero and an empty buffer.
    m_scratchFrames = std::max(1, kScratchSamples / std::max(1, m_channels));
    m_scratch.assign(static_cast<std::size_t>(m_scratchFrames) * static_cast<std::size_t>(std::max(1, m_channels)), 0);
    // A voice's role is its slot number plus one. Retire relies on this, and moves and swaps must
    // restore it.
    for (std::int32_t i = 0; i < 3; ++i) m_voices[i].role = i + 1;
}

// Tables.

const MusicSegment* MusicPlayer::Segment(std::int32_t index) const {
    // Out of range gives null, so the cue functions use this check before they index m_cues with
    // the same number.
    if (index < 0 || index >= static_cast<std::int32_t>(m_decoder.m_segments.size())) return nullptr;
    return &m_decoder.m_segments[static_cast<std::size_t>(index)];
}

// The index is clamped, so asking for cue 2 of a two-cue list gives its last cue, and an empty
// list gives 0. As used here, cue 0 is where a lead-in starts, cue 1 the entry, cue 2 the exit,
// cues from 3 on are user cues, and the last one ends the tail.
std::int32_t MusicPlayer::Cue(std::int32_t segment, std::int32_t index) const {
    if (!Segment(segment)) return 0;
    const MusicCueList& cues = m_decoder.m_cues[static_cast<std::size_t>(segment)];
    if (cues.empty()) return 0;
    if (index < 0) index = 0;
    if (index >= static_cast<std::int32_t>(cues.size())) index = static_cast<std::int32_t>(cues.size()) - 1;
    return cues[static_cast<std::size_t>(index)];
}

// An unknown segment gives -1, while a segment without cues gives 0 through Cue.
std::int32_t MusicPlayer::LastCue(std::int32_t segment) const {
    if (!Segment(segment)) return -1;
    return Cue(segment, static_cast<std::int32_t>(m_decoder.m_cues[static_cast<std::size_t>(segment)].size()) - 1);
}

// Finds the smallest cue strictly beyond the position without relying on the list being sorted.
// With cues 0, 100, 900, 400, 1200, position 300 and from 3, the result is 400. If nothing lies
// beyond, the last cue stands in.
std::int32_t MusicPlayer::CueAfter(std::int32_t segment, std::int32_t position, std::int32_t from) const {
    const std::int32_t last = LastCue(segment);
    if (!Segment(segment)) return last;
    const MusicCueList& cues = m_decoder.m_cues[static_cast<std::size_t>(segment)];
    std::int32_t best = -1;
    for (std::size_t i = static_cast<std::size_t>(from); i < cues.size(); ++i)
        if (cues[i] > position && (best < 0 || cues[i] < best)) best = cues[i];
    return best < 0 ? last : best;
}

std::int32_t MusicPlayer::Frames(float seconds) const {
    const double frames = static_cast<double>(seconds) * m_sampleRate;
    // Only NaN differs from itself. It is caught here because converting it to an integer is
    // undefined, which is also why the clamp below comes before the cast.
    if (!(frames == frames)) return 0;
    return Clamp32(static_cast<std::int64_t>(std::clamp(std::trunc(frames), -double{kMusicMaxSamples}, double{kMusicMaxSamples})));
}

// A negative index means the playlist has no element to give. Code that keeps the element copies
// it.
const MusicElement* MusicPlayer::Element(std::int32_t playlist, std::int32_t index) const {
    return index < 0 ? nullptr : m_playlists.GetElement(playlist, index);
}

const MusicRule* MusicPlayer::Rule(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(m_decoder.m_rules.size())) return nullptr;
    return &m_decoder.m_rules[static_cast<std::size_t>(index)];
}

// Voices share one stream, so each read states its own position. The Tell test saves a seek when
// reading simply continues.
bool MusicPlayer::SeekTo(std::int64_t position) {
    if (!m_stream || position < 0 || position > INT32_MAX) return false;
    if (m_stream->Tell() == position) return true;
    return m_stream->Seek(static_cast<std::int32_t>(position), 0) == 0;
}

// State changes.

void MusicPlayer::SetState(std::int32_t state) {
    if (state < 0 || state >= m_decoder.GetStateCount()) return;
    std::int32_t rule = m_currentRule;
    std::uint8_t reset = m_resetPlaylist;
    // Only a change from an existing state needs a transition. The first request after a reset
    // skips the lookup and goes on without one.
    if (m_currentState >= 0) {
        const MusicTransition* transition = m_decoder.GetTransition(m_currentState, state);
        rule = transition ? transition->rule : -1;
        reset = transition ? transition->resetPlaylist : 0;
        // No transition defined: the request changes nothing.
        if (!Rule(rule)) return;
    }
    m_requestedState = state;
    m_currentRule = Rule(rule) ? rule : -1;
    m_resetPlaylist = reset;
    m_newPlaylist = m_decoder.m_statePlaylists[static_cast<std::size_t>(state)];
    const MusicRule* r = Rule(m_currentRule);
    // Without a rule there is nothing to synchronise with, so the new playlist starts at once.
    if (!r) {
        AdvanceSegment();
        return;
    }
    MusicVoice& main = m_voices[0];
    // A synchronised rule only books the switch here. RenderMusic performs it on the exact frame
    // by calling AdvanceSegment, which applies the rule.
    if (r->syncType != EMST_IMMEDIATE && main.IsLive()) {
        const MusicElement* next = Element(m_newPlaylist, m_playlists.Peek(m_newPlaylist));
        if (next) {
            // A lead-in starts early so that the new entry cue meets the old exit cue: with the
            // exit at 48000 and the entry at 2000, the switch is booked at 46000. A position
            // already passed fires in the next render call.
            const std::int32_t early = next->startMode == 1 ? Cue(next->segment, 1) : 0;
            m_switchPosition = std::max(0, Cue(main.segment, 2) - early);
            return;
        }
    }
    AdvanceSegment();
}

// The one place where the main voice's element changes. It is reached from a state request, a
// booked switch or the end of the last pass, and it can move voice records between slots, so
// callers must not assume that slot 0 still holds the same segment.
void MusicPlayer::AdvanceSegment() {
    std::int32_t ruleIndex = -1;
    MusicElement chosen;
    bool have;
    // Staying in a state, or entering the first one, just takes the next element; a real change of
    // state lets the rule choose.
    if (m_requestedState == m_currentState || m_currentState < 0) {
        const MusicElement* element = Element(m_newPlaylist, m_playlists.Next(m_newPlaylist));
        have = element != nullptr;
        if (have) chosen = *element;
    } else {
        ruleIndex = m_currentRule;
        have = Rule(ruleIndex) && ApplyRule(ruleIndex, chosen);
    }
    m_nextElement = have ? chosen : MusicElement();
    const MusicRule* rule = Rule(ruleIndex);
    MusicVoice& main = m_voices[0];
    // The old booking ends here; ScheduleNextSwitch may set a new one for the voice started below.
    m_switchPosition = -1;
    if (have) {
        bool newVoice = false;
        if (m_activeVoices == 0) {
            m_activeVoices = 1;
        } else {
            // With a rule, only an immediate change without fade-out reuses the main record in
            // place. Without one, the old voice needs a slot of its own only if its tail or the
            // new lead-in overlaps.
            newVoice = rule ? (rule->syncType != EMST_IMMEDIATE || rule->fadeOut > 0.0f)
                            : (m_currentElement.endMode == 1 || chosen.startMode == 1);
            if (newVoice && m_activeVoices < 3) ++m_activeVoices;
        }
        // Read before StartFadeOut, which moves the main record away and clears it.
        const std::int32_t keptPosition = main.position;
        if (newVoice) {
            // The outgoing voice must leave slot 1 first, because StartFadeOut releases whatever
            // it finds there.
            if (m_activeVoices == 3) StartOldFade(rule);
            StartFadeOut(rule);
        }
        StartMainVoice(rule, keptPosition);
        ScheduleNextSwitch();
    } else if (main.IsLive()) {
        // No more elements: the last segment plays to its end and the music ends with it.
        main.state = EMVS_PLAY_TO_END;
        // The finite count stops the voice at its next pass end, and being out of EMVS_LOOPING
        // keeps OnPassEnd from asking for another element.
        main.loopCount = 1;
        main.loopsLeft = 1;
    } else if (m_activeVoices == 0) {
        // Nothing played and nothing will.
        m_playing = false;
    }
    // StartMainVoice has used the lateness; left in place, it would shift the next on-time start
    // as well.
    m_switchOffset = 0;
    // Each previous value is saved before its current one is overwritten. ApplyRule needs the
    // previous playlist when a change is turned back.
    m_previousState = m_currentState;
    m_currentState = m_requestedState;
    m_previousPlaylist = m_currentPlaylist;
    m_currentPlaylist = m_newPlaylist;
    m_previousElement = m_currentElement;
    m_currentElement = m_nextElement;
    m_previousRule = m_currentRule;
}

// Books a switch only when the coming element has a lead-in or the current voice has a tail.
// Otherwise OnPassEnd makes the change when the last pass ends.
void MusicPlayer::ScheduleNextSwitch() {
    const MusicVoice& main = m_voices[0];
    if (!main.IsLive() || main.loopCount < 0 || main.loopsLeft > 1) return;
    const MusicElement* next = Element(m_newPlaylist, m_playlists.Peek(m_newPlaylist));
    if (!next) return;
    const std::int32_t exit = Cue(main.segment, 2);
    // Leading in from cue 1 at 3000 towards an exit at 10000 books frame 7000; a lead-in longer
    // than the segment is held at 0.
    if (next->startMode == 1)
        m_switchPosition = std::max(0, exit - Cue(next->segment, 1));
    else if (main.endMode == 1)
        m_switchPosition = exit;
}

bool MusicPlayer::ApplyRule(std::int32_t ruleIndex, MusicElement& element) {
    const MusicRule& rule = m_decoder.m_rules[static_cast<std::size_t>(ruleIndex)];
    MusicVoice& main = m_voices[0];
    // The outgoing voice is taken up again when a position-keeping change is reversed while the
    // main voice is still the quieter one, or when the main voice has not yet reached its entry
    // cue.
    MusicVoice& outgoing = m_voices[1];
    const bool mayResume =
        m_activeVoices >= 2 &&
        ((m_currentElement.keepPosition == 1 && m_requestedState != m_currentState && main.fadeGain < outgoing.fadeGain) ||
         (m_currentElement.startMode == 1 && main.segment >= 0 && main.position < Cue(main.segment, 1)));
    const MusicElement* chosen;
    // Kind 1 carries the place in the playlist over to the new one and picks the element there
    // instead of stepping on.
    if (rule.kind == 1) {
        if (!mayResume) {
            m_playlists.CopyPosition(m_currentPlaylist, m_newPlaylist);
        } else {
            if (m_currentPlaylist == m_previousPlaylist) m_playlists.Restore(m_previousPlaylist);
            m_playlists.CopyPosition(m_previousPlaylist, m_newPlaylist);
            // After the swap, AdvanceSegment takes the kept position from the voice that was
            // outgoing, and that voice becomes the one to fade. Swapping also exchanged the roles,
            // hence the two assignments.
            std::swap(main, outgoing);
            main.role = EMVR_MAIN;
            outgoing.role = EMVR_OUTGOING;
        }
        chosen = Element(m_newPlaylist, m_playlists.GetCurrentElement(m_newPlaylist));
        // Without a fade-out nothing may overlap. Dropping lowers the active count before
        // AdvanceSegment uses it to decide on a new slot.
        if (static_cast<double>(rule.fadeOut) * m_sampleRate <= 0.0) {
            Drop(m_voices[1]);
            Drop(m_voices[2]);
        }
    } else {
        // The reset applies once; clearing the flag lets later elements step through the playlist
        // normally.
        if (m_resetPlaylist) {
            m_playlists.Reset(m_newPlaylist);
            m_resetPlaylist = 0;
        }
        chosen = Element(m_newPlaylist, m_playlists.Next(m_newPlaylist));
    }
    if (!chosen) return false;
    element = *chosen;
    // The rule overrides these fields in the copy only, so the playlist's own element stays as it
    // was. StartMainVoice later reads keepPosition 1 as a request to keep the position.
    element.keepPosition = rule.kind;
    element.startMode = rule.startMode;
    return true;
}

// Voices.

void MusicPlayer::ReleaseVoice(MusicVoice& voice) {
    // Buffers go first, because clearing the record loses the slot number needed to free them.
    FreeVoiceBuffers(voice);
    const std::int32_t role = voice.role;
    voice = MusicVoice();
    voice.role = role;
}

void MusicPlayer::MoveVoice(MusicVoice& from, MusicVoice& to, std::int32_t role) {
    ReleaseVoice(to);
    to = from;
    to.role = role;
    // The block buffer went with the record.
    const std::int32_t fromRole = from.role;
    // Cleared by plain assignment, not ReleaseVoice, which would mark the block buffer now owned
    // by the target as free.
    from = MusicVoice();
    from.role = fromRole;
}

void MusicPlayer::Drop(MusicVoice& voice) {
    // Voices that are empty, idle or already dropped are skipped, so dropping one twice does not
    // lower the count twice.
    if (voice.segment < 0 || voice.state == EMVS_IDLE || voice.state == EMVS_DROPPED) return;
    voice.state = EMVS_DROPPED;
    if (m_activeVoices > 0) --m_activeVoices;
}

// Moves the main voice to slot 1 and plans its fade: a delay until the sync point, then a linear
// ramp. Without a rule, or when no frames are left to fade, it plays to its end at its present
// gain.
void MusicPlayer::StartFadeOut(const MusicRule* rule) {
    MoveVoice(m_voices[0], m_voices[1], EMVR_OUTGOING);
    MusicVoice& v = m_voices[1];
    const bool lastLoop = v.loopCount >= 0 && v.loopsLeft <= 1;
    // A voice caught while fading in fades out from the level it has reached, which avoids a jump.
    const std::int32_t startGain = v.fadeGain;
    v.fadeFramesLeft = 0;
    v.fadeLength = 0;
    v.fadeStep = 0;
    v.startDelay = 0;
    bool keepsLooping = false;
    if (rule) {
        v.endMode = rule->endMode;
        std::int64_t length = Frames(rule->fadeOut);
        if (length >= 1) {
            const std::int32_t type = rule->syncType;
            std::int64_t sync;
            std::int64_t delay;
            // Immediate and out-of-range types count the offset from the current position; the cue
            // types below count it from their cue.
            if (type == EMST_IMMEDIATE || type < 0 || type > EMST_EXIT_CUE) {
                sync = v.position;
                delay = Frames(rule->syncOffset);
            } else {
                if (type == EMST_NEXT_CUE)
                    sync = CueAfter(v.segment, v.position, 0);
                else if (type == EMST_NEXT_USER_CUE)
                    sync = CueAfter(v.segment, v.position, 3);
                else if (type == EMST_EXIT_CUE)
                    sync = Cue(v.segment, 2);
                else
                    sync = 4 * type;
                delay = sync + Frames(rule->syncOffset) - v.position;
            }
            // A fade that should have begun earlier loses the missed part: length 1000 with delay
            // -300 starts now and lasts 700 frames.
            if (delay < 0) {
                length = std::max<std::int64_t>(0, length + delay);
                delay = 0;
            }
            // A voice with passes left can wrap during an immediate fade, so that fade is not cut
            // at the end cue.
            keepsLooping = type == EMST_IMMEDIATE && !lastLoop;
            if (!keepsLooping) {
                const std::int32_t endCue = v.endMode == 1 ? LastCue(v.segment) : Cue(v.segment, 2);
                // End positions are inclusive, hence the extra frame: syncing at 49000 with the
                // end at 50000 leaves 1001 frames at most.
                length = std::min<std::int64_t>(length, std::max<std::int64_t>(0, endCue - sync + 1));
            }
            if (length >= 1) {
                v.fadeGain = startGain;
                v.fadeLength = static_cast<std::int32_t>(length);
                v.fadeFramesLeft = v.fadeLength;
                // The division truncates, so the ramp can end slightly above zero; MixVoice ends
                // it by counting frames, not by its gain.
                v.fadeStep = -startGain / v.fadeLength;
                v.startDelay = Clamp32(delay);
            } else {
                // A fade cut to nothing cannot end a voice that loops on.
                keepsLooping = false;
            }
        }
    }
    if (!keepsLooping) {
        v.state = EMVS_PLAY_TO_END;
        v.loopCount = 1;
        v.loopsLeft = 1;
    }
}

// Moves the outgoing voice to the last slot, releasing any voice still there, and gives it one
// short final fade. MixVoice may shorten it further to fit the call.
void MusicPlayer::StartOldFade(const MusicRule* rule) {
    MoveVoice(m_voices[1], m_voices[2], EMVR_OLD);
    MusicVoice& v = m_voices[2];
    // Clearing the flag lets a voice that arrives in mid-call play before RenderMusic cuts it off.
    m_oldPlayed = false;
    v.state = EMVS_PLAY_TO_END;
    v.loopCount = 1;
    v.loopsLeft = 1;
    std::int64_t length;
    if (rule) {
        length = Frames(rule->fadeOut);
    } else if (v.fadeFramesLeft > 0 && v.startDelay == 0) {
        length = v.fadeFramesLeft;
    } else {
        length = 256;
        v.fadeGain = kMusicGainOne;
    }
    v.startDelay = 0;
    const std::int32_t endCue = v.endMode == 1 ? LastCue(v.segment) : Cue(v.segment, 2);
    // At least one frame remains even past the end cue, which keeps the step's division valid.
    // With the end at 1000 and position 900, 256 frames become 101.
    length = std::clamp<std::int64_t>(std::min<std::int64_t>(length, std::int64_t{endCue} - v.position + 1), 1, kMusicMaxSamples);
    v.fadeLength = static_cast<std::int32_t>(length);
    v.fadeFramesLeft = v.fadeLength;
    v.fadeStep = -v.fadeGain / v.fadeLength;
}

// Sets the fields one by one instead of clearing the record, so a main voice replaced in place
// keeps its block buffer.
void MusicPlayer::StartMainVoice(const MusicRule* rule, std::int32_t keptPosition) {
    MusicVoice& v = m_voices[0];
    const MusicElement& e = m_nextElement;
    v.role = EMVR_MAIN;
    v.segment = e.segment;
    v.startDelay = 0;
    v.fadeGain = kMusicGainOne;
    v.fadeStep = 0;
    v.fadeFramesLeft = 0;
    v.fadeLength = 0;
    v.loopCount = e.loopCount;
    v.loopsLeft = e.loopCount;
    v.endMode = e.endMode;
    v.state = EMVS_LOOPING;
    const bool keep = e.keepPosition == 1;
    if (!Segment(e.segment) || !TakeVoiceBuffers(v)) {
        // A segment the file lacks, or no block buffer free: the voice plays nothing.
        Finish(v);
        return;
    }
    // Start mode 1 begins at cue 0 and makes the lead-in audible; otherwise playback begins at the
    // entry cue.
    const std::int32_t start = e.startMode == 1 ? Cue(e.segment, 0) : Cue(e.segment, 1);
    std::int64_t position = keep ? std::max(0, keptPosition) : start;
    // A switch that came late: the new segment starts as far in as the old one went past the switch.
    if (m_switchOffset < 0 && !keep) position = std::min<std::int64_t>(std::int64_t{start} - m_switchOffset, kMusicMaxSamples);
    v.position = static_cast<std::int32_t>(position);
    v.loopStart = v.position;
    // This is the last frame of a pass, inclusive, so a pass ends once the position exceeds it.
    v.endPosition = Cue(e.segment, 2);
    v.byteOffset = 0;
    if (!rule) return;
    std::int64_t length = Frames(rule->fadeIn);
    if (length <= 0) return;
    // For an exit-cue rule the delay makes the fade finish at fadeInEnd relative to the entry cue.
    // With the entry at 2000, fadeInEnd 0 and a 1500-frame fade, the voice waits 500 frames and
    // reaches full gain 2000 frames after the switch.
    std::int64_t delay = 0;
    if (rule->syncType == EMST_EXIT_CUE && !keep)
        delay = std::int64_t{m_switchOffset} + Frames(rule->fadeInEnd) + (e.startMode == 1 ? Cue(e.segment, 1) : 0) - length;
    else if (rule->syncType == EMST_IMMEDIATE)
        delay = Frames(rule->fadeInEnd - rule->fadeIn);
    if (delay < 0) {
        length = std::max<std::int64_t>(0, length + delay);
        delay = 0;
    }
    // On a final pass the fade-in must fit before the end; a voice that loops again has no such
    // limit.
    if (v.loopCount >= 0 && v.loopsLeft <= 1) {
        const std::int32_t endCue = rule->endMode == 1 ? LastCue(e.segment) : Cue(e.segment, 2);
        const std::int64_t from = keep ? v.position : (e.startMode == 1 ? 0 : Cue(e.segment, 1));
        length = std::min<std::int64_t>(length, std::max<std::int64_t>(0, endCue - from + 1));
    }
    if (length <= 0) return;
    // Zero gain together with a step that is not negative makes MixVoice hold the voice silent,
    // without advancing its position, until the delay is over.
    v.fadeGain = 0;
    v.fadeLength = static_cast<std::int32_t>(length);
    v.fadeFramesLeft = v.fadeLength;
    v.fadeStep = kMusicGainOne / v.fadeLength;
    v.startDelay = Clamp32(delay);
}

// Holds until StartMainVoice loads the next element's count. Turning it off leaves loopsLeft
// alone, so a voice that started with count -1 stops looping at its next pass end.
void MusicPlayer::SetLoop(bool loop) { m_voices[0].loopCount = loop ? -1 : 0; }

// Rendering.

std::int32_t MusicPlayer::RenderMusic(void* buffer, std::int32_t bytes) {
    // The result runs up to the last part that produced frames. A trailing partial frame is
    // ignored, and output beyond the returned length is not necessarily cleared.
    const std::int32_t frameBytes = GetFrameBytes();
    if (!buffer || bytes <= 0 || frameBytes <= 0) return 0;
    const std::int32_t frames = bytes / frameBytes;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int32_t done = 0;
    std::int32_t produced = 0;
    std::int32_t switches = 0;
    // The call is cut at scheduled switches and at the main voice's pass ends, so that every
    // change lands on its exact frame whatever the buffer size.
    while (done < frames && m_activeVoices > 0) {
        MusicVoice& main = m_voices[0];
        std::int64_t part = frames - done;
        if (m_switchPosition >= 0) {
            if (!main.IsLive()) {
                m_switchPosition = -1;
            } else {
                // The main voice's position stands still during its start delay, so the delay is
                // added to the distance.
                const std::int64_t until = std::int64_t{main.startDelay} + m_switchPosition - main.position;
                if (until <= 0) {
                    // The counter covers the whole call: a ninth due switch is discarded and the
                    // current segment plays on.
                    if (++switches > kMaxSwitchesPerCall) {
                        m_switchPosition = -1;
                    } else {
                        // Zero or negative: reaching 48030 with the switch at 48000 gives -30.
                        m_switchOffset = m_switchPosition - main.position;
                        m_switchPosition = -1;
                        AdvanceSegment();
                        // The main voice and the booked position may both have changed, so the
                        // next length is worked out afresh.
                        continue;
                    }
                } else {
                    part = std::min(part, until);
                }
            }
        }
        if (main.IsLive() && main.loopCount >= 0) {
            // The end frame still plays: position 0 with end 999 leaves 1000 frames. Endless
            // voices need no cut because they wrap inside the part.
            const std::int64_t untilEnd = std::int64_t{main.startDelay} + main.endPosition - main.position + 1;
            if (untilEnd >= 1) part = std::min(part, untilEnd);
        }
        const auto n = static_cast<std::int32_t>(part);
        // The last argument is the rest of the call, not of this part, so the old voice's fade can
        // span all the remaining parts.
        const std::int32_t got = RenderPart(out + static_cast<std::size_t>(done) * frameBytes, n, frames - done);
        if (got < 0) {
            produced = 0;
            break;
        }
        // A silent part counts once a later one produces something: 100 empty frames followed by
        // 200 played give 300.
        if (got > 0) produced = done + got;
        done += n;
    }
    MusicVoice& old = m_voices[2];
    // The old voice lives no longer than the call in which it was played, which frees its slot for
    // the next change.
    if (m_oldPlayed && old.state >= EMVS_LOOPING) Finish(old);
    m_oldPlayed = false;
    Retire();
    return produced * frameBytes;
}

std::int32_t MusicPlayer::RenderPart(std::uint8_t* out, std::int32_t frames, std::int32_t callLeft) {
    MusicVoice& main = m_voices[0];
    const std::int32_t frameBytes = GetFrameBytes();
    // A lone voice without fade or delay is written directly to the output, with no accumulator
    // and no gain.
    if (m_activeVoices == 1 && main.IsLive() && main.fadeFramesLeft == 0 && main.startDelay == 0) {
        const std::int32_t got = ReadStraight(main, out, frames);
        if (got < frames)
            std::memset(out + static_cast<std::size_t>(got) * frameBytes, 0, static_cast<std::size_t>(frames - got) * frameBytes);
        return got;
    }
    const std::size_t samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(m_channels);
    std::int32_t* acc = t_accumulator.Get(samples);
    if (!acc) {
        // With no memory to mix in, playback stops altogether, and the -1 makes RenderMusic report
        // an empty call.
        for (MusicVoice& v : m_voices)
            if (v.state >= EMVS_LOOPING) Finish(v);
        return -1;
    }
    std::memset(acc, 0, samples * sizeof(std::int32_t));
    std::int32_t produced = 0;
    MusicVoice& old = m_voices[2];
    MusicVoice& outgoing = m_voices[1];
    if (old.segment >= 0 && old.state >= EMVS_LOOPING) {
        m_oldPlayed = true;
        produced = std::max(produced, MixVoice(old, acc, frames, callLeft));
    }
    if (outgoing.segment >= 0 && outgoing.state > EMVS_IDLE)
        produced = std::max(produced, MixVoice(outgoing, acc, frames, callLeft));
    // The main voice goes last because its pass end can move its record to slot 1. Mixed earlier,
    // it would be added a second time over the same frames.
    if (main.segment >= 0 && main.state >= EMVS_LOOPING) produced = std::max(produced, MixVoice(main, acc, frames, callLeft));
    // Clipping waits for the full sum, so peaks that cancel survive: 30000 + 10000 - 20000 gives
    // 20000.
    for (std::size_t i = 0; i < samples; ++i) {
        const auto s = static_cast<std::int16_t>(std::clamp(acc[i], -32768, 32767));
        std::memcpy(out + 2 * i, &s, sizeof s);
    }
    return produced;
}

std::int32_t MusicPlayer::ReadStraight(MusicVoice& voice, std::uint8_t* out, std::int32_t frames) {
    const std::int32_t frameBytes = GetFrameBytes();
    std::int32_t done = 0;
    while (done < frames && voice.state >= EMVS_LOOPING) {
        if (voice.position > voice.endPosition) {
            if (OnPassEnd(voice) == PassEnd::Stop) break;
            continue;
        }
        const std::int32_t got = ReadFrames(voice, out + static_cast<std::size_t>(done) * frameBytes, frames - done);
        if (got <= 0) {
            // A read without data ends the voice; retrying would loop here forever.
            Finish(voice);
            break;
        }
        done += got;
        // Handled at once so the next segment follows on the next frame. Stop must leave
        // immediately, as AdvanceSegment may have put a different segment into this same record.
        if (voice.position > voice.endPosition && OnPassEnd(voice) == PassEnd::Stop) break;
    }
    return done;
}

// Adds one voice to the accumulator in chunks that share one gain rule: delay, fade or constant
// level. The result also counts frames spent waiting in silence.
std::int32_t MusicPlayer::MixVoice(MusicVoice& voice, std::int32_t* accumulator, std::int32_t frames, std::int32_t callLeft) {
    const std::int32_t channels = m_channels;
    const std::int32_t frameBytes = GetFrameBytes();
    // The old voice is silent by the end of the call.
    if (voice.role == EMVR_OLD && callLeft > 0 && voice.startDelay == 0 &&
        (voice.fadeFramesLeft == 0 || voice.fadeFramesLeft > callLeft)) {
        // A fade with 1024 frames left and 256 in the call is compressed to 256, starting from the
        // present gain.
        voice.fadeFramesLeft = callLeft;
        voice.fadeLength = callLeft;
        voice.fadeStep = -voice.fadeGain / callLeft;
    }
    auto* scratch = reinterpret_cast<std::uint8_t*>(m_scratch.data());
    std::int32_t done = 0;
    while (done < frames && voice.state >= EMVS_LOOPING) {
        if (voice.position > voice.endPosition) {
            if (OnPassEnd(voice) == PassEnd::Stop) break;
            continue;
        }
        const bool delayed = voice.startDelay > 0;
        if (delayed) {
            // During its delay a voice about to fade out sounds at its present gain; only one
            // about to fade in stays silent.
            const bool plays = voice.fadeStep < 0 || (voice.fadeStep == 0 && voice.role != EMVR_MAIN);
            if (!plays) {
                // A voice fading in waits in silence.
                const std::int32_t wait = std::min(voice.startDelay, frames - done);
                voice.startDelay -= wait;
                done += wait;
                continue;
            }
        }
        // A chunk stops where the delay or fade ends, so the gain rule does not change inside it.
        std::int32_t want = std::min(frames - done, m_scratchFrames);
        if (delayed) want = std::min(want, voice.startDelay);
        else if (voice.fadeFramesLeft > 0) want = std::min(want, voice.fadeFramesLeft);
        // Gains are those of the frames read: the record may change at the pass end below.
        const std::int32_t got = ReadFrames(voice, scratch, want);
        if (got <= 0) {
            Finish(voice);
            break;
        }
        std::int32_t* acc = accumulator + static_cast<std::size_t>(done) * channels;
        const std::int32_t samples = got * channels;
        if (!delayed && voice.fadeFramesLeft > 0) {
            std::int32_t gain = voice.fadeGain;
            const std::int32_t step = voice.fadeStep;
            for (std::int32_t f = 0; f < got; ++f) {
                // The gain carries 15 extra fraction bits so that small steps add up; they are
                // shifted off to keep the product within 32 bits. A gain of 536870912 gives 16384,
                // which turns a sample of 10000 into 5000.
                const std::int32_t g = gain >> 15;
                const std::uint8_t* in = scratch + static_cast<std::size_t>(f) * frameBytes;
                for (std::int32_t c = 0; c < channels; ++c) acc[f * channels + c] += (Load16(in + 2 * c) * g) >> 15;
                gain += step;
            }
            voice.fadeGain = gain;
            voice.fadeFramesLeft -= got;
            if (voice.fadeFramesLeft == 0) {
                if (step < 0) {
                    Finish(voice);
                } else {
                    // Truncated steps leave a fade-in just short of full gain. The exact value is
                    // set because the plain-sum branch below tests for equality.
                    voice.fadeGain = kMusicGainOne;
                    voice.fadeStep = 0;
                }
            }
        } else if (voice.fadeGain == kMusicGainOne) {
            for (std::int32_t i = 0; i < samples; ++i) acc[i] += Load16(scratch + 2 * i);
        } else {
            const std::int32_t g = voice.fadeGain >> 15;
            for (std::int32_t i = 0; i < samples; ++i) acc[i] += (Load16(scratch + 2 * i) * g) >> 15;
        }
        if (delayed) voice.startDelay -= got;
        done += got;
        // A voice whose fade just ended must not reach OnPassEnd, which could continue it.
        if (voice.state < EMVS_LOOPING) break;
        if (voice.position > voice.endPosition && OnPassEnd(voice) == PassEnd::Stop) break;
    }
    return done;
}

// Decides what follows the last frame of a pass: loop back, play a tail, hand over to the next
// element, or finish. Stop tells the reader to leave the voice at once.
MusicPlayer::PassEnd MusicPlayer::OnPassEnd(MusicVoice& voice) {
    if (!Segment(voice.segment)) {
        Finish(voice);
        return PassEnd::Stop;
    }
    // Later passes start at the entry cue, so a lead-in is heard only in the first one.
    voice.loopStart = Cue(voice.segment, 1);
    const bool endless = voice.loopCount < 0;
    // A count of 3 goes to 2, 1 and 0 and gives three passes. At 0 it stays, so a second call
    // after the tail still counts as ended.
    if (!endless && voice.loopsLeft > 0) --voice.loopsLeft;
    const bool lastEnded = !endless && voice.loopsLeft <= 0;
    if (lastEnded) {
        // Extended before AdvanceSegment moves the record, so the tail plays on from slot 1: an
        // exit at 48000 and a last cue at 50000 leave 2000 more frames.
        if (voice.endMode == 1) voice.endPosition = std::max(voice.endPosition, LastCue(voice.segment));
        if (voice.role == EMVR_MAIN && voice.state == EMVS_LOOPING) {
            AdvanceSegment();
            return PassEnd::Stop;
        }
    }
    if (voice.position <= voice.endPosition) return PassEnd::Continue;
    // The loop start must not lie beyond the end, or the voice would come straight back here
    // without playing a frame.
    if (voice.state == EMVS_LOOPING && !lastEnded && voice.loopStart <= voice.endPosition) {
        voice.position = voice.loopStart;
        return PassEnd::Continue;
    }
    Finish(voice);
    return PassEnd::Stop;
}

void MusicPlayer::Retire() {
    for (std::int32_t role = EMVR_OLD; role >= EMVR_MAIN; --role) {
        MusicVoice& v = m_voices[role - 1];
        if (v.state != EMVS_FINISHED && v.state != EMVS_DROPPED) continue;
        // Drop has already lowered the count for dropped voices, so only finished ones are counted
        // off.
        if (v.state == EMVS_FINISHED && m_activeVoices > 0) --m_activeVoices;
        ReleaseVoice(v);
    }
    // Recounting from the records corrects any drift in the running count.
    std::int32_t live = 0;
    for (const MusicVoice& v : m_voices)
        if (v.IsLive()) ++live;
    m_activeVoices = live;
    // The music is over once the main voice is gone and nothing else plays.
    if (m_voices[0].segment < 0 && live == 0) m_playing = false;
}

void MusicPlayer::Reset() {
    m_playlists.Rewind();
    for (MusicVoice& v : m_voices) ReleaseVoice(v);
    // The negative current state makes the next SetState start without a transition.
    m_previousState = m_currentState = m_requestedState = -1;
    m_previousPlaylist = m_currentPlaylist = m_newPlaylist = -1;
    m_resetPlaylist = 0;
    m_previousElement = m_currentElement = m_nextElement = MusicElement();
    m_previousRule = m_currentRule = -1;
    m_activeVoices = 0;
    m_switchPosition = -1;
    m_switchOffset = 0;
    m_playing = true;
    m_oldPlayed = false;
}

// PCM: frames are read straight from the stream.

std::int32_t MusicPlayerPcm::ReadFrames(MusicVoice& voice, std::uint8_t* out, std::int32_t frames) {
    // Reads at most up to the inclusive end position and the last whole frame of the segment. A
    // result of 0 covers both a failure and the end of data, and the callers finish the voice on
    // it.
    const MusicSegment* segment = Segment(voice.segment);
    if (!segment || !segment->usable || voice.position < 0) return 0;
    const std::int64_t byte = std::int64_t{voice.position} * m_blockAlign;
    const std::int64_t available = (std::int64_t{segment->size} - byte) / m_blockAlign;
    const std::int64_t n = std::min<std::int64_t>({frames, std::int64_t{voice.endPosition} - voice.position + 1, available});
    if (n <= 0 || !SeekTo(SegmentStart(*segment) + byte)) return 0;
    const std::int32_t got = m_stream->Read(out, static_cast<std::int32_t>(n * m_blockAlign)) / m_blockAlign;
    if (got <= 0) return 0;
    // Only whole frames count. A partial frame at the end of a short read is fetched again, since
    // the next read seeks by position.
    voice.position += got;
    voice.byteOffset = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{voice.position} * m_blockAlign, INT32_MAX));
    return got;
}

// IMA ADPCM: each voice decodes whole blocks into a block buffer of its own.

MusicPlayerAdpcm::MusicPlayerAdpcm(const DecoderMusic& decoder, InputStream* stream, MusicPlaylistSet& playlists)
    : MusicPlayer(decoder, stream, playlists), m_samplesPerBlock(ImaAdpcmSamplesPerBlock(m_blockAlign, m_channels)) {
    // Every buffer is sized for a full block here, so decoding during rendering needs no
    // allocation for samples.
    const std::size_t samples = static_cast<std::size_t>(std::max(1, m_samplesPerBlock)) * static_cast<std::size_t>(m_channels);
    for (BlockBuffer& b : m_blocks) b.samples.assign(samples, 0);
    m_blockBytes.assign(static_cast<std::size_t>(m_blockAlign), 0);
}

std::int32_t MusicPlayerAdpcm::GetUsedBlockBuffers() const {
    std::int32_t used = 0;
    for (const BlockBuffer& b : m_blocks)
        if (b.used) ++used;
    return used;
}

bool MusicPlayerAdpcm::TakeVoiceBuffers(MusicVoice& voice) {
    // A main voice replaced in place keeps its buffer. The cached block stays valid because
    // ReadFrames compares both segment and block number.
    if (voice.blockSlot >= 0) return true;
    for (std::int32_t i = 0; i < 3; ++i) {
        BlockBuffer& b = m_blocks[i];
        if (b.used) continue;
        b.used = true;
        // The cleared tag forces the new owner's first read to decode.
        b.segment = -1;
        b.block = -1;
        b.frames = 0;
        voice.blockSlot = i;
        return true;
    }
    return false;
}

void MusicPlayerAdpcm::FreeVoiceBuffers(MusicVoice& voice) {
    if (voice.blockSlot >= 0 && voice.blockSlot < 3) m_blocks[voice.blockSlot].used = false;
    voice.blockSlot = -1;
}

void MusicPlayerAdpcm::Reset() {
    MusicPlayer::Reset();
    for (BlockBuffer& b : m_blocks) b.used = false;
}

bool MusicPlayerAdpcm::DecodeBlock(BlockBuffer& buffer, std::int32_t segmentIndex, std::int32_t block) {
    // The tag is cleared first and set only on success, so a failed decode cannot leave
    // overwritten samples marked as a valid block.
    buffer.segment = -1;
    buffer.block = -1;
    buffer.frames = 0;
    const MusicSegment* segment = Segment(segmentIndex);
    if (!segment || !segment->usable) return false;
    const std::int64_t at = std::int64_t{block} * m_blockAlign;
    // The last block may be short: block 2 of a 2500-byte segment with 1024-byte blocks has 452
    // bytes.
    const std::int64_t bytes = std::min<std::int64_t>(m_blockAlign, std::int64_t{segment->size} - at);
    if (bytes <= 0 || !SeekTo(SegmentStart(*segment) + at)) return false;
    const std::int32_t got = m_stream->Read(m_blockBytes.data(), static_cast<std::int32_t>(bytes));
    if (got <= 0) return false;
    ImaAdpcmChannelState states[kImaAdpcmMaxChannels];
    buffer.frames = DecodeImaAdpcmBlock(m_blockBytes.data(), got, m_channels, states, buffer.samples.data(), m_samplesPerBlock);
    if (buffer.frames <= 0) return false;
    buffer.segment = segmentIndex;
    buffer.block = block;
    return true;
}

std::int32_t MusicPlayerAdpcm::ReadFrames(MusicVoice& voice, std::uint8_t* out, std::int32_t frames) {
    if (voice.blockSlot < 0 || voice.blockSlot >= 3 || voice.position < 0 || m_samplesPerBlock < 1) return 0;
    BlockBuffer& buffer = m_blocks[voice.blockSlot];
    const std::int32_t frameBytes = GetFrameBytes();
    const std::int64_t wanted = std::min<std::int64_t>(frames, std::int64_t{voice.endPosition} - voice.position + 1);
    std::int32_t done = 0;
    while (done < wanted) {
        const std::int32_t block = voice.position / m_samplesPerBlock;
        // A block is decoded only once its voice has used the previous one up (or sought elsewhere).
        if ((buffer.segment != voice.segment || buffer.block != block) && !DecodeBlock(buffer, voice.segment, block)) break;
        // With 1017 samples per block, position 2500 lies in block 2, 466 frames in.
        const std::int32_t skip = voice.position - block * m_samplesPerBlock;
        // A short block holds fewer frames than its nominal size; a position beyond them ends the
        // read, and the caller finishes the voice when it gets nothing.
        if (skip >= buffer.frames) break;
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(wanted - done, buffer.frames - skip));
        std::memcpy(out + static_cast<std::size_t>(done) * frameBytes,
                    buffer.samples.data() + static_cast<std::size_t>(skip) * m_channels,
                    static_cast<std::size_t>(n) * frameBytes);
        done += n;
        voice.position += n;
    }
    // This is the start of the block that contains the position, not an exact sample offset.
    voice.byteOffset = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{voice.position / m_samplesPerBlock} * m_blockAlign, INT32_MAX));
    return done;
}

} // namespace zud
