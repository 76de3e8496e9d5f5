/*
 * Starts store purchases and turns a paid item into stars, money or unlocks in the profile. The
 * link between the two steps is the pending item id kept in the profile, where "0" means none:
 * SetPendingItemId saves it before the payment starts, and DeliverPendingItem grants the matching
 * pack and puts "0" back. When a transaction id is known, the ledger gets an entry before the
 * grant and a delivered mark after the profile save, so a repeated delivery is recognised. A
 * delivery that comes before the product list is postponed and picked up by a later call.
 */
#include "profile/IAPGlue.h"

#include "profile/CStoreFacade.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/IAPToolsManager.h"
#include "profile/ProfileManager.h"
#include "profile/StoreGlobals.h"
#include "profile/StoreHooks.h"
#include "profile/StoreLedger.h"
#include "profile/StoreLog.h"

#include "core/Game.h"
#include "core/ItemManagers.h"

#include "platform/device/Documents.h"

#include <cstring>
#include <optional>

int32_t sPurchaseSource = 0;

namespace {

constexpr std::size_t kPendingIdSize = sizeof(ProfileRecord::m_pendingItemId);

StoreLedger& Ledger() {
    static StoreLedger ledger;
    return ledger;
}
bool s_ledgerLoaded = false;
// The transaction whose delivery waits for the platform's product list.
std::string s_postponedTransaction;

Profile* CurrentProfile() { return GetCurrentProfile(); }

bool StarShopFlag() {
    Game* game = Game::GetInstance();
    return game && game->m_bStoreTabFlag;
}

void SaveProfile() {
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
}

void SetPending(Profile* profile, const char* id) {
    // A copy that fills the buffer gets no terminator from strncpy, so the last byte is set by
    // hand. Longer ids would be cut here, which is why SetPendingItemId refuses them first.
    std::strncpy(profile->m_pendingItemId, id, kPendingIdSize - 1);
    profile->m_pendingItemId[kPendingIdSize - 1] = 0;
}

int32_t TotalStars() {
    CareerManager* career = CareerManager::FindInstance();
    return career ? career->GetTotalStars() : 0;
}

void SaveLedger() {
    std::string error;
    if (!Ledger().Save(&error)) StoreLog("IAPGlue: %s not saved: %s", StoreLedger::kFileName, error.c_str());
}

// The ledger read once, its prepared entries settled against the profile now loaded.
void EnsureLedger() {
    if (s_ledgerLoaded) return;
    // Set before reading, so a damaged ledger is reported once and not read again on each call.
    s_ledgerLoaded = true;
    std::string error;
    if (!Ledger().Load(&error))
        StoreLog("IAPGlue: %s is damaged (%s); kept as %s.damaged", StoreLedger::kFileName, error.c_str(),
                 StoreLedger::kFileName);
    // Settling happens only in this single pass, so the profile must be loaded before the first
    // call.
    Profile* profile = CurrentProfile();
    if (profile && Ledger().Settle(profile->m_pendingItemId)) SaveLedger();
}

void CallRoot(const char* method) {
    if (GetIAPGlueScreens().callRoot) GetIAPGlueScreens().callRoot(method);
}

void CallScreen(const std::function<void()>& f) {
    if (f) f();
}

// The first pack of the kind with the id, in list order.
std::optional<KV_PRODUCT> FirstPack(IAPToolsManager* catalogue, const char* kind, const std::string& id) {
    // The pack is returned as a copy, so it does not depend on the catalogue's list staying
    // unchanged during delivery.
    for (const KV_PRODUCT& p : catalogue->GetKVProducts(kind))
        if (p.id == id) return p;
    return std::nullopt;
}

bool StillPending(Profile* profile) { return std::strcmp(profile->m_pendingItemId, "0") != 0; }

} // namespace

int32_t PurchaseSourceForState(int32_t stateId) {
    switch (stateId) {
    case 14:
    case 16: return 1787;
    case 17: return 1785;
    case 22: return 1781;
    case 24: return StarShopFlag() ? 1783 : 1782;
    case 26:
    case 29: return 1780;
    case 27:
    case 28: return 1784;
    default: return 0;
    }
}

IAPGlueScreens& GetIAPGlueScreens() {
    static IAPGlueScreens screens;
    return screens;
}

IAPGlue::~IAPGlue() = default;

IAPGlue* IAPGlue::GetInstance() {
    static IAPGlue* instance = new IAPGlue();
    return instance;
}

