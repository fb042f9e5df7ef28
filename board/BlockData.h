#pragma once
// One Shisen-sho tile: its cell and kind, its button image with the glow, flip and back-face
// children, its looks, the tap handler feeding the engine, and the removal (with the connecting
// line of dots), reappearance and flip animations the engine drives every frame.

#include <vector>

#include "board/BoardTypes.h"
#include "engine/Ref.h"
#include "engine/Types.h"
#include "foundation/TouchSprite.h"

namespace engine {
class Node;
class Sprite;
class Touch;
namespace skel {
class SkeletonNode;
}
}  // namespace engine
class StageSolver;

// One point of the connecting line.
struct LineInfo {
    float x, y;    // column and row in grid units
    float px, py;  // position on the board node
    int direction; // 0 up, 1 down, 2 left, 3 right, towards the next point
    int dotCount;
    float step;
    bool done;
    int count;

    LineInfo() : x(0), y(0), px(0), py(0), direction(0), dotCount(0), step(0), done(false), count(0) {}
    LineInfo(float x_, float y_, float px_, float py_)
        : x(x_), y(y_), px(px_), py(py_), direction(0), dotCount(0), step(0), done(false), count(0) {}
    ~LineInfo() {}
};

class BlockData : public engine::Ref, public BoardTile {
public:
    enum Look { kNormal = 0, kSelected = 1, kNoTouch = 2, kHinted = 3, kFaceDown = 4, kFlip1 = 5, kFlip2 = 6,
                kHidden = 7 };
    enum Anim { kNone = 0, kRemoval = 1, kRemovalEnd = 2, kReappear = 11, kFlipBack = 21, kFlipFace = 22 };

    // The cell (col, row, floor) and the kind 0-35 come from BoardTile.
    StageSolver* solver;
    int look;
    TouchSprite* image;
    engine::skel::SkeletonNode* selLight;
    engine::skel::SkeletonNode* flipEffect;
    engine::Sprite* backFace;
    int animType;
    float animTime;
    float duration1, duration2;
    float delay1, delay2;
    bool matchEffect;
    std::vector<engine::Node*> dotSprites;
    std::vector<LineInfo*> lineInfos;
    bool lineOn;
    float lineTime;
    float lineDuration;
    int pointCount;
    int dotTotal;
    float dotTimer;
    float dotInterval;

    explicit BlockData(StageSolver* solver);
    BlockData(StageSolver* solver, int kind, int floor, int row, int column);
    ~BlockData() override;

    void init(StageSolver* solver, int kind, int floor, int row, int column);
    void destroy();
    void setState(int look);
    void showSel();
    void reloadBlockSprite();
    bool OnClick_block(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

    void initRemove(int type, float d1, float d2, float dl1, float dl2, bool effect);
    void initShuffle(int type, float d1, float d2, float dl1, float dl2);
    void initUndo(int type, float d1, float d2, float dl1, float dl2, float x, float y);
    bool removing(float dt);
    bool undoing(float dt);
    bool shuffling(float dt);

    float setRemoveLine(engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3, engine::Vec2 p4, int n);
    void showRemoveLine(float dt);

    void setSelectingPosZorder();
    void resetPosZorder();
    void refreshZorder();
    void removeSpritePoint();

private:
    void clearFields();
    void clearLine();
    bool countDown(float* delay, float dt);
    void burst();
    void playFlip(const char* animation, int look);
    void selectThis();
};
