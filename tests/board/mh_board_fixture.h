#pragma once
// Image-less tiles on the plain board model, for the rule tests.
#include <deque>
#include <map>

#include "board/BoardModel_mh.h"
#include "board/StageData_mh.h"

struct MhBoardFixture {
    BoardModel_mh model;
    std::deque<BoardTile_mh> tiles;

    BoardTile_mh* put(int kind, int floor, int row, int column) {
        tiles.push_back(BoardTile_mh{});
        BoardTile_mh* t = &tiles.back();
        t->kind = kind;
        model.setBlockDatas(floor, row, column, t);
        ++model.remaining;
        return t;
    }

    // Kind -> number of tiles on the board.
    std::map<int, int> kindCounts() const {
        std::map<int, int> m;
        for (auto& f : model.board)
            for (auto& r : f)
                for (BoardTile_mh* t : r)
                    if (t) ++m[t->kind];
        return m;
    }

    // Every tile's own slot fields equal the slot holding it.
    bool slotsConsistent() const {
        for (int f = 0; f < 8; ++f)
            for (int r = 0; r < 17; ++r)
                for (int c = 0; c < 17; ++c) {
                    BoardTile_mh* t = model.board[f][r][c];
                    if (t && (t->floor != f || t->row != r || t->column != c)) return false;
                }
        return true;
    }
};

// The turtle-like dense layout used by tests and benchmarks: `floors` floors of a 2-column
// pitch grid shrinking by one ring per floor, with every kind an even number of times.
inline void fillDense(MhBoardFixture& fx, int floors, int kinds = 36) {
    int n = 0;
    std::deque<std::tuple<int, int, int>> slots;
    for (int f = 0; f < floors; ++f)
        for (int r = f; r + 1 < 17 - f; r += 2)
            for (int c = f; c + 1 < 17 - f; c += 2) slots.emplace_back(f, r, c);
    if (slots.size() % 2) slots.pop_back();
    for (auto& s : slots) fx.put((n++ / 2) % kinds, std::get<0>(s), std::get<1>(s), std::get<2>(s));
}
