/*
 * Runs one game of the tile-matching board, from the deal through taps, undo and shuffles to the
 * booked result. resetGame loads the stage record and plans the deal, the kReady state builds the
 * tiles a few per tick, and startGame opens play. From then on onTimer steps the flights, notices
 * a cleared or stuck board and advances the simulated opponent. Board slots change at once while
 * the images fly after them, so the tile lists, remaining and the pair count have to be kept in
 * step with the board by whoever changes it.
 */
#include "board/StageSolver_mh.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/BlockData_mh.h"
#include "board/GameServices_mh.h"
#include "board/StageData_mh.h"
#include "board/StageRecord.h"
#include "board/StageSolverAI_mh.h"
#include "board/SolverLists.h"
#include "engine/engine.h"
#include "engine/Skeleton.h"
#include "foundation/Saturate.h"
#include "foundation/TNZoomScrollView.h"
#include "foundation/tnutils.h"
#include "scenes/mahjong/PlayScene_mh.h"

namespace {

GameServices_mh* svc() { return gameServices_mh(); }

void sound(const char* key) { svc()->playSoundEffect(key); }

// The format must take exactly one int. Longer results are cut at 63 characters.
std::string fmt(const char* f, int n) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), f, n);
    return buf;
}

// A rough shake: scale to s0, three rotations of +-deg in `step` seconds, then back to rest.
engine::Action* shakeAction(float s0, float step, float deg) {
    using namespace engine;
    // With a step of 0.1 the swings take 3 x 2 x 0.1 = 0.6 seconds, and each end adds 0.01. The
    // rotations are absolute, so the closing one is needed to undo the last -deg. Each nullptr
    // ends an argument list.
    return Sequence::create(
        ScaleTo::create(0.01f, s0),
        Repeat::create(Sequence::create(RotateTo::create(step, deg), RotateTo::create(step, -deg), nullptr), 3),
        Parallel::create(RotateTo::create(0.01f, 0.0f), ScaleTo::create(0.01f, 1.0f), nullptr), nullptr);
}

}  // namespace

// ---------------------------------------------------------------- worker thread

void SolveThread_mh::_Run() {
    done = false;
    // Both flags change within one hold of the mutex. stop is the one readSolveThread polls to end
    // its timer.
    mutex.Lock();
    stop = true;
    done = true;
    mutex.Unlock();
}

SolveThread_mh::~SolveThread_mh() = default;

void SolveThread_mh::_init(StageSolver_mh* owner) {
    engine = owner;
    stop = false;
    done = false;
}

// Raises the flag without waiting for the thread, so a caller cannot assume that _Run has
// returned.
void SolveThread_mh::_stop() { stop = true; }

// ---------------------------------------------------------------- construction

int StageSolver_mh::gameMode() { return PlayScene_mh::m_gamemode; }

// Sets up fields, effects and helper objects only; the record is loaded and the board dealt in
// resetGame.
StageSolver_mh::StageSolver_mh(PlayScene_mh* s)
    : state(kInitial), savedState(0), owner(s), scene(s), stageData(nullptr), ai(nullptr), tileSet(0),
      timeLimit(0), elapsed(0), starTimes{0, 0, 0}, aiActive(false), aiPace(0), versusValues{0, 0}, turn(0),
      m_bResultSet(false), isWin(false), secondResult(false), isRunning(false), isEnded(false), endMarked(false),
      m_bOppGaveUp(false), m_bMyRetry(false), m_bOppRetry(false), sceneFlag4(false), m_bOppBoardTinted(false),
      m_bInvitedInPlay(false), score(0), newBest(false), stars(0), continueCount(0), stateTime(0),
      multiMapIndex(0), multiTileTotal(0), myRemaining(0), oppRemaining(0), removedCount(0), sceneShuffle(false),
      freeShuffleUsed(false), hasSelection(false), freeShuffleNotice(false), selectedZ(0), selectedPos{0, 0, 0},
      selectedTile(nullptr), showBlocked(true), hintOn(false), hintSlots{0, 0, 0, 0, 0, 0, 0, 0},
      hintTile1(nullptr), hintTile2(nullptr), hintEffect1(nullptr), hintEffect2(nullptr), matchEffect(nullptr),
      solvePolls(0), m_dealt(0), m_treasureIndex(0) {
    solveThread._init(this);
    tileSet = static_cast<int>(svc()->getAppData(0, 2));

    hintEffect1 = svc()->createWithFile("spine/mahjong.json", "spine/mahjong.atlas", 1.0f);
    hintEffect2 = svc()->createWithFile("spine/mahjong.json", "spine/mahjong.atlas", 1.0f);
    matchEffect = svc()->createWithFile("spine/mahjong.json", "spine/mahjong.atlas", 1.0f);
    for (engine::skel::SkeletonNode* e : {hintEffect1, hintEffect2}) {
        if (!e) continue;
        e->setPosition(40.0f, 51.0f);
        // The extra reference keeps the effect alive while it has no parent, as it moves from one
        // tile image to another. The destructor gives it back.
        e->retain();
        e->setVisible(false);
    }
    if (matchEffect) {
        matchEffect->retain();
        matchEffect->setVisible(false);
        if (scene && scene->m_effectFollowLayer) scene->m_effectFollowLayer->addChild(matchEffect);
        // The listener captures this local pointer instead of the engine object, so it does not
        // depend on the engine when the animation completes.
        engine::skel::SkeletonNode* effect = matchEffect;
        matchEffect->setCompleteListener([effect](engine::skel::TrackEntry* entry) {
            if (entry && entry->getAnimation() && tnutils::iequals(entry->getAnimation()->getName(), "match_count"))
                effect->setVisible(false);
        });
    }
    stageData = new StageData_mh();
    ai = new StageSolverAI_mh();
}

StageSolver_mh::~StageSolver_mh() {
    // The scheduler holds a pointer to this object; left scheduled, the next poll would call into
    // a destroyed engine.
    engine::Director::getInstance()->getScheduler()->unschedule(ENGINE_TIMER(StageSolver_mh::readSolveThread), this);
    sideList.clear();
    freeList.clear();
    pairList.clear();
    undoList.clear();
    // The hint effects may hang on tile images, so they are detached before the tiles go. Their
    // last release comes further down.
    for (engine::skel::SkeletonNode* e : {hintEffect1, hintEffect2})
        if (e) e->removeFromParentAndCleanup(false);
    destroyAll(tileList);
    destroyAll(removingList);
    // Only cleared: unDo and startShuffleAnimation list tiles that are in tileList too, and those
    // have just been destroyed.
    undoingList.clear();
    shuffleList.clear();
    clearAniSprite();
    delete stageData;
    delete ai;
    if (matchEffect) {
        matchEffect->removeFromParentAndCleanup(true);
        matchEffect->release();
    }
    if (hintEffect1) hintEffect1->release();
    if (hintEffect2) hintEffect2->release();
    createQueue.clear();
}

void StageSolver_mh::init() {
    // Assigned directly rather than through changeState, so no enter or exit step runs and the
    // scene is not touched.
    state = kInitial;
    removedCount = 0;
    remaining = 0;
    score = 0;
    stars = 0;
    stateTime = 0;
}

// ---------------------------------------------------------------- stage record

