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

// Turns the saved progress and the live boards into text, and turns a chosen tile image into a tap
// on the host. The progress and board functions build and return strings and leave printing to the
// caller. The Mahjong print also updates the caller's BoardLines_mh, so one instance has to be
// passed through a whole game for its grids to keep their shape. The tap functions work in world
// coordinates and return false only for a null image; true means a tap was sent, not that a tile
// reacted.
std::string progressLine(SaveData_mh& mahjong, SaveData& shisen, PlayGame game, PlayMode mode, int stage,
                         int arcadeIndex) {
    SaveDataBase& model = game == PlayGame::Mahjong ? static_cast<SaveDataBase&>(mahjong)
                                                    : static_cast<SaveDataBase&>(shisen);
    std::ostringstream os;
    if (mode == PlayMode::Stage) {
        // Stages are counted from 1 in the printed text but from 0 in the model: stage 5 reads
        // record 4, and its "next stage" is the lock of record 5.
        const int m = static_cast<int>(PlayMode::Stage), s = stage - 1;
        os << "stage " << stage << ": stars " << model.getSingleStageStarPoint(m, 0, s) << ", cleared "
           << (model.getSingleStageCleared(m, 0, s) ? "yes" : "no") << ", next stage "
           << (model.getSingleStageLocked(m, 0, s + 1) ? "open" : "locked");
    } else if (mode == PlayMode::Arcade) {
        os << "arcade best score " << model.getSingleStageScore(static_cast<int>(PlayMode::Arcade), 0, arcadeIndex);
    } else {
        os << "versus wins " << model.getWin() << ", losses " << model.getLose();
    }
    os << ", gold " << static_cast<long long>(mahjong.getAppData(0, 1));
    return os.str();
}

namespace {
// Pads to two digits, so 7 becomes "07" and kinds 0 to 99 keep the grid columns aligned.
std::string kindCell(int kind) {
    char b[16];
    std::snprintf(b, sizeof(b), "%02d", kind);
    return b;
}
}  // namespace

char floorName(int f) { return static_cast<char>('a' + f); }

std::string printBoard_mh(const StageSolver_mh& s, BoardLines_mh& lines) {
    // Lines are gathered before anything is printed and are never removed, so a row emptied by a
    // match still prints as dots. Tiles outside the floor range or the 17 by 17 grid add no line.
    for (const BlockData_mh* t : s.tileList) {
        if (t->floor < 0 || t->floor >= StageSolver_mh::kFloors || t->row < 0 || t->row >= 17 || t->column < 0 ||
            t->column >= 17)
            continue;
        lines.floors.insert(t->floor);
        lines.rows.insert(t->row);
        lines.columns.insert(t->column);
    }
    std::ostringstream os;
    for (auto f = lines.floors.rbegin(); f != lines.floors.rend(); ++f) {
        os << "floor " << floorName(*f) << "\n    ";
        for (int c : lines.columns) {
            char b[16];
            std::snprintf(b, sizeof(b), "%3d ", c);
            os << b;
        }
        os << "\n";
        for (int r : lines.rows) {
            char b[16];
            std::snprintf(b, sizeof(b), "%3d ", r);
            os << b;
            for (int c : lines.columns) {
                const BlockData_mh* t = s.tileAt(*f, r, c);
                if (!t) {
                    os << "  . ";
                    continue;
                }
                // A cell is four characters wide, like the column headings: kind 7 on floor 1
                // prints "07b*" when the solver lets it be selected, and "07b " when it is
                // blocked.
                os << kindCell(t->kind) << floorName(*f) << (s.canSelect(*f, r, c) ? '*' : ' ');
            }
            os << "\n";
        }
    }
    return os.str();
}

std::string printBoard(const StageSolver& s) {
    std::ostringstream os;
    os << "   ";
    for (int c = 0; c < s.NC; ++c) {
        char b[16];
        std::snprintf(b, sizeof(b), "%3d", c);
        os << b;
    }
    os << "\n";
    for (int r = 0; r < s.NR; ++r) {
        char b[16];
        std::snprintf(b, sizeof(b), "%3d", r);
        os << b;
        for (int c = 0; c < s.NC; ++c) {
            const BoardTile* t = s.at(r, c);
            // Cell types are stored row by row, so with 10 columns row 2, column 3 is entry 23. An
            // empty list counts as type 0 everywhere, and a tile takes precedence over its cell's
            // type.
            const int type = s.cellTypes.empty() ? 0 : s.cellTypes[r * s.NC + c];
            if (t)
                os << ' ' << kindCell(t->kind);
            else if (type == 2)
                os << " ##";
            else
                os << "  .";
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
    // Tries a 7 by 7 grid from the centre outwards, stopping at the first free point.
    for (int i = 0; i < 7 && !found; ++i)
        for (int j = 0; j < 7 && !found; ++j) {
            // The integer halves give offsets of 0, +1, -1, +2, -2, +3 and -3 eighths, so the
            // fractions run 0.5, 0.625, 0.375 and on to 0.125, never touching the edge. If a tile
            // covers the quarter from the centre to the maximum corner, (0.5, 0.5) and (0.5,
            // 0.625) fail and (0.5, 0.375) is tapped.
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

}  // namespace host
