#include "app/ViewInput.h"

#include "app/Alerts.h"
#include "app/AppDelegate.h"
#include "app/MoviePlayer.h"
#include "app/PortalLink.h"
#include "core/Game.h"
#include "core/DebugKeys.h"
#include "core/InputKind.h"
#include "app/GameApp.h"
#include "app/MainLoop.h"
#include "app/TextEntry.h"
#include "core/TextEntryRequest.h"
#include "core/MotionInput.h"
#include "core/StateStack.h"
#include "menus/StoreAlerts.h"
#include "menus/T_SWFManager.h"
#include "race/GS_Race.h"

#include "platform/input/InputSource.h"
#include "platform/text/TextField.h"

#include "IDevice.h"
#include "IEventReceiver.h"
#include "os.h"
#include "video/IVideoDriver.h"

#include <set>

namespace {

constexpr int32_t kEnginePauseKey = 56;
constexpr int32_t kEngineResumeKey = 57;

// The race's track preview and tutorial take no menu keys (the keys drive there), yet the preview's
// skip button looks like the menus' buttons: Return skips it and turns the tutorial's pages, as
// Space does, unless the pause menu is open over them. The release goes as its press went, so no
// Space stays held into the race (where it is the nitro).
bool s_returnAsSpace = false;
bool ReturnActsAsSpace() {
    StateStack* stack = StateStack::FindInstance();
    const int32_t id = stack ? stack->GetCurrentId() : -1;
    if (id != GS_Race::kStateLoad && id != GS_Race::kStateTutorial) return false;
    GS_Race* race = GS_Race::FindInstance();
    return race && race->m_menuMode == GS_Race::kMenuNone;
}

int32_t s_gameOrientation = 0;
int32_t s_deviceOrientation = 0;
bool s_motionRunning = false;
bool s_motionRestart = false;

platform::text::TextField* s_curTextField = nullptr;
// A touch that went down while a field held the keyboard: its moves and its release stay with the
// typing box too (0: none).
std::uintptr_t s_typingTouch = 0;
// The keys whose presses a field took, until their releases.
std::set<int> s_typedKeys;

class ViewTextDelegate final : public platform::text::TextFieldDelegate {
public:
    bool shouldChangeCharacters(platform::text::TextField& field, std::size_t, std::size_t,
                                const std::string& replacement) override {
        if (replacement.empty()) return true;
        GameApp* app = GetGameApp();
        const TextEntryRequest* request = app ? app->GetTextInput() : nullptr;
        const std::size_t limit = request ? static_cast<std::size_t>(request->GetMaxLength()) : 255;
        return field.text.size() + replacement.size() <= limit;
    }
    void didBeginEditing(platform::text::TextField& field) override {
        if (s_curTextField && s_curTextField != &field) {
            s_curTextField->hidden = true;
            s_curTextField->resignFirstResponder();
        }
        s_curTextField = &field;
        field.hidden = false;
    }
    void fieldWillGo(platform::text::TextField& field) override { ForgetTextField(&field); }
    bool shouldReturn(platform::text::TextField& field) override {
        if (auto* box = static_cast<CCustomControl*>(field.tag)) {
            box->Submit();
            s_curTextField = nullptr;
        }
        return true;
    }
};

// A pasted text: its first line.
std::string firstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

void insertTyped(platform::text::TextField& field, const std::string& typed) {
    if (typed.empty()) return;
    if (field.delegate && !field.delegate->shouldChangeCharacters(field, field.cursor(), 0, typed)) return;
    field.insertText(typed);
}

} // namespace

bool MenuKeyOfEvent(const platform::input::Event& e, MenuKey& key) {
    using platform::input::PadButton;
    if (e.kind != platform::input::EventKind::Key) return false;
    switch (e.padButton) {
    case PadButton::DpadUp: key = MenuKey::Up; return true;
    case PadButton::DpadDown: key = MenuKey::Down; return true;
    case PadButton::DpadLeft: key = MenuKey::Left; return true;
    case PadButton::DpadRight: key = MenuKey::Right; return true;
    case PadButton::A: key = MenuKey::Press; return true;
    case PadButton::B: key = MenuKey::Back; return true;
    case PadButton::None: break;
    default: return false;
    }
    // The triggers and the stick make no menu keys, nor the brake Shift and Control press (Shift
    // would move the focus down before its Tab went back).
    if (e.fromController || e.fromModifier) return false;
    switch (e.keyCode) {
    case 38: key = MenuKey::Up; return true;
    case 40: key = MenuKey::Down; return true;
    case 37: key = MenuKey::Left; return true;
    case 39: key = MenuKey::Right; return true;
    case 9: key = e.shift ? MenuKey::Previous : MenuKey::Next; return true;
    case 13:
    case 32: key = MenuKey::Press; return true;
    case 27:
    case 8: key = MenuKey::Back; return true;
    default: return false;
    }
}