static_assert(int{StageSolver_mh::kModeStage} == kStageRecordStage &&
                  int{StageSolver_mh::kModeVersus} == kStageRecordVersus &&
                  int{StageSolver_mh::kModeArcade} == kStageRecordArcade,
              "the engine's modes number the stage files");

// stageNumber counts from 1, as resetGame passes m_stageIdx + 1. The lambda hands each index back
// unchanged.
bool StageSolver_mh::loadStageDataFromAll(int stageNumber) {
    static const StageFiles kFiles = {"raw/mh_stage_all.dat", "raw/mh_stage_m_all.dat", "raw/mh_stage_a_all.dat"};
    return loadStageRecord(*svc(), *stageData, gameMode(), stageNumber, kFiles, [](int i) { return i; });
}

// ---------------------------------------------------------------- board and looks

BlockData_mh* StageSolver_mh::tileAt(int f, int r, int c) const { return static_cast<BlockData_mh*>(at(f, r, c)); }

// Overwrites whatever look the tile had, including selected and hinted. Callers that want to keep
// those must set them again afterwards.
void StageSolver_mh::refreshLook(BlockData_mh* t) {
    if (!t) return;
    t->setState(showBlocked && !canSelect(t->floor, t->row, t->column) ? BlockData_mh::kBlocked
                                                                         : BlockData_mh::kNormal);
}

// Repaints only the tiles near the two slots, on every floor, since the floor arguments are
// ignored. For a slot at row 5, column 8 that means rows 4 to 6 and columns 6 to 10.
void StageSolver_mh::reFreshBoardState(int, int r1, int c1, int, int r2, int c2) {
    for (BlockData_mh* t : tileList) {
        const bool near1 = std::abs(t->column - c1) <= 2 && std::abs(t->row - r1) <= 1;
        const bool near2 = std::abs(t->column - c2) <= 2 && std::abs(t->row - r2) <= 1;
        if (near1 || near2) refreshLook(t);
    }
    checkBlockState();
}

// Brings tile fields, image positions, drawing order and looks back in line with the slots. Called
// after flights, because it puts every image exactly on its place.
void StageSolver_mh::reFreshBoardPosition(int shift) {
    for (int f = 0; f < kFloors; ++f)
        for (int r = 0; r < kRows; ++r)
            for (int c = kCols - 1; c >= 0; --c) {
                BlockData_mh* t = tileAt(f, r, c);
                if (!t) continue;
                t->setPos(f, r, c);
                if (t->image) {
                    // Columns are 35 apart and rows 47 apart going down; each floor shifts by 9 -
                    // shift to the right and up. Floor 1, row 2, column 3 with shift 0 gives x =
                    // 105 + 9 + 49 = 163 and y = 808 - 94 + 9 = 723.
                    t->image->setPosition(35.0f * c + (9.0f - shift) * f + 49.0f, 808.0f - 47.0f * r + (9.0f - shift) * f);
                    t->image->setLocalZOrder(BlockData_mh::slotZ(f, r, c));
                }
                refreshLook(t);
            }
    if (scene && scene->m_tileLayer) scene->m_tileLayer->sortAllChildren();
    checkBlockState();
}

// The same pass as reFreshBoardPosition, but images stay where they are, so one in flight is not
// snapped to its slot.
void StageSolver_mh::reFreshBoardNoPosition() {
    for (int f = 0; f < kFloors; ++f)
        for (int r = 0; r < kRows; ++r)
            for (int c = kCols - 1; c >= 0; --c) {
                BlockData_mh* t = tileAt(f, r, c);
                if (!t) continue;
                t->setPos(f, r, c);
                if (t->image) t->image->setLocalZOrder(BlockData_mh::slotZ(f, r, c));
                refreshLook(t);
            }
    if (scene && scene->m_tileLayer) scene->m_tileLayer->sortAllChildren();
    checkBlockState();
}

// ---------------------------------------------------------------- deal

void StageSolver_mh::resetBlock() {
    // Zeroed first, so both early returns below report that nothing was dealt.
    m_dealt = 0;
    if (stageData->tileCount <= 0) return;
    signed char map[8][17][17];
    std::vector<_Block3_mh> queue;
    // The count comes from the stage record, so the reservation is capped at the 8 x 17 x 17 =
    // 2312 slots that exist.
    queue.reserve(static_cast<size_t>(std::min(stageData->tileCount, 8 * 17 * 17)));  // at most a tile a slot
    const int n = planDeal(*stageData, tileSet, map, queue);
    if (n <= 0) return;
    // The opponent gets the same map as the player, so both start from one layout.
    ai->resetFromMap(map);
    // Counts the planned tiles before any of them exists; makeBlocks builds them later and does
    // not touch the count.
    remaining = n;
    createQueue.assign(queue.begin(), queue.end());
    m_dealt = n;
}

bool StageSolver_mh::makeBlocks() {
    // Once the queue is used up, further calls from kReady answer true at once and do not repeat
    // makeBlocksEnd.
    if (createQueue.empty()) return true;
    // At most nine records per call spread the building over several ticks. A queue of 144 takes
    // 16 calls, and the sixteenth also finishes the deal.
    for (int made = 0; made < 9 && !createQueue.empty(); ++made) {
        const _Block3_mh rec = createQueue.front();
        createQueue.pop_front();
        // Value 0 stands for no tile. The record is still consumed and counts as one of the nine.
        if (rec.value == 0) continue;
        auto* t = new BlockData_mh(this, rec.value - 1, rec.floor, rec.row, rec.column);
        setBlockDatas(rec.floor, rec.row, rec.column, t);
        tileList.push_back(t);
        // Judged against the tiles built so far. Later ones may cover this tile, so makeBlocksEnd
        // refreshes the whole board again.
        refreshLook(t);
    }
    if (!createQueue.empty()) return false;
    makeBlocksEnd();
    return true;
}

void StageSolver_mh::makeBlocksEnd() {
    procShuffle();
    reFreshBoardPosition(0);
    getEliminations();  // the shuffle may end without counting; a count draws no random numbers
    // Hidden on entering kReady and shown only now, so the player does not see the board being
    // built and mixed.
    if (scene && scene->m_tileLayer) scene->m_tileLayer->setVisible(true);
    if (scene) scene->showEffectLayer(0, 0);
}

void StageSolver_mh::clearBlocks() {
    clearAniSprite();
    // Detached without cleanup before the tiles are destroyed, so the effects can be hung on tiles
    // of the next board.
    for (engine::skel::SkeletonNode* e : {hintEffect1, hintEffect2})
        if (e && e->getParent()) e->removeFromParentAndCleanup(false);
    destroyAll(tileList);
    destroyAll(removingList);
    undoingList.clear();
    shuffleList.clear();
    // These may point at tiles that were just destroyed.
    selectedTile = hintTile1 = hintTile2 = nullptr;
}

void StageSolver_mh::initBlocks() { clearBoard(); }

// Resets the tap and hint fields only. Tiles, lists and clocks are left alone; resetGame is the
// full reset.
void StageSolver_mh::initData() {
    removedCount = 0;
    hasSelection = false;
    selectedZ = 0;
    selectedPos[0] = selectedPos[1] = selectedPos[2] = 0;
    selectedTile = nullptr;
    hintOn = false;
    std::fill(hintSlots, hintSlots + 8, 0);
    hintTile1 = hintTile2 = nullptr;
    showBlocked = true;
}

