/*
 * Plays a time range, usually one clip of a list, by turning clock updates into a position inside
 * that range. Selecting a clip sets the range and rewinds; each update then adds the scaled
 * elapsed time and wraps, clamps or ends playback. The position is relative to the range start,
 * while the current time is absolute.
 */
#include "collada/CClipTimeline.h"

#include "collada/SSceneDocument.h"

#include <cmath>
#include <strings.h>

namespace zorvik::collada {

void ITimeSource::update(u32) {}

CClipTimeline::CClipTimeline(const SAnimationClipRecord* clips, u32 clipCount)
    : Clips(clipCount ? clips : nullptr), ClipCount(clips ? clipCount : 0) {
    if (ClipCount) setClip(0);
}

void CClipTimeline::setTime(u32 timeMs) {
    ITimeline::setTime(timeMs);
    CurrentSeconds = static_cast<f32>(timeMs) / 1000.f;
    m_position = timeMs >= StartMs ? static_cast<f64>(timeMs - StartMs) : 0.0;
    // Seeking revives a timeline that had ended.
    Ended = false;
}

void CClipTimeline::update(u32 timeMs) {
    // The first update only records the clock, so its absolute value is not taken as elapsed time.
    if (!m_hasLastUpdate) {
        m_hasLastUpdate = true;
        m_lastUpdate = timeMs;
        return;
    }
    const u32 elapsed = timeMs - m_lastUpdate;
    // Stored even when ended, so a later restart does not jump by the idle time.
    m_lastUpdate = timeMs;
    if (Ended) return;
    const f64 length = EndMs > StartMs ? static_cast<f64>(EndMs - StartMs) : 0.0;
    // The position keeps fractions of a millisecond, so slow speeds still advance.
    f64 position = m_position + static_cast<f64>(elapsed) * Speed;
    // Backward play wraps when looping: with length 1000, -250 becomes 750. An exact multiple
    // gives length itself, which the next check wraps to 0.
    if (position < 0.0) position = Looping && length > 0.0 ? std::fmod(position, length) + length : 0.0;
    bool reachedEnd = false;
    if (position >= length) {
        if (Looping && length > 0.0)
            position = std::fmod(position, length);
        else {
            position = length;
            reachedEnd = true;
        }
    }
    m_position = position;
    CurrentTimeMs = StartMs + static_cast<u32>(position);
    CurrentSeconds = static_cast<f32>(CurrentTimeMs) / 1000.f;
    if (reachedEnd) {
        // Set before the callback, so a callback that selects a clip or seeks can clear it and
        // continue playback.
        Ended = true;
        if (m_endCallback) m_endCallback(*this);
    }
}

s32 CClipTimeline::setClip(s32 index) {
    if (!Clips || index < 0 || static_cast<u32>(index) >= ClipCount) return -1;
    const SAnimationClipRecord& clip = Clips[index];
    CurrentClip = index;
    StartMs = clip.Start;
    EndMs = clip.End;
    StartSeconds = static_cast<f32>(StartMs) / 1000.f;
    LengthSeconds = static_cast<f32>(EndMs - StartMs) / 1000.f;
    // Must follow the new StartMs, from which setTime measures the position.
    setTime(StartMs);
    return static_cast<s32>(EndMs - StartMs);
}

s32 CClipTimeline::setClipByName(const c8* name) {
    const s32 index = findClip(name);
    if (index >= 0) setClip(index);
    return index;
}

// Ignores case; the first match wins and -1 means none.
s32 CClipTimeline::findClip(const c8* name) const {
    if (!Clips || !name) return -1;
    for (u32 i = 0; i < ClipCount; ++i)
        if (strcasecmp(Clips[i].Id.c_str(), name) == 0) return static_cast<s32>(i);
    return -1;
}

s32 CClipTimeline::getClipCount() const { return Clips ? static_cast<s32>(ClipCount) : 0; }

s32 CClipTimeline::getClipStart(s32 i) const {
    return i >= 0 && i < getClipCount() ? static_cast<s32>(Clips[i].Start) : 0;
}

s32 CClipTimeline::getClipEnd(s32 i) const { return i >= 0 && i < getClipCount() ? static_cast<s32>(Clips[i].End) : 0; }

s32 CClipTimeline::getClipLength(s32 i) const { return getClipEnd(i) - getClipStart(i); }
s32 CClipTimeline::getCurrentClipStart() const { return getClipStart(CurrentClip); }
s32 CClipTimeline::getCurrentClipEnd() const { return getClipEnd(CurrentClip); }
s32 CClipTimeline::getCurrentClipLength() const { return getClipLength(CurrentClip); }

const c8* CClipTimeline::getClipName(s32 i) const { return i >= 0 && i < getClipCount() ? Clips[i].Id.c_str() : ""; }

void CClipTimeline::setRange(s32 startMs, s32 endMs, bool apply) {
    // With a clip list the range belongs to the current clip, so the arguments are ignored and
    // only the rewind can apply.
    if (!Clips) {
        StartMs = static_cast<u32>(startMs);
        EndMs = static_cast<u32>(endMs);
        StartSeconds = static_cast<f32>(startMs) / 1000.f;
        LengthSeconds = static_cast<f32>(endMs - startMs) / 1000.f;
    }
    if (apply) setTime(StartMs);
}

} // namespace zorvik::collada
