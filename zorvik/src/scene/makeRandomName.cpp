/*
 * Builds names of n characters from digits and letters with std::rand, so std::srand governs the
 * sequence; n of 0 or less gives an empty name.
 */
#include "scene/makeRandomName.h"

#include <cstdlib>

namespace zorvik::core {

stringc makeRandomName(s32 n) {
    static const char Characters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    stringc name;
    for (s32 i = 0; i < n; ++i) name += Characters[std::rand() % 62];
    return name;
}

} // namespace zorvik::core
