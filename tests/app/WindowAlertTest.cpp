// The alert drawn in the window, answered as a player answers it: the keys (Return and Space
// press the focused button, Esc and Backspace the cancel button, the arrows and Tab move the
// focus), the controller (A, B, the d-pad) and the mouse (a click on a button, the hover moving
// the focus); the alert is modal while it is open.
#include "app/Alerts.h"
#include "app/AppShell.h"
#include "app/ViewInput.h"

#include "core/GameShell.h"
#include "menus/StoreAlerts.h"
#include "profile/CStore.h"
#include "profile/StoreGlobals.h"
#include "profile/StoreHooks.h"
#include "platform/input/InputSource.h"
#include "platform/store/LocalStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace window_alert_test {

namespace {

using platform::input::Event;
using platform::input::EventKind;
using platform::input::PadButton;

Event key(int code, bool shift = false) {
    Event e;
    e.kind = EventKind::Key;
    e.keyCode = code;
    e.pressed = true;
    e.shift = shift;
    return e;
}

Event pad(PadButton button) {
    Event e = key(0);
    e.fromController = true;
    e.padButton = button;
    return e;
}

Event touch(int phase, float x, float y) {
    Event e;
    e.kind = EventKind::Touch;
    e.phase = phase;
    e.x = x;
    e.y = y;
    e.touchId = 1;
    e.fromMouse = true;
    return e;
}

class WindowAlert : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAppShell();
        app::SetAlertMode(app::AlertMode::Window);
        app::ClearAlerts();
    }
    void TearDown() override {
        app::SetAlertMode(app::AlertMode::Headless);
        app::ClearAlerts();
    }
    // An alert of three buttons (cancel first) through the game's shell.
    void show() {
        m_answer = -1;
        GetGameShell().ShowAlertWithButtons("Store", "Buy the pack?", "Cancel", {"Buy", "Store"},
                                            [this](int, int button) { m_answer = button; });
    }
    int m_answer = -1;
};

TEST_F(WindowAlert, KeysAndTheControllerMoveTheFocusAndAnswer) {
    const struct {
        const char* name;
        std::vector<Event> events;
        int answer;
    } cases[] = {
        {"Return presses the default button", {key(13)}, 1},
        {"Space too", {key(32)}, 1},
        {"Esc is the cancel button", {key(27)}, 0},
        {"Backspace too", {key(8)}, 0},
        {"Right, then Return", {key(39), key(13)}, 2},
        {"Down wraps past the last", {key(40), key(40), key(13)}, 0},
        {"Left from the default", {key(37), key(32)}, 0},
        {"Up from the first wraps to the last", {key(38), key(38), key(13)}, 2},
        {"Tab and Shift+Tab", {key(9), key(9), key(9, true), key(13)}, 2},
        {"A presses the focus", {pad(PadButton::DpadRight), pad(PadButton::A)}, 2},
        {"B cancels", {pad(PadButton::DpadLeft), pad(PadButton::B)}, 0},
        {"other keys are taken and do nothing", {key(65), key(112), key(13)}, 1},
    };
    for (const auto& c : cases) {
        show();
        EXPECT_EQ(app::FocusedAlertButton(), 1) << c.name;
        for (const Event& e : c.events) DispatchInputEvent(e);
        EXPECT_EQ(m_answer, c.answer) << c.name;
        EXPECT_EQ(app::TopOpenAlert(), nullptr) << c.name;
    }
    // Releases answer nothing.
    show();
    Event up = key(13);
    up.pressed = false;
    DispatchInputEvent(up);
    EXPECT_EQ(m_answer, -1);
    ASSERT_NE(app::TopOpenAlert(), nullptr);
}

