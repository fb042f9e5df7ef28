#pragma once
// Plain records of the Mahjong board: slots, tiles to create, free tiles and removed pairs.

struct _Point3_mh {
    int column;
    int row;
    int floor;
};

struct _Block3_mh {
    int column;
    int row;
    int floor;
    int value;  // kind + 1; 0 = no tile
};

struct _Block3Chk_mh {
    int column;
    int row;
    int floor;
    int kind;
    bool taken;
};

struct _RemovePointPair_mh {
    int column1;
    int row1;
    int floor1;
    int column2;
    int row2;
    int floor2;
    int kind;
};

bool valueUpOrderPair(const _RemovePointPair_mh* a, const _RemovePointPair_mh* b);
bool valueUpOrderBlock(_Block3_mh a, _Block3_mh b);

// The board-facing part of a tile: its slot and kind. The engine's tiles (`BlockData_mh`) carry
// it; the board model works on it alone, so the rules run without a screen.
struct BoardTile_mh {
    int column = 0;
    int row = 0;
    int floor = 0;
    int kind = 0;

    void setPos(int f, int r, int c) {
        floor = f;
        row = r;
        column = c;
    }
};
