/*
 * Gathers key changes between frames and publishes them once per frame. SetKey writes only pending
 * words, so Pressed, Held and Released stay the same until the next Update.
 */
#include "core/KeyState.h"

const EngineKeyMapEntry kEngineKeyMap[kEngineKeyMapSize] = {
    {1u, 38},         {2u, 40},         {4u, 37},          {8u, 39},         {16u, 70},         {32u, 34},
    {1024u, 81},      {2048u, 87},      {4096u, 69},       {8192u, 82},      {16384u, 78},      {64u, 65},
    {128u, 83},       {256u, 68},       {512u, 32},        {32768u, 113},    {65536u, 114},     {131072u, 115},
    {262144u, 116},   {524288u, 117},   {1048576u, 118},   {2097152u, 119},  {4194304u, 122},   {8388608u, 9},
    {16777216u, 16},  {33554432u, 17},  {67108864u, 187},  {134217728u, 49}, {268435456u, 50},  {536870912u, 51},
    {1073741824u, 52}, {2147483648u, 79},
};

void KeyState::SetKey(bool down, uint32_t mask, int) {
    if (mask == 0) return;
    const uint32_t held = m_words[Held];
    if (down) {
        // A repeated down for a held key latches nothing, so Pressed lasts one frame.
        if ((held & mask) == 0) m_words[PendingPress] |= mask;
    } else if (held & mask) {
        m_words[PendingRelease] |= mask;
    } else if (m_words[PendingPress] & mask) {
        m_lateRelease |= mask & m_words[PendingPress];
    }
}

void KeyState::Update() {
    const uint32_t held = m_words[Held];
    const uint32_t press = m_words[PendingPress];
    const uint32_t release = m_words[PendingRelease];
    const bool newPress = press != 0 && (press & held) == 0;
    const bool released = release != 0 && (release & held) != 0;
    m_words[Pressed] = press;
    // Release is applied last and wins over a press of the same bit.
    m_words[Held] = (held | press) & ~release;
    m_words[Released] = release;
    m_words[PendingPress] = 0;
    // A tap of mask 4 within one frame gives Held 4 in this update; its release, moved here,
    // clears it in the next.
    m_words[PendingRelease] = m_lateRelease;
    m_lateRelease = 0;
    // Called after the words are settled, so a handler reads the new state and a SetKey it makes
    // waits for the next update.
    if (newPress) OnKeyChange(0, 0);
    if (released) OnKeyChange(2, 0);
}

uint32_t KeyState::GetWord(int word, int) const { return word >= 0 && word < 5 ? m_words[word] : 0; }

bool KeyState::Test(int word, uint32_t mask, int device) const {
    return static_cast<int32_t>(mask) > 0 && (GetWord(word, device) & mask) != 0;
}

// Held keys are dropped without a Released frame or an OnKeyChange call.
void KeyState::Reset() {
    for (uint32_t& w : m_words) w = 0;
    m_lateRelease = 0;
}
