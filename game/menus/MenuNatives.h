// The global native functions the menu movies call: one registration table of 100 names in their
// order. An entry without a body is not registered (a movie calling it gets an undefined value);
// the areas that build those natives fill their entries of this table.
#pragma once

namespace swfplayer {
struct fn_call;
}

using MenuNativeFunction = void (*)(const swfplayer::fn_call& fn);

struct MenuNativeEntry {
    const char* name;
    MenuNativeFunction body;
};

constexpr int kMenuNativeCount = 100;
extern const MenuNativeEntry kMenuNatives[kMenuNativeCount];

// Where the registration goes (tests record it); null: the Flash player's global natives.
using MenuNativeRegistrar = void (*)(const char* name, MenuNativeFunction fn);
void SetMenuNativeRegistrar(MenuNativeRegistrar registrar);

// Registers every entry with a body, in table order, then the store page's natives and the
// game's own natives (kGameMenuNatives).
void RegisterMenuNatives();

// Natives the project's own movies call besides the table.
constexpr int kGameMenuNativeCount = 2;
extern const MenuNativeEntry kGameMenuNatives[kGameMenuNativeCount];

// Bodies of this table that belong to the main menu.
void NativeCareerSelectCar(const swfplayer::fn_call& fn);
void NativeCareerStartRace(const swfplayer::fn_call& fn);
// "career_StartRace": the selected event started with the browsed car, which must be the
// player's (otherwise the alert offers to buy it first).
void StartSelectedCareerRace();
void NativeCareerBack(const swfplayer::fn_call& fn);
void NativeCareerPrevCar(const swfplayer::fn_call& fn);
void NativeCareerNextCar(const swfplayer::fn_call& fn);
void NativeReleaseAcademyCar(const swfplayer::fn_call& fn);
void NativeOnIPad(const swfplayer::fn_call& fn);
void NativeGetRssText(const swfplayer::fn_call& fn);
void NativeSplashScreenRelease(const swfplayer::fn_call& fn);
void NativeBackFromQuickRaceMenu(const swfplayer::fn_call& fn);
void NativePressTextField(const swfplayer::fn_call& fn);
