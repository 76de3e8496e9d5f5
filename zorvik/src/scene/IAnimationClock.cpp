/*
 * Keeps a list of named time ranges and makes one of them the current playback range. Names are
 * looked up without regard to ASCII case, and -1 reports a missing clip.
 */
#include "scene/IAnimationClock.h"

namespace zorvik::scene {

namespace {

bool equalsIgnoreCase(const c8* a, const c8* b) {
    for (;; ++a, ++b) {
        c8 x = *a;
        c8 y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<c8>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<c8>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

} // namespace

s32 IAnimationClock::findClip(const c8* name) const {
    if (!name) return -1;
    for (std::size_t i = 0; i < Clips.size(); ++i)
        if (equalsIgnoreCase(Clips[i].Name.c_str(), name)) return static_cast<s32>(i);
    return -1;
}

// Selecting a clip also rewinds to its start and returns its length: a clip from 100 to 250 gives
// 150. An index past the list changes nothing.
s32 IAnimationClock::setClip(u32 index) {
    if (index >= Clips.size()) return -1;
    const SAnimationClip& clip = Clips[index];
    RangeStart = clip.Start;
    RangeEnd = clip.End;
    CurrentTime = clip.Start;
    Ended = false;
    return static_cast<s32>(clip.End - clip.Start);
}

// Returns the index, not the length that setClip gives.
s32 IAnimationClock::setClipByName(const c8* name) {
    const s32 index = findClip(name);
    if (index >= 0) setClip(static_cast<u32>(index));
    return index;
}

void IAnimationClock::addClip(const c8* name, u32 start, u32 end) {
    SAnimationClip clip;
    clip.Name = name ? name : "";
    clip.Start = start;
    clip.End = end;
    Clips.push_back(clip);
}

} // namespace zorvik::scene
