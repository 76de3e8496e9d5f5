// Attribute names of the animators' numbered entries: a prefix and one character whose code is
// the entry's 1-based number (code 1 for the first entry, not the digit '1').
#pragma once

#include "IAttributeExchangingObject.h"

namespace zorvik::scene {

// The number is a single character code, so at most 255 entries have a name.
constexpr u32 MaxNumberedAttributeNames = 255;

// Room for a prefix of up to 14 characters.
struct SNumberedAttributeName {
    SNumberedAttributeName(const c8* prefix, u32 number) {
        u32 i = 0;
        for (; prefix[i] && i < sizeof(Text) - 2; ++i) Text[i] = prefix[i];
        Text[i] = static_cast<c8>(static_cast<u8>(number));
        Text[i + 1] = 0;
    }
    c8 Text[16];
};

} // namespace zorvik::scene
