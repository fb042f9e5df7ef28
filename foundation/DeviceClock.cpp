/*
 * Passes the engine clock's seconds and microseconds on as signed 64-bit values, keeping no state.
 */
#include "foundation/DeviceClock.h"

#include "engine/Clock.h"

namespace foundation {

long long deviceNowSeconds() { return static_cast<long long>(engine::Clock::nowSeconds()); }

long long deviceNowMicros() { return static_cast<long long>(engine::Clock::nowMicros()); }

}  // namespace foundation
