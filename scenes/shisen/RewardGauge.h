#pragma once
// The arithmetic of the Shisen-sho results: reward points, the 250-point gauge with its two
// gold bonuses, the time gauge and the gift boxes' places.

#include <algorithm>

namespace ssgauge {

constexpr int kGaugeFull = 250;   // points of one full gauge
constexpr int kBonus100At = 150;  // the 100-gold mark
constexpr int kBonus100 = 100;
constexpr int kBonus200 = 200;
constexpr float kFillWidth = 426.0f;
constexpr float kTimeGaugeWidth = 382.0f;

// Width of the gauge fill at a count; never negative.
inline float fillWidth(long long points) {
    return std::max(static_cast<float>(points) / kGaugeFull, 0.0f) * kFillWidth;
}

// The remaining share of the play time, 0..1; a game without a limit (none loaded) is full.
inline float remainingFraction(float elapsed, float limit) {
    if (!(limit > 0.0f)) return 1.0f;
    return 1.0f - std::min(elapsed / limit, 1.0f);
}

// Points of a cleared stage: 10 per star above the stage's stored best, 20 in hot time.
inline int stagePoints(int stars, int bestStars, bool hot) {
    const int fresh = stars - bestStars;
    return fresh >= 1 ? fresh * (hot ? 20 : 10) : 0;
}

// Points of a versus result: kind 0 win (20 when it was decided as a draw), 1 draw, 2 lose;
// doubled in hot time; 0 for any other kind.
inline int versusPoints(int kind, bool drawFlag, bool hot) {
    int p = 0;
    if (kind == 2) p = 10;
    else if (kind == 1) p = 20;
    else if (kind == 0) p = drawFlag ? 20 : 30;
    return hot ? p * 2 : p;
}

// Bonuses already paid before a pass that starts at `start`: (100 given, 200 given).
struct BonusFlags {
    bool given100;
    bool given200;
};
inline BonusFlags bonusesBefore(int start) {
    if (start < kBonus100At) return {false, false};
    if (start < kGaugeFull) return {true, false};
    return {true, true};
}

// Gold owed for a pass to `target` with the flags at its start.
inline int bonusGold(int target, BonusFlags flags) {
    int gold = 0;
    if (!flags.given100 && target >= kBonus100At) gold += kBonus100;
    if (!flags.given200 && target >= kGaugeFull) gold += kBonus200;
    return gold;
}

// x of gift box i (0-based) on the panel when `count` boxes (1..4) are shown.
inline float giftBoxX(int count, int i) {
    static const float kX[4][4] = {{320, 0, 0, 0}, {213, 416, 0, 0}, {160, 320, 480, 0}, {128, 256, 384, 512}};
    if (count < 1 || count > 4 || i < 0 || i >= count) return 320;
    return kX[count - 1][i];
}

}  // namespace ssgauge
