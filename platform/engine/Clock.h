// Wall-clock source of the game's calendar; tests fix or shift it.
#pragma once

#include <cstdint>
#include <ctime>

namespace engine {

class Clock {
public:
    // Seconds since the epoch (with fractions).
    static double nowSeconds();
    static int64_t nowMicros();
    static int64_t nowMillis();
    // Broken-down local time of nowSeconds().
    static std::tm localTime();

    // From now on the clock reads this instant (and stands still unless advanced).
    static void setFixed(double epochSeconds);
    // Moves a fixed clock on, or shifts the system clock by an offset.
    static void advance(double seconds);
    static void setOffset(double seconds);
    static bool isFixed();
    // Back to the plain system clock.
    static void reset();
};

}  // namespace engine
