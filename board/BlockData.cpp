/*
 * Builds one tile's button image with its overlays, turns taps into selections, matches and item
 * use on the solver, and plays the tile's timed effects. setState maps a look to visibility,
 * opacity and scale, and the tap handler and the flips go through it. An effect is armed by
 * initRemove, initShuffle or initUndo; then removing, shuffling or undoing has to be called with
 * the frame time until it returns false. These share animType, animTime and the two delays and
 * durations, so a tile runs one effect at a time. A connecting line is laid out by setRemoveLine
 * beforehand, and removing feeds its dots through showRemoveLine.
 */
#include "board/BlockData.h"

#include <cmath>
#include <cstdio>

#include "board/GameServices.h"
#include "board/StageSolver.h"
#include "engine/engine.h"
#include "engine/Skeleton.h"
#include "foundation/tnutils.h"
#include "scenes/shisen/PlayScene.h"

namespace {

engine::Sprite* makeSprite(const char* name) {
    engine::Sprite* s = engine::Sprite::createFromFrameName(name);
    return s ? s : engine::Sprite::createFromFile(name);
}

void sound(const char* key) { gameServices()->playSoundEffect(key); }

}  // namespace

// clearFields has to run before init: with a null engine init returns early, and the destructor
// would then read an image pointer that was never set.
BlockData::BlockData(StageSolver* engine) {
    clearFields();
    init(engine, 0, 0, 0, 0);
}

BlockData::BlockData(StageSolver* engine, int k, int f, int r, int c) {
    clearFields();
    init(engine, k, f, r, c);
}

// Frees the line points, which are plain heap objects, and gives back the one reference held on
// each dot and on the image. The glow, flip and back-face nodes are children of the image and are
// not retained here.
BlockData::~BlockData() {
    for (LineInfo* p : lineInfos) delete p;
    lineInfos.clear();
    for (engine::Node* d : dotSprites) d->removeFromParentAndCleanup(true);
    for (engine::Node* d : dotSprites) d->release();
    dotSprites.clear();
    if (image) image->release();
}

void BlockData::clearFields() {
    solver = nullptr;
    col = row = floor = kind = 0;
    look = 0;
    image = nullptr;
    selLight = flipEffect = nullptr;
    backFace = nullptr;
    animType = 0;
    animTime = duration1 = duration2 = delay1 = delay2 = 0;
    matchEffect = false;
    lineOn = false;
    lineTime = lineDuration = 0;
    pointCount = dotTotal = 0;
    dotTimer = dotInterval = 0;
}

void BlockData::init(StageSolver* engine, int k, int f, int r, int c) {
    solver = engine;
    kind = k;
    floor = f;
    row = r;
    col = c;
    look = 0;
    animType = 0;
    animTime = duration1 = duration2 = delay1 = delay2 = 0;
    clearLine();
    lineInfos.reserve(4);  // a line has at most four points; spares the growth at removal
    if (!engine) return;

    char name[32];
    std::snprintf(name, sizeof(name), "object1_%02d.webp", kind);
    image = TouchSprite::createWithSpriteFrameName(name, nullptr, nullptr, this,
                                                   click_selector(BlockData::OnClick_block));
    if (image) {
        image->retain();
        image->setSelectedImageAutoCreate();
        // Opacity must not cascade: setState makes the image fully transparent during a flip while
        // its child flipEffect has to stay visible.
        image->setCascadeOpacityEnabled(false);
        // Rows count from the top while y grows upward, hence NR - 1 - row. With a zero offset and
        // NR 10, column 2, row 0, floor 1 gives x = 33 + 116 + 8 = 157 and y = 42 + 702 + 7 = 751.
        image->setPosition(std::trunc(engine->boardOffset[0] + 33.0f + 58.0f * col + 8.0f * floor),
                           std::trunc(engine->boardOffset[1] + 42.0f + 78.0f * (engine->NR - 1 - row) + 7.0f * floor));
        selLight = gameServices()->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f);
        if (selLight) {
            selLight->setPosition(33.0f, 42.0f);
            selLight->setVisible(false);
            image->addChild(selLight);
            selLight->setAnimation(0, "tile_light2", true);
        }
        flipEffect = gameServices()->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f);
        if (flipEffect) {
            flipEffect->setPosition(33.0f, 42.0f);
            flipEffect->setVisible(false);
            image->addChild(flipEffect);
        }
        backFace = makeSprite("gameui/object_rear.webp");
        if (backFace) {
            backFace->setPosition(33.0f, 42.0f);
            image->addChild(backFace);
        }
        // Within a floor the z-order varies by at most 2 * (NR + NC - 2), while one floor adds 4 *
        // (NR + NC), so a tile on a higher floor is drawn over all those below. The values are
        // even, which leaves the odd ones free.
        if (engine->scene && engine->scene->m_tileLayer)
            engine->scene->m_tileLayer->addChild(image, 2 * (r + c + engine->NC + 2 * f * (engine->NR + engine->NC)));
    }
    setState(kNormal);
    engine->setHintOff(this, nullptr);
}

