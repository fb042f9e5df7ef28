/*
 * Builds a tile's button image with a glow and a shade overlay, switches them by look, and moves
 * the image along straight legs for removal, undo and shuffle. initMove, initUndo and initShuffle
 * store targets, velocities, durations and delays and lift the image onto the effect layer. moving
 * then has to be called with the frame time until it returns false; undo and shuffle put the image
 * back on the tile layer at their end. The three setups share the same fields, so starting one
 * replaces a move still under way. Taps are passed straight to the solver.
 */
#include "board/BlockData_mh.h"

#include <cmath>
#include <cstdio>

#include "board/StageSolver_mh.h"
#include "engine/engine.h"
#include "scenes/mahjong/PlayScene_mh.h"

namespace {
// Overlay pictures come from the loaded sheets; a loose file of that name is the fallback.
engine::Sprite* makeSprite(const char* name) {
    engine::Sprite* s = engine::Sprite::createFromFrameName(name);
    return s ? s : engine::Sprite::createFromFile(name);
}
}  // namespace

// Leaves a tile with no solver and no image, which the other methods tolerate, until init is
// called.
BlockData_mh::BlockData_mh() { clearFields(); }

BlockData_mh::BlockData_mh(StageSolver_mh* engine) {
    clearFields();
    init(engine, 0, 0, 0, 0);
}

BlockData_mh::BlockData_mh(StageSolver_mh* engine, int k, int f, int r, int c) {
    clearFields();
    init(engine, k, f, r, c);
}

BlockData_mh::~BlockData_mh() {
    if (image) image->release();
}

void BlockData_mh::clearFields() {
    solver = nullptr;
    column = row = floor = kind = 0;
    look = 0;
    image = nullptr;
    glow = nullptr;
    shade = nullptr;
    moveType = 0;
    moveTime = firstDuration = secondDuration = 0.0f;
    targetX = targetY = secondX = secondY = 0.0f;
    speed = velocityX = velocityY = 0.0f;
    firstDelay = secondDelay = 0.0f;
    lead = false;
    labelX = labelY = 0.0f;
    tier = points = 0;
}

void BlockData_mh::init(StageSolver_mh* engine, int k, int f, int r, int c) {
    solver = engine;
    kind = k;
    floor = f;
    row = r;
    column = c;
    look = 0;
    moveType = 0;
    moveTime = firstDuration = secondDuration = 0.0f;
    firstDelay = secondDelay = 0.0f;
    tier = points = 0;
    if (!engine) return;

    char name[32];
    std::snprintf(name, sizeof(name), "object%02d.webp", kind);
    image = TouchSprite::createWithSpriteFrameName(name, nullptr, nullptr, this,
                                                   click_selector(BlockData_mh::OnClick_block));
    if (image) {
        image->retain();
        image->setSelectedImageAutoCreate();
        image->setDisabledImageAutoCreate();
        image->setPosition(slotX(floor, column), slotY(floor, row));

        glow = makeSprite("gameui/mh/object36.webp");
        if (glow) {
            glow->setPosition(40.0f, 51.0f);
            image->addChild(glow);
            // The pulse runs for good, one second per cycle between full and about half opacity,
            // even while the glow is hidden, so setState has only visibility to switch.
            glow->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::FadeTo::create(0.5f, 255), engine::FadeTo::create(0.5f, 128), nullptr)));
        }
        shade = makeSprite("gameui/mh/object38.webp");
        if (shade) {
            shade->setPosition(40.0f, 51.0f);
            image->addChild(shade);
        }
        if (engine->scene && engine->scene->m_tileLayer)
            engine->scene->m_tileLayer->addChild(image, slotZ(floor, row, column));
    }
    if (glow) glow->setVisible(false);
    if (shade) shade->setVisible(false);
    engine->setHintOff(this, nullptr);
}

// kHinted returns before the closing setHintOff call, which the normal, selected and blocked looks
// all make. An unknown look is stored but leaves both overlays as they were.
void BlockData_mh::setState(int l) {
    look = l;
    switch (l) {
        case kNormal:
            if (glow) glow->setVisible(false);
            if (shade) shade->setVisible(false);
            break;
        case kSelected:
            if (glow) glow->setVisible(true);
            if (shade) shade->setVisible(false);
            break;
        case kBlocked:
            if (glow) glow->setVisible(false);
            if (shade) shade->setVisible(true);
            break;
        case kHinted:
            if (glow) glow->setVisible(false);
            if (shade) shade->setVisible(false);
            return;
        default:
            return;
    }
    if (solver) solver->setHintOff(this, nullptr);
}