// Takes the kind itself, not the value of the deal queue, which is one higher. remaining is not
// raised, so the caller has to count the tile.
BlockData_mh* StageSolver_mh::addBlock(int kind, int f, int r, int c) {
    auto* t = new BlockData_mh(this, kind, f, r, c);
    setBlockDatas(f, r, c, t);
    tileList.push_back(t);
    return t;
}

// ---------------------------------------------------------------- taps and removal

bool StageSolver_mh::onTileTap(BlockData_mh* tile, int event, bool inside) {
    if (!scene || !scene->isTouchSwitchOn()) return false;
    if (!canUserInput() || !inside) return false;
    // Events 0 and 1 merely claim the touch by returning true; the move is made on event 2, and
    // other events are declined.
    if (event == 0) {
        (void)canSelect(tile->floor, tile->row, tile->column);
        return true;
    }
    if (event == 1) return true;
    if (event != 2) return false;

    if (!canSelect(tile->floor, tile->row, tile->column)) {
        sound("MH_SND_GAME_BLOCK_NO_MATCH");
        // Must run before the loop below, which shakes the tiles found in sideList.
        checkSideBlock(tile->floor, tile->row, tile->column);
        if (tile->image) {
            // Repeated taps would otherwise stack their shakes. Scale and rotation targets are
            // absolute, so a shake started over from halfway still ends at rest.
            tile->image->stopAllActions();
            tile->image->runAction(shakeAction(0.9f, 0.1f, 2.0f));
        }
        for (const _Point3_mh& p : sideList) {
            engine::Node* n = getBlockSprite(p.floor, p.row, p.column);
            if (!n) continue;
            n->stopAllActions();
            n->runAction(shakeAction(1.0f, 0.11f, 2.2f));
        }
        return true;
    }
    // A tap outside the hinted pair cancels the hint; a tap on one of its two tiles keeps it, so
    // the player can follow it.
    if (hintOn && tile != hintTile1 && tile != hintTile2) {
        hintOn = false;
        if (hintTile1) hintTile1->setState(BlockData_mh::kNormal);
        if (hintTile2) hintTile2->setState(BlockData_mh::kNormal);
        setHintOff(hintTile1, hintTile2);
    }
    if (hasSelection && selectedTile && selectedTile->kind == tile->kind) {
        // A second tap on the selected tile deselects it. Without this test the tile would be
        // paired with itself, since its kind matches.
        if (selectedTile == tile) {
            hasSelection = false;
            tile->setState(BlockData_mh::kNormal);
            selectedTile = nullptr;
            return true;
        }
        BlockData_mh* first = selectedTile;
        const int f1 = first->floor, r1 = first->row, c1 = first->column;
        const int f2 = tile->floor, r2 = tile->row, c2 = tile->column;
        removePair(first, tile);
        sound("MH_SND_GAME_BLOCK_REMOVE");
        // Lowered at once, while the images still fly. onTimer ends a cleared game only after
        // removingBlocks reports that the flights are over.
        remaining -= 2;
        myRemaining = remaining;
        hasSelection = false;
        hintOn = false;
        removedCount += 2;
        first->setState(BlockData_mh::kNormal);
        tile->setState(BlockData_mh::kNormal);
        setHintOff(first, tile);
        selectedTile = nullptr;
        reFreshBoardState(f1, r1, c1, f2, r2, c2);
        // onTimer takes a pair count of 0 as a stuck board, so the pairs have to be counted anew
        // after each removal.
        getEliminations();
        scene->refreshUi();
        return true;
    }
    // Reached on a first tap or on a tile of another kind; in the second case the selection moves
    // to the new tile.
    if (hasSelection && selectedTile) selectedTile->setState(BlockData_mh::kNormal);
    hasSelection = true;
    selectedZ = (tile->image ? tile->image->getLocalZOrder() : BlockData_mh::slotZ(tile->floor, tile->row, tile->column)) + 1;
    selectedPos[0] = tile->floor;
    selectedPos[1] = tile->row;
    selectedPos[2] = tile->column;
    selectedTile = tile;
    tile->setState(BlockData_mh::kSelected);
    sound("MH_SND_GAME_BLOCK_SWAP");
    return true;
}

// Finds where removed tiles fly to and restored ones come from. The point is given in the panel's
// own coordinates and converted to the effect layer.
void StageSolver_mh::removeTargetPoint(float* x, float* y) const {
    const bool versus = gameMode() == kModeVersus;
    engine::Vec2 p = versus ? engine::Vec2(315.0f, 12.0f) : engine::Vec2(46.0f, 1100.0f);
    engine::Node* panel = nullptr;
    if (scene) {
        if (versus)
            panel = scene->m_versusRail ? scene->m_versusRail : scene->m_versusHud;
        else
            panel = gameMode() == kModeArcade && scene->m_arcadeHud ? scene->m_arcadeHud : scene->m_stageHud;
    }
    // With no panel or no effect layer the unconverted point is used as it stands.
    if (panel && scene->m_effectFollowLayer)
        p = scene->m_effectFollowLayer->convertToNodeSpace(panel->convertToWorldSpace(p));
    *x = p.x;
    *y = p.y;
}

// Records the undo entry, scores the pair, starts both flights and takes the tiles off the board.
// remaining, removedCount, looks and the pair count are left to the caller; onTileTap and setBomb
// both adjust them.
void StageSolver_mh::removePair(BlockData_mh* first, BlockData_mh* second) {
    undoList.push_back({first->column, first->row, first->floor, second->column, second->row, second->floor, first->kind});
    int tier = 0, points = 0;
    // The points depend on the share of time left. With a limit of 20, 5 seconds elapsed gives
    // 0.75 and 2000 points, while 13 seconds gives 0.35 and 20 points. A higher tier means fewer
    // points.
    if (gameMode() == kModeArcade && timeLimit > 0.0f) {
        const float f = (timeLimit - elapsed) / timeLimit;
        if (f <= 0.2f) tier = 3, points = 2;
        else if (f <= 0.4f) tier = 2, points = 20;
        else if (f <= 0.7f) tier = 1, points = 200;
        else if (f <= 1.0f) tier = 0, points = 2000;
        score += points;
    }
    float tx, ty;
    removeTargetPoint(&tx, &ty);
    // The tile in the higher column leads, or the first one when the columns are equal. Only the
    // leader carries tier and points, so the pair's score is attached once.
    BlockData_mh* leadTile = first->column < second->column ? second : first;
    for (BlockData_mh* t : {first, second}) {
        t->initMove(BlockData_mh::kRemoval, 0, 0, tx, ty, 2000.0f, t == leadTile, tx, ty, 0.1f);
        if (t == leadTile) {
            t->tier = tier;
            t->points = points;
        }
    }
    setHintOff(first, second);
    // A tile already flying out is not listed twice; removingBlocks would otherwise step and
    // destroy it twice.
    for (BlockData_mh* t : {first, second})
        if (std::find(removingList.begin(), removingList.end(), t) == removingList.end()) removeBlockData(t);
    // Each pair gives back 1.5 seconds, after the score has used the old time. The floor of 0
    // keeps the time share at 1 or below, within the last scoring bracket.
    if (gameMode() == kModeArcade) elapsed = std::max(0.0f, elapsed - 1.5f);
    if (scene && scene->m_boardScroll) scene->m_boardScroll->initTouchesZoom();
}

