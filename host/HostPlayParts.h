// The `play` command's readers and taps: the saved progress line, the board prints and the
// taps on tile images.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "host/HostOptions.h"

class AppManager;
class SaveData;
class SaveData_mh;
class StageSolver;
class StageSolver_mh;
class BlockData_mh;

namespace engine {
class Node;
}

namespace host {

class Host;

// The progress a run's mode books, in the given models: a stage's record in its game's model,
// the arcade's best score, the versus wins and losses; and the gold (the Mahjong model's, for
// both games). `arcadeIndex` is the record the arcade books into.
std::string progressLine(SaveData_mh& mahjong, SaveData& shisen, PlayGame game, PlayMode mode, int stage,
                         int arcadeIndex = 0);
const char* modeName(PlayMode m);

// Taps the centre of a tile's image through the engine's touch dispatch.
bool tapImage(Host& h, engine::Node* image);
// Taps a point of a Mahjong tile's image that no tile drawn above it covers (tiles of higher
// floors overlap the ones below by half a tile); the centre when every point is covered.
bool tapUncovered(Host& h, engine::Node* image, const std::vector<BlockData_mh*>& tiles);

// The floors, rows and columns a Mahjong board has held tiles on during a game: its prints keep
// that shape while the tiles go.
struct BoardLines_mh {
    std::set<int> floors, rows, columns;
};
// A Mahjong board, one grid per floor (top floor first, each headed "floor a", "floor b", ...)
// over the lines taken in so far, the lines its tiles stand on now taken in first; the rows and
// columns numbered.
std::string printBoard_mh(const StageSolver_mh& s, BoardLines_mh& lines);
// A Shisen-sho board, every row and column of its grid numbered: kinds, '##' barricades, '.'
// empty cells.
std::string printBoard(const StageSolver& s);
// Floor f as the board prints name it: a (ground), b, ...
char floorName(int f);

}  // namespace host
