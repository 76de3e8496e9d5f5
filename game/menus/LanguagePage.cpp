#include "menus/LanguagePage.h"

#include "app/Game.h"

#include <cstring>

void GP_Language::OnFlashEvent(const char* name, swfplayer::as_object*) {
    if (!name || std::strcmp(name, "buttonClick") != 0) return;
    // The promotion service that hears of the chosen language does not exist on this platform.
    if (Game* game = Game::GetInstance()) game->ChangeState(4, false, true);
}
