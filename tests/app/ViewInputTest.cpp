/*
 * Drives the view's input functions with hand-made events and rotations, then reads the global
 * state they leave: orientations, last input kind, touch screen flag, focused text field. Events
 * take three routes here: DispatchInputEvent for the whole path, MenuKeyOfEvent for the menus' key
 * alone, and TypeIntoTextField for the edit box's claim on a key. That state outlives a test, so
 * tests set the values they depend on first, and several put the old or a neutral value back at
 * the end.
 */
#include "app/GameApp.h"
#include "app/MainLoop.h"
#include "app/TextEntry.h"
#include "app/ViewInput.h"

#include "core/InputKind.h"
#include "game/core/HeadlessGame.h"

#include "platform/device/SystemInfo.h"
#include "platform/input/InputSource.h"
#include "platform/text/TextField.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace view_input_test {

TEST(ViewInput, FirstRotationOnlySetsLandscapeThenTurnsFollow) {
    const std::string savedModel = platform::device::deviceModelName();
    // The model name decides how the first rotation is handled, so it is fixed here and the
    // previous name put back at the end.
    platform::device::setDeviceModelName("iPhone3,1");
    // Orientation 0 means no rotation has been taken yet. The first DidRotate(4) then gives 3, not
    // 4, and leaves the status bar at 1; only the second one takes its argument and moves both to
    // 4.
    SetCurrentGameOrientation(0);
    SetStatusBarOrientation(1);
    DidRotate(4);
    EXPECT_EQ(GetCurrentGameOrientation(), 3);
    EXPECT_EQ(GetStatusBarOrientation(), 1);
    DidRotate(4);
    EXPECT_EQ(GetCurrentGameOrientation(), 4);
    EXPECT_EQ(GetStatusBarOrientation(), 4);
    // Values other than the two landscapes 3 and 4 change nothing, so both orientations keep the 4
    // from the turn before.
    for (int o : {1, 2, 5, 6}) {
        DidRotate(o);
        EXPECT_EQ(GetCurrentGameOrientation(), 4) << o;
        EXPECT_EQ(GetStatusBarOrientation(), 4) << o;
    }
    platform::device::setDeviceModelName(savedModel);
}

// Same start as on the phone, 0 and 1, but here the first DidRotate(4) gives 4 where the phone
// gives 3. The status bar waits for a later turn on both.
TEST(ViewInput, OnATabletTheFirstRotationTakesTheDevicesOwnOrientation) {
    const std::string savedModel = platform::device::deviceModelName();
    for (const char* tablet : {"iPad1,1", "iPad2,1", "iPad3,1"}) {
        platform::device::setDeviceModelName(tablet);
        SetCurrentGameOrientation(0);
        SetStatusBarOrientation(1);
        DidRotate(4);
        EXPECT_EQ(GetCurrentGameOrientation(), 4) << tablet;
        EXPECT_EQ(GetStatusBarOrientation(), 1) << tablet << ": the first notification turns nothing";
    }
    platform::device::setDeviceModelName(savedModel);
}

// Argument 0 stands for portrait and becomes 1, while 2, 3 and 4 pass through. Argument 1 is not
// accepted as portrait: like 5 and -1 it leaves the status bar as it was.
TEST(ViewInput, TheDelegatesStatusBarTurnMapsPortraitAndIgnoresOthers) {
    const struct {
        int argument;
        int statusBar;
    } cases[] = {{0, 1}, {2, 2}, {3, 3}, {4, 4}, {1, 4}, {5, 4}, {-1, 4}};
    SetStatusBarOrientation(4);
    for (const auto& c : cases) {
        SetStatusBarOrientationByDelegate(c.argument);
        EXPECT_EQ(GetStatusBarOrientation(), c.statusBar) << c.argument;
        // Back to 4 after each case, so that an ignored argument shows as 4 and not as the result
        // of the case before.
        SetStatusBarOrientation(4);
    }
}

TEST(ViewInput, OrientationKeyTogglesTheLandscapes) {
    // Starts from 3, not 0, so the first event is an ordinary turn and moves the status bar too.
    SetCurrentGameOrientation(3);
    platform::input::ScriptedInputSource source;
    platform::input::Event e;
    e.kind = platform::input::EventKind::Orientation;
    e.orientation = 4;
    source.push(e);
    // The same event object is changed and pushed again. The source has to hold its own copy of
    // each, or the first poll would give 3 in place of 4.
    e.orientation = 3;
    source.push(e);
    platform::input::Event got;
    ASSERT_TRUE(source.poll(got));
    DispatchInputEvent(got);
    EXPECT_EQ(GetCurrentGameOrientation(), 4);
    EXPECT_EQ(GetStatusBarOrientation(), 4);
    ASSERT_TRUE(source.poll(got));
    DispatchInputEvent(got);
    EXPECT_EQ(GetCurrentGameOrientation(), 3);
    EXPECT_EQ(GetStatusBarOrientation(), 3);
}

