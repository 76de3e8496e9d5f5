/*
 * Decides which music element a playlist yields next and lets the latest step be taken back. A set
 * passes calls by index to a playlist, which asks its current group for an element, moves between
 * groups when one runs dry, and counts loops. Groups either walk their elements in order or draw
 * them by weight, holding recent draws in a window. Taking an element first saves the counters and
 * position it changes, so one Restore can undo it; there is a single level of undo. Random groups
 * draw one element ahead, so a freshly filled group relies on Reset or Clone for its first draw.
 */
#include "ZudMusicPlaylist.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>

namespace zud {

namespace {

// Atomic, so the source can be swapped while another thread is drawing. Null selects std::rand.
std::atomic<MusicRandomSource> g_randomSource{nullptr};

// Counters may start negative (never exhausted); they stop at the bottom instead of wrapping.
void countDown(std::int32_t& value) {
    if (value > INT32_MIN) --value;
}

} // namespace

void SetMusicRandomSource(MusicRandomSource source) { g_randomSource.store(source); }

int MusicRandom() {
    // Loaded once into a local: the null test and the call must use the same pointer even if the
    // source is replaced in between.
    const MusicRandomSource source = g_randomSource.load();
    return source ? source() : std::rand();
}

// The saved counters start equal to the live ones, so a Restore before the first Next leaves the
// counters as they were.
MusicGroup::MusicGroup(bool random, std::int32_t passes, std::int32_t pickLimit)
    : m_random(random ? 1 : 0), m_passes(passes), m_pickLimit(pickLimit), m_passesLeft(passes), m_picksLeft(pickLimit),
      m_savedPassesLeft(passes), m_savedPicksLeft(pickLimit) {}

// Sequential groups.

std::int32_t MusicGroupSequential::Next() {
    const auto size = static_cast<std::int32_t>(m_indices.size());
    // Zero means used up, tested with equality so that a negative counter passes. Zero passes or
    // picks given at creation therefore make a group that yields nothing.
    if (m_picksLeft == 0 || m_passesLeft == 0 || size == 0) return -1;
    if (m_position < 0 || m_position >= size) m_position = 0;
    const std::int32_t element = m_indices[static_cast<std::size_t>(m_position)];
    // Marks the place before it moves on; Restore returns here. With three indices and two passes,
    // the third take leaves mark 2, position 0 and one pass.
    m_mark = m_position;
    // Both counters are saved on every take, so that Restore undoes exactly this one.
    m_savedPassesLeft = m_passesLeft;
    if (++m_position >= size) {
        m_position = 0;
        countDown(m_passesLeft);
    }
    m_savedPicksLeft = m_picksLeft;
    countDown(m_picksLeft);
    return element;
}

// Looks without changing anything. With force the counters are ignored, for a caller that knows
// the group will be reset before its next take; the position has wrapped to 0 after a full pass,
// so that yields the first element.
std::int32_t MusicGroupSequential::Peek(bool force) const {
    const auto size = static_cast<std::int32_t>(m_indices.size());
    if (size == 0) return -1;
    if (!force && (m_picksLeft <= 0 || m_passesLeft <= 0)) return -1;
    const std::int32_t at = m_position >= 0 && m_position < size ? m_position : 0;
    return m_indices[static_cast<std::size_t>(at)];
}

// keepPicks separates the two limits: passes are refilled on each reset, while the pick limit runs
// on across the loops of a playlist and is refilled only when the playlist itself is reset.
void MusicGroupSequential::Reset(bool keepPicks) {
    m_mark = m_position;
    m_position = 0;
    m_savedPassesLeft = m_passesLeft;
    m_passesLeft = m_passes;
    if (!keepPicks) {
        m_savedPicksLeft = m_picksLeft;
        m_picksLeft = m_pickLimit;
    }
}

void MusicGroupSequential::Restore() {
    m_passesLeft = m_savedPassesLeft;
    m_picksLeft = m_savedPicksLeft;
    m_position = m_mark;
}

// The word order here is a layout shared with LoadFrom, and the two must change together. The
// lists are cleared because CopyPositionFrom reuses one snapshot for several groups, and a random
// group before this one may have filled them.
void MusicGroupSequential::SaveTo(MusicGroupSnapshot& snapshot) const {
    snapshot.random = 0;
    snapshot.words[0] = m_passesLeft;
    snapshot.words[1] = m_picksLeft;
    snapshot.words[2] = m_position;
    snapshot.words[3] = m_savedPassesLeft;
    snapshot.words[4] = m_savedPicksLeft;
    snapshot.words[5] = m_mark;
    snapshot.candidates.clear();
    snapshot.window.clear();
}

void MusicGroupSequential::LoadFrom(const MusicGroupSnapshot& snapshot) {
    // The words mean different things in the two kinds of group, so a snapshot of the other kind
    // is refused and this group keeps its position.
    if (snapshot.random) return;
    const auto size = static_cast<std::int32_t>(m_indices.size());
    // The snapshot may come from a longer group. Position 5 loaded into a group of three becomes 0
    // rather than an index past the end.
    auto inRange = [size](std::int32_t at) { return at >= 0 && at < size ? at : 0; };
    m_passesLeft = snapshot.words[0];
    m_picksLeft = snapshot.words[1];
    m_position = inRange(snapshot.words[2]);
    m_savedPassesLeft = snapshot.words[3];
    m_savedPicksLeft = snapshot.words[4];
    m_mark = inRange(snapshot.words[5]);
}

std::unique_ptr<MusicGroup> MusicGroupSequential::Clone() const {
    return std::unique_ptr<MusicGroup>(new MusicGroupSequential(*this));
}

// Random groups.

MusicGroupRandom::MusicGroupRandom(std::int32_t noRepeat, std::int32_t passes, std::int32_t pickLimit)
    : MusicGroup(true, passes, pickLimit), m_windowSize(noRepeat > 0 ? noRepeat : 0), m_noRepeat(noRepeat < 0 ? -1 : noRepeat) {}

// A negative weight counts as 0. With a negative no-repeat setting the window grows along with the
// group, so it can hold every element and nothing comes twice until a reset empties it. Adding
// does not draw, and it restarts the pass count at the new size.
void MusicGroupRandom::Add(std::int32_t element, std::int32_t weight) {
    const MusicCandidate candidate{element, weight > 0 ? weight : 0};
    m_candidates.push_back(candidate);
    m_totalWeight += candidate.weight;
    ++m_itemCount;
    if (m_noRepeat < 0) ++m_windowSize;
    m_passPicksLeft = m_itemCount;
    m_savedPassPicksLeft = m_itemCount;
}

// Draws a candidate with probability proportional to its weight and stores its index, or -1 when
// there is nothing to draw. With weights 3, 0, 2 the total is 5: r of 0 to 2 selects index 0, r of
// 3 or 4 selects index 2, and the zero weight is passed over because it does not raise the running
// sum.
void MusicGroupRandom::Select() {
    m_selected = -1;
    if (m_candidates.empty() || m_totalWeight <= 0) return;
    std::int64_t r = MusicRandom() % m_totalWeight;
    // A source may return a negative int, and the remainder keeps its sign: -7 with a total of 5
    // gives -2, which becomes 3.
    if (r < 0) r += m_totalWeight;
    std::int64_t running = 0;
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        running += m_candidates[i].weight;
        if (running > r) {
            m_selected = static_cast<std::int32_t>(i);
            return;
        }
    }
}

