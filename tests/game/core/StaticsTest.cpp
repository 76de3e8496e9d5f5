/*
 * Checks a millisecond clock, two random draws and a group of constant tables. The clock and the
 * draws keep their state in a FileClockState that the caller passes in, so the tests build their
 * own states, set seeds by hand and compare results with worked numbers. The tables are checked
 * through sampled entries and through loops over rules that many rows share. No test here reads
 * what another left behind.
 */
#include "core/GameStatics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace statics_test {

TEST(StaticsTest, ClockStartsWithinTheFirstSecondAndFollowsElapsedTime) {
    FileClockState state;
    const int32_t first = GetTimeMs(state);
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 999);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int32_t later = GetTimeMs(state);
    // The sleep lasts at least 30 ms. The bound of 29 leaves one millisecond for whole-number
    // timing, and the wide upper bound of 1000 lets a busy machine wake the thread late.
    EXPECT_GE(later - first, 29);
    EXPECT_LT(later - first, 1000);
    // Never goes back.
    int32_t previous = later;
    for (int i = 0; i < 1000; ++i) {
        const int32_t now = GetTimeMs(state);
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(StaticsTest, FileStateSeedIsItsFirstClockValue) {
    const FileClockState state = MakeFileClockState();
    EXPECT_TRUE(state.baseSet);
    EXPECT_LE(state.seed, 999u);
    // This file's own clock runs from its own base.
    EXPECT_GE(GetTimeMs(), 0);
}

// From seed 0 the multiplied part vanishes, so the new seed is the bare increment: 1196435762 for
// the int draw, 1013904223 for the float draw. The drawn number is the seed's upper 16 bits,
// 1196435762 / 65536 = 18256 and 1013904223 / 65536 = 15470, both rounded down.
TEST(StaticsTest, RandomDrawsFollowTheirFormulas) {
    FileClockState state;
    state.seed = 0;
    EXPECT_EQ(GetRandomInt(state), 18256u);
    EXPECT_EQ(state.seed, 1196435762u);

    state.seed = 0;
    // Dividing by 65535 lets the highest draw reach the upper bound itself. The tolerance is tight
    // enough to tell this from dividing by 65536, which would differ by about 3.6e-6.
    EXPECT_NEAR(GetRandomFloat(state, 0.f, 1.f), 15470.f / 65535.f, 1e-6f);
    EXPECT_EQ(state.seed, 1013904223u);

    // Both draws advance the same seed.
    state.seed = 0;
    GetRandomInt(state);
    const uint32_t expected = 1196435762u * 1664525u + 1013904223u;
    GetRandomFloat(state, 0.f, 1.f);
    EXPECT_EQ(state.seed, expected);
}

TEST(StaticsTest, RandomDrawsStayInRangeAndRepeatWithTheSeed) {
    FileClockState a, b;
    a.seed = b.seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t n = GetRandomInt(a);
        ASSERT_LE(n, 65535u);
        // State b repeats each draw of a right after it, so both seeds stay in step. A draw added
        // for only one of them would break the later comparisons.
        ASSERT_EQ(n, GetRandomInt(b));
        const float f = GetRandomFloat(a, -3.f, 5.f);
        ASSERT_GE(f, -3.f);
        ASSERT_LE(f, 5.f);
        ASSERT_EQ(f, GetRandomFloat(b, -3.f, 5.f));
    }
}

TEST(StaticsTest, TwoFilesDrawingInTurnsFollowTheirOwnSequences) {
    FileClockState alone, first, second;
    alone.seed = first.seed = 7;
    second.seed = 99;
    for (int i = 0; i < 50; ++i) {
        // The state alone is the reference, with the same seed as first. The draw from second in
        // between would show in first if the two shared a seed.
        const uint32_t expected = GetRandomInt(alone);
        GetRandomInt(second);
        EXPECT_EQ(GetRandomInt(first), expected);
    }
}

