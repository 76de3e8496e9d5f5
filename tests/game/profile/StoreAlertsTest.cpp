// The store's alerts: the pending store alert by code and state, the please-wait alert, turning
// with the device, and the money and stars prompts with their texts and three answers, answered
// through the shell's alerts as the input script would.
#include "StorePageSupport.h"

#include "profile/CStore.h"
#include "profile/StoreHooks.h"

namespace store_alerts_test {

using namespace store_page_test;

// These tests start from the page fixture with two store hooks cleared and the device recorded at
// orientation 3. Whatever is shown lands in the recording shell, where a test reads it back and
// answers it by button index, counted from 0.
class StoreAlertsTest : public StorePageFixture {
protected:
    void SetUp() override {
        StorePageFixture::SetUp();
        // The prompts' answers reach the store page and the pack purchase through the glue.
        GetStoreHooks().openAStore = nullptr;
        // Cleared after the base set-up, so that a hook put there earlier does not stay in force.
        // The products list test below installs its own showAlert because of this.
        GetStoreHooks().showAlert = nullptr;
        SetStoreDeviceOrientation(3);
    }
    const RecordingGameShell::Alert* Last() const { return shell.Last(); }
};

// In this table code 0 shows the cancelled text only in states 9, 13, 17, 20, 22 and 28, and code
// 2 shows the no-internet text in 6 and 22 but not in 0, 1, 4 or 5. Other codes show
// g_storeAlertMessage, and show nothing when it is empty.
TEST_F(StoreAlertsTest, PendingAlertByCodeAndState) {
    // The expected texts hold for this language: the no-internet message is Spanish and the
    // cancelled alert's button reads Acep., while the cancelled message stays English and the
    // other alerts' button reads OK.
    g_storeLanguage = 3;
    // Has to outlive the table, since two of its rows keep c_str() pointers into this string.
    const std::string noInternet =
        "No hay ninguna conexión a internet disponible. Por favor, asegúrate de que tu dispositivo esté conectado a "
        "internet.";
    const struct {
        int code;
        int state;
        const char* message; // empty: nothing shown
        const char* button;
    } cases[] = {
        {-1, 22, "", ""},
        {0, 22, "Purchase cancelled", "Acep."}, {0, 9, "Purchase cancelled", "Acep."},
        {0, 13, "Purchase cancelled", "Acep."}, {0, 17, "Purchase cancelled", "Acep."},
        {0, 20, "Purchase cancelled", "Acep."}, {0, 28, "Purchase cancelled", "Acep."},
        {0, 5, "", ""},  {0, 18, "", ""},  {0, 29, "", ""}, {0, 12, "", ""},
        {2, 6, noInternet.c_str(), "OK"}, {2, 22, noInternet.c_str(), "OK"},
        {2, 0, "", ""},  {2, 1, "", ""},  {2, 4, "", ""},   {2, 5, "", ""},
        {1, 40, "Payment refused by the bank", "OK"}, {7, 5, "Payment refused by the bank", "OK"},
        {1, 22, "", ""},
    };
    for (const auto& c : cases) {
        shell.ClearAlerts();
        gameState = c.state;
        g_storeAlertCode = c.code;
        // Codes 0 and 2 bring their own text, so only the others get a message. The last row, {1,
        // 22}, sets none and relies on the alert of the row before, {7, 5}, having emptied
        // g_storeAlertMessage.
        if (c.code != 0 && c.code != 2 && c.message[0]) g_storeAlertMessage = c.message;
        ShowPendingStoreAlert();
        const std::string label = std::to_string(c.code) + " in state " + std::to_string(c.state);
        // The code is used up even when nothing appears: {0, 5} shows no alert, yet the code is
        // back at -1 and a second call would find nothing to show.
        EXPECT_EQ(g_storeAlertCode, -1) << label;
        if (!c.message[0]) {
            EXPECT_TRUE(shell.alerts.empty()) << label;
            continue;
        }
        // A fatal check, because Last() is dereferenced right after it.
        ASSERT_EQ(shell.alerts.size(), 1u) << label;
        EXPECT_EQ(Last()->title, "") << label;
        EXPECT_EQ(Last()->message, c.message) << label;
        EXPECT_EQ(Last()->buttons, std::vector<std::string>{c.button}) << label;
        EXPECT_EQ(g_storeAlertMessage, "") << label;
        EXPECT_TRUE(StorePendingAlert().exists);
    }
    // The call logs the code it was given before any alert is decided on or not: the line with -1
    // is expected although the -1 row shows nothing.
    EXPECT_TRUE(Logged("CStoreObserver: AlertViewFailTransaction: -1"));
    EXPECT_TRUE(Logged("CStoreObserver: AlertViewFailTransaction: 2"));
}

// With code -1 not even the orientation is taken over: the device is at 4 and the record still
// says 0. Code 0 then makes the record with orientation 4, and the answer drops it.
TEST_F(StoreAlertsTest, NoCodeRecordsNothingAndAnsweringForgetsTheAlert) {
    g_storeAlertCode = -1;
    SetStoreDeviceOrientation(4);
    ShowPendingStoreAlert();
    EXPECT_FALSE(StorePendingAlert().exists);
    EXPECT_EQ(StorePendingAlert().orientation, 0);
    gameState = 22;
    g_storeAlertCode = 0;
    ShowPendingStoreAlert();
    EXPECT_EQ(StorePendingAlert().orientation, 4);
    ASSERT_TRUE(shell.Answer(0));
    EXPECT_FALSE(StorePendingAlert().exists);
}

// The shell holds three alerts here: the pending one at index 0 and the two from ShowStoreAlert
// after it. An empty button list becomes a single OK, and given buttons pass through in their
// order.
TEST_F(StoreAlertsTest, OtherStoreAlertsShowWithTheirButtonsOrOK) {
    gameState = 22;
    g_storeAlertCode = 0;
    ShowPendingStoreAlert();
    ASSERT_TRUE(StorePendingAlert().exists);
    ShowStoreAlert({"Quorvex6", "Thank you", {}, 0});
    ShowStoreAlert({"", "Products unavailable", {"Retry", "Later"}, 1000});
    ASSERT_EQ(shell.alerts.size(), 3u);
    EXPECT_EQ(shell.alerts[1].title, "Quorvex6");
    EXPECT_EQ(shell.alerts[1].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(shell.alerts[2].buttons, (std::vector<std::string>{"Retry", "Later"}));
    // The newest alert keeps the pending alert's record until it is answered.
    EXPECT_EQ(StorePendingAlert().message, "Purchase cancelled");
    // Button 1 exists only on the alert with Retry and Later, yet answering that one also clears
    // the record of the cancelled purchase.
    ASSERT_TRUE(shell.Answer(1));
    EXPECT_FALSE(StorePendingAlert().exists);
}

// An alert turns only for orientations 3 and 4, and only when the new one differs from the one
// recorded. Each accepted turn adds pi to the rotation, so turning back gives 2 pi and not 0.
TEST_F(StoreAlertsTest, TurningOnlyBetweenTheLandscapes) {
    gameState = 22;
    g_storeAlertCode = 0;
    // Nothing to turn yet.
    RotatePendingStoreAlert(4);
    EXPECT_FALSE(StorePendingAlert().exists);
    SetStoreDeviceOrientation(3);
    ShowPendingStoreAlert();
    const struct {
        int orientation;
        float turns; // half turns so far
        int recorded;
    } steps[] = {{1, 0, 3}, {2, 0, 3}, {3, 0, 3}, {4, 1, 4}, {4, 1, 4}, {5, 1, 4}, {3, 2, 3}};
    // The steps build on one another, so their order matters. From 3, the values 1, 2 and 3 change
    // nothing, 4 makes one half turn, the second 4 and the 5 are ignored, and the final 3 makes
    // the second half turn.
    for (const auto& s : steps) {
        RotatePendingStoreAlert(s.orientation);
        EXPECT_FLOAT_EQ(StorePendingAlert().rotation, s.turns * float(M_PI)) << s.orientation;
        EXPECT_EQ(StorePendingAlert().orientation, s.recorded) << s.orientation;
    }
    EXPECT_FLOAT_EQ(StorePendingAlert().lastTurnSeconds, 0.1f);

    // The wait alert is not made in every state, so one that allows it is set before it is shown.
    gameState = 14;
    ShowStoreWaitAlert(0);
    RotateStoreWaitAlert(4);
    EXPECT_FLOAT_EQ(StoreWaitAlert().rotation, float(M_PI));
    // The wait alert turns at once, in 0 seconds, where the pending alert recorded 0.1.
    EXPECT_FLOAT_EQ(StoreWaitAlert().lastTurnSeconds, 0.f);
    // 1 is neither of the two landscapes, so the recorded 4 stays.
    RotateStoreWaitAlert(1);
    EXPECT_EQ(StoreWaitAlert().orientation, 4);
}

// States 38, 45 and 53 refuse the wait alert altogether. Elsewhere it is made on the first call,
// and later calls bring back the same alert, with its first text but with the device's orientation
// at that moment.
TEST_F(StoreAlertsTest, PleaseWaitAlertOutsideRacesMadeOnceShownAgain) {
    for (int state : {38, 45, 53}) {
        gameState = state;
        ShowStoreWaitAlert(1);
        EXPECT_FALSE(StoreWaitAlert().exists) << state;
    }
    gameState = 22;
    ShowStoreWaitAlert(1);
    ASSERT_TRUE(StoreWaitAlert().shown);
    EXPECT_EQ(StoreWaitAlert().message, "Demande en cours de traitement.\nMerci de patienter...");
    HideStoreWaitAlert();
    EXPECT_FALSE(StoreWaitAlert().shown);
    SetStoreDeviceOrientation(4);
    // 37 lies just below the refused 38 and still shows the alert.
    gameState = 37;
    ShowStoreWaitAlert(5);
    EXPECT_TRUE(StoreWaitAlert().shown);
    // The same alert again: its text is the one it was made with.
    EXPECT_EQ(StoreWaitAlert().message, "Demande en cours de traitement.\nMerci de patienter...");
    EXPECT_EQ(StoreWaitAlert().orientation, 4);
    // The wait alert has no buttons: it never waits for an answer.
    EXPECT_TRUE(shell.alerts.empty());
}

// With the platform list obtained, the message gets a last line naming a pack and its price.
// Without it that line is left out, but the title, the need and the three buttons stay the same.
TEST_F(StoreAlertsTest, PromptTextsWithAndWithoutThePlatformList) {
    Catalogue();
    const struct {
        bool money;
        bool listed;
        int amount;
        const char* title;
        const char* message;
        std::vector<std::string> buttons;
    } cases[] = {
        {true, true, 15000, "Money needed", "You need 15000 more money.\nGet Title q.moneypack1 for $0.99",
         {"Not now", "Buy money", "Open store"}},
        {false, true, 200, "Stars needed", "Stars needed\nYou need 200 more stars.\nGet Title q.starpack2 for $1.99",
         {"No thanks", "Buy stars", "Open store"}},
        {true, false, 15000, "Money needed", "You need 15000 more money.", {"Not now", "Buy money", "Open store"}},
        {false, false, 9000, "Stars needed", "Stars needed\nYou need 9000 more stars.",
         {"No thanks", "Buy stars", "Open store"}},
    };
    for (const auto& c : cases) {
        shell.ClearAlerts();
        // Catalogue() runs once, before the loop, so this status is what tells the listed rows
        // from the others.
        catalogue->SKstatus = c.listed ? kListObtained : kListRequested;
        // The log keeps growing over the rows. Searching from this mark keeps a line of an earlier
        // row from satisfying the checks below.
        const size_t from = log.size();
        if (c.money)
            StoreMoneyRequiredRequest(c.amount);
        else
            StoreStarsRequiredRequest(c.amount);
        ASSERT_NE(Last(), nullptr);
        EXPECT_EQ(Last()->title, c.title);
        EXPECT_EQ(Last()->message, c.message);
        EXPECT_EQ(Last()->buttons, c.buttons);
        // The tag tells the two prompts apart: 43 for money, 42 for stars.
        EXPECT_EQ(StorePrompt().tag, c.money ? 43 : 42);
        EXPECT_EQ(Logged(c.money ? "CStore: moneyRequiredRequest" : "CStore: starsRequiredRequest", from), true);
        // Without the list the catalogue is asked to advance it.
        EXPECT_EQ(Logged("IAPToolsManager: SKstatus = requested", from), !c.listed) << c.message;
    }
}

// Button 1 requests the pack for the need, here q.moneypack2 for 30000 money and q.starpack3 for
// 500 stars. Button 2 goes to state 22 with store type 0 for money or 1 for stars, and button 0
// does neither. After each answer both needs are zero and the prompt is gone.
TEST_F(StoreAlertsTest, PromptAnswersBuyOpenTheStoreOrCancel) {
    Catalogue();
    const struct {
        bool money;
        int button;
        std::vector<std::string> bought;
        std::vector<int> states;
        int type;
    } cases[] = {
        {true, 1, {"q.moneypack2"}, {}, -1}, {false, 1, {"q.starpack3"}, {}, -1},
        {true, 2, {}, {22}, 0},              {false, 2, {}, {22}, 1},
        {true, 0, {}, {}, -1},               {false, 0, {}, {}, -1},
    };
    for (const auto& c : cases) {
        pendingRequests.clear();
        stateChanges.clear();
        // The cancel rows follow the rows that opened the store and still expect type -1, so the
        // page has to be reset in each round.
        ResetAStorePage();
        gameState = 14;
        // The need is set to a value other than zero, so that the zero checks after the answer can
        // tell whether it was cleared.
        catalogue->m_moneyNeeded = c.money ? 30000 : 0;
        catalogue->m_starsNeeded = c.money ? 0 : 500;
        if (c.money)
            StoreMoneyRequiredRequest(30000);
        else
            StoreStarsRequiredRequest(500);
        ASSERT_TRUE(StorePrompt().exists);
        ASSERT_TRUE(shell.Answer(c.button));
        const std::string label = std::string(c.money ? "money " : "stars ") + std::to_string(c.button);
        EXPECT_EQ(pendingRequests, c.bought) << label;
        EXPECT_EQ(stateChanges, c.states) << label;
        EXPECT_EQ(sAStoreType, c.type) << label;
        // The store remembers the state it was opened from, here the 14 set before the prompt.
        if (c.button == 2) EXPECT_EQ(sAStoreReturnState, 14) << label;
        EXPECT_EQ(catalogue->m_moneyNeeded, 0) << label;
        EXPECT_EQ(catalogue->m_starsNeeded, 0) << label;
        EXPECT_FALSE(StorePrompt().exists) << label;
    }
}

// No products are put in and the server list is only requested, so the buy button finds no pack.
// It requests no purchase but still clears the need of 40.
TEST_F(StoreAlertsTest, PromptsWithoutPacksOfferNothingToBuy) {
    catalogue->KVstatus = kListRequested;
    catalogue->m_starsNeeded = 40;
    StoreStarsRequiredRequest(40);
    ASSERT_TRUE(shell.Answer(1));
    EXPECT_TRUE(pendingRequests.empty());
    EXPECT_EQ(catalogue->m_starsNeeded, 0);
}

TEST_F(StoreAlertsTest, HeadlessPromptsAreAnsweredWithCancelAtTheNextPump) {
    Catalogue();
    catalogue->m_moneyNeeded = 30000;
    StoreMoneyRequiredRequest(30000);
    // Shown, not answered inside the call.
    ASSERT_TRUE(StorePrompt().exists);
    // Open alerts are answered with button 0, Not now for the money prompt, so the run goes on as
    // after a player's cancel: nothing bought, no state change, and the need cleared.
    shell.CancelOpenAlerts();
    EXPECT_FALSE(StorePrompt().exists);
    EXPECT_EQ(shell.alerts.back().answered, 0);
    EXPECT_TRUE(pendingRequests.empty());
    EXPECT_TRUE(stateChanges.empty());
    EXPECT_EQ(catalogue->m_moneyNeeded, 0);
}

// Answering the alert has to reach the store front, which then drops its flag and asks for state
// 5. The second round shows that the first left nothing behind that would keep the alert from
// coming up again.
TEST_F(StoreAlertsTest, TheProductsListAlertAnsweredLeavesTheStoreScreenAndMayShowAgain) {
    // The store's alerts go through the shell's alerts as the game installs them.
    GetStoreHooks().showAlert = [](const StoreAlert& a) { ShowStoreAlert(a); };
    gameState = 22;
    CStore front(*backend);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        catalogue->SKstatus = kListRequested;
        // An answer with no products but with refused ids is what raises the products list alert.
        front.productsReceived(0, {}, {"q.starpack1", "q.moneypack1"});
        ASSERT_TRUE(front.IsProductsListAlertUp());
        const RecordingGameShell::Alert* shown = Last();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->message, "AStore error.\n(Products list is not available)");
        stateChanges.clear();
        shell.CancelOpenAlerts();
        EXPECT_FALSE(front.IsProductsListAlertUp()) << "answered: the store front forgets it";
        EXPECT_EQ(stateChanges, std::vector<int>{5});
    }
}