// Hands out the element drawn earlier, then draws the following one. When the window has swallowed
// every candidate, that draw finds nothing and the next call returns -1 until Reset gives the
// candidates back.
std::int32_t MusicGroupRandom::Next() {
    if (m_picksLeft == 0 || m_passesLeft == 0 || m_selected < 0 ||
        m_selected >= static_cast<std::int32_t>(m_candidates.size()))
        return -1;
    const MusicCandidate taken = m_candidates[static_cast<std::size_t>(m_selected)];
    m_takenFrom = -1;
    m_returned = 0;
    if (m_windowSize > 0) {
        m_takenFrom = m_selected;
        // The last candidate fills the gap, so removal moves one entry at most. Candidates A, B, C
        // with A taken become C, B; Restore depends on exactly this move.
        m_candidates[static_cast<std::size_t>(m_selected)] = m_candidates.back();
        m_candidates.pop_back();
        m_totalWeight -= taken.weight;
        m_window.push_back(taken);
        // The oldest entry goes back before the next draw, so it can be picked again at once. With
        // a window of 1, after taking A and then B, A is a candidate again for the third pick.
        if (static_cast<std::int32_t>(m_window.size()) > m_windowSize) {
            const MusicCandidate back = m_window.front();
            m_window.erase(m_window.begin());
            m_candidates.push_back(back);
            m_totalWeight += back.weight;
            m_returned = 1;
        }
    }
    m_savedPicksLeft = m_picksLeft;
    countDown(m_picksLeft);
    m_savedPassPicksLeft = m_passPicksLeft;
    m_savedPassesLeft = m_passesLeft;
    if (m_passPicksLeft == 1) {
        // A pass is as many picks as the group has elements; the next pass starts counting again.
        countDown(m_passesLeft);
        m_passPicksLeft = m_itemCount;
    } else {
        countDown(m_passPicksLeft);
    }
    // Saved before Select overwrites it; Restore thereby brings back the same pick instead of a
    // fresh draw.
    m_savedSelected = m_selected;
    Select();
    return taken.element;
}

