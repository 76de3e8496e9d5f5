/*
 * Answers the menu pages' activations, keys and script events, mostly by calling functions on a
 * movie's _root, setting car parameters or asking the game for another state. Singletons are
 * looked up when needed; without a movie manager or a game, movie calls and state changes do
 * nothing. The paint page has the longest path: a script event picks a colour, a decal or a part,
 * GS_MenuMain applies it to the shown car, and RefreshSliders carries colours between the car's
 * parameters and the Flash variables r_value, g_value and b_value. RgbToHsv and HsvToRgb convert
 * on that path, on different scales.
 */
#include "menus/MenuPages.h"

#include "menus/FlashDataBase.h"
#include "menus/GS_MenuMain.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"

#include "core/Game.h"
#include "core/ItemManagers.h"
#include "core/DebugKeys.h"
#include "core/KeyState.h"
#include "core/StateStack.h"
#include "profile/CareerManager.h"
#include "race/CarManager.h"
#include "race/RaceCar.h"

#include "os.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"
#include "swfplayer/character.h"

#include <cmath>
#include <cstring>

bool sQuickStartKey = false;

namespace {

constexpr int32_t kCareerMovie = 4;
namespace menu_pages {
constexpr int32_t kTuningMovie = 18;
} // namespace menu_pages
constexpr int32_t kInfoMovie = 29;
constexpr int32_t kParamColorIndex = 42;
// Each preset takes three parameters, one per paint part: preset p, part m is at 59 + 3 * p + m,
// so preset 2, part 1 is parameter 66.
constexpr int32_t kParamPreset = 59;
// The custom colour's three parts follow the ten presets directly: 59 + 3 * 10 = 89. Colour index
// 10 therefore reaches them through the preset formula too, and these constants must change
// together.
constexpr int32_t kParamCustomColor = 89;
constexpr int32_t kCustomColorIndex = 10;

// The key values are single bits of the pressed-keys word and are tested one by one, so keys that
// go down together each get their action.
constexpr uint32_t kKeySpace = 512u;
constexpr uint32_t kKeyF5 = 262144u;
constexpr uint32_t kKeyF6 = 524288u;
constexpr uint32_t kKeyF7 = 1048576u;

constexpr int32_t kSplashState = 4;

namespace menu_pages {
T_SWFManager* movies() { return T_SWFManager::FindInstance(); }
} // namespace menu_pages

void callRoot(int32_t movie, const char* method, const swfplayer::as_value* args, int32_t count) {
    if (T_SWFManager* m = menu_pages::movies()) m->CallMethod(movie, "_root", method, args, count);
}

namespace menu_pages {
void changeState(int32_t id) {
    if (Game* game = Game::GetInstance()) game->ChangeState(id, false, true);
}
} // namespace menu_pages

namespace menu_pages {
FlashDataBase* flash() { return FlashDataBase::ManageInstance(); }
} // namespace menu_pages

// NaN and infinity become 0, so the conversions to int and the colour arithmetic behind this get a
// finite number.
double flashNumber(const char* name) {
    const double value = menu_pages::flash()->GetNumber(FlashDataBase::FindVariable(name));
    return std::isfinite(value) ? value : 0.0;
}

void setFlashNumber(const char* name, double value) { menu_pages::flash()->SetNumber(FlashDataBase::FindVariable(name), value); }

// A null list counts as nothing unlocked; one item with a state other than 0 is enough for true.
bool anyUnlocked(ItemStateList* list) {
    if (!list) return false;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemState(i) != 0) return true;
    return false;
}

void nativeCloseInfoMenu(const swfplayer::fn_call&) { menu_pages::changeState(5); }

// A member that exists but is undefined counts as absent, which lets the caller go on to the next
// name. A null object is absent too.
bool hasMember(swfplayer::as_object* object, const char* name, swfplayer::as_value* value) {
    return object && object->get_member(name, value) && !value->is_undefined();
}

