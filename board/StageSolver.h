/*
 * Declares the class that joins the board bookkeeping of BoardModel, the helpers of
 * SolverNodeHelpers and a simulated opponent in one object. Tiles are held as raw BlockData
 * pointers in tileList, with separate lists for those being removed, undone or shuffled, while
 * freeList, pairList and undoList from BoardModel keep the position records. Other code moves the
 * game along through changeState() and through methods that are handed elapsed time as dt.
 */
#pragma once
// The Shisen-sho board engine: owns the stage record, the tiles and the simulated opponent, and
// runs the game as a state machine stepped by the play scene.

#include <atomic>
#include <deque>
#include <vector>

#include "board/BoardModel.h"
#include "board/BoardTypes.h"
#include "board/SolverNodes.h"
#include "engine/Ref.h"
#include "foundation/UThread.h"

namespace engine {
class Node;
class Sprite;
namespace skel {
class SkeletonNode;
}
}  // namespace engine
class BlockData;
class PlayScene;
class StageData;
class StageSolverAI;
class StageSolver;
class TiledSprite;

// Worker thread object the engine carries; nothing in the game starts it.
class SolveThread : public UThread {
public:
    // The flags are atomic so that one thread can write and another read them without taking
    // mutex. Atomics cannot be copied, so neither SolveThread nor StageSolver, which holds one by
    // value, can be copied.
    std::atomic<bool> done{false};
    std::atomic<bool> second{false};
    std::atomic<bool> third{false};
    UMutex mutex;
    // Null until assigned, and a plain pointer, so the thread object does not keep the solver
    // alive.
    StageSolver* engine = nullptr;

    void _Run() override;
    ~SolveThread() override;
    void _init(StageSolver* owner);
    void _stop();
};

class StageSolver : public engine::Ref, public BoardModel, public SolverNodeHelpers {
public:
    // The values are written out and have gaps, for example 7 is followed by 9 and 13 by 19, so
    // they cannot be stepped through with ++. state, savedState and changeState() use plain int,
    // so the compiler does not reject a number missing from this list.
    enum State {
        kInitial = 1, kVersusWait = 2, kSetUp = 4, kIntro = 5, kReady = 6, kPause = 7, kPlay = 9, kUndo = 11,
        kShuffle = 12, kVersusEndWait = 13, kArcadeNext = 19, kNoMoves = 20, kNoMovesOffer = 21, kTimeOver = 22,
        kArcadeTimeOver = 23, kBookkeeping = 24, kWon = 25, kLost = 26, kDraw = 27, kFinal = 28
    };
    enum Mode { kModeStage = 0, kModeVersus = 1, kModeArcade = 2 };

    // The scalar and raw pointer fields of this class have no in-class initialiser and stay
    // indeterminate until the constructor or init() writes them. A field added here needs its own
    // assignment, or the first read of it is undefined.
    int state;
    int savedState;
    PlayScene* owner;
    PlayScene* scene;
    StageData* stageData;
    std::vector<engine::Node*> aniSprites;
    std::vector<engine::Node*> barricadeSprites;
    StageSolverAI* ai;
    int arcadeLevel;
    int tileSet;
    float timeLimit;
    float elapsed;
    float starTimes[3];
    float idleTime;
    float lastMatchTime;
    bool aiActive;
    float aiPace;
    int versusValues[2];
    int turn;
    // End markers, then the scene's retry handshake bytes.
    bool decided;
    bool win;
    bool draw;
    bool running;
    bool ended;
    bool endMarked;
    bool m_bOppGaveUp;
    bool m_bMyRetry;
    bool m_bOppRetry;
    bool sceneFlag4;
    long long score;
    long long oppRemoved;
    bool newBest;
    int bestScore;
    int bestStars;
    int stars;
    bool continueMarker;
    int m_continueCount;
    float stateTime;
    int multiMapIndex;
    bool m_bOppBoardTinted;
    bool m_bInvitedInPlay;
    bool m_bHostFlag;
    bool m_bGuestFlag;
    bool m_bThirdFlag;
    int multiTileTotal;
    int myRemaining;
    int oppRemaining;
    // freeList, pairList, undoList, board, cellTypes, pairCount, remaining, pairsPerKind: BoardModel.
    std::vector<BlockData*> tileList;
    std::vector<BlockData*> removingList;
    std::vector<BlockData*> undoingList;
    std::vector<BlockData*> shuffleList;
    std::deque<_Block3> createQueue;
    float boardScale;
    float boardOffset[2];
    int removedCount;
    bool hasSelection;
    int selectedZ;
    int selectedPos[3];
    BlockData* selectedTile;
    bool showNoTouch;
    bool hintOn;
    bool removeOneOn;
    bool removeHLineOn;
    bool removeVLineOn;
    int hintSlots[8];
    BlockData* hintTile1;
    BlockData* hintTile2;
    engine::skel::SkeletonNode* hintEffect1;
    engine::skel::SkeletonNode* hintEffect2;
    engine::skel::SkeletonNode* guideH;
    engine::skel::SkeletonNode* guideV;
    TiledSprite* selCard;
    // Held by value, so it is built and destroyed with the solver. Members are destroyed in
    // reverse order of declaration, so its destructor runs while the tile lists above still exist;
    // moving it above them would end that.
    SolveThread solveThread;
    int solvePolls;