std::int32_t MusicGroupRandom::Peek(bool) const {
    if (m_selected < 0 || m_selected >= static_cast<std::int32_t>(m_candidates.size())) return -1;
    return m_candidates[static_cast<std::size_t>(m_selected)].element;
}

// Puts the held candidates back before drawing, so the new selection is made from the whole group.
void MusicGroupRandom::Reset(bool keepPicks) {
    for (const MusicCandidate& c : m_window) {
        m_candidates.push_back(c);
        m_totalWeight += c.weight;
    }
    m_window.clear();
    m_savedPassesLeft = m_passesLeft;
    m_passesLeft = m_passes;
    m_savedPassPicksLeft = m_passPicksLeft;
    m_passPicksLeft = m_itemCount;
    m_savedSelected = m_selected;
    Select();
    if (!keepPicks) {
        m_savedPicksLeft = m_picksLeft;
        m_picksLeft = m_pickLimit;
    }
    // The window was emptied for good, so a later Restore must not try to move a candidate back.
    m_takenFrom = -1;
    m_returned = 0;
}

void MusicGroupRandom::Restore() {
    m_passesLeft = m_savedPassesLeft;
    m_picksLeft = m_savedPicksLeft;
    m_selected = m_savedSelected;
    m_passPicksLeft = m_savedPassPicksLeft;
    if (m_windowSize > 0 && m_takenFrom >= 0) {
        // The exact reverse of Next: the given-back candidate goes to the front of the window
        // again and the taken one to the place it was taken from.
        if (m_returned && !m_candidates.empty()) {
            // Next appended the returned candidate last, so it is still at the back. This has to
            // be undone before the taken one is put back, or the back entry would be a different
            // candidate.
            const MusicCandidate back = m_candidates.back();
            m_candidates.pop_back();
            m_totalWeight -= back.weight;
            m_window.insert(m_window.begin(), back);
        }
        if (!m_window.empty()) {
            const MusicCandidate taken = m_window.back();
            m_window.pop_back();
            m_totalWeight += taken.weight;
            const auto at = static_cast<std::size_t>(m_takenFrom);
            // Reverses the gap filling: C, B with A taken from 0 becomes C, B, C and then A, B, C.
            // If the taken one had been last, no entry was moved and it is simply appended.
            if (at < m_candidates.size()) {
                m_candidates.push_back(m_candidates[at]);
                m_candidates[at] = taken;
            } else {
                m_candidates.push_back(taken);
            }
        }
    }
    if (m_selected >= static_cast<std::int32_t>(m_candidates.size())) m_selected = -1;
    // Forgets the move, so a second Restore in a row leaves the lists alone.
    m_takenFrom = -1;
    m_returned = 0;
}

