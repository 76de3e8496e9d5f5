/*
 * Prices, previews and sells the tuning kits of the car being browsed, explains locked kit levels,
 * and lets the Flash menu page through sponsors. The Native functions take their arguments from
 * Flash, get the car from BrowsedCarIndex and the kit from KitOfPage, and pass them to plain
 * functions that do the work. Lasting state sits in the car, tuning and sponsor managers and in
 * the current profile; this code holds constants only. Most helpers replace a missing manager with
 * a neutral value, so a menu call made without one yields zeros, empty texts or no change.
 */
#include "menus/TuningKits.h"

#include "menus/AStorePage.h"
#include "menus/CareerNatives.h"
#include "menus/GS_MenuMain.h"
#include "menus/StoreAlerts.h"
#include "menus/TextManager.h"

#include "core/Game.h"
#include "core/GameShell.h"
#include "core/ItemManagers.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/IAPToolsManager.h"
#include "profile/IAPGlue.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/CarManager.h"
#include "race/CarPackFormat.h"
#include "track/TrackList.h"

#include "os.h"
#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"

#include <cmath>

// The reference is bound to an array of exactly 45 entries, so changing the length of the car
// table stops the build here; the bound in CarTrackingId must then change with it.
const int32_t (&kCarTrackingIds)[45] = CarManager::kCarTrackingCodes;

