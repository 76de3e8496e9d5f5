// The product catalogue: the two list statuses, merging both record kinds, price order, the
// "free" percentage, the pack covering a need, short amounts, the split helper, the pack-size
// texts, kinds by id, and the store locale read in the store's language and switched back.
#include "StoreTestSupport.h"

#include "menus/TextManager.h"

#include "CEngineObjectFactory.h"
#include "FileIndexFormat.h"
#include "IFileSystem.h"

#include <boost/intrusive_ptr.hpp>

namespace store_catalogue_test {

using namespace store_test;

// A negative promo, the default, makes the promo equal to the amount. Kv(id, 10, 0.99) gives 10
// and 10, while a fourth argument of 15 with amount 12 gives 12 and 15.
KV_PRODUCT Kv(const std::string& id, int32_t amount, double price, int32_t promo = -1) {
    KV_PRODUCT p;
    p.id = id;
    p.amount = amount;
    p.promo = promo < 0 ? amount : promo;
    p.price = price;
    return p;
}

// The default locale carries its currency after the '='. The formatted price comes from
// std::to_string with six decimals, so 0.99 reads "$0.990000".
SK_PRODUCT Sk(const std::string& id, double price, const std::string& locale = "en_US@currency=USD") {
    SK_PRODUCT p;
    p.id = id;
    p.price = price;
    p.priceF = "$" + std::to_string(price);
    p.priceLocale = locale;
    p.localizedTitle = "title " + id;
    return p;
}

// Both kinds of list request are only counted here, not sent. The server request returns listSent,
// so a test can play one that does not go out, and the platform request reports success. Replies
// are then given by hand through the facade's callback or the catalogue's own methods.
class StoreCatalogueTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // Captures the fixture by pointer, so the hook may be called only while the test object
        // lives.
        GetStoreHooks().sendProductDataLink = [this] {
            ++listRequests;
            return listSent;
        };
        GetStoreHooks().requestProducts = [this] {
            ++platformRequests;
            return true;
        };
        catalogue = IAPToolsManager::Get();
    }
    IAPToolsManager* catalogue = nullptr;
    int listRequests = 0;
    bool listSent = true;
    int platformRequests = 0;
};

// A reply of "0" is a complete list of no products and not a failure. Both statuses therefore go
// to obtained, and no platform request is made, as there is no id to ask about.
TEST_F(StoreCatalogueTest, AnEmptyServerListIsObtainedAtOnceWithoutAPlatformRequest) {
    catalogue->initialise();
    EXPECT_EQ(catalogue->KVstatus, kListRequested);
    EXPECT_EQ(listRequests, 1);
    // The server's "0": the empty list completes both lists.
    CStoreFacade::callbackProductData("0", nullptr);
    EXPECT_EQ(catalogue->KVstatus, kListObtained);
    EXPECT_EQ(catalogue->SKstatus, kListObtained);
    EXPECT_EQ(platformRequests, 0);
    EXPECT_TRUE(Logged("IAPToolsManager: m_aKVProducts.size() = 0"));
    EXPECT_TRUE(catalogue->GetKVProducts("starpack").empty());
    EXPECT_TRUE(catalogue->GetSKProducts("special").empty());
    // The completed list asks for one refresh; the refresh's "0" asks no more.
    EXPECT_EQ(listRequests, 2);
    // The count staying at 2 over two more replies shows that the refresh is asked for only once.
    // If each completed list asked again, every reply would bring on the next request.
    CStoreFacade::callbackProductData("0", nullptr);
    CStoreFacade::callbackProductData("0", nullptr);
    EXPECT_EQ(listRequests, 2);
}

// No reply, -1, text that is no record, and a record whose first field is not a number are all
// treated alike: nothing is added, and the status falls back to none so that updateProgress may
// ask again.
TEST_F(StoreCatalogueTest, AFailedServerReplyAsksAgainAtTheNextUpdate) {
    // The cast gives the null entry the type const char*, since the elements of the braced list
    // must all deduce to one type.
    for (const char* reply : {static_cast<const char*>(nullptr), "-1", "nonsense", "x,a,b,5,1.0"}) {
        SCOPED_TRACE(reply ? reply : "(no reply)");
        // Each reply needs a fresh request before it, and updateProgress starts one from status
        // none.
        catalogue->KVstatus = kListNone;
        catalogue->updateProgress();
        ASSERT_EQ(catalogue->KVstatus, kListRequested);
        CStoreFacade::callbackProductData(reply, nullptr);
        EXPECT_EQ(catalogue->KVstatus, kListNone);
        EXPECT_TRUE(catalogue->KVProducts().empty());
    }
    const int before = listRequests;
    catalogue->updateProgress();
    EXPECT_EQ(listRequests, before + 1);
    // A request that is not sent leaves the status at none.
    listSent = false;
    catalogue->KVstatus = kListNone;
    catalogue->updateProgress();
    EXPECT_EQ(catalogue->KVstatus, kListNone);
    EXPECT_TRUE(Logged("IAPToolsManager: KV products request fail"));
}

