// The store page: opening and closing with the recorded tab and state, the pack list natives
// over a catalogue filled by hand (polling, counts, prices, discounts, descriptions) and the four
// purchase prompts with their source codes, tracking and the prompt they open.
#include "StorePageSupport.h"

namespace store_page_test {

class StorePageTest : public StorePageFixture {
protected:
    void SetUp() override {
        StorePageFixture::SetUp();
        SK_Init();
    }
    // Keeps just the integer field of each tracked value, in the order sent, so a whole call can
    // be compared with one list.
    static std::vector<int64_t> Values(const TrackingRecorder::Call& call) {
        std::vector<int64_t> out;
        for (const kvot::EventValue& v : call.values) out.push_back(v.i);
        return out;
    }
    // Counts log entries equal to this exact text. Each one marks a catalogue update, which is how
    // the polling test sees when the catalogue was advanced.
    int UpdatesLogged() const {
        return static_cast<int>(std::count(log.begin(), log.end(), std::string("IAPToolsManager: updateProgress")));
    }
};

TEST_F(StorePageTest, OpeningRecordsTabAndStateWhichTheMovieReadsOnce) {
    EXPECT_EQ(Call(NativeGetAStoreType).to_number(), -1);
    // Never opened: closing goes to state 5.
    Call(NativeCloseAStore);
    // 17 is the state to come back to. Opening records it and asks for state 22, and closing asks
    // for 17 again.
    gameState = 17;
    OpenAStore(1);
    EXPECT_EQ(Call(NativeGetAStoreType).to_number(), 1);
    // The first read consumed the tab, so the second gets -1, the same answer as before any
    // opening.
    EXPECT_EQ(Call(NativeGetAStoreType).to_number(), -1);
    // The current state now differs from the recorded one, so the final 17 in stateChanges has to
    // come from what OpenAStore stored.
    gameState = 22;
    Call(NativeCloseAStore);
    EXPECT_EQ(stateChanges, (std::vector<int>{5, 22, 17}));
}

TEST_F(StorePageTest, CountsPollTheCatalogueEvery200CallsUntilThePlatformListIsIn) {
    catalogue->KVstatus = kListRequested;
    // Call 1 updates at once, calls 2 to 201 just count, and call 202 updates again. This depends
    // on the page state being reset in SetUp; a counter left over from another test would shift
    // both points.
    for (int call = 1; call <= 202; ++call) {
        EXPECT_EQ(Call(NativeGetTotalProducts, {as_value("stars")}).to_number(), -1);
        // The first call and the 202nd advance the catalogue.
        EXPECT_EQ(UpdatesLogged(), call < 202 ? 1 : 2) << "call " << call;
    }
    // While the list is pending each native has its own way to say so: -1 for the count, an empty
    // string for the price and undefined for the description.
    EXPECT_EQ(Call(NativeGetPrice, {as_value("stars"), as_value(0)}).to_string(), std::string(""));
    EXPECT_TRUE(Call(NativeAStoreDescription, {as_value("stars"), as_value(0)}).is_undefined());
    // Catalogue() appends, so the list is emptied first to keep the counts exact.
    catalogue->m_aKVProducts.clear();
    Catalogue();
    // The single upgrade pack is counted under both "upgrades" and "special". "starpack" is part
    // of the product ids but not a kind, so it counts 0, as does an empty kind.
    const struct {
        const char* kind;
        int count;
    } cases[] = {{"stars", 3}, {"money", 2}, {"upgrades", 1}, {"special", 1}, {"decals", 0}, {"sponsors", 0},
                 {"starpack", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Call(NativeGetTotalProducts, {as_value(c.kind)}).to_number(), c.count) << c.kind;
    // Once the lists are in, these eight queries add no further catalogue update.
    EXPECT_EQ(UpdatesLogged(), 2);
    // A platform list still arriving lists nothing yet.
    catalogue->SKstatus = kListRequested;
    EXPECT_EQ(std::string(Call(NativeGetPrice, {as_value("stars"), as_value(1)}).to_string()), "");
    EXPECT_EQ(std::string(Call(NativeGetDiscount, {as_value("stars"), as_value(1)}).to_string()), "");
    EXPECT_TRUE(Call(NativeAStoreDescription, {as_value("stars"), as_value(1)}).is_undefined());
}

TEST_F(StorePageTest, PricesByKindAndIndex) {
    Catalogue();
    // Flash passes indices as doubles, and the fraction is dropped: 2.9 reads pack 2. An index
    // past the end, a negative one or an unknown kind gives an empty text.
    const struct {
        const char* kind;
        double index;
        const char* price;
    } cases[] = {{"stars", 0, "$0.99"}, {"stars", 2, "$3.99"}, {"stars", 2.9, "$3.99"}, {"stars", 3, ""},
                 {"stars", -1, ""},     {"money", 1, "$4.99"}, {"special", 0, "$2.99"}, {"cars", 0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(Call(NativeGetPrice, {as_value(c.kind), as_value(c.index)}).to_string()), c.price)
            << c.kind << " " << c.index;
}

TEST_F(StorePageTest, DiscountsAgainstTheFirstPack) {
    Catalogue();
    // The percentage is the share of a pack that comes on top of the first pack's rate. Pack 0
    // gives 100 / 0.99 = 101.0 stars per unit of price and pack 1 gives 250 / 1.99 = 125.6, so 1 -
    // 101.0 / 125.6 = 0.196, shown as 20. Pack 2 gives 150.4, hence 33. The first pack has nothing
    // to be compared with.
    const struct {
        const char* kind;
        int index;
        const char* text;
    } cases[] = {{"stars", 0, ""}, {"stars", 1, "20% FREE"}, {"stars", 2, "33% FREE"}, {"stars", 3, ""},
                 {"stars", -2, ""}, {"upgrades", 1, ""}, {"cars", 1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(Call(NativeGetDiscount, {as_value(c.kind), as_value(c.index)}).to_string()), c.text)
            << c.kind << " " << c.index;
    // The number stays the same and just the text around it changes with the language.
    Language(2);
    EXPECT_EQ(AStoreDiscountText("stars", 2), "33% OFFERT");
    // Money: 20000 for 0.99 against 1500000 for 4.99.
    EXPECT_EQ(AStoreDiscountText("money", 1), "93% OFFERT");
}

TEST_F(StorePageTest, AFreeFirstPackOrAnEmptyPackHasNoDiscount) {
    Catalogue();
    // With a price of 0 the first pack has no finite rate to compare against, so the other packs
    // show no discount.
    catalogue->m_aSKProducts[0].price = 0; // the cheapest star pack
    EXPECT_EQ(AStoreDiscountText("stars", 1), "");
    catalogue->m_aSKProducts[0].price = 0.99;
    // An empty pack has a rate of 0. It loses its own text, while pack 1 beside it still shows
    // 20%.
    catalogue->m_aKVProducts[2].amount = 0; // the third star pack
    EXPECT_EQ(AStoreDiscountText("stars", 2), "");
    EXPECT_EQ(AStoreDiscountText("stars", 1), "20% FREE");
    // A pack giving less per price than the first shows nothing.
    catalogue->m_aKVProducts[1].amount = 150;
    EXPECT_EQ(AStoreDiscountText("stars", 1), "");
}

TEST_F(StorePageTest, DescriptionsWithAndWithoutPromotion) {
    Catalogue();
    // The description's discount text is worked out ahead by calculateProductsFree with this
    // format. Format and catalogue must therefore be in place before that call, and the result
    // reads "20% more" instead of the page's own "20% FREE".
    sDiscountFormat = "%d%% more";
    catalogue->calculateProductsFree();
    const as_value star = Call(NativeAStoreDescription, {as_value("stars"), as_value(1)});
    ASSERT_NE(star.to_object(), nullptr);
    EXPECT_EQ(std::string(Member(star, "desc").to_string()), "About q.starpack2");
    EXPECT_EQ(std::string(Member(star, "title").to_string()), "Title q.starpack2");
    EXPECT_EQ(std::string(Member(star, "price").to_string()), "$1.99");
    EXPECT_EQ(std::string(Member(star, "quantity").to_string()), "250");
    EXPECT_EQ(std::string(Member(star, "discount").to_string()), "20% more");
    // These members are left out altogether when there is no promotion, so the test asks for their
    // presence and not for an empty value.
    for (const char* absent : {"promoQuantity", "promoPriceText", "promoPrice", "oldPrice"})
        EXPECT_FALSE(Has(star, absent)) << absent;
    const as_value first = Call(NativeAStoreDescription, {as_value("stars"), as_value(0)});
    EXPECT_EQ(std::string(Member(first, "discount").to_string()), "");

    // The server's reference price above the platform's, and a promotional amount.
    catalogue->m_aKVProducts[4].price = 7.49;
    // promoQuantity is the extra amount and not the total: 2000000 - 1500000 = 500000, shown as
    // "500K".
    catalogue->m_aKVProducts[4].promo = 2000000;
    const as_value money = Call(NativeAStoreDescription, {as_value("money"), as_value(1)});
    EXPECT_EQ(std::string(Member(money, "quantity").to_string()), "1.5M");
    EXPECT_EQ(std::string(Member(money, "promoQuantity").to_string()), "500K");
    EXPECT_EQ(std::string(Member(money, "promoPriceText").to_string()), "$4.99");
    EXPECT_DOUBLE_EQ(Member(money, "promoPrice").to_number(), 4.99);
    EXPECT_DOUBLE_EQ(Member(money, "oldPrice").to_number(), 7.49);
    // At most 0.1 above is no promotion.
    catalogue->m_aKVProducts[4].price = 5.05;
    EXPECT_FALSE(Has(Call(NativeAStoreDescription, {as_value("money"), as_value(1)}), "promoPrice"));

    // In Japanese, large amounts are grouped by ten thousand: 1500000 / 10000 = 150, followed by
    // 万.
    Language(6);
    EXPECT_EQ(std::string(Member(Call(NativeAStoreDescription, {as_value("money"), as_value(1)}), "quantity")
                              .to_string()),
              "150万");
}

TEST_F(StorePageTest, DescriptionsAreUndefinedOutsideTheirCases) {
    Catalogue();
    catalogue->m_aKVProducts.erase(catalogue->m_aKVProducts.begin()); // no server record of the first star pack
    // A description needs both the platform's and the server's record, so star pack 0 has none
    // here. "upgrades" has none either, although it is counted; the same pack is described under
    // "special".
    const struct {
        const char* kind;
        double index;
    } cases[] = {{"stars", 0}, {"stars", 3}, {"stars", -1}, {"upgrades", 0}, {"decals", 0}, {"cars", 0}};
    for (const auto& c : cases)
        EXPECT_TRUE(Call(NativeAStoreDescription, {as_value(c.kind), as_value(c.index)}).is_undefined())
            << c.kind << " " << c.index;
    EXPECT_FALSE(Call(NativeAStoreDescription, {as_value("special"), as_value(0)}).is_undefined());
    // Star pack 1 still has both of its records, so the pending platform list is what makes it
    // undefined.
    catalogue->SKstatus = kListRequested;
    EXPECT_TRUE(Call(NativeAStoreDescription, {as_value("stars"), as_value(1)}).is_undefined());
}

TEST_F(StorePageTest, EventUnlockAsksForTheStarsOfItsGroup) {
    // Events come in groups of five, and each group has one threshold: events 0 to 4 need 10
    // stars, 5 to 9 need 15, 10 to 14 need 30, and 15 needs 45. The player holds no stars yet, so
    // the prompt asks for the whole threshold. The cases sit on both edges of the groups.
    const struct {
        int event;
        int stars;
    } cases[] = {{0, 10}, {4, 10}, {5, 15}, {9, 15}, {10, 30}, {14, 30}, {15, 45}};
    for (const auto& c : cases) {
        prompts.clear();
        sPurchaseSource = 0;
        catalogue->m_starsNeeded = 0;
        // A new recorder for each case, so exactly one call is expected every time.
        TrackingRecorder tracking;
        Call(NativeUnlockEvent, {as_value(c.event)});
        EXPECT_EQ(prompts, (std::vector<std::string>{"stars " + std::to_string(c.stars)})) << c.event;
        EXPECT_EQ(catalogue->m_starsNeeded, c.stars);
        EXPECT_EQ(sPurchaseSource, 1783);
        // Fatal on purpose: the next lines read Calls()[0], which must exist.
        ASSERT_EQ(tracking.Calls().size(), 1u);
        EXPECT_EQ(tracking.Calls()[0].eventId, 1661);
        EXPECT_EQ(Values(tracking.Calls()[0]), (std::vector<int64_t>{0, 1791}));
    }
    // With 12 stars the first group is open and the second lacks 3.
    profile.m_extraStars = 12;
    prompts.clear();
    // Event 3 needs 10 and 12 are held, so nothing is asked. Event 7 needs 15, which leaves 3 to
    // ask for.
    Call(NativeUnlockEvent, {as_value(3)});
    Call(NativeUnlockEvent, {as_value(7)});
    EXPECT_EQ(prompts, (std::vector<std::string>{"stars 3"}));
}

TEST_F(StorePageTest, PurchasePromptsOnlyForWhatIsMissing) {
    profile.m_money = 5000;
    profile.m_extraStars = 20;
    // A balance equal to the price is enough for these natives: 5000 for a 5000 car asks nothing,
    // and 12000 asks for 12000 - 5000 = 7000. m_carPrice receives the full price, not the missing
    // part, and just for a car bought with money. The upgrade prompt sends no tracking.
    const struct {
        void (*native)(const swfplayer::fn_call&);
        double argument;
        const char* prompt; // empty: nothing happens
        int source;
        int tracked; // the second tracking value, 0 none
        int carPrice;
    } cases[] = {
        {NativeBuyCar, 5000, "", 0, 0, 0},          {NativeBuyCar, 12000, "money 7000", 1784, 1795, 12000},
        {NativeBuyUpgrade, 4999, "", 0, 0, 0},      {NativeBuyUpgrade, 6500, "money 1500", 1785, 0, 0},
        {NativeUnlockCar, 20, "", 0, 0, 0},         {NativeUnlockCar, 26, "stars 6", 1784, 1792, 0},
    };
    for (const auto& c : cases) {
        prompts.clear();
        sPurchaseSource = 0;
        // Cleared for each case, so that a case without a prompt shows that nothing was written.
        catalogue->m_carPrice = catalogue->m_moneyNeeded = catalogue->m_starsNeeded = 0;
        TrackingRecorder tracking;
        Call(c.native, {as_value(c.argument)});
        const std::string label = std::string(c.prompt) + " " + std::to_string(c.argument);
        EXPECT_EQ(prompts, c.prompt[0] ? std::vector<std::string>{c.prompt} : std::vector<std::string>{}) << label;
        EXPECT_EQ(sPurchaseSource, c.source) << label;
        ASSERT_EQ(tracking.Calls().size(), c.tracked ? 1u : 0u) << label;
        if (c.tracked) EXPECT_EQ(Values(tracking.Calls()[0]), (std::vector<int64_t>{0, c.tracked})) << label;
        EXPECT_EQ(catalogue->m_carPrice, c.carPrice) << label;
        const bool money = std::string(c.prompt).rfind("money", 0) == 0;
        // "money " and "stars " are both six characters long, so substr(6) leaves the number:
        // "money 7000" gives 7000. The empty prompt is kept away from stoi, which would throw.
        const int need = c.prompt[0] ? std::stoi(std::string(c.prompt).substr(6)) : 0;
        EXPECT_EQ(catalogue->m_moneyNeeded, money ? need : 0) << label;
        EXPECT_EQ(catalogue->m_starsNeeded, money ? 0 : need) << label;
    }
}

// The game's own purchases take more money than the price: the prompt asks for what passes it,
// and a car opens with as many stars as it needs.
TEST_F(StorePageTest, TheGamesPurchasesAskForWhatPassesThePrice) {
    profile.m_money = 5000;
    profile.m_extraStars = 20;
    // With money the player must hold more than the price, so the missing part is price + 1 -
    // money: 5000 + 1 - 5000 = 1, and 12000 + 1 - 5000 = 7001. Stars keep the plain difference, 26
    // - 20 = 6, and 20 held for 20 needed asks nothing.
    const struct {
        bool (*ask)(int32_t);
        int32_t price;
        const char* prompt; // empty: nothing is asked
        int source;
        int carPrice;
    } cases[] = {
        {AskForMoneyToBuyCar, 4999, "", 0, 0},           {AskForMoneyToBuyCar, 5000, "money 1", 1784, 5000},
        {AskForMoneyToBuyCar, 12000, "money 7001", 1784, 12000}, {AskForMoneyToBuyUpgrade, 4999, "", 0, 0},
        {AskForMoneyToBuyUpgrade, 5000, "money 1", 1785, 0}, {AskForStarsToUnlockCar, 20, "", 0, 0},
        {AskForStarsToUnlockCar, 26, "stars 6", 1784, 0},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.prompt) + " " + std::to_string(c.price);
        prompts.clear();
        sPurchaseSource = 0;
        catalogue->m_carPrice = catalogue->m_moneyNeeded = catalogue->m_starsNeeded = 0;
        // The return value is true exactly when a prompt was opened.
        EXPECT_EQ(c.ask(c.price), c.prompt[0] != 0) << label;
        EXPECT_EQ(prompts, c.prompt[0] ? std::vector<std::string>{c.prompt} : std::vector<std::string>{}) << label;
        EXPECT_EQ(sPurchaseSource, c.source) << label;
        EXPECT_EQ(catalogue->m_carPrice, c.carPrice) << label;
    }
}

TEST_F(StorePageTest, TheTenNativesAreRegisteredByName) {
    // Static because the lambda has no captures, which lets it convert to a plain function
    // pointer; it can still name a static variable. The vector outlives the test, so it is cleared
    // in case the test is repeated in the same process.
    static std::vector<std::string> names;
    names.clear();
    RegisterAStoreNatives([](const char* name, void (*)(const swfplayer::fn_call&)) { names.push_back(name); });
    // Comparing whole vectors checks the order of registration as well as the names, so a new
    // native has to be added here in its place.
    EXPECT_EQ(names, (std::vector<std::string>{"NativeGetTotalProducts", "NativeGetPrice", "NativeGetDiscount",
                                               "NativeAStoreDescription", "NativeGetAStoreType", "NativeCloseAStore",
                                               "NativeBuyUpgrade", "NativeBuyCar", "NativeUnlockCar",
                                               "NativeUnlockEvent"}));
}

} // namespace store_page_test