namespace {

constexpr int32_t kPackMenuTexts = 2;
constexpr int32_t kPackUpgrades = 10;
constexpr int32_t kKitBoughtEvent = 1659;
constexpr int32_t kKitTrackingBase = 1730;
constexpr int kKitsPerPage = 4;

// Packs an id the way TextManager::GetText takes it apart: textId(2, 48) is 0x20030.
constexpr int32_t textId(int32_t pack, int32_t index) { return pack << 16 | index; }

namespace tuning_kits {
// Turns null into "", because the callers build std::string objects and Flash values from the
// result.
const char* text(int32_t id) {
    TextManager* texts = TextManager::GetInstance();
    const char* t = texts ? texts->GetText(id) : nullptr;
    return t ? t : "";
}
} // namespace tuning_kits

int32_t carParam(int32_t car, int n) {
    CarManager* cars = CarManager::FindInstance();
    return cars ? cars->GetCarParam(car, n) : 0;
}

// -1 (none) for a kit outside the table or a car outside the catalogue.
int32_t installedLevel(int32_t car, int32_t kit) {
    // With -1 as the answer, level 0 already counts as not fitted in the comparisons of the price
    // functions.
    CarManager* cars = CarManager::FindInstance();
    if (!cars || car < 0 || car >= cars->GetCarCount() || kit < 0 || kit >= TuningManager::kKitCount) return -1;
    return cars->GetCarParam(car, carfiles::kParamKitLevels + kit);
}

// Callers treat state 0 as locked, so every level is locked while there is no tuning manager.
int kitLevelState(int32_t kit, int32_t level) {
    TuningManager* tuning = TuningManager::FindInstance();
    return tuning ? tuning->GetKitLevelState(kit, level) : 0;
}

// Sign kind 2 marks negative amounts only. Without a text manager the plain digits are returned,
// with neither grouping nor currency.
std::string money(int32_t amount) {
    std::string out;
    if (TextManager* texts = TextManager::GetInstance())
        texts->FormatMoney(amount, out, 2);
    else
        out = std::to_string(amount);
    return out;
}

swfplayer::player* playerOf(const swfplayer::fn_call& fn) { return fn.env ? fn.env->get_player() : nullptr; }

void returnText(const swfplayer::fn_call& fn, const std::string& value) {
    fn.result->set_string_copy(swfplayer::rt_string(value.c_str(), static_cast<int>(value.size())));
}

swfplayer::as_object* objectArg(const swfplayer::fn_call& fn, int n) {
    return n < fn.nargs ? fn.arg(n).to_object() : nullptr;
}
// A missing argument, a value that is no object and an object that is no array all end as null, so
// callers need a single test.
swfplayer::as_array* arrayArg(const swfplayer::fn_call& fn, int n) {
    return dynamic_cast<swfplayer::as_array*>(objectArg(fn, n));
}

// Gives null for a manager that has no states yet too, so the sponsor functions do nothing in that
// case.
SponsorMng* sponsors() {
    SponsorMng* s = SponsorMng::FindInstance();
    return s && s->HasStates() ? s : nullptr;
}

void setText(swfplayer::as_object& object, const char* member, int32_t id) {
    object.set_member(member, swfplayer::as_value(tuning_kits::text(id)));
}

void setPageAndId(swfplayer::as_object& object, int32_t page, int32_t sponsor) {
    object.set_member("sponsor_page", swfplayer::as_value(double(page)));
    object.set_member("sponsor_id", swfplayer::as_value(double(sponsor)));
}

// The sponsor's five texts and, as the result, its state before it is equipped.
void showSponsorTexts(const swfplayer::fn_call& fn, swfplayer::as_object& object, SponsorMng& list, int32_t s) {
    setText(object, "sponsor_cie", textId(kPackUpgrades, 1 + s));
    setText(object, "sponsor_brand", textId(kPackUpgrades, 15 + s));
    setText(object, "sponsor_slogan", textId(kPackUpgrades, 8 + s));
    setText(object, "sponsor_descA", textId(kPackUpgrades, 23 + 2 * s));
    setText(object, "sponsor_descB", textId(kPackUpgrades, 24 + 2 * s));
    fn.result->set_double(list.GetItemState(s));
}

// Applied to what GetListed returns, since -1 marks a position without a sponsor and must not be
// turned into text ids.
bool isSponsor(int32_t s) { return s >= 0 && s < SponsorMng::kSponsorCount; }

// A listed position holding no sponsor: the object gets the page and id -1, nothing is equipped
// and the result stays undefined.
void showNoSponsor(swfplayer::as_object& object, SponsorMng& list, int32_t page) {
    setPageAndId(object, page, -1);
    list.SetActiveSponsor(-1);
}

// "GetNextSponsor" and "GetPreviousSponsor": the page and id first, then the texts and result.
void showBrowsedSponsor(const swfplayer::fn_call& fn, bool next) {
    swfplayer::as_object* object = objectArg(fn, 0);
    SponsorMng* list = sponsors();
    if (!object || !list) return;
    swfplayer::as_value pageValue;
    object->get_member("sponsor_page", &pageValue);
    const double number = pageValue.to_number();
    // An undefined or absurd page becomes 0, because casting a NaN or a number outside the int32_t
    // range is undefined. From page 0, next leads to the first sponsor and previous to the last.
    const int32_t page = std::isfinite(number) && std::fabs(number) < 1e9 ? static_cast<int32_t>(number) : 0;
    const int32_t count = list->GetListedCount();
    int32_t s;
    int32_t newPage;
    if (next) {
        const bool inList = page >= 0 && page < count;
        s = list->GetListed(inList ? page : 0);
        newPage = inList ? page + 1 : 1;
    } else {
        // The page before the current one is page - 1, whose list position is one lower again:
        // from page 3 the position is 1 and the new page 2.
        const int32_t i = page - 2;
        const bool wrap = i < 0 || i >= count;
        s = list->GetListed(wrap ? count - 1 : i);
        newPage = wrap ? count : page - 1;
    }
    if (!isSponsor(s)) {
        showNoSponsor(*object, *list, newPage);
        return;
    }
    setPageAndId(*object, newPage, s);
    showSponsorTexts(fn, *object, *list, s);
    list->SetActiveSponsor(s);
}

// Arguments are page, index on the page, level, and an optional array that receives the stat
// preview. The cost is the result in both variants, whether or not an array was passed.
void kitPreviewNative(const swfplayer::fn_call& fn, bool asText) {
    const int32_t page = NativeIntArg(fn, 0);
    const int32_t index = NativeIntArg(fn, 1);
    const int32_t level = NativeIntArg(fn, 2);
    // The preview is on only when the first three arguments are present and none is null;
    // otherwise the array describes the car with its fitted kits alone.
    bool previewOn = fn.nargs >= 3;
    for (int n = 0; n < 3 && previewOn; ++n) previewOn = !fn.arg(n).is_null();
    const int32_t car = BrowsedCarIndex();
    const int32_t kit = KitOfPage(page, index);
    if (swfplayer::as_array* array = arrayArg(fn, 3)) FillKitPreviewArray(ComputeKitStatPreview(car, kit, level, previewOn), *array);
    const int32_t cost = KitUpgradeCost(car, kit, level);
    if (asText)
        returnText(fn, money(cost));
    else
        fn.result->set_double(cost);
}

} // namespace

