// Playlists of the interactive-music container: each state names a playlist, a playlist
// is a list of groups, a group hands out its elements in order or by weighted random
// choice with a no-repeat window. Groups and playlists count passes and picks.
#pragma once

#include "ZudObject.h"

#include <cstdint>
#include <memory>

namespace zud {

// A segment with its start, end and loop settings.
struct MusicElement {
    std::int32_t segment = -1;
    // 1: continue at the sample position of the voice it replaces.
    std::int32_t keepPosition = 0;
    // 1: start at the segment's first sample, else at its entry cue.
    std::int32_t startMode = 0;
    // 1: play on to the segment's last cue, else stop at its exit cue.
    std::int32_t endMode = 0;
    // -1: endless.
    std::int32_t loopCount = 1;
};

// The random draws of every random group; the C library's rand unless replaced.
using MusicRandomSource = int (*)();
// Null restores rand.
void SetMusicRandomSource(MusicRandomSource source);
int MusicRandom();

struct MusicCandidate {
    std::int32_t element = 0;
    std::int32_t weight = 0;
};

// A group's counters and lists, taken by SaveTo and given back by LoadFrom.
struct MusicGroupSnapshot {
    std::uint8_t random = 0;
    // Sequential: passes left, picks left, position, saved passes left, saved picks left, mark.
    // Random: passes left, picks left, selected, total weight (low, high), picks left in the pass,
    // saved passes left, saved picks left, saved selected, saved picks left in the pass.
    std::int32_t words[10] = {};
    Vector<MusicCandidate> candidates;
    Vector<MusicCandidate> window;
};

class MusicGroup : public ZudObject {
public:
    MusicGroup(bool random, std::int32_t passes, std::int32_t pickLimit);
    virtual ~MusicGroup() = default;
    MusicGroup(const MusicGroup&) = default;
    MusicGroup& operator=(const MusicGroup&) = delete;

    // The next element index (consumed), or -1.
    virtual std::int32_t Next() = 0;
    // The element Next would give, or -1.
    virtual std::int32_t Peek(bool force) const = 0;
    virtual void Reset(bool keepPicks) = 0;
    // Undoes the last Next.
    virtual void Restore() = 0;
    virtual void SaveTo(MusicGroupSnapshot& snapshot) const = 0;
    // A snapshot of the other kind is ignored.
    virtual void LoadFrom(const MusicGroupSnapshot& snapshot) = 0;
    // A copy for another playlist set; a random copy counts its items and selects anew.
    virtual std::unique_ptr<MusicGroup> Clone() const = 0;
    virtual std::int32_t GetItemCount() const = 0;

    bool IsRandom() const { return m_random != 0; }
    std::int32_t GetPassesLeft() const { return m_passesLeft; }
    std::int32_t GetPicksLeft() const { return m_picksLeft; }

    std::uint8_t m_ok = 1;
    std::uint8_t m_random;
    // Passes (A) and pick limit (B).
    std::int32_t m_passes;
    std::int32_t m_pickLimit;
    std::int32_t m_passesLeft;
    std::int32_t m_picksLeft;
    std::int32_t m_savedPassesLeft;
    std::int32_t m_savedPicksLeft;
};

class MusicGroupSequential : public MusicGroup {
public:
    MusicGroupSequential(std::int32_t passes, std::int32_t pickLimit) : MusicGroup(false, passes, pickLimit) {}

    std::int32_t Next() override;
    std::int32_t Peek(bool force) const override;
    void Reset(bool keepPicks) override;
    void Restore() override;
    void SaveTo(MusicGroupSnapshot& snapshot) const override;
    void LoadFrom(const MusicGroupSnapshot& snapshot) override;
    std::unique_ptr<MusicGroup> Clone() const override;
    std::int32_t GetItemCount() const override { return static_cast<std::int32_t>(m_indices.size()); }

    void Add(std::int32_t element) { m_indices.push_back(element); }

    Vector<std::int32_t> m_indices;
    // The next index to give and the index given last.
    std::int32_t m_position = 0;
    std::int32_t m_mark = 0;
};

class MusicGroupRandom : public MusicGroup {
public:
    // noRepeat: the window; -1 keeps every element out until the group is reset.
    MusicGroupRandom(std::int32_t noRepeat, std::int32_t passes, std::int32_t pickLimit);