// The second argument is the answer for a device orientation that has no interface counterpart. 9
// is no orientation, so a returned 9 can only be that fallback, as for 5, 0 and -1.
TEST(ViewInput, DeviceOrientationMapsToInterfaceOrientation) {
    const struct {
        int in, out;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 9}, {0, 9}, {-1, 9}};
    for (const auto& c : cases) EXPECT_EQ(DeviceOrientationToInterfaceOrientation(c.in, 9), c.out) << c.in;
}

TEST(ViewInput, TouchesWithoutApplicationAreDropped) {
    // A game exists, but no application object to hand the touch to.
    HeadlessGame headless;
    headless.Prepare();
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_NE(game, nullptr);
    // The test means something only without an application object; with one, the touches would
    // have somewhere to go.
    ASSERT_EQ(GetGameApp(), nullptr);
    platform::input::Event e;
    e.kind = platform::input::EventKind::Touch;
    e.touchId = 1;
    e.x = 10;
    e.y = 20;
    for (int phase : {0, 1, 2}) {
        e.phase = phase;
        DispatchInputEvent(e);
    }
    EXPECT_EQ(game->GetPendingCount(), 0u) << "the queue stays empty";
    // Counted before and after processing: a touch must neither wait in the queue nor turn up as
    // active once the queue has been worked through.
    game->ProcessAll();
    EXPECT_EQ(game->GetActiveCount(), 0u);
    headless.Release();
}

TEST(ViewInput, EveryTouchKeyAndControllerEventNotesTheKindOfInput) {
    using platform::input::EventKind;
    const struct {
        EventKind kind;
        bool fromController;
        InputKind before;
        InputKind after;
    } cases[] = {
        {EventKind::Touch, false, InputKind::Keyboard, InputKind::Touch},
        {EventKind::Key, false, InputKind::Touch, InputKind::Keyboard},
        {EventKind::Key, true, InputKind::Keyboard, InputKind::Controller},
        {EventKind::Accelerometer, true, InputKind::Touch, InputKind::Controller},
        // Tilt from the arrow keys or a stick at rest says nothing of who plays.
        {EventKind::Accelerometer, false, InputKind::Touch, InputKind::Touch},
        {EventKind::FocusLost, false, InputKind::Controller, InputKind::Controller},
        // The mouse's hover is no touch.
        {EventKind::Hover, false, InputKind::Keyboard, InputKind::Keyboard},
    };
    for (const auto& c : cases) {
        // The kind set beforehand differs from what the event would note if it counted. Hover
        // starts from Keyboard, for example, so a hover wrongly taken as a touch would show as
        // Touch.
        NoteInputKind(c.before);
        platform::input::Event e;
        e.kind = c.kind;
        e.fromController = c.fromController;
        e.touchId = 1;
        e.phase = 2;
        DispatchInputEvent(e);
        EXPECT_EQ(GetLastInputKind(), c.after) << static_cast<int>(c.kind) << " " << c.fromController;
    }
    // The last input kind is global; Keyboard is left behind for the tests that follow.
    NoteInputKind(InputKind::Keyboard);
}