// Cars outside the table are tracked as 0, including the -1 of BrowsedCarIndex.
int32_t CarTrackingId(int32_t carIndex) {
    return carIndex >= 0 && carIndex < 45 ? kCarTrackingIds[carIndex] : 0;
}

// Adds up the levels from 0 to the wanted one that are still locked or lie above the fitted one.
// With level 0 fitted and everything unlocked, level 2 costs the prices of levels 1 and 2; if
// level 0 is locked, its price is added although it is fitted. A negative level costs 0.
int32_t KitUpgradeCost(int32_t car, int32_t kit, int32_t level) {
    const int32_t installed = installedLevel(car, kit);
    int32_t cost = 0;
    // A level past the last is priced like the last one, which keeps the table lookup below within
    // its levels.
    const int32_t last = level < TuningManager::kLevelCount ? level : TuningManager::kLevelCount - 1;
    for (int32_t l = 0; l <= last; ++l)
        if (kitLevelState(kit, l) == 0 || installed < l)
            cost += static_cast<int32_t>(TuningManager::GetKitValue(kit, l, TuningManager::kPriceColumn));
    return cost;
}

KitStatPreview ComputeKitStatPreview(int32_t car, int32_t kit, int32_t level, bool previewOn) {
    CarManager* cars = CarManager::FindInstance();
    return cars ? ComputeKitStatPreview(*cars, car, kit, level, previewOn) : KitStatPreview{};
}

// For each stat two sums run over all kits: current takes the fitted levels, and preview takes the
// same except that the kit being looked at contributes the requested level. Kits with nothing
// fitted add nothing to either. The figure is the number shown to the player and is scaled by the
// preview's bonuses, separately from the two sums.
KitStatPreview ComputeKitStatPreview(const CarManager& cars, int32_t car, int32_t kit, int32_t level, bool previewOn) {
    KitStatPreview out;
    const bool known = car >= 0 && car < cars.GetCarCount();
    auto fittedLevel = [&](int32_t j) { return known ? cars.GetCarParam(car, carfiles::kParamKitLevels + j) : -1; };
    for (int m = 0; m < TuningManager::kStatCount; ++m) {
        const float base = static_cast<float>(cars.GetCarParam(car, carfiles::kParamStats + m));
        float figure = base;
        const bool shown = CarStatFigure(cars, car, m, figure);
        // A stat without a stored figure is shown from its base value instead.
        if (!shown) figure = base;
        TuningManager::KitStatSum current, preview;
        float previewBonusSum = 0.f;
        for (int32_t j = 0; j < TuningManager::kKitCount; ++j) {
            const int32_t fitted = fittedLevel(j);
            float bonus = 0.f;
            int32_t mark = 0;
            if (fitted >= 0) {
                bonus = TuningManager::GetKitValue(j, fitted, m);
                // The mark is the level counted from 1, and 0 for a kit whose level does nothing
                // for this stat.
                mark = bonus > 0.f ? fitted + 1 : 0;
                TuningManager::AccumulateKitStat(base, bonus, mark, current);
            }
            if (previewOn && j == kit) {
                // The previewed level takes the fitted one's place, also when it is lower.
                bonus = TuningManager::GetKitValue(j, level, m);
                mark = bonus > 0.f ? level + 1 : 0;
                TuningManager::AccumulateKitStat(base, bonus, mark, preview);
            } else if (fitted >= 0) {
                TuningManager::AccumulateKitStat(base, bonus, mark, preview);
            }
            // By now bonus holds the previewed level's value for the selected kit and the fitted
            // value for the others, so the sum matches the preview and not the current state.
            previewBonusSum += bonus;
        }
        out.base[m] = base;
        out.current[m] = current.Apply(base);
        out.preview[m] = preview.Apply(base);
        // Stat 0 gets better by going down: a figure of 4.0 with bonuses adding up to 0.1 becomes
        // 3.6, while a stat of 200 becomes 220. The subtraction applies to a stored figure only; a
        // base value used in its place grows like the other stats.
        out.figure[m] = m == 0 && shown ? figure * (1.f - previewBonusSum) : figure * (1.f + previewBonusSum);
    }
    return out;
}

