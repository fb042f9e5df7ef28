#pragma once
// Shisen-sho boards drawn as text for the screen-free board model: one string per grid row of
// the padded grid (border ring included): '.' empty, '#' barricade, a letter a tile whose kind
// is the letter's index ('a' = 0).
#include <memory>
#include <string>
#include <vector>

#include "board/BoardModel.h"
#include "board/StageData.h"

struct SsBoard {
    BoardModel model;
    std::vector<std::unique_ptr<BoardTile>> tiles;

    explicit SsBoard(const std::vector<std::string>& rows) {
        const int nr = static_cast<int>(rows.size());
        const int nc = nr ? static_cast<int>(rows[0].size()) : 0;
        model.allocBoard(nr, nc);
        for (int r = 0; r < nr; ++r)
            for (int c = 0; c < nc; ++c) {
                const char ch = rows[r][c];
                model.cellTypes[r * nc + c] = ch == '#' ? 2 : (ch == '.' ? 0 : 1);
                if (ch >= 'a' && ch <= 'z') {
                    tiles.emplace_back(new BoardTile());
                    BoardTile* t = tiles.back().get();
                    t->kind = ch - 'a';
                    t->setPos(0, r, c);
                    model.setAt(r, c, t);
                }
            }
        model.remaining = static_cast<int>(tiles.size());
        model.pairsPerKind = 2;
        model.targetPairs = 1;
    }
    BoardTile* at(int r, int c) const { return model.at(r, c); }
};

// A stage record from its text form: W x H inner cells given as a string of '0', '1', '2'.
inline bool ssRecord(StageData& rec, int w, int h, int kinds, int target, const std::string& cells) {
    std::string text = "7|" + std::to_string(w) + "|" + std::to_string(h) + "|" + std::to_string(kinds) + "|" +
                       std::to_string(target) + "|0|0";
    for (char ch : cells) text += std::string("|") + ch;
    return rec.setDataStr(text);
}