TEST_F(WindowAlert, AClickOnAButtonAnswersAndTheMouseOverAButtonFocusesIt) {
    show();
    // Not drawn yet: the layout of the default screen (480 x 320) without a font.
    const app::AlertLayout layout = app::LayoutAlert(*app::TopOpenAlert(), 480, 320, nullptr);
    ASSERT_EQ(layout.buttons.size(), 3u);
    auto centre = [&](int i, float& x, float& y) {
        x = static_cast<float>(layout.buttons[i].x + layout.buttons[i].width / 2);
        y = static_cast<float>(layout.buttons[i].y + layout.buttons[i].height / 2);
    };
    float x = 0, y = 0;
    Event hover;
    hover.kind = EventKind::Hover;
    centre(2, hover.x, hover.y);
    DispatchInputEvent(hover);
    EXPECT_EQ(app::FocusedAlertButton(), 2);
    // A click beside the panel is taken and answers nothing.
    DispatchInputEvent(touch(0, 2, 2));
    DispatchInputEvent(touch(2, 2, 2));
    EXPECT_EQ(m_answer, -1);
    // Pressed on one button and let go on another: nothing.
    centre(0, x, y);
    DispatchInputEvent(touch(0, x, y));
    centre(1, x, y);
    DispatchInputEvent(touch(2, x, y));
    EXPECT_EQ(m_answer, -1);
    ASSERT_NE(app::TopOpenAlert(), nullptr);
    // A click.
    centre(0, x, y);
    DispatchInputEvent(touch(0, x, y));
    DispatchInputEvent(touch(2, x, y));
    EXPECT_EQ(m_answer, 0);
    EXPECT_EQ(app::TopOpenAlert(), nullptr);
}

TEST_F(WindowAlert, TheNewestAlertIsAnsweredFirstAndTheNextStartsOnItsDefault) {
    std::vector<int> answers;
    GetGameShell().ShowAlertWithButtons("", "first", "OK", {}, [&](int, int b) { answers.push_back(10 + b); });
    GetGameShell().ShowAlertWithButtons("", "second", "No", {"Yes"}, [&](int, int b) { answers.push_back(20 + b); });
    EXPECT_EQ(app::FocusedAlertButton(), 1);
    DispatchInputEvent(key(13));
    // The one-button alert: Return presses its only button.
    EXPECT_EQ(app::FocusedAlertButton(), 0);
    DispatchInputEvent(key(13));
    EXPECT_EQ(answers, (std::vector<int>{21, 10}));
    // Without an alert the keys go on (nothing here takes them).
    EXPECT_FALSE(app::HandleAlertEvent(key(13)));
    // The one-button alerts of the game (GameApp::ShowAlert) are the same alerts.
    GetGameShell().ShowAlert("No connection.", "", "OK");
    ASSERT_NE(app::TopOpenAlert(), nullptr);
    EXPECT_EQ(app::TopOpenAlert()->message, "No connection.");
    EXPECT_TRUE(app::HandleAlertEvent(key(27)));
    EXPECT_EQ(app::TopOpenAlert(), nullptr);
}