// On false, out keeps whatever the caller put into it.
bool CarStatFigure(const CarManager& cars, int32_t car, int32_t stat, float& out) {
    if (car < 0 || car >= cars.GetCarCount() || stat < 0 || stat >= carfiles::kStatCount) return false;
    int32_t stored = cars.GetCarParam(car, carfiles::kParamFigures + stat);
    if (stat == carfiles::kStatAcceleration && SpeedsInMiles()) {
        const int32_t miles = cars.GetCarParam(car, carfiles::kParamAcceleration60Mph);
        // The figure for miles replaces the stored one only when it is above zero, so a car
        // without one still shows its normal acceleration.
        if (miles > 0) stored = miles;
    }
    // -1 marks a figure the car does not have.
    if (stored == -1) return false;
    // Figures are stored as whole numbers: acceleration and grip in hundredths, so 345 means 3.45,
    // and the percentage in tenths, so 875 means 87.5. The others are used as they are.
    float figure = static_cast<float>(stored);
    if (stat == carfiles::kStatAcceleration || stat == carfiles::kStatGrip)
        figure /= 100.f;
    else if (stat == carfiles::kStatPercent)
        figure /= 10.f;
    out = figure;
    return true;
}

// The value 1 of GetUnitsKmh selects miles here, despite the name. Without a profile, speeds stay
// metric.
bool SpeedsInMiles() {
    const Profile* profile = GetCurrentProfile();
    return profile && profile->GetUnitsKmh() == 1;
}

// Writes four entries per stat in the order base, current, preview and formatted figure, so stat m
// starts at 4 * m and stat 2 fills entries 8 to 11. The Flash side depends on this order.
void FillKitPreviewArray(const KitStatPreview& preview, swfplayer::as_array& array) {
    int n = 0;
    // Cuts off the decimals, and sends 0 in place of a NaN or an infinity.
    auto whole = [](float v) { return std::isfinite(v) ? std::trunc(double(v)) : 0.0; };
    for (int m = 0; m < TuningManager::kStatCount; ++m) {
        array.set_indexed_member(n++, swfplayer::as_value(whole(preview.base[m])));
        array.set_indexed_member(n++, swfplayer::as_value(whole(preview.current[m])));
        array.set_indexed_member(n++, swfplayer::as_value(whole(preview.preview[m])));
        const std::string figure = FormatKitStatValue(m, preview.figure[m]);
        array.set_indexed_member(n++, swfplayer::as_value(figure.c_str()));
    }
}