// The image is nulled so that the destructor does not release it a second time. release comes last
// because it may delete this object; no member may be touched after it.
void BlockData::destroy() {
    if (image) {
        image->removeFromParentAndCleanup(true);
        image->release();
        image = nullptr;
    }
    release();
}

// A look outside 0 to 7 is stored but changes nothing on screen. Looks from kFlip1 up make the
// image transparent: the two flip looks show flipEffect in its place, kHidden shows nothing. Each
// look in range ends with setHintOff.
void BlockData::setState(int l) {
    look = l;
    if (l < 0 || l > 7) return;
    const bool faceHidden = l >= kFlip1;
    if (image) {
        if (l != kFlip1 && l != kFlip2 && l != kHidden) image->setScale(1.0f);
        image->setOpacity(faceHidden ? 0 : 255);
    }
    auto show = [](engine::Node* n, bool on) {
        if (n) n->setVisible(on);
    };
    if (l == kSelected) {
        show(flipEffect, false);
        show(backFace, false);
        selectThis();
    } else {  // face down, flipping, hidden, normal, no touch, hinted
        show(selLight, false);
        show(flipEffect, l == kFlip1 || l == kFlip2);
        show(backFace, l == kFaceDown);
    }
    if (solver) solver->setHintOff(this, nullptr);
}

// The one-shot glow of a selection; the looping glow follows once it has played, if the tile is
// still selected. Both delayed steps run on nodes the tile owns, so they die with it.
void BlockData::selectThis() {
    if (!solver || !image) return;
    engine::Node* layer = solver->scene ? solver->scene->m_effectFollowLayer : nullptr;
    engine::skel::SkeletonNode* fx = gameServices()->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f);
    if (!fx || !layer) return;
    fx->setPosition(image->getPosition());  // the image stands at the tile's centre
    layer->addChild(fx);
    fx->setAnimation(0, "tile_light1", false);
    fx->setCompleteListener([fx](engine::skel::TrackEntry*) {
        fx->runAction(engine::Sequence::create(engine::DelayTime::create(0.01f), engine::RemoveSelf::create(true),
                                               nullptr));
    });
    const engine::skel::Animation* a = fx->findAnimation("tile_light1");
    const float len = a ? a->getDuration() : 0.0f;
    image->runAction(engine::Sequence::create(engine::DelayTime::create(len + 0.01f),
                                              engine::Call::create([this]() { showSel(); }), nullptr));
}

void BlockData::showSel() {
    if (look == kSelected && selLight) selLight->setVisible(true);
}

// Brings the picture in line with kind after kind has changed. If the frame is missing the old
// picture stays. The selected image is derived again, or it would keep showing the former kind.
void BlockData::reloadBlockSprite() {
    if (!image) return;
    char name[32];
    std::snprintf(name, sizeof(name), "object1_%02d.webp", kind);
    engine::Sprite* normal = engine::Sprite::createFromFrameName(name);
    if (!normal) return;
    image->setNormalImage(normal);
    image->setSelectedImageAutoCreate();
}