// The two lists treat a known id in opposite ways. A server record overwrites the old one in every
// field, so amount 10 becomes 12 and the price 1.49. A second platform record is dropped, so the
// price stays 0.99 and does not become 5.0.
TEST_F(StoreCatalogueTest, ServerRecordsAreReplacedWholePlatformRecordsKeptAsFirstGiven) {
    catalogue->addKVProduct(Kv("qx.starpack.10", 10, 0.99));
    KV_PRODUCT changed = Kv("qx.starpack.10", 12, 1.49, 15);
    changed.previewImage = "new";
    catalogue->addKVProduct(changed);
    ASSERT_EQ(catalogue->KVProducts().size(), 1u);
    EXPECT_EQ(catalogue->KVProducts()[0].amount, 12);
    EXPECT_EQ(catalogue->KVProducts()[0].promo, 15);
    EXPECT_EQ(catalogue->KVProducts()[0].previewImage, "new");
    EXPECT_DOUBLE_EQ(catalogue->KVProducts()[0].price, 1.49);
    EXPECT_TRUE(Logged("KVProduct updated"));

    SK_PRODUCT first = Sk("qx.starpack.10", 0.99);
    first.description = "Ten stars.\n\n";
    catalogue->addSKProduct(first);
    catalogue->addSKProduct(Sk("qx.starpack.10", 5.0));
    ASSERT_EQ(catalogue->SKProducts().size(), 1u);
    EXPECT_DOUBLE_EQ(catalogue->SKProducts()[0].price, 0.99);
    // One trailing newline goes.
    EXPECT_EQ(catalogue->SKProducts()[0].description, "Ten stars.\n");
}

// Products go in unsorted, at prices 3, 1 and 2, and the order is checked once the list is
// declared complete. Each list is put in order by its own completion call.
TEST_F(StoreCatalogueTest, BothListsAreSortedByPriceWhenComplete) {
    catalogue->addKVProduct(Kv("c.moneypack", 3, 3.0));
    catalogue->addKVProduct(Kv("a.moneypack", 1, 1.0));
    catalogue->addKVProduct(Kv("b.moneypack", 2, 2.0));
    catalogue->onAllKVProductsObtained();
    EXPECT_EQ(catalogue->KVProducts()[0].id, "a.moneypack");
    EXPECT_EQ(catalogue->KVProducts()[2].id, "c.moneypack");
    // Completing a server list that has products goes on to the platform request, unlike the empty
    // list above.
    EXPECT_EQ(platformRequests, 1);
    catalogue->addSKProduct(Sk("c.moneypack", 3.0));
    catalogue->addSKProduct(Sk("a.moneypack", 1.0));
    catalogue->onAllSKProductsObtained();
    EXPECT_EQ(catalogue->SKProducts()[0].id, "a.moneypack");
    EXPECT_EQ(catalogue->SKstatus, kListObtained);
}

struct FreeCase {
    const char* name;
    std::vector<KV_PRODUCT> server;
    std::vector<SK_PRODUCT> platform;
    // In platform price order; 7 is the value a product not computed keeps.
    std::vector<int32_t> discounts;
};

