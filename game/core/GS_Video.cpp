// The logo state: black while a shared movie plays (none ships, so a movie has ended at once),
// then the garage. The main loop is running whenever this state is updated.
#include "core/GS_Video.h"

#include "core/GameShell.h"

void GS_Video::Enter() {
    BaseState::Enter();
    ClearToBlack();
}

void GS_Video::Update(int dtMs) {
    (void)dtMs;
    GetGameShell().PumpSharedMovie();
    if (!GetGameShell().IsSharedMovieEnded()) return;
    ChangeState(3, false, true);
}

void GS_Video::Render() { ClearToBlack(); }