platform::text::TextFieldDelegate* GetViewTextFieldDelegate() {
    static ViewTextDelegate delegate;
    return &delegate;
}

platform::text::TextField* GetCurTextField() { return s_curTextField; }

void ForgetTextField(platform::text::TextField* field) {
    if (field && s_curTextField == field) s_curTextField = nullptr;
}

// Whether the view's point lies on the typing box of the field (its frame in points).
bool onTypingBox(const platform::text::TextField& field, float x, float y) {
    const auto* box = static_cast<const CCustomControl*>(field.tag);
    if (!box) return false;
    int32_t left = 0, top = 0, width = 0, height = 0;
    box->GetFrame(left, top, width, height);
    return x >= static_cast<float>(left) && x < static_cast<float>(left + width) && y >= static_cast<float>(top) &&
           y < static_cast<float>(top + height);
}

bool TypeIntoTextField(const platform::input::Event& e) {
    using platform::input::EventKind;
    using platform::input::PadButton;
    if (e.kind == EventKind::Touch && s_typingTouch != 0 && e.touchId == s_typingTouch) {
        if (e.phase >= 2) s_typingTouch = 0;
        return true;
    }
    platform::text::TextField* field = platform::text::focusedTextField();
    if (!field) {
        // A release of a key the box took goes nowhere.
        return e.kind == EventKind::Key && !e.pressed && s_typedKeys.erase(e.keyCode) > 0;
    }
    if (e.kind == EventKind::Touch) {
        // The typing box is modal, as a keyboard over the page is: a press away from it ends the
        // typing as Return does (the page under it is not pressed), a press on it changes nothing.
        if (e.phase != 0) return true;
        s_typingTouch = e.touchId;
        const MainLoop* view = MainLoop::Instance();
        const float x = view ? view->PointOfPixel(e.x) : e.x, y = view ? view->PointOfPixel(e.y) : e.y;
        if (!onTypingBox(*field, x, y)) {
            field->composition.clear();
            if (field->delegate) field->delegate->shouldReturn(*field);
        }
        return true;
    }
    if (e.kind == EventKind::Text) {
        if (e.composing) {
            field->composition = e.text;
            field->compositionCursor = e.compositionCursor;
            return true;
        }
        field->composition.clear();
        insertTyped(*field, e.text);
        return true;
    }
    if (e.kind != EventKind::Key || e.keyCode == 0) return false;
    if (!e.pressed) return s_typedKeys.erase(e.keyCode) > 0;
    // The key's release stays with the typing too, also after the box closed (Return's release
    // would otherwise reach the page the login leads to).
    if (e.keyCode != 9) s_typedKeys.insert(e.keyCode);
    const bool returnKey = e.padButton == PadButton::A || (!e.fromController && e.keyCode == 13);
    const bool cancelKey = e.padButton == PadButton::B || (!e.fromController && e.keyCode == 27);
    if (returnKey || cancelKey) {
        field->composition.clear();
        if (cancelKey)
            if (auto* box = static_cast<CCustomControl*>(field->tag)) field->text = box->GetText();
        if (field->delegate) field->delegate->shouldReturn(*field);
        return true;
    }
    if (e.fromController) return true;
    // Tab and Shift+Tab leave the field as on any form: its text is submitted as Return does, and
    // the key goes on to move the menus' focus.
    if (e.keyCode == 9) {
        field->composition.clear();
        if (field->delegate) field->delegate->shouldReturn(*field);
        return false;
    }
    switch (e.keyCode) {
    case 8: {
        std::size_t location = 0, length = 0;
        field->previousCharacter(location, length);
        if (length && (!field->delegate || field->delegate->shouldChangeCharacters(*field, location, length, "")))
            field->deleteBackward();
        break;
    }
    case 37: field->moveCursor(-1); break;
    case 39: field->moveCursor(1); break;
    case 36: field->moveCursorToStart(); break;
    case 35: field->moveCursorToEnd(); break;
    case 86:
        if (e.control) insertTyped(*field, firstLine(platform::text::clipboardText()));
        break;
    default: break;
    }
    return true;
}

