// Per-frame input: touch slots and their matching across frames, key latching, motion stores.
#include "core/KeyState.h"
#include "core/MotionInput.h"
#include "core/TouchInputQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace input_queue_test {

namespace {

// One recorded OnTouch call, its fields in the order of the hook's arguments. The defaulted
// comparison lets whole lists of calls be compared at once.
struct Call {
    int phase, x, y, slot;
    bool operator==(const Call&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Call.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Call& c, std::ostream* os) { *os << "{" << c.phase << "," << c.x << "," << c.y << "," << c.slot << "}"; }

class RecordingTouches : public TouchInputQueue {
public:
    std::vector<Call> calls;
    // Processes one frame and returns its hook calls.
    std::vector<Call> frame() {
        // Clearing first keeps earlier frames out of the returned list; ProcessAll then fills it
        // through OnTouch.
        calls.clear();
        ProcessAll();
        return calls;
    }

protected:
    void OnTouch(int32_t phase, int32_t x, int32_t y, int32_t slot) override { calls.push_back({phase, x, y, slot}); }
};

// Makes a distinct, non-null identity for each number: finger(0) is 0x1000 and finger(1) is
// 0x1010. No object lies behind these addresses, so they must never be dereferenced.
const void* finger(int n) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(0x1000 + n * 16)); }

// Records the hook's actions over all updates. In the cases below 0 stands for a press and 2 for a
// release.
class RecordingKeys : public KeyState {
public:
    std::vector<int> actions;

protected:
    void OnKeyChange(int action, int device) override {
        EXPECT_EQ(device, 0);
        actions.push_back(action);
    }
};

} // namespace

TEST(TouchInputQueue, TapInOneFrameEndsTwiceAndFreesItsSlotForTheFollowingFrame) {
    RecordingTouches q;
    q.Push(0, 10, 20, finger(1));
    q.Push(2, 11, 21, finger(1));
    EXPECT_EQ(q.frame(), (std::vector<Call>{{0, 10, 20, 0}, {2, 11, 21, 0}}));
    // The end has been reported, yet the slot stays taken until the following frame has reported
    // it once more.
    EXPECT_FALSE(q.IsSlotFree(0));
    // The next frame reports the end again first; a finger beginning in it gets the freed slot.
    q.Push(0, 5, 5, finger(2));
    EXPECT_EQ(q.frame(), (std::vector<Call>{{2, 11, 21, 0}, {0, 5, 5, 0}}));
    // Finger 2 still holds slot 0, so finger 3 gets slot 1.
    q.Push(0, 7, 7, finger(3));
    EXPECT_EQ(q.frame(), (std::vector<Call>{{0, 7, 7, 1}}));
    EXPECT_EQ(q.GetLastX(), 7);
    // The previous x of 5 came from finger 2, so the last and previous positions run across
    // fingers and are not kept for each one.
    EXPECT_EQ(q.GetPreviousX(), 5);
}

