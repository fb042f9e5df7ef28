/*
 * Runs a tile-matching board as a state machine for stage, versus and arcade games. A loaded
 * record fills stageData, initData and initBlocks size the board, resetBlock queues the deal, and
 * makeBlocks builds the tiles over several frames. From then on onTimer advances clocks and
 * animations and decides when a board is cleared, stuck or out of time. Removals pass through
 * removePair, which moves tiles from the grid and tileList into removingList, while its callers
 * lower remaining. changeState resets the selection and all tile looks, so marks must be set after
 * it.
 */
#include "board/StageSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/BlockData.h"
#include "board/GameServices.h"
#include "board/StageData.h"
#include "board/StageRecord.h"
#include "board/StageSolverAI.h"
#include "board/SolverLists.h"
#include "engine/engine.h"
#include "engine/Skeleton.h"
#include "foundation/Saturate.h"
#include "foundation/TNZoomScrollView.h"
#include "foundation/TiledSprite.h"
#include "foundation/tnutils.h"
#include "scenes/shisen/PlayScene.h"

namespace {

GameServices* svc() { return gameServices(); }
void sound(const char* key) { svc()->playSoundEffect(key); }

// Waits compare the float sum of the frame times itself: sixty 1/60 s frames sum to a hair
// under one second, so a one-second wait ends on the 61st frame.
bool reached(float t, float limit) { return t >= limit; }

void setShown(engine::Node* n, bool on) {
    if (n) n->setVisible(on);
}

// Takes the pointer off the list without destroying the tile or releasing the node. The result
// tells whether it was listed, and several callers destroy or release only on true.
template <class T>
bool eraseFrom(std::vector<T*>& list, T* item) {
    return eraseFirstWhere(list, [item](const T* e) { return e == item; });
}

}  // namespace

// ---------------------------------------------------------------- worker thread

void SolveThread::_Run() {
    // The worker does no search of its own: it raises done under the mutex, and readSolveThread
    // notices that at its next poll and unschedules itself.
    second = false;
    mutex.Lock();
    done = true;
    second = true;
    mutex.Unlock();
}

// The body touches this object's flags and mutex: wait for it before they go.
SolveThread::~SolveThread() { Close(); }

// Resets the flags for a new run. An earlier run must be closed first, since it could still write
// done and second after they were cleared here.
void SolveThread::_init(StageSolver* owner) {
    engine = owner;
    done = false;
    second = false;
    third = false;
    m_bAutoDelete = false;
    m_bRunning = true;
}

// Sets flags only and does not wait. Close, called by the destructor and startSolveThread, is what
// waits for the thread.
void SolveThread::_stop() {
    m_bRunning = false;
    done = true;
}

// ---------------------------------------------------------------- construction

int StageSolver::gameMode() { return PlayScene::m_gamemode; }

StageSolver::StageSolver(PlayScene* s)
    : state(0), savedState(0), owner(nullptr), scene(nullptr), stageData(nullptr), ai(nullptr), arcadeLevel(0),
      tileSet(0), timeLimit(0), elapsed(0), starTimes{0, 0, 0}, idleTime(0), lastMatchTime(0), aiActive(false),
      aiPace(0), versusValues{0, 0}, turn(0), decided(false), win(false), draw(false), running(false),
      ended(false), endMarked(false), m_bOppGaveUp(false), m_bMyRetry(false), m_bOppRetry(false),
      sceneFlag4(false), score(0), oppRemoved(0), newBest(false), bestScore(0), bestStars(0), stars(0),
      continueMarker(false), m_continueCount(0), stateTime(0), multiMapIndex(0), m_bOppBoardTinted(false),
      m_bInvitedInPlay(false), m_bHostFlag(false), m_bGuestFlag(false), m_bThirdFlag(false), multiTileTotal(0),
      myRemaining(0), oppRemaining(0), boardScale(1), boardOffset{0, 0}, removedCount(0), hasSelection(false),
      selectedZ(0), selectedPos{0, 0, 0}, selectedTile(nullptr), showNoTouch(true), hintOn(false),
      removeOneOn(false), removeHLineOn(false), removeVLineOn(false), hintSlots{0, 0, 0, 0, 0, 0, 0, 0},
      hintTile1(nullptr), hintTile2(nullptr), hintEffect1(nullptr), hintEffect2(nullptr), guideH(nullptr),
      guideV(nullptr), selCard(nullptr), solvePolls(0), m_dealt(0) {
    solveThread._init(this);
    solveThread.done = false;
    // Read as the integer it is saved as; a set the game has no atlas for is the first one.
    tileSet = svc()->getAppDataInt(0, 2);
    if (tileSet < 0 || tileSet > 7) tileSet = 0;
    owner = scene = s;
    engine::Node* fxLayer = scene ? scene->m_effectFollowLayer : nullptr;
    // The hint effects have no parent yet, so the retain is what keeps them alive. setHintOn later
    // hangs them on a tile's image, and the destructor gives the reference back.
    for (engine::skel::SkeletonNode** e : {&hintEffect1, &hintEffect2}) {
        *e = svc()->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f);
        if (!*e) continue;
        (*e)->setPosition(33.0f, 42.0f);
        (*e)->retain();
        (*e)->setVisible(false);
    }
    // The card starts with the picture of kind 0 and the others follow in ascending order, because
    // showSelectingCard passes a tile kind as the frame index.
    selCard = TiledSprite::createWithSpriteFrameName("object1_00.webp", nullptr);
    if (selCard) {
        selCard->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        selCard->setPosition(0.0f, 0.0f);
        selCard->retain();
        if (fxLayer) fxLayer->addChild(selCard);
        for (int k = 1; k < kKinds; ++k) {
            char name[32];
            std::snprintf(name, sizeof(name), "object1_%02d.webp", k);
            if (engine::SpriteFrame* f = engine::SpriteFrameCache::getInstance()->getFrame(name)) selCard->addFrame(f);
        }
        selCard->setVisible(false);
    }
    // Both guide lines are created once and afterwards only shown and hidden. The extra reference
    // keeps them valid even if the effect layer goes first.
    guideH = svc()->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f);
    guideV = svc()->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f);
    for (engine::skel::SkeletonNode* g : {guideH, guideV}) {
        if (!g) continue;
        g->setPosition(33.0f, 42.0f);
        g->retain();
        if (fxLayer) fxLayer->addChild(g);
        g->setVisible(false);
    }
    if (guideH) guideH->setAnimation(0, "guideline_horizontal", true);
    if (guideV) guideV->setAnimation(0, "guideline_vertical", true);
    stageData = new StageData();
    ai = new StageSolverAI();
    state = savedState = 0;
    changeState(kInitial);
    stars = 0;
    boardScale = 1;
}

StageSolver::~StageSolver() {
    // The scheduled poll holds a pointer to this object, so it is cancelled before anything is
    // freed.
    engine::Director::getInstance()->getScheduler()->unschedule(ENGINE_TIMER(StageSolver::readSolveThread), this);
    freeList.clear();
    pairList.clear();
    undoList.clear();
    // A hint effect may be a child of a tile's image. It comes off before the tiles are destroyed,
    // without cleanup, and is released further down.
    for (engine::skel::SkeletonNode* e : {hintEffect1, hintEffect2})
        if (e) e->removeFromParentAndCleanup(false);
    destroyAll(tileList);
    destroyAll(removingList);
    // unDo and shuffle fill these lists with tiles that tileList holds too. They are already
    // destroyed by now, so the lists are only emptied.
    undoingList.clear();
    shuffleList.clear();
    clearAniSprite();
    clearBarricadeSprite();
    freeBoard();
    delete stageData;
    delete ai;
    for (engine::skel::SkeletonNode* e : {hintEffect1, hintEffect2, guideH, guideV})
        if (e) {
            e->removeFromParentAndCleanup(true);
            e->release();
        }
    if (selCard) {
        selCard->removeFromParentAndCleanup(true);
        selCard->release();
    }
}

// Puts the values of a run back to their start. state is assigned directly instead of through
// changeState, so no overlay is shown or hidden. Tiles, grid and stageData are left as they are;
// resetGame deals with those.
void StageSolver::init() {
    state = kInitial;
    savedState = 0;
    arcadeLevel = 0;
    timeLimit = elapsed = idleTime = lastMatchTime = 0;
    aiActive = false;
    decided = win = draw = running = ended = endMarked = false;
    score = oppRemoved = 0;
    newBest = false;
    bestScore = bestStars = stars = 0;
    continueMarker = false;
    m_continueCount = 0;
    multiMapIndex = 0;
    boardScale = 1;
}

// ---------------------------------------------------------------- geometry

float StageSolver::tileX(int column) const { return std::trunc(boardOffset[0] + 33.0f + 58.0f * column); }

// Row 0 is the top row. On a board of 12 rows it lies 42 + 78 x 11 = 900 above the vertical
// offset, and row 11 lies 42 above it. Truncation keeps tiles on whole units.
float StageSolver::tileY(int r) const { return std::trunc(boardOffset[1] + 42.0f + 78.0f * (NR - 1 - r)); }