// For a controller event the button decides and not the key code: code 38 is Press with A, Up with
// DpadUp and nothing with None, while from the keyboard 38 is Up.
TEST(ViewInput, MenuKeysFromTheKeyboardAndTheControllersButtons) {
    using platform::input::PadButton;
    const struct {
        int code;
        bool shift;
        bool fromController;
        PadButton button;
        int key; // MenuKey, -1 none
    } cases[] = {
        {38, false, false, PadButton::None, static_cast<int>(MenuKey::Up)},
        {40, false, false, PadButton::None, static_cast<int>(MenuKey::Down)},
        {37, false, false, PadButton::None, static_cast<int>(MenuKey::Left)},
        {39, false, false, PadButton::None, static_cast<int>(MenuKey::Right)},
        {9, false, false, PadButton::None, static_cast<int>(MenuKey::Next)},
        {9, true, false, PadButton::None, static_cast<int>(MenuKey::Previous)},
        {13, false, false, PadButton::None, static_cast<int>(MenuKey::Press)},
        {32, false, false, PadButton::None, static_cast<int>(MenuKey::Press)},
        {27, false, false, PadButton::None, static_cast<int>(MenuKey::Back)},
        {8, false, false, PadButton::None, static_cast<int>(MenuKey::Back)},
        {87, false, false, PadButton::None, -1},
        {33, false, false, PadButton::None, -1},
        // The controller: A presses and B goes back although they drive as the up and down keys.
        {38, false, true, PadButton::A, static_cast<int>(MenuKey::Press)},
        {40, false, true, PadButton::B, static_cast<int>(MenuKey::Back)},
        {38, false, true, PadButton::DpadUp, static_cast<int>(MenuKey::Up)},
        {40, false, true, PadButton::DpadDown, static_cast<int>(MenuKey::Down)},
        {37, false, true, PadButton::DpadLeft, static_cast<int>(MenuKey::Left)},
        {39, false, true, PadButton::DpadRight, static_cast<int>(MenuKey::Right)},
        {32, false, true, PadButton::X, -1},
        {33, false, true, PadButton::Start, -1},
        // A trigger is no button.
        {38, false, true, PadButton::None, -1},
    };
    for (const auto& c : cases) {
        platform::input::Event e;
        e.kind = platform::input::EventKind::Key;
        e.keyCode = c.code;
        e.pressed = true;
        e.shift = c.shift;
        e.fromController = c.fromController;
        e.padButton = c.button;
        // The out parameter counts only when the call returns true. Back is just a starting value,
        // and a false return is turned into the table's -1.
        MenuKey key = MenuKey::Back;
        const bool made = MenuKeyOfEvent(e, key);
        EXPECT_EQ(made ? static_cast<int>(key) : -1, c.key) << c.code << " shift " << c.shift << " button "
                                                            << static_cast<int>(c.button);
    }
    platform::input::Event touch;
    touch.kind = platform::input::EventKind::Touch;
    MenuKey key = MenuKey::Back;
    EXPECT_FALSE(MenuKeyOfEvent(touch, key));
}

// The keyboard's events as the window gives them, through to the menus' keys: Shift and Control
// also press the brake (the down arrow's code), which must not move the focus.
TEST(ViewInput, ShiftAndControlMakeNoMenuKeyOfTheirOwn) {
    auto sdlKey = [](SDL_Keycode sym, bool down, Uint16 mod) {
        SDL_Event ev{};
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.keysym.sym = sym;
        ev.key.keysym.mod = mod;
        return ev;
    };
    // Indexed by the number of the MenuKey, so the order here must follow the enumeration's
    // values.
    const char* names[] = {"up", "down", "left", "right", "next", "previous", "press", "back"};
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        std::string keys;
    } cases[] = {
        {"shift and tab", {sdlKey(SDLK_LSHIFT, true, KMOD_LSHIFT), sdlKey(SDLK_TAB, true, KMOD_LSHIFT)}, "previous"},
        {"right shift and tab", {sdlKey(SDLK_RSHIFT, true, KMOD_RSHIFT), sdlKey(SDLK_TAB, true, KMOD_RSHIFT)},
         "previous"},
        {"control alone", {sdlKey(SDLK_LCTRL, true, KMOD_LCTRL), sdlKey(SDLK_LCTRL, false, KMOD_NONE)}, ""},
        {"the down arrow", {sdlKey(SDLK_DOWN, true, KMOD_NONE)}, "down"},
        {"tab", {sdlKey(SDLK_TAB, true, KMOD_NONE)}, "next"},
    };
    for (const auto& c : cases) {
        // A new translator for each case, so a modifier left down in one case, as Shift is in the
        // first, cannot reach the next.
        platform::input::SDLEventTranslator translator(480, 320);
        std::deque<platform::input::Event> out;
        for (const SDL_Event& ev : c.events) translator.translate(ev, out);
        std::string keys;
        bool brake = false;
        for (const platform::input::Event& e : out) {
            brake = brake || (e.kind == platform::input::EventKind::Key && e.keyCode == 40 && e.pressed);
            MenuKey key = MenuKey::Back;
            // Only presses count, and the names are joined by spaces: if Shift's brake also moved
            // the focus, the first case would read "down previous" and fail.
            if (e.pressed && MenuKeyOfEvent(e, key)) keys += (keys.empty() ? "" : " ") + std::string(names[int(key)]);
        }
        EXPECT_EQ(keys, c.keys) << c.name;
        // Cases that begin with Shift, Control or the down arrow must still give a press of code
        // 40; plain Tab is left out of this check.
        if (c.events.front().key.keysym.sym != SDLK_TAB) EXPECT_TRUE(brake) << c.name << ": the brake is still pressed";
    }
}

