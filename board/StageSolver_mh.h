#pragma once
// The Mahjong-solitaire board engine: owns the stage record, the tiles and the simulated
// opponent, and runs the game as a state machine stepped by the play scene.

#include <atomic>
#include <deque>
#include <vector>

#include "board/BoardModel_mh.h"
#include "board/BoardTypes_mh.h"
#include "board/SolverNodes.h"
#include "board/StageData_mh.h"
#include "engine/Ref.h"
#include "foundation/UThread.h"

namespace engine {
class Node;
namespace skel {
class SkeletonNode;
}
}  // namespace engine
class BlockData_mh;
class PlayScene_mh;
class StageData_mh;
class StageSolverAI_mh;
class StageSolver_mh;

// Worker thread object the engine carries; nothing starts it.
class SolveThread_mh : public UThread {
public:
    StageSolver_mh* engine = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    UMutex mutex;

    void _Run() override;
    ~SolveThread_mh() override;
    void _init(StageSolver_mh* owner);
    void _stop();
};

class StageSolver_mh : public engine::Ref, public BoardModel_mh, public SolverNodeHelpers {
public:
    enum State {
        kInitial = 1, kVersusWait = 2, kSetUp = 4, kIntro = 5, kReady = 6, kPause = 7, kPlay = 9,
        kUndo = 11, kShuffle = 12, kVersusEndWait = 14, kNoMoves = 20, kBookkeeping = 21,
        kEventReward = 22, kSuccess = 23, kFail = 24, kFinal = 25
    };
    enum Mode { kModeStage = 0, kModeVersus = 1, kModeArcade = 2 };

    int state;
    int savedState;
    PlayScene_mh* owner;
    PlayScene_mh* scene;
    StageData_mh* stageData;
    std::vector<engine::Node*> aniSprites;
    StageSolverAI_mh* ai;
    int tileSet;
    float timeLimit;
    float elapsed;
    float starTimes[3];
    bool aiActive;
    float aiPace;
    int versusValues[2];
    int turn;
    // End markers.
    bool m_bResultSet;
    bool isWin;
    bool secondResult;
    bool isRunning;
    bool isEnded;
    bool endMarked;
    // The game reached play (startGame); a count-down stopped before it did never ran.
    bool playStarted = false;
    bool m_bOppGaveUp;
    bool m_bMyRetry;
    bool m_bOppRetry;
    bool sceneFlag4;
    bool m_bOppBoardTinted;
    bool m_bInvitedInPlay;
    long long score;
    bool newBest;
    int stars;
    int continueCount;
    float stateTime;
    int multiMapIndex;
    int multiTileTotal;
    int myRemaining;
    int oppRemaining;
    // sideList, freeList, pairList, undoList, board, pairCount, remaining: BoardModel_mh.
    std::vector<BlockData_mh*> tileList;
    std::vector<BlockData_mh*> removingList;
    std::vector<BlockData_mh*> undoingList;
    std::vector<BlockData_mh*> shuffleList;
    std::deque<_Block3_mh> createQueue;
    int removedCount;
    bool sceneShuffle;
    bool freeShuffleUsed;
    bool hasSelection;
    bool freeShuffleNotice;
    int selectedZ;
    int selectedPos[3];
    BlockData_mh* selectedTile;
    bool showBlocked;
    bool hintOn;
    int hintSlots[8];
    BlockData_mh* hintTile1;
    BlockData_mh* hintTile2;
    engine::skel::SkeletonNode* hintEffect1;
    engine::skel::SkeletonNode* hintEffect2;
    engine::skel::SkeletonNode* matchEffect;
    SolveThread_mh solveThread;
    int solvePolls;

    explicit StageSolver_mh(PlayScene_mh* scene);
    ~StageSolver_mh() override;
    void init();

    // ---- stage record ----
    bool loadStageDataFromAll(int stageNumber);
    static int getFloor(int code) { return StageData_mh::getFloor(code); }
    static int getRow(int code) { return StageData_mh::getRow(code); }
    static int getCol(int code) { return StageData_mh::getCol(code); }
    // True once a reset has dealt tiles; a game without a layout is never started.
    bool hasLayout() const { return m_dealt > 0; }

    // ---- board, looks ----
    BlockData_mh* tileAt(int floor, int row, int column) const;
    void reFreshBoardState(int floor1, int row1, int column1, int floor2, int row2, int column2);
    void reFreshBoardPosition(int shift);
    void reFreshBoardNoPosition();
    void refreshLook(BlockData_mh* tile);

    // ---- deal ----
    void resetBlock();
    bool makeBlocks();
    void makeBlocksEnd();
    void clearBlocks();
    void initBlocks();
    void initData();
    BlockData_mh* addBlock(int kind, int floor, int row, int column);

