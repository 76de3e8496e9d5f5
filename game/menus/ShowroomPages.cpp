/*
 * Passes the showroom's page events on to the shared garage manager and the active scene camera.
 * Flash events are told apart by name, and their values are read from the flash database, not from
 * the arguments. In the overview, look events, stick events and keys steer the camera; in the
 * close-up, clicks step between vehicles or leave. Both pages use one manager, so a page that
 * deactivates releases it unless the current state is the other page's.
 */
#include "menus/ShowroomPages.h"

#include "menus/FlashDataBase.h"
#include "menus/GarageManager.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"

#include "core/Game.h"
#include "core/InputKind.h"
#include "core/StateStack.h"
#include "track/SceneCamera.h"

#include "swfplayer/character.h"

#include <cstring>

namespace {

constexpr int32_t kBackButton = 51;
constexpr int32_t kMenuHudMovie = 7;

// Dereferences the result at once, so it needs ManageInstance() to return an instance.
// releaseUnlessIn uses FindInstance instead, where null is an accepted answer.
GarageManager& manager() { return *GarageManager::ManageInstance(); }

namespace showroom_pages {
SceneCamera* activeCamera() {
    Game* game = Game::GetInstance();
    return game ? game->GetActiveCamera() : nullptr;
}
} // namespace showroom_pages

bool backPressed(const char* name) {
    // The event name is the same for other buttons, so the index in the database has to match as
    // well. A null name or a missing database counts as no press.
    if (!name || std::strcmp(name, "buttonClick") != 0) return false;
    FlashDataBase* flash = FlashDataBase::FindInstance();
    return flash && flash->GetButtonIndex(FV_BUTTON_CLICK) == kBackButton;
}

namespace showroom_pages {
double flashNumber(const char* name) {
    FlashDataBase* flash = FlashDataBase::FindInstance();
    // Without a database the value is 0, which the camera calls below take as no look or stick
    // movement.
    return flash ? flash->GetNumber(FlashDataBase::FindVariable(name)) : 0.0;
}
} // namespace showroom_pages

// The showroom is left other than by its back button (a state change the game forced, or the
// state popped): its cars and hit boxes go while the scene still holds them.
void releaseUnlessIn(int32_t stayingState) {
    // Relies on the stack already naming the state being entered when a page deactivates. With no
    // stack at all the release goes ahead.
    StateStack* stack = StateStack::FindInstance();
    if (stack && stack->GetCurrentId() == stayingState) return;
    if (GarageManager* m = GarageManager::FindInstance()) {
        m->Clear();
        GarageManager::ManageInstance(true);
    }
}

// The look pad and the walking stick of the hall are touch controls: shown only while touch is
// the input (the keys and a controller walk and look on their own).
void showTouchPads() {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* hud = movies ? movies->GetMovie(kMenuHudMovie) : nullptr;
    if (!hud) return;
    const bool touch = GetLastInputKind() == InputKind::Touch;
    for (const char* path : {"showroom_panel.look_pad", "showroom_panel.look_stick"})
        if (swfplayer::character* pad = hud->FindCharacter(path)) pad->set_visible(touch);
}

} // namespace

void GP_Showroom::OnSceneLoaded() { manager().SetUpScene(); }

void GP_Showroom::Activate() {
    manager().ActivateOverview();
    showTouchPads();
}

void GP_Showroom::Update(int dtMs) {
    (void)dtMs;
    // Repeated on each update because the last input kind can change while the page is open, for
    // instance when the player moves from touch to a controller.
    showTouchPads();
    GarageManager& m = manager();
    m.UpdateCars();
    m.StoreEyePose();
}

void GP_Showroom::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    (void)arguments;
    if (!name) return;
    if (std::strcmp(name, "FPV_move") == 0) {
        // The deltas are cut to whole numbers toward zero: 3.7 gives 3 and -0.8 gives 0. The stick
        // values further down keep their fractions.
        if (SceneCamera* camera = showroom_pages::activeCamera())
            camera->SetLookDelta(static_cast<float>(static_cast<int>(showroom_pages::flashNumber("xDelta"))),
                                 static_cast<float>(static_cast<int>(showroom_pages::flashNumber("yDelta"))));
        return;
    }
    if (std::strcmp(name, "joystic") == 0) {
        if (SceneCamera* camera = showroom_pages::activeCamera())
            camera->SetMoveInput(static_cast<float>(showroom_pages::flashNumber("joysticX")),
                                 static_cast<float>(showroom_pages::flashNumber("joysticY")));
        return;
    }
    if (backPressed(name)) {
        // The same order as in releaseUnlessIn: Clear first, before the state change is requested,
        // and ManageInstance(true) last.
        manager().Clear();
        if (Game* game = Game::GetInstance()) game->ChangeState(GarageManager::kMainMenuState, false, true);
        GarageManager::ManageInstance(true);
    }
}

void GP_Showroom::OnTouch(int phase, int x, int y, int slot) { manager().OnTouch(phase, x, y, slot); }

void GP_Showroom::OnKey(int action, int key) {
    (void)key;
    Game* game = Game::GetInstance();
    SceneCamera* camera = showroom_pages::activeCamera();
    // Action 2 stops the movement whichever key it reports, so the key argument is not needed.
    if (action == 2) {
        if (camera) camera->SetMoveInput(0.f, 0.f);
        return;
    }
    if (action != 0) return;
    float x = 0.f, y = 0.f;
    // The stick is worked out from the whole word of pressed keys, not from the key of this event,
    // so keys held together can combine. Without a game the word is 0.
    GarageManager::KeyJoystick(game ? game->GetWord(KeyState::Pressed) : 0u, x, y);
    GarageManager::SendKeyJoystick(camera, x, y);
}

void GP_Showroom::Deactivate() { releaseUnlessIn(GarageManager::kCloseUpState); }

// The mirror of the overview's rule: going back to the overview keeps the manager and its cars.
void GP_ShowroomCar::Deactivate() { releaseUnlessIn(GarageManager::kOverviewState); }

void GP_ShowroomCar::Update(int dtMs) {
    (void)dtMs;
    // Unlike the overview's update, this one makes no StoreEyePose call and leaves the touch pads
    // as they were.
    manager().UpdateCars();
}

void GP_ShowroomCar::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    (void)arguments;
    // No Clear and no release here; Deactivate decides on that by the state that is entered.
    if (backPressed(name)) manager().LeaveCloseUp();
}

void GP_ShowroomCar::OnFlashCall(const MenuEvent* event) {
    // The name is tested for null before strcmp, which needs a real string. Clicks with other
    // names have no effect.
    if (!event || event->type != RenderFXEvent::CLICKED || !event->name) return;
    if (std::strcmp(event->name, "btn_previous_vehicle") == 0)
        manager().OnCycleButton(false);
    else if (std::strcmp(event->name, "btn_next_vehicle") == 0)
        manager().OnCycleButton(true);
}