void MusicGroupRandom::SaveTo(MusicGroupSnapshot& snapshot) const {
    snapshot.random = 1;
    snapshot.words[0] = m_passesLeft;
    snapshot.words[1] = m_picksLeft;
    snapshot.words[2] = m_selected;
    // The 64-bit total is split over two words, low half first. LoadFrom does not read them; it
    // sums the weights again.
    snapshot.words[3] = static_cast<std::int32_t>(m_totalWeight & 0xFFFFFFFF);
    snapshot.words[4] = static_cast<std::int32_t>(m_totalWeight >> 32);
    snapshot.words[5] = m_passPicksLeft;
    snapshot.words[6] = m_savedPassesLeft;
    snapshot.words[7] = m_savedPicksLeft;
    snapshot.words[8] = m_savedSelected;
    snapshot.words[9] = m_savedPassPicksLeft;
    snapshot.candidates = m_candidates;
    snapshot.window = m_window;
}

void MusicGroupRandom::LoadFrom(const MusicGroupSnapshot& snapshot) {
    if (!snapshot.random) return;
    m_passesLeft = snapshot.words[0];
    m_picksLeft = snapshot.words[1];
    m_passPicksLeft = snapshot.words[5];
    m_savedPassesLeft = snapshot.words[6];
    m_savedPicksLeft = snapshot.words[7];
    m_savedPassPicksLeft = snapshot.words[9];
    // Both lists are taken over in their stored order, which the selected index depends on.
    m_candidates = snapshot.candidates;
    m_window = snapshot.window;
    // The lists decide the total; a selection must name a candidate.
    m_totalWeight = 0;
    for (const MusicCandidate& c : m_candidates) m_totalWeight += c.weight;
    const auto count = static_cast<std::int32_t>(m_candidates.size());
    m_selected = snapshot.words[2] >= 0 && snapshot.words[2] < count ? snapshot.words[2] : -1;
    m_savedSelected = snapshot.words[8] >= 0 && snapshot.words[8] < count ? snapshot.words[8] : -1;
    m_takenFrom = -1;
    m_returned = 0;
}

// Elements held in the window still belong to the group, hence the count over both lists. The copy
// draws its own next element, so it need not start with the one the original has ready, and
// cloning uses up one random number when there is something to draw.
std::unique_ptr<MusicGroup> MusicGroupRandom::Clone() const {
    auto* copy = new MusicGroupRandom(*this);
    copy->m_itemCount = static_cast<std::int32_t>(copy->m_candidates.size() + copy->m_window.size());
    copy->Select();
    return std::unique_ptr<MusicGroup>(copy);
}

// Playlists.

MusicPlaylist::MusicPlaylist(std::int32_t mode, std::int32_t loopCount)
    : m_mode(mode), m_loopCount(loopCount), m_loopsLeft(loopCount), m_savedLoopsLeft(loopCount) {}

// Groups are owned through unique_ptr and need a deep copy; Clone keeps the concrete kind. A group
// that was not built completely marks the whole playlist.
MusicPlaylist::MusicPlaylist(const MusicPlaylist& other)
    : ZudObject(other), m_ok(other.m_ok), m_mode(other.m_mode), m_loopCount(other.m_loopCount),
      m_currentGroup(other.m_currentGroup), m_currentElement(other.m_currentElement), m_loopsLeft(other.m_loopsLeft),
      m_mark(other.m_mark), m_savedElement(other.m_savedElement), m_savedLoopsLeft(other.m_savedLoopsLeft),
      m_elements(other.m_elements) {
    m_groups.reserve(other.m_groups.size());
    for (const auto& group : other.m_groups) {
        m_groups.push_back(group->Clone());
        if (!m_groups.back()->m_ok) m_ok = 0;
    }
}

