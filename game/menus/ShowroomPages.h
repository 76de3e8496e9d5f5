// The two pages of the showroom: the overview with the free look (page 2) and the close-up of one
// stand (page 3). Both reach the garage manager, which holds the showroom.
#pragma once

#include "core/GamePage.h"

class GP_Showroom : public GamePage {
public:
    void OnSceneLoaded() override;
    void Activate() override;
    void Update(int dtMs) override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
    void OnTouch(int phase, int x, int y, int slot) override;
    void OnKey(int action, int key) override;
    // Leaving for any state but the close-up releases the showroom.
    void Deactivate() override;
};

class GP_ShowroomCar : public GamePage {
public:
    void Update(int dtMs) override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
    void OnFlashCall(const MenuEvent* event) override;
    // Leaving for any state but the overview releases the showroom.
    void Deactivate() override;
};
