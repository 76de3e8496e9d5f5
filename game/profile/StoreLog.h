// The store's console log: every step of the store writes one line beginning with its class
// name. Lines go to the engine log; a test may catch them instead.
#pragma once

#include <functional>
#include <string>

void StoreLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives each line without its leading and trailing line ends; an empty sink puts the engine log back.
using StoreLogSink = std::function<void(const std::string& line)>;
void SetStoreLogSink(StoreLogSink sink);