// Hands the tile from tileList to removingList, which holds it until removingBlocks destroys it.
// Leaving the undo and shuffle lists as well keeps a second flight step from moving the same tile.
void StageSolver_mh::removeBlockData(BlockData_mh* t) {
    if (tileAt(t->floor, t->row, t->column) == t) setBlockDatas(t->floor, t->row, t->column, nullptr);
    tileList.erase(std::remove(tileList.begin(), tileList.end(), t), tileList.end());
    undoingList.erase(std::remove(undoingList.begin(), undoingList.end(), t), undoingList.end());
    shuffleList.erase(std::remove(shuffleList.begin(), shuffleList.end(), t), shuffleList.end());
    removingList.push_back(t);
}

void StageSolver_mh::showRemoveCard(int isVersus, float x, float y) {
    if (!matchEffect) return;
    matchEffect->setPosition(x, y);
    matchEffect->setVisible(true);
    // Matches can follow quickly, so the effect is rewound before it plays again. The listener set
    // in the constructor hides it on completion.
    matchEffect->clearTracks();
    matchEffect->setSetupPose();
    if (isVersus == 1) {
        matchEffect->setSkin("multi");
        matchEffect->setAnimation(0, "match_count", false);
    } else if (isVersus == 0) {
        matchEffect->setSkin("stage");
        matchEffect->setAnimation(0, "match_count", false);
    }
}

void StageSolver_mh::showPointsLabel(int tier, int points, float x, float y) {
    static const char* fonts[4] = {"fonts/m_num6.fnt", "fonts/m_num5.fnt", "fonts/m_num4.fnt", "fonts/m_num3.fnt"};
    if (!scene || !scene->m_effectFollowLayer) return;
    // The tier is held within 0 to 3 because it indexes the font table: -1 uses entry 0 and 7 uses
    // entry 3.
    engine::Label* label = engine::Label::createWithBitmapFont(fonts[std::min(std::max(tier, 0), 3)], fmt("%d", points));
    if (!label) return;
    label->setScale(0.5869565f);
    label->setPosition(x, y);
    scene->m_effectFollowLayer->addChild(label, 68);
    // The label ends on its own action; it must not reach back to the engine, which may be
    // gone by then.
    label->runAction(engine::Sequence::create(
        engine::ScaleTo::create(0.02f, 0.7630435f),
        engine::Parallel::create(engine::EaseSineOut::create(engine::MoveBy::create(0.75f, engine::Vec2(0.0f, 25.0f))),
                                 engine::FadeTo::create(0.75f, 25), nullptr),
        engine::Call::create([label]() {
            label->stopAllActions();
            label->removeFromParentAndCleanup(true);
        }),
        nullptr));
}

// ---------------------------------------------------------------- hint, undo, bomb

bool StageSolver_mh::getHint() {
    // The earlier hint is taken off while its pointers are still in place, because setHintOff
    // compares against them.
    if (hintOn) {
        if (hintTile1) hintTile1->setState(BlockData_mh::kNormal);
        if (hintTile2) hintTile2->setState(BlockData_mh::kNormal);
        setHintOff(hintTile1, hintTile2);
    }
    // Entries 0 to 2 are floor, row and column of one tile, 3 to 5 those of the other. This only
    // picks the pair; showHintLooks makes it visible.
    if (findHint(hintSlots)) {
        hintTile1 = getBlock(hintSlots[0], hintSlots[1], hintSlots[2]);
        hintTile2 = getBlock(hintSlots[3], hintSlots[4], hintSlots[5]);
        hintOn = true;
        return true;
    }
    hintOn = false;
    return false;
}

void StageSolver_mh::setHintOn(BlockData_mh* t1, BlockData_mh* t2) {
    hintTile1 = t1;
    hintTile2 = t2;
    auto attach = [](engine::skel::SkeletonNode* e, BlockData_mh* t) {
        if (!e || !t || !t->image) return;
        // A node can have only one parent, so the effect leaves its former tile first. Without
        // cleanup it stays usable.
        if (e->getParent()) e->removeFromParentAndCleanup(false);
        t->image->addChild(e);
        e->setVisible(true);
        e->clearTracks();
        e->setSetupPose();
        e->setAnimation(0, "hint", true);
    };
    attach(hintEffect1, t1);
    attach(hintEffect2, t2);
}

// Works out which effect belongs to a tile by comparing it with hintTile1 and hintTile2, so call
// it before those pointers are changed or cleared.
void StageSolver_mh::setHintOff(BlockData_mh* t1, BlockData_mh* t2) {
    if (t1) takeHintOff(t1->image, t1 == hintTile1, t1 == hintTile2, hintEffect1, hintEffect2);
    if (t2) takeHintOff(t2->image, t2 == hintTile1, t2 == hintTile2, hintEffect1, hintEffect2);
}

// Board refreshes paint hinted tiles as normal or blocked, so the hint has to be shown again after
// each of them.
void StageSolver_mh::showHintLooks() {
    if (hintTile1) hintTile1->setState(BlockData_mh::kHinted);
    if (hintTile2) hintTile2->setState(BlockData_mh::kHinted);
    setHintOn(hintTile1, hintTile2);
}

void StageSolver_mh::clearSelection() {
    if (hasSelection && selectedTile) selectedTile->setState(BlockData_mh::kNormal);
    hasSelection = false;
    selectedTile = nullptr;
}

bool StageSolver_mh::unDo() {
    if (undoList.empty()) return false;
    // The restored tiles may cover the selected one: a selection does not survive an undo.
    clearSelection();
    changeState(kUndo);
    // Copied, since pop_back destroys the entry a reference would point to.
    const _RemovePointPair_mh rec = undoList.back();
    undoList.pop_back();
    // New tile objects are made, because the removed ones are destroyed when their flight ends.
    auto* a = new BlockData_mh(this, rec.kind, rec.floor1, rec.row1, rec.column1);
    auto* b = new BlockData_mh(this, rec.kind, rec.floor2, rec.row2, rec.column2);
    for (BlockData_mh* t : {a, b}) {
        // The slots are filled at once, but remaining rises only as each tile lands in
        // undoingBlocks. The tiles sit in tileList and undoingList together.
        setBlockDatas(t->floor, t->row, t->column, t);
        tileList.push_back(t);
        undoingList.push_back(t);
    }
    float tx, ty;
    removeTargetPoint(&tx, &ty);
    a->initUndo(BlockData_mh::kUndo, tx, ty, 3000.0f);
    b->initUndo(BlockData_mh::kUndo, tx, ty, 3000.0f);
    // The hint look marks the restored pair. onTimer shows it again after the landing if hintOn is
    // still set.
    hintOn = true;
    hintTile1 = a;
    hintTile2 = b;
    showHintLooks();
    getEliminations();
    return true;
}

