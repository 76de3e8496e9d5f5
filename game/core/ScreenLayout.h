// The layout the menus and the head-up display take: the phones' movies, made for a 480 x 320
// stage (3:2), or the tablets' "_IPAD" movies, made for 1024 x 768 (4:3). On the phone the device
// model decides; a desktop window can take any shape, so the shell chooses the layout whose shape
// is nearest to its view's, and chooses again when the view changes size. The movies are shown
// whole, letterboxed where the view's shape differs from their stage's.
#pragma once

#include <cstdint>

enum class ScreenLayout { Phone, Tablet };

// The stage size of a layout's movies.
constexpr int32_t kPhoneStageWidth = 480;
constexpr int32_t kPhoneStageHeight = 320;
constexpr int32_t kTabletStageWidth = 1024;
constexpr int32_t kTabletStageHeight = 768;

// Model rows 7, 11 and 12 are the tablets.
ScreenLayout ScreenLayoutOfModel(int32_t model);
// The layout whose stage shape is nearest to a view of this size (turned to landscape: its long
// side across): 4:3 and squarer views take the tablets', 3:2 and wider the phones'.
ScreenLayout ScreenLayoutForView(int32_t width, int32_t height);

// The layout now: the shell's choice for its view once made (SetScreenLayout), else the one of
// the game's device model (a game without the shell: tools and tests).
ScreenLayout GetScreenLayout();
bool IsTabletLayout();
// Answers whether the layout changed.
bool SetScreenLayout(ScreenLayout layout);
void ClearScreenLayout();
