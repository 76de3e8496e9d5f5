// The animator's clock: a current time within a playing range, looping or clamped at the end, a
// speed, and optionally a table of named clips that select the range.
#pragma once

#include "IReferenceCounted.h"
#include "zorvikTypes.h"

#include <functional>

namespace zorvik::collada {

struct SAnimationClipRecord;

class ITimeSource : public virtual IReferenceCounted {
public:
    ~ITimeSource() override = default;
    virtual void update(u32 timeMs);
};

class ITimeline : public ITimeSource {
public:
    virtual void setTime(u32 timeMs) { CurrentTimeMs = timeMs; }
    virtual s32 setClip(s32 index) = 0;
    virtual s32 setClipByName(const c8* name) = 0;
    virtual s32 findClip(const c8* name) const = 0;
    virtual s32 getClipCount() const = 0;
    virtual s32 getClipStart(s32 i) const = 0;
    virtual s32 getClipEnd(s32 i) const = 0;
    virtual s32 getClipLength(s32 i) const = 0;
    virtual s32 getCurrentClipStart() const = 0;
    virtual s32 getCurrentClipEnd() const = 0;
    virtual s32 getCurrentClipLength() const = 0;
    virtual s32 getCurrentClipIndex() const = 0;
    virtual const c8* getClipName(s32 i) const = 0;
    virtual void setLooping(bool looping) = 0;
    virtual bool isLooping() const { return false; }
    virtual void setSpeed(f32) {}
    virtual f32 getSpeed() const { return 1.f; }
    virtual void setRange(s32 startMs, s32 endMs, bool apply) = 0;

    u32 getCurrentTime() const { return CurrentTimeMs; }

    u32 CurrentTimeMs = 0;
};

class CClipTimeline : public ITimeline {
public:
    // clips: the table (count entries, not owned; it must outlive the timeline), or null.
    // Speed 1, looping on; with clips the range is clip 0's.
    CClipTimeline(const SAnimationClipRecord* clips = nullptr, u32 clipCount = 0);

    // Advances by the time elapsed since the last update (the first update only takes the time)
    // times the speed; wraps into the range when looping, otherwise stops at the end and calls
    // the end callback once.
    void update(u32 timeMs) override;
    // Also sets the time in seconds and clears the end state.
    void setTime(u32 timeMs) override;
    // Selects clip index: its range, the time at its start; returns end - start, or -1 for an
    // index outside the table (nothing changes).
    s32 setClip(s32 index) override;
    // findClip then setClip; the index or -1.
    s32 setClipByName(const c8* name) override;
    // First clip of the name ignoring case; -1 when absent or without a table.
    s32 findClip(const c8* name) const override;
    s32 getClipCount() const override;
    // Clip accessors: 0 (empty name) for an index outside the table.
    s32 getClipStart(s32 i) const override;
    s32 getClipEnd(s32 i) const override;
    s32 getClipLength(s32 i) const override;
    s32 getCurrentClipStart() const override;
    s32 getCurrentClipEnd() const override;
    s32 getCurrentClipLength() const override;
    s32 getCurrentClipIndex() const override { return CurrentClip; }
    const c8* getClipName(s32 i) const override;
    void setLooping(bool looping) override { Looping = looping; }
    bool isLooping() const override { return Looping; }
    void setSpeed(f32 speed) override { Speed = speed; }
    f32 getSpeed() const override { return Speed; }
    // Without a clip table: the range is set; with apply the time goes to the range start.
    void setRange(s32 startMs, s32 endMs, bool apply) override;

    bool hasEnded() const { return Ended; }
    // Called once when a non-looping play reaches the end.
    void setEndCallback(std::function<void(CClipTimeline&)> callback) { m_endCallback = std::move(callback); }

    u32 StartMs = 0;
    u32 EndMs = 0;
    bool Looping = true;
    f32 StartSeconds = 0.f;
    f32 LengthSeconds = 0.f;
    f32 Speed = 1.f;
    f32 CurrentSeconds = 0.f;
    const SAnimationClipRecord* Clips = nullptr;
    u32 ClipCount = 0;
    s32 CurrentClip = 0;
    bool Ended = false;

private:
    std::function<void(CClipTimeline&)> m_endCallback;
    // Time position within the range kept as a float, so slow speeds still advance.
    f64 m_position = 0.0;
    u32 m_lastUpdate = 0;
    bool m_hasLastUpdate = false;
};

} // namespace zorvik::collada
