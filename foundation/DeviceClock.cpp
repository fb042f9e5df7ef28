#include "foundation/DeviceClock.h"

#if __has_include("engine/Clock.h")
#include "engine/Clock.h"
#define FOUNDATION_HAVE_ENGINE_CLOCK 1
#else
#include <chrono>
#endif

namespace foundation {

long long deviceNowSeconds() {
#ifdef FOUNDATION_HAVE_ENGINE_CLOCK
    return static_cast<long long>(engine::Clock::nowSeconds());
#else
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
#endif
}

long long deviceNowMicros() {
#ifdef FOUNDATION_HAVE_ENGINE_CLOCK
    return static_cast<long long>(engine::Clock::nowMicros());
#else
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
#endif
}

}  // namespace foundation