// The stat number selects the decimals and the unit, and an unknown stat gives an empty text. The
// unit is either a text id or, for the percentage, a literal.
std::string FormatKitStatValue(int32_t stat, float value) {
    TextManager* texts = TextManager::GetInstance();
    int32_t decimals = 0;
    int32_t unitText = -1;
    const char* unit = nullptr;
    double shown = value;
    switch (stat) {
    case 0:
        decimals = 2;
        unitText = textId(textpacks::kPackGeneral, 215);
        break;
    case 1:
    case 3: {
        const bool miles = SpeedsInMiles();
        // Converts for display only; 200 becomes 124.27 and, with no decimals, is shown as 124.
        if (miles) shown = value * 0.621371;
        unitText = textId(textpacks::kPackGeneral, miles ? 203 : 202);
        break;
    }
    case 2:
        decimals = 1;
        unit = "%";
        break;
    case 4:
        decimals = 2;
        unitText = textId(textpacks::kPackGeneral, 216);
        break;
    case 5:
        unitText = textId(textpacks::kPackGeneral, 205);
        break;
    default:
        return "";
    }
    // A figure held in a float (0.95 reads 0.9499999) is shown as the decimal it stands for.
    if (decimals > 0) shown *= 1.0 + 1e-6;
    std::string out;
    // Without a text manager the bare number is returned, with a point as decimal mark and no
    // unit.
    if (!texts) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::isfinite(shown) ? shown : 0.0);
        return buffer;
    }
    if (decimals > 0)
        texts->FormatFloat(shown, decimals, out, false);
    else
        texts->FormatInt(static_cast<int32_t>(std::isfinite(shown) && std::fabs(shown) < 2e9 ? shown : 0.0), out, false);
    // Both calls put a space before the unit, except in the languages that AppendText joins
    // directly.
    if (unit)
        texts->AppendText(out, unit);
    else
        texts->AppendTextId(out, unitText);
    return out;
}

void AppendKitEntries(int32_t car, int32_t page, swfplayer::as_array& array, swfplayer::player* player) {
    // Pages before the first hold no kits either.
    if (page < 0) return;
    // The count goes negative past the last page, hence the clamp. If kKitCount were 6, page 1
    // would get 6 - 4 = 2 entries, and page 2 would give -2 and so none.
    int32_t count = TuningManager::kKitCount - kKitsPerPage * page;
    count = count < 0 ? 0 : count > kKitsPerPage ? kKitsPerPage : count;
    for (int32_t k = kKitsPerPage * page; k < kKitsPerPage * page + count; ++k) {
        auto* entry = new swfplayer::as_object(player);
        // The kit names start at text 38 of the pack; KitLevelLockText uses the same base for its
        // title.
        entry->set_member("label", swfplayer::as_value(tuning_kits::text(textId(kPackUpgrades, 38 + k))));
        entry->set_member("iconID", swfplayer::as_value(double(k)));
        auto* states = new swfplayer::as_array(player);
        const int32_t fitted = installedLevel(car, k);
        for (int32_t l = 0; l < TuningManager::kLevelCount; ++l) {
            // 0 is a locked level, 5 one that is fitted or lies below the fitted one, and 1 one
            // that is open but not fitted. With level 1 fitted and all unlocked, levels 0, 1 and 2
            // read 5, 5, 1. The lock is tested first, so it hides a fitted level.
            const int state = kitLevelState(k, l) == 0 ? 0 : l <= fitted ? 5 : 1;
            states->push(swfplayer::as_value(double(state)));
        }
        entry->set_member("state", swfplayer::as_value(states));
        array.push(swfplayer::as_value(entry));
    }
}

// Returns false with nothing changed when the car, profile, kit or level is not valid or the money
// does not suffice.
bool BuyKitLevel(int32_t car, int32_t kit, int32_t level) {
    CarManager* cars = CarManager::FindInstance();
    Profile* profile = GetCurrentProfile();
    if (!cars || !profile || car < 0 || car >= cars->GetCarCount()) return false;
    if (kit < 0 || kit >= TuningManager::kKitCount || level < 0 || level >= TuningManager::kLevelCount) {
        zorvik::os::Log::writef(1, "BuyKit: no kit %d level %d", kit, level);
        return false;
    }
    // The cost must be taken before the new level is written, because KitUpgradeCost reads the
    // fitted level and would no longer count the levels just bought.
    const int32_t cost = KitUpgradeCost(car, kit, level);
    if (profile->m_money <= cost) return false;
    profile->m_money -= cost;
    cars->SetCarKitParam(car, kit, level);
    // Saving comes after both the money and the kit have changed, so the two are stored together.
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    // Each kit has three consecutive tracking ids: kit 2 at level 1 is 1730 + 6 + 1 = 1737. A
    // fourth level would collide with the next kit's first id.
    TrackEvent(kKitBoughtEvent, 0, CarTrackingId(car), kKitTrackingBase + 3 * kit + level, cost);
    return true;
}

