#include "menus/TuningKits.h"

#include "menus/CareerNatives.h"
#include "menus/GS_MenuMain.h"
#include "menus/TextManager.h"

#include "core/Game.h"
#include "core/ItemManagers.h"
#include "profile/GameTracking.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/CarManager.h"
#include "race/CarPackFormat.h"

#include "os.h"
#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"

#include <cmath>

const int32_t (&kCarTrackingIds)[45] = CarManager::kCarTrackingCodes;

namespace {

constexpr int32_t kPackMenuTexts = 2;
constexpr int32_t kPackUpgrades = 10;
constexpr int32_t kKitBoughtEvent = 1659;
constexpr int32_t kKitTrackingBase = 1730;
constexpr int kKitsPerPage = 4;

constexpr int32_t textId(int32_t pack, int32_t index) { return pack << 16 | index; }

namespace tuning_kits {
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
    CarManager* cars = CarManager::FindInstance();
    if (!cars || car < 0 || car >= cars->GetCarCount() || kit < 0 || kit >= TuningManager::kKitCount) return -1;
    return cars->GetCarParam(car, carfiles::kParamKitLevels + kit);
}

int kitLevelState(int32_t kit, int32_t level) {
    TuningManager* tuning = TuningManager::FindInstance();
    return tuning ? tuning->GetKitLevelState(kit, level) : 0;
}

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
swfplayer::as_array* arrayArg(const swfplayer::fn_call& fn, int n) {
    return dynamic_cast<swfplayer::as_array*>(objectArg(fn, n));
}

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
    const int32_t page = std::isfinite(number) && std::fabs(number) < 1e9 ? static_cast<int32_t>(number) : 0;
    const int32_t count = list->GetListedCount();
    int32_t s;
    int32_t newPage;
    if (next) {
        const bool inList = page >= 0 && page < count;
        s = list->GetListed(inList ? page : 0);
        newPage = inList ? page + 1 : 1;
    } else {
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

void kitPreviewNative(const swfplayer::fn_call& fn, bool asText) {
    const int32_t page = NativeIntArg(fn, 0);
    const int32_t index = NativeIntArg(fn, 1);
    const int32_t level = NativeIntArg(fn, 2);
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

int32_t CarTrackingId(int32_t carIndex) {
    return carIndex >= 0 && carIndex < 45 ? kCarTrackingIds[carIndex] : 0;
}

int32_t KitUpgradeCost(int32_t car, int32_t kit, int32_t level) {
    const int32_t installed = installedLevel(car, kit);
    int32_t cost = 0;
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

KitStatPreview ComputeKitStatPreview(const CarManager& cars, int32_t car, int32_t kit, int32_t level, bool previewOn) {
    KitStatPreview out;
    const bool known = car >= 0 && car < cars.GetCarCount();
    auto fittedLevel = [&](int32_t j) { return known ? cars.GetCarParam(car, carfiles::kParamKitLevels + j) : -1; };
    for (int m = 0; m < TuningManager::kStatCount; ++m) {
        const float base = static_cast<float>(cars.GetCarParam(car, carfiles::kParamStats + m));
        const int32_t shown = cars.GetCarParam(car, carfiles::kParamUpgradedStats + m);
        float figure = base;
        if (shown != -1) {
            figure = static_cast<float>(shown);
            if (m == 0 || m == 4)
                figure /= 100.f;
            else if (m == 2)
                figure /= 10.f;
        }
        TuningManager::KitStatSum current, preview;
        float previewBonusSum = 0.f;
        for (int32_t j = 0; j < TuningManager::kKitCount; ++j) {
            const int32_t fitted = fittedLevel(j);
            float bonus = 0.f;
            int32_t mark = 0;
            if (fitted >= 0) {
                bonus = TuningManager::GetKitValue(j, fitted, m);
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
            previewBonusSum += bonus;
        }
        out.base[m] = base;
        out.current[m] = current.Apply(base);
        out.preview[m] = preview.Apply(base);
        out.figure[m] = m == 0 && shown != -1 ? figure * (1.f - previewBonusSum) : figure * (1.f + previewBonusSum);
    }
    return out;
}

void FillKitPreviewArray(const KitStatPreview& preview, swfplayer::as_array& array) {
    int n = 0;
    auto whole = [](float v) { return std::isfinite(v) ? std::trunc(double(v)) : 0.0; };
    for (int m = 0; m < TuningManager::kStatCount; ++m) {
        array.set_indexed_member(n++, swfplayer::as_value(whole(preview.base[m])));
        array.set_indexed_member(n++, swfplayer::as_value(whole(preview.current[m])));
        array.set_indexed_member(n++, swfplayer::as_value(whole(preview.preview[m])));
        const std::string figure = FormatKitStatValue(m, preview.figure[m]);
        array.set_indexed_member(n++, swfplayer::as_value(figure.c_str()));
    }
}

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
        const Profile* profile = GetCurrentProfile();
        const bool miles = profile && profile->GetUnitsKmh() == 1;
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
    std::string out;
    if (!texts) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::isfinite(shown) ? shown : 0.0);
        return buffer;
    }
    if (decimals > 0)
        texts->FormatFloat(shown, decimals, out, false);
    else
        texts->FormatInt(static_cast<int32_t>(std::isfinite(shown) && std::fabs(shown) < 2e9 ? shown : 0.0), out, false);
    if (unit)
        texts->AppendText(out, unit);
    else
        texts->AppendTextId(out, unitText);
    return out;
}

void AppendKitEntries(int32_t car, int32_t page, swfplayer::as_array& array, swfplayer::player* player) {
    // Pages before the first hold no kits either.
    if (page < 0) return;
    int32_t count = TuningManager::kKitCount - kKitsPerPage * page;
    count = count < 0 ? 0 : count > kKitsPerPage ? kKitsPerPage : count;
    for (int32_t k = kKitsPerPage * page; k < kKitsPerPage * page + count; ++k) {
        auto* entry = new swfplayer::as_object(player);
        entry->set_member("label", swfplayer::as_value(tuning_kits::text(textId(kPackUpgrades, 38 + k))));
        entry->set_member("iconID", swfplayer::as_value(double(k)));
        auto* states = new swfplayer::as_array(player);
        const int32_t fitted = installedLevel(car, k);
        for (int32_t l = 0; l < TuningManager::kLevelCount; ++l) {
            const int state = kitLevelState(k, l) == 0 ? 0 : l <= fitted ? 5 : 1;
            states->push(swfplayer::as_value(double(state)));
        }
        entry->set_member("state", swfplayer::as_value(states));
        array.push(swfplayer::as_value(entry));
    }
}

bool BuyKitLevel(int32_t car, int32_t kit, int32_t level) {
    CarManager* cars = CarManager::FindInstance();
    Profile* profile = GetCurrentProfile();
    if (!cars || !profile || car < 0 || car >= cars->GetCarCount()) return false;
    if (kit < 0 || kit >= TuningManager::kKitCount || level < 0 || level >= TuningManager::kLevelCount) {
        zorvik::os::Log::writef(1, "BuyKit: no kit %d level %d", kit, level);
        return false;
    }
    const int32_t cost = KitUpgradeCost(car, kit, level);
    if (profile->m_money <= cost) return false;
    profile->m_money -= cost;
    cars->SetCarKitParam(car, kit, level);
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    TrackEvent(kKitBoughtEvent, 0, CarTrackingId(car), kKitTrackingBase + 3 * kit + level, cost);
    return true;
}

std::string BuyConfirmationText(int32_t car) {
    return FormatWithOneText(tuning_kits::text(textId(kPackMenuTexts, 48)), money(carParam(car, carfiles::kParamPrice)));
}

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
    menu->EnsureSortedCars();
    const int32_t position = menu->GetPosition();
    if (position < 0 || position >= menu->GetSortedCarCount() || !menu->GetSortedCars()) return -1;
    return menu->GetSortedCars()[position];
}

void NativeInitTuning(const swfplayer::fn_call& fn) {
    if (swfplayer::as_array* array = arrayArg(fn, 1))
        AppendKitEntries(BrowsedCarIndex(), NativeIntArg(fn, 0), *array, playerOf(fn));
}

void NativeSelectKit(const swfplayer::fn_call& fn) { kitPreviewNative(fn, true); }
void NativeSelectKitCash(const swfplayer::fn_call& fn) { kitPreviewNative(fn, false); }

void NativeBuyKit(const swfplayer::fn_call& fn) {
    BuyKitLevel(BrowsedCarIndex(), KitOfPage(NativeIntArg(fn, 0), NativeIntArg(fn, 1)), NativeIntArg(fn, 2));
}

void NativeGetBuyConfirmation(const swfplayer::fn_call& fn) { returnText(fn, BuyConfirmationText(BrowsedCarIndex())); }

void NativeGetNumberSponsor(const swfplayer::fn_call& fn) {
    SponsorMng* list = sponsors();
    fn.result->set_double(list ? list->BuildBrowsingList() : 0);
}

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
    list->SetActiveSponsor(list->GetListed(page - 1));
}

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
