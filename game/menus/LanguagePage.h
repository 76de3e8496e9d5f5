// The first-language screen (state 36): a language button sets the language through the movie's
// "setLanguage" and any button press leads on to the splash screen (state 4).
#pragma once

#include "core/GamePage.h"

class GP_Language : public GamePage {
public:
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
};
