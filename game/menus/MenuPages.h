// The small menu pages: the menu screens' key bindings and logo, the car set-up camera, the cup
// list, the about screen and the paint screen with its colour conversions.
#pragma once

#include "core/GamePage.h"

#include <cstdint>

// Hue 0..360, saturation 0..100, value 0..255.
struct PaintHsv {
    double hue = 0;
    double saturation = 0;
    double value = 0;
};
// A packed 0x00RRGGBB colour; ties of the maximum go to blue, then green, then red.
PaintHsv RgbToHsv(uint32_t rgb);
// Hue in degrees (360 wraps), saturation and value 0..1; channels × 255 truncated, packed.
uint32_t HsvToRgb(double hue, double saturation, double value);

// The regional logo clip is shown only in language 9.
void ShowRegionalLogo(int32_t movieId, const char* path);
// The cup list's page for the current cup id: 0 for none (-1), else the cup's index or -1.
int32_t CupListPageFor(int32_t currentCupId);
// "decal_specific" d: grid page d / 6, slot d mod 6 + 1.
void DecalGridOf(int32_t decal, int32_t& page, int32_t& slot);

class GP_MenuScreen : public GamePage {
public:
    void Activate() override;
    void OnFlashCall(const MenuEvent* event) override;
    void OnKey(int action, int key) override;
};

class GP_CarSetupCamera : public GamePage {
public:
    void OnCameraEvent() override;
};

class GP_CupList : public GamePage {
public:
    void Activate() override;
};

class GP_InfoScreen : public GamePage {
public:
    void Activate() override;
};

class GP_Paint : public GamePage {
public:
    void Activate() override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
    int32_t GetPart() const { return m_part; }
    // The sliders of the current part refreshed (reset: the custom colour becomes the car's).
    void RefreshSliders(bool reset);

private:
    int32_t m_part = 0;
};

// Set by the space key of the menu screens; read when the race cars are made.
extern bool sQuickStartKey;