    explicit StageSolver(PlayScene* scene);
    ~StageSolver() override;
    void init();

    // ---- geometry ----
    float tileX(int column) const;
    float tileY(int row) const;
    // Depth grows by 2 for a step of one row or one column, so tiles on the same anti-diagonal
    // share a value and an odd number stays free between neighbouring diagonals. Row 2, column 3
    // gives 2 * NC + 10; row 3, column 3 gives 2 * NC + 12.
    int tileZ(int row, int column) const { return 2 * (NC + row + column); }
    BlockData* tileAt(int row, int column) const;

    // ---- stage record and deal ----
    bool loadStageDataFromAll(int stageNumber);
    // True once a reset has dealt tiles; a game without a layout is never started.
    bool hasLayout() const;
    void clearBlocks();
    void initData();
    void initBlocks();
    StageSolver* resetBlock();
    bool makeBlocks();
    void makeBlocksEnd();
    void resetArcadeGame();

    // ---- looks and lists ----
    void reFreshBoardState(int floor1, int row1, int column1, int floor2, int row2, int column2);
    void reFreshBoardPosition(int);
    void reFreshBoardNoPosition();
    void refreshLook(BlockData* tile);
    void setHintOn(BlockData* a, BlockData* b);
    void setHintOff(BlockData* a, BlockData* b);
    void hideSelectingCard();
    void reloadSelBlockSprite();
    void showAllCard();
    void hideAllCard();
    bool getHint();
    void setShowNoTouchOn();
    // Unpacks a position held in one int: column in bits 0 to 5, row in bits 6 to 11, floor in
    // bits 12 to 15. Floor 1, row 2, column 3 is 4096 + 128 + 3 = 4227, which the three getters
    // split back into 1, 2 and 3. A row or column above 63 would not survive the packing.
    static int getFloor(int code) { return (code >> 12) & 0xF; }
    static int getRow(int code) { return (code >> 6) & 0x3F; }
    static int getCol(int code) { return code & 0x3F; }

    // ---- removal and items ----
    void removePair(BlockData* tile1, BlockData* tile2, int type, float delay, int c1x, int c1y, int c2x, int c2y);
    bool isRemoveOne() const { return removeOneOn; }
    bool isremoveHLine() const { return removeHLineOn; }
    bool isremoveVLine() const { return removeVLineOn; }
    void setRemoveOne(bool on);
    void setremoveHLine(bool on);
    void setremoveVLine(bool on);
    void setNotUseItemState();
    void setUseItemState(int item);
    bool removeOne(BlockData* tile);
    bool removeHLine(BlockData* tile);
    bool removeVLine(BlockData* tile);
    void showSelectingCard(int kind, float x, float y);
    bool setBomb();
    bool unDo();

    // ---- state machine ----
    bool changeState(int s);
    void initGame();
    void resetGame();
    void readyGame();
    void startGame();
    void pauseGame();
    void resumeGame();
    void stopGame();
    void endGame(bool win, bool draw);
    void endGameBattleForced(bool win, bool draw);
    void multiTimeOverResultCheck(int* out) const;
    bool isGameEndPorcess() const;
    bool canUserInput() const;
    bool isTutorialStage() const;
    void onTimer(float dt);
    void shuffle();
    void setHint();
    bool removingBlocks(float dt);
    bool undoingBlocks(float dt);
    bool shuffleingBlocks(float dt);
    // Flips between 0 and 1; a nonzero turn of whatever value becomes 0.
    void changeTurn() { turn = turn ? 0 : 1; }
    bool IsSolved() const { return false; }
    void shuffle_map() {}
    void showRemoveCard(int, float, float) {}

