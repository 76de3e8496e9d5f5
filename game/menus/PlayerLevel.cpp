/*
 * Turns a points total into a level and a step count into a points total, both through one table
 * of running totals built at first use.
 */
#include "menus/PlayerLevel.h"

const int32_t kLevelStepTable[kLevelStepCount] = {
    0,  1,  1,  1,  1,  2,  2,  2,  2,  10, 1,  1,  1,  2,  2,  2,  3,  3,  3,  10,
    1,  1,  1,  1,  2,  2,  2,  2,  3,  10, 1,  1,  2,  2,  3,  4,  5,  6,  8,  10,
    1,  3,  6,  9,  12, 15, 20, 25, 30, 35, 6,  12, 18, 24, 32, 40, 46, 60, 80, 100,
};

namespace {

// total(0) = 100 with a step of 100; each later step grows by 5 x its table entry.
struct LevelTotals {
    int32_t total[kLevelStepCount];
    LevelTotals() {
        int32_t step = 100;
        total[0] = 100;
        // Step 1 is 100 + 5 x 1 = 105, giving a total of 205; step 2 is 110, giving 315.
        for (int i = 1; i < kLevelStepCount; ++i) {
            step += 5 * kLevelStepTable[i];
            total[i] = total[i - 1] + step;
        }
    }
};

const LevelTotals& totals() {
    static const LevelTotals t;
    return t;
}

} // namespace

int32_t ComputePlayerLevel(int32_t points) {
    if (points < 100) return 1;
    const LevelTotals& t = totals();
    // 204 points are level 2 and 205 are level 3.
    for (int32_t level = 2; level <= 59; ++level)
        if (points < t.total[level - 1]) return level;
    return 60;
}

int32_t ComputeLevelPoints(int32_t steps) {
    if (steps < 1) return 100;
    // Larger counts read the last total.
    if (steps > kLevelStepCount - 1) steps = kLevelStepCount - 1;
    return totals().total[steps];
}