bool StageSolver_mh::setBomb() {
    if (pairList.empty()) return false;
    // The loop runs over a copy, so it does not depend on what happens to pairList while tiles are
    // removed.
    const std::vector<_RemovePointPair_mh> pairs = pairList;
    for (const _RemovePointPair_mh& p : pairs) {
        // getBlock searches tileList, which a removed tile has already left. When two entries
        // share a tile, the later one therefore finds null and is skipped.
        BlockData_mh* t1 = getBlock(p.floor1, p.row1, p.column1);
        BlockData_mh* t2 = getBlock(p.floor2, p.row2, p.column2);
        if (!t1 || !t2 || t1 == t2) continue;  // a stale entry names no pair: skip it
        removePair(t1, t2);
        remaining -= 2;
        myRemaining = remaining;
        removedCount += 2;
    }
    hasSelection = false;
    hintOn = false;
    // The pointer is still valid even if this tile was just removed, as removingList keeps it
    // until its flight ends.
    if (selectedTile) selectedTile->setState(BlockData_mh::kNormal);
    selectedTile = nullptr;
    reFreshBoardPosition(0);
    // Counted once for the final board, not after each pair.
    getEliminations();
    return true;
}

void StageSolver_mh::setShowNoTouchOn() {
    showBlocked = true;
    reFreshBoardPosition(0);
    // The refresh above has painted over the hint and the selection, so both are put back after
    // it.
    if (hintOn) showHintLooks();
    if (hasSelection && selectedTile) selectedTile->setState(BlockData_mh::kSelected);
}

// ---------------------------------------------------------------- shuffles

bool StageSolver_mh::shuffle(bool automatic) {
    // Asked again while the tiles fly, the board is mixed again and the flights start over from
    // where the images are; no tile is queued twice (startShuffleAnimation).
    // Tiles change places: a selection made before would pair with a tile that may be covered.
    clearSelection();
    // Set before changeState, because entering kShuffle reads it to decide whether to announce the
    // free shuffle.
    sceneShuffle = !automatic;
    changeState(kShuffle);
    // The board is mixed here in one go. The flights started next only show the result, so their
    // targets are the new slots.
    procShuffle();
    startShuffleAnimation();
    return true;
}

void StageSolver_mh::startShuffleAnimation() {
    const int onBoard = tileCountOnBoard();
    if (onBoard <= 0) return;
    // The ring is sized by `remaining` (restored tiles still flying back are not counted yet).
    const int count = remaining > 0 ? remaining : onBoard;
    // The tiles fly out to a ring that shrinks for small boards. A count of 36 gives 10 degrees
    // per step and radius 464; 18 gives 20 degrees and 232.
    const float A = 360.0f / static_cast<float>(count);
    const float radius = count <= 36 ? 464.0f * static_cast<float>(count) / 36.0f : 464.0f;
    float d = 0.1f;
    int i = 0;
    for (int f = 0; f < kFloors; ++f) {
        bool any = false;
        for (int r = 0; r < kRows; ++r)
            for (int c = kCols - 1; c >= 0; --c) {
                BlockData_mh* t = tileAt(f, r, c);
                if (!t) continue;
                any = true;
                t->setState(BlockData_mh::kNormal);
                // A tile still queued from an earlier shuffle is not added again; initShuffle
                // below restarts its flight.
                if (std::find(shuffleList.begin(), shuffleList.end(), t) == shuffleList.end()) shuffleList.push_back(t);
                // Tiles are spread over four quarters in turn. With a step of 10 degrees, i = 0 to
                // 3 gives 0, 90, 180 and 270, and i = 5 gives 10 + 90 = 100.
                const int angle = static_cast<int>(A * static_cast<float>(i / 4) + 90.0f * static_cast<float>(i % 4)) % 360;
                const double rad = angle * 3.14159265358979323846 / 180.0;
                // The ring is centred on (360, 464), with 0 to 14 added on each axis. Angle 0 lies
                // straight above the centre.
                const float ox = 360.0f - radius * static_cast<float>(std::sin(rad)) + static_cast<float>(tnutils::rand() % 15u);
                const float oy = 464.0f + radius * static_cast<float>(std::cos(rad)) + static_cast<float>(tnutils::rand() % 15u);
                t->initShuffle(BlockData_mh::kShuffleOut, ox, oy, BlockData_mh::slotX(f, c), BlockData_mh::slotY(f, r),
                               0.2f, 0.15f, 0.0f, d);
                ++i;
            }
        // Each floor that has tiles raises the value for the next one, so they get 0.1, 0.25, 0.4
        // and so on. Empty floors add nothing.
        if (any) d += 0.15f;
    }
}

// ---------------------------------------------------------------- state machine

bool StageSolver_mh::changeState(int s) {
    // Asking for the current state does nothing: neither step runs and stateTime goes on.
    if (state == s) return false;
    // The old state is left while state still names it. The new one is entered with state already
    // switched and its clock at zero.
    exitState(state);
    state = s;
    stateTime = 0.0f;
    enterState(s);
    return true;
}

void StageSolver_mh::enterState(int s) {
    const int mode = gameMode();
    switch (s) {
        case kIntro:
            sound("MH_POP_WARN");
            scene->m_tutorialPage = 0;
            scene->showEffectLayer(2, PlayScene_mh::m_stageIdx + 1);
            break;
        case kReady:
            if (scene->m_tileLayer) scene->m_tileLayer->setVisible(false);
            scene->showEffectLayer(1, 0);
            scene->m_bFirstClear = false;
            break;
        case kShuffle:
            // Only the free automatic shuffle is announced. onTimer sets freeShuffleUsed after
            // calling shuffle, so the flag is still false at this point.
            if (!sceneShuffle && !freeShuffleUsed) {
                freeShuffleNotice = true;
                scene->showEffectLayer(0, 2);
            } else {
                freeShuffleNotice = false;
            }
            break;
        case kVersusEndWait:
            scene->showEffectLayer(0, 1);
            if (mode == kModeVersus) scene->sendMsg_GameEnd_Wait(isWin ? 0 : 1);
            break;
        case kNoMoves:
            sound("MH_POP_WARN");
            scene->showEffectLayer(3, 2);
            break;
        case kBookkeeping:
            enterBookkeeping();
            break;
        case kEventReward:
            // stepBookkeeping stores m_treasureIndex before it changes to this state.
            scene->showEffectLayer(5, m_treasureIndex);
            break;
        case kSuccess:
        case kFail: {
            // Versus: the versus result, won (7, 0) or lost (7, 2); otherwise the cleared (4, 0) or
            // failed (6, 0) result. Arcade has one result sound for both.
            const bool won = s == kSuccess;
            if (mode == kModeVersus)
                scene->showEffectLayer(7, won ? 0 : 2);
            else
                scene->showEffectLayer(won ? 4 : 6, 0);
            const char* own = won ? "MH_SND_GAME_RESULT_SUCCESS" : "MH_SND_GAME_RESULT_FAIL";
            sound(mode == kModeArcade ? "MH_SND_GAME_RESULT" : own);
            break;
        }
        default:
            break;
    }
}

void StageSolver_mh::exitState(int s) {
    // kSuccess and kFail have no case, so the result layer stays up when onTimer moves on to
    // kFinal. Leaving kFinal takes it down.
    switch (s) {
        case kIntro:
        case kNoMoves:
        case kBookkeeping:
        case kEventReward:
        case kFinal:
            scene->hideEffectLayer(0);
            break;
        case kReady:
        case kShuffle:
            scene->hideEffectLayer(0);
            scene->refreshUi();
            break;
        case kUndo:
            scene->refreshUi();
            break;
        case kVersusEndWait:
            scene->hideEffectLayer(0);
            scene->hideOppWaitEffect(0);
            break;
        default:
            break;
    }
}