    std::int32_t Next() override;
    std::int32_t Peek(bool force) const override;
    void Reset(bool keepPicks) override;
    void Restore() override;
    void SaveTo(MusicGroupSnapshot& snapshot) const override;
    void LoadFrom(const MusicGroupSnapshot& snapshot) override;
    std::unique_ptr<MusicGroup> Clone() const override;
    std::int32_t GetItemCount() const override { return m_itemCount; }

    // Negative weights count as 0.
    void Add(std::int32_t element, std::int32_t weight);
    // Draws the selected candidate from the current candidates.
    void Select();

    Vector<MusicCandidate> m_candidates;
    // Oldest first.
    Vector<MusicCandidate> m_window;
    std::int32_t m_itemCount = 0;
    std::int32_t m_windowSize = 0;
    std::int32_t m_noRepeat;
    std::int32_t m_selected = -1;
    std::int64_t m_totalWeight = 0;
    std::int32_t m_passPicksLeft = 0;
    std::int32_t m_savedSelected = -1;
    std::int32_t m_savedPassPicksLeft = 0;
    // The last Next gave the window's oldest entry back to the candidates.
    std::uint8_t m_returned = 0;
    // Where the last Next took its candidate from, so Restore can put it back in place.
    std::int32_t m_takenFrom = -1;
};

class MusicPlaylist : public ZudObject {
public:
    MusicPlaylist(std::int32_t mode, std::int32_t loopCount);
    MusicPlaylist(const MusicPlaylist& other);
    MusicPlaylist& operator=(const MusicPlaylist&) = delete;

    std::int32_t Next();
    std::int32_t Peek() const;
    // The element with that index while loops remain, else null.
    const MusicElement* GetElement(std::int32_t index) const;
    void Restore();
    // Restarts the groups; loops left stay as they are.
    void Reset();
    void CopyPositionFrom(const MusicPlaylist& source);

    bool IsRoundRobin() const { return m_mode != 0; }
    std::int32_t GetGroupCount() const { return static_cast<std::int32_t>(m_groups.size()); }
    MusicGroup* GetGroup(std::int32_t index) const;

    std::uint8_t m_ok = 1;
    std::int32_t m_mode;
    std::int32_t m_loopCount;
    std::int32_t m_currentGroup = 0;
    std::int32_t m_currentElement = 0;
    std::int32_t m_loopsLeft;
    // The group used last.
    std::int32_t m_mark = 0;
    std::int32_t m_savedElement = 0;
    std::int32_t m_savedLoopsLeft;
    Vector<std::unique_ptr<MusicGroup>> m_groups;
    Vector<MusicElement> m_elements;

private:
    // Counts a loop down, saving the old value; every group restarts keeping its picks.
    void EndLoop();
    std::int32_t Accept(std::int32_t element);
};

class MusicPlaylistSet : public ZudObject {
public:
    MusicPlaylistSet() = default;
    MusicPlaylistSet(const MusicPlaylistSet&) = delete;
    MusicPlaylistSet& operator=(const MusicPlaylistSet&) = delete;

    // Building from the file's entries; false when the entry names nothing and is skipped.
    void AddPlaylist(std::int32_t mode, std::int32_t loopCount);
    bool AddGroup(std::int32_t playlist, std::int32_t random, std::int32_t noRepeat, std::int32_t passes,
                  std::int32_t pickLimit);
    bool AddElement(std::int32_t playlist, std::int32_t elementIndex, std::int32_t group, const MusicElement& element,
                    std::int32_t weight);

    // Replaces this set by a copy of other (the per-cursor copy); false leaves it not ok.
    bool CopyFrom(const MusicPlaylistSet& other);
    void Clear();

    // Playing, by playlist index; a playlist index that names nothing gives none.
    std::int32_t Next(std::int32_t playlist);
    std::int32_t Peek(std::int32_t playlist) const;
    std::int32_t GetCurrentElement(std::int32_t playlist) const;
    const MusicElement* GetElement(std::int32_t playlist, std::int32_t index) const;
    void Restore(std::int32_t playlist);
    void Reset(std::int32_t playlist);
    // Also gives every playlist its full loop count back (a rewound player starts over).
    void Rewind();
    void CopyPosition(std::int32_t from, std::int32_t to);

    bool IsOk() const { return m_ok != 0; }
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_playlists.size()); }
    MusicPlaylist* GetPlaylist(std::int32_t index) const;

    std::uint8_t m_ok = 1;

private:
    Vector<std::unique_ptr<MusicPlaylist>> m_playlists;
};

} // namespace zud