BlockData* StageSolver::tileAt(int r, int c) const { return static_cast<BlockData*>(at(r, c)); }

// ---------------------------------------------------------------- stage record and deal

static_assert(int{StageSolver::kModeStage} == kStageRecordStage &&
                  int{StageSolver::kModeVersus} == kStageRecordVersus &&
                  int{StageSolver::kModeArcade} == kStageRecordArcade,
              "the engine's modes number the stage files");

// The mode is read at the time of the call, so m_gamemode must be set before. In arcade mode stage
// number 3 becomes index 2 and draws one of the records 10 to 14.
bool StageSolver::loadStageDataFromAll(int stageNumber) {
    static const StageFiles kFiles = {"raw/stage_all.dat", "raw/stage_m_all.dat", "raw/stage_a_all.dat"};
    // An arcade level holds five layouts; one of them is drawn.
    return loadStageRecord(*svc(), *stageData, gameMode(), stageNumber, kFiles,
                           [](int i) { return i * 5 + static_cast<int>(tnutils::rand() % 5); });
}

// Uses the number of entries queued at the last reset, which stays above 0 after the final tile
// has gone. That lets onTimer tell a cleared board from one that was never dealt.
bool StageSolver::hasLayout() const { return m_dealt > 0; }

// Takes the board down before a new deal. A tile being removed has already left tileList in
// removeBlockData, so destroying both lists reaches each tile once.
void StageSolver::clearBlocks() {
    clearAniSprite();
    hideSelectingCard();
    // The effects come off the tile images first and without cleanup, so they outlive those images
    // and can serve the next deal.
    for (engine::skel::SkeletonNode* e : {hintEffect1, hintEffect2})
        if (e) {
            e->removeFromParentAndCleanup(false);
            e->setVisible(false);
        }
    destroyAll(tileList);
    destroyAll(removingList);
    undoingList.clear();
    shuffleList.clear();
    clearBarricadeSprite();
    freeBoard();
    // These may point at tiles destroyed just above, so they must be dropped before a later hint
    // or state change uses them.
    hintTile1 = hintTile2 = nullptr;
    selectedTile = nullptr;
    hasSelection = false;
}

// Needs a loaded record and must run before tiles are placed: tileX, tileY and the grid loops use
// the NR, NC, scale and offsets set here. The tile pointers are dropped without being read, as
// clearBlocks may already have destroyed the tiles.
void StageSolver::initData() {
    removedCount = 0;
    hasSelection = false;
    selectedZ = 0;
    selectedPos[0] = selectedPos[1] = selectedPos[2] = 0;
    selectedTile = nullptr;
    showNoTouch = true;
    hintOn = false;
    removeOneOn = removeHLineOn = removeVLineOn = false;
    for (int& h : hintSlots) h = 0;
    hintTile1 = hintTile2 = nullptr;
    const int rows = stageData->rowCount, cols = stageData->colCount;
    NR = rows;
    NC = cols;
    // Board size in tile units, less most of the border ring (two rows are 156 high, two columns
    // 116 wide). With 12 rows and 10 columns h is 787 and w is 472, so the scale is the smaller of
    // 850 / 787 and 700 / 472, about 1.08. A record without rows or columns gives negative sizes
    // and keeps the earlier scale.
    const float h = 78.0f * rows - 149.0f, w = 58.0f * cols - 108.0f;
    if (h > 0 && w > 0) {
        boardScale = std::min(850.0f / h, 700.0f / w);
        boardOffset[0] = (700.0f / boardScale - w) / 2.0f - 58.0f;
        boardOffset[1] = ((850.0f / boardScale - h) / boardScale) / 2.0f - 78.0f;
    }
    if (scene && scene->m_tileLayer) scene->m_tileLayer->setScale(boardScale);
    // The effect layer takes its place and scale from the tile layer, so that guides and effects
    // line up with the tiles under them.
    if (scene && scene->m_effectFollowLayer) {
        scene->m_effectFollowLayer->setScale(boardScale * scene->baseScale());
        if (scene->m_tileLayer) scene->m_effectFollowLayer->setPosition(scene->m_tileLayer->getPosition());
    }
}

void StageSolver::initBlocks() { allocBoard(stageData->rowCount, stageData->colCount); }

StageSolver* StageSolver::resetBlock() {
    // Every reset starts without a layout: a record that deals nothing must not leave the
    // previous deal's count (or queue) behind, or an empty board would be played and booked.
    m_dealt = 0;
    if (stageData->tileCount <= 0) {
        createQueue.clear();
        return this;
    }
    ai->init();
    ai->setBoard(stageData);
    // Set before any tile exists. With remaining below 1, onTimer would stop a stage or versus
    // game.
    remaining = stageData->tileCount;
    targetPairs = stageData->targetPairs;
    if (!hasBoard()) initBlocks();
    // This only fills createQueue; makeBlocks builds the tiles later. The number queued, not the
    // record's tile count, is what hasLayout goes by.
    const int queued = planDeal(*stageData, createQueue);
    m_dealt = queued;
    return this;
}

// Takes at most nine queue entries per call, so a deal is spread over frames: 20 entries need
// three calls (9, 9 and 2). The call that empties the queue also runs makeBlocksEnd. Later calls
// return true at once, which lets onTimer carry on with the start animation.
bool StageSolver::makeBlocks() {
    if (createQueue.empty()) return true;
    int made = 0;
    while (!createQueue.empty()) {
        const _Block3 b = createQueue.front();
        createQueue.pop_front();
        // Value 0 is an entry without a tile, and any other value is the kind plus one, so value 1
        // builds kind 0. Entries off the board are dropped.
        if (b.value != 0 && chkBoardIn(0, b.y, b.x)) {
            auto* t = new BlockData(this, b.value - 1, 0, b.y, b.x);
            // The tile goes into the grid before refreshLook, which would give a tile with an
            // empty cell the kNoTouch look.
            setAt(b.y, b.x, t);
            tileList.push_back(t);
            refreshLook(t);
        }
        if (createQueue.empty()) {
            makeBlocksEnd();
            return true;
        }
        if (++made >= 9) return false;
    }
    return true;
}

void StageSolver::makeBlocksEnd() {
    for (int r = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c) {
            signed char& ct = cellTypes[r * NC + c];
            // A negative cell type becomes a plain empty cell here. Only type 2, the barricade,
            // goes on to get a sprite.
            if (ct < 0) ct = 0;
            if (ct != 2) continue;
            engine::Sprite* b = engine::Sprite::createFromFrameName("gameui/object_hindrance.webp");
            if (!b) b = engine::Sprite::createFromFile("gameui/object_hindrance.webp");
            if (!b) continue;
            b->setPosition(tileX(c), tileY(r));
            // barricadeSprites holds its own reference, which clearBarricadeSprite gives back.
            b->retain();
            if (scene && scene->m_tileLayer) scene->m_tileLayer->addChild(b, 2 * (r + c + NC));
            barricadeSprites.push_back(b);
        }
    // The order counts: the shuffle comes first, then the search for pairs on the shuffled board,
    // then the placing of the images. The layer, hidden on entering kReady or kArcadeNext, is
    // shown last, so the player does not see the tiles being arranged.
    procShuffle_1(false);
    getEliminations();
    reFreshBoardPosition(0);
    if (scene && scene->m_tileLayer) scene->m_tileLayer->setVisible(true);
    if (scene) scene->showEffectLayer(0, 0);
}

// Deals the next board after a cleared one. arcadeLevel stops at 4, so the fifth and all later
// boards draw from records 20 to 24. score and elapsed are not reset, so both run on from board to
// board.
void StageSolver::resetArcadeGame() {
    clearBlocks();
    arcadeLevel = std::min(arcadeLevel + 1, 4);
    loadStageDataFromAll(arcadeLevel + 1);
    initData();
    initBlocks();
    resetBlock();
    changeState(kArcadeNext);
}

// ---------------------------------------------------------------- looks

void StageSolver::refreshLook(BlockData* t) {
    if (!t) return;
    // A tile looks untouchable when its own grid cell is empty or a barricade, and only while
    // showNoTouch is on. The result replaces a hinted or selected look, so callers set those again
    // afterwards.
    int look = BlockData::kNormal;
    if (showNoTouch && (!at(t->row, t->col) || isBarricade(t->row, t->col))) look = BlockData::kNoTouch;
    t->setState(look);
}

// Refreshes the tiles within one row and two columns of either cell. For row 4, column 5 that
// covers rows 3 to 5 and columns 3 to 7. The floor arguments are ignored.
void StageSolver::reFreshBoardState(int, int r1, int c1, int, int r2, int c2) {
    for (BlockData* t : tileList) {
        const bool near1 = std::abs(t->row - r1) <= 1 && std::abs(t->col - c1) <= 2;
        const bool near2 = std::abs(t->row - r2) <= 1 && std::abs(t->col - c2) <= 2;
        if (near1 || near2) refreshLook(t);
    }
    checkBlockState();
}

