// What the store tests share: a fixture with its documents in a temporary folder, a network the
// test switches on and off, the store's log and the calls into the buying code recorded, the
// recording platform store, and the loopback store server (a table of scripted replies by
// action on the HTTP test server, which records each request).
#pragma once

#include "profile/CStore.h"
#include "profile/CStoreFacade.h"
#include "profile/IAPToolsManager.h"
#include "profile/StoreGlobals.h"
#include "profile/StoreHooks.h"
#include "profile/StoreLog.h"
#include "profile/StorekitLinkGrabber.h"

#include "online_support/HttpTestServer.h"
#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "platform/net/Connectivity.h"
#include "platform/store/LocalStore.h"
#include "support/TestSupport.h"

#include "StoreServerTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace store_test {

// The value of a form field of a request body ("" when absent).
inline std::string FormField(const std::string& body, const std::string& name) {
    size_t at = 0;
    // "at" may equal the size, which lets an empty last pair be looked at. With "a=1&b=2" and "b",
    // the first pair is [0,3), the next [4,7), and "2" is returned.
    while (at <= body.size()) {
        // The last pair has no "&" after it, so find gives npos. Without the clamp, npos + 1 would
        // wrap to 0 and the loop would start again from the beginning.
        const size_t end = std::min(body.find('&', at), body.size());
        const std::string pair = body.substr(at, end - at);
        // The name must open the pair and be followed by "=", so "id" does not match "udid=0278".
        // The first match wins, and the value is returned still percent-encoded.
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

// The loopback store server: a reply per action, scripted as a kind.
class StoreTestServer {
public:
    enum Kind { Answer, Delayed, Failed, Dropped, Garbage, Never };
    // The tests fill this with short brace lists such as {Never} or {Answer, "1"}, so the order of
    // the members matters and the later ones need defaults.
    struct Reply {
        Kind kind = Answer;
        std::string body;
        int delayMs = 0;
    };

    // Starts with a successful reply for each of the four actions, so a test scripts only what
    // should differ.
    StoreTestServer() {
        online_test::HttpTestServerOptions options;
        // The responder holds this object's address, so the object must stay where it is while the
        // server runs.
        options.responder = [this](const online_test::RecordedRequest& request) { return Respond(request); };
        m_server = std::make_unique<online_test::HttpTestServer>(std::vector<online_test::HttpScript>{}, options);
        Set("consumablelist", {Answer, qxtools::SampleProductListReply()});
        Set("get_promos", {Answer, qxtools::SamplePromoReply()});
        Set("transaction", {Answer, qxtools::SampleRecordedReply()});
        Set("online_transaction", {Answer, qxtools::SampleRecordedReply()});
    }

    // May be called while the server is running; a request is answered with the entry found when
    // Respond looks it up.
    void Set(const std::string& action, Reply reply) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_table[action] = std::move(reply);
    }
    // The port is asked from the running server, so it is not fixed. There is no closing slash.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_server->Port()); }
    std::vector<online_test::RecordedRequest> Requests() const { return m_server->Requests(); }
    // The actions asked for, in order.
    std::vector<std::string> Actions() const {
        std::vector<std::string> out;
        for (const auto& r : m_server->Requests()) out.push_back(FormField(r.body, "action"));
        return out;
    }
    size_t Count(const std::string& action) const {
        // Actions() builds a new vector on each call; both iterators have to come from this one
        // copy.
        const auto a = Actions();
        return static_cast<size_t>(std::count(a.begin(), a.end(), action));
    }

private:
    online_test::HttpReply Respond(const online_test::RecordedRequest& request) {
        Reply reply;
        {
            // The lock is held just long enough to copy the reply. A Delayed reply sleeps after it
            // is released, so Set is not blocked meanwhile.
            std::lock_guard<std::mutex> guard(m_lock);
            auto it = m_table.find(FormField(request.body, "action"));
            // An action missing from the table gets a 404, so a misspelt or new action shows as a
            // failed request and not as silence.
            if (it == m_table.end()) return online_test::HttpReply::Whole(online_test::HttpResponseText(404, "Not Found", ""));
            reply = it->second;
        }
        using online_test::HttpReply;
        using online_test::HttpResponseText;
        switch (reply.kind) {
        case Answer:
            return HttpReply::Whole(HttpResponseText(200, "OK", reply.body));
        case Delayed:
            // Real time, not the test clock, so the test has to keep pumping with real pauses
            // until the reply arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
            return HttpReply::Whole(HttpResponseText(200, "OK", reply.body));
        case Failed:
            // The scripted body is sent with the 500 too, which lets a test show that the client
            // ignores it.
            return HttpReply::Whole(HttpResponseText(500, "Internal Server Error", reply.body));
        case Dropped:
            return HttpReply::Reset();
        case Garbage:
            return HttpReply::Whole("\x01\x02 this is no HTTP\r\n\r\n").ThenClose();
        case Never:
            return HttpReply::Never();
        }
        // Not reached for the six kinds above; it gives the function a value on each path.
        return HttpReply::Never();
    }

    // Guards m_table, which the test writes and the responder reads.
    mutable std::mutex m_lock;
    std::map<std::string, Reply> m_table;
    // Declared last and so destroyed first, while the table and the lock that the responder uses
    // still exist.
    std::unique_ptr<online_test::HttpTestServer> m_server;
};

// Each fixture's clock starts far beyond every earlier one: the online library's name lookup
// guard is process-wide.
inline uint64_t NextStoreClockBase() {
    // Kept for the life of the process: the first call returns 2^41 + 2^32, and each later one
    // 2^32 more, so no two fixtures start at the same time.
    static uint64_t next = uint64_t(1) << 41;
    next += uint64_t(1) << 32;
    return next;
}

inline platform::store::Product MakeProduct(const std::string& id, double price, const std::string& formatted,
                                            const std::string& locale = "en_US@currency=USD") {
    platform::store::Product p;
    p.id = id;
    p.title = "Title of " + id;
    p.description = "About " + id + "\n";
    p.price = price;
    p.formattedPrice = formatted;
    p.localeIdentifier = locale;
    // Takes what follows "=": "en_US@currency=USD" gives "USD". Without a "=", npos + 1 is 0 and
    // the whole locale becomes the code.
    p.currencyCode = locale.substr(locale.find('=') + 1);
    // Fixed, whatever the locale; a test that needs another symbol has to set it on the result.
    p.currencySymbol = "$";
    return p;
}

// The store works through process-wide settings: documents path, network, log, hooks, backend.
// SetUp points them at this object's members and TearDown puts them back, so tests see just their
// own calls.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::device::setDocumentsPath(Documents.path().string());
        network = std::make_shared<platform::net::ScriptedConnectivityBackend>();
        network->linkLocal = true;
        platform::net::setConnectivityBackend(network);
        // This sink and the hooks below capture this, so they must be removed before the fixture
        // is destroyed.
        SetStoreLogSink([this](const std::string& line) { log.push_back(line); });
        StoreHooks& hooks = GetStoreHooks();
        // Only counts: nothing is handed to the player's profile, and a double delivery shows as
        // 2.
        hooks.deliverPendingItem = [this] { ++deliveries; };
        // Reads the member at each call, so a test can change the pending item while the store
        // runs. currentStateId below does the same with gameState.
        hooks.getPendingItemId = [this] { return pendingItem; };
        hooks.showAlert = [this](const StoreAlert& a) { alerts.push_back(a); };
        hooks.showStoreWaitAlert = [this] { ++waitShown; };
        hooks.hideStoreWaitAlert = [this] { ++waitHidden; };
        hooks.currentStateId = [this] { return gameState; };
        hooks.changeState = [this](int id) { stateChanges.push_back(id); };
        hooks.setPendingItemId = [this](const char* id) { pendingRequests.push_back(id); };
        hooks.openAStore = [this](int type) { storePages.push_back(type); };
        hooks.moneyRequiredPrompt = [this](int n) { prompts.push_back("money " + std::to_string(n)); };
        hooks.starsRequiredPrompt = [this](int n) { prompts.push_back("stars " + std::to_string(n)); };
        backend = std::make_shared<platform::store::RecordingStoreBackend>();
        platform::store::setStoreBackend(backend);
    }

    void TearDown() override {
        // Runs first, while the hooks, the log and the backend are still in place for whatever the
        // shutdown calls.
        SK_Shutdown();
        // Deleting a null pointer is harmless, so a test that never made the catalogue needs no
        // check.
        delete IAPToolsManager::m_pInstance;
        // Globals like this one outlive a test and would carry its state into the next.
        sSKRequestBlocked = false;
        sDiscountFormat.clear();
        SetStoreServer("");
        ResetStoreHooks();
        SetStoreLogSink({});
        platform::store::setStoreBackend(nullptr);
        platform::net::setConnectivityBackend(nullptr);
        platform::device::setDocumentsPath("");
    }

    // The cast is unchecked, so the global must point to a CStoreFacade or be null, and a null
    // pointer must not be used.
    CStoreFacade* Facade() const { return static_cast<CStoreFacade*>(g_storeFacade); }

    // The log lines from index `from` on.
    std::vector<std::string> LogFrom(size_t from) const {
        // An index beyond the end is cut to the log's size and gives an empty list; unclamped, the
        // iterator would lie outside the vector.
        return std::vector<std::string>(log.begin() + static_cast<long>(std::min(from, log.size())), log.end());
    }
    bool Logged(const std::string& line, size_t from = 0) const {
        auto lines = LogFrom(from);
        // Compares whole lines, so a part of a line is not found.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The state lines ("CStoreFacade: SetState: N") logged from index `from`.
    std::vector<int> StatesLogged(size_t from) const {
        // "CStoreFacade: SetState: 3" adds 3. The text after the prefix has to start with a
        // number, or stoi throws.
        std::vector<int> out;
        const std::string prefix = "CStoreFacade: SetState: ";
        for (const std::string& l : LogFrom(from))
            if (l.rfind(prefix, 0) == 0) out.push_back(std::stoi(l.substr(prefix.size())));
        return out;
    }

    // Pumps the store until the condition holds (the clock moves 20 ms a round when replaced).
    template <class Condition>
    bool PumpUntil(Condition condition, platform::clock::ManualTimeSource* clock = nullptr, int rounds = 3000) {
        for (int i = 0; i < rounds; ++i) {
            // Tested before the update, so a condition that already holds costs no round and
            // changes nothing.
            if (condition()) return true;
            SK_Update();
            // The 3000 default rounds move a given clock by 60 s. Longer waits need more rounds or
            // a jump before the call.
            if (clock) clock->advanceMs(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more look, because the last round's update may have made the condition true.
        return condition();
    }

    qxtest::TempDir Documents;
    std::shared_ptr<platform::net::ScriptedConnectivityBackend> network;
    std::shared_ptr<platform::store::RecordingStoreBackend> backend;
    std::vector<std::string> log;
    int deliveries = 0;
    std::string pendingItem = "0";
    std::vector<StoreAlert> alerts;
    int waitShown = 0;
    int waitHidden = 0;
    int gameState = 11;
    std::vector<int> stateChanges;
    std::vector<std::string> pendingRequests;
    std::vector<int> storePages;
    std::vector<std::string> prompts;
};

} // namespace store_test
