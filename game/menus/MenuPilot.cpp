#include "menus/MenuPilot.h"

#include "menus/GS_MenuMain.h"
#include "menus/GarageLoader.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"

#include "app/Game.h"
#include "app/StateStack.h"
#include "race/CarManager.h"
#include "race/GS_Race.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"
#include "swfplayer/sprite_instance.h"

bool PressMovieButton(int32_t movieId, const char* button) {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(movieId) : nullptr;
    swfplayer::character* ch = movie && button ? movie->FindCharacter(button) : nullptr;
    if (!ch || !ch->is(swfplayer::AS_SPRITE)) return false;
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
    if (!menu->GetSortedCars() || position < 0 || position >= menu->GetSortedCarCount()) return false;
    return cars->GetCarState(menu->GetSortedCars()[position]) == 3;
}

} // namespace

const char* MenuPilot::Step() {
    StateStack* stack = StateStack::FindInstance();
    const int32_t state = stack ? stack->GetCurrentId() : -1;
    if (state != m_state) {
        m_state = state;
        m_frames = 0;
    }
    if (++m_frames < kDwellFrames) return nullptr;
    struct Press {
        int32_t state, movie;
        const char* button;
    };
    static constexpr Press kPresses[] = {
        {36, 28, "btn_lang_en"}, {4, 1, "btn_splash"}, {5, 7, "btnQuickRace"}, {35, 7, "btn_race"}};
    // The race's start: the preview skipped, the tutorial's pages tapped through.
    if (state == 38 || state == 40) {
        m_frames = 0;
        GS_Race* race = GS_Race::FindInstance();
        if (!race || !race->IsLoaded()) return nullptr;
        if (race->m_bSkipShown)
            return TapRaceHud("hud.mc_touchToSkip.btn_skip", RenderFXEvent::CLICKED) ? "btn_skip" : nullptr;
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
