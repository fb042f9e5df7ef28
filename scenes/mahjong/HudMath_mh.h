#pragma once
// The arithmetic of the Mahjong HUD: the time gauge, the arcade gauge colour, the star losses
// and the versus flags.

#include <algorithm>

namespace hud_mh {

constexpr float kGaugeWidth = 352.f;

// Time left as a fraction 0..1; a game without a time limit shows a full gauge.
inline float remainingFraction(float elapsed, float limit) {
    if (!(limit > 0.f)) return 1.f;
    return 1.f - std::min(std::max(elapsed, 0.f) / limit, 1.f);
}

// The arcade fill by r: 0 "gauge5" (r <= 0.2), 1 "gauge4" (<= 0.4), 2 "gauge3" (<= 0.7), 3 "gauge2".
inline int arcadeFillIndex(float r) {
    if (r <= 0.2f) return 0;
    if (r <= 0.4f) return 1;
    if (r <= 0.7f) return 2;
    return 3;
}

// The stars held after one tick: the third goes below half the time, the second below a
// quarter, at most one per tick; the first is never lost by time.
inline int starsAfterTick(int stars, float r) {
    if (stars == 3 && r < 0.5f) return 2;
    if (stars == 2 && r < 0.25f) return 1;
    return stars;
}

// Percent of a versus board cleared, as a real value in 0..100; 0 while the total is unknown.
inline float clearedPercent(int total, int left) {
    if (total <= 0) return 0.f;
    const float p = static_cast<float>(total - left) / static_cast<float>(total) * 100.f;
    return std::min(std::max(p, 0.f), 100.f);
}

// Each flag travels 225 px toward the other as its board is cleared.
inline float myFlagX(float percent) { return 33.f + percent * 225.f / 100.f; }
inline float oppFlagX(float percent) { return 597.f - percent * 225.f / 100.f; }

}  // namespace hud_mh
