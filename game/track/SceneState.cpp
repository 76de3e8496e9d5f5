/*
 * Looks the state stack up anew on each call and caches nothing, so callers get the current state
 * or the fallback for a missing stack.
 */
#include "track/SceneState.h"

#include "core/BaseState.h"
#include "core/StateStack.h"

namespace scenestate {

int32_t CurrentId() {
    const StateStack* stack = StateStack::FindInstance();
    return stack ? stack->GetCurrentId() : -1;
}

const StateInfo* CurrentRow() { return GetStateInfo(CurrentId()); }

const char* CurrentName() {
    const StateStack* stack = StateStack::FindInstance();
    BaseState* top = stack ? stack->GetTop() : nullptr;
    return top ? top->GetName() : "";
}

} // namespace scenestate