// image is nulled so the destructor cannot release it twice, and release is last because it may
// delete the tile.
void BlockData_mh::destroy() {
    if (image) {
        image->removeFromParentAndCleanup(true);
        image->release();
        image = nullptr;
    }
    release();
}

void BlockData_mh::reloadBlockSprite() {
    if (!image) return;
    char name[32];
    std::snprintf(name, sizeof(name), "object%02d.webp", kind);
    engine::Sprite* normal = engine::Sprite::createFromFrameName(name);
    if (!normal) return;
    image->setNormalImage(normal);
    image->setSelectedImageAutoCreate();
    image->setDisabledImageAutoCreate();
}

void BlockData_mh::refreshZorder() {
    if (image) image->setLocalZOrder(slotZ(floor, row, column));
}

// Needs a Ref that really is a Node, as the cast is unchecked. The extra reference holds the image
// while it has no parent, and passing false for cleanup keeps actions such as the glow's pulse
// running. The position is carried over unconverted, so both layers must share one coordinate
// system.
void BlockData_mh::moveImageTo(engine::Ref* parentRef, int z) {
    engine::Node* parent = static_cast<engine::Node*>(parentRef);
    if (!image || !parent) return;
    image->retain();
    image->removeFromParentAndCleanup(false);
    parent->addChild(image, z);
    image->release();
}

// Splits the speed along the direction of travel. For an offset of (300, 400) at speed 1000 the
// distance is 500, the velocity (600, 800) and the duration 0.5 s. No distance or no speed gives a
// zero duration, and the leg then ends by jumping to its target.
void BlockData_mh::aim(float fromX, float fromY, float toX, float toY, float sp) {
    const float dx = toX - fromX, dy = toY - fromY;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (dist > 0.0f && sp > 0.0f) {
        velocityX = sp * dx / dist;
        velocityY = sp * dy / dist;
        firstDuration = secondDuration = dist / sp;
    } else {
        velocityX = velocityY = 0.0f;
        firstDuration = secondDuration = 0.0f;
    }
}

// Clears tier and points, so a score for the label has to be set after this call. kRemoval starts
// at once because firstDelay is 0; delay2 holds back kPlain, which runs on the second delay and
// duration.
void BlockData_mh::initMove(int type, float, float, float tx, float ty, float sp, bool isLead, float lx, float ly,
                            float delay2) {
    tier = points = 0;
    moveTime = 0.0f;
    firstDelay = 0.0f;
    moveType = type;
    secondDelay = delay2;
    targetX = secondX = tx;
    targetY = secondY = ty;
    speed = sp;
    lead = isLead;
    labelX = lx;
    labelY = ly;
    aim(image ? image->getPositionX() : slotX(floor, column), image ? image->getPositionY() : slotY(floor, row), tx,
        ty, sp);
    if (solver && solver->scene) moveImageTo(solver->scene->m_effectFollowLayer, isLead ? 0 : 1);
}

void BlockData_mh::initUndo(int type, float sx, float sy, float sp) {
    moveType = type;
    moveTime = 0.0f;
    firstDelay = secondDelay = 0.0f;
    speed = sp;
    // The image must still be at its home here: its position is read as the target before it is
    // moved to the start point.
    float hx = image ? image->getPositionX() : slotX(floor, column);
    float hy = image ? image->getPositionY() : slotY(floor, row);
    targetX = secondX = hx;
    targetY = secondY = hy;
    if (image) image->setPosition(sx, sy);
    aim(sx, sy, hx, hy, sp);
    if (solver && solver->scene) moveImageTo(solver->scene->m_effectFollowLayer, 0);
}

