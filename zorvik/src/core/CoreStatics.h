// Process-wide engine state created and freed through the cleanup registry.
#pragma once

namespace zorvik::core::detail {

void sharedStringHeapCleanup(bool start);
void mainThreadArenaCleanup(bool start);

// Registers the main-thread arena, then the shared-string table, once.
// Modules that register later callbacks call it first so the order holds.
void ensureCoreCleanupRegistered();

} // namespace zorvik::core::detail