void IAPGlue::CreateStore() {
    // The notice counts as given only while SK_Init runs; clearing it afterwards lets later
    // requests start afresh.
    g_noNetworkNoticeGiven = true;
    SK_Init();
    g_noNetworkNoticeGiven = false;
    g_contentWaitShown = false;
}

bool IAPGlue::IsStoreCreated() { return SK_IsAvailable(); }

int32_t IAPGlue::GetStoreState() { return SK_GetState(); }

int32_t IAPGlue::GetStoreSubState() { return SK_GetSubState(); }

void IAPGlue::SetStoreLanguage(int32_t code) { SK_SetLanguage(code >= 2 && code <= 6 ? code - 1 : 0); }

bool IAPGlue::SendProductDataLink() { return SK_RequestProductData(); }

bool IAPGlue::SendPromoDataLink() { return SK_RequestPromoData(); }

bool IAPGlue::RequestProducts() {
    g_noNetworkNoticeGiven = false;
    g_contentWaitShown = false;
    return SK_RequestProducts();
}

void IAPGlue::CancelProductRequest(int32_t skipNetworkCheck, bool timeoutAlert) {
    // The alert choice reaches the cancel call through this global, which is raised for that call
    // alone.
    g_storeTimeoutAlert = timeoutAlert;
    SK_CancelProductRequest(skipNetworkCheck != 0);
    g_storeTimeoutAlert = false;
}

void IAPGlue::SetStoreReady(bool clearPending) {
    SK_SetReady();
    if (!clearPending) return;
    // The ledger is settled against the pending id, so it has to be read before the id can be
    // cleared below.
    EnsureLedger();
    IAPToolsManager* catalogue = IAPToolsManager::Get();
    Profile* profile = CurrentProfile();
    // The id stays while a postponed delivery still needs it, or while the product list has not
    // been obtained.
    if (profile && !catalogue->m_bDeliverWhenReady && catalogue->SKstatus == kListObtained) SetPending(profile, "0");
}

bool IAPGlue::IsPackOwned(const std::string& itemId) {
    const bool kits = itemId.find("upgradepack") != std::string::npos;
    const bool sponsors = itemId.find("sponsorpack") != std::string::npos;
    const bool decals = itemId.find("decalpack") != std::string::npos;
    if (!kits && !sponsors && !decals) return false;
    TuningManager* tuning = TuningManager::FindInstance();
    SponsorMng* sponsorList = SponsorMng::FindInstance();
    DecalsManager* decalList = DecalsManager::FindInstance();
    // Every kind named in the id must be fully unlocked. A missing manager counts as not unlocked,
    // so the purchase is then not refused.
    return (!kits || (tuning && tuning->AreAllUnlocked())) && (!sponsors || (sponsorList && sponsorList->AreAllUnlocked())) &&
           (!decals || (decalList && decalList->AreAllUnlocked()));
}

bool IAPGlue::SetPendingItemId(const char* itemId) {
    if (SK_GetState() != kStoreReady) return false;
    Profile* profile = CurrentProfile();
    if (!itemId || !profile) return false;
    const std::size_t length = std::strlen(itemId);
    // One byte is kept for the terminator, so with a 128-byte field the longest accepted id has
    // 127 characters.
    if (length >= kPendingIdSize) {
        StoreLog("IAPGlue: an item id of %zu characters is not bought (at most %zu)", length, kPendingIdSize - 1);
        return false;
    }
    if (IsPackOwned(itemId)) {
        StoreLog("IAPGlue: %s is not bought again: everything in it is unlocked", itemId);
        return false;
    }
    // Settling needs the pending id left by the previous run, so it must come before that id is
    // overwritten.
    EnsureLedger();
    SetPending(profile, itemId);
    // Saved before the payment starts, so a delivery after a restart still finds which item was
    // bought.
    SaveProfile();
    SK_BuyWithRequest(itemId);
    return true;
}

bool IAPGlue::HasPendingItem() { return std::strcmp(GetPendingItemId(), "0") != 0; }

const char* IAPGlue::GetPendingItemId() {
    Profile* profile = CurrentProfile();
    return profile ? profile->m_pendingItemId : "0";
}