// Draws the tile one row up without touching row or col, so resetPosZorder can put it back from
// those fields.
void BlockData::setSelectingPosZorder() {
    if (!image || !solver) return;
    image->setPosition(solver->tileX(col), solver->tileY(row - 1));
    image->setLocalZOrder(2 * (solver->NR + solver->NC));
}

void BlockData::resetPosZorder() {
    if (!image || !solver) return;
    image->setPosition(solver->tileX(col), solver->tileY(row));
    refreshZorder();
}

void BlockData::refreshZorder() {
    if (image && solver) image->setLocalZOrder(solver->tileZ(row, col));
}

void BlockData::removeSpritePoint() {
    for (engine::Node* d : dotSprites) {
        d->removeFromParentAndCleanup(true);
        d->release();
    }
    dotSprites.clear();
}

// ---------------------------------------------------------------- taps

bool BlockData::OnClick_block(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // Began and moved only show the selecting card in place of the tile. The decision falls on the
    // end event, in this order: armed item, dropping a hint, matching the selected tile, and last
    // selecting this one.
    StageSolver* s = solver;
    if (!s) return false;
    if ((s->scene && !s->scene->isTouchSwitchOn()) || !s->canUserInput()) return false;
    // Once the finger leaves the tile the opacity must come back, since showing the card had set
    // it to 0.
    if (!inside) {
        s->hideSelectingCard();
        if (image) image->setOpacity(255);
        return false;
    }
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) {
        // An unselectable tile shows no card, but the answer is still true, because the end event
        // below may use an armed item on it.
        if (event == CLICK_EVENT_BEGAN && !s->canSelect(floor, row, col)) return true;
        if (image) {
            s->showSelectingCard(kind, image->getPositionX(), image->getPositionY() + 39.0f);
            image->setOpacity(0);
        } else {
            s->showSelectingCard(kind, s->tileX(col), s->tileY(row) + 39.0f);
        }
        return true;
    }
    if (event != CLICK_EVENT_ENDED) return false;

    setState(kNormal);
    s->idleTime = 0;
    s->hideSelectingCard();
    // An armed item acts on the tapped tile, selectable or not: the bomb first, then the row
    // missile, then the column missile.
    auto useArmedItem = [s, this]() {
        if (s->removeOneOn) {
            s->removeOne(this);
        } else if (s->removeHLineOn || s->removeVLineOn) {
            if (s->removeHLineOn) s->removeHLine(this);
            else s->removeVLine(this);
            sound("SND_GAME_ITEM_BOMB");
        } else {
            return false;
        }
        return true;
    };
    if (!s->canSelect(floor, row, col)) {
        // The lookup takes no floor, so the comparison makes sure that this tile is the one the
        // board reports for the cell before an item is spent.
        if (s->at(row, col) == this) useArmedItem();
        return true;
    }
    if (useArmedItem()) return true;
    if (s->hintOn && this != s->hintTile1 && this != s->hintTile2) {
        s->hintOn = false;
        if (s->hintTile1) s->hintTile1->setState(kNormal);
        if (s->hintTile2) s->hintTile2->setState(kNormal);
        s->setHintOff(s->hintTile1, s->hintTile2);
    }
    BlockData* sel = s->hasSelection ? s->selectedTile : nullptr;
    // Only an equal kind can be toggled off or matched. A tile of another kind, or one without a
    // path, falls through and replaces the old selection.
    if (sel && sel->kind == kind) {
        if (sel->row == row && sel->col == col) {
            s->hasSelection = false;
            s->selectedTile = nullptr;
            sel->setState(kNormal);
            sound("SND_GAME_BLOCK_CLICK");
            return true;
        }
        int c1x = 0, c1y = 0, c2x = 0, c2y = 0;
        if (s->canRemove(sel->row, sel->col, row, col, &c1x, &c1y, &c2x, &c2y)) {
            sound("SND_GAME_BLOCK_CLICK");
            setState(kSelected);
            const int r1 = sel->row, cl1 = sel->col;
            s->removePair(sel, this, 0, 0.0f, c1x, c1y, c2x, c2y);
            s->remaining -= 2;
            s->myRemaining = s->remaining;
            s->removedCount += 2;
            // sel has just been removed as half of the pair; keeping it selected would let the
            // next tap try to match against it.
            s->hasSelection = false;
            s->selectedTile = nullptr;
            s->hintOn = false;
            s->setHintOff(this, nullptr);
            {
                // Only looks change until the count: the board is compared once for both.
                const BoardModel::KeepBlockedBits still(*s);
                s->reFreshBoardState(0, r1, cl1, 0, row, col);
                s->getEliminations();
            }
            if (s->scene) s->scene->refreshUi();
            return true;
        }
    }
    if (sel) sel->setState(kNormal);
    s->hasSelection = true;
    s->selectedZ = (image ? image->getLocalZOrder() : s->tileZ(row, col)) + 1;
    s->selectedPos[0] = floor;
    s->selectedPos[1] = row;
    s->selectedPos[2] = col;
    s->selectedTile = this;
    setState(kSelected);
    sound("SND_GAME_BLOCK_CLICK");
    return true;
}

