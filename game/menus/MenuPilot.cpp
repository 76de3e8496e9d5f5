/*
 * Walks the menus on its own, one call of Step per frame, acting on the current game state once
 * that state has lasted the dwell time. Step passes the first stay in the main menu and both
 * showroom states to ShowroomStep, handles the race start itself and looks the remaining screens
 * up in a table. A press either runs a button's release script in the movie or hands the game a
 * mouse or touch event. The progress of the visit is kept in MenuPilot's fields, so the same
 * screen can get a different press the second time.
 */
#include "menus/MenuPilot.h"

#include "menus/GS_MenuMain.h"
#include "menus/GarageManager.h"
#include "menus/GarageLoader.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"

#include "core/Game.h"
#include "core/StateStack.h"
#include "race/CarManager.h"
#include "race/RaceCar.h"
#include "race/GS_Race.h"
#include "track/SceneCamera.h"

#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneNode.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"
#include "swfplayer/sprite_instance.h"

// True means the button's onRelease handler was called, not that the script achieved anything. The
// sprite check comes first because the cast to sprite_instance below relies on it.
bool PressMovieButton(int32_t movieId, const char* button) {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(movieId) : nullptr;
    swfplayer::character* ch = movie && button ? movie->FindCharacter(button) : nullptr;
    if (!ch || !ch->is(swfplayer::AS_SPRITE)) return false;
    // The script may remove the button or unload its movie, so both are held by counted references
    // until the call has returned.
    swfplayer::smart_ptr<swfplayer::player> keep(ch->get_player());
    swfplayer::smart_ptr<swfplayer::character> hold(ch);
    swfplayer::as_value handler;
    if (!ch->get_member("onRelease", &handler) || !handler.is_object()) return false;
    swfplayer::as_environment* env = static_cast<swfplayer::sprite_instance*>(ch)->get_environment();
    if (!env) return false;
    if (swfplayer::player* p = ch->get_player()) p->restart_script_budget();
    swfplayer::as_value result;
    swfplayer::call_method(&result, handler, env, ch, 0, env->get_top_index(), "onRelease");
    return true;
}

// A null path is a valid tap on no character, while a path that finds nothing sends no event at
// all.
bool TapRaceHud(const char* path, int kind) {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(9) : nullptr;
    Game* game = Game::GetInstance();
    if (!movie || !movie->IsLoaded() || !game) return false;
    MenuEvent event;
    event.character = path ? movie->FindCharacter(path) : nullptr;
    if (path && !event.character) return false;
    event.type = kind;
    game->OnFlashMouseEvent(&event);
    return true;
}

namespace {

// The quick race can start: the garage shows a car the player owns and the loader rests.
bool boughtCarShown() {
    GS_MenuMain* menu = GS_MenuMain::GetCurrent();
    CarManager* cars = CarManager::FindInstance();
    if (!menu || !cars || !menu->GetShownMenuCar() || GarageLoader::Get().IsRunning()) return false;
    const int32_t position = menu->GetPosition();
    // The position indexes the sorted car list, so it must lie between 0 and the count minus 1;
    // with 5 cars, position 5 is refused.
    if (!menu->GetSortedCars() || position < 0 || position >= menu->GetSortedCarCount()) return false;
    return cars->GetCarState(menu->GetSortedCars()[position]) == 3;
}

// A finger's tap on the first showroom stand whose car is in view: its hit box's middle on the
// screen. False when no car shows.
bool tapShowroomCar() {
    GarageManager* garage = GarageManager::FindInstance();
    Game* game = Game::GetInstance();
    StateStack* stack = StateStack::FindInstance();
    SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
    auto* manager = game ? dynamic_cast<zorvik::scene::CSceneManager*>(game->GetSceneManager()) : nullptr;
    if (!garage || !stack || !camera || !camera->GetCameraNode() || !manager) return false;
    // The view as the camera stands now, also when no frame was drawn since it moved.
    camera->GetCameraNode()->updateAbsolutePosition();
    // The absolute position is refreshed first because the view is derived from it; the projection
    // below would otherwise use the old view.
    camera->GetCameraNode()->recalculateViewMatrix();
    for (int n = 1; n <= GarageManager::kStandCount; ++n) {
        const GarageManager::Stand& stand = garage->GetStand(n);
        zorvik::scene::ISceneNode* body = stand.car ? stand.car->GetRootNode() : nullptr;
        // Stands count from 1. One without a car, with a hidden car or without a hit box is passed
        // over, and so is one whose middle projects off the screen.
        if (!body || !body->isVisible() || !stand.hitBox) continue;
        stand.hitBox->updateAbsolutePosition();
        const zorvik::core::vector3df middle = stand.hitBox->getTransformedBoundingBox().getCenter();
        const zorvik::core::vector2di p =
            manager->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(middle, camera->GetCameraNode());
        if (p.X < 0 || p.Y < 0 || p.X >= sScreenWidth || p.Y >= sScreenHeight) continue;
        // Both touches use the same point, so the pair is a tap and not a drag. True only says it
        // was sent; ShowroomStep counts the taps in case none selects a car.
        stack->TouchTop(0, p.X, p.Y, 0);
        stack->TouchTop(2, p.X, p.Y, 0);
        return true;
    }
    return false;
}

// A click of a button of the main menu's HUD movie, as the movie reports it.
bool clickHudButton(const char* button) {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(7) : nullptr;
    Game* game = Game::GetInstance();
    if (!movie || !movie->IsLoaded() || !game) return false;
    MenuEvent event;
    event.character = movie->FindCharacter(button);
    if (!event.character) return false;
    event.name = button;
    event.type = RenderFXEvent::CLICKED;
    game->OnFlashMouseEvent(&event);
    return true;
}

} // namespace