    // ---- selection, removal, hint, undo, items ----
    bool onTileTap(BlockData_mh* tile, int event, bool inside);
    void removePair(BlockData_mh* first, BlockData_mh* second);
    bool getHint();
    void setHintOn(BlockData_mh* t1, BlockData_mh* t2);
    void setHintOff(BlockData_mh* t1, BlockData_mh* t2);
    bool unDo();
    bool setBomb();
    void setShowNoTouchOn();
    void showRemoveCard(int isVersus, float x, float y);
    void showPointsLabel(int tier, int points, float x, float y);
    void removeTargetPoint(float* x, float* y) const;

    // ---- shuffles ----
    bool shuffle(bool automatic);
    void shuffle_map() {}

    // ---- state machine ----
    bool changeState(int s);
    void initGame();
    void readyGame();
    void startGame();
    void stopGame();
    void pauseGame();
    void resumeGame();
    void endGame(bool win, bool second);
    void endGameBattleForced(bool win, bool second);
    bool canUserInput() const;
    bool isGameEndPorcess() const;
    void resetGame();
    bool isTutorialStage() const;
    void calcScore();
    void changeTurn();
    void onTimer(float dt);
    bool removingBlocks(float dt);
    bool undoingBlocks(float dt);
    bool shuffleingBlocks(float dt);

    // ---- worker ----
    void startSolveThread();
    void readSolveThread(float dt);
    void solveThreadRun() {}
    void solveThreadEnd() {}

    // ---- list and node utilities ----
    void removeBlockData(BlockData_mh* tile);
    engine::Node* getBlockSprite(int floor, int row, int column) const;
    BlockData_mh* getBlock(int floor, int row, int column) const;
    void addAniSprite(engine::Node* node);
    void removeAniSprite(engine::Node* node);
    void clearAniSprite();

    // Family of list and node helpers (records are held by value in the lists).
    void removeAllBlock();
    void removeAllRemoveBlock();
    void removeAllUndoBlock() { undoingList.clear(); }
    void removeAllShuffleBlock() { shuffleList.clear(); }
    void removeAllSelList() { freeList.clear(); }
    void removeAllSideList() { sideList.clear(); }
    void removeAllRemovePairList() { pairList.clear(); }
    void removeAllOrderedRemovePairList() { undoList.clear(); }
    void addSelList(int floor, int row, int column, int kind);
    void removeSelList(int floor, int row, int column);
    void removeSelList(_Block3Chk_mh* entry);
    _Block3Chk_mh* getRandomSelPoint();
    _Block3Chk_mh* getRandomSelPoint(int floor, int row, int column, int);
    void addSideList(int floor, int row, int column);
    void removeSideList(int floor, int row, int column);
    void removeSideList(_Point3_mh* p);
    _RemovePointPair_mh* addRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2, int kind);
    _RemovePointPair_mh* addRemovePairList(_Block3_mh* a, _Block3_mh* b);
    void removeRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2);
    void removeRemovePairList(_RemovePointPair_mh* p);
    bool isContainremovePairPoint(int floor, int row, int column) const;
    bool isContainremovePairPoint(_Point3_mh* p) const;
    _RemovePointPair_mh* addOrderedRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2, int kind);
    _RemovePointPair_mh* addOrderedRemovePairList(_Block3_mh* a, _Block3_mh* b);
    void removeOrderedRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2);
    void removeOrderedRemovePairList(_RemovePointPair_mh* p);
    void removeBlock(BlockData_mh* t);
    void removeRemoveBlock(BlockData_mh* t);
    void removeUndoBlock(BlockData_mh* t);
    void removeShuffleBlock(BlockData_mh* t);
    void removeBlockFromMapOnly(BlockData_mh* t);
    void removeUndoBlockListOnly(BlockData_mh* t);
    void removeShuffleBlockListOnly(BlockData_mh* t);
    void addRemoveBlock(BlockData_mh* t) { removingList.push_back(t); }
    void addUndoBlock(BlockData_mh* t) { undoingList.push_back(t); }
    void addShuffleBlock(BlockData_mh* t);
    BlockData_mh* getBlock(_Point3_mh* p) const { return p ? getBlock(p->floor, p->row, p->column) : nullptr; }
    // removeObject, setScaleOrigin, hideAndStopObject, hideObject, showObject: SolverNodeHelpers.
    static bool isSamePoint(_Point3_mh* a, _Point3_mh* b);
    static bool isSameBlock(_Block3_mh* a, _Block3_mh* b) { return a->value == b->value; }
    static bool isSameBlockValue(_Block3_mh* a, _Block3_mh* b) { return a->value == b->value; }
    bool IsSolved() const { return false; }
    void PrintBoard() const {}

    static int gameMode();
    int treasureIndex() const { return m_treasureIndex; }

private:
    void enterState(int s);
    void exitState(int s);
    void markEnd(bool win);
    void enterBookkeeping();
    void stepBookkeeping(float dt);
    void bookStage(bool won);
    void startShuffleAnimation();
    void showHintLooks();
    void clearSelection();

    int m_dealt;
    int m_treasureIndex;
};
