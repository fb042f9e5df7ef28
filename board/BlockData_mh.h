#pragma once
// One Mahjong tile: its slot and kind, its image with the selected and blocked overlays, and
// the small movement engine for removal, undo and shuffle flights.

#include "board/BoardTypes_mh.h"
#include "engine/Ref.h"
#include "foundation/TouchSprite.h"

namespace engine {
class Sprite;
class Touch;
}  // namespace engine
class StageSolver_mh;

class BlockData_mh : public engine::Ref, public BoardTile_mh {
public:
    enum Look { kNormal = 0, kSelected = 1, kBlocked = 2, kHinted = 3 };
    enum Move { kIdle = 0, kRemoval = 1, kPlain = 2, kUndo = 11, kShuffleOut = 21, kShuffleBack = 22 };

    // The slot (column, row, floor) and the kind 0-45 come from BoardTile_mh.
    StageSolver_mh* solver;
    int look;
    TouchSprite* image;
    engine::Sprite* glow;
    engine::Sprite* shade;
    int moveType;
    float moveTime;
    float firstDuration;
    float secondDuration;
    float targetX, targetY;
    float secondX, secondY;
    float speed;
    float velocityX, velocityY;
    float firstDelay;
    float secondDelay;
    bool lead;
    float labelX, labelY;
    int tier;
    int points;

    BlockData_mh();
    explicit BlockData_mh(StageSolver_mh* engine);
    BlockData_mh(StageSolver_mh* engine, int kind, int floor, int row, int column);
    ~BlockData_mh() override;

    void init(StageSolver_mh* engine, int kind, int floor, int row, int column);
    void setState(int look);
    void destroy();
    void reloadBlockSprite();
    void refreshZorder();
    void initMove(int type, float, float, float targetX, float targetY, float speed, bool lead,
                  float labelX, float labelY, float secondDelay);
    void initUndo(int type, float startX, float startY, float speed);
    void initShuffle(int type, float outX, float outY, float homeX, float homeY, float firstDuration,
                     float secondDuration, float firstDelay, float secondDelay);
    bool moving(float dt);

    bool OnClick_block(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

    // Screen position and drawing order of a slot on the board node.
    static float slotX(int floor, int column) { return 35.0f * column + 9.0f * floor + 49.0f; }
    static float slotY(int floor, int row) { return 808.0f - 47.0f * row + 9.0f * floor; }
    static int slotZ(int floor, int row, int column) { return 2 * (68 * floor + row - column + 17); }

private:
    void clearFields();
    void moveImageTo(engine::Ref* newParentNode, int z);
    // A straight flight at `speed` from (fromX, fromY) to (toX, toY): velocity and both leg
    // durations; a zero distance or speed stands still.
    void aim(float fromX, float fromY, float toX, float toY, float speed);
    bool stepLeg(float dt, float duration);
};