MusicGroup* MusicPlaylist::GetGroup(std::int32_t index) const {
    if (index < 0 || index >= GetGroupCount()) return nullptr;
    return m_groups[static_cast<std::size_t>(index)].get();
}

// Records a successful take and keeps the element before it for Restore. Failed takes do not come
// here, so the current element stays as it was.
std::int32_t MusicPlaylist::Accept(std::int32_t element) {
    m_savedElement = m_currentElement;
    m_currentElement = element;
    return element;
}

// Closes one loop over the groups. Their passes start anew but their remaining picks carry over,
// so a group with a pick limit can fall silent in later loops.
void MusicPlaylist::EndLoop() {
    countDown(m_loopsLeft);
    for (auto& group : m_groups) group->Reset(true);
}

// Returns the next element index, or -1 when the loops are used up or no element is found. Round
// robin takes one element per group in turn; otherwise a group is played until it is exhausted
// before the next one starts.
std::int32_t MusicPlaylist::Next() {
    const std::int32_t count = GetGroupCount();
    if (m_loopsLeft == 0 || count == 0) return -1;
    if (m_currentGroup < 0 || m_currentGroup >= count) m_currentGroup = 0;
    // Saved before EndLoop can count down, so that Restore also takes back a loop that ended
    // during this call.
    m_savedLoopsLeft = m_loopsLeft;
    if (IsRoundRobin()) {
        // Exhausted groups are skipped, and the loop ends once a full round yields nothing. With
        // groups a0, a1 and b0 the order is a0, b0, a1, and then a0 again if a loop is left.
        for (std::int32_t tries = 0; tries < count; ++tries) {
            const std::int32_t g = m_currentGroup;
            const std::int32_t element = m_groups[static_cast<std::size_t>(g)]->Next();
            m_currentGroup = (m_currentGroup + 1) % count;
            if (element >= 0) {
                m_mark = g;
                return Accept(element);
            }
        }
        EndLoop();
        m_currentGroup = 0;
        if (m_loopsLeft == 0) return -1;
        const std::int32_t element = m_groups[0]->Next();
        // The first group has just been served, so the second is next; with a single group 1 % 1
        // keeps the index at 0.
        m_currentGroup = 1 % count;
        if (element < 0) return -1;
        m_mark = 0;
        return Accept(element);
    }
    std::int32_t element = m_groups[static_cast<std::size_t>(m_currentGroup)]->Next();
    if (element >= 0) {
        m_mark = m_currentGroup;
        return Accept(element);
    }
    // The group is exhausted: go on to the following one, and after the last one close the loop
    // and start at the first.
    m_mark = m_currentGroup;
    if (++m_currentGroup >= count) {
        m_currentGroup = 0;
        EndLoop();
        if (m_loopsLeft == 0) return -1;
    }
    element = m_groups[static_cast<std::size_t>(m_currentGroup)]->Next();
    if (element < 0) return -1;
    m_mark = m_currentGroup;
    return Accept(element);
}

std::int32_t MusicPlaylist::Peek() const {
    const std::int32_t count = GetGroupCount();
    if (m_loopsLeft == 0 || count == 0) return -1;
    const std::int32_t current = m_currentGroup >= 0 && m_currentGroup < count ? m_currentGroup : 0;
    // With one loop left, running past the last group brings the counter to 0, so nothing follows.
    const bool lastLoop = m_loopsLeft == 1;
    if (IsRoundRobin()) {
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t element = m_groups[static_cast<std::size_t>((current + i) % count)]->Peek(false);
            if (element >= 0) return element;
        }
        return lastLoop ? -1 : m_groups[0]->Peek(false);
    }
    const std::int32_t element = m_groups[static_cast<std::size_t>(current)]->Peek(false);
    if (element >= 0) return element;
    if (current == count - 1) return lastLoop ? -1 : m_groups[0]->Peek(true);
    // The following group will be entered from its start, so its counters are not consulted.
    return m_groups[static_cast<std::size_t>(current + 1)]->Peek(true);
}

