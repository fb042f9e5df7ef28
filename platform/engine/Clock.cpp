/*
 * Computes the time from one of two sources: g_fixedValue while g_fixed is set, otherwise the
 * system clock plus g_offset. The other time readings go through nowSeconds(), which locks
 * g_clockMutex; that mutex is not recursive, so code holding it must not call them.
 */
#include "engine/Clock.h"

#include <chrono>
#include <cmath>
#include <mutex>

namespace engine {

namespace {
std::mutex g_clockMutex;
bool g_fixed = false;
double g_fixedValue = 0.0;
double g_offset = 0.0;

double systemSeconds() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

double Clock::nowSeconds() {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    return g_fixed ? g_fixedValue : systemSeconds() + g_offset;
}

int64_t Clock::nowMicros() { return static_cast<int64_t>(std::llround(nowSeconds() * 1e6)); }
// Rounds down where nowMicros() rounds to the nearest: 1.9996 s gives 1999 ms. floor also rounds
// down before the epoch, where a plain cast would not.
int64_t Clock::nowMillis() { return static_cast<int64_t>(std::floor(nowSeconds() * 1e3)); }

std::tm Clock::localTime() {
    std::time_t t = static_cast<std::time_t>(std::floor(nowSeconds()));
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

void Clock::setFixed(double epochSeconds) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_fixed = true;
    g_fixedValue = epochSeconds;
}

void Clock::advance(double seconds) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    // A fixed clock ignores g_offset, so each mode moves its own value.
    if (g_fixed)
        g_fixedValue += seconds;
    else
        g_offset += seconds;
}

void Clock::setOffset(double seconds) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_offset = seconds;
}

bool Clock::isFixed() {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    return g_fixed;
}

void Clock::reset() {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_fixed = false;
    g_fixedValue = 0.0;
    g_offset = 0.0;
}

}  // namespace engine