// ---------------------------------------------------------------- animations

void BlockData::initRemove(int type, float d1, float d2, float dl1, float dl2, bool effect) {
    // For kRemoval the sequence is delay1, duration1, the burst, delay2, duration2. removing
    // advances the connecting line only while delay1 runs, so a delay1 shorter than the time
    // returned by setRemoveLine cuts the line short.
    animType = type;
    animTime = 0;
    duration1 = d1;
    duration2 = d2;
    delay1 = dl1;
    delay2 = dl2;
    matchEffect = effect;
}

void BlockData::initShuffle(int type, float d1, float d2, float dl1, float dl2) {
    animType = type;
    animTime = 0;
    duration1 = d1;
    duration2 = d2;
    delay1 = dl1;
    delay2 = dl2;
}

// The image waits at x, y unseen; only undoing makes it visible, after delay1 and duration1, so it
// has to be run to its end.
void BlockData::initUndo(int type, float d1, float d2, float dl1, float dl2, float x, float y) {
    initShuffle(type, d1, d2, dl1, dl2);
    if (image) {
        image->setPosition(x, y);
        image->setVisible(false);
    }
}

// Counts a delay down; true while it still runs. When it runs out the overshoot becomes the
// phase time.
bool BlockData::countDown(float* delay, float dt) {
    // With 0.05 left and frames of 0.03 s, the first call leaves 0.02 and returns true; the second
    // reaches -0.01, so animTime becomes 0.01, replacing what the caller added during the wait. A
    // delay already at zero leaves animTime alone.
    if (*delay <= 0) return false;
    *delay -= dt;
    if (*delay > 0) return true;
    animTime = *delay < 0 ? -*delay : 0.0f;
    *delay = 0;
    return false;
}

// Setting animType to kRemovalEnd is what keeps the next frame from bursting again. matchEffect
// picks the pair's effect and sound; otherwise a different clip plays at double speed.
void BlockData::burst() {
    removeSpritePoint();
    animType = kRemovalEnd;
    animTime = 0;
    engine::Node* layer = solver && solver->scene ? solver->scene->m_effectFollowLayer : nullptr;
    engine::skel::SkeletonNode* fx = gameServices()->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f);
    if (fx && layer) {
        if (image) fx->setPosition(image->getPosition());
        layer->addChild(fx);
        if (matchEffect) {
            fx->setAnimation(0, "ingame_boom", false);
        } else {
            fx->setAnimation(0, "tile_boomlight", false);
            fx->setTimeScale(2.0f);
        }
        fx->setCompleteListener([fx](engine::skel::TrackEntry*) {
            fx->runAction(engine::Sequence::create(engine::DelayTime::create(0.01f),
                                                   engine::RemoveSelf::create(true), nullptr));
        });
    }
    sound(matchEffect ? "SND_GAME_BLOCK_REMOVE" : "SND_GAME_BLOCK_REMOVE_ITEM");
}