// Fractions are cut towards zero (2.9 gives 2); NaN and infinity give 0.
int32_t toInt(const swfplayer::as_value& value) {
    const double n = value.to_number();
    return std::isfinite(n) ? static_cast<int32_t>(n) : 0;
}

} // namespace

PaintHsv RgbToHsv(uint32_t rgb) {
    const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    const int max = std::max(r, std::max(g, b));
    const int min = std::min(r, std::min(g, b));
    PaintHsv out;
    // Black leaves here with all three at 0, before the division by max.
    if (max == 0) return out;
    out.value = max;
    const int delta = max - min;
    // Greys have no hue: it stays 0 with saturation 0, and the divisions by delta below are not
    // reached.
    if (delta == 0) return out;
    out.saturation = double(delta) / max * 100.0;
    double h;
    // The sector offsets 4, 2 and 0 place blue at 240, green at 120 and red at 0 degrees. A tie
    // gives the same hue from either branch: for 0x00FFFF blue yields 4 - 1 = 3 and green would
    // yield 2 + 1 = 3, both 180 degrees.
    if (b >= r && b >= g)
        h = 4.0 + double(r - g) / delta;
    else if (g >= r)
        h = 2.0 + double(b - r) / delta;
    else
        h = double(g - b) / delta;
    out.hue = 60.0 * h;
    // Only the red branch goes negative, when blue exceeds green: 0xFF0080 gives about -30.1,
    // which becomes 329.9.
    if (out.hue < 0) out.hue += 360.0;
    return out;
}

