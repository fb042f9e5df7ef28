#pragma once
// Plain records of the Shisen-sho board: cells, tiles to create, selectable tiles and pairs.

struct _Point3 {
    int x;  // column
    int y;  // row
    int z;  // floor (always 0)
};

struct _Block3 {
    int x;
    int y;
    int z;
    int value;  // kind + 1; 0 = no tile
};

struct _Block3Chk {
    int x;
    int y;
    int z;
    int value;  // the kind
    bool taken;
};

struct _RemovePointPair {
    int x1;
    int y1;
    int z1;
    int x2;
    int y2;
    int z2;
    int value;  // the kind
};

bool valueUpOrderPair(const _RemovePointPair* a, const _RemovePointPair* b);
bool valueUpOrderBlock(_Block3 a, _Block3 b);

// The board-facing part of a tile: its cell and kind. The engine's tiles (`BlockData`) carry it;
// the board model works on it alone, so the rules run without a screen.
struct BoardTile {
    int col = 0;
    int row = 0;
    int floor = 0;
    int kind = 0;

    void setPos(int f, int r, int c) {
        floor = f;
        row = r;
        col = c;
    }
};