int32_t GetCurrentGameOrientation() { return s_gameOrientation; }
void SetCurrentGameOrientation(int32_t orientation) { s_gameOrientation = orientation; }
int32_t GetDeviceOrientation() { return s_deviceOrientation; }
void SetDeviceOrientation(int32_t orientation) { s_deviceOrientation = orientation; }

void DispatchInputEvent(const platform::input::Event& e) {
    using platform::input::EventKind;
    GameApp* app = GetGameApp();
    // An alert in the window answers first; it is modal.
    if (app::HandleAlertEvent(e)) return;
    // A scripted run's keys answer an open alert before they reach a field.
    if (e.kind == EventKind::Key && e.pressed && !e.fromController && app::AnswerAlertByKey(e.keyCode)) return;
    // A Tab that leaves a field moves the menus' focus, though the typing box closes only after it.
    const bool tabLeavesField = e.kind == EventKind::Key && e.pressed && e.keyCode == 9 && !e.fromController &&
                                platform::text::focusedTextField() != nullptr;
    if (TypeIntoTextField(e)) return;
    switch (e.kind) {
    case EventKind::Touch: {
        if (!e.fromMouse) SetTouchScreenPresent(true);
        NoteTouchFromMouse(e.fromMouse);
        NoteInputKind(InputKind::Touch);
        if (IsSocialPortalOpen()) {
            SocialPortalTouch(e.phase >= 2 ? 2 : e.phase, e.x, e.y);
            return;
        }
        // The touch's place in the view is in points; the game takes pixels.
        const MainLoop* view = MainLoop::Instance();
        const float x = view ? view->PointOfPixel(e.x) : e.x, y = view ? view->PointOfPixel(e.y) : e.y;
        const float scale = view ? view->m_scaleFactor : 1.0f;
        const int32_t phase = e.phase >= 2 ? 2 : e.phase;
        // A mouse press is where the mouse is: the keys' focus goes on from the clicked button.
        if (e.fromMouse && phase == 0)
            if (T_SWFManager* movies = T_SWFManager::FindInstance())
                movies->SetHover(static_cast<int32_t>(x * scale), static_cast<int32_t>(y * scale));
        if (!app) return;
        app->PushTouch(phase, x * scale, y * scale, 0.0, 1, 0.f, 0.f, reinterpret_cast<const void*>(e.touchId));
        break;
    }
    case EventKind::Key: {
        NoteInputKind(e.fromController ? InputKind::Controller : InputKind::Keyboard);
        // An open alert takes the keys that answer it, as the window's box does.
        if (e.pressed && !e.fromController && app::AnswerAlertByKey(e.keyCode)) return;
        if (IsSocialPortalOpen() && e.keyCode != 0) {
            SocialPortalKey(e.keyCode, e.pressed, e.shift);
        } else if (MenuKey key; e.pressed && (tabLeavesField || !(app && app->IsTextInputActive())) &&
                                      MenuKeyOfEvent(e, key)) {
            // The menus' focus; the key goes on to the game's key state too.
            if (T_SWFManager* movies = T_SWFManager::FindInstance()) movies->QueueMenuKey(key);
        }
        zorvik::IDevice* device = GetEngineDevice();
        if (!device) return;
        int32_t code = e.keyCode;
        // The engine's key codes 56 and 57 are the application's pause and resume requests, which
        // the keyboard's 8 and 9 also give: a developers' key unless the run has --debug-keys.
        if ((code == kEnginePauseKey || code == kEngineResumeKey) && !DebugKeysEnabled()) return;
        zorvik::SEvent ev;
        ev.EventType = zorvik::EET_KEY_INPUT_EVENT;
        if (code == 13 && !e.fromController) {
            if (e.pressed && !s_returnAsSpace) s_returnAsSpace = ReturnActsAsSpace();
            if (s_returnAsSpace) code = 32;
            if (!e.pressed) s_returnAsSpace = false;
        }
        ev.KeyInput = {0, static_cast<zorvik::u32>(code), e.pressed, e.shift, e.control};
        device->postEvent(ev);
        break;
    }
    case EventKind::Accelerometer:
        if (e.fromController) NoteInputKind(InputKind::Controller);
        if (app && !IsMotionManagerRunning()) app->OnAccelerometer(e.ax, e.ay, e.az);
        break;
    case EventKind::Orientation:
        DidRotate(e.orientation);
        break;
    case EventKind::Hover: {
        // The mouse over the menus: no touch, so the kind of input stays.
        if (IsSocialPortalOpen()) return;
        const MainLoop* view = MainLoop::Instance();
        const float x = view ? view->PointOfPixel(e.x) : e.x, y = view ? view->PointOfPixel(e.y) : e.y;
        const float scale = view ? view->m_scaleFactor : 1.0f;
        if (T_SWFManager* movies = T_SWFManager::FindInstance())
            movies->SetHover(static_cast<int32_t>(x * scale), static_cast<int32_t>(y * scale));
        break;
    }
    default:
        // Focus, quit and text events belong to the life cycle and the text field.
        break;
    }
}