// The price is that of the car itself, not of a kit.
std::string BuyConfirmationText(int32_t car) {
    return FormatWithOneText(tuning_kits::text(textId(kPackMenuTexts, 48)), money(carParam(car, carfiles::kParamPrice)));
}

// Bit 1 stands for kits, 2 for sponsors and 4 for decals, set while not all of that group is
// unlocked. A missing manager counts as locked, so kits and decals still locked give 5.
int32_t TuningGreyOut() {
    TuningManager* tuning = TuningManager::FindInstance();
    SponsorMng* sponsor = SponsorMng::FindInstance();
    DecalsManager* decals = DecalsManager::FindInstance();
    int32_t bits = 0;
    if (!tuning || !tuning->AreAllUnlocked()) bits |= 1;
    if (!sponsor || !sponsor->AreAllUnlocked()) bits |= 2;
    if (!decals || !decals->AreAllUnlocked()) bits |= 4;
    return bits;
}

int32_t BrowsedCarIndex() {
    GS_MenuMain* menu = GS_MenuMain::GetCurrent();
    if (!menu) return -1;
    // The sorted list has to exist before the position can be checked against its count.
    menu->EnsureSortedCars();
    const int32_t position = menu->GetPosition();
    if (position < 0 || position >= menu->GetSortedCarCount() || !menu->GetSortedCars()) return -1;
    // The menu position counts within the sorted list; the value stored there is the car's index
    // in the catalogue, which the other functions expect.
    return menu->GetSortedCars()[position];
}

namespace {

// MENU_TEXTS of the locked level's hint.
constexpr int32_t kLevelText = 721; // 721 + level: "Level 1" ...
constexpr int32_t kCloseText = 625;
constexpr int32_t kOpenStoreText = 141;
constexpr int32_t kLockedTitleText = 823;
constexpr int32_t kLockedByEventText = 824;
constexpr int32_t kLockedNoEventText = 825;
constexpr int32_t kLockedByPackText = 826;
constexpr int32_t kKitsPackText = 827;
constexpr int32_t kLockedPriceText = 828;
// The purchase source of the tuning shop's store visits.
constexpr int32_t kTuningStoreSource = 1785;

std::string menuText(int32_t index) { return tuning_kits::text(textId(kPackMenuTexts, index)); }

// "Cup – race type, track" of the first career event (cups in order, then the others) whose
// completion opens the kit level; empty when none does.
std::string eventOpening(int32_t item) {
    // The item number is kLevelCount * kit + level, as KitLevelLockText builds it.
    EventManager* events = EventManager::FindInstance();
    CareerManager* career = CareerManager::FindInstance();
    if (!events) return {};
    auto opens = [&](int32_t index) {
        // The first element of the list is its length and the items follow it, hence the 1 + n
        // below. An event without a list opens nothing.
        const int32_t* list = events->GetTuningKitList(index);
        for (int32_t n = 0; list && n < list[0]; ++n)
            if (list[1 + n] == item) return true;
        return false;
    };
    auto describe = [&](int32_t index, int32_t cup) {
        std::string out;
        // career is used only for a cup of 0 or more, and such a cup comes only from the loop that
        // has already tested career.
        if (cup >= 0) out = tuning_kits::text(career->GetCupNameText(cup)) + std::string(" – ");
        out += events->GetEventRaceTypeName(index) ? events->GetEventRaceTypeName(index) : "";
        TrackList* tracks = TrackList::FindInstance();
        const int32_t track = tracks ? tracks->FindTrack(events->GetEventTrackId(index)) : -1;
        const TrackTextRow* row = track >= 0 ? FindTrackTextRow(tracks->GetHeaderWord(track, 0)) : nullptr;
        if (row) out += std::string(", ") + tuning_kits::text(row->name);
        return out;
    };
    for (int32_t cup = 0; career && cup < career->GetCupCount(); ++cup)
        for (int32_t n = 0; n < career->GetCupEventCount(cup); ++n) {
            const int32_t index = events->FindEvent(career->GetCupEventId(cup, n));
            if (index >= 0 && opens(index)) return describe(index, cup);
        }
    // Cup events were searched above without a hit, so a match here is an event outside the cups.
    // Without a career manager, cup events are found here too and described without a cup name.
    for (int32_t index = 0; index < events->GetEventCount(); ++index)
        if (opens(index)) return describe(index, -1);
    return {};
}

// The store's tuning pack by its listed title, else the generic name.
std::string tuningPackName() {
    if (IAPToolsManager* catalogue = IAPToolsManager::Get()) {
        const std::vector<SK_PRODUCT> packs = catalogue->GetSKProducts("upgradepack");
        if (!packs.empty() && !packs.front().localizedTitle.empty()) return packs.front().localizedTitle;
    }
    return menuText(kKitsPackText);
}

} // namespace

