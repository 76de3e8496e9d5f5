// Tagged allocation hooks for the decoder libraries; the labels are ignored.
#pragma once

#include <cstddef>

void* ZudAllocTagged(std::size_t size, const char* sourceFile, const char* functionName);
void ZudFreeTagged(void* block);