// True asks for another frame, false means the removal is over. The burst frame still returns
// true, and the end phase starts from zero.
bool BlockData::removing(float dt) {
    animTime += dt;
    if (animType == kRemoval) {
        if (delay1 > 0) {
            showRemoveLine(dt);
            if (countDown(&delay1, dt)) return true;
        }
        if (animTime < duration1) return true;
        burst();
        return true;
    }
    if (animType == kRemovalEnd) {
        if (countDown(&delay2, dt)) return true;
        if (animTime < duration2) return true;
    }
    animType = 0;
    animTime = 0;
    return false;
}

bool BlockData::undoing(float dt) {
    animTime += dt;
    if (animType == kReappear) {
        if (countDown(&delay1, dt)) return true;
        if (animTime < duration1) return true;
        if (image) image->setVisible(true);
    }
    animType = 0;
    animTime = 0;
    return false;
}

void BlockData::playFlip(const char* animation, int l) {
    setState(l);
    if (flipEffect) {
        flipEffect->clearTracks();
        flipEffect->setSetupPose();
        const engine::skel::Animation* a = flipEffect->findAnimation(animation);
        engine::skel::TrackEntry* e = flipEffect->setAnimation(0, animation, false);
        if (e && a && duration1 > 0) e->setTimeScale(a->getDuration() / duration1);
    }
    sound("SND_GAME_ITEM_SHUFFLE");
}

bool BlockData::shuffling(float dt) {
    animTime += dt;
    if (animType == kFlipBack) {
        if (countDown(&delay1, dt)) return true;
        if (animTime < duration1) {
            // playFlip stores the new look, so this test starts the clip on the first frame of the
            // phase only; otherwise clip and sound would restart every frame. A zero duration1
            // skips the flip.
            if (look != kFlip1) playFlip("tile_front", kFlip1);
            return true;
        }
        animType = kFlipFace;
        animTime = 0;
        return true;
    }
    if (animType == kFlipFace) {
        if (countDown(&delay2, dt)) return true;
        if (animTime < duration2) {
            if (look != kFlip2) playFlip("tile_rear", kFlip2);
            return true;
        }
        setState(kNormal);
    }
    animType = 0;
    animTime = 0;
    return false;
}

// ---------------------------------------------------------------- connecting line

void BlockData::clearLine() {
    // Frees the layout only. Dots already on screen are held by dotSprites and stay until
    // removeSpritePoint takes them off.
    for (LineInfo* p : lineInfos) delete p;
    lineInfos.clear();
    lineOn = false;
    lineTime = lineDuration = 0;
    pointCount = dotTotal = 0;
    dotTimer = dotInterval = 0;
}

