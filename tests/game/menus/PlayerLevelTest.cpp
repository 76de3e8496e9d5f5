// Player levels from points and the points of a number of level steps.
#include "menus/PlayerLevel.h"

#include <gtest/gtest.h>

#include <climits>

// Everything below stays inside this file when unity builds join test files.
namespace player_level_test {

namespace {

TEST(PlayerLevel, PointsGiveTheirLevel) {
    const struct {
        int32_t points;
        int32_t level;
    } cases[] = {
        {INT_MIN, 1}, {-1, 1},   {0, 1},      {99, 1},     {100, 2},    {204, 2},       {205, 3},
        {314, 3},     {315, 4},  {1339, 10},  {1340, 11},  {41524, 59}, {41525, 60},    {45080, 60},
        {1000000000, 60}, {INT_MAX, 60},
    };
    for (const auto& c : cases) EXPECT_EQ(ComputePlayerLevel(c.points), c.level) << c.points;
}

TEST(PlayerLevel, StepsGiveTheirPointsTotal) {
    const struct {
        int32_t steps;
        int32_t points;
    } cases[] = {
        {INT_MIN, 100}, {-5, 100}, {0, 100},      {1, 205},      {2, 315},  {3, 430},
        {9, 1340},      {58, 41525}, {59, 45080}, {60, 45080},   {1000, 45080},
    };
    for (const auto& c : cases) EXPECT_EQ(ComputeLevelPoints(c.steps), c.points) << c.steps;
}

TEST(PlayerLevel, EveryLevelStartsAtItsPointsTotal) {
    for (int32_t level = 2; level <= 60; ++level) {
        const int32_t start = ComputeLevelPoints(level - 2);
        EXPECT_EQ(ComputePlayerLevel(start), level) << level;
        EXPECT_EQ(ComputePlayerLevel(start - 1), level - 1) << level;
    }
}

} // namespace

} // namespace player_level_test