// Unlike KitUpgradeCost, this ignores the lock states and adds only the levels above the fitted
// one: with level 0 fitted, level 2 costs levels 1 and 2. A level already fitted costs 0.
int32_t KitLevelPriceForCar(int32_t car, int32_t kit, int32_t level) {
    if (kit < 0 || kit >= TuningManager::kKitCount || level < 0 || level >= TuningManager::kLevelCount) return 0;
    const int32_t installed = installedLevel(car, kit);
    int32_t cost = 0;
    for (int32_t l = installed + 1; l <= level; ++l)
        cost += static_cast<int32_t>(TuningManager::GetKitValue(kit, l, TuningManager::kPriceColumn));
    return cost;
}

// Builds three lines: the event that opens the level or a general hint, the store pack that opens
// it, and the price for this car. The title is written only when asked for. Kit and level are not
// checked here, so the caller must keep them in range, as ShowKitLevelLock does.
std::string KitLevelLockText(int32_t car, int32_t kit, int32_t level, std::string* title) {
    if (title)
        *title = FormatStoreText(menuText(kLockedTitleText),
                                 {tuning_kits::text(textId(kPackUpgrades, 38 + kit)), menuText(kLevelText + level)});
    const std::string event = eventOpening(TuningManager::kLevelCount * kit + level);
    std::string out = event.empty() ? menuText(kLockedNoEventText) : FormatStoreText(menuText(kLockedByEventText), {event});
    out += "\n" + FormatStoreText(menuText(kLockedByPackText), {tuningPackName()});
    out += "\n" + FormatStoreText(menuText(kLockedPriceText), {money(KitLevelPriceForCar(car, kit, level))});
    return out;
}

void ShowKitLevelLock(int32_t car, int32_t kit, int32_t level) {
    if (kit < 0 || kit >= TuningManager::kKitCount || level < 0 || level >= TuningManager::kLevelCount) return;
    std::string title;
    const std::string message = KitLevelLockText(car, kit, level, &title);
    zorvik::os::Log::writef(1, "tuning: kit %d level %d is locked", kit, level);
    // The callback captures nothing, so it does not matter whether it runs after this function has
    // returned. Button 1 is the one that leads to the store; with any other the alert has no
    // further effect.
    GetGameShell().ShowAlertWithButtons(title, message, menuText(kCloseText), {menuText(kOpenStoreText)},
                                        [](int, int button) {
                                            if (button != 1) return;
                                            sPurchaseSource = kTuningStoreSource;
                                            OpenAStore(-1);
                                        });
}

void NativeShowKitLevelLock(const swfplayer::fn_call& fn) {
    ShowKitLevelLock(BrowsedCarIndex(), KitOfPage(NativeIntArg(fn, 0), NativeIntArg(fn, 1)), NativeIntArg(fn, 2));
}

// Entries are pushed behind what the array already holds, so a script that reuses an array must
// empty it first.
void NativeInitTuning(const swfplayer::fn_call& fn) {
    if (swfplayer::as_array* array = arrayArg(fn, 1))
        AppendKitEntries(BrowsedCarIndex(), NativeIntArg(fn, 0), *array, playerOf(fn));
}

// Both variants fill the preview array alike; this one returns the cost as formatted money, the
// next one as a number that scripts can calculate with.
void NativeSelectKit(const swfplayer::fn_call& fn) { kitPreviewNative(fn, true); }
void NativeSelectKitCash(const swfplayer::fn_call& fn) { kitPreviewNative(fn, false); }