void SetGameOrientation(int32_t orientation) {
    // The promotion page keeps the orientation it opened in.
    if (IsPromotionOpen()) return;
    if (orientation != 3 && orientation != 4) return;
    SetStatusBarOrientation(orientation);
    s_gameOrientation = orientation;
    if (GameApp* app = GetGameApp()) app->SetOrientation(orientation, false);
}

void ReapplyGameOrientation() { SetGameOrientation(s_gameOrientation); }

void DidRotate(int32_t deviceOrientation) {
    // A shown movie's player turns on its own; its overlay follows.
    if (MoviePlayer::getSharedInstance() && LandscapeShouldAutorotate(deviceOrientation))
        LandscapeWillRotate(deviceOrientation);
    // The portal keeps its layout while it is open.
    if (IsSocialPortalOpen()) return;
    s_deviceOrientation = deviceOrientation;
    RotatePendingStoreAlert(deviceOrientation);
    RotateStoreWaitAlert(deviceOrientation);
    if (s_gameOrientation == 0) {
        // The first notification only sets the orientation: 3 on phones, the device's own on a
        // tablet.
        s_gameOrientation = IsTabletModel(GetDeviceModelId()) ? deviceOrientation : 3;
        return;
    }
    SetGameOrientation(deviceOrientation);
}

int32_t DeviceOrientationToInterfaceOrientation(int32_t o, int32_t fallback) {
    switch (o) {
    case 1: zorvik::os::debugPrint("DeviceOrientationToInterfaceOrientation : UIDeviceOrientationPortrait "); return 1;
    case 2:
        zorvik::os::debugPrint("DeviceOrientationToInterfaceOrientation : UIDeviceOrientationPortraitUpsideDown ");
        return 2;
    case 3:
        zorvik::os::debugPrint("DeviceOrientationToInterfaceOrientation : UIDeviceOrientationLandscapeLeft ");
        return 3;
    case 4:
        zorvik::os::debugPrint("DeviceOrientationToInterfaceOrientation : UIDeviceOrientationLandscapeRight ");
        return 4;
    default: zorvik::os::debugPrint("DeviceOrientationToInterfaceOrientation : default "); return fallback;
    }
}

void StartMotionUpdates() {
    Game* game = Game::GetInstance();
    if (!game || !game->m_bOS4 || !game->m_bGyroscopeAvailable) return;
    game->m_bMotionRunning = true;
    s_motionRunning = true;
    s_motionRestart = true;
}

void SetMotionUpdatesEnabled(bool on) {
    if (on) {
        StartMotionUpdates();
        return;
    }
    Game* game = Game::GetInstance();
    if (!game || !game->m_bOS4 || !game->m_bGyroscopeAvailable) return;
    s_motionRunning = false;
    game->m_bMotionRunning = false;
}

void StepDeviceMotion() {
    Game* game = Game::GetInstance();
    if (!game || !game->m_bMotionRunning || !game->m_bOS4) return;
    if (s_motionRestart) {
        s_motionRestart = false;
        return;
    }
    // No attitude sensor on this platform: the device lies level.
    const double roll = 0.0, yaw = 0.0, pitch = 0.0;
    game->GetGyroscope()->Update(0.f, 0.f, 0.f, static_cast<float>(roll - 3.14159265358979323846 / 2), static_cast<float>(yaw),
                                 static_cast<float>(pitch));
}

bool IsMotionManagerRunning() { return s_motionRunning; }