// The points are cells, x for the column and y for the row. Returns the drawing time, or 0 if
// there is no line: no solver, a leg that is not straight, or direct neighbours.
float BlockData::setRemoveLine(engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3, engine::Vec2 p4, int) {
    clearLine();
    if (!solver) return 0;
    // The corners may arrive in reverse. From (1,2) to (5,6) with p2 = (5,4) and p3 = (1,4), p2
    // shares neither column nor row with p1, so the swap gives (1,2), (1,4), (5,4), (5,6).
    if (p2.x != p1.x && p2.y != p1.y) std::swap(p2, p3);
    if ((p2.x != p3.x && p2.y != p3.y) || (p3.x != p4.x && p3.y != p4.y)) return 0;
    const StageSolver& s = *solver;
    auto place = [&s](engine::Vec2 p) { return engine::Vec2(s.tileX(int(p.x)), s.tileY(int(p.y))); };
    engine::Vec2 a = place(p1);
    lineInfos.push_back(new LineInfo(p1.x, p1.y, a.x, a.y));
    pointCount = 1;
    for (engine::Vec2 corner : {p2, p3}) {
        const bool isEnd = (corner.x == p1.x && corner.y == p1.y) || (corner.x == p4.x && corner.y == p4.y);
        if (isEnd) continue;
        engine::Vec2 at = place(corner);
        float x = corner.x, y = corner.y;
        // A corner on the outer column or row is pulled in by a quarter cell, in grid units and in
        // pixels alike: 58 / 4 = 14.5 across, 78 / 4 = 19.5 vertically. The column is tested first
        // and only one axis moves.
        if (corner.x == 0) {
            x += 0.25f;
            at.x = std::trunc(at.x + 14.5f);
        } else if (corner.x == s.NC - 1) {
            x -= 0.25f;
            at.x = std::trunc(at.x - 14.5f);
        } else if (corner.y == 0) {
            y += 0.25f;
            at.y = std::trunc(at.y - 19.5f);
        } else if (corner.y == s.NR - 1) {
            y -= 0.25f;
            at.y = std::trunc(at.y + 19.5f);
        }
        lineInfos.push_back(new LineInfo(x, y, at.x, at.y));
        ++pointCount;
    }
    engine::Vec2 b = place(p4);
    lineInfos.push_back(new LineInfo(p4.x, p4.y, b.x, b.y));
    ++pointCount;

    float duration = 0.15f;
    if (pointCount == 2) {
        const int dx = static_cast<int>(std::fabs(p1.x - p4.x));
        const int dy = static_cast<int>(std::fabs(p1.y - p4.y));
        if (dx == 1 || dy == 1) {
            clearLine();
            return 0;
        }
    }
    lineOn = true;
    for (size_t i = 0; i + 1 < lineInfos.size(); ++i) {
        LineInfo* p = lineInfos[i];
        LineInfo* q = lineInfos[i + 1];
        float len, pitch;
        if (p->x == q->x) {
            p->direction = q->y >= p->y ? 1 : 0;
            pitch = 78.0f;
            len = std::fabs(q->y - p->y);
        } else {
            p->direction = q->x >= p->x ? 3 : 2;
            pitch = 58.0f;
            len = std::fabs(q->x - p->x);
        }
        // Five dots per cell, rounded down, with the step stretched to fill the segment. Three
        // columns give 15 dots 3 * 58 / 15 = 11.6 apart; a leg of 2.75 columns gives 13 dots about
        // 12.3 apart.
        p->dotCount = static_cast<int>(len * 5.0f);
        // A zero-length segment (two equal corners) gets no dots and no step.
        p->step = p->dotCount > 0 ? len * pitch / static_cast<float>(p->dotCount) : 0.0f;
        if (p->dotCount > 0) dotTotal += p->dotCount;
        q->dotCount = 1;
    }
    lineDuration = duration;
    dotInterval = dotTotal > 0 ? duration / static_cast<float>(dotTotal) : 0.0f;
    return duration;
}

void BlockData::showRemoveLine(float dt) {
    if (!lineOn) return;
    lineTime += dt;
    dotTimer += dt;
    engine::Node* layer = solver && solver->scene ? solver->scene->m_effectFollowLayer : nullptr;
    if (dotInterval > 0) {
        for (LineInfo* p : lineInfos) {
            if (p->done || p->dotCount <= 0) continue;
            if (dotTimer < dotInterval) break;
            // A long frame places several dots and keeps the unused time: at an interval of 0.01
            // s, a frame of 0.025 s places two and carries 0.005 over.
            while (dotTimer >= dotInterval && !p->done) {
                dotTimer -= dotInterval;
                float x = p->px, y = p->py;
                const float d = static_cast<float>(p->count) * p->step;
                switch (p->direction) {
                    case 0: y += d; break;
                    case 1: y -= d; break;
                    case 2: x -= d; break;
                    default: x += d; break;
                }
                engine::Sprite* dot = makeSprite("game/ingame_boom_light.webp");
                if (dot) {
                    dot->setPosition(x, y);
                    // This reference belongs to dotSprites and keeps the dot alive even when there
                    // is no layer to hold it.
                    dot->retain();
                    dotSprites.push_back(dot);
                    if (layer) layer->addChild(dot);
                }
                if (++p->count >= p->dotCount) p->done = true;
            }
        }
    }
    if (lineTime >= lineDuration) lineOn = false;
}