TEST(TouchInputQueue, MatchesFingersAcrossFrames) {
    struct Step {
        int phase, x, y, fingerId;
    };
    struct Case {
        const char* name;
        std::vector<Step> pushes;
        std::vector<Call> expected;
    };
    // Phase 0 is a begin, 1 a move and 2 an end. The pushes of a case all go into one frame, and
    // the fourth number of an expected call is the slot.
    const std::vector<Case> cases = {
        {"second begin is a move", {{0, 1, 1, 1}, {0, 9, 8, 1}}, {{0, 1, 1, 0}, {1, 9, 8, 0}}},
        {"move and end without begin dropped", {{1, 1, 1, 1}, {2, 1, 1, 1}}, {}},
        {"skip record", {{-1, 1, 1, 1}, {0, 2, 2, 1}}, {{0, 2, 2, 0}}},
        {"unknown phase dropped", {{0, 2, 2, 1}, {5, 3, 3, 1}}, {{0, 2, 2, 0}}},
        {"two fingers", {{0, 1, 1, 1}, {0, 2, 2, 2}, {1, 3, 3, 1}}, {{0, 1, 1, 0}, {0, 2, 2, 1}, {1, 3, 3, 0}}},
        {"pointer events share the null finger", {{0, 1, 1, 0}, {0, 4, 4, 0}}, {{0, 1, 1, 0}, {1, 4, 4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTouches q;
        // Finger id 0 is passed as a null pointer, which the queue treats as a finger like the
        // others: its second begin becomes a move.
        for (const Step& s : c.pushes) q.Push(s.phase, s.x, s.y, s.fingerId ? finger(s.fingerId) : nullptr);
        EXPECT_EQ(q.frame(), c.expected);
    }
}

TEST(TouchInputQueue, SeventeenthFingerIsIgnoredEntirely) {
    RecordingTouches q;
    // Fingers 0 to 15 fill all sixteen slots, each finger in the slot of its own number.
    for (int i = 0; i < 16; ++i) q.Push(0, i, i, finger(i));
    EXPECT_EQ(q.frame().size(), 16u);
    EXPECT_EQ(q.GetActiveCount(), 16u);
    q.Push(0, 99, 99, finger(16));
    q.Push(1, 98, 98, finger(16));
    q.Push(2, 97, 97, finger(16));
    EXPECT_TRUE(q.frame().empty());
    // The second empty frame matters because an accepted end would be reported again here.
    EXPECT_TRUE(q.frame().empty());
    // Once one finger has left and its slot is free, a new finger takes that slot.
    q.Push(2, 3, 3, finger(3));
    EXPECT_EQ(q.frame(), (std::vector<Call>{{2, 3, 3, 3}}));
    // The repeated end frees slot 3 after this frame, and finger 16, refused before, can then take
    // it.
    EXPECT_EQ(q.frame(), (std::vector<Call>{{2, 3, 3, 3}}));
    q.Push(0, 50, 50, finger(16));
    EXPECT_EQ(q.frame(), (std::vector<Call>{{0, 50, 50, 3}}));
}

TEST(KeyState, LatchesPressesAndReleasesPerFrame) {
    struct Op {
        bool down;
        uint32_t mask;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Op>> frames;
        // Pressed, held, released and the pending release after the last frame; hook actions
        // over all frames.
        uint32_t pressed, held, released, pendingRelease;
        std::vector<int> actions;
    };
    // In the second case, press and release of key 1 in one frame give Pressed 1, Held 1 and
    // PendingRelease 1. The third case adds an empty frame, which moves the release into Released
    // and clears Held. In the last case mask 3 shares bit 1 with a held key, so the whole press is
    // dropped and bit 2 is not held either.
    const std::vector<Case> cases = {
        {"press", {{{true, 1}}}, 1, 1, 0, 0, {0}},
        // A tap shorter than a frame: held for its frame, its release latched for the next.
        {"press and release in one frame count as held", {{{true, 1}, {false, 1}}}, 1, 1, 0, 1, {0}},
        {"and are released the frame after", {{{true, 1}, {false, 1}}, {}}, 0, 0, 1, 0, {0, 2}},
        {"then a release", {{{true, 1}, {false, 1}}, {{false, 1}}}, 0, 0, 1, 0, {0, 2}},
        {"a tap leaves a held key held", {{{true, 2}}, {{true, 1}, {false, 1}}, {}}, 0, 2, 1, 0, {0, 0, 2}},
        {"press of a held key changes nothing", {{{true, 2}}, {{true, 2}}}, 0, 2, 0, 0, {0}},
        {"release of a key not held changes nothing", {{{false, 4}}}, 0, 0, 0, 0, {}},
        {"mask 0 does nothing", {{{true, 0}}}, 0, 0, 0, 0, {}},
        {"press while another is held", {{{true, 1}}, {{true, 2}, {false, 1}}}, 2, 2, 1, 0, {0, 0, 2}},
        {"partly held mask is not pressed", {{{true, 1}}, {{true, 3}}}, 0, 1, 0, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingKeys keys;
        for (const auto& frame : c.frames) {
            for (const Op& op : frame) keys.SetKey(op.down, op.mask);
            // Update runs for a frame without key events too; that is how a pending release gets
            // through.
            keys.Update();
        }
        EXPECT_EQ(keys.GetWord(KeyState::Pressed), c.pressed);
        EXPECT_EQ(keys.GetWord(KeyState::Held), c.held);
        EXPECT_EQ(keys.GetWord(KeyState::Released), c.released);
        EXPECT_EQ(keys.GetWord(KeyState::PendingPress), 0u);
        EXPECT_EQ(keys.GetWord(KeyState::PendingRelease), c.pendingRelease);
        EXPECT_EQ(keys.actions, c.actions);
    }
}

TEST(KeyState, TestNeedsAPositiveMaskSharingABit) {
    RecordingKeys keys;
    // The mask has its top bit set, so it is negative when read as a signed number. Test refuses
    // such a mask even where the bits are held, while mask 1 finds the same key.
    keys.SetKey(true, 0x80000001u);
    keys.Update();
    EXPECT_TRUE(keys.Test(KeyState::Held, 1));
    EXPECT_FALSE(keys.Test(KeyState::Held, 0));
    EXPECT_FALSE(keys.Test(KeyState::Held, 0x80000000u));
    EXPECT_FALSE(keys.Test(KeyState::Held, 0x80000001u));
    EXPECT_FALSE(keys.Test(KeyState::Held, 2));
    // Word 7 lies beyond the five words 0 to 4 and reads as 0.
    EXPECT_EQ(keys.GetWord(7), 0u);
    keys.SetKey(false, 0x80000001u);
    keys.Reset();
    for (int w = 0; w < 5; ++w) EXPECT_EQ(keys.GetWord(w), 0u);
    // A reset forgets a tap in flight.
    keys.SetKey(true, 4);
    keys.SetKey(false, 4);
    keys.Reset();
    keys.Update();
    for (int w = 0; w < 5; ++w) EXPECT_EQ(keys.GetWord(w), 0u);
}

// A wreck's reset, a restart and the pages reset the key state: the keys a player keeps down
// stay held through it (the accelerator held through a wreck drives the car on at once), without
// a new press; what was let go or only tapped is forgotten.
TEST(KeyState, AResetKeepsTheKeysTheirDevicesHoldDown) {
    struct Op {
        bool down;
        uint32_t mask;
    };
    // The reset comes after the events of between and before any update has latched them.
    struct Case {
        const char* name;
        std::vector<Op> before;  // then an update
        std::vector<Op> between; // then the reset and an update
        std::vector<Op> after;   // then an update
        uint32_t pressed, held, released;
        std::vector<int> actions;
    };
    // The first update after the reset is followed by another, so a press made up by the reset
    // would be gone from Pressed at the end; the action list is what would show it. Two keys going
    // down in one update give a single action 0, as the last case shows.
    const std::vector<Case> cases = {
        {"a held key stays held without a press", {{true, 1}}, {}, {}, 0, 1, 0, {0}},
        {"and its release comes through", {{true, 1}}, {}, {{false, 1}}, 0, 0, 1, {0, 2}},
        {"a key let go before the reset is forgotten", {{true, 1}}, {{false, 1}}, {}, 0, 0, 0, {0}},
        {"a press not yet latched is held", {}, {{true, 2}}, {}, 0, 2, 0, {}},
        {"a tap in flight is forgotten", {}, {{true, 2}, {false, 2}}, {}, 0, 0, 0, {}},
        {"two held keys, one let go", {{true, 1}, {true, 8}}, {{false, 8}}, {}, 0, 1, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingKeys keys;
        for (const Op& op : c.before) keys.SetKey(op.down, op.mask);
        keys.Update();
        for (const Op& op : c.between) keys.SetKey(op.down, op.mask);
        keys.Reset();
        keys.Update();
        for (const Op& op : c.after) keys.SetKey(op.down, op.mask);
        keys.Update();
        EXPECT_EQ(keys.GetWord(KeyState::Pressed), c.pressed);
        EXPECT_EQ(keys.GetWord(KeyState::Held), c.held);
        EXPECT_EQ(keys.GetWord(KeyState::Released), c.released);
        EXPECT_EQ(keys.actions, c.actions);
    }
}

TEST(MotionInput, StoresReadingsAndPreviousAngles) {
    Accelerometer* acc = Singleton<Accelerometer>::ManageInstance(false);
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(Singleton<Accelerometer>::ManageInstance(false), acc);
    EXPECT_EQ(acc->m_fX, 0.f);
    acc->Update(0.1f, -0.2f, -0.9f);
    EXPECT_FLOAT_EQ(acc->m_fY, -0.2f);
    // True destroys the instance and returns null, also when there is none left to destroy.
    EXPECT_EQ(Singleton<Accelerometer>::ManageInstance(true), nullptr);
    EXPECT_EQ(Singleton<Accelerometer>::ManageInstance(true), nullptr);

    Gyroscope* gyro = Singleton<Gyroscope>::ManageInstance(false);
    EXPECT_EQ(gyro->m_fRoll, 0.f);
    EXPECT_EQ(gyro->m_fPrevPitch, 0.f);
    // The last three arguments are roll, yaw and pitch, in that order. The angles start at 0, so
    // the first roll delta is 0.5 - 0.
    gyro->Update(0.f, 0.f, 0.f, 0.5f, 0.25f, -0.125f);
    EXPECT_EQ(gyro->m_fPrevRoll, 0.f);
    EXPECT_FLOAT_EQ(gyro->GetRollDelta(), 0.5f);
    EXPECT_FLOAT_EQ(gyro->m_fPitch, -0.125f);
    EXPECT_FLOAT_EQ(gyro->m_fYaw, 0.25f);
    // The same angles again: the previous values have caught up, so all three deltas fall to 0
    // while the other readings change.
    gyro->Update(1.f, 2.f, 3.f, 0.5f, 0.25f, -0.125f);
    EXPECT_EQ(gyro->GetRollDelta(), 0.f);
    EXPECT_EQ(gyro->GetYawDelta(), 0.f);
    EXPECT_EQ(gyro->GetPitchDelta(), 0.f);
    EXPECT_EQ(gyro->m_fZ, 3.f);
    // The singleton outlives the test, so it is destroyed here to keep its angles from a later
    // user.
    Singleton<Gyroscope>::ManageInstance(true);
}

}  // namespace input_queue_test