TEST(StaticsTest, CameraPresetRowsHoldTheirValues) {
    const struct {
        int row;
        CameraPreset preset;
    } cases[] = {
        {0, {70, 0, 0, 100, 50, 0, 0, 300, 0, 0, 1}},
        {1, {70, 0, 10, 102.5f, 10, 0, 0, 300, 0, 0, 1}},
        {3, {60, 0, 0, 200, -480, 0, 130, 305, 1, 1, 1}},
        {6, {60, 0, 0, 90, 200, 0, 90, 2000, 1, 0, 0}},
        {16, {85, 20, 150, 150, -270, 0, 0, -100, 0, 0, 1}},
        {27, {70, 0, 100, 250, -1000, 1, 1, 1, 0, 0, 1}},
        {32, {60, 0, 0, 200, -380, 0, 130, 305, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const CameraPreset& p = sCameraPresets[c.row];
        SCOPED_TRACE(c.row);
        EXPECT_EQ(p.fov, c.preset.fov);
        EXPECT_EQ(p.roll, c.preset.roll);
        EXPECT_EQ(p.posX, c.preset.posX);
        EXPECT_EQ(p.posY, c.preset.posY);
        EXPECT_EQ(p.posZ, c.preset.posZ);
        EXPECT_EQ(p.targetX, c.preset.targetX);
        EXPECT_EQ(p.targetY, c.preset.targetY);
        EXPECT_EQ(p.targetZ, c.preset.targetZ);
        EXPECT_EQ(p.flagA, c.preset.flagA);
        EXPECT_EQ(p.flagB, c.preset.flagB);
        EXPECT_EQ(p.flagC, c.preset.flagC);
    }
    // Only rows 3, 4, 6 and 32 leave flag C clear or set A; every other row is 0 0 1.
    for (int row = 0; row < kCameraPresetCount; ++row) {
        if (row == 3 || row == 4 || row == 6 || row == 32) continue;
        EXPECT_EQ(sCameraPresets[row].flagA, 0) << row;
        EXPECT_EQ(sCameraPresets[row].flagB, 0) << row;
        EXPECT_EQ(sCameraPresets[row].flagC, 1) << row;
        // A row left zero-filled would fail here and on flag C.
        EXPECT_GE(sCameraPresets[row].fov, 30.f) << row;
    }
}

TEST(StaticsTest, VectorAndColourTablesHoldTheirValues) {
    EXPECT_EQ(kHalfVector.X, 0.5f);
    EXPECT_EQ(kHalfVector.Z, 0.5f);
    EXPECT_EQ(sCameraVectors[3].Y, 10.f);
    EXPECT_EQ(sCameraVectors[4].Z, -25.f);
    EXPECT_EQ(sCameraVectors[6].Z, 0.25f);
    EXPECT_EQ(sCameraVectors[12].X, 0.65f);
    EXPECT_EQ(sCameraVectors[13].X, 9.f);
    EXPECT_EQ(sCameraVectors[13].Z, 6.f);

    EXPECT_EQ(sCarColors[0].r, 0.9f);
    EXPECT_EQ(sCarColors[6].g, 0.313f);
    EXPECT_EQ(sCarColors[8].b, 1.f);
    for (const auto& c : sCarColors) EXPECT_EQ(c.a, 1.f);

    EXPECT_EQ(sFlareColors[3].r, 230);
    EXPECT_EQ(sFlareColors[3].a, 26);
    EXPECT_EQ(sFlareColors[4].b, 237);
    EXPECT_EQ(sFlareColors[6].b, 179);
    EXPECT_EQ(sMarkerColors[0].g, 100);
    EXPECT_EQ(sMarkerColors[1].r, 200);
    EXPECT_EQ(sMarkerColors[1].a, 100);
}

TEST(StaticsTest, MessageTypeIdsFollowTheRegistrationOrder) {
    // The position in the array is the id, so a name inserted at index 7 would shift those at 10
    // and 15 and fail here. The loop below compares text, each pair once, to catch a name listed
    // twice.
    EXPECT_STREQ(kGameMessageTypeNames[0], "MsgCarControl");
    EXPECT_STREQ(kGameMessageTypeNames[5], "MsgGetLobbyUserInfo");
    EXPECT_STREQ(kGameMessageTypeNames[10], "MsgSkipTrackPreview");
    EXPECT_STREQ(kGameMessageTypeNames[15], "MsgSetLap");
    for (int i = 0; i < kGameMessageTypeCount; ++i)
        for (int j = i + 1; j < kGameMessageTypeCount; ++j)
            EXPECT_STRNE(kGameMessageTypeNames[i], kGameMessageTypeNames[j]);
}

}  // namespace statics_test