// The usual order is garage button, tap on a car, next car, back to the overview, back to the main
// menu. The result is null when the press of this step failed.
const char* MenuPilot::ShowroomStep(int32_t state) {
    m_frames = 0;
    if (state == 5) {
        // Set before the press, so the garage button is tried once only; if it fails, the next
        // dwell goes on with the quick race.
        m_showroomVisited = true;
        return PressMovieButton(7, "btnGarage") ? "btnGarage" : nullptr;
    }
    if (state == GarageManager::kOverviewState) {
        // Three taps that selected nothing: the visit goes on without the close-up.
        if (!m_closeUpSeen && m_showroomTaps < 3) {
            // Counted even when no car was in view, so an empty showroom cannot hold the visit
            // forever.
            ++m_showroomTaps;
            return tapShowroomCar() ? "a car on its stand" : nullptr;
        }
        return PressMovieButton(7, "btn_back") ? "btn_back" : nullptr;
    }
    if (!m_cycled) {
        // The close-up takes two steps: the first asks for the next car, and the second, a dwell
        // later, goes back. The flag is set even if the click fails.
        m_cycled = true;
        return clickHudButton("btn_next_vehicle") ? "btn_next_vehicle" : nullptr;
    }
    m_closeUpSeen = true;
    return PressMovieButton(7, "btn_back") ? "btn_back" : nullptr;
}

const char* MenuPilot::Step() {
    StateStack* stack = StateStack::FindInstance();
    const int32_t state = stack ? stack->GetCurrentId() : -1;
    if (state != m_state) {
        m_state = state;
        m_frames = 0;
    }
    // The first frame of a new state counts as 1, so with a dwell of 45 the press falls on the
    // 45th frame.
    if (++m_frames < kDwellFrames) return nullptr;
    struct Press {
        int32_t state, movie;
        const char* button;
    };
    // Each row is state, movie, button. The row for state 5 is reached only after ShowroomStep has
    // marked the showroom as visited.
    static constexpr Press kPresses[] = {{36, 28, "btn_lang_en"}, {4, 1, "btn_splash"}, {5, 7, "btnQuickRace"},
                                         {3, 7, "btnQuickRace"}, {35, 7, "btn_race"}};
    // The showroom first, once.
    if ((state == 5 && !m_showroomVisited) || state == GarageManager::kOverviewState ||
        state == GarageManager::kCloseUpState)
        return ShowroomStep(state);
    // The race's start: the preview skipped, the tutorial's pages tapped through.
    if (state == 38 || state == 40) {
        // Reset before the checks, so a race that is still loading is looked at once per dwell.
        m_frames = 0;
        GS_Race* race = GS_Race::FindInstance();
        if (!race || !race->IsLoaded()) return nullptr;
        if (race->m_bSkipShown)
            return TapRaceHud("hud.mc_touchToSkip.btn_skip", RenderFXEvent::CLICKED) ? "btn_skip" : nullptr;
        // With no skip button up, only state 40 gets a tap, a release on no character; state 38
        // just waits.
        return state == 40 && TapRaceHud(nullptr, RenderFXEvent::RELEASE) ? "the tutorial" : nullptr;
    }
    for (const Press& p : kPresses) {
        if (p.state != state) continue;
        if (state == 35 && !boughtCarShown()) return nullptr;
        // One press a screen; the next comes once the screen has changed or the dwell has passed again.
        m_frames = 0;
        return PressMovieButton(p.movie, p.button) ? p.button : nullptr;
    }
    return nullptr;
}
