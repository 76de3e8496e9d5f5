// The store server client against the loopback store server (real sockets on 127.0.0.1): the
// request bodies byte for byte, percent-encoding of every value and the receipt, the 60 s and
// 12 s waits, the replies and their failures; the product-list and promotion reply readers; and
// the store end to end, offline and with the local store.
#include "StoreTestSupport.h"

#include "profile/StoreFiles.h"
#include "profile/StoreReplies.h"

namespace store_server_test {

using namespace store_test;
using platform::store::Transaction;
using platform::store::TransactionState;

// These builders are static and need neither server nor clock, so whole strings are compared: a
// changed field order or a reserved character left raw fails here. Later tests use the same
// builders as their expected value, which makes this the place where the exact text is pinned.
TEST(StoreBodiesTest, BodiesAreExactAndEveryValueIsEncoded) {
    // The empty game code leaves "app=" in the body with nothing after it; the field is not
    // dropped. "$" is byte 0x24, so "US$" goes out as "US%24".
    EXPECT_EQ(StorekitLinkGrabber::ProductListBody("", "US$"),
              "action=consumablelist&app=&udid=0278&v=1.0&type=all&inc_cash_amounts=1&inc_promo_amounts=1&"
              "inc_prices=US%24");
    EXPECT_EQ(StorekitLinkGrabber::PostBody(StorekitLinkGrabber::kPromoTemplate, ""),
              "action=get_promos&app=&udid=0278");
    // The generic post fills only the game code and the fixed id.
    EXPECT_EQ(StorekitLinkGrabber::PostBody("a=GAMECODE&b=UNIQUE_ID&c=PRODUCT_ID&d=LOCALE", "g&1"),
              "a=g%261&b=0278&c=PRODUCT_ID&d=LOCALE");
    const std::vector<uint8_t> receipt = {0xfb, 0xff, 0xfe, 'a'}; // base64 "+//+YQ==": "+", "/" and "="
    // The ids show what encoding must do: dots stay, a space becomes "%20" and not "+", and a
    // letter outside ASCII is encoded byte by byte. The last id contains the text UNIQUE_ID, which
    // is also a template mark; it must come out untouched, so a value put into the body may not be
    // searched for marks again.
    const struct {
        const char* id;
        const char* encoded;
    } ids[] = {
        {"qx.starpack.10", "qx.starpack.10"},
        {"a&b=c", "a%26b%3Dc"},
        {"x+y z", "x%2By%20z"},
        {"étoile_UNIQUE_ID", "%C3%A9toile_UNIQUE_ID"},
    };
    for (const auto& c : ids) {
        SCOPED_TRACE(c.id);
        // The content report carries the device id in "did", encoded like the other values:
        // "dev&ice" becomes "dev%26ice". Unencoded, the "&" would end the field early.
        EXPECT_EQ(StorekitLinkGrabber::TransactionBody(c.id, "dev&ice", receipt),
                  std::string("action=transaction&content=") + c.encoded +
                      "&udid=0278&v=1.0&did=dev%26ice&rdata=%2B%2F%2F%2BYQ%3D%3D");
        // The online report takes no device id and has "offline=1" instead, so the two bodies are
        // not interchangeable.
        EXPECT_EQ(StorekitLinkGrabber::OnlineTransactionBody(c.id, receipt),
                  std::string("action=online_transaction&content=") + c.encoded +
                      "&udid=0278&offline=1&v=1.0&rdata=%2B%2F%2F%2BYQ%3D%3D");
    }
    EXPECT_EQ(StorekitLinkGrabber::Base64({}), "");
    // Two bytes need one "=" and three need none; the four-byte receipt above covers the case with
    // two.
    EXPECT_EQ(StorekitLinkGrabber::Base64({'f', 'o'}), "Zm8=");
    EXPECT_EQ(StorekitLinkGrabber::Base64({'f', 'o', 'o'}), "Zm9v");
}

// A reply is one comma-separated line: a count, then four fields for each product. The first is
// the id, the third the amount with an optional "|promo", the fourth the price; the second is not
// compared here.
TEST(StoreRepliesTest, ProductListReplies) {
    struct Case {
        const char* reply;
        ProductListReply::Kind kind;
        // In the order id, amount, promo amount, price.
        std::vector<std::tuple<std::string, int32_t, int32_t, double>> products;
        // Whether the reader must note something it left out. It is separate from the kind: a
        // reply whose records are all unusable is still kProducts, with an empty list and this
        // flag set.
        bool skipped;
    };
    // The promo amount equals the amount unless there is exactly one bar: "5" gives 5 and 5, "5|7"
    // gives 5 and 7, "5|7|9" falls back to 5 and 5. A count that is no number, or is 5000, makes
    // the whole reply kUnknown.
    const std::vector<Case> cases = {
        {nullptr, ProductListReply::kNoReply, {}, false},
        {"0", ProductListReply::kNoProducts, {}, false},
        {"-1", ProductListReply::kRequestError, {}, false},
        {"garbage", ProductListReply::kUnknown, {}, false},
        {"", ProductListReply::kUnknown, {}, false},
        {"1,a,b,5,0.99", ProductListReply::kProducts, {{"a", 5, 5, 0.99}}, false},
        {"1,a,b,5|7,0.99", ProductListReply::kProducts, {{"a", 5, 7, 0.99}}, false},
        {"1,a,b,5|7|9,0.99", ProductListReply::kProducts, {{"a", 5, 5, 0.99}}, false},
        // More announced than carried: the complete records only.
        {"3,a,b,5,0.99,c,d,6", ProductListReply::kProducts, {{"a", 5, 5, 0.99}}, true},
        // Fewer announced than carried: the count decides.
        {"1,a,b,5,0.99,c,d,6,1.5", ProductListReply::kProducts, {{"a", 5, 5, 0.99}}, false},
        // Numbers out of range or not numbers: the record is left out.
        {"3,a,b,-5,1,c,d,5,1e999,e,f,7,2", ProductListReply::kProducts, {{"e", 7, 7, 2.0}}, true},
        {"2,a,b,5abc,1,c,d,99999999999,1", ProductListReply::kProducts, {}, true},
        {"1,,b,5,1", ProductListReply::kProducts, {}, true},
        {"x,a,b,5,1", ProductListReply::kUnknown, {}, true},
        {"5000,a,b,5,1", ProductListReply::kUnknown, {}, true},
    };
    for (const Case& c : cases) {
        // The first row has a null reply, which cannot be traced as text.
        SCOPED_TRACE(c.reply ? c.reply : "(none)");
        const ProductListReply r = ParseProductListReply(c.reply);
        EXPECT_EQ(r.kind, c.kind);
        // This has to stop the test, because the loop below indexes both lists with the expected
        // size.
        ASSERT_EQ(r.products.size(), c.products.size());
        for (size_t i = 0; i < c.products.size(); ++i) {
            EXPECT_EQ(r.products[i].id, std::get<0>(c.products[i]));
            EXPECT_EQ(r.products[i].amount, std::get<1>(c.products[i]));
            EXPECT_EQ(r.products[i].promo, std::get<2>(c.products[i]));
            EXPECT_DOUBLE_EQ(r.products[i].price, std::get<3>(c.products[i]));
        }
        EXPECT_EQ(!r.skipped.empty(), c.skipped);
    }
    // An id of 128 characters is left out and one of 127 is kept; substr(1) takes one character
    // off to reach the longest accepted length.
    const std::string longId(128, 'i');
    EXPECT_TRUE(ParseProductListReply(("1," + longId + ",p,1,1").c_str()).products.empty());
    EXPECT_EQ(ParseProductListReply(("1," + longId.substr(1) + ",p,1,1").c_str()).products.size(), 1u);
    // The sample reply is what the loopback server sends by default, so a sample the reader cannot
    // read in full would upset the end-to-end tests too.
    EXPECT_EQ(ParseProductListReply(qxtools::SampleProductListReply().c_str()).products.size(),
              qxtools::SampleServerPacks().size());
}

TEST(StoreRepliesTest, PromotionReplies) {
    PromoReply r;
    const std::string sample = qxtools::SamplePromoReply();
    // Stops on failure, since the lines below read what this call filled in.
    ASSERT_TRUE(ParsePromoReply(sample.data(), sample.size(), r));
    EXPECT_EQ(r.serverTime, "2026-03-01 12:00:00");
    ASSERT_EQ(r.promos.size(), 2u);
    EXPECT_EQ(r.promos[0].id, 7);
    EXPECT_EQ(r.promos[0].percent, 20);
    // The item list stays one comma-joined string; the reader does not split it.
    EXPECT_EQ(r.promos[0].items, "qx.starpack.25,qx.moneypack.150000");
    EXPECT_EQ(r.promos[1].end, "2026-03-12 00:00:00");

    // The three elements that the rows with a promo share, so that those rows differ in the id and
    // the percentage alone.
    const std::string child = "<promo_start>s</promo_start><promo_end>e</promo_end><items_list>i</items_list>";
    // Two levels of failure are kept apart. A promo that is incomplete or out of range is left out
    // while the reply still parses; text that is not one well-formed price_promos document fails
    // as a whole and yields no promos.
    const struct {
        const char* name;
        std::string text;
        bool parses;
        size_t promos;
    } cases[] = {
        {"no server time", "<price_promos><promo><promo_id>1</promo_id><reduction_percentage>5</reduction_percentage>" +
                               child + "</promo></price_promos>",
         true, 1},
        {"a promo missing a child is left out",
         "<price_promos><promo><promo_id>1</promo_id>" + child + "</promo></price_promos>", true, 0},
        {"a percentage over 100 is left out",
         "<price_promos><promo><promo_id>1</promo_id><reduction_percentage>150</reduction_percentage>" + child +
             "</promo></price_promos>",
         true, 0},
        {"an empty list", "<price_promos/>", true, 0},
        {"another root", "<promos><promo/></promos>", false, 0},
        {"not closed", "<price_promos><promo>", false, 0},
        {"crossed elements", "<price_promos><a><b></a></b></price_promos>", false, 0},
        {"two roots", "<price_promos/><price_promos/>", false, 0},
        {"too short", "<a", false, 0},
        {"a byte-order mark", "\xEF\xBB\xBF<price_promos/>", false, 0},
        {"no XML", "1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh result for each row, so promos read from an earlier row cannot be counted again.
        PromoReply out;
        std::string error;
        EXPECT_EQ(ParsePromoReply(c.text.data(), c.text.size(), out, &error), c.parses) << error;
        EXPECT_EQ(out.promos.size(), c.promos);
    }
}

// A server client on its own, heard through a callback.
struct Heard {
    // Counts the callbacks, so that a second answer to the same request is noticed and not just
    // the first.
    int calls = 0;
    // Tells "no reply" from an empty reply, since the text below is "" for both.
    bool replied = false;
    std::string reply;
    // Static because the client takes a plain function pointer and hands the caller pointer back.
    // The Heard object must therefore live until the request has ended. The text is copied, so
    // nothing depends on the client's buffer afterwards.
    static void Callback(const char* reply, void* caller) {
        Heard* h = static_cast<Heard*>(caller);
        ++h->calls;
        h->replied = reply != nullptr;
        h->reply = reply ? reply : "";
    }
};

// Adds the loopback server and a clock moved by hand to the store fixture. Waits of a minute pass
// by advancing the clock, while the sockets run in real time, so loops here must both move the
// clock and sleep.
class StoreServerTest : public StoreFixture {
protected:
    // The base comes first; its TearDown is also what clears the server address set here. If the
    // address is refused, the test body does not run.
    void SetUp() override {
        StoreFixture::SetUp();
        ASSERT_TRUE(SetStoreServer(server.Base()));
    }
    // Pumps one client until it answered.
    bool Await(StorekitLinkGrabber& client, Heard& heard, uint64_t stepMs = 20, int rounds = 4000) {
        // With the defaults, 4000 rounds of 20 ms are 80 s on the test clock, more than the 60 s
        // wait, so a request that gets no answer can end by its timeout before the rounds run out.
        for (int i = 0; i < rounds && heard.calls == 0; ++i) {
            client.Update();
            clock.advanceMs(stepMs);
            // A real pause, which gives the server's side time to work; advancing the test clock
            // does not do that.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Exactly one: the loop stops at the first callback, but an Update that called back twice
        // would be caught here.
        return heard.calls == 1;
    }
    // Declared before scopedClock, which takes its address. Members are destroyed in reverse
    // order, so the scope ends while the clock still exists.
    platform::clock::ManualTimeSource clock{NextStoreClockBase()};
    platform::clock::ScopedTimeSource scopedClock{&clock};
    StoreTestServer server;
};

TEST_F(StoreServerTest, TheRequestIsAFormPostToTheEndpoint) {
    StorekitLinkGrabber client;
    Heard heard;
    // In base64 these two bytes are "cv8=", which is where the "rdata=cv8" searched for in the log
    // below comes from.
    const std::vector<uint8_t> receipt = {'r', 0xff};
    // The return value 0 means the request was started; without a server the same call gives -1.
    // The answer itself comes through the callback, during Update.
    ASSERT_EQ(client.getContentLink(&Heard::Callback, &heard, "device", receipt, "a&b"), 0);
    ASSERT_TRUE(Await(client, heard));
    EXPECT_TRUE(heard.replied);
    // This test scripts nothing, so this is the server's default reply to "transaction".
    EXPECT_EQ(heard.reply, "1");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/partners/igcontents/");
    EXPECT_EQ(requests[0].Field("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body, StorekitLinkGrabber::TransactionBody("a&b", "device", receipt));
    // FormField does not decode, so the value is compared as it was sent. The "&" inside the id
    // did not split the field.
    EXPECT_EQ(FormField(requests[0].body, "content"), "a%26b");
    EXPECT_EQ(client.GetTimeoutMs(), StorekitLinkGrabber::kReportTimeoutMs);
    // The wait-until-unlocked notice once.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Please wait until the transaction is complete and the content is unlocked.");
    // The receipt is in the log by its size only.
    for (const std::string& line : log) EXPECT_EQ(line.find("rdata=cv8"), std::string::npos) << line;
}

// Both waits are bracketed: the clock is put just below the limit, where nothing may have been
// heard, and then just above it.
TEST_F(StoreServerTest, AServerThatNeverAnswersTimesOutAfterTheRequestsWait) {
    // The server takes the request and records it but stays silent, so the client's own timeout is
    // what ends the wait.
    server.Set("consumablelist", {StoreTestServer::Never});
    server.Set("online_transaction", {StoreTestServer::Never});
    {
        StorekitLinkGrabber client;
        Heard heard;
        client.getProductDataLinkAll(&Heard::Callback, &heard);
        // Until the request is on the wire (the name lookup and connect).
        ASSERT_TRUE(PumpUntil([&] {
            // PumpUntil runs SK_Update, which does not know this separate client, so the condition
            // has to update it.
            client.Update();
            return server.Requests().size() == 1;
        }, &clock));
        for (int i = 0; i < 5; ++i) client.Update();
        // 59 s leaves 1 s of room for the clock time that the pumping above may already have used,
        // at 20 ms a round.
        clock.advanceMs(59000);
        client.Update();
        EXPECT_EQ(heard.calls, 0);
        // Now 59 s + 1.5 s = 60.5 s have passed since the request was seen, which is beyond the 60
        // s wait.
        clock.advanceMs(1500);
        client.Update();
        EXPECT_EQ(heard.calls, 1);
        // A timeout is told as a null reply, the same as other failures.
        EXPECT_FALSE(heard.replied);
    }
    StorekitLinkGrabber client;
    Heard heard;
    ASSERT_EQ(client.getOnlineTransactionLink(&Heard::Callback, &heard, "d", {1}, "qx.starpack.10"), 0);
    clock.advanceMs(2500);
    ASSERT_TRUE(PumpUntil([&] {
        client.Update();
        // Two, because the server's list still holds the product-list request of the first half.
        return server.Requests().size() == 2;
    }, &clock));
    for (int i = 0; i < 5; ++i) client.Update();
    // The shorter wait is bracketed in the same way: silence at 11.5 s, the timeout at 12.5 s.
    clock.advanceMs(11500);
    client.Update();
    EXPECT_EQ(heard.calls, 0);
    clock.advanceMs(1000);
    client.Update();
    EXPECT_EQ(heard.calls, 1);
    EXPECT_FALSE(heard.replied);
    EXPECT_TRUE(Logged("StoreLinkGrabber: Error link grabber : timed out after 12 s"));
}

TEST_F(StoreServerTest, FailuresAreNoReply) {
    // The 500 answer carries the same valid body as the delayed one and still counts as no reply:
    // the status decides, not the text.
    const struct {
        StoreTestServer::Kind kind;
        bool replied;
    } cases[] = {{StoreTestServer::Failed, false},
                 {StoreTestServer::Dropped, false},
                 {StoreTestServer::Garbage, false},
                 {StoreTestServer::Delayed, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The 50 is the delay in milliseconds; only the Delayed kind uses it.
        server.Set("get_promos", {c.kind, "<price_promos/>", 50});
        StorekitLinkGrabber client;
        // New for each row, since Await returns at once when its Heard has already been called.
        Heard heard;
        client.sendPostRequest(&Heard::Callback, &heard, StorekitLinkGrabber::kPromoTemplate);
        clock.advanceMs(2500);
        // At 1 ms a round, the clock gains at most 4 s here, 6.5 s with the jump before it. That
        // is below both the 12 s and the 60 s wait, so a null reply comes from the failure itself
        // and not from a timeout.
        ASSERT_TRUE(Await(client, heard, 1));
        EXPECT_EQ(heard.replied, c.replied);
        if (c.replied) EXPECT_EQ(heard.reply, "<price_promos/>");
        // The client must be idle again after a failure as well as after a reply.
        EXPECT_FALSE(client.IsRunning());
    }
}

TEST_F(StoreServerTest, WithoutAServerNothingIsSentAndTheCallbackHearsNoReplyAtOnce) {
    SetStoreServer("");
    StorekitLinkGrabber client;
    Heard heard;
    // No Update follows: the callback runs inside this call, so a caller must be ready for it
    // before the call returns.
    client.getProductDataLinkAll(&Heard::Callback, &heard);
    EXPECT_EQ(heard.calls, 1);
    EXPECT_FALSE(heard.replied);
    // The failure is told twice, by the -1 and by the callback, so a caller that handles both
    // handles it two times.
    EXPECT_EQ(client.getContentLink(&Heard::Callback, &heard, "d", {}, "p"), -1);
    // The same Heard is used again, so this is the total of both calls.
    EXPECT_EQ(heard.calls, 2);
    EXPECT_TRUE(server.Requests().empty());
}

// The accepted form is http or https in either case, a host, an optional port and at most a
// closing slash. A path, a user name, a missing scheme, port 0 and port 70000 are refused.
TEST(StoreServerSettingTest, OnlyAHostAndAPort) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"http://127.0.0.1:8080", true}, {"https://store.example", true}, {"HTTPS://h:443/", true},
                 {"ftp://h", false},              {"http://", false},              {"http://h/path", false},
                 {"http://h:0", false},           {"http://h:70000", false},       {"http://u@h", false},
                 {"h:80", false}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(SetStoreServer(c.text, &error), c.accepted) << c.text << " " << error;
    }
    // The closing slash is dropped before the fixed path is added; otherwise the endpoint would
    // have "//" in it.
    ASSERT_TRUE(SetStoreServer("http://h:81/"));
    EXPECT_EQ(GetStoreServerEndpoint(), "http://h:81/partners/igcontents/");
    // The address is shared by the whole process, and this test has no fixture to clear it for the
    // next one.
    SetStoreServer("");
    EXPECT_EQ(GetStoreServerEndpoint(), "");
}

// The store as the game runs it, with the loopback server.
class StoreEndToEndTest : public StoreServerTest {
protected:
    // Replaces the recording backend that the fixture installed. The test calls it before
    // StartGameStore, so that the store starts on the local product list.
    void UseLocalStore() {
        auto local = std::make_shared<platform::store::LocalStoreBackend>();
        std::string error;
        ASSERT_TRUE(local->loadProductList(qxtest::sourceDir() + "/content/store/products.json", error)) << error;
        // Kept with its own type, because the test later asks it for the unfinished transactions.
        localStore = local;
        platform::store::setStoreBackend(local);
    }
    void StartGameStore() {
        // The flag is true just while SK_Init runs and is false again before the catalogue is
        // initialised; the order of these four lines matters.
        g_noNetworkNoticeGiven = true;
        SK_Init();
        g_noNetworkNoticeGiven = false;
        IAPToolsManager::Get()->initialise();
    }
    std::shared_ptr<platform::store::LocalStoreBackend> localStore;
};

TEST_F(StoreEndToEndTest, OfflineTheStoreScreenShowsItsErrorAndNothingCanBeBought) {
    // Only the platform store is offline. The loopback server still answers, which is why the
    // server's list arrives below while the store's own list stays empty.
    platform::store::setStoreBackend(std::make_shared<platform::store::OfflineStoreBackend>());
    // The currentStateId hook reads this when it is called, so it is set before the store starts.
    gameState = 22;
    StartGameStore();
    IAPToolsManager* catalogue = IAPToolsManager::m_pInstance;
    ASSERT_TRUE(PumpUntil([&] { return catalogue->KVstatus == kListObtained; }, &clock));
    ASSERT_TRUE(PumpUntil([&] { return SK_GetState() == kStoreError; }, &clock));
    EXPECT_EQ(SK_GetSubState(), kStoreServerError);
    EXPECT_EQ(catalogue->SKstatus, kListNone);
    EXPECT_TRUE(catalogue->SKProducts().empty());
    // Stops here when there is no alert, since back() on an empty vector is undefined.
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().message, "store unavailable");
    // A purchase asked for ends the same way: no payment, nothing delivered.
    SK_SetReady();
    SK_BuyWithRequest("qx.starpack.10");
    // Buying only sets the request going; the failure shows in the next SK_Update.
    EXPECT_EQ(SK_GetState(), kStoreRequesting);
    SK_Update();
    EXPECT_EQ(SK_GetState(), kStoreError);
    EXPECT_EQ(SK_GetSubState(), kStoreServerError);
    EXPECT_FALSE(Facade()->hasPendingTransaction());
    EXPECT_EQ(deliveries, 0);
    EXPECT_EQ(server.Count("online_transaction") + server.Count("transaction"), 0u);
}

// The whole path of a purchase: both lists arrive, the pack is bought at the local store, the
// receipt is reported to the server, and after its "1" the pack is delivered, recorded and
// finished.
TEST_F(StoreEndToEndTest, ListBuyReportDeliver) {
    UseLocalStore();
    StartGameStore();
    IAPToolsManager* catalogue = IAPToolsManager::m_pInstance;
    ASSERT_TRUE(PumpUntil([&] { return catalogue->SKstatus == kListObtained; }, &clock));
    EXPECT_EQ(catalogue->KVProducts().size(), 7u);
    EXPECT_EQ(catalogue->SKProducts().size(), 7u);
    EXPECT_EQ(catalogue->FindSKProduct("qx.upgradepack").priceF, "$2.99");
    EXPECT_EQ(catalogue->GetCurrency(), "US$");
    // The promotions and the one refresh of the list follow.
    ASSERT_TRUE(PumpUntil([&] { return server.Count("get_promos") >= 1 && server.Count("consumablelist") == 2; }, &clock));
    // The first request already carries the currency.
    EXPECT_EQ(FormField(server.Requests()[0].body, "inc_prices"), "US%24");

    // One pack for each kind of report: the star pack goes to "online_transaction" and the upgrade
    // pack to "transaction".
    for (const char* pack : {"qx.starpack.10", "qx.upgradepack"}) {
        SCOPED_TRACE(pack);
        SK_SetReady();
        // The counters run on through both passes, so each pass compares with the value before its
        // own purchase.
        const int delivered = deliveries;
        const size_t reports = server.Count("online_transaction") + server.Count("transaction");
        SK_BuyWithRequest(pack);
        // The error state ends the pumping too, so a failed purchase shows at once and not after
        // the last round.
        ASSERT_TRUE(PumpUntil([&] { return SK_GetState() == kStoreDelivered || SK_GetState() == kStoreError; }, &clock));
        EXPECT_EQ(SK_GetState(), kStoreDelivered);
        EXPECT_EQ(deliveries, delivered + 1);
        const bool content = std::string(pack) == "qx.upgradepack";
        ASSERT_EQ(server.Count("online_transaction") + server.Count("transaction"), reports + 1);
        // The first pass has sent no content report, and the second sends the first one, so the
        // total is 0 and then 1.
        EXPECT_EQ(server.Count("transaction"), content ? 1u : 0u);
        // A copy, because Requests() returns a temporary list that is gone after this line.
        const online_test::RecordedRequest report = server.Requests().back();
        EXPECT_EQ(FormField(report.body, "content"), pack);
        // The receipt the local store made, base64 then percent-encoded.
        const Transaction* bought = nullptr;
        // There is no break, so if a product had several transactions the last one would be used.
        for (const Transaction& t : Facade()->GetObserver()->transactions())
            if (t.productId == pack) bought = &t;
        ASSERT_NE(bought, nullptr);
        EXPECT_EQ(FormField(report.body, "rdata"),
                  StorekitLinkGrabber::PercentEncode(StorekitLinkGrabber::Base64(bought->receipt)));
        // Recorded in Transaction.info and finished on the store.
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadStoreFile(kTransactionInfoFile, bytes));
        TransactionRecord record;
        ASSERT_TRUE(DecodeTransactionInfo(bytes.data(), bytes.size(), record));
        EXPECT_EQ(record.productId, pack);
        EXPECT_EQ(record.deviceId, SK_GetDeviceId());
        // Delivery alone is not enough: a transaction that is not finished would still be listed
        // here.
        EXPECT_TRUE(localStore->unfinished().empty());
    }
    // A second reply or a repeated update delivers nothing more.
    CStoreFacade::callbackOnlineTransactionLink("1", Facade());
    // Calls the reply callback directly, as if a second "1" had arrived. Two is one delivery for
    // each pack.
    EXPECT_EQ(deliveries, 2);
}

TEST_F(StoreEndToEndTest, ReportAnswers) {
    // The right answer depends on the report: text starting with "http" unlocks content but is not
    // accepted for the online report. Failures and silence must leave the purchase undelivered.
    const struct {
        const char* name;
        const char* action;
        StoreTestServer::Reply reply;
        bool delivered;
    } cases[] = {
        {"1 to the online report", "online_transaction", {StoreTestServer::Answer, "1"}, true},
        {"http to the content report", "transaction", {StoreTestServer::Answer, "http://content/unlock"}, true},
        {"http to the online report", "online_transaction", {StoreTestServer::Answer, "http://x"}, false},
        {"0", "online_transaction", {StoreTestServer::Answer, "0"}, false},
        {"garbage", "transaction", {StoreTestServer::Answer, "<html>error</html>"}, false},
        {"a server failure", "transaction", {StoreTestServer::Failed, "1"}, false},
        {"nothing", "online_transaction", {StoreTestServer::Never}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the store starts and put back to "1" at the end of the row, so that rows do
        // not affect each other.
        server.Set(c.action, c.reply);
        StartGameStore();
        // The catalogue is filled by hand with the upgrade pack alone, so the row need not wait
        // for the server's list.
        IAPToolsManager::Get()->m_aKVProducts.clear();
        KV_PRODUCT upgrade;
        upgrade.id = "qx.upgradepack";
        IAPToolsManager::Get()->m_aKVProducts.push_back(upgrade);
        Transaction t;
        // The product decides which report is sent, so it is chosen to match the action whose
        // reply was scripted.
        t.productId = std::string(c.action) == "transaction" ? "qx.upgradepack" : "qx.starpack.10";
        t.state = TransactionState::Purchased;
        t.receipt = {'x'};
        // The returned transaction replaces t because its transactionId is compared with the
        // finished list below.
        t = backend->updateTransaction(t);
        clock.advanceMs(2500);
        // 12000 rounds of 20 ms are 240 s on the test clock, well over the 12 s that the silent
        // row has to wait.
        ASSERT_TRUE(PumpUntil([&] { return SK_GetState() == kStoreDelivered || SK_GetState() == kStoreError; }, &clock,
                              12000));
        EXPECT_EQ(deliveries, c.delivered ? 1 : 0);
        if (c.delivered) {
            EXPECT_EQ(SK_GetState(), kStoreDelivered);
            EXPECT_EQ(backend->finished.back(), t.transactionId);
        } else {
            // Not recorded: the purchase stays pending, unfinished, to be reported again.
            EXPECT_EQ(SK_GetSubState(), kStoreNotRecorded);
            EXPECT_TRUE(Facade()->hasPendingTransaction());
            // The finished list belongs to the fixture and keeps the ids of earlier rows, so it
            // need not be empty; its last entry just must not be this transaction.
            EXPECT_TRUE(backend->finished.empty() || backend->finished.back() != t.transactionId);
        }
        // The same order as in TearDown: the store is shut down before its catalogue is deleted.
        // The next row starts both again.
        SK_Shutdown();
        delete IAPToolsManager::m_pInstance;
        // Each row expects 0 or 1 deliveries, not a running total.
        deliveries = 0;
        server.Set(c.action, {StoreTestServer::Answer, "1"});
    }
}

TEST_F(StoreEndToEndTest, APendingPurchaseIsResumedAndDeliveredOnce) {
    // The first report fails; the resumed one goes to the content report.
    server.Set("online_transaction", {StoreTestServer::Failed});
    StartGameStore();
    Transaction t;
    t.productId = "qx.starpack.10";
    t.state = TransactionState::Purchased;
    t.receipt = {'z'};
    // Keeps the transaction as the backend returned it, so that the very same one can be sent
    // again later.
    t = backend->updateTransaction(t);
    clock.advanceMs(2500);
    ASSERT_TRUE(PumpUntil([&] { return SK_GetState() == kStoreError; }, &clock));
    ASSERT_TRUE(Facade()->hasPendingTransaction());
    // "online_transaction" is still scripted to fail, so the delivery below is possible only if
    // the resumed report goes to "transaction", which has its default reply.
    Facade()->resumePendingTransaction("qx.starpack.10");
    EXPECT_EQ(Facade()->GetResumeItem(), "qx.starpack.10");
    clock.advanceMs(2500);
    ASSERT_TRUE(PumpUntil([&] { return SK_GetState() == kStoreDelivered; }, &clock));
    EXPECT_EQ(deliveries, 1);
    // The same transaction sent again is finished, not reported or delivered again.
    const size_t requests = server.Requests().size();
    backend->updateTransaction(t);
    // Gives the store a chance to act on the repeated transaction; without an update the unchanged
    // counts would prove little.
    SK_Update();
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(server.Requests().size(), requests);
    // The store stays in the delivered state until this confirmation, which returns it to idle
    // with nothing pending.
    Facade()->confirmTransationCompleted();
    EXPECT_EQ(SK_GetState(), kStoreIdle);
    EXPECT_FALSE(Facade()->hasPendingTransaction());
}

} // namespace store_server_test
