// The headless `play` command: one game through a board engine under the host's clock, with
// the moves chosen by the engine's own hint and tapped through the engine's touch dispatch.
//
// The play screens of the game are not part of this build yet, so the host stands in for the
// screen: a play-scene subclass that carries the board nodes, runs the engine's tick, does the
// screen's few duties in the game flow (the start count-down, the computer opponent's answer to
// the end message, declining continue offers) and records the rest. The game's manager is made
// as the launch makes it, over the saves of the data folder, and serves the engine: the
// bookkeeping of a game books into the saved progress.
#pragma once

#include <iosfwd>
#include <string>

#include "host/Host.h"
#include "host/HostOptions.h"

namespace host {

// Seconds of simulated time between two moves of the headless player.
constexpr double kMoveInterval = 0.5;
// Simulated cap of a play run when --seconds is not given.
constexpr double kPlayDefaultSeconds = 900.0;

struct PlayResult {
    bool finished = false;   // the engine reached its final state
    std::string outcome;     // "won", "lost", "draw" or "" when not finished
    long long score = 0;
    int stars = 0;
    int pairsTapped = 0;
    int remaining = 0;
    int oppRemaining = 0;
    int saves = 0;           // saves of the progress files during the game
    std::string error;       // why the run could not play (no layout, a tap that missed, ...)
};

// Plays with the host already set up; prints the board after each move and the result.
// Returns the exit code.
int runPlay(Host& host, const PlayOptions& play, PlayResult* result = nullptr);

}  // namespace host
