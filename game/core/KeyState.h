// Key and button masks latched between two frames and turned, once per frame, into the keys
// pressed in this frame, held, and released in this frame.
#pragma once

#include <cstdint>

// The engine key map: the engine key code (the view's key events) that sets each bit of the key
// state of device 0. The application object applies it to every key event; the controls' texts
// read it to name the keys of each bit.
struct EngineKeyMapEntry {
    uint32_t bit;
    uint32_t code;
};
constexpr int kEngineKeyMapSize = 32;
extern const EngineKeyMapEntry kEngineKeyMap[kEngineKeyMapSize];

class KeyState {
public:
    enum Word { Pressed = 0, Held = 1, Released = 2, PendingPress = 3, PendingRelease = 4 };

    KeyState() = default;
    virtual ~KeyState() = default;

    // Latches a change of the keys in mask: a press only when none of them is held, a release
    // only when one of them is. A release of a press latched since the last update (a tap
    // shorter than a frame) is kept for the update after, so the key is held for one frame and
    // never stays down. Mask 0 does nothing.
    void SetKey(bool down, uint32_t mask, int device = 0);
    // Once per frame: moves the latched changes into pressed, held and released, then reports a
    // new press (action 0) and a release (action 2) to OnKeyChange.
    void Update();
    // Word 0 to 4 of the record; 0 for another word.
    uint32_t GetWord(int word, int device = 0) const;
    // True when mask, as a signed number, is above 0 and shares a bit with the word.
    bool Test(int word, uint32_t mask, int device = 0) const;
    void Reset();

protected:
    virtual void OnKeyChange(int action, int device) = 0;

private:
    // One record: the index is always 0.
    uint32_t m_words[5] = {0, 0, 0, 0, 0};
    // Releases of keys whose press was still pending: latched by the next update.
    uint32_t m_lateRelease = 0;
};