// Treats the grid as the truth: each tile gets the row and column of the cell that holds it, then
// its place on screen and its look. Tiles outside the grid, such as those being removed, are not
// moved. Hint and selection looks are lost and must be set again.
void StageSolver::reFreshBoardPosition(int) {
    for (int r = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c) {
            BlockData* t = tileAt(r, c);
            if (!t) continue;
            t->setPos(0, r, c);
            if (t->image) {
                t->image->setLocalZOrder(tileZ(r, c));
                t->image->setPosition(tileX(c), tileY(r));
            }
            refreshLook(t);
        }
    if (scene && scene->m_tileLayer) scene->m_tileLayer->sortAllChildren();
    checkBlockState();
}

// The same pass as reFreshBoardPosition, except that images stay where they are drawn. A tile's
// stored cell can therefore differ from its place on screen until positions are refreshed.
void StageSolver::reFreshBoardNoPosition() {
    for (int r = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c) {
            BlockData* t = tileAt(r, c);
            if (!t) continue;
            t->setPos(0, r, c);
            if (t->image) t->image->setLocalZOrder(tileZ(r, c));
            refreshLook(t);
        }
    if (scene && scene->m_tileLayer) scene->m_tileLayer->sortAllChildren();
    checkBlockState();
}

// Hangs one looping effect on each tile's image, started again from its setup pose. It must follow
// setState(kHinted), because a change of look takes the hint effects off the image. An effect is
// taken off its former parent first, since a node can have only one.
void StageSolver::setHintOn(BlockData* a, BlockData* b) {
    hintTile1 = a;
    hintTile2 = b;
    auto attach = [](engine::skel::SkeletonNode* e, BlockData* t) {
        if (!e || !t || !t->image) return;
        e->removeFromParentAndCleanup(false);
        t->image->addChild(e);
        e->setVisible(true);
        e->clearTracks();
        e->setSetupPose();
        e->setAnimation(0, "tile_hint", true);
    };
    attach(hintEffect1, a);
    attach(hintEffect2, b);
}

// Each tile is compared with both hint tiles, so the order of the arguments does not matter.
// hintOn, hintTile1 and hintTile2 keep their values.
void StageSolver::setHintOff(BlockData* a, BlockData* b) {
    if (a) takeHintOff(a->image, a == hintTile1, a == hintTile2, hintEffect1, hintEffect2);
    if (b) takeHintOff(b->image, b == hintTile1, b == hintTile2, hintEffect1, hintEffect2);
}

void StageSolver::hideSelectingCard() {
    if (selCard) {
        selCard->setVisible(false);
        selCard->setScale(1.0f);
    }
    setShown(guideH, false);
    setShown(guideV, false);
}

// Fills the card again from the frames now in the cache. The old frames are released by hand
// because the list is emptied directly, and the count returns to 0 so that index and kind match
// again.
void StageSolver::reloadSelBlockSprite() {
    if (!selCard) return;
    for (engine::SpriteFrame* f : *selCard->m_pFrames) f->release();
    selCard->m_pFrames->clear();
    selCard->m_nCount = 0;
    for (int k = 0; k < kKinds; ++k) {
        char name[32];
        std::snprintf(name, sizeof(name), "object1_%02d.webp", k);
        if (engine::SpriteFrame* f = engine::SpriteFrameCache::getInstance()->getFrame(name)) selCard->addFrame(f);
    }
}

void StageSolver::showAllCard() {
    for (BlockData* t : tileList) t->setState(BlockData::kNormal);
    if (selectedTile) selectedTile->setState(BlockData::kNormal);
    hasSelection = false;
    selectedTile = nullptr;
}

void StageSolver::hideAllCard() {
    for (BlockData* t : tileList) t->setState(BlockData::kFaceDown);
}

// Finds a pair and stores it, but leaves the marking to setHint. The marks of an earlier hint come
// off first, while hintTile1 and hintTile2 still name its tiles.
bool StageSolver::getHint() {
    if (hintOn) {
        if (hintTile1) hintTile1->setState(BlockData::kNormal);
        if (hintTile2) hintTile2->setState(BlockData::kNormal);
        setHintOff(hintTile1, hintTile2);
    }
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!findHint(&r1, &c1, &r2, &c2)) {
        hintOn = false;
        return false;
    }
    // The first tile's floor, row and column go to entries 1 to 3 and the second tile's to 5 to 7.
    hintSlots[1] = 0;
    hintSlots[2] = r1;
    hintSlots[3] = c1;
    hintSlots[5] = 0;
    hintSlots[6] = r2;
    hintSlots[7] = c2;
    hintTile1 = getBlock(0, r1, c1);
    hintTile2 = getBlock(0, r2, c2);
    hintOn = true;
    return true;
}

void StageSolver::setShowNoTouchOn() {
    showNoTouch = true;
    reFreshBoardPosition(0);
    // The refresh above recomputed every look in the grid, so the hint and the selection are
    // marked again here, looks before effects.
    if (hintOn) {
        if (hintTile1) hintTile1->setState(BlockData::kHinted);
        if (hintTile2) hintTile2->setState(BlockData::kHinted);
        setHintOn(hintTile1, hintTile2);
    }
    if (hasSelection && selectedTile) selectedTile->setState(BlockData::kSelected);
}

// ---------------------------------------------------------------- removal and items

void StageSolver::removePair(BlockData* t1, BlockData* t2, int type, float delay, int c1x, int c1y, int c2x,
                             int c2y) {
    // Starts the removal of a pair and takes both tiles out of play at once. Types 0 and 4 draw
    // the joining line through the two corners, 1 is the one-pair item, 2 and 3 are the row and
    // column items. The callers must lower remaining and raise removedCount themselves.
    if (!t1 || !t2) return;
    // The tiles are destroyed when their animation ends, so unDo rebuilds them from these values
    // instead of keeping pointers.
    undoList.push_back({t1->col, t1->row, t1->floor, t2->col, t2->row, t2->floor, t1->kind});
    idleTime = 0;
    if (gameMode() == kModeArcade) {
        // The arcade bonus depends on the time since the last pair: up to 1.5 s earns 3000, up to
        // 2.0 s earns 500 and anything longer 100, so a gap of 1.8 s gives 500. The items (types 1
        // to 3) earn 3000 at any gap. In a bomb all pairs share one elapsed value, so from the
        // second on the gap is 0.
        const float gap = elapsed - lastMatchTime;
        int bonus;
        if (type == 1 || type == 2 || type == 3) bonus = 3000;
        else if (gap <= 1.5f) bonus = 3000;
        else if (gap <= 2.0f) bonus = 500;
        else bonus = 100;
        lastMatchTime = elapsed;
        score += bonus;
    }
    float d1 = delay, d2 = 0;
    bool effect = false;
    switch (type) {
        case 0:
        case 4: {
            // Points are in cells, with the column as x and the row as y. The returned value is
            // added to the delay of both tiles, so they start together.
            const float line = t1->setRemoveLine(engine::Vec2(float(t1->col), float(t1->row)),
                                                 engine::Vec2(float(c1x), float(c1y)),
                                                 engine::Vec2(float(c2x), float(c2y)),
                                                 engine::Vec2(float(t2->col), float(t2->row)), 4);
            d1 = line + delay;
            d2 = 0.3f;
            effect = true;
            break;
        }
        case 1:
            d2 = 0.2f;
            break;
        case 2:
        case 3:
            d1 = delay + 0.55f;
            d2 = 0.3f;
            effect = true;
            break;
        default:
            break;
    }
    t1->initRemove(1, 0, 0, d1, d2, effect);
    t2->initRemove(1, 0, 0, d1, d2, effect);
    setHintOff(t1, t2);
    removeBlockData(t1);
    removeBlockData(t2);
    if (gameMode() == kModeArcade && elapsed < 0) elapsed = 0;
    if (scene && scene->m_boardScroll) scene->m_boardScroll->initTouchesZoom();
}

// Switching on also shows the item layer. Switching off only clears the flag; setNotUseItemState
// is what hides the layer and clears all three item flags.
void StageSolver::setRemoveOne(bool on) {
    removeOneOn = on;
    if (on) setUseItemState(1);
}

void StageSolver::setremoveHLine(bool on) {
    removeHLineOn = on;
    if (on) setUseItemState(2);
}

void StageSolver::setremoveVLine(bool on) {
    removeVLineOn = on;
    if (on) setUseItemState(3);
}

void StageSolver::setNotUseItemState() {
    if (scene) {
        setShown(scene->m_itemUseLayer, false);
        setShown(scene->m_itemUseLayer2, false);
    }
    removeOneOn = removeHLineOn = removeVLineOn = false;
}