// A typing box as the menus open one: Tab and Shift+Tab submit its text and go on to move the
// menus' focus; a key whose press the box took keeps its release too, also once the box closed
// (the page it leads to would take it).
TEST(ViewInput, TabLeavesATypingBoxAndTheKeysItTookStayWithIt) {
    platform::text::TextFieldDelegate* const savedView = CCustomControl::sView;
    // Set before the box is made, so that its field reports to the view, which does the
    // submitting. The old delegate comes back at the end.
    CCustomControl::sView = GetViewTextFieldDelegate();
    auto key = [](int code, bool pressed, bool shift = false) {
        platform::input::Event e;
        e.kind = platform::input::EventKind::Key;
        e.keyCode = code;
        e.pressed = pressed;
        e.shift = shift;
        return e;
    };
    {
        // The inner block ends the box's life before the saved delegate is restored.
        CCustomEditBox box(120, 65, 240, 30, 480, 320, false, false);
        box.OnTextEntered("Old_1");
        for (const bool shift : {false, true}) {
            SCOPED_TRACE(shift ? "shift and tab" : "tab");
            box.SetKeyboardUp(true);
            platform::text::TextField* field = box.GetTextField();
            ASSERT_EQ(platform::text::focusedTextField(), field);
            // The field opens with the last accepted text, so without clearing it the second round
            // would insert after "Next_1".
            field->text.clear();
            field->insertText(shift ? "Back_2" : "Next_1");
            // Shift's own press (and the brake it holds) stay with the box.
            if (shift) EXPECT_TRUE(TypeIntoTextField(key(16, true, true)));
            // True means the box took the event, false that it goes on to the menus. Tab returns
            // false yet still submits the text and drops the focus, as the next two checks show.
            EXPECT_FALSE(TypeIntoTextField(key(9, true, shift))) << "Tab goes on to the menus";
            EXPECT_STREQ(box.GetText(), shift ? "Back_2" : "Next_1");
            EXPECT_EQ(platform::text::focusedTextField(), nullptr);
            // Tab's press was passed on, so its release is too; the menus see both halves of the
            // key.
            EXPECT_FALSE(TypeIntoTextField(key(9, false, shift)));
            if (shift) EXPECT_TRUE(TypeIntoTextField(key(16, false))) << "Shift's release after the box closed";
        }
        // Return submits; its release, after the box closed, is the box's too, and only once.
        box.SetKeyboardUp(true);
        EXPECT_TRUE(TypeIntoTextField(key(13, true)));
        EXPECT_EQ(platform::text::focusedTextField(), nullptr);
        EXPECT_TRUE(TypeIntoTextField(key(13, false)));
        // The first release used up the note that the box had taken Return, so a second one is no
        // longer held back.
        EXPECT_FALSE(TypeIntoTextField(key(13, false)));
        EXPECT_FALSE(TypeIntoTextField(key(13, true))) << "with no box a key goes on";
        EXPECT_FALSE(TypeIntoTextField(key(13, false)));
    }
    CCustomControl::sView = savedView;
}

TEST(ViewInput, OnlyATouchScreensTouchSaysTheMachineHasOne) {
    // The flag is global and may already be set, so it is cleared first; otherwise the mouse check
    // below could fail for an earlier touch.
    SetTouchScreenPresent(false);
    platform::input::Event e;
    e.kind = platform::input::EventKind::Touch;
    e.touchId = 1;
    e.phase = 2;
    e.fromMouse = true;
    DispatchInputEvent(e);
    EXPECT_EQ(GetLastInputKind(), InputKind::Touch);
    EXPECT_FALSE(HasTouchScreen()) << "a mouse click is a touch, not a touch screen";
    // The same event, now not from the mouse and with another touch id, sets the flag. The mouse
    // click before it changed only the input kind.
    e.fromMouse = false;
    e.touchId = 0x100;
    DispatchInputEvent(e);
    EXPECT_TRUE(HasTouchScreen());
    SetTouchScreenPresent(false);
    NoteInputKind(InputKind::Keyboard);
}

}  // namespace view_input_test
