// The layout the menus and the head-up display take: the phones' movies, made for a 480 x 320
// stage (3:2), or the tablets' "_IPAD" movies, made for 1024 x 768 (4:3). On the phone the device
// model decides; a desktop window can take any shape, so the shell chooses the layout whose shape
// is nearest to its view's, and chooses again when the view changes size. The movies are shown
// whole, letterboxed where the view's shape differs from their stage's. A window is never turned:
// one narrower than the layout's stage shows the game in a band of the stage's shape across it.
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
// The layout whose stage shape is nearest to a view of this size: 4:3 and squarer views (portrait
// ones too) take the tablets', 3:2 and wider the phones'.
ScreenLayout ScreenLayoutForView(int32_t width, int32_t height);

// Where the game's view lies in a window: the whole window when it is at least as wide for its
// height as the layout's stage; else a band of the stage's shape across the window's width,
// centred, with bars above and below. A window of no area gives no frame.
struct ScreenFrame {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenFrame&) const = default;
};
ScreenFrame ScreenFrameInWindow(int32_t width, int32_t height, ScreenLayout layout);

// The layout now: the shell's choice for its view once made (SetScreenLayout), else the one of
// the game's device model (a game without the shell: tools and tests).
ScreenLayout GetScreenLayout();
bool IsTabletLayout();
// Answers whether the layout changed.
bool SetScreenLayout(ScreenLayout layout);
// The shell chose the layout for its window (SetScreenLayout since the last ClearScreenLayout):
// only then is the game's view placed in the window by ScreenFrameInWindow; a game without the
// shell (tools, tests) draws on its whole surface.
bool IsScreenLayoutChosen();
void ClearScreenLayout();
