// The `play` command's readers and taps: the saved progress line, the board prints and the
// taps on tile images.
#pragma once

#include <string>
#include <vector>

#include "host/HostOptions.h"

class AppManager;
class StageSolver;
class StageSolver_mh;
class BlockData_mh;

namespace engine {
class Node;
}

namespace host {

class Host;

// The saved progress of the stage a run plays (its game's model; the gold is the Mahjong
// model's for both games).
std::string progressLine(AppManager* app, PlayGame game, PlayMode mode, int stage);
const char* modeName(PlayMode m);

// Taps the centre of a tile's image through the engine's touch dispatch.
bool tapImage(Host& h, engine::Node* image);
// Taps a point of a Mahjong tile's image that no tile drawn above it covers (tiles of higher
// floors overlap the ones below by half a tile); the centre when every point is covered.
bool tapUncovered(Host& h, engine::Node* image, const std::vector<BlockData_mh*>& tiles);

// A Mahjong board, one grid per floor that holds tiles (top floor first), over the given
// lines, or over the lines its tiles stand on now.
std::string printBoard_mh(const StageSolver_mh& s, const std::vector<int>& rows, const std::vector<int>& cols);
std::string printBoard_mh(const StageSolver_mh& s);
// A Shisen-sho board: kinds, '##' barricades, '.' empty cells.
std::string printBoard(const StageSolver& s);

}  // namespace host
