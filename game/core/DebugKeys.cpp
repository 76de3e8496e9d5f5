/*
 * Holds one switch for the whole process, off until it is set.
 */
#include "core/DebugKeys.h"

namespace {
bool s_debugKeys = false;
} // namespace

bool DebugKeysEnabled() { return s_debugKeys; }

void SetDebugKeysEnabled(bool on) { s_debugKeys = on; }
