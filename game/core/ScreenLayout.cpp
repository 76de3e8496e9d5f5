/*
 * Decides between the phone and tablet layouts and where the picture sits in a window. A layout
 * set with SetScreenLayout wins; until then, or after ClearScreenLayout, the device model decides.
 */
#include "core/ScreenLayout.h"

#include "core/Game.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

std::optional<ScreenLayout> s_layout;

} // namespace

ScreenLayout ScreenLayoutOfModel(int32_t model) {
    return model == 7 || model == 11 || model == 12 ? ScreenLayout::Tablet : ScreenLayout::Phone;
}

ScreenLayout ScreenLayoutForView(int32_t width, int32_t height) {
    // An empty view has no ratio to take a logarithm of.
    if (width <= 0 || height <= 0) return ScreenLayout::Phone;
    // Nearest in the ratio of the shapes: the boundary lies at the geometric mean of 4:3 and 3:2.
    const double shape = static_cast<double>(width) / height;
    const double tablet = static_cast<double>(kTabletStageWidth) / kTabletStageHeight;
    const double phone = static_cast<double>(kPhoneStageWidth) / kPhoneStageHeight;
    // The boundary is about 1.414: a ratio of 1.40 is Tablet, 1.45 is Phone, and a tie goes to
    // Tablet.
    return std::fabs(std::log(shape / tablet)) <= std::fabs(std::log(shape / phone)) ? ScreenLayout::Tablet
                                                                                     : ScreenLayout::Phone;
}

ScreenFrame ScreenFrameInWindow(int32_t width, int32_t height, ScreenLayout layout) {
    if (width <= 0 || height <= 0) return {};
    const int64_t stageW = layout == ScreenLayout::Tablet ? kTabletStageWidth : kPhoneStageWidth;
    const int64_t stageH = layout == ScreenLayout::Tablet ? kTabletStageHeight : kPhoneStageHeight;
    // Wider than the stage: the 3D view fills the window, the movies stand in its middle.
    if (width * stageH >= height * stageW) return {0, 0, width, height};
    // Rounded to the nearest pixel and at least 1: a 3:2 stage in a window 640 wide and 960 high
    // gets a band of 427, starting at 266.
    const int32_t band = static_cast<int32_t>(std::max<int64_t>(1, (width * stageH + stageW / 2) / stageW));
    return {0, (height - band) / 2, width, band};
}

ScreenLayout GetScreenLayout() {
    if (s_layout) return *s_layout;
    Game* game = Game::GetInstance();
    return ScreenLayoutOfModel(game ? game->m_nDeviceModel : 0);
}

bool IsTabletLayout() { return GetScreenLayout() == ScreenLayout::Tablet; }

bool SetScreenLayout(ScreenLayout layout) {
    // Compared before storing, so a choice equal to the model's layout reports no change yet still
    // overrides the model from then on.
    const bool changed = GetScreenLayout() != layout;
    s_layout = layout;
    return changed;
}

bool IsScreenLayoutChosen() { return s_layout.has_value(); }

void ClearScreenLayout() { s_layout.reset(); }
