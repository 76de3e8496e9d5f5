// The first state of the game: a black screen for about a tenth of a second, then the main menu
// (or the race asked for at launch).
#pragma once

#include "core/BaseState.h"

class GS_Init : public BaseState {
public:
    GS_Init();

    const char* GetName() override { return "GS_Init"; }
    void Enter() override;
    // Asks for the main menu once the summed deltas pass 100 ms, and again every update until the
    // stack applies it. Runs none of the base update.
    void Update(int dtMs) override;
    void Render() override;

    int32_t GetElapsed() const { return m_elapsed; }

private:
    // ms since Enter, summed from the deltas given to Update.
    int32_t m_elapsed = 0;
};