// Returns null once the loops are used up, even for a valid index. The pointer leads into
// m_elements, so adding elements may invalidate it.
const MusicElement* MusicPlaylist::GetElement(std::int32_t index) const {
    if (m_loopsLeft == 0 || index < 0 || index >= static_cast<std::int32_t>(m_elements.size())) return nullptr;
    return &m_elements[static_cast<std::size_t>(index)];
}

// Takes back the latest Next: the group named by the mark undoes its own take, then the playlist's
// group, element and loop count follow.
void MusicPlaylist::Restore() {
    if (MusicGroup* group = GetGroup(m_mark)) group->Restore();
    m_currentGroup = m_mark;
    m_currentElement = m_savedElement;
    m_loopsLeft = m_savedLoopsLeft;
}

// Returns to the first group with full pass and pick counters. The loops left are not refilled, so
// a playlist that has finished its loops stays finished; Rewind refills them.
void MusicPlaylist::Reset() {
    m_mark = m_currentGroup;
    m_currentGroup = 0;
    m_savedElement = m_currentElement;
    m_currentElement = 0;
    for (auto& group : m_groups) group->Reset(false);
}

// Takes over the playing position so that this playlist goes on where the source stands. Groups
// are matched by index up to the shorter count, and pairs of different kinds are left as they are.
// A current group beyond this playlist's count is treated as 0 by Next and Peek.
void MusicPlaylist::CopyPositionFrom(const MusicPlaylist& source) {
    if (&source == this) return;
    m_currentGroup = source.m_currentGroup;
    m_currentElement = source.m_currentElement;
    m_loopsLeft = source.m_loopsLeft;
    m_mark = source.m_mark;
    m_savedElement = source.m_savedElement;
    m_savedLoopsLeft = source.m_savedLoopsLeft;
    MusicGroupSnapshot snapshot;
    const std::int32_t count = GetGroupCount() < source.GetGroupCount() ? GetGroupCount() : source.GetGroupCount();
    for (std::int32_t i = 0; i < count; ++i) {
        source.m_groups[static_cast<std::size_t>(i)]->SaveTo(snapshot);
        m_groups[static_cast<std::size_t>(i)]->LoadFrom(snapshot);
    }
}

// The set.

void MusicPlaylistSet::AddPlaylist(std::int32_t mode, std::int32_t loopCount) {
    try {
        m_playlists.push_back(std::unique_ptr<MusicPlaylist>(new MusicPlaylist(mode, loopCount)));
    } catch (const std::bad_alloc&) {
        m_ok = 0;
    }
}

// False means that the playlist does not exist. Running out of memory is reported through m_ok of
// the list and the set instead, so a builder has to check both.
bool MusicPlaylistSet::AddGroup(std::int32_t playlist, std::int32_t random, std::int32_t noRepeat, std::int32_t passes,
                                std::int32_t pickLimit) {
    MusicPlaylist* list = GetPlaylist(playlist);
    if (!list) return false;
    // Round robin takes one pass per group.
    if (list->IsRoundRobin()) passes = 1;
    try {
        if (random)
            list->m_groups.push_back(std::unique_ptr<MusicGroup>(new MusicGroupRandom(noRepeat, passes, pickLimit)));
        else
            list->m_groups.push_back(std::unique_ptr<MusicGroup>(new MusicGroupSequential(passes, pickLimit)));
    } catch (const std::bad_alloc&) {
        m_ok = 0;
        list->m_ok = 0;
    }
    return true;
}

