// The device detail settings over every device row, unknown ids, forced-low mode, television
// output, multiplayer races and small and large render targets.
#include "race/DeviceDetailSettings.h"

#include "core/GameAccessors.h"

#include "support/TestSupport.h"
#include "video/CNullDriver.h"

#include <gtest/gtest.h>

#include <initializer_list>

// Everything below stays inside this file when unity builds join test files.
namespace device_detail_settings_test {

namespace {

using namespace zorvik;

// Checks the device detail settings against a second statement of the same rules: expected()
// builds a whole record from the inputs, and expectEqual() compares it with the one
// ApplyDeviceDetailSettings filled in. The first test walks a full grid of inputs this way; later
// ones look at values kept between calls, the hooks and the player's choice of a detail row.
// Applying settings also writes process-wide detail levels, and the form that takes just a flag
// fills g_deviceDetailSettings, so the tests that apply settings put back the globals they touched
// before they end.
bool among(int32_t row, std::initializer_list<int32_t> rows) {
    for (int32_t r : rows)
        if (r == row) return true;
    return false;
}

// The record the rules give for one set of inputs, written out field by field.
DeviceDetailSettings expected(int32_t modelId, bool forced, bool tv, bool multiplayer, bool smallTarget) {
    // Ids outside 0 to 13 fall back to row 12. Two rows are kept from here on: the real one, and
    // the one in effect, which forced-low mode turns into 0. With model 11 forced low, real is 11
    // and row is 0.
    const int32_t real = modelId >= 0 && modelId <= 13 ? modelId : 12;
    const int32_t row = forced ? 0 : real;
    const bool old = among(row, {0, 1, 5, 6});
    const bool high = row >= 11;
    DeviceDetailSettings e;
    e.deviceRow = row;
    e.menuCarDetailLevel = forced ? 2 : 3;
    e.playerCarDetailLevel = old ? 2 : 3;
    // The forced test has to come first. Forced-low mode runs on row 0, which is also an old row,
    // yet it sees to 100000 where an unforced row 0 sees to 70000.
    e.viewDistance = forced ? 100000.f : old ? 70000.f : high ? 200000.f : 150000.f;
    e.carShadows = 0;
    e.postEffectScale = 1.f;
    e.carEffectLevelA = among(row, {2, 3}) || row >= 7;
    e.carEffectLevelB = 1;
    e.particleFactor = forced ? 0.f : old ? 0.5f : 1.f;
    // The one field taken from the real row: a forced-low model 11 keeps sound detail 1 although
    // its other values come from row 0.
    e.soundDetail = among(real, {2, 3, 4}) || real >= 7;
    // Row 0 is an old row too, so it is tested before the old group; otherwise it would get 10
    // instead of 16. The nitro trail below follows the same order.
    e.skidTrailCapacity = row == 0 ? 16 : old ? 10 : 24;
    e.nitroTrailCapacity = row == 0 ? 5 : old ? 3 : 6;
    e.cameraValueA = old ? 10.f : 5.f;
    e.physicsScale = row == 1 ? 2.f : 1.f;
    e.sunFlag = high;
    e.highDetailEffects = high;
    e.simplePlayerCar = e.playerCarDetailLevel == 3 && (among(row, {2, 3, 4}) || row >= 7);
    e.pvrtc2Textures = old;
    // Multiplayer and forced-low mode both switch the television textures off. The high-resolution
    // track model further down reads this field, so it must be set before that line.
    e.tvTextures = tv && !multiplayer && !forced;
    e.postEffectFlag = 0;
    e.gameUpdateFlag = 1;
    e.roadSpecular = row == 3 || high;
    e.renderFlag = among(row, {2, 3, 4}) || row >= 7;
    e.sameCarForOpponents = 0;
    e.carMorphing = among(row, {2, 3}) || row >= 7;
    e.engineSoundCount = among(row, {0, 5, 6}) ? 1 : row == 1 ? 2 : 3;
    e.smallScreen = smallTarget;
    e.carReflection = high;
    e.trackColourFades = high;
    e.highResTrackModel = high && !e.tvTextures;
    e.highDetailPostEffects = high;
    return e;
}

float expectedRenderFactor(int32_t row) {
    // Rows 11 to 13 match none of the lists and reach the last return, 0.1. The -1 of rows 4, 8
    // and 10 is also what a row outside the table gives, as the hooks test shows.
    if (among(row, {0, 1, 5, 6})) return 0.7f;
    if (row == 2) return 0.6f;
    if (among(row, {3, 7, 9})) return 0.4f;
    if (among(row, {4, 8, 10})) return -1.f;
    return 0.1f;
}

void expectEqual(const DeviceDetailSettings& a, const DeviceDetailSettings& e) {
// The macro prints the field's name with a mismatch, and EXPECT rather than ASSERT lets one run
// report all the differing fields. A field added to the record needs a line here and one in
// expected(), or it goes unchecked.
#define QX_FIELD(f) EXPECT_EQ(a.f, e.f) << #f
    QX_FIELD(deviceRow);
    QX_FIELD(menuCarDetailLevel);
    QX_FIELD(playerCarDetailLevel);
    QX_FIELD(viewDistance);
    QX_FIELD(carShadows);
    QX_FIELD(postEffectScale);
    QX_FIELD(carEffectLevelA);
    QX_FIELD(carEffectLevelB);
    QX_FIELD(particleFactor);
    QX_FIELD(soundDetail);
    QX_FIELD(skidTrailCapacity);
    QX_FIELD(nitroTrailCapacity);
    QX_FIELD(cameraValueA);
    QX_FIELD(physicsScale);
    QX_FIELD(sunFlag);
    QX_FIELD(highDetailEffects);
    QX_FIELD(simplePlayerCar);
    QX_FIELD(pvrtc2Textures);
    QX_FIELD(tvTextures);
    QX_FIELD(postEffectFlag);
    QX_FIELD(gameUpdateFlag);
    QX_FIELD(roadSpecular);
    QX_FIELD(renderFlag);
    QX_FIELD(sameCarForOpponents);
    QX_FIELD(carMorphing);
    QX_FIELD(engineSoundCount);
    QX_FIELD(smallScreen);
    QX_FIELD(carReflection);
    QX_FIELD(trackColourFades);
    QX_FIELD(highResTrackModel);
    QX_FIELD(highDetailPostEffects);
#undef QX_FIELD
}

TEST(DeviceDetailSettings, EveryRowAndModeGivesTheTableValues) {
    auto small = qxtest::adopt(video::createNullDriver(nullptr, core::dimension2di(480, 320)));
    auto large = qxtest::adopt(video::createNullDriver(nullptr, core::dimension2di(1024, 768)));
    // Models -1 and 14 lie just outside the table on either side. The grid is 16 models by two
    // values each of forced, television, multiplayer and driver, 256 combinations in all.
    for (int32_t model = -1; model <= 14; ++model)
        for (int forced = 0; forced < 2; ++forced)
            for (int tv = 0; tv < 2; ++tv)
                for (int multiplayer = 0; multiplayer < 2; ++multiplayer)
                    for (video::CNullDriver* driver : {small.get(), large.get()}) {
                        const bool smallTarget = driver == small.get();
                        SCOPED_TRACE(::testing::Message() << "model " << model << (forced ? " forced" : "")
                                                          << (tv ? " tv" : "") << (multiplayer ? " multiplayer" : "")
                                                          << (smallTarget ? " 480x320" : " 1024x768"));
                        // The two drivers live through the whole grid, so the option is cleared
                        // first; a value left by an earlier combination would hide whether this
                        // call set it.
                        driver->setOption(16, false);
                        DeviceDetailInputs in;
                        in.modelId = model;
                        in.forcedLow = forced;
                        in.televisionConnected = tv;
                        in.multiplayer = multiplayer;
                        // A new record per combination is needed because the small-screen field is
                        // not cleared by a later call: reusing one would carry a 1 from the
                        // 480x320 driver to the large one.
                        DeviceDetailSettings out;
                        ApplyDeviceDetailSettings(in, driver, out);
                        const DeviceDetailSettings e = expected(model, forced, tv, multiplayer, smallTarget);
                        expectEqual(out, e);
                        // Option 16 of the driver for rows 11 to 13 only.
                        EXPECT_EQ(driver->getOption(16), e.deviceRow >= 11);
                        // The levels IsHighDetailLevel reads.
                        EXPECT_EQ(g_nMenuDetailLevel, e.menuCarDetailLevel);
                        EXPECT_EQ(g_nRaceDetailLevel, e.playerCarDetailLevel);
                        EXPECT_EQ(GetDeviceRenderFactor(out.deviceRow), expectedRenderFactor(out.deviceRow));
                    }
    // These levels are process-wide, so they go back to 0 for the tests that run after this one.
    g_nMenuDetailLevel = 0;
    g_nRaceDetailLevel = 0;
}

TEST(DeviceDetailSettings, ForcedLowKeepsTheRealDevicesSound) {
    // An iPad 2 row in a multiplayer race: row 0 values except the sound.
    DeviceDetailInputs in;
    in.modelId = 11;
    in.forcedLow = true;
    DeviceDetailSettings out;
    ApplyDeviceDetailSettings(in, nullptr, out);
    EXPECT_EQ(out.deviceRow, 0);
    EXPECT_EQ(out.soundDetail, 1);
    EXPECT_EQ(out.menuCarDetailLevel, 2);
    EXPECT_EQ(out.viewDistance, 100000.f);
    EXPECT_EQ(out.particleFactor, 0.f);
    EXPECT_EQ(out.pvrtc2Textures, 1);
    // Row 0 itself has no sound detail.
    in.modelId = 0;
    // Forced-low is still on here, so both calls use row 0; what changes the sound from 1 to 0 is
    // the real model alone.
    ApplyDeviceDetailSettings(in, nullptr, out);
    EXPECT_EQ(out.soundDetail, 0);
    g_nMenuDetailLevel = 0;
    g_nRaceDetailLevel = 0;
}

TEST(DeviceDetailSettings, SmallScreenIsNeverClearedAndHighResModelFollowsTheTelevision) {
    auto small = qxtest::adopt(video::createNullDriver(nullptr, core::dimension2di(480, 320)));
    // One pixel wider than the small target, which pins the limit: a width of 480 counts as small
    // and 481 does not.
    auto wide = qxtest::adopt(video::createNullDriver(nullptr, core::dimension2di(481, 320)));
    DeviceDetailSettings out;
    DeviceDetailInputs in;
    in.modelId = 12;
    ApplyDeviceDetailSettings(in, wide.get(), out);
    EXPECT_EQ(out.smallScreen, 0);
    ApplyDeviceDetailSettings(in, small.get(), out);
    EXPECT_EQ(out.smallScreen, 1);
    // The same record goes through wide, small and wide again. The first call shows that a wide
    // target does not set the field, the last that it does not reset it either.
    ApplyDeviceDetailSettings(in, wide.get(), out);
    EXPECT_EQ(out.smallScreen, 1);
    // No driver: no render target to measure.
    DeviceDetailSettings fresh;
    ApplyDeviceDetailSettings(in, nullptr, fresh);
    EXPECT_EQ(fresh.smallScreen, 0);

    // Rows 11 to 13: the high-resolution model without television textures only, also after a
    // call that set it.
    EXPECT_EQ(out.highResTrackModel, 1);
    // The record enters with the high-resolution model on, so this shows the field being written
    // both ways: television textures turn it off, and multiplayer, which drops those textures,
    // turns it on again.
    in.televisionConnected = true;
    ApplyDeviceDetailSettings(in, wide.get(), out);
    EXPECT_EQ(out.tvTextures, 1);
    EXPECT_EQ(out.highResTrackModel, 0);
    in.multiplayer = true;
    ApplyDeviceDetailSettings(in, wide.get(), out);
    EXPECT_EQ(out.tvTextures, 0);
    EXPECT_EQ(out.highResTrackModel, 1);
    g_nMenuDetailLevel = 0;
    g_nRaceDetailLevel = 0;
}

TEST(DeviceDetailSettings, TheGameStepReadsItsHooks) {
    DeviceDetailHooks& hooks = GetDeviceDetailHooks();
    // The hooks are reached by reference, so a copy is kept to restore them. The lambda set below
    // captures local variables by reference and must not stay installed once this test returns.
    const DeviceDetailHooks saved = hooks;
    int copies = 0;
    // Starts as true so that the later EXPECT_FALSE proves that the hook was called with false,
    // not merely that the variable was left alone.
    bool copied = true;
    hooks.deviceModelId = [] { return 13; };
    hooks.televisionConnected = [] { return true; };
    hooks.multiplayerFlag = [] { return false; };
    hooks.setSmallScreenTextures = [&](bool on) {
        ++copies;
        copied = on;
    };
    // No game: no driver, so no render target measured.
    g_deviceDetailSettings = DeviceDetailSettings();
    ApplyDeviceDetailSettings(false);
    EXPECT_EQ(g_deviceDetailSettings.deviceRow, 13);
    EXPECT_EQ(g_deviceDetailSettings.tvTextures, 1);
    EXPECT_EQ(copies, 1);
    EXPECT_FALSE(copied);
    EXPECT_FLOAT_EQ(GetDeviceRenderFactor(), 0.1f);

    ApplyDeviceDetailSettings(true);
    EXPECT_EQ(g_deviceDetailSettings.deviceRow, 0);
    EXPECT_EQ(g_deviceDetailSettings.tvTextures, 0);
    EXPECT_FLOAT_EQ(GetDeviceRenderFactor(), 0.7f);

    // Unset hooks: the default row, no television.
    hooks = DeviceDetailHooks();
    // With no hook to name a model the default row is used, and with none to report a television
    // the textures stay off.
    ApplyDeviceDetailSettings(false);
    EXPECT_EQ(g_deviceDetailSettings.deviceRow, kDefaultDeviceRow);
    EXPECT_EQ(g_deviceDetailSettings.tvTextures, 0);
    EXPECT_EQ(GetDeviceRenderFactor(-1), -1.f);
    EXPECT_EQ(GetDeviceRenderFactor(kDeviceRowCount), -1.f);

    hooks = saved;
    g_deviceDetailSettings = DeviceDetailSettings();
    g_nMenuDetailLevel = 0;
    g_nRaceDetailLevel = 0;
}

// The graphics detail's three steps fill rows 10, 11 and 12 on the default machine; only what is
// drawn differs from the default row: the driving, the camera, the trails' lengths and the
// sounds are the default row's on every step. The sound detail stays the machine's.
TEST(DeviceDetailSettings, TheGraphicsDetailStepsChangeOnlyWhatIsDrawn) {
    const struct {
        int32_t step;
        int32_t row;
    } steps[] = {{kDetailNotChosen, -1}, {kDetailLow, 10}, {kDetailMedium, 11}, {kDetailHigh, 12}, {4, -1}, {-1, -1}};
    for (const auto& c : steps) {
        // The mapping is checked both ways for the real steps. Steps without a row give -1 and are
        // skipped in the way back, since not-chosen, 4 and -1 all share that answer.
        EXPECT_EQ(DetailRowOfStep(c.step), c.row) << c.step;
        if (c.row >= 0) EXPECT_EQ(StepOfDetailRow(c.row), c.step);
    }
    EXPECT_EQ(StepOfDetailRow(0), kDetailNotChosen);
    EXPECT_EQ(StepOfDetailRow(13), kDetailNotChosen);
    EXPECT_EQ(StepOfDetailRow(kDefaultDeviceRow), kDetailHigh) << "the default row is a step";

    DeviceDetailInputs in;
    in.modelId = 12;
    DeviceDetailSettings base;
    ApplyDeviceDetailSettings(in, nullptr, base);
    for (int32_t step = kDetailLow; step <= kDetailHigh; ++step) {
        SCOPED_TRACE(step);
        // The chosen row replaces the machine's row 12 while modelId stays the same. On the last
        // step the two are equal, so that round compares row 12 with itself.
        in.detailRow = DetailRowOfStep(step);
        DeviceDetailSettings out;
        ApplyDeviceDetailSettings(in, nullptr, out);
        EXPECT_EQ(out.deviceRow, in.detailRow);
        EXPECT_EQ(out.physicsScale, base.physicsScale);
        EXPECT_EQ(out.carMorphing, base.carMorphing);
        EXPECT_EQ(out.cameraValueA, base.cameraValueA);
        EXPECT_EQ(out.playerCarDetailLevel, base.playerCarDetailLevel);
        EXPECT_EQ(out.menuCarDetailLevel, base.menuCarDetailLevel);
        EXPECT_EQ(out.engineSoundCount, base.engineSoundCount);
        EXPECT_EQ(out.soundDetail, base.soundDetail);
        EXPECT_EQ(out.skidTrailCapacity, base.skidTrailCapacity);
        EXPECT_EQ(out.nitroTrailCapacity, base.nitroTrailCapacity);
        EXPECT_EQ(out.particleFactor, base.particleFactor);
        EXPECT_EQ(out.carEffectLevelA, base.carEffectLevelA);
        EXPECT_EQ(out.carEffectLevelB, base.carEffectLevelB);
        EXPECT_EQ(out.sameCarForOpponents, base.sameCarForOpponents);
        EXPECT_EQ(out.pvrtc2Textures, base.pvrtc2Textures);
        EXPECT_EQ(out.highDetailEffects, step >= kDetailMedium ? 1 : 0);
        EXPECT_EQ(out.viewDistance, step >= kDetailMedium ? 200000.f : 150000.f);
    }
    // Forced-low mode wins over the chosen row; the sound detail is the machine's whatever row.
    in.detailRow = 12;
    in.forcedLow = true;
    DeviceDetailSettings low;
    ApplyDeviceDetailSettings(in, nullptr, low);
    EXPECT_EQ(low.deviceRow, 0);
    in.forcedLow = false;
    // The real model now differs from the chosen row: model 5 is an old row without sound detail,
    // while everything drawn follows row 12.
    in.modelId = 5;
    DeviceDetailSettings phone;
    ApplyDeviceDetailSettings(in, nullptr, phone);
    EXPECT_EQ(phone.deviceRow, 12);
    EXPECT_EQ(phone.soundDetail, 0) << "row 5's sound";
    g_nMenuDetailLevel = 0;
    g_nRaceDetailLevel = 0;
}

TEST(DeviceDetailSettings, AFirstLaunchTakesTheLighterStepOnASoftwareRenderer) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                 {"softpipe", true},
                 {"Mesa swrast", true},
                 {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                 {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
                 {"", false},
                 {nullptr, false}};
    for (const auto& c : cases) {
        // The table holds a null pointer, which cannot be printed as a string, so the trace gets a
        // word instead.
        SCOPED_TRACE(c.renderer ? c.renderer : "null");
        // The match needs more than the word LLVM: the Radeon string names LLVM 15.0.6 and is
        // still a hardware renderer. An empty or null name counts as hardware and gets the high
        // step.
        EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software);
        EXPECT_EQ(FirstLaunchDetailStep(c.renderer), c.software ? kDetailMedium : kDetailHigh);
    }
}

// The game's step fills the record from the chosen row, the machine's model otherwise; the
// launcher's row is marked forced, a row outside the table is none.
TEST(DeviceDetailSettings, TheGameStepTakesTheChosenDetailRow) {
    DeviceDetailHooks& hooks = GetDeviceDetailHooks();
    const DeviceDetailHooks saved = hooks;
    hooks.deviceModelId = [] { return 12; };
    SetDetailRow(11);
    ApplyDeviceDetailSettings(false);
    EXPECT_EQ(g_deviceDetailSettings.deviceRow, 11);
    EXPECT_EQ(DetailRowInUse(), 11);
    EXPECT_FALSE(IsDetailRowForced());
    // Again in the last step's mode: forced-low stays forced-low.
    ApplyDeviceDetailSettings(true);
    // Reapplying repeats the mode of the last apply call. The chosen row is still 11 and is
    // reported as in use, but forced-low mode holds the record on row 0.
    ReapplyDeviceDetailSettings();
    EXPECT_EQ(g_deviceDetailSettings.deviceRow, 0);
    EXPECT_EQ(DetailRowInUse(), 11);
    // Leaves forced-low mode before the next reapply, which would otherwise repeat it and give row
    // 0 instead of the forced row 5.
    ApplyDeviceDetailSettings(false);
    ForceDetailRow(5);
    EXPECT_TRUE(IsDetailRowForced());
    ReapplyDeviceDetailSettings();
    EXPECT_EQ(g_deviceDetailSettings.deviceRow, 5);
    // A row outside the table replaces the row 5 set before it with -1, no choice, so the row in
    // use falls back to the model id 12 that the hook reports.
    SetDetailRow(99);
    EXPECT_EQ(GetDetailRow(), -1);
    EXPECT_EQ(DetailRowInUse(), 12) << "the machine's row";
    // The chosen row and its forced mark are process-wide as well; clearing them leaves the
    // machine's own row for later tests.
    ForceDetailRow(-1);
    EXPECT_FALSE(IsDetailRowForced());
    hooks = saved;
    g_deviceDetailSettings = DeviceDetailSettings();
    g_nMenuDetailLevel = 0;
    g_nRaceDetailLevel = 0;
}

} // namespace

}  // namespace device_detail_settings_test