TEST_F(StoreAlertsTest, TheWaitAlertsCountdownTurnsItToTheDeviceWhenItRunsOut) {
    InstallStoreAlertHooks();
    // Set after InstallStoreAlertHooks, so that the state lookup in force is the test's own.
    GetStoreHooks().currentStateId = [this] { return gameState; };
    gameState = 22;
    SetStoreDeviceOrientation(3);
    ShowStoreWaitAlert(0);
    ASSERT_EQ(StoreWaitAlert().orientation, 3);
    // The store sets the count through its hook; the view counts it down once a step.
    StoreSetWaitAlertCountdown(3);
    EXPECT_EQ(GetStoreWaitAlertCountdown(), 3);
    StepStoreWaitAlertCountdown(3);
    StepStoreWaitAlertCountdown(3);
    EXPECT_EQ(StoreWaitAlert().orientation, 3);
    EXPECT_FLOAT_EQ(StoreWaitAlert().rotation, 0.f);
    StepStoreWaitAlertCountdown(3);
    // Recorded as 4, then turned to the device's 3.
    EXPECT_EQ(GetStoreWaitAlertCountdown(), 0);
    EXPECT_EQ(StoreWaitAlert().orientation, 3);
    EXPECT_FLOAT_EQ(StoreWaitAlert().rotation, float(M_PI));
    StepStoreWaitAlertCountdown(3);
    EXPECT_FLOAT_EQ(StoreWaitAlert().rotation, float(M_PI)) << "nothing more once it ran out";
}

// Arguments are texts, taken in order by %s, %d and %i alike. One that is missing gives an empty
// piece, so "%s and %d and %i" with only "a" becomes "a and  and ", and one left over is ignored.
// %% gives a single percent sign, while a lone % at the end and conversions such as %x and %n are
// copied unchanged.
TEST(StoreTextFormatTest, ArgumentsReplaceConversionsInOrder) {
    const struct {
        const char* format;
        std::vector<std::string> arguments;
        const char* out;
    } cases[] = {
        {"%d%% FREE", {"20"}, "20% FREE"}, {"Get %s for %s", {"Pack", "$1"}, "Get Pack for $1"},
        {"%s and %d and %i", {"a"}, "a and  and "}, {"100%", {"x"}, "100%"}, {"%x %n", {"1"}, "%x %n"},
        {"", {"1"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatStoreText(c.format, c.arguments), c.out) << c.format;
}

} // namespace store_alerts_test
