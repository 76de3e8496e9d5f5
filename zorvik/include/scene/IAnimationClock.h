// Time controller of track-driven animators: a current time in milliseconds, a table of named
// clips and the play range of the selected clip.
#pragma once

#include "IReferenceCounted.h"
#include "zorvikString.h"

namespace zorvik::scene {

struct SAnimationClip {
    core::stringc Name;
    u32 Start = 0;
    u32 End = 0;
};

class IAnimationClock : public virtual IReferenceCounted {
public:
    ~IAnimationClock() override = default;

    // Index of the first clip of that name ignoring case; -1 when absent.
    virtual s32 findClip(const c8* name) const;
    // Selects the clip: play range and current time from it, end of play reset; returns
    // end - start. An index outside the table changes nothing and returns -1.
    virtual s32 setClip(u32 index);
    // findClip, then setClip when found; the index, or -1 (nothing changes then).
    virtual s32 setClipByName(const c8* name);

    void addClip(const c8* name, u32 start, u32 end);
    u32 getClipCount() const { return static_cast<u32>(Clips.size()); }
    const SAnimationClip& getClip(u32 index) const { return Clips[index]; }

    u32 getCurrentTime() const { return CurrentTime; }
    void setCurrentTime(u32 timeMs) { CurrentTime = timeMs; }
    u32 getRangeStart() const { return RangeStart; }
    u32 getRangeEnd() const { return RangeEnd; }
    bool hasEnded() const { return Ended; }
    void setEnded(bool ended) { Ended = ended; }

protected:
    core::array<SAnimationClip> Clips;
    u32 CurrentTime = 0;
    u32 RangeStart = 0;
    u32 RangeEnd = 0;
    bool Ended = false;
};

} // namespace zorvik::scene
