// What the scenes and their cameras read of the current game state: its id, its row of the state
// table and its name.
#pragma once

#include <cstdint>

struct StateInfo;

namespace scenestate {

// -1 without a state stack.
int32_t CurrentId();
// The current id's row; null without a state stack or for an id outside the table.
const StateInfo* CurrentRow();
// The top state's name; "" without one.
const char* CurrentName();

} // namespace scenestate
