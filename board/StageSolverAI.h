#pragma once
// The simulated Shisen-sho opponent: its own copy of the board's cell types, one pair removed
// per interval (any two tiles a path joins; kinds are ignored), a wandering pace that speeds
// up near the end.

#include <map>

class StageData;

class StageSolverAI {
public:
    std::map<int, int> aiCells;  // cell index -> 0 empty, 1 tile, 2 barricade
    int aiTotal;
    int aiRemoved;
    float aiTimer;
    float aiInterval;
    float aiPaceInput;
    float aiPaceMax;
    int aiRows;
    int aiCols;

    StageSolverAI();
    ~StageSolverAI();

    bool init();
    void setBoard(StageData* record);
    // One step; flags: 1 a pair was removed, 2 the board is cleared, 4 one tile is left.
    bool doAi(float dt, float pace, int* floor1, int* row1, int* col1, int* floor2, int* row2, int* col2,
              int* flags);
    bool calcAi(int* floor1, int* row1, int* col1, int* floor2, int* row2, int* col2);
    bool getCanSelPair(int* floor1, int* row1, int* col1, int* floor2, int* row2, int* col2);
    bool canSelect(int floor, int row, int col);
    bool canRemove(int row1, int col1, int row2, int col2, int* c1x = nullptr, int* c1y = nullptr,
                   int* c2x = nullptr, int* c2y = nullptr);
    bool scYX(int j, int columnA, int rowA, int rowB, int columnB);
    bool scXY(int i, int rowL, int columnL, int columnR, int rowR);

    bool isClear() const { return aiRemoved == aiTotal; }
    bool isOver();
    int getCanSelectCnt();
    int ai_getOneIndex(int row, int col) const { return row * aiCols + col; }
    bool ai_isBarricade(int row, int col);
    bool chkBoardIn(int floor, int row, int col) const;
    int remainingTiles() const { return aiTotal - aiRemoved; }

private:
    int& cell(int row, int col) { return aiCells[row * aiCols + col]; }
};
