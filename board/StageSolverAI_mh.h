#pragma once
// The simulated versus opponent: its own copy of the layout as occupied cells; it removes any
// two free tiles at an adaptive interval.

class StageData_mh;

class StageSolverAI_mh {
public:
    enum Flags { kMoved = 1, kCleared = 2, kStuck = 4 };

    unsigned char cells[8][17][17];
    int total;
    int removed;
    float accumulated;
    float interval;
    float lastPace;
    float highestPace;

    StageSolverAI_mh();
    bool init();
    void setBoard(const StageData_mh* record);
    // Same as setBoard on a bare slot map (non-zero = tile); clears the counters first.
    void resetFromMap(const signed char map[8][17][17]);

    bool chkBoardIn(int floor, int row, int column) const;
    bool chkBoardUp4Blank(int floor, int row, int column) const;
    bool chkBoardDir2Blocked(int floor, int row, int column) const;
    bool canSelect(int floor, int row, int column) const;
    int getCanSelectCnt() const;
    bool getCanSelPair(int* floor1, int* row1, int* column1, int* floor2, int* row2, int* column2) const;
    bool calcAi(int* floor1, int* row1, int* column1, int* floor2, int* row2, int* column2);
    bool isClear() const { return removed == total; }
    bool isOver() const { return getCanSelectCnt() == 1; }
    bool doAi(float dt, float pace, int* floor1, int* row1, int* column1, int* floor2, int* row2,
              int* column2, int* flags);

private:
    static constexpr int kMaxDraws = 100000;
    auto occupied() const {
        return [this](int floor, int row, int column) { return cell(floor, row, column); };
    }
    bool cell(int floor, int row, int column) const;
    void clearAll();
};