    // ---- worker ----
    void startSolveThread();
    void readSolveThread(float dt);
    void solveThreadRun() {}
    void solveThreadEnd() {}

    // ---- list operations ----
    BlockData* addBlock(int kind, int floor, int row, int column);
    BlockData* getBlock(int floor, int row, int column) const;
    BlockData* getBlock(const _Point3* p) const;
    engine::Node* getBlockSprite(int floor, int row, int column) const;
    void setBlockDatas(std::vector<BoardTile*>& grid, int floor, int row, int column, BlockData* tile);
    void removeBlock(BlockData* tile);
    void removeBlockFromMapOnly(BlockData* tile);
    void removeBlockData(BlockData* tile);
    void addRemoveBlock(BlockData* tile);
    void removeRemoveBlock(BlockData* tile);
    void addUndoBlock(BlockData* tile);
    void removeUndoBlock(BlockData* tile);
    void removeUndoBlockListOnly(BlockData* tile);
    void addShuffleBlock(BlockData* tile);
    void removeShuffleBlock(BlockData* tile);
    void removeShuffleBlockListOnly(BlockData* tile);
    _Block3Chk* addSelList(int floor, int row, int column, int kind);
    void removeSelList(int floor, int row, int column);
    void removeSelList(_Block3Chk* entry);
    _Block3Chk* getRandomSelPoint();
    _Block3Chk* getRandomSelPoint(int floor, int row, int column, int maxFloorDistance);
    _RemovePointPair* addRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2, int kind);
    _RemovePointPair* addRemovePairList(const _Block3* a, const _Block3* b);
    void removeRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2);
    void removeRemovePairList(_RemovePointPair* entry);
    bool isContainremovePairPoint(int floor, int row, int column) const;
    bool isContainremovePairPoint(const _Point3* p) const;
    _RemovePointPair* addOrderedRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2, int kind);
    _RemovePointPair* addOrderedRemovePairList(const _Block3* a, const _Block3* b);
    void removeOrderedRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2);
    void removeOrderedRemovePairList(_RemovePointPair* entry);
    // The list names differ from those in BoardModel: SelList is freeList, RemovePairList is
    // pairList and OrderedRemovePairList is undoList. Each of these clears empties one of them and
    // leaves the other two alone.
    void removeAllSelList() { freeList.clear(); }
    void removeAllRemovePairList() { pairList.clear(); }
    void removeAllOrderedRemovePairList() { undoList.clear(); }
    static bool isSamePoint(const _Point3* a, const _Point3* b);
    // Compares value only, so two blocks of one kind at different positions count as the same.
    // Both pointers are dereferenced unchecked, so neither may be null.
    static bool isSameBlock(const _Block3* a, const _Block3* b) { return a->value == b->value; }
    static bool isSameBlockValue(const _Block3* a, const _Block3* b) { return a->value == b->value; }

    // ---- node lists ----
    void addAniSprite(engine::Node* node);
    void addBarricadeSprite(engine::Node* node);
    void clearAniSprite();
    void clearBarricadeSprite();
    void removeAniSprite(engine::Node* node);
    void removeBarricadeSprite(engine::Node* node);
    void removeAllBlock();
    void removeAllRemoveBlock();
    // Forgets the pointers without deleting the BlockData objects, so a tile that is still needed
    // or still has to be freed must be reachable some other way, such as through tileList.
    void removeAllUndoBlock() { undoingList.clear(); }
    void removeAllShuffleBlock() { shuffleList.clear(); }
    // removeObject, setScaleOrigin, hideAndStopObject, hideObject, showObject: SolverNodeHelpers.

    static int gameMode();

private:
    // Only this class can call these two; other code asks for a state through changeState(). Since
    // state is a public field, assigning it directly would run neither.
    void enterState(int s);
    void exitState(int s);
    void markWon();
    void markLost();
    void bookkeeping();
    void clearHintMarks();
    void spendItem(int sub);
    bool missile(BlockData* x, bool horizontal);
    void startMissileAnimation(BlockData* x, bool horizontal);

    int m_dealt;
};