// Each pack is measured against the cheapest of its own kind by units per price. In the first case
// s1 gives 10 / 1 = 10 and s2 gives 40 / 2 = 20, so half of s2 is free: 50. In the second, m2
// gives 150 against 100 for m1, a third, cut to 33. The star pack between them does not count.
TEST_F(StoreCatalogueTest, FreePercentage) {
    const std::vector<FreeCase> cases = {
        {"cheapest 0, twice the units per price 50",
         {Kv("s1.starpack", 10, 1), Kv("s2.starpack", 40, 2)},
         {Sk("s1.starpack", 1.0), Sk("s2.starpack", 2.0)},
         {0, 50}},
        {"money packs apart from star packs",
         {Kv("m1.moneypack", 100, 1), Kv("m2.moneypack", 300, 2), Kv("s1.starpack", 5, 1)},
         {Sk("m1.moneypack", 1.0), Sk("s1.starpack", 1.0), Sk("m2.moneypack", 2.0)},
         {0, 0, 33}},
        {"a free cheapest pack gives no discount instead of a division by zero",
         {Kv("f.starpack", 10, 0), Kv("g.starpack", 20, 1)},
         {Sk("f.starpack", 0.0), Sk("g.starpack", 1.0)},
         {0, 0}},
        {"a pack of no units gives no discount",
         {Kv("z.moneypack", 0, 1), Kv("y.moneypack", 100, 2)},
         {Sk("z.moneypack", 1.0), Sk("y.moneypack", 2.0)},
         {0, -99}},
        {"a platform product without a server product has none and is still listed",
         {Kv("k.starpack", 10, 1)},
         {Sk("k.starpack", 1.0), Sk("lonely.starpack", 2.0)},
         {0, 7}},
    };
    for (const FreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight into the lists, which passes by the add and completion calls and the
        // requests they make.
        catalogue->m_aKVProducts = c.server;
        catalogue->m_aSKProducts = c.platform;
        for (SK_PRODUCT& p : catalogue->m_aSKProducts) p.discount = 7;
        catalogue->calculateProductsFree();
        // Fatal, because the loop indexes by the expected count. It also shows that the platform
        // product without a server record was not dropped.
        ASSERT_EQ(catalogue->SKProducts().size(), c.discounts.size());
        for (size_t i = 0; i < c.discounts.size(); ++i)
            EXPECT_EQ(catalogue->SKProducts()[i].discount, c.discounts[i]) << catalogue->SKProducts()[i].id;
    }
}

// The pack chosen is the first that covers the need: 1000 still fits a.moneypack, and 1001 moves
// on to b.moneypack. A need above the largest pack, such as 99999, gets the largest, and zero or a
// negative need gets the smallest. Only packs of the asked kind count, so 11 stars gives the
// 10-star pack.
TEST_F(StoreCatalogueTest, PackForANeed) {
    catalogue->m_aKVProducts = {Kv("a.moneypack", 1000, 1), Kv("b.moneypack", 5000, 2), Kv("c.moneypack", 20000, 3),
                                Kv("x.starpack", 10, 1)};
    const struct {
        int32_t need;
        const char* pack;
    } cases[] = {{0, "a.moneypack"}, {1000, "a.moneypack"}, {1001, "b.moneypack"}, {20000, "c.moneypack"},
                 {99999, "c.moneypack"}, {-5, "a.moneypack"}};
    for (const auto& c : cases) EXPECT_EQ(catalogue->GetMoneyPackFor(c.need), c.pack) << c.need;
    EXPECT_EQ(catalogue->GetStarPackFor(11), "x.starpack");

    // 1000 does not cover 3000 and 5000 does, so the purchase requested is b.moneypack.
    BuyMoneyPackFor(3000);
    ASSERT_EQ(pendingRequests.size(), 1u);
    EXPECT_EQ(pendingRequests[0], "b.moneypack");

    // No packs: the empty text, and the catalogue moves its lists on.
    catalogue->m_aKVProducts.clear();
    catalogue->KVstatus = kListNone;
    EXPECT_EQ(catalogue->GetStarPackFor(3), "");
    EXPECT_EQ(listRequests, 1);
    // With no pack to name, buying requests nothing: the one pending request is still the money
    // pack from above.
    BuyStarPackFor(3);
    EXPECT_EQ(pendingRequests.size(), 1u);
}

// An id may belong to several kinds at once, as qx.upgradepack.decalpack is found under both of
// its words. "special" is in none of the ids and still finds two of them, so it names a group and
// is not matched as text.
TEST_F(StoreCatalogueTest, KindsAreSubstringsOfTheId) {
    catalogue->m_aKVProducts = {Kv("qx.upgradepack.decalpack", 0, 1), Kv("qx.sponsorpack", 0, 2),
                                Kv("qx.starpack", 5, 3)};
    EXPECT_EQ(catalogue->GetKVProducts("upgradepack").size(), 1u);
    EXPECT_EQ(catalogue->GetKVProducts("decalpack").size(), 1u);
    EXPECT_EQ(catalogue->GetKVProducts("special").size(), 2u);
    EXPECT_EQ(catalogue->GetKVProducts("starpack").size(), 1u);
    EXPECT_EQ(catalogue->GetKVProducts("moneypack").size(), 0u);
    EXPECT_EQ(catalogue->FindKVProduct("qx.sponsorpack").id, "qx.sponsorpack");
    // A missing id gives an empty record, with an empty id and price 0, so a caller has to look at
    // the id to know whether the product was found.
    EXPECT_EQ(catalogue->FindKVProduct("missing").id, "");
    EXPECT_EQ(catalogue->FindSKProduct("missing").price, 0);
}

