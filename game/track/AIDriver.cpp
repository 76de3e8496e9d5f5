#include "track/AIDriver.h"

void AIDriver::Update(int32_t dtMs) { (void)dtMs; }

void AIDriver::Reset(bool behaviour) { (void)behaviour; }

void AIDriver::DrawDebugRow() {}