// Saturation and value are fractions here, so results of RgbToHsv must be divided by 100 and 255
// first. Example: hue 30, saturation 1, value 1 is sector 0 with f = 0.5, so p = 0 and t = 0.5,
// and the result is 0xFF7F00.
uint32_t HsvToRgb(double hue, double saturation, double value) {
    if (!std::isfinite(hue)) hue = 0;
    saturation = std::isfinite(saturation) ? std::clamp(saturation, 0.0, 1.0) : 0.0;
    value = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    double r = value, g = value, b = value;
    if (value > 0 && saturation > 0) {
        // fmod keeps the sign, so -30 stays -30 and the next line lifts it to 330.
        double h = std::fmod(hue, 360.0);
        if (h < 0) h += 360.0;
        // The remainder matters when a tiny negative hue plus 360 rounds to exactly 360: sector 6
        // then wraps to 0.
        const int sector = static_cast<int>(std::floor(h / 60.0)) % 6;
        const double f = h / 60.0 - std::floor(h / 60.0);
        const double p = value * (1 - saturation);
        const double q = value * (1 - saturation * f);
        const double t = value * (1 - saturation * (1 - f));
        switch (sector) {
        case 0: r = value, g = t, b = p; break;
        case 1: r = q, g = value, b = p; break;
        case 2: r = p, g = value, b = t; break;
        case 3: r = p, g = q, b = value; break;
        case 4: r = t, g = p, b = value; break;
        default: r = value, g = p, b = q; break;
        }
    } else if (value == 0) {
        r = g = b = 0;
    }
    const auto channel = [](double c) { return static_cast<uint32_t>(c * 255.0) & 255u; };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

// A missing manager, movie or clip changes nothing. Without a TextManager the clip is hidden, as
// the language can't be 9.
void ShowRegionalLogo(int32_t movieId, const char* path) {
    T_SWFManager* m = menu_pages::movies();
    T_SWFMovie* movie = m ? m->GetMovie(movieId) : nullptr;
    if (!movie) return;
    TextManager* texts = TextManager::GetInstance();
    if (swfplayer::character* clip = movie->FindCharacter(path))
        clip->set_visible(texts && texts->GetLanguageIndex() == 9);
}

// -1 is answered before the career manager is asked for; without a manager the other ids give -1
// as well.
int32_t CupListPageFor(int32_t currentCupId) {
    if (currentCupId == -1) return 0;
    CareerManager* career = CareerManager::FindInstance();
    return career ? career->FindCup(currentCupId) : -1;
}

// Pages count from 0 and slots from 1: decal 13 is page 2, slot 2. Expects decal >= 0;
// ApplyPaintDecal turns negative ones away before calling.
void DecalGridOf(int32_t decal, int32_t& page, int32_t& slot) {
    page = decal / 6;
    slot = decal % 6 + 1;
}

void GP_MenuScreen::Activate() {
    ShowRegionalLogo(1, "mc_coreen_stuff");
    ShowRegionalLogo(31, "mc_coreen_stuff");
}

// The handled flag is written through the const pointer, so the event passed in must not itself be
// a const object.
void GP_MenuScreen::OnFlashCall(const MenuEvent* event) {
    if (!event || !event->name || std::strcmp(event->name, "btn_to_buy") != 0) return;
    GS_MenuMain* menu = GS_MenuMain::GetCurrent();
    // Nothing to buy without a car in the garage.
    if (!menu || !menu->GetShownCar()) const_cast<MenuEvent*>(event)->handled = true;
}

void GP_MenuScreen::OnKey(int action, int) {
    Game* game = Game::GetInstance();
    if (action != 0 || !game || !DebugKeysEnabled()) return;
    const uint32_t pressed = game->GetWord(KeyState::Pressed);
    // On the splash screen Space is the splash's own tap (the menus press it), not the way
    // into a race.
    const StateStack* stack = StateStack::FindInstance();
    // Without a state stack the splash counts as not showing, and Space starts the race.
    const bool onSplash = stack && stack->GetCurrentId() == kSplashState;
    if ((pressed & kKeySpace) && !onSplash) {
        zorvik::os::Log::writef(1, "menu screen: space, straight to the race start");
        // Set before the state change, so the flag already stands whenever state 38 comes to read
        // it.
        sQuickStartKey = true;
        menu_pages::changeState(38);
    }
    if (pressed & kKeyF5) {
        zorvik::os::Log::writef(1, anyUnlocked(game->GetTuningManager()) ? "TUNING UNLOCKED" : "TUNING NOT UNLOCKED");
        zorvik::os::Log::writef(1, anyUnlocked(game->GetSponsorMng()) ? "SPONSORS UNLOCKED" : "SPONSORS NOT UNLOCKED");
        zorvik::os::Log::writef(1, anyUnlocked(game->GetDecalsManager()) ? "DECALS UNLOCKED\n" : "DECALS NOT UNLOCKED\n");
    }
    CareerManager* career = CareerManager::FindInstance();
    if ((pressed & kKeyF6) && career)
        for (int32_t i = 0; i <= 10; ++i) zorvik::os::Log::writef(1, "%i\n", career->GetCupState(i));
    if ((pressed & kKeyF7) && career) {
        // Goes from position to id and back to an index through FindCup, because GetCupState takes
        // the index.
        for (int32_t i = 0; i < career->GetCupCount(); ++i)
            zorvik::os::Log::writef(1, "Cup %i: %i\n", i, career->GetCupState(career->FindCup(career->GetCupId(i))));
        zorvik::os::Log::writef(1, "\n");
    }
}

void GP_CarSetupCamera::OnCameraEvent() {
    if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) menu->ClearCameraMoveTarget();
    menu_pages::changeState(14);
}

void GP_CupList::Activate() {
    callRoot(kCareerMovie, "initFlippers", nullptr, 0);
    Game* game = Game::GetInstance();
    // Without a game the id counts as -1, which selects page 0. An id FindCup doesn't know is sent
    // to the movie as its -1.
    const swfplayer::as_value page(double(CupListPageFor(game ? game->m_nCurrentCup : -1)));
    callRoot(kCareerMovie, "set_cup_list_page", &page, 1);
}

void GP_InfoScreen::Activate() {
    swfplayer::register_native_function("closeInfoMenu", nativeCloseInfoMenu);
    ShowRegionalLogo(kInfoMovie, "menu_About.mc_coreen_stuff");
}