void IAPGlue::DeliverPendingItem() {
    StoreHideWaitAlert();
    int32_t source = PurchaseSourceForState(StoreCurrentStateId());
    if (sPurchaseSource != 0) {
        source = sPurchaseSource;
        sPurchaseSource = 0;
    }
    Profile* profile = CurrentProfile();
    if (!profile) {
        StoreLog("IAPGlue: no profile to deliver into");
        return;
    }
    IAPToolsManager* catalogue = IAPToolsManager::Get();
    EnsureLedger();

    std::string transaction = g_deliveryTransactionId;
    // A delivery resumed without a transaction id of its own takes the one remembered when it was
    // postponed.
    if (transaction.empty() && !s_postponedTransaction.empty()) transaction = s_postponedTransaction;

    if (!transaction.empty() && Ledger().IsDelivered(transaction)) {
        StoreLog("IAPGlue: transaction %s was delivered before; finished without delivering", transaction.c_str());
        if (s_postponedTransaction == transaction) s_postponedTransaction.clear();
        // The pending id is cleared only if it names the product of this old transaction; the id
        // of another purchase begun since then is kept.
        if (const StoreLedgerEntry* e = Ledger().Find(transaction); e && e->productId == profile->m_pendingItemId)
            SetPending(profile, "0");
        SaveProfile();
        return;
    }

    // Packs and their amounts come from the product list, so nothing can be matched before it is
    // obtained. The flag set here also stops SetStoreReady from clearing the id in the meantime.
    if (StillPending(profile) && catalogue->SKstatus != kListObtained) {
        catalogue->m_bDeliverWhenReady = true;
        s_postponedTransaction = transaction;
        catalogue->updateProgress();
        return;
    }
    s_postponedTransaction.clear();

    // A copy, because SetPending overwrites the profile's buffer while the id is still needed. The
    // blocks below work as a chain: the first one that matches sets the id to "0", and the later
    // ones are then skipped.
    const std::string itemId = profile->m_pendingItemId;
    // Without a transaction id the pack is still granted, but nothing is written to the ledger.
    const bool recorded = !transaction.empty() && StillPending(profile);
    if (recorded) {
        // The profile on disk names the item, so a restart can tell whether this delivery reached it.
        SaveProfile();
        Ledger().Prepare(transaction, itemId);
        SaveLedger();
    }

    bool unlocked = false;
    if (StillPending(profile)) {
        if (const std::optional<KV_PRODUCT> pack = FirstPack(catalogue, "starpack", itemId)) {
            EventManager* events = EventManager::FindInstance();
            // Stars are added one by one because each check opens at most one cup. A pack that
            // passes the limits of two cups thus gets a check for each of them. The arguments -1
            // and false leave out event rewards.
            for (int32_t i = 0; i < pack->amount; ++i) {
                profile->AddExtraStars(1);
                if (events && events->CheckStarUnlocks(-1, false)) unlocked = true;
            }
            TrackEvent(1656, 0, itemId.c_str(), source, profile->m_money, TotalStars(), 0, pack->amount);
            SK_ShowProductAlert(itemId.c_str());
            SetPending(profile, "0");
        }
    }
    if (StillPending(profile)) {
        if (const std::optional<KV_PRODUCT> pack = FirstPack(catalogue, "moneypack", itemId)) {
            profile->AddMoney(pack->amount);
            TrackEvent(1656, 0, itemId.c_str(), source, profile->m_money, TotalStars(), pack->amount);
            SK_ShowProductAlert(itemId.c_str());
            SetPending(profile, "0");
        }
        // This part runs for any item that was still pending on entering the block, not just for
        // money packs.
        const int32_t state = StoreCurrentStateId();
        if (state == 14) {
            CallScreen(GetIAPGlueScreens().refreshCarPanel);
            // The price is cleared whether or not the car is bought, so it is tried once. With a
            // price of 2400, a balance of 2500 after the pack buys the car, while 2300 leaves it.
            if (catalogue->m_carPrice != 0) {
                if (profile->m_money >= catalogue->m_carPrice) CallScreen(GetIAPGlueScreens().buyShownCar);
                catalogue->m_carPrice = 0;
            }
        } else if (state == 17) {
            CallRoot("init_tunning_shop");
            CallRoot("setCareerStuff");
        }
    }
    // Being listed under its kind is enough for a pack that unlocks everything; its amount is not
    // used. Tracking gets a fixed number here instead of the item id.
    if (StillPending(profile) && FirstPack(catalogue, "upgradepack", itemId)) {
        if (TuningManager* kits = TuningManager::FindInstance()) kits->UnlockAll();
        for (const char* m : {"setUpgradeButton", "init_tunning_shop", "checkUnlockTuning"}) CallRoot(m);
        TrackEvent(1656, 0, 1778, source, profile->m_money, TotalStars());
        SK_ShowProductAlert(itemId.c_str());
        SetPending(profile, "0");
    }
    if (StillPending(profile) && FirstPack(catalogue, "sponsorpack", itemId)) {
        if (SponsorMng* sponsors = SponsorMng::FindInstance()) sponsors->UnlockAll();
        for (const char* m : {"setUpgradeButton", "checkUnlockSponsor", "enableSponsorArrows", "init_sponsor"})
            CallRoot(m);
        TrackEvent(1656, 0, 1777, source, profile->m_money, TotalStars());
        SK_ShowProductAlert(itemId.c_str());
        SetPending(profile, "0");
    }
    if (StillPending(profile) && FirstPack(catalogue, "decalpack", itemId)) {
        if (DecalsManager* decals = DecalsManager::FindInstance()) decals->UnlockAll();
        for (const char* m : {"setUpgradeButton", "hideDecalBtn"}) CallRoot(m);
        CallScreen(GetIAPGlueScreens().refreshDecalPanel);
        TrackEvent(1656, 0, 1779, source, profile->m_money, TotalStars());
        SK_ShowProductAlert(itemId.c_str());
        SetPending(profile, "0");
    }
    SaveProfile();
    CallScreen(GetIAPGlueScreens().refreshStorePage);
    if (recorded) {
        CallScreen(GetIAPGlueScreens().afterDeliverySave);
        // The mark must follow the profile save. In the reverse order, a stop between the two
        // would leave the transaction delivered in the ledger but the pack absent from the
        // profile, and a repeat would be turned away.
        Ledger().MarkDelivered(transaction);
        SaveLedger();
    }

    if (!unlocked) return;
    if (EventManager* events = EventManager::FindInstance()) {
        // Only a star pack that opened something gets here. Each full 15 stars adds a pair of
        // event ids: 30 stars reach steps 0, 1 and 2, so events 3, 4, 8, 9, 13 and 14. The last
        // step needs 150 stars and covers 53 and 54.
        for (int32_t k = 0; k <= 10 && TotalStars() >= 15 * k; ++k)
            for (int32_t id : {5 * k + 3, 5 * k + 4}) {
                const int32_t index = events->FindEvent(id);
                if (index >= 0) events->MakeEventAvailable(index);
            }
    }
    // The events just made available are saved before the unlocks screen opens; the second save
    // keeps whatever opening it changed in the profile.
    SaveProfile();
    if (GetIAPGlueScreens().openUnlocks) GetIAPGlueScreens().openUnlocks(StoreCurrentStateId());
    SaveProfile();
    StoreHideWaitAlert();
}

