// The `play` command's readers and taps: the saved progress line, the board prints and the
// taps on tile images.
#include "host/HostPlayParts.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "board/BlockData.h"
#include "board/BlockData_mh.h"
#include "board/StageSolver.h"
#include "board/StageSolver_mh.h"
#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "engine/Node.h"
#include "host/Host.h"

namespace host {

// The saved progress of the stage a run plays (its game's model; the gold is the Mahjong
// model's for both games).
std::string progressLine(AppManager* app, PlayGame game, PlayMode mode, int stage) {
    SaveDataBase* model = game == PlayGame::Mahjong ? static_cast<SaveDataBase*>(app->m_saveData_mh)
                                                    : static_cast<SaveDataBase*>(app->m_saveData);
    const int m = static_cast<int>(mode), s = stage - 1;
    std::ostringstream os;
    os << "best score " << model->getSingleStageScore(m, 0, s) << ", stars " << model->getSingleStageStarPoint(m, 0, s)
       << ", cleared " << (model->getSingleStageCleared(m, 0, s) ? "yes" : "no");
    if (mode == PlayMode::Stage)
        os << ", next stage " << (model->getSingleStageLocked(m, 0, s + 1) ? "open" : "locked");
    if (mode == PlayMode::Versus) os << ", wins " << model->getWin() << ", losses " << model->getLose();
    os << ", gold " << static_cast<long long>(app->m_saveData_mh->getAppData(0, 1));
    return os.str();
}

namespace {
std::string kindCell(int kind) {
    char b[8];
    std::snprintf(b, sizeof(b), "%02d", kind);
    return b;
}
}  // namespace

// A Mahjong board, one grid per floor that holds tiles (top floor first), so that no tile is
// hidden under another: per slot the tile's kind, its floor letter (a = ground) and '*' when
// it is free.
std::string printBoard_mh(const StageSolver_mh& s, const std::vector<int>& rows, const std::vector<int>& cols) {
    std::ostringstream os;
    std::vector<int> floors;
    for (int f = StageSolver_mh::kFloors - 1; f >= 0; --f)
        for (int r : rows)
            for (int c : cols)
                if (s.tileAt(f, r, c) && (floors.empty() || floors.back() != f)) floors.push_back(f);
    for (int f : floors) {
        if (floors.size() > 1) os << "floor " << static_cast<char>('a' + f) << "\n";
        os << "    ";
        for (int c : cols) {
            char b[8];
            std::snprintf(b, sizeof(b), "%3d ", c);
            os << b;
        }
        os << "\n";
        for (int r : rows) {
            char b[8];
            std::snprintf(b, sizeof(b), "%3d ", r);
            os << b;
            for (int c : cols) {
                const BlockData_mh* t = s.tileAt(f, r, c);
                if (!t) {
                    os << "  . ";
                    continue;
                }
                os << kindCell(t->kind) << static_cast<char>('a' + f) << (s.canSelect(f, r, c) ? '*' : ' ');
            }
            os << "\n";
        }
    }
    return os.str();
}

// A Shisen-sho board: kinds, '##' barricades, '.' empty cells.
std::string printBoard(const StageSolver& s) {
    std::ostringstream os;
    for (int r = 0; r < s.NR; ++r) {
        for (int c = 0; c < s.NC; ++c) {
            const BoardTile* t = s.at(r, c);
            const int type = s.cellTypes.empty() ? 0 : s.cellTypes[r * s.NC + c];
            if (t)
                os << kindCell(t->kind) << ' ';
            else if (type == 2)
                os << "## ";
            else
                os << " . ";
        }
        os << "\n";
    }
    return os.str();
}

const char* modeName(PlayMode m) {
    return m == PlayMode::Stage ? "stage" : m == PlayMode::Arcade ? "arcade" : "versus";
}

// Taps the centre of a tile's image through the engine's touch dispatch.
bool tapImage(Host& h, engine::Node* image) {
    if (!image) return false;
    engine::Rect r = image->getWorldBoundingBox();
    h.tap(engine::Vec2(r.getMidX(), r.getMidY()));
    return true;
}

// Drawn above `b` among siblings: touches reach it first.
static bool drawnAbove(engine::Node* a, engine::Node* b) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() > b->getLocalZOrder();
    return a->getOrderOfArrival() > b->getOrderOfArrival();
}

// Taps a point of a tile's image that no tile drawn above it covers (Mahjong tiles of higher
// floors overlap the ones below by half a tile); the centre when every point is covered.
bool tapUncovered(Host& h, engine::Node* image, const std::vector<BlockData_mh*>& tiles) {
    if (!image) return false;
    const engine::Rect r = image->getWorldBoundingBox();
    std::vector<engine::Rect> above;
    for (const BlockData_mh* t : tiles)
        if (t->image && t->image != image && t->image->getParent() == image->getParent() && drawnAbove(t->image, image))
            above.push_back(t->image->getWorldBoundingBox());
    engine::Vec2 at(r.getMidX(), r.getMidY());
    bool found = false;
    for (int i = 0; i < 7 && !found; ++i)
        for (int j = 0; j < 7 && !found; ++j) {
            const engine::Vec2 p(r.getMinX() + r.size.width * (0.5f + (i % 2 ? 1 : -1) * ((i + 1) / 2) / 8.f),
                                 r.getMinY() + r.size.height * (0.5f + (j % 2 ? 1 : -1) * ((j + 1) / 2) / 8.f));
            bool covered = false;
            for (const engine::Rect& o : above) covered = covered || o.containsPoint(p);
            if (!covered) {
                at = p;
                found = true;
            }
        }
    h.tap(at);
    return true;
}

std::string printBoard_mh(const StageSolver_mh& s) {
    bool usedRow[17] = {}, usedCol[17] = {};
    for (BlockData_mh* t : s.tileList)
        if (t->row >= 0 && t->row < 17 && t->column >= 0 && t->column < 17) usedRow[t->row] = usedCol[t->column] = true;
    std::vector<int> rows, cols;
    for (int i = 0; i < 17; ++i) {
        if (usedRow[i]) rows.push_back(i);
        if (usedCol[i]) cols.push_back(i);
    }
    return printBoard_mh(s, rows, cols);
}

}  // namespace host
