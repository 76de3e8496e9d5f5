/*
 * Gives the Flash movies a native check for a chosen language, then shows black until the summed
 * deltas pass 100 ms and moves on.
 */
#include "core/GS_Init.h"

#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/LaunchedRace.h"
#include "profile/Profile.h"
#include "race/GS_Race.h"
#include "services/push/KVAppleMain.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_native.h"

namespace {

// Whether the player has chosen a language already.
void NativeShowTouchText(const swfplayer::fn_call& fn) {
    Profile* profile = GetCurrentProfile();
    // Language 0 counts as chosen; without a profile the answer is false.
    fn.result->set_bool(profile && profile->GetLanguage() >= 0);
}

} // namespace

GS_Init::GS_Init() { swfplayer::register_native_function("show_touch_text", NativeShowTouchText); }

void GS_Init::Enter() {
    ClearToBlack();
    BaseState::Enter();
    m_elapsed = 0;
}

void GS_Init::Update(int dtMs) {
    // Tested before this frame's delta is added: with 60 ms frames the updates see 0, 60 and 120,
    // so the third one acts.
    if (m_elapsed > 100) {
        // A race asked for at launch starts instead of the menus.
        Game* game = Game::GetInstance();
        if (game && game->m_pAppleMain && IsPushRegistrationEnabled()) game->m_pAppleMain->SetInitState();
        // Without a Game, state 4 is asked for even when a track is set.
        if (GetRaceLaunch().trackIndex >= 0 && game) {
            StartLaunchedRace(*game);
        } else {
            ChangeState(4, true, true);
        }
    }
    m_elapsed += dtMs;
}

void GS_Init::Render() { ClearToBlack(); }
