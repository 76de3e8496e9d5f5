// Not done here yet: the registration machine's start and the "show_touch_text" native (it answers
// from the profile).
#include "app/GS_Init.h"

#include "app/Game.h"
#include "app/LaunchedRace.h"
#include "race/GS_Race.h"

GS_Init::GS_Init() = default;

void GS_Init::Enter() {
    ClearToBlack();
    BaseState::Enter();
    m_elapsed = 0;
}

void GS_Init::Update(int dtMs) {
    if (m_elapsed > 100) {
        // A race asked for at launch starts instead of the menus.
        Game* game = Game::GetInstance();
        if (GetRaceLaunch().trackIndex >= 0 && game) {
            StartLaunchedRace(*game);
        } else {
            ChangeState(4, true, true);
        }
    }
    m_elapsed += dtMs;
}

void GS_Init::Render() { ClearToBlack(); }