void StageSolver_mh::initGame() { changeState(kSetUp); }
void StageSolver_mh::readyGame() { changeState(kReady); }

void StageSolver_mh::startGame() {
    if (!hasLayout()) return;  // nothing was dealt: such a game is never played or booked
    isRunning = true;
    playStarted = true;
    changeState(kPlay);
}

// Goes straight to kFinal and so past the bookkeeping: neither a win nor a loss is recorded.
void StageSolver_mh::stopGame() {
    isEnded = true;
    isWin = false;
    secondResult = false;
    changeState(kFinal);
}

// Stops the clock, taps and the opponent, which all test isRunning. Flights already under way go
// on in onTimer.
void StageSolver_mh::pauseGame() { isRunning = false; }
void StageSolver_mh::resumeGame() { isRunning = true; }

// Sets the flags of a finished game but leaves the state alone; the caller changes it next.
void StageSolver_mh::markEnd(bool win) {
    m_bResultSet = true;
    isWin = win;
    secondResult = false;
    isRunning = false;
    isEnded = true;
    endMarked = true;
    m_bOppGaveUp = m_bMyRetry = m_bOppRetry = sceneFlag4 = false;
}

void StageSolver_mh::endGame(bool win, bool second) {
    markEnd(win);
    // Assigned after markEnd, which resets it to false.
    secondResult = second;
    // A versus game first waits in kVersusEndWait; the other modes are booked at once.
    changeState(gameMode() == kModeVersus ? kVersusEndWait : kBookkeeping);
}

// Unlike endGame this books a versus game directly, without the waiting state.
void StageSolver_mh::endGameBattleForced(bool win, bool second) {
    markEnd(win);
    secondResult = second;
    changeState(kBookkeeping);
}

bool StageSolver_mh::canUserInput() const { return isRunning && !isEnded && state == kPlay; }

// The range test relies on the order of the state enum: a state added between kVersusEndWait and
// kFinal counts as ended.
bool StageSolver_mh::isGameEndPorcess() const { return isEnded || (state >= kVersusEndWait && state <= kFinal); }

void StageSolver_mh::resetGame() {
    // Loaded first, because the deal and the time limit below are both taken from the record.
    loadStageDataFromAll(PlayScene_mh::m_stageIdx + 1);
    removedCount = 0;
    hasSelection = false;
    selectedPos[0] = selectedPos[1] = selectedPos[2] = 0;
    selectedZ = 0;
    selectedTile = nullptr;
    showBlocked = true;
    hintOn = false;
    std::fill(hintSlots, hintSlots + 8, 0);
    hintTile1 = hintTile2 = nullptr;
    clearBlocks();
    clearBoard();
    sideList.clear();
    freeList.clear();
    pairList.clear();
    undoList.clear();
    createQueue.clear();
    // Needs the emptied board, lists and queue from the lines above, since it fills the queue for
    // the new deal.
    resetBlock();

    elapsed = 0.0f;
    starTimes[0] = starTimes[1] = starTimes[2] = 0.0f;
    const int mode = gameMode();
    if (mode == kModeArcade) {
        timeLimit = 20.0f;
    } else if (mode == kModeVersus) {
        timeLimit = 0.0f;
    } else {
        // Three seconds per tile: 144 tiles give 432 seconds, with star marks at 108 and 216.
        timeLimit = 3.0f * static_cast<float>(stageData->tileCount);
        starTimes[1] = 0.25f * timeLimit;
        starTimes[2] = 0.5f * timeLimit;
        if (scene) scene->resetStarPos_Stage();
    }
    aiActive = false;
    aiPace = 0.0f;
    m_bResultSet = isWin = secondResult = isRunning = isEnded = endMarked = playStarted = false;
    m_bOppGaveUp = m_bMyRetry = m_bOppRetry = sceneFlag4 = false;
    score = 0;
    newBest = false;
    stateTime = 0.0f;
    continueCount = 0;
    multiTileTotal = myRemaining = oppRemaining = 0;
    stars = 3;
    sceneShuffle = false;
    freeShuffleUsed = false;
    pairCount = 0;
}

bool StageSolver_mh::isTutorialStage() const {
    if (gameMode() != kModeStage) return false;
    // The index counts from 0, so these are stages 1, 2, 5, 8 and 10.
    const int i = PlayScene_mh::m_stageIdx;
    return i == 0 || i == 1 || i == 4 || i == 7 || i == 9;
}

// Uses the same time brackets as removePair but adds points only; half the time left gives 200. A
// change to one ladder has to be made in the other too.
void StageSolver_mh::calcScore() {
    if (gameMode() != kModeArcade || timeLimit <= 0.0f) return;
    const float f = (timeLimit - elapsed) / timeLimit;
    if (f <= 0.2f) score += 2;
    else if (f <= 0.4f) score += 20;
    else if (f <= 0.7f) score += 200;
    else if (f <= 1.0f) score += 2000;
}

void StageSolver_mh::changeTurn() { turn = turn == 0 ? 1 : 0; }

void StageSolver_mh::onTimer(float dt) {
    const int mode = gameMode();
    // The clock stops as soon as the last pair is taken, though its images may still be flying.
    if (remaining < 1) {
        isRunning = false;
    } else if (isRunning && state == kPlay) {
        if (mode == kModeArcade) {
            elapsed += dt;
            // Running out of time loses an arcade game at once, without waiting for tiles in
            // flight. Stage mode below only counts time.
            if (elapsed >= timeLimit) {
                markEnd(false);
                changeState(kBookkeeping);
            }
        } else if (mode == kModeStage) {
            elapsed += dt;
        }
    }

    switch (state) {
        case kIntro:
            stateTime += dt;
            break;
        case kReady:
            // The start display and stateTime advance only once all tiles are built and there is a
            // layout to play.
            if (makeBlocks() && hasLayout()) {
                scene->showStart(dt);
                stateTime += dt;
            }
            break;
        case kUndo:
            if (!undoingBlocks(dt)) {
                changeState(kPlay);
                // Puts the landed tiles exactly on their slots. It also repaints them, which is
                // why the hint is shown again after it.
                reFreshBoardPosition(0);
                if (hintOn) showHintLooks();
            }
            break;
        case kShuffle:
            if (!shuffleingBlocks(dt)) {
                changeState(kPlay);
                reFreshBoardPosition(0);
                // Tiles have changed places, so the pairs are counted before the stuck test below
                // can run for kPlay.
                getEliminations();
            }
            break;
        case kBookkeeping:
            stepBookkeeping(dt);
            break;
        case kSuccess:
        case kFail:
            // The result states last one tick; their work is done on entry.
            changeState(kFinal);
            break;
        default:
            break;
    }

    // Relies on the enum order from kPlay to kShuffle. Removal flights are stepped throughout that
    // range, not just in kPlay.
    if (state >= kPlay && state <= kShuffle) {
        // The board is judged only when nothing is flying out, so the last pair is seen to leave
        // before the game ends.
        if (!removingBlocks(dt)) {
            if (remaining < 1) {
                markEnd(true);
                if (mode == kModeVersus) {
                    changeState(kVersusEndWait);
                    myRemaining = remaining;
                } else {
                    changeState(kBookkeeping);
                }
            } else if (pairCount == 0 && state != kShuffle) {
                // No move left; a running shuffle is waited for (it recounts when it lands).
                if (mode == kModeStage && !freeShuffleUsed) {
                    shuffle(true);
                    // Set after the call, because entering kShuffle tests it. From now on a stuck
                    // board leads to kNoMoves.
                    freeShuffleUsed = true;
                } else {
                    changeState(kNoMoves);
                }
            }
        }
    }

    if (isRunning && aiActive && mode == kModeVersus) {
        int f1 = 0, r1 = 0, c1 = 0, f2 = 0, r2 = 0, c2 = 0, flags = 0;
        if (ai->doAi(dt, aiPace, &f1, &r1, &c1, &f2, &r2, &c2, &flags)) {
            oppRemaining = ai->total - ai->removed;
            if (flags & StageSolverAI_mh::kMoved) {
                scene->removeOppBlockSprite(f1, r1, c1);
                scene->removeOppBlockSprite(f2, r2, c2);
            }
            scene->m_lastTurnIndex = 0;
            scene->refreshUi();
            scene->reFreshOppBoard();
            scene->reFreshMultiMyBoard();
            if (flags & (StageSolverAI_mh::kCleared | StageSolverAI_mh::kStuck)) {
                // The opponent's result is turned round for the player: cleared (flags 3, moved
                // and cleared) is a loss, stuck without clearing (flags 4) is a win.
                markEnd((flags & StageSolverAI_mh::kCleared) == 0);
                changeState(mode == kModeVersus ? kVersusEndWait : kBookkeeping);
                aiActive = false;
                sceneFlag4 = false;
            }
        }
    }
}