// Items 1 to 3 light the indicator at item - 1, and 5 hides both layers. Any other value shows the
// layers without an indicator.
void StageSolver::setUseItemState(int item) {
    if (!scene) return;
    if (item == 5) {
        setShown(scene->m_itemUseLayer, false);
        setShown(scene->m_itemUseLayer2, false);
        return;
    }
    for (engine::Node* m : scene->m_itemIndicator) setShown(m, false);
    setShown(scene->m_itemUseLayer, true);
    setShown(scene->m_itemUseLayer2, true);
    if (item >= 1 && item <= 3) setShown(scene->m_itemIndicator[item - 1], true);
}

void StageSolver::clearHintMarks() {
    if (!hintOn) return;
    hintOn = false;
    if (hintTile1) hintTile1->setState(BlockData::kNormal);
    if (hintTile2) hintTile2->setState(BlockData::kNormal);
    setHintOff(hintTile1, hintTile2);
}

// Takes one item from the stock and saves at once. Cell 4 is the one-pair item, 5 the row item and
// 6 the column item. Callers come here only after a pair was removed, so a use without effect
// costs nothing.
void StageSolver::spendItem(int sub) {
    svc()->setAppData(0, sub, svc()->getAppData(0, sub) - 1);
    if (scene) scene->refreshUi();
    svc()->saveSaveData();
}

// Removes x with another tile of its kind, without asking whether a path joins them. The result is
// true in every case, also for null or when no partner is found, so it does not tell whether a
// pair went.
bool StageSolver::removeOne(BlockData* x) {
    if (!x) return true;
    clearHintMarks();
    if (hasSelection && selectedTile) selectedTile->setState(BlockData::kNormal);
    hasSelection = true;
    selectedZ = (x->image ? x->image->getLocalZOrder() : tileZ(x->row, x->col)) + 1;
    selectedPos[0] = x->floor;
    selectedPos[1] = x->row;
    selectedPos[2] = x->col;
    selectedTile = x;
    _Point3 p{x->col, x->row, 0};
    auto* y = static_cast<BlockData*>(getRandomBlockValue(&p, x->kind));
    bool removed = false;
    // Without a partner (a board that broke the even-count rule) nothing is removed or spent.
    if (y) {
        removePair(y, x, 1, 0, 0, 0, 0, 0);
        // The count falls as soon as the removal starts, while both tiles are still on screen.
        // undoingBlocks raises it again, one tile at a time.
        remaining -= 2;
        myRemaining = remaining;
        removedCount += 2;
        removed = true;
    }
    hasSelection = false;
    hintOn = false;
    setHintOff(x, nullptr);
    if (selectedTile) selectedTile->setState(BlockData::kNormal);
    selectedTile = nullptr;
    checkBlockState();
    // The board has changed, so the free pairs are searched again before onTimer next looks at
    // pairCount.
    getEliminations();
    setNotUseItemState();
    if (removed) spendItem(4);
    return true;
}

void StageSolver::startMissileAnimation(BlockData* x, bool horizontal) {
    engine::Node* layer = scene ? scene->m_effectFollowLayer : nullptr;
    engine::skel::SkeletonNode* fx = svc()->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f);
    if (!fx || !layer) return;
    const std::string name = horizontal ? "missile_horizontal" : "missile_vertical";
    const float ix = x->image ? x->image->getPositionX() : tileX(x->col);
    const float iy = x->image ? x->image->getPositionY() : tileY(x->row);
    // A line effect follows the tile on one axis only: a horizontal one takes the tile's y and a
    // fixed x, a vertical one the reverse.
    if (horizontal) fx->setPosition(383.0f, iy);
    else fx->setPosition(ix, 392.0f);
    layer->addChild(fx);
    fx->setAnimation(0, name, false);
    // No list of this class holds the effect, so it has to remove itself. That goes through a
    // short action, so the node is not taken off its parent while its own listener is still
    // running.
    fx->setCompleteListener([fx, name](engine::skel::TrackEntry* e) {
        if (e && e->getAnimation() && tnutils::iequals(e->getAnimation()->getName(), name))
            fx->runAction(engine::Sequence::create(engine::DelayTime::create(0.01f), engine::RemoveSelf::create(true),
                                                   nullptr));
    });
}

// Pairs the tiles of x's row or column with partners of the same kind and removes them, without
// asking for a path. A tile that gets no partner stays on the board.
bool StageSolver::missile(BlockData* x, bool horizontal) {
    if (!x) return true;
    clearHintMarks();
    startMissileAnimation(x, horizontal);
    if (hasSelection && selectedTile) selectedTile->setState(BlockData::kNormal);
    hasSelection = true;
    selectedZ = (x->image ? x->image->getLocalZOrder() : tileZ(x->row, x->col)) + 1;
    selectedPos[0] = x->floor;
    selectedPos[1] = x->row;
    selectedPos[2] = x->col;
    selectedTile = x;
    hasSelection = false;
    hintOn = false;
    setHintOff(x, nullptr);
    x->setState(BlockData::kNormal);
    selectedTile = nullptr;

    const int lineRow = x->row, lineCol = x->col;
    const int type = horizontal ? 2 : 3;
    float d = 0;
    int pairs = 0;
    for (int r = NR - 1; r >= 0; --r)
        for (int c = 0; c < NC; ++c) {
            // The cell is read afresh each time because removePair empties both cells of a pair. A
            // partner further along the scan is therefore not visited again.
            BlockData* y = tileAt(r, c);
            if (!y || (horizontal ? r != lineRow : c != lineCol)) continue;
            _Point3 p{c, r, 0};
            auto* z = static_cast<BlockData*>(horizontal ? getRandomBlockValueWOH(&p, y->kind)
                                                         : getRandomBlockValueWOV(&p, y->kind));
            if (!z) continue;
            removePair(y, z, type, d, 0, 0, 0, 0);
            remaining -= 2;
            myRemaining = remaining;
            removedCount += 2;
            // Each pair starts 0.08 s after the one before, so the third waits 0.16 s. Cells that
            // give no pair add no wait.
            d += 0.08f;
            ++pairs;
        }
    hasSelection = false;
    hintOn = false;
    checkBlockState();
    getEliminations();
    setNotUseItemState();
    // One item pays for the whole line, however many pairs went, and nothing is spent when none
    // did.
    if (pairs > 0) spendItem(horizontal ? 5 : 6);
    return true;
}

bool StageSolver::removeHLine(BlockData* x) { return missile(x, true); }

bool StageSolver::removeVLine(BlockData* x) { return missile(x, false); }

// Shows the touched tile's picture at one and a half times its size. With a line item armed, the
// matching guide follows the touch on one axis and stays fixed on the other; the row item is
// tested first.
void StageSolver::showSelectingCard(int kind, float x, float y) {
    if (selCard) {
        selCard->setTileIndex(kind);
        selCard->setVisible(true);
        selCard->setPosition(x, y);
        selCard->setScale(1.5f);
    }
    engine::Node* h = guideH;
    engine::Node* v = guideV;
    if (removeHLineOn) {
        if (h) {
            h->setPosition(360.0f, y - 39.0f);
            h->setVisible(true);
        }
    } else if (removeVLineOn) {
        if (v) {
            v->setPosition(x, 601.0f);
            v->setVisible(true);
        }
    } else {
        setShown(h, false);
        setShown(v, false);
    }
}

// Removes the listed pairs that can still go. One tile may stand in several pairs: with A-B and
// A-C listed, A-B goes first, A is then no longer found, and C stays. The result is true whenever
// the list was not empty.
bool StageSolver::setBomb() {
    if (pairList.empty()) return false;
    // A copy, so that the loop does not depend on pairList staying unchanged while tiles are
    // removed.
    const std::vector<_RemovePointPair> pairs = pairList;
    for (const _RemovePointPair& e : pairs) {
        BlockData* a = getBlock(e.z1, e.y1, e.x1);
        BlockData* b = getBlock(e.z2, e.y2, e.x2);
        if (!a || !b) continue;
        int c1x = 0, c1y = 0, c2x = 0, c2y = 0;
        // Earlier removals have changed the board, so the path is worked out again. The call also
        // gives the corners that removePair needs for the line.
        if (!canRemove(a->row, a->col, b->row, b->col, &c1x, &c1y, &c2x, &c2y)) continue;
        removePair(a, b, 4, 0, c1x, c1y, c2x, c2y);
        remaining -= 2;
        myRemaining = remaining;
        removedCount += 2;
    }
    hasSelection = false;
    hintOn = false;
    if (selectedTile) {
        selectedTile->setState(BlockData::kNormal);
        selectedTile = nullptr;
    }
    reFreshBoardPosition(0);
    getEliminations();
    return true;
}

