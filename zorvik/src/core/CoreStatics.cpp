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

namespace {
struct RegisterAtStart {
    RegisterAtStart() { ensureCoreCleanupRegistered(); }
} g_registerAtStart;
} // namespace

} // namespace zorvik::core::detail

namespace zorvik {
// Referenced by the device so this unit (and its registration) is always linked.
void linkCoreStatics() { core::detail::ensureCoreCleanupRegistered(); }
} // namespace zorvik