bool StageSolver_mh::removingBlocks(float dt) {
    bool moving = false;
    // Iterates a copy because landed tiles are erased from removingList inside the loop.
    const std::vector<BlockData_mh*> list = removingList;
    for (BlockData_mh* t : list) {
        if (t->moving(dt)) {
            moving = true;
            continue;
        }
        if (gameMode() == kModeVersus) {
            scene->removeMultiMyBlockSprite(t->floor, t->row, t->column);
            myRemaining = remaining;
            // Sent for each landed tile. remaining already fell by 2 at the tap, so going from 20
            // to 18 both messages of a pair carry 18. The last argument is 0 here and 1 for an
            // undo.
            scene->sendMsg_TurnEnd(true, 0, 0, remaining, t->floor, t->column, t->row, 0);
        }
        removingList.erase(std::remove(removingList.begin(), removingList.end(), t), removingList.end());
        t->destroy();
    }
    return moving;
}

bool StageSolver_mh::undoingBlocks(float dt) {
    bool moving = false;
    const std::vector<BlockData_mh*> list = undoingList;
    for (BlockData_mh* t : list) {
        if (t->moving(dt)) {
            moving = true;
            continue;
        }
        // Counted tile by tile on landing, so a restored pair takes remaining from 18 to 19 and
        // then 20.
        remaining += 1;
        myRemaining = remaining;
        removedCount -= 1;
        if (gameMode() == kModeVersus) {
            scene->addMultiMyBlockSprite(t->floor, t->row, t->column);
            scene->sendMsg_TurnEnd(true, 0, 0, remaining, t->floor, t->column, t->row, 1);
        }
        // Only the flight ends: the tile stays in tileList and on the board.
        undoingList.erase(std::remove(undoingList.begin(), undoingList.end(), t), undoingList.end());
    }
    return moving;
}

// Counts are left alone, since a shuffle moves tiles without adding or removing one. The result is
// false once all have landed.
bool StageSolver_mh::shuffleingBlocks(float dt) {
    bool moving = false;
    const std::vector<BlockData_mh*> list = shuffleList;
    for (BlockData_mh* t : list) {
        if (t->moving(dt)) {
            moving = true;
            continue;
        }
        shuffleList.erase(std::remove(shuffleList.begin(), shuffleList.end(), t), shuffleList.end());
    }
    return moving;
}

// ---------------------------------------------------------------- end bookkeeping

void StageSolver_mh::enterBookkeeping() {
    GameServices_mh* s = svc();
    const int mode = gameMode();
    const int lvl = PlayScene_mh::m_levelIdx;
    const int idx = PlayScene_mh::m_stageIdx;

    const int p = s->getEventPlayCnt();
    // Reports the first nine games, with p from 0 to 8, as Play_1 to Play_9; then the count stays
    // at 9. Flags 10 to 18 keep clear of flags 1 to 9, which bookStage uses.
    if (p <= 8) {
        if (!s->getEventRegistered(p + 10)) {
            s->setEventRegistered(p + 10, 1);
            s->sendAnalytics_Play(fmt("Play_%d", p + 1), p + 1);
        }
        s->setEventPlayCnt(p + 1);
    }

    if (mode == kModeArcade) {
        // An equal score is not a new best, so neither the stored score nor the leaderboard is
        // touched.
        if (score > s->getSingleStageScore(mode, lvl, idx)) {
            newBest = true;
            s->setSingleStageScore(mode, lvl, idx, score);
            scene->sendLeaderBoardScore_ArcadeScore();
        } else {
            newBest = false;
        }
        s->saveSaveData();
    } else if (mode == kModeVersus) {
        if (isWin) {
            // Widened before the addition, so that at the largest int the count is clamped instead
            // of overflowing.
            s->setWin(saturateInt32(static_cast<long long>(s->getWin()) + 1));
            s->addMyInfoWin(1);
            s->saveSaveData();
            scene->sendLeaderBoardScore_MultiWin();
            scene->sendMultiAchievement();
            scene->sendMultiWinProgressAchievement();
        } else {
            s->setLose(saturateInt32(static_cast<long long>(s->getLose()) + 1));
            s->addMyInfoLose(1);
            s->saveSaveData();
        }
        scene->sendMsg_GameEnd_Wait(isWin ? 0 : 1);
        s->sendMyWinLose();
    } else if (mode == kModeStage) {
        bookStage(isWin);
    }

    sound("MH_SND_GAME_MESSAGEOUT");
    if (!isWin) scene->showEffectLayer(3, 1);
    scene->checkReview();
}

