// The logo state: black while a shared movie plays (none ships, so a movie has ended at once),
// then the garage. The main loop is running whenever this state is updated.
#include "app/GS_Video.h"

#include "app/MoviePlayer.h"

void GS_Video::Enter() {
    BaseState::Enter();
    ClearToBlack();
}

void GS_Video::Update(int dtMs) {
    (void)dtMs;
    PumpSharedMovie();
    if (!IsSharedMovieEnded()) return;
    ChangeState(3, false, true);
}

void GS_Video::Render() { ClearToBlack(); }