bool StageSolver::unDo() {
    if (undoList.empty()) return false;
    // This comes before the tiles are added, because changeState drops the selection and resets
    // the look of every tile on the list.
    changeState(kUndo);
    const _RemovePointPair e = undoList.back();
    undoList.pop_back();
    // addBlock gives null for a cell off the board, so each use of a and b below allows for a
    // missing tile.
    BlockData* a = addBlock(e.value, e.z1, e.y1, e.x1);
    BlockData* b = addBlock(e.value, e.z2, e.y2, e.x2);
    engine::Vec2 pt(46.0f, 1088.0f);
    engine::Node* bar = scene ? scene->m_hudLayer : nullptr;
    if (gameMode() == kModeVersus && scene && scene->m_versusHud && bar)
        pt = bar->convertToNodeSpace(scene->m_versusHud->convertToWorldSpace(engine::Vec2(315.0f, 12.0f)));
    // The point is given in the HUD layer's coordinates, so it goes through world space into those
    // of the effect layer, which has its own scale and position.
    engine::Vec2 world = bar ? bar->convertToWorldSpace(pt) : pt;
    engine::Node* fx = scene ? scene->m_effectFollowLayer : nullptr;
    engine::Vec2 local = fx ? fx->convertToNodeSpace(world) : world;
    for (BlockData* t : {a, b}) {
        if (!t) continue;
        undoingList.push_back(t);
        t->initUndo(11, 0, 0, 0, 0, local.x, local.y);
    }
    // The restored pair is marked like a hint. hintOn stays set so that onTimer can mark it again
    // when the undo ends. remaining is not raised here but in undoingBlocks, as each tile
    // finishes.
    hintOn = true;
    hintTile1 = a;
    hintTile2 = b;
    if (a) a->setState(BlockData::kHinted);
    if (b) b->setState(BlockData::kHinted);
    setHintOn(hintTile1, hintTile2);
    getEliminations();
    return true;
}

// ---------------------------------------------------------------- state machine

bool StageSolver::changeState(int s) {
    // Asking for the current state does nothing, so entry actions do not run twice. exitState
    // still sees the old state and enterState the new one. Afterwards all listed tiles return to
    // their normal look and the selection is dropped, while hintOn and the hint tiles stay; a
    // caller that wants the hint visible has to mark it again.
    if (s == state) return false;
    exitState(state);
    state = s;
    stateTime = 0;
    enterState(s);
    hideSelectingCard();
    for (BlockData* t : tileList) t->setState(BlockData::kNormal);
    if (hasSelection && selectedTile) selectedTile->setState(BlockData::kNormal);
    hasSelection = false;
    selectedTile = nullptr;
    return true;
}