// The group stores elementIndex while the element itself goes to the end of m_elements, and
// GetElement later looks it up by that index. Elements must therefore be added in index order,
// starting at 0.
bool MusicPlaylistSet::AddElement(std::int32_t playlist, std::int32_t elementIndex, std::int32_t group,
                                  const MusicElement& element, std::int32_t weight) {
    MusicPlaylist* list = GetPlaylist(playlist);
    if (!list) return false;
    MusicGroup* target = list->GetGroup(group);
    if (!target) return false;
    try {
        list->m_elements.push_back(element);
        list->m_elements.back().keepPosition = 0;
        // The casts rely on the random flag matching the concrete class, which holds because
        // AddGroup creates just these two kinds.
        if (target->IsRandom())
            static_cast<MusicGroupRandom*>(target)->Add(elementIndex, weight);
        else
            static_cast<MusicGroupSequential*>(target)->Add(elementIndex);
    } catch (const std::bad_alloc&) {
        m_ok = 0;
        list->m_ok = 0;
    }
    return true;
}

void MusicPlaylistSet::Clear() {
    m_playlists.clear();
    m_ok = 1;
}

// Builds an independent copy with its own counters and draws. The set is cleared first, so other
// must be a different set. A failure flag in the source, in a copied playlist or from memory
// running out makes the result false.
bool MusicPlaylistSet::CopyFrom(const MusicPlaylistSet& other) {
    Clear();
    m_ok = other.m_ok;
    try {
        m_playlists.reserve(other.m_playlists.size());
        for (const auto& list : other.m_playlists) {
            m_playlists.push_back(std::unique_ptr<MusicPlaylist>(new MusicPlaylist(*list)));
            if (!m_playlists.back()->m_ok) m_ok = 0;
        }
    } catch (const std::bad_alloc&) {
        m_ok = 0;
    }
    return m_ok != 0;
}

MusicPlaylist* MusicPlaylistSet::GetPlaylist(std::int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_playlists[static_cast<std::size_t>(index)].get();
}

std::int32_t MusicPlaylistSet::Next(std::int32_t playlist) {
    MusicPlaylist* list = GetPlaylist(playlist);
    return list ? list->Next() : -1;
}

std::int32_t MusicPlaylistSet::Peek(std::int32_t playlist) const {
    const MusicPlaylist* list = GetPlaylist(playlist);
    return list ? list->Peek() : -1;
}

std::int32_t MusicPlaylistSet::GetCurrentElement(std::int32_t playlist) const {
    const MusicPlaylist* list = GetPlaylist(playlist);
    return list ? list->m_currentElement : -1;
}

const MusicElement* MusicPlaylistSet::GetElement(std::int32_t playlist, std::int32_t index) const {
    const MusicPlaylist* list = GetPlaylist(playlist);
    return list ? list->GetElement(index) : nullptr;
}

void MusicPlaylistSet::Restore(std::int32_t playlist) {
    if (MusicPlaylist* list = GetPlaylist(playlist)) list->Restore();
}

void MusicPlaylistSet::Reset(std::int32_t playlist) {
    if (MusicPlaylist* list = GetPlaylist(playlist)) list->Reset();
}

// Brings playlists to their starting state. The saved loop count is refilled too, otherwise a
// Restore right afterwards would bring back the old number of loops.
void MusicPlaylistSet::Rewind() {
    for (auto& list : m_playlists) {
        list->Reset();
        list->m_loopsLeft = list->m_loopCount;
        list->m_savedLoopsLeft = list->m_loopCount;
    }
}

void MusicPlaylistSet::CopyPosition(std::int32_t from, std::int32_t to) {
    if (from == to) return;
    const MusicPlaylist* source = GetPlaylist(from);
    MusicPlaylist* target = GetPlaylist(to);
    if (source && target) target->CopyPositionFrom(*source);
}

} // namespace zud
