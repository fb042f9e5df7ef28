#pragma once
// The Shisen-sho path rule over any board: two cells are joined when a path of at most three
// axis-parallel segments runs between them through unblocked cells inside the grid. The tries
// run in a fixed order and the first hit wins; its corners are reported. `blocked(row, column)`
// tells whether a cell stops a path; the two end cells are never asked.

template <class Blocked>
class PathSearch {
public:
    PathSearch(int rows, int cols, const Blocked& blocked) : NR(rows), NC(cols), isBlocked(blocked) {}

    // Vertical segment in column j from rowA to rowB, then the horizontal one towards columnB.
    bool scYX(int j, int columnA, int rowA, int rowB, int columnB) const {
        for (int r = rowA + 1; r < rowB; ++r)
            if (isBlocked(r, j)) return false;
        if (j == columnB) return true;
        const int step = columnB > j ? 1 : -1;
        for (int c = j; c != columnB; c += step) {
            if (rowA == rowB && c == columnA) continue;
            if (isBlocked(rowB, c)) return false;
        }
        return true;
    }

    // Horizontal segment in row i from columnL to columnR, then the vertical one towards rowR.
    bool scXY(int i, int rowL, int columnL, int columnR, int rowR) const {
        for (int c = columnL + 1; c < columnR; ++c)
            if (isBlocked(i, c)) return false;
        if (i == rowR) return true;
        const int step = rowR > i ? 1 : -1;
        for (int r = i; r != rowR; r += step) {
            if (columnL == columnR && r == rowL) continue;
            if (isBlocked(r, columnR)) return false;
        }
        return true;
    }

    bool canRemove(int row1, int column1, int row2, int column2, int* c1x, int* c1y, int* c2x, int* c2y) const {
        if (row1 < 0 || row2 < 0 || column1 < 0 || column2 < 0 || row1 >= NR || row2 >= NR || column1 >= NC ||
            column2 >= NC)
            return false;
        const bool aIs1 = row1 < row2;
        const int rowA = aIs1 ? row1 : row2, colA = aIs1 ? column1 : column2;
        const int rowB = aIs1 ? row2 : row1, colB = aIs1 ? column2 : column1;
        const bool lIs1 = column1 < column2;
        const int rowL = lIs1 ? row1 : row2, colL = lIs1 ? column1 : column2;
        const int rowR = lIs1 ? row2 : row1, colR = lIs1 ? column2 : column1;

        int j = -1;
        for (int c = colA; c >= 0 && j < 0; --c) {
            if (c != colA && isBlocked(rowA, c)) break;
            if (scYX(c, colA, rowA, rowB, colB)) j = c;
        }
        for (int c = colA + 1; c < NC && j < 0; ++c) {
            if (isBlocked(rowA, c)) break;
            if (scYX(c, colA, rowA, rowB, colB)) j = c;
        }
        if (j >= 0) {
            int a = j, b = row1, cc = j, d = row2;
            if (column1 == j && column2 == j) {
                b = rowA;
                d = rowB;
            }
            if (c1x) *c1x = a;
            if (c1y) *c1y = b;
            if (c2x) *c2x = cc;
            if (c2y) *c2y = d;
            return true;
        }
        int i = -1;
        for (int r = rowL; r >= 0 && i < 0; --r) {
            if (r != rowL && isBlocked(r, colL)) break;
            if (scXY(r, rowL, colL, colR, rowR)) i = r;
        }
        for (int r = rowL + 1; r < NR && i < 0; ++r) {
            if (isBlocked(r, colL)) break;
            if (scXY(r, rowL, colL, colR, rowR)) i = r;
        }
        if (i < 0) return false;
        if (c1x) *c1x = column1;
        if (c1y) *c1y = i;
        if (c2x) *c2x = column2;
        if (c2y) *c2y = i;
        return true;
    }

private:
    int NR;
    int NC;
    const Blocked& isBlocked;
};

template <class Blocked>
PathSearch<Blocked> makePathSearch(int rows, int cols, const Blocked& blocked) {
    return PathSearch<Blocked>(rows, cols, blocked);
}
