// No movie player exists on this platform: the logo movie counts as ended before the game runs,
// so the main loop is running whenever this state is updated.
#include "app/GS_Video.h"

void GS_Video::Enter() {
    BaseState::Enter();
    ClearToBlack();
}

void GS_Video::Update(int dtMs) {
    (void)dtMs;
    ChangeState(3, false, true);
}

void GS_Video::Render() { ClearToBlack(); }