// The code USD is given back as "US$", which is also the value before any currency is set. Other
// codes come back as they were given.
TEST_F(StoreCatalogueTest, CurrencyAndRequestBlock) {
    EXPECT_EQ(catalogue->GetCurrency(), "US$");
    catalogue->SetCurrency("EUR");
    EXPECT_EQ(catalogue->GetCurrency(), "EUR");
    catalogue->SetCurrency("USD");
    EXPECT_EQ(catalogue->GetCurrency(), "US$");
    // The block is lifted only while the platform list is at none. With the list obtained the call
    // leaves it in place.
    sSKRequestBlocked = true;
    catalogue->SKstatus = kListObtained;
    catalogue->ClearSKRequestBlock();
    EXPECT_TRUE(sSKRequestBlocked);
    catalogue->SKstatus = kListNone;
    catalogue->ClearSKRequestBlock();
    EXPECT_FALSE(sSKRequestBlocked);
}

// With the list obtained, cancelling keeps its products. While a request runs, cancelling empties
// the list and puts the status back to none.
TEST_F(StoreCatalogueTest, CancellingOnlyActsOnARunningRequest) {
    catalogue->m_aSKProducts = {Sk("a.starpack", 1)};
    catalogue->SKstatus = kListObtained;
    catalogue->cancelRequestSKProducts();
    EXPECT_EQ(catalogue->SKProducts().size(), 1u);
    catalogue->SKstatus = kListRequested;
    catalogue->cancelRequestSKProducts();
    EXPECT_TRUE(catalogue->SKProducts().empty());
    EXPECT_EQ(catalogue->SKstatus, kListNone);
    EXPECT_TRUE(Logged("IAPToolsManager: SK products request canceled"));
}

// In languages 1 and 2 amounts shorten from 1000 with K and from 1000000 with M, keeping one
// decimal unless it is zero: 1500 is 1.5K and 5000 is 5K. Smaller and negative amounts stay in
// full. In languages 6 and 8 the unit is 10000, so 30000 gives 3, 5000 gives 0.5, and zero reads
// 0.0.
TEST(StoreTextsTest, FormatShortAmount) {
    TextManager* texts = TextManager::CreateInstance();
    // The opener finds no file, so no text packs are needed. The rows depend only on the language
    // index.
    texts->SetFileOpener([](const char*) -> zorvik::io::IReadFile* { return nullptr; });
    const struct {
        int32_t language;
        int32_t amount;
        const char* text;
    } cases[] = {
        {1, 5000, "5K"},          {1, 1500, "1.5K"},      {1, 2500000, "2.5M"},     {1, 1000000, "1M"},
        {1, 999, "999"},          {1, 0, "0"},            {1, -2000, "-2000"},      {2, 150000, "150K"},
        {6, 30000, "3\xE4\xB8\x87"}, {6, 5000, "0.5\xE4\xB8\x87"}, {8, 25000, "2.5\xE4\xB8\x87"},
        {6, 0, "0.0\xE4\xB8\x87"},
    };
    for (const auto& c : cases) {
        texts->SetLanguageIndex(c.language);
        EXPECT_EQ(FormatShortAmount(c.amount), c.text) << c.amount << " in language " << c.language;
    }
    TextManager::DestroyInstance();
}

// There is one piece more than there are separators: "a,,b," has three commas and gives four
// pieces. An empty text gives one empty piece, not an empty list.
TEST(StoreTextsTest, SplitByCharKeepsEmptyPieces) {
    const struct {
        const char* text;
        char separator;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", ',', {""}},
        {"a", ',', {"a"}},
        {"a,,b,", ',', {"a", "", "b", ""}},
        {",", ',', {"", ""}},
        {"5|7", '|', {"5", "7"}},
    };
    for (const auto& c : cases) {
        // The old content shows that the call replaces the vector and does not append to it.
        std::vector<std::string> out = {"left over"};
        SplitByChar(c.text, c.separator, out);
        EXPECT_EQ(out, c.pieces) << c.text;
    }
}