TEST_F(WindowAlert, LongMessagesWrapInsideThePanelAndTheButtonsFitTheScreen) {
    app::ShownAlert a;
    a.title = "T";
    a.message = std::string("word ") + std::string(40, 'x') + " and a long line of words that wraps\nsecond paragraph";
    a.buttons = {"Cancel", "A much longer button text", "Third"};
    for (const auto& [w, h] : {std::pair{480, 320}, {160, 120}, {1280, 720}}) {
        const app::AlertLayout l = app::LayoutAlert(a, w, h, nullptr);
        EXPECT_GE(l.panel.x, 0) << w;
        EXPECT_LE(l.panel.x + l.panel.width, w) << w;
        // Without a font a character is 8 pixels: a line passes the width only when it is one word.
        std::string words;
        for (const std::string& line : l.messageLines) {
            EXPECT_TRUE(static_cast<int>(line.size()) * 8 <= l.message.width || line.find(' ') == std::string::npos)
                << w << " " << line;
            words += (words.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(words, "word " + std::string(40, 'x') + " and a long line of words that wraps second paragraph") << w;
        EXPECT_GE(l.messageLines.size(), 2u) << "a paragraph starts a line";
        for (const app::AlertRect& b : l.buttons) {
            EXPECT_GE(b.x, l.panel.x) << w;
            EXPECT_LE(b.x + b.width, l.panel.x + l.panel.width) << w;
        }
    }
}


TEST_F(WindowAlert, TheStoresPleaseWaitAlertIsModalLiesBeneathAlertsWithButtonsAndGoesWhenTheStoreHidesIt) {
    InstallStoreAlertHooks();
    ResetStoreAlerts();
    // The store asks the platform for the product it is to buy: the please-wait alert shows.
    const int32_t mode = g_storeRequestMode;
    g_storeRequestMode = kRequestProductToBuy;
    platform::store::RecordingStoreBackend backend;
    {
        CStore store(backend);
        store.requestProductData("com.quorvex.money1");
        ASSERT_TRUE(app::IsWaitAlertShown());
        EXPECT_EQ(app::WaitAlertMessage(), StoreWaitAlert().message);
        EXPECT_NE(app::WaitAlertMessage().find("Please wait"), std::string::npos);
        // No buttons to answer: every key, touch and hover is kept from the game beneath.
        EXPECT_EQ(app::TopOpenAlert(), nullptr);
        Event hover;
        hover.kind = EventKind::Hover;
        for (const Event& e : {key(13), key(27), pad(PadButton::A), touch(0, 240, 160), touch(2, 240, 160), hover})
            EXPECT_TRUE(app::HandleAlertEvent(e));
        Event focus;
        focus.kind = EventKind::FocusLost;
        EXPECT_FALSE(app::HandleAlertEvent(focus)) << "the life cycle goes on";
        // An alert with buttons shown meanwhile lies on top and takes the keys.
        show();
        DispatchInputEvent(key(13));
        EXPECT_EQ(m_answer, 1);
        EXPECT_TRUE(app::IsWaitAlertShown()) << "answering the alert above leaves the busy alert";
        EXPECT_TRUE(app::HandleAlertEvent(key(13)));
        // The store's answer takes it away, and the keys reach the game again.
        StoreHideWaitAlert();
        EXPECT_FALSE(app::IsWaitAlertShown());
        EXPECT_FALSE(app::HandleAlertEvent(key(13)));
    }
    // Headless, the alert is only told: it takes nothing.
    app::SetAlertMode(app::AlertMode::Headless);
    StoreShowWaitAlert();
    EXPECT_TRUE(app::IsWaitAlertShown());
    EXPECT_FALSE(app::HandleAlertEvent(key(13)));
    StoreHideWaitAlert();
    g_storeRequestMode = mode;
    ResetStoreAlerts();
}

TEST_F(WindowAlert, ThePleaseWaitPanelHoldsItsMessageAndIndicatorOnEveryScreen) {
    const std::string message = "Your request is being processed.\nPlease wait...";
    for (const auto& [w, h] : {std::pair{480, 320}, {1024, 768}, {200, 120}, {160, 120}}) {
        const app::WaitAlertLayout l = app::LayoutWaitAlert(message, w, h, nullptr);
        EXPECT_GE(l.panel.x, 0) << w;
        EXPECT_LE(l.panel.x + l.panel.width, w) << w;
        EXPECT_GE(l.messageLines.size(), 2u) << "the message's own line break";
        EXPECT_GE(l.indicator.y, l.message.y + l.message.height) << "the indicator under the message";
        EXPECT_GE(l.indicator.x, l.panel.x) << w;
        EXPECT_LE(l.indicator.x + l.indicator.width, l.panel.x + l.panel.width) << w;
        EXPECT_LE(l.indicator.y + l.indicator.height, l.panel.y + l.panel.height) << w;
        EXPECT_LE(l.panel.y + l.panel.height, h) << w << ": the panel stays on the screen";
        EXPECT_GE(l.indicator.width, 12) << w;
    }
}

} // namespace
} // namespace window_alert_test