// Takes down the overlay that the state put up on entry. kUndo and kShuffle put up none and only
// refresh the UI.
void StageSolver::exitState(int s) {
    if (!scene) return;
    switch (s) {
        case kIntro:
        case kNoMoves:
        case kNoMovesOffer:
        case kTimeOver:
        case kArcadeTimeOver:
        case kBookkeeping:
        case kFinal:
            scene->hideEffectLayer(0);
            break;
        case kReady:
        case kArcadeNext:
            scene->hideEffectLayer(0);
            scene->refreshUi();
            break;
        case kUndo:
        case kShuffle:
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

void StageSolver::enterState(int s) {
    const int mode = gameMode();
    // Versus has one result page with a variant (0 won, 1 draw, 2 lost); the other modes choose a
    // page by singleType. The sound plays even without a scene.
    auto showResult = [this, mode](int singleType, int versusKind, const char* key) {
        if (scene) {
            if (mode == kModeVersus) scene->showEffectLayer(6, versusKind);
            else scene->showEffectLayer(singleType, 0);
        }
        sound(key);
    };
    switch (s) {
        case kIntro:
            sound("POP_WARN");
            if (scene) {
                scene->m_tutorPage = 0;
                scene->showEffectLayer(2, PlayScene::m_stageIdx + 1);
            }
            if (mode == kModeStage) {
                // Stage index 4 belongs to tutorial 1, any other index to tutorial 0.
                // isTutorialStage asks the same flags, so its answer can change once kIntro is
                // entered.
                const int idx = PlayScene::m_stageIdx == 4 ? 1 : 0;
                if (!svc()->getTutorEnd(idx)) svc()->setTutorEnd(idx, true, true);
            }
            break;
        case kReady:
            if (scene) {
                setShown(scene->m_tileLayer, false);
                scene->showEffectLayer(1, 0);
                scene->m_bFirstClear = false;
            }
            break;
        case kVersusEndWait:
            if (scene) {
                scene->showEffectLayer(0, 1);
                // win and draw must be final before this state is entered, as the result goes out
                // from here: 0 for won, 1 for lost, 2 for a draw. draw is tested first.
                if (mode == kModeVersus) scene->sendMsg_GameEnd_Wait(draw ? 2 : (win ? 0 : 1));
            }
            break;
        case kArcadeNext:
            if (scene) {
                setShown(scene->m_tileLayer, false);
                scene->showEffectLayer(1, 0);
            }
            break;
        case kNoMoves:
            sound("SND_GAME_MESSAGEOUT");
            if (scene) scene->showEffectLayer(3, 2);
            break;
        case kNoMovesOffer:
            sound("POP_WARN");
            if (scene) scene->showEffectLayer(3, 3);
            break;
        case kTimeOver:
            sound("SND_GAME_MESSAGEOUT");
            if (scene) scene->showEffectLayer(3, 4);
            break;
        case kArcadeTimeOver:
            sound("POP_WARN");
            if (scene) scene->showEffectLayer(3, 5);
            break;
        case kBookkeeping:
            // Runs on entry and not in onTimer, so a game is booked once although the state lasts
            // for many frames.
            bookkeeping();
            if (scene) {
                scene->showEffectLayer(3, 1 - (win ? 1 : 0));
                scene->checkReview();
            }
            break;
        // Result overlays: stage and arcade share the single-player pages, versus has its own.
        case kWon:
            showResult(4, 0, mode == kModeArcade && newBest ? "SND_GAME_ARCADE_RESULT" : "SND_GAME_RESULT_SUCCESS");
            break;
        case kLost:
            showResult(5, 2,
                       mode == kModeArcade ? (newBest ? "SND_GAME_ARCADE_RESULT" : "SND_GAME_RESULT_SUCCESS")
                                           : "SND_GAME_RESULT_FAIL");
            break;
        case kDraw:
            showResult(5, 1, mode == kModeArcade ? "SND_GAME_RESULT_SUCCESS" : "SND_GAME_RESULT_FAIL");
            break;
        default:
            break;
    }
}

// Writes the finished game into the save model, so win, draw, score and stars must be final.
// Arcade keeps a best score, versus counts a win or a loss, and stage mode also records the clear,
// the stars and the progress.
void StageSolver::bookkeeping() {
    GameServices* sv = svc();
    const int m = PlayScene::m_gamemode, l = PlayScene::m_levelIdx, s = PlayScene::m_stageIdx;
    if (m == kModeArcade) {
        const long long stored = sv->getSingleStageScore(m, l, s);
        // bestScore holds the earlier best even when this game beats it; newBest tells the two
        // cases apart.
        bestScore = static_cast<int>(stored);
        if (score > stored) {
            newBest = true;
            sv->setSingleStageScore(m, l, s, score);
            if (scene) scene->sendLeaderBoardScore_ArcadeScore();
        } else {
            newBest = false;
        }
        if (scene) scene->sendSingleAchievement2();
        sv->saveSaveData();
        return;
    }
    if (m == kModeVersus) {
        if (win && !draw) {
            sv->setWin(saturateInt32(static_cast<long long>(sv->getWin()) + 1));
            sv->addMyInfoWin(1);
            sv->saveSaveData();
            if (scene) {
                scene->sendLeaderBoardScore_MultiWin();
                scene->sendMultiAchievement();
                scene->sendMultiWinProgressAchievement();
            }
        } else {
            // Anything but an outright win lands here, so a draw counts as a loss.
            sv->setLose(saturateInt32(static_cast<long long>(sv->getLose()) + 1));
            sv->addMyInfoLose(1);
            sv->saveSaveData();
        }
        sv->sendMyWinLose();
        return;
    }
    if (scene) scene->m_bFirstClear = false;
    // Read before the win branch sets the flag, because the review counter and m_bFirstClear both
    // need to know how things stood before this game.
    const bool clearedBefore = sv->getSingleStageCleared(m, l, s);
    if (!sv->getReviewOk() && !clearedBefore) sv->setReviewPlayCnt(sv->getReviewPlayCnt() + 1);
    if (win) {
        const int S = sv->getStageCount();
        // s counts from 0. Winning the last stage puts the quest index one past the end. For an
        // earlier stage the index only rises: a win at s = 3 with the index at 7 leaves it at 7.
        if (s + 1 == S) sv->setQuestIndex(m, l, s + 1);
        if (s + 1 < S) {
            if (!(sv->getQuestIndex(m, l) > s)) sv->setQuestIndex(m, l, s + 1);
            sv->setSingleStageLocked(m, l, s + 1, 1);
        }
        if (!clearedBefore && scene) scene->m_bFirstClear = true;
        sv->setSingleStageCleared(m, l, s, 1);
        // Counts the lost tries since the last win: a win sets it to 0 and a loss adds one.
        sv->setSingleStagePlayCnt(m, l, s, 0);
        const long long stored = sv->getSingleStageScore(m, l, s);
        bestScore = static_cast<int>(stored);
        if (score > stored) {
            newBest = true;
            sv->setSingleStageScore(m, l, s, score);
        } else {
            newBest = false;
        }
        bestStars = sv->getSingleStageStarPoint(m, l, s);
        if (stars > bestStars) sv->setSingleStageStarPoint(m, l, s, stars);
        const float clears = sv->getAppData(3, 0);
        // The counter stops at 32767: a stored 32766 still passes and gains one, after which the
        // test fails.
        if (clears <= 32766.0f) sv->setAppData(3, 0, clears + 1);
        if (scene) {
            scene->sendLeaderBoardScore_SingleStar();
            scene->sendSingleAchievement();
            scene->sendSingleAchievement2();
            scene->sendLeaderBoardScore_SingleClear();
            scene->sendProgressAchievement();
        }
        sv->saveSaveData();
    } else {
        if (scene) {
            scene->sendSingleAchievement();
            scene->sendSingleAchievement2();
            scene->sendLeaderBoardScore_SingleStar();
            scene->sendLeaderBoardScore_SingleClear();
            scene->sendProgressAchievement();
        }
        sv->saveSaveData();
        sv->setSingleStagePlayCnt(m, l, s, sv->getSingleStagePlayCnt(m, l, s) + 1);
    }
}

// Sets the end flags but not the state, so callers follow it with changeState. Clearing running
// stops the clocks and the computer opponent, and ended blocks input.
void StageSolver::markWon() {
    decided = true;
    win = true;
    draw = false;
    running = false;
    ended = true;
    endMarked = true;
    m_bOppGaveUp = m_bMyRetry = m_bOppRetry = sceneFlag4 = false;
}

// Borrows all the end flags from markWon and turns only win around, so both endings stay alike.
void StageSolver::markLost() {
    markWon();
    win = false;
}

void StageSolver::initGame() { changeState(kSetUp); }

void StageSolver::readyGame() { changeState(kReady); }

void StageSolver::startGame() {
    running = true;
    changeState(kPlay);
}

// Stops the play clocks, the idle hint, the computer opponent and user input, which all need
// running. Animations stepped by onTimer go on.
void StageSolver::pauseGame() { running = false; }

void StageSolver::resumeGame() { running = true; }

// Leaves the game by way of kFinal and so skips kBookkeeping: no score, win or loss is recorded.
void StageSolver::stopGame() {
    ended = true;
    win = draw = false;
    changeState(kFinal);
}

// A versus game goes to kVersusEndWait first, where the result is sent to the other side. The
// other modes are booked at once.
void StageSolver::endGame(bool w, bool d) {
    m_bOppGaveUp = m_bMyRetry = m_bOppRetry = sceneFlag4 = false;
    running = false;
    ended = true;
    decided = true;
    endMarked = true;
    win = w;
    draw = d;
    changeState(gameMode() == kModeVersus ? kVersusEndWait : kBookkeeping);
}

// Books a versus game straight away, without the wait state that endGame goes through and the
// message sent on entering it.
void StageSolver::endGameBattleForced(bool w, bool d) {
    m_bOppGaveUp = m_bMyRetry = m_bOppRetry = sceneFlag4 = false;
    running = false;
    ended = true;
    decided = true;
    endMarked = true;
    win = w;
    draw = d;
    changeState(kBookkeeping);
}

// The side with fewer tiles left is ahead: 10 of mine against 14 gives 1, 14 against 10 gives 0,
// and equal counts give 2. The codes are not those sent in kVersusEndWait, where 0 stands for won.
void StageSolver::multiTimeOverResultCheck(int* out) const {
    if (!out) return;
    if (myRemaining == oppRemaining) *out = 2;
    else if (oppRemaining > myRemaining) *out = 1;
    else *out = 0;
}

bool StageSolver::isGameEndPorcess() const {
    if (ended) return true;
    return (state >= 13 && state <= 18) || state == 21 || (state >= 23 && state <= 28);
}

bool StageSolver::canUserInput() const { return running && !ended && state == kPlay; }

bool StageSolver::isTutorialStage() const {
    if (gameMode() != kModeStage) return false;
    if (PlayScene::m_stageIdx == 0) return !svc()->getTutorEnd(0);
    if (PlayScene::m_stageIdx == 4) return !svc()->getTutorEnd(1);
    return false;
}

// The order is fixed: the old tiles go, the record is loaded, initData reads its size, initBlocks
// allocates the grid and resetBlock queues the deal. No tile exists yet when this returns, since
// makeBlocks builds them once kReady is entered.
void StageSolver::resetGame() {
    arcadeLevel = 0;
    clearBlocks();
    const int mode = gameMode();
    loadStageDataFromAll(mode == kModeArcade ? arcadeLevel + 1 : PlayScene::m_stageIdx + 1);
    initData();
    initBlocks();
    resetBlock();
    starTimes[0] = starTimes[1] = starTimes[2] = 0;
    elapsed = idleTime = lastMatchTime = 0;
    const float n = static_cast<float>(stageData->tileCount);
    const int k = PlayScene::m_stageIdx;
    // Stage time grows with the tile count and allows less per tile in later stages. 40 tiles at
    // index 0 give 5.0 x 40 = 200 s and star marks at 0, 60 and 140 s. onTimer does not end a
    // stage game at this limit.
    if (mode == kModeStage) {
        float per;
        if (k <= 19) per = 5.0f;
        else if (k <= 49) per = 3.5f;
        else if (k <= 79) per = 3.0f;
        else if (k <= 229) per = 2.5f;
        else per = 2.0f;
        timeLimit = per * n;
        starTimes[0] = 0;
        starTimes[1] = 0.3f * timeLimit;
        starTimes[2] = 0.7f * timeLimit;
        if (scene) scene->resetStarPos_Stage();
    } else {
        timeLimit = 60.0f;
    }
    aiActive = false;
    aiPace = 0;
    bestScore = 0;
    win = draw = running = ended = endMarked = false;
    m_bOppGaveUp = m_bMyRetry = m_bOppRetry = sceneFlag4 = false;
    score = 0;
    oppRemoved = 0;
    newBest = false;
    continueMarker = false;
    m_continueCount = 0;
    stateTime = 0;
    m_bOppBoardTinted = false;
    multiTileTotal = myRemaining = oppRemaining = 0;
    stars = 3;
}

// onTimer also calls this after 10 idle seconds, so a tile may be selected at that moment; the
// selection is dropped in favour of the hint. Nothing changes when no new pair is found and no
// hint was on.
void StageSolver::setHint() {
    if (!getHint()) return;
    if (hasSelection && selectedTile) selectedTile->setState(BlockData::kNormal);
    hasSelection = false;
    selectedTile = nullptr;
    if (hintTile1) hintTile1->setState(BlockData::kHinted);
    if (hintTile2) hintTile2->setState(BlockData::kHinted);
    setHintOn(hintTile1, hintTile2);
    sound("SND_GAME_HINT");
}

void StageSolver::shuffle() {
    // A shuffle asked for while one is animating would restart the flips; it waits its turn.
    if (state == kShuffle || !hasBoard()) return;
    // The state changes before the flips are set up, because changeState resets the look of every
    // tile. The game stays in kShuffle until shuffleingBlocks finds no tile still turning.
    changeState(kShuffle);
    procShuffle_1(true);
    for (int r = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c) {
            BlockData* t = tileAt(r, c);
            if (!t) continue;
            t->setState(BlockData::kNormal);
            // A tile listed twice would have its flip advanced twice in each frame.
            if (std::find(shuffleList.begin(), shuffleList.end(), t) == shuffleList.end()) shuffleList.push_back(t);
            t->initShuffle(BlockData::kFlipBack, 0.25f, 0.25f, 0.0f, 0.1f);
        }
}

// Advances the removal animations and returns true while at least one is running. A finished tile
// is reported to the opponent in versus mode before it is destroyed, because the message reads its
// cell.
bool StageSolver::removingBlocks(float dt) {
    bool any = false;
    // Finished tiles are erased from removingList inside the loop, so the loop walks a copy.
    const std::vector<BlockData*> list = removingList;
    for (BlockData* t : list) {
        if (t->removing(dt)) {
            any = true;
            continue;
        }
        if (gameMode() == kModeVersus && scene) {
            scene->removeMultiMyBlockSprite(t->floor, t->row, t->col);
            myRemaining = remaining;
            scene->sendMsg_TurnEnd(true, 0, 0, remaining, t->floor, t->col, t->row, 0);
        }
        eraseFrom(removingList, t);
        t->destroy();
    }
    return any;
}

// A finished tile leaves only undoingList and stays in tileList and the grid as a normal tile.
// Each one adds 1 to remaining, so a restored pair takes it from 30 to 31 and then to 32, matching
// the 2 that its removal took off.
bool StageSolver::undoingBlocks(float dt) {
    bool any = false;
    const std::vector<BlockData*> list = undoingList;
    for (BlockData* t : list) {
        if (t->undoing(dt)) {
            any = true;
            continue;
        }
        ++remaining;
        myRemaining = remaining;
        --removedCount;
        if (gameMode() == kModeVersus && scene) {
            scene->addMultiMyBlockSprite(t->floor, t->row, t->col);
            scene->sendMsg_TurnEnd(true, 0, 0, remaining, t->floor, t->col, t->row, 1);
        }
        eraseFrom(undoingList, t);
    }
    return any;
}

// The tiles stay in play throughout; a finished one is just no longer advanced.
bool StageSolver::shuffleingBlocks(float dt) {
    bool any = false;
    const std::vector<BlockData*> list = shuffleList;
    for (BlockData* t : list) {
        if (t->shuffling(dt)) any = true;
        else eraseFrom(shuffleList, t);
    }
    return any;
}

// One frame of the game in a fixed order: play clocks, step of the current state, check of the
// board, computer opponent. The state can change along the way, and the later parts then work with
// the new one.
void StageSolver::onTimer(float dt) {
    const int mode = gameMode();
    // Stops the clocks while the last pair is still animating, so the time limit cannot strike
    // after the board is cleared. Arcade is left running because another board follows.
    if (mode != kModeArcade && remaining < 1) running = false;
    if (running && state == kPlay) {
        // removePair sets idleTime back to 0, so the hint comes after 10 s of play without a
        // removed pair and again every 10 s.
        idleTime += dt;
        if (reached(idleTime, 10.0f)) {
            idleTime = 0;
            setHint();
        }
        elapsed += dt;
        if (mode != kModeStage && reached(elapsed, timeLimit)) changeState(kTimeOver);
    }
    switch (state) {
        case kIntro:
            stateTime += dt;
            break;
        case kReady:
            // False while tiles are still queued, so the start animation and stateTime wait for
            // the complete board.
            if (makeBlocks()) {
                if (scene) scene->showStart(dt);
                stateTime += dt;
            }
            break;
        case kUndo:
            if (!undoingBlocks(dt)) {
                // Both this call and the refresh after it reset tile looks, so the restored pair
                // is marked last.
                changeState(kPlay);
                reFreshBoardPosition(0);
                if (hintOn) {
                    if (hintTile1) hintTile1->setState(BlockData::kHinted);
                    if (hintTile2) hintTile2->setState(BlockData::kHinted);
                    setHintOn(hintTile1, hintTile2);
                }
            }
            break;
        case kShuffle:
            if (!shuffleingBlocks(dt)) {
                changeState(kPlay);
                reFreshBoardPosition(0);
            }
            break;
        case kArcadeNext:
            if (makeBlocks()) {
                if (scene) scene->showArcadeReset(dt);
                stateTime += dt;
            }
            break;
        case kNoMoves:
            stateTime += dt;
            if (reached(stateTime, 1.0f)) {
                stateTime = 0;
                // After a second of the message a versus player without moves has lost, while in
                // the other modes the kNoMovesOffer overlay follows.
                if (mode == kModeVersus) {
                    markLost();
                    changeState(kVersusEndWait);
                } else {
                    changeState(kNoMovesOffer);
                }
            }
            break;
        case kTimeOver:
            stateTime += dt;
            if (reached(stateTime, 1.0f)) {
                stateTime = 0;
                if (mode == kModeVersus) {
                    m_bOppGaveUp = m_bMyRetry = m_bOppRetry = sceneFlag4 = false;
                    decided = true;
                    running = false;
                    ended = true;
                    endMarked = true;
                    // Fewer tiles left wins: 12 of mine against 16 makes win true. Equal counts
                    // set draw.
                    win = oppRemaining > myRemaining;
                    draw = oppRemaining == myRemaining;
                    changeState(kVersusEndWait);
                } else if (mode == kModeArcade) {
                    changeState(kArcadeTimeOver);
                }
            }
            break;
        case kBookkeeping:
            aiActive = false;
            sceneFlag4 = false;
            stateTime += dt;
            if (reached(stateTime, 1.5f)) {
                stateTime = 0;
                // draw is tested before win, and anything that is neither counts as lost.
                changeState(draw ? kDraw : (win ? kWon : kLost));
            }
            break;
        case kWon:
        case kLost:
        case kDraw:
            // The result states last a single frame. exitState does nothing for them, so the
            // result overlay stays up until kFinal is left.
            changeState(kFinal);
            break;
        default:
            break;
    }
    // A board that was never dealt (no layout loaded) is neither cleared nor stuck.
    if (state >= kPlay && state <= kShuffle && hasLayout() && !removingBlocks(dt)) {
        // Reached only when the removingBlocks call in the condition above finds no removal still
        // running, so a win or a stuck board is judged after the last animation. That call is also
        // what moves the animations forward.
        if (remaining < 1) {
            if (mode == kModeArcade) {
                resetArcadeGame();
            } else if (mode == kModeVersus) {
                markWon();
                changeState(kVersusEndWait);
                myRemaining = remaining;
            } else {
                markWon();
                changeState(kBookkeeping);
            }
        } else if (pairCount == 0 && state != kShuffle) {
            // The no-move reaction waits until a running shuffle has put the board back in play.
            if (mode == kModeArcade) shuffle();
            else changeState(kNoMoves);
        }
    }
    // markWon and markLost clear running, so once the game was decided earlier in this frame the
    // computer opponent gets no further move.
    if (running && aiActive && mode == kModeVersus) {
        int f1 = 0, r1 = 0, c1 = 0, f2 = 0, r2 = 0, c2 = 0, flags = 0;
        // Bits in flags tell what the turn did: 1 takes two tiles off the opponent's board on
        // screen, 2 means the player has lost and 4 that the player has won. If both 2 and 4 were
        // set, the loss would count.
        if (ai->doAi(dt, aiPace, &f1, &r1, &c1, &f2, &r2, &c2, &flags)) {
            oppRemaining = ai->remainingTiles();
            if ((flags & 1) && scene) {
                scene->removeOppBlockSprite(f1, r1, c1);
                scene->removeOppBlockSprite(f2, r2, c2);
            }
            oppRemoved = ai->aiRemoved;
            if (scene) {
                scene->m_lastTurnIndex = 0;
                scene->refreshUi();
                scene->reFreshOppBoard();
                scene->reFreshMultiMyBoard();
            }
            if (flags & 2) {
                markLost();
                changeState(mode == kModeVersus ? kVersusEndWait : kBookkeeping);
                aiActive = false;
                sceneFlag4 = false;
            } else if (flags & 4) {
                markWon();
                changeState(mode == kModeVersus ? kVersusEndWait : kBookkeeping);
                aiActive = false;
                sceneFlag4 = false;
            }
        }
    }
}

// ---------------------------------------------------------------- worker

void StageSolver::startSolveThread() {
    // The old poll and the old run are ended before _init clears the flags they use. Only then
    // does the new thread start, with a poll every 0.1 s.
    solvePolls = 0;
    engine::Scheduler* sch = engine::Director::getInstance()->getScheduler();
    sch->unschedule(ENGINE_TIMER(StageSolver::readSolveThread), this);
    solveThread.Close();  // a second start must not lose the first run's thread unjoined
    solveThread._init(this);
    solveThread.StartThread();
    sch->schedule(ENGINE_TIMER(StageSolver::readSolveThread), this, 0.1f, false);
}

void StageSolver::readSolveThread(float) {
    if (solveThread.done) {
        engine::Director::getInstance()->getScheduler()->unschedule(ENGINE_TIMER(StageSolver::readSolveThread), this);
        return;
    }
    // 1200 polls at 0.1 s are about two minutes. done is then set from here, and the next poll
    // unschedules itself.
    if (solvePolls >= 1200) {
        solveThread.m_bRunning = false;
        solveThread.done = true;
    }
    ++solvePolls;
}

// ---------------------------------------------------------------- list operations

BlockData* StageSolver::addBlock(int kind, int floor, int row, int column) {
    // Enters the new tile in the grid and tileList together; null for a cell off the board. kind
    // counts from 0, unlike the queue values in makeBlocks. A tile already in the cell would be
    // replaced in the grid but not destroyed, so the cell should be empty.
    if (!chkBoardIn(floor, row, column)) return nullptr;
    auto* t = new BlockData(this, kind, floor, row, column);
    setAt(row, column, t);
    tileList.push_back(t);
    return t;
}

// Searches tileList and not the grid, so a tile whose removal has begun is no longer found
// although it is still visible. setBomb relies on that.
BlockData* StageSolver::getBlock(int floor, int row, int column) const {
    for (BlockData* t : tileList)
        if (t->floor == floor && t->col == column && t->row == row) return t;
    return nullptr;
}

BlockData* StageSolver::getBlock(const _Point3* p) const { return p ? getBlock(p->z, p->y, p->x) : nullptr; }

engine::Node* StageSolver::getBlockSprite(int floor, int row, int column) const {
    BlockData* t = getBlock(floor, row, column);
    return t ? t->image : nullptr;
}

// Works on the grid passed in, which must have NR x NC entries, else nothing happens. The tile
// takes over the new position.
void StageSolver::setBlockDatas(std::vector<BoardTile*>& grid, int floor, int row, int column, BlockData* tile) {
    if (!chkBoardIn(floor, row, column) || grid.size() != static_cast<size_t>(NR) * NC) return;
    grid[row * NC + column] = tile;
    if (tile) tile->setPos(floor, row, column);
}

void StageSolver::removeBlock(BlockData* t) {
    if (!t) return;
    eraseFrom(tileList, t);
    t->destroy();
}

// Takes the tile off tileList alone: its grid cell is not cleared and the tile is not destroyed.
void StageSolver::removeBlockFromMapOnly(BlockData* t) { eraseFrom(tileList, t); }

void StageSolver::removeBlockData(BlockData* t) {
    if (!t || std::find(removingList.begin(), removingList.end(), t) != removingList.end()) return;
    // Cleared only if the cell still holds this tile, so another tile placed there is not lost.
    // From here on removingList is what leads to the tile's destruction, and the check above keeps
    // it from being listed twice.
    if (at(t->row, t->col) == t) setAt(t->row, t->col, nullptr);
    eraseFrom(tileList, t);
    removingList.push_back(t);
}

void StageSolver::addRemoveBlock(BlockData* t) {
    if (t) removingList.push_back(t);
}

void StageSolver::removeRemoveBlock(BlockData* t) {
    // The tile is destroyed only if it was listed, so a second call with the same pointer does not
    // touch it.
    if (t && eraseFrom(removingList, t)) t->destroy();
}

void StageSolver::addUndoBlock(BlockData* t) {
    if (t) undoingList.push_back(t);
}

void StageSolver::removeUndoBlock(BlockData* t) {
    if (t && eraseFrom(undoingList, t)) t->destroy();
}

void StageSolver::removeUndoBlockListOnly(BlockData* t) { eraseFrom(undoingList, t); }

void StageSolver::addShuffleBlock(BlockData* t) {
    if (!t) return;
    t->setState(BlockData::kNormal);
    shuffleList.push_back(t);
}

void StageSolver::removeShuffleBlock(BlockData* t) {
    if (t && eraseFrom(shuffleList, t)) t->destroy();
}

void StageSolver::removeShuffleBlockListOnly(BlockData* t) { eraseFrom(shuffleList, t); }

_Block3Chk* StageSolver::addSelList(int floor, int row, int column, int kind) {
    // Stored as x, y, z, which are column, row and floor, the reverse of the argument order. The
    // returned pointer leads into the vector and holds only until the list next changes.
    freeList.push_back({column, row, floor, kind, false});
    return &freeList.back();
}

void StageSolver::removeSelList(int floor, int row, int column) {
    eraseFirstWhere(freeList,
                    [&](const _Block3Chk& e) { return e.z == floor && e.y == row && e.x == column; });
}

void StageSolver::removeSelList(_Block3Chk* e) { eraseEntryAt(freeList, e); }

_Block3Chk* StageSolver::getRandomSelPoint() {
    if (freeList.empty()) return nullptr;
    return &freeList[tnutils::rand() % freeList.size()];
}

// Walks the list once, skipping the given cell. The first other entry is taken whatever its floor;
// a later one within the distance replaces it if its floor is farther off, or by an even chance at
// equal distance. With all entries on one floor the later ones are favoured: of three, the chances
// are about 25, 25 and 50 percent. Null when there is no other entry.
_Block3Chk* StageSolver::getRandomSelPoint(int floor, int row, int column, int maxFloorDistance) {
    _Block3Chk* choice = nullptr;
    for (_Block3Chk& e : freeList) {
        if (e.z == floor && e.y == row && e.x == column) continue;
        if (!choice) {
            choice = &e;
            continue;
        }
        const int d = std::abs(floor - e.z), c = std::abs(floor - choice->z);
        if (d > maxFloorDistance) continue;
        if (d > c || (d == c && tnutils::rand() % 100 < 50)) choice = &e;
    }
    return choice;
}

namespace {
SolverSlot firstSlot(const _RemovePointPair& e) { return {e.z1, e.y1, e.x1}; }
SolverSlot secondSlot(const _RemovePointPair& e) { return {e.z2, e.y2, e.x2}; }
// Matches the two cells in either order and removes one entry, the earliest added.
void eraseJoin(std::vector<_RemovePointPair>& list, int f1, int r1, int c1, int f2, int r2, int c2) {
    eraseFirstWhere(list, [&](const _RemovePointPair& e) {
        return pairJoins(firstSlot(e), secondSlot(e), {f1, r1, c1}, {f2, r2, c2});
    });
}
}  // namespace

_RemovePointPair* StageSolver::addRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2, int kind) {
    pairList.push_back({c1, r1, f1, c2, r2, f2, kind});
    return &pairList.back();
}

// Gives null when an entry is missing or the two values differ, so this form adds only pairs of
// one kind.
_RemovePointPair* StageSolver::addRemovePairList(const _Block3* a, const _Block3* b) {
    if (!a || !b || a->value != b->value) return nullptr;
    return addRemovePairList(a->z, a->y, a->x, b->z, b->y, b->x, a->value);
}

void StageSolver::removeRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2) {
    eraseJoin(pairList, f1, r1, c1, f2, r2, c2);
}