void StageSolver_mh::bookStage(bool won) {
    GameServices_mh* s = svc();
    const int lvl = PlayScene_mh::m_levelIdx;
    const int idx = PlayScene_mh::m_stageIdx;
    const int n = idx + 1;
    const int K = s->getStageCount();
    scene->m_bFirstClear = false;
    if (!s->getReviewOk()) s->setReviewPlayCnt(s->getReviewPlayCnt() + 1);
    if (!won) {
        scene->sendSingleAchievement();
        scene->sendLeaderBoardScore_SingleStar();
        scene->sendLeaderBoardScore_SingleClear();
        scene->sendProgressAchievement();
        s->saveSaveData();
        // Losses add up here per stage; a win sets the count back to 0.
        s->setSingleStagePlayCnt(0, lvl, idx, s->getSingleStagePlayCnt(0, lvl, idx) + 1);
        return;
    }
    {
        Json::Value root;
        Json::Value param;
        param["key"] = "StageSuccess";
        param["value"] = fmt("stage_%d", n);
        root["params"].append(param);
        Json::StyledWriter writer;
        s->sendAnalytics("StageResult", writer.write(root));
    }
    if (n == K) {
        // The last stage has none after it, so only the quest index moves.
        s->setQuestIndex(0, lvl, n);
    } else if (n < K) {
        if (idx <= 8 && !s->getEventRegistered(n)) {
            s->setEventRegistered(n, 1);
            s->sendAnalytics_Stage(fmt("Stage%d", n), n);
        }
        // True only while the quest index has not passed this stage. It is set to n below, so
        // milestones are not sent again on a replay.
        if (s->getQuestIndex(0, lvl) <= idx) {
            struct Milestone {
                int index;
                const char* stage;  // null: no sendAnalytics_Stage
                int value;
                bool plain;   // ("StageN", "") first
                bool custom;  // ("StageN", "custom")
            };
            static const Milestone table[] = {
                {9, "Stage10", 10, true, true},   {19, "Stage20", 20, false, true}, {24, nullptr, 25, true, false},
                {29, "Stage30", 30, false, true}, {39, "Stage40", 40, false, true}, {49, "Stage50", 50, true, true},
                {74, "Stage75", 75, false, true}, {99, "Stage100", 100, false, true},
            };
            for (const Milestone& m : table) {
                // The table holds indices from 0, one below the stage in the name: index 9 belongs
                // to Stage10.
                if (m.index != idx) continue;
                const std::string name = fmt("Stage%d", m.value);
                if (m.stage) s->sendAnalytics_Stage(m.stage, m.value);
                if (m.plain) s->sendAnalyticsFacebook(name, "");
                if (m.custom) s->sendAnalyticsFacebook(name, "custom");
            }
            s->setQuestIndex(0, lvl, n);
        }
        // n is the index of the next stage: winning index 4 writes the entry of index 5.
        s->setSingleStageLocked(0, lvl, n, 1);
    }
    // Read before the next line sets the flag, otherwise no win would count as the first.
    if (!s->getSingleStageCleared(0, lvl, idx)) scene->m_bFirstClear = true;
    s->setSingleStageCleared(0, lvl, idx, 1);
    s->setSingleStagePlayCnt(0, lvl, idx, 0);
    if (score > s->getSingleStageScore(0, lvl, idx)) {
        newBest = true;
        s->setSingleStageScore(0, lvl, idx, score);
    } else {
        newBest = false;
    }
    // Stores the best result, so a replay with fewer stars does not lower it.
    if (stars > s->getSingleStageStarPoint(0, lvl, idx)) s->setSingleStageStarPoint(0, lvl, idx, stars);
    const int clears = static_cast<int>(s->getAppData(3, 0));
    // Stops counting at 32767, a value a float still holds exactly.
    if (clears <= 32766) s->setAppData(3, 0, static_cast<float>(clears + 1));
    scene->sendLeaderBoardScore_SingleStar();
    scene->sendSingleAchievement();
    scene->sendLeaderBoardScore_SingleClear();
    scene->sendProgressAchievement();
    s->saveSaveData();
}

void StageSolver_mh::stepBookkeeping(float dt) {
    stateTime += dt;
    // A win moves on at the first step, while a loss leaves its message up for 2.5 seconds.
    const float wait = isWin ? 0.0f : 2.5f;
    if (stateTime >= wait) {
        stateTime = 0.0f;
        if (isWin) {
            GameServices_mh* s = svc();
            const int idx = PlayScene_mh::m_stageIdx;
            int ti = -1;
            if (gameMode() == kModeStage && s->getEventOn()) {
                const int start = s->getEventStartStage();
                if (idx >= start) {
                    // Rewards lie three stages apart: with a start index of 10, indices 10, 13 and
                    // 16 give rewards 0, 1 and 2. Each flag lets its reward come once, and the
                    // third ends the event.
                    if (idx == start && !s->getEventStageCleared(0)) {
                        s->setEventStageCleared(0, 1);
                        ti = 0;
                    } else if (idx == start + 3 && !s->getEventStageCleared(1)) {
                        s->setEventStageCleared(1, 1);
                        ti = 1;
                    } else if (idx == start + 6 && !s->getEventStageCleared(2)) {
                        s->setEventStageCleared(2, 1);
                        s->setEventOn(false);
                        ti = 2;
                    }
                }
            }
            if (ti >= 0) {
                // Both copies are set before changeState, because entering kEventReward reads the
                // engine's own.
                m_treasureIndex = ti;
                scene->m_treasureIndex = ti;
                changeState(kEventReward);
                s->saveSaveData();
            } else {
                changeState(kSuccess);
            }
        } else {
            changeState(kFail);
        }
    }
    // Switched off so the opponent makes no further moves that could end the game a second time.
    if (aiActive) {
        aiActive = false;
        sceneFlag4 = false;
    }
}

// ---------------------------------------------------------------- worker

void StageSolver_mh::startSolveThread() {
    solvePolls = 0;
    solveThread.StartThread();
    engine::Director::getInstance()->getScheduler()->schedule(ENGINE_TIMER(StageSolver_mh::readSolveThread), this, 0.1f,
                                                               false);
}

void StageSolver_mh::readSolveThread(float) {
    // Ends the polling whether the worker raised stop or the limit below did.
    if (solveThread.stop) {
        engine::Director::getInstance()->getScheduler()->unschedule(ENGINE_TIMER(StageSolver_mh::readSolveThread), this);
        return;
    }
    // At one poll every 0.1 seconds, 1200 polls are about 120 seconds. The poll after that finds
    // stop set and unschedules the timer.
    if (++solvePolls >= 1200) solveThread._stop();
}

// ---------------------------------------------------------------- utilities

BlockData_mh* StageSolver_mh::getBlock(int f, int r, int c) const {
    // Searches by the tiles' own coordinates, not through the slot grid. Tiles flying out have
    // left tileList and are not found.
    for (BlockData_mh* t : tileList)
        if (t->floor == f && t->row == r && t->column == c) return t;
    return nullptr;
}

engine::Node* StageSolver_mh::getBlockSprite(int f, int r, int c) const {
    BlockData_mh* t = getBlock(f, r, c);
    return t ? t->image : nullptr;
}

void StageSolver_mh::addAniSprite(engine::Node* node) {
    if (!node) return;
    // Keeps the node valid while it is listed; removeAniSprite or clearAniSprite gives this
    // reference back.
    node->retain();
    aniSprites.push_back(node);
}

void StageSolver_mh::removeAniSprite(engine::Node* node) {
    auto it = std::find(aniSprites.begin(), aniSprites.end(), node);
    // Only listed nodes carry our reference, so any other node is left alone and not released.
    if (it == aniSprites.end()) return;
    aniSprites.erase(it);
    node->stopAllActions();
    node->removeFromParentAndCleanup(true);
    node->release();
}

void StageSolver_mh::clearAniSprite() {
    for (engine::Node* n : aniSprites) {
        n->stopAllActions();
        n->removeFromParentAndCleanup(true);
        n->release();
    }
    aniSprites.clear();
}
