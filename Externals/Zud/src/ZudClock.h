// The sound engine's monotonic clock (the engine facade's time source).
#pragma once

namespace zud {

// Seconds of the system's monotonic counter (CLOCK_MONOTONIC).
double ClockSeconds();

} // namespace zud
