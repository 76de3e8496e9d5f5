// Every model row can be chosen at launch: each row's name maps back to the row, the platform's
// default name is the default detail row, and the launcher takes rows 0 to 13 only.
#include "app/DeviceModelRows.h"
#include "app/Launcher.h"
#include "LaunchArgs.h"
#include "app/MainLoop.h"
#include "race/DeviceDetailSettings.h"

#include "platform/device/SystemInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace device_model_rows_test {

TEST(DeviceModelRows, EveryRowNameMapsBackToItsRow) {
    for (int32_t row = 0; row < kDeviceModelRowCount; ++row) {
        ASSERT_NE(DeviceModelNameOfRow(row), nullptr) << row;
        EXPECT_EQ(ModelIdFromName(DeviceModelNameOfRow(row)), row) << DeviceModelNameOfRow(row);
    }
    EXPECT_EQ(DeviceModelNameOfRow(-1), nullptr);
    EXPECT_EQ(DeviceModelNameOfRow(kDeviceModelRowCount), nullptr);
    // Nothing set: the platform's default model, the row unknown ids take as well.
    platform::device::setDeviceModelName("");
    EXPECT_EQ(GetDeviceModelId(), kDefaultDeviceRow);
}

TEST(DeviceModelRows, LauncherTakesAModelRow) {
    const struct {
        std::vector<std::string> args;
        bool ok;
        int row;
    } cases[] = {{{}, true, -1},
                 {{"--device-model", "0"}, true, 0},
                 {{"--device-model", "13"}, true, 13},
                 {{"--device-model", "7", "--headless"}, true, 7},
                 {{"--device-model", "14"}, false, -1},
                 {{"--device-model", "-1"}, false, -1},
                 {{"--device-model", "x"}, false, -1},
                 {{"--device-model"}, false, -1}};
    for (const auto& c : cases) {
        app::LaunchOptions options;
        EXPECT_EQ(parseLaunchWords(c.args, options), c.ok) << ::testing::PrintToString(c.args);
        if (c.ok) EXPECT_EQ(options.deviceModel, c.row);
    }
}

}  // namespace device_model_rows_test