void GP_Paint::Activate() {
    // The part and the movie's highlight are both put back to 0, so the sliders edit the part that
    // is marked.
    m_part = 0;
    const swfplayer::as_value zero(0.0);
    callRoot(menu_pages::kTuningMovie, "customBTNs_setHighlight", &zero, 1);
}

// With reset false the current preset's colour goes into the Flash variables and the custom colour
// to the movie's sliders; with reset true the variables are taken as they stand. Both ways end by
// storing the variables' colour as the custom colour of m_part.
void GP_Paint::RefreshSliders(bool reset) {
    GS_MenuMain* menu = GS_MenuMain::GetCurrent();
    Game* game = Game::GetInstance();
    CarManager* cars = game ? game->GetCarManager() : nullptr;
    if (!menu || !menu->GetShownMenuCar() || !cars) return;
    const int car = menu->m_shownCarIndex;
    if (!reset) {
        const int32_t preset = cars->GetCarParam(car, kParamColorIndex);
        // The preset index comes from parameter 42, so a new choice must be applied to the car
        // before this runs. Index 10 reads the custom colour itself.
        const PaintHsv presetHsv = RgbToHsv(uint32_t(cars->GetCarParam(car, kParamPreset + 3 * preset + m_part)));
        setFlashNumber("r_value", presetHsv.hue);
        setFlashNumber("g_value", presetHsv.saturation);
        setFlashNumber("b_value", presetHsv.value);
        const PaintHsv custom = RgbToHsv(uint32_t(cars->GetCarParam(car, kParamCustomColor + m_part)));
        const swfplayer::as_value args[3] = {swfplayer::as_value(custom.hue), swfplayer::as_value(custom.saturation),
                                             swfplayer::as_value(custom.value)};
        callRoot(menu_pages::kTuningMovie, "setSliders_customColor", args, 3);
    } else {
        setFlashNumber("color_index", kCustomColorIndex);
    }
    // The variables are on RgbToHsv's scales, hence the divisors 100 and 255. They are read after
    // the movie call, so what they hold by then counts.
    const uint32_t rgb = HsvToRgb(flashNumber("r_value"), flashNumber("g_value") / 100.0, flashNumber("b_value") / 255.0);
    cars->SetCarParam(car, kParamCustomColor + m_part, int32_t(rgb));
    // The colour is stored above before index 10 is applied, so the car is repainted with the new
    // value already in its parameters.
    if (reset) {
        menu->RefreshCarPanel(car);
        menu->ApplyPaintColorIndex(int32_t(flashNumber("color_index")));
    }
}

void GP_Paint::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    if (!name || !GS_MenuMain::GetCurrent()) return;
    swfplayer::as_value value;
    if (std::strcmp(name, "select_paint") == 0) {
        if (hasMember(arguments, "color_index", &value)) {
            // Must come before RefreshSliders, which reads the index this stores.
            GS_MenuMain::GetCurrent()->ApplyPaintColorIndex(toInt(value));
            RefreshSliders(false);
        } else if (hasMember(arguments, "decal_specific", &value)) {
            GS_MenuMain::GetCurrent()->ApplyPaintDecal(toInt(value));
        }
    } else if (std::strcmp(name, "custom_color") == 0) {
        RefreshSliders(true);
    } else if (std::strcmp(name, "buttonPress") == 0) {
        const char* button = menu_pages::flash()->GetString(FV_BUTTON_CLICK);
        if (!button) return;
        // The position in this table is the part number that is added to the parameter index, so
        // the order is fixed.
        static const char* const kParts[3] = {"btn_custom_color_prim", "btn_custom_color_sec", "btn_color_window"};
        // The whole name is compared, so the longer names in kParts, which begin the same way,
        // don't end up here.
        if (std::strcmp(button, "btn_custom_color") == 0) {
            RefreshSliders(false);
            return;
        }
        for (int32_t part = 0; part < 3; ++part)
            if (std::strcmp(button, kParts[part]) == 0) {
                // Set first, because RefreshSliders reads and writes the colour of m_part.
                m_part = part;
                RefreshSliders(false);
            }
    }
}