void StageSolver::removeRemovePairList(_RemovePointPair* e) { eraseEntryAt(pairList, e); }

bool StageSolver::isContainremovePairPoint(int floor, int row, int column) const {
    const SolverSlot slot{floor, row, column};
    for (const _RemovePointPair& e : pairList)
        if (firstSlot(e) == slot || secondSlot(e) == slot) return true;
    return false;
}

bool StageSolver::isContainremovePairPoint(const _Point3* p) const {
    return p && isContainremovePairPoint(p->z, p->y, p->x);
}

// unDo takes entries from the back, so pairs must be added in the order they were removed.
_RemovePointPair* StageSolver::addOrderedRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2, int kind) {
    undoList.push_back({c1, r1, f1, c2, r2, f2, kind});
    return &undoList.back();
}

_RemovePointPair* StageSolver::addOrderedRemovePairList(const _Block3* a, const _Block3* b) {
    if (!a || !b || a->value != b->value) return nullptr;
    return addOrderedRemovePairList(a->z, a->y, a->x, b->z, b->y, b->x, a->value);
}

void StageSolver::removeOrderedRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2) {
    eraseJoin(undoList, f1, r1, c1, f2, r2, c2);
}

void StageSolver::removeOrderedRemovePairList(_RemovePointPair* e) { eraseEntryAt(undoList, e); }