// Sets no result; Flash has to read the new state through the other natives.
void NativeBuyKit(const swfplayer::fn_call& fn) {
    const int32_t car = BrowsedCarIndex();
    const int32_t kit = KitOfPage(NativeIntArg(fn, 0), NativeIntArg(fn, 1));
    const int32_t level = NativeIntArg(fn, 2);
    if (BuyKitLevel(car, kit, level)) return;
    // A level that can be bought but not paid for: the store's prompt says what is missing.
    if (car >= 0 && kit >= 0 && kit < TuningManager::kKitCount && level >= 0 && level < TuningManager::kLevelCount &&
        kitLevelState(kit, level) != 0)
        AskForMoneyToBuyUpgrade(KitUpgradeCost(car, kit, level));
}

void NativeGetBuyConfirmation(const swfplayer::fn_call& fn) { returnText(fn, BuyConfirmationText(BrowsedCarIndex())); }

// Runs BuildBrowsingList on each call and returns its count, or 0 while the sponsors have no
// states.
void NativeGetNumberSponsor(const swfplayer::fn_call& fn) {
    SponsorMng* list = sponsors();
    fn.result->set_double(list ? list->BuildBrowsingList() : 0);
}

// Asking for the current sponsor also equips it: when none is active, the first listed one is
// taken and made active.
void NativeGetCurrentSponsor(const swfplayer::fn_call& fn) {
    swfplayer::as_object* object = objectArg(fn, 0);
    SponsorMng* list = sponsors();
    if (!object || !list) return;
    int32_t s = SponsorMng::GetActiveSponsor();
    if (s == -1) s = list->GetListed(0);
    if (!isSponsor(s)) {
        showNoSponsor(*object, *list, 1);
        return;
    }
    // Stays 0 when the active sponsor is not in the list, so the object then shows page 1. The
    // scan ends at the first -1; a sponsor found at position 2 is page 3.
    int32_t position = 0;
    for (int32_t p = 0; p < SponsorMng::kSponsorCount && list->GetListed(p) != -1; ++p)
        if (list->GetListed(p) == s) {
            position = p;
            break;
        }
    showSponsorTexts(fn, *object, *list, s);
    setPageAndId(*object, position + 1, s);
    list->SetActiveSponsor(s);
}

void NativeGetNextSponsor(const swfplayer::fn_call& fn) { showBrowsedSponsor(fn, true); }
void NativeGetPreviousSponsor(const swfplayer::fn_call& fn) { showBrowsedSponsor(fn, false); }

void NativeSetCurrentSponsor(const swfplayer::fn_call& fn) {
    SponsorMng* list = sponsors();
    const int32_t page = NativeIntArg(fn, 0);
    // A page outside the list keeps the equipped sponsor.
    if (!list || page < 1 || page > SponsorMng::kSponsorCount) return;
    // Pages count from 1, so page 1 equips position 0. A page within range but past the listed
    // sponsors passes on whatever GetListed returns for it.
    list->SetActiveSponsor(list->GetListed(page - 1));
}

// This and the two natives below answer false while their manager does not exist, in line with the
// bits of TuningGreyOut.
void NativePassTuningUnlocked(const swfplayer::fn_call& fn) {
    TuningManager* tuning = TuningManager::FindInstance();
    fn.result->set_bool(tuning && tuning->AreAllUnlocked());
}

void NativePassSponsorUnlocked(const swfplayer::fn_call& fn) {
    SponsorMng* sponsor = SponsorMng::FindInstance();
    fn.result->set_bool(sponsor && sponsor->AreAllUnlocked());
}

void NativePassDecalUnlocked(const swfplayer::fn_call& fn) {
    DecalsManager* decals = DecalsManager::FindInstance();
    fn.result->set_bool(decals && decals->AreAllUnlocked());
}

void NativePassGreyOut(const swfplayer::fn_call& fn) {
    const int32_t bits = TuningGreyOut();
    zorvik::os::Log::writef(1, "%d \n", bits);
    fn.result->set_double(bits);
}