void IAPGlue::LoadLedger() { EnsureLedger(); }

void IAPGlue::StarsRequired(int32_t stars) { SK_StarsRequired(stars); }

void IAPGlue::MoneyRequired(int32_t money) { SK_MoneyRequired(money); }

void IAPGlue::OnApplicationActive() {
    IAPToolsManager::Get()->ClearSKRequestBlock();
    SK_ResetObserver();
}

void IAPGlue::InstallStoreHooks() {
    StoreHooks& hooks = GetStoreHooks();
    hooks.deliverPendingItem = [] { IAPGlue::DeliverPendingItem(); };
    // Handed out as a string of its own, so the store's copy does not change when delivery resets
    // the profile's buffer.
    hooks.getPendingItemId = [] { return std::string(IAPGlue::GetPendingItemId()); };
    hooks.setPendingItemId = [](const char* id) { IAPGlue::SetPendingItemId(id); };
    hooks.sendProductDataLink = [] { return IAPGlue::SendProductDataLink(); };
    hooks.sendPromoDataLink = [] { return IAPGlue::SendPromoDataLink(); };
    hooks.requestProducts = [] { return IAPGlue::RequestProducts(); };
}

// The next EnsureLedger call reads the ledger file again. The screen callbacks are not touched.
void ResetIAPGlue() {
    Ledger().Clear();
    s_ledgerLoaded = false;
    s_postponedTransaction.clear();
    sPurchaseSource = 0;
}

void GetAppRootPath(char* buffer, std::size_t size) {
    // A size of 0 must stop here, since size - 1 would wrap to a huge unsigned value.
    if (!buffer || size == 0) return;
    const std::string root = platform::device::documentsPath();
    std::strncpy(buffer, root.c_str(), size - 1);
    buffer[size - 1] = 0;
}
