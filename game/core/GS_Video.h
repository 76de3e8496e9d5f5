// The state of the logo movie: a black screen until the main loop runs, then the garage menu.
#pragma once

#include "core/BaseState.h"

class GS_Video : public BaseState {
public:
    GS_Video() = default;

    const char* GetName() override { return "GS_Video"; }
    void Enter() override;
    // Runs none of the base update.
    void Update(int dtMs) override;
    void Render() override;
};