// Numbers are given for each kind in list order, so the star packs 10 and 25 become s1 and s2
// although a money pack lies between them. The plain names hold the shortened amount and the desc
// names the full one: 150K and 150000. 999 is too small to shorten and reads the same in both.
TEST_F(StoreCatalogueTest, PackSizeTextsReachTheTextManager) {
    TextManager* texts = TextManager::CreateInstance();
    texts->SetFileOpener([](const char*) -> zorvik::io::IReadFile* { return nullptr; });
    texts->SetLanguageIndex(1);
    catalogue->m_aKVProducts = {Kv("a.starpack", 10, 1), Kv("m.moneypack", 150000, 1), Kv("b.starpack", 25, 2),
                                Kv("n.moneypack", 999, 3)};
    // Has to follow the list assignment, because the texts are made from the packs in the
    // catalogue at this call.
    SetPackTextStubs();
    const struct {
        const char* name;
        const char* value;
    } packTexts[] = {{"{s1}", "10"},   {"{s1desc}", "10"},     {"{s2}", "25"},  {"{s2desc}", "25"},
                     {"{m1}", "150K"}, {"{m1desc}", "150000"}, {"{m2}", "999"}, {"{m2desc}", "999"}};
    for (const auto& s : packTexts)
        EXPECT_STREQ(texts->ReplaceStubs((std::string("pack ") + s.name).c_str()),
                     (std::string("pack ") + s.value).c_str());
    EXPECT_TRUE(Logged("Set stub={m1} value=150K"));
    TextManager::DestroyInstance();
}

// The store locale, read through the sample text packs of the built data folder.
class StoreLocaleTest : public StoreCatalogueTest {
protected:
    // The working directory is changed before the index is loaded, since the index is named by a
    // relative path. The text manager comes last, as its opener needs the file system ready.
    void SetUp() override {
        StoreCatalogueTest::SetUp();
        zorvik::io::IFileSystem* raw = nullptr;
        zorvik::CEngineObjectFactory::getActive()->createFileSystem(raw);
        fs = qxtest::adopt(raw);
        // A fatal failure in SetUp makes the test framework skip the test body, so texts is not
        // used there while still null.
        ASSERT_TRUE(fs);
        ASSERT_TRUE(fs->changeWorkingDirectoryTo((qxtest::binaryDir() + "/content/data").c_str()));
        ASSERT_TRUE(fs->loadFileIndex("file000000.dat", zorvik::io::kDefaultFileIndexFormat.key, ""));
        texts = TextManager::CreateInstance();
        // The opener holds its own copy of the counted pointer, so the file system lives as long
        // as the opener does, whatever happens to the fixture's member.
        texts->SetFileOpener([fs = fs](const char* name) { return fs->createAndOpenFile(name); });
    }
    void TearDown() override {
        TextManager::DestroyInstance();
        StoreCatalogueTest::TearDown();
    }
    boost::intrusive_ptr<zorvik::io::IFileSystem> fs;
    TextManager* texts = nullptr;
};

TEST_F(StoreLocaleTest, TheDiscountLabelIsReadInTheStoresLanguageAndTheGameKeepsItsOwn) {
    ASSERT_EQ(texts->SetLanguageIndex(2), 0);
    const std::string french = texts->GetText(0x20088);
    ASSERT_EQ(texts->SetLanguageIndex(1), 0);
    const std::string english = texts->GetText(0x20088);
    // If both texts were equal, the checks below could not tell which language was read.
    ASSERT_NE(french, english);

    catalogue->m_aSKProducts = {Sk("a.starpack", 1, "fr_FR@currency=EUR")};
    // The first part of the locale, fr, picks the language for reading the label, and the text
    // after '=' becomes the currency. The game's own language, index 1, has to be back in force
    // afterwards.
    InitAStoreLocale();
    EXPECT_EQ(sDiscountFormat, french);
    EXPECT_EQ(catalogue->GetCurrency(), "EUR");
    EXPECT_EQ(texts->GetLanguageIndex(), 1);
    EXPECT_EQ(std::string(texts->GetText(0x20088)), english);

    // No '=': the currency stays; an unknown language reads English; a short locale does nothing.
    catalogue->m_aSKProducts = {Sk("a.starpack", 1, "xx_YY")};
    InitAStoreLocale();
    EXPECT_EQ(catalogue->GetCurrency(), "EUR");
    EXPECT_EQ(sDiscountFormat, english);
    // A marker text: the one-letter locale that follows is too short to name a language, and the
    // marker shows that nothing was written.
    sDiscountFormat = "kept";
    catalogue->m_aSKProducts = {Sk("a.starpack", 1, "j")};
    InitAStoreLocale();
    EXPECT_EQ(sDiscountFormat, "kept");
}

} // namespace store_catalogue_test
