/*
 * Answers the movie's "buttonClick" by requesting state 4, then gives the profile's language less
 * one (1 goes out as 0) to a hook, if one is set.
 */
#include "menus/LanguagePage.h"

#include "core/Game.h"
#include "menus/GS_MenuMain.h"
#include "profile/Profile.h"

#include <cstring>

void GP_Language::OnFlashEvent(const char* name, swfplayer::as_object*) {
    if (!name || std::strcmp(name, "buttonClick") != 0) return;
    if (Game* game = Game::GetInstance()) game->ChangeState(4, false, true);
    // The promotion service hears of the chosen language.
    Profile* profile = GetCurrentProfile();
    if (profile && GetMenuMainHooks().languageChosen) GetMenuMainHooks().languageChosen(profile->GetLanguage() - 1);
}
