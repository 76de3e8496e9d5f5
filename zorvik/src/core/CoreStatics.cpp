/*
 * Registers the engine's own cleanup callbacks once; they start in this order and stop in reverse,
 * so the arena outlasts the string heap.
 */
#include "CoreStatics.h"
#include "zorvikCleanup.h"

namespace zorvik::core::detail {

void ensureCoreCleanupRegistered() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    registerCleanupCallback(&mainThreadArenaCleanup);
    registerCleanupCallback(&sharedStringHeapCleanup);
}

} // namespace zorvik::core::detail
