#pragma once
// The arithmetic of the stage maps: five stages to a row in a snake from the bottom, the
// window of built buttons around a centre stage, the content height, the centring point, the
// look of a button and its reward box. Pure functions, the same for both games.

#include <algorithm>

namespace stagemap {

constexpr int kPerRow = 5;
constexpr int kWindowHalf = 25;
constexpr float kViewWidth = 720.f;
constexpr float kViewHeight = 520.f;
constexpr float kViewY = 150.f;  // lower edge of the view in its map layer
constexpr float kRowPitch = 150.f;

inline int rowOf(int i) { return i / kPerRow; }
inline int columnOf(int i) { return rowOf(i) % 2 == 0 ? i % kPerRow : kPerRow - 1 - i % kPerRow; }
inline int buttonX(int i) { return 80 + 140 * columnOf(i); }
inline int buttonY(int i) { return 114 + 150 * rowOf(i); }

// Content height of a map of n stages.
inline float contentHeight(int n) {
    const int rows = (n + kPerRow - 1) / kPerRow;
    return kRowPitch * rows + 114 + 57 + 57;
}

struct Window {
    int lo;
    int hi;  // inclusive; below lo when there is no stage
};
inline Window windowAround(int centre, int n) {
    return Window{std::max(centre, kWindowHalf) - kWindowHalf, std::min(centre + kWindowHalf, n - 1)};
}

// The window centre for the inner container's vertical position.
inline int centreForInnerY(float innerY) { return static_cast<int>(innerY / -kRowPitch * kPerRow - kPerRow); }

// The inner-container position asked for to bring the row of stage q to the middle of the view
// (the scroll view clamps it).
inline float centreX(int q) { return 360.f - 125.f * (q % kPerRow) - 80.f; }
inline float centreY(int q) { return 260.f - kRowPitch * (q / kPerRow) - 114.f; }

// The connecting line that leaves stage i: anchor, position and rotation.
struct LinePlace {
    float anchorX, anchorY;
    float x, y;
    float rotation;
};
inline LinePlace lineFor(int i) {
    const float x = static_cast<float>(buttonX(i));
    const float y = static_cast<float>(buttonY(i));
    if (i % kPerRow == kPerRow - 1) return LinePlace{0.5f, 0.5f, x, y + 75.f, 90.f};  // up to the next row
    if (rowOf(i) % 2 == 0) return LinePlace{0.f, 0.5f, x + 40.f, y, 0.f};
    return LinePlace{1.f, 0.5f, x - 40.f, y, 0.f};
}

enum class Look { Locked, Clear1, Clear2, Clear3, Open };

// A stage's picture from its save values; stage 0 is never drawn locked.
inline Look lookOf(int i, int openValue, int clearedValue, int stars) {
    if (i != 0 && openValue != 1) return Look::Locked;
    if (clearedValue != 0 && stars == 1) return Look::Clear1;
    if (clearedValue != 0 && stars == 2) return Look::Clear2;
    if (clearedValue != 0 && stars == 3) return Look::Clear3;
    return Look::Open;
}

inline const char* frameOf(Look look) {
    switch (look) {
        case Look::Locked: return "menu/mh/stage_lock.webp";
        case Look::Clear1: return "menu/mh/stage_clear0.webp";
        case Look::Clear2: return "menu/mh/stage_clear1.webp";
        case Look::Clear3: return "menu/mh/stage_clear2.webp";
        case Look::Open: break;
    }
    return "menu/mh/stage_unlock.webp";
}

// A reward box shows on a locked stage or one not cleared yet, when its gift tier is not 0.
inline bool showsRewardBox(Look look, int clearedValue, int tier) {
    return tier != 0 && (look == Look::Locked || clearedValue == 0);
}

inline const char* boxFrameOf(int tier) {
    return tier == 1 ? "common/mh/main_img_box_0.webp" : tier == 2 ? "common/mh/main_img_box_1.webp"
                                                                   : "common/mh/main_img_box_2.webp";
}

// The looping shine of the tier 2 and 3 boxes: first frame, frame-name pattern and count.
struct BoxShine {
    const char* first;
    const char* pattern;
    int count;
    float dy;  // offset from the box's centre
};
inline bool boxShineOf(int tier, BoxShine* out) {
    if (tier == 2) {
        *out = BoxShine{"menu/mh/main_img_box1_00.webp", "menu/mh/main_img_box1_%02d.webp", 20, 0.f};
        return true;
    }
    if (tier == 3) {
        *out = BoxShine{"menu/mh/main_img_box2_00.webp", "menu/mh/main_img_box2_%02d.webp", 27, -5.f};
        return true;
    }
    return false;
}

}  // namespace stagemap
