/*
 * Draws 32-bit pseudo-random numbers from one lock-guarded state that the whole process shares.
 * The state starts from fixed constants, so a run's sequence depends only on the order of the
 * draws and resets.
 */
#include "swfplayer/rt_random.h"

#include <mutex>

namespace swfplayer::rt_random {

namespace {

constexpr std::uint32_t INITIAL_Q[8] = {0x0ECE59F5, 0x7BE3FAAD, 0x927D4636, 0x6DC8F60B,
                                        0x123C5E6F, 0xA7CFA077, 0x2BEC5B77, 0xB0DF8DF6};

struct state {
    std::uint32_t q[8];
    std::uint32_t carry;
    int index;
};

state make_initial() {
    state s{};
    for (int i = 0; i < 8; i++) s.q[i] = INITIAL_Q[i];
    s.carry = 362436;
    // next() advances the index before using it, so 7 makes the first draw use word 0.
    s.index = 7;
    return s;
}

state s_state = make_initial();
std::mutex s_mutex;

} // namespace

std::uint32_t next() {
    std::lock_guard<std::mutex> lock(s_mutex);
    state& s = s_state;
    s.index = (s.index + 1) & 7;
    std::uint64_t t = static_cast<std::uint64_t>(s.q[s.index]) * 716514398ull + s.carry;
    s.carry = static_cast<std::uint32_t>(t >> 32);
    std::uint32_t x = static_cast<std::uint32_t>(t) + s.carry;
    // The 32-bit sum wrapped around, so the lost carry is added back to both the word and the
    // carry.
    if (x < s.carry) {
        x++;
        s.carry++;
    }
    s.q[s.index] = 0xFFFFFFFEu - x;
    return s.q[s.index];
}

void reset_to_initial_state() {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_state = make_initial();
}

} // namespace swfplayer::rt_random