void BlockData_mh::initShuffle(int type, float ox, float oy, float hx, float hy, float d1, float d2, float w1,
                               float w2) {
    moveType = type;
    moveTime = 0.0f;
    targetX = ox;
    targetY = oy;
    secondX = hx;
    secondY = hy;
    firstDuration = d1;
    secondDuration = d2;
    firstDelay = w1;
    secondDelay = w2;
    speed = 0.0f;
    const float px = image ? image->getPositionX() : 0.0f;
    const float py = image ? image->getPositionY() : 0.0f;
    // Covers the first leg only. The velocity of the way back is worked out in moving, once the
    // image has reached the outer point.
    velocityX = d1 > 0.0f ? (ox - px) / d1 : 0.0f;
    velocityY = d1 > 0.0f ? (oy - py) / d1 : 0.0f;
    if (solver && solver->scene) moveImageTo(solver->scene->m_effectFollowLayer, 0);
}

// Counts down `delay` first; true while the wait goes on. The time past it becomes move time.
static bool waitDelay(float& delay, float& moveTime, float dt) {
    // With 0.10 left and frames of 0.06 s, the first call leaves 0.04 and waits; the second
    // reaches -0.02, so the leg starts with moveTime at 0.02.
    if (delay <= 0.0f) return false;
    delay -= dt;
    if (delay > 0.0f) return true;
    moveTime = -delay;
    delay = 0.0f;
    return false;
}

bool BlockData_mh::moving(float dt) {
    moveTime += dt;
    auto end = [this]() {
        moveType = 0;
        moveTime = 0.0f;
        firstDuration = secondDuration = 0.0f;
        return false;
    };
    // One straight leg: its wait, then steps until its duration has passed; false once it has
    // ended with the image on the target point. `fade` also shrinks and fades the image.
    auto leg = [this, dt](float& delay, float duration, bool fade) {
        if (delay > 0.0f && waitDelay(delay, moveTime, dt)) return true;
        if (moveTime < duration) {
            if (image) image->setPosition(image->getPositionX() + velocityX * dt, image->getPositionY() + velocityY * dt);
            if (fade && image) {
                // f runs from 0 towards 1 over the leg. Halfway, the opacity is 255 - 64 = 191 and
                // the scale 0.875; the limits are 127 and 0.75.
                const float f = duration > 0.0f ? moveTime / duration : 1.0f;
                image->setOpacity(static_cast<uint8_t>(static_cast<int>(255.0f - 128.0f * f)));
                image->setScale(1.0f - 0.25f * f);
            }
            return true;
        }
        // Steps of velocity times frame time rarely add up to the exact distance, so the end of
        // the leg sets the target itself.
        if (image) image->setPosition(targetX, targetY);
        return false;
    };
    // The move took place on the effect layer; without this the image would stay there instead of
    // being sorted among the tiles by its slot.
    auto landHome = [this]() {
        if (solver && solver->scene) moveImageTo(solver->scene->m_tileLayer, slotZ(floor, row, column));
    };
    switch (moveType) {
        case kIdle:
            return false;
        case kRemoval:
            if (leg(firstDelay, firstDuration, true)) return true;
            // Only the lead tile reports the removal, so its partner does not raise a second card
            // or label.
            if (lead && solver) {
                solver->showRemoveCard(StageSolver_mh::gameMode() == StageSolver_mh::kModeVersus ? 1 : 0, secondX,
                                       secondY);
                if (points != 0) solver->showPointsLabel(tier, points, labelX, labelY);
            }
            return end();
        case kPlain:
            if (leg(secondDelay, secondDuration, false)) return true;
            return end();
        case kUndo:
            if (leg(firstDelay, firstDuration, false)) return true;
            landHome();
            return end();
        case kShuffleOut: {
            if (leg(firstDelay, firstDuration, false)) return true;
            // Turns the finished outward leg into the way back, starting from where the image now
            // stands. Returning true keeps the move alive, and the second delay begins with the
            // next call.
            moveType = kShuffleBack;
            moveTime = 0.0f;
            targetX = secondX;
            targetY = secondY;
            const float px = image ? image->getPositionX() : 0.0f;
            const float py = image ? image->getPositionY() : 0.0f;
            velocityX = secondDuration > 0.0f ? (secondX - px) / secondDuration : 0.0f;
            velocityY = secondDuration > 0.0f ? (secondY - py) / secondDuration : 0.0f;
            return true;
        }
        case kShuffleBack:
            if (leg(secondDelay, secondDuration, false)) return true;
            landHome();
            return end();
        default:
            return end();
    }
}

bool BlockData_mh::OnClick_block(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!solver) return false;
    return solver->onTileTap(this, static_cast<int>(event), inside);
}