// A null point equals nothing, not even another null.
bool StageSolver::isSamePoint(const _Point3* a, const _Point3* b) {
    return a && b && a->x == b->x && a->y == b->y && a->z == b->z;
}

// ---------------------------------------------------------------- node lists

void StageSolver::addAniSprite(engine::Node* n) {
    if (!n) return;
    n->retain();
    aniSprites.push_back(n);
}

void StageSolver::addBarricadeSprite(engine::Node* n) {
    if (!n) return;
    n->retain();
    barricadeSprites.push_back(n);
}

void StageSolver::clearAniSprite() {
    for (engine::Node* n : aniSprites) {
        n->stopAllActions();
        n->removeFromParentAndCleanup(true);
        n->release();
    }
    aniSprites.clear();
}

void StageSolver::clearBarricadeSprite() {
    for (engine::Node* n : barricadeSprites) {
        n->stopAllActions();
        n->removeFromParentAndCleanup(true);
        n->release();
    }
    barricadeSprites.clear();
}

void StageSolver::removeAniSprite(engine::Node* n) {
    // Only a listed node is released here, since the reference given back is the one the list
    // took.
    if (!n || !eraseFrom(aniSprites, n)) return;
    n->stopAllActions();
    n->removeFromParentAndCleanup(true);
    n->release();
}

void StageSolver::removeBarricadeSprite(engine::Node* n) {
    if (!n || !eraseFrom(barricadeSprites, n)) return;
    n->stopAllActions();
    n->removeFromParentAndCleanup(true);
    n->release();
}

// Destroys the tiles still in play and frees their cells. Tiles already in removingList are not
// reached, and counts such as remaining keep their values.
void StageSolver::removeAllBlock() {
    for (BlockData* t : tileList) {
        if (at(t->row, t->col) == t) setAt(t->row, t->col, nullptr);
        t->destroy();
    }
    tileList.clear();
}

// Cuts running removals short: the tiles go without the versus messages that removingBlocks sends.
void StageSolver::removeAllRemoveBlock() { destroyAll(removingList); }
