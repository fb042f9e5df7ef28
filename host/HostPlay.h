// The headless `play` command: one game under the host's clock, with the moves chosen by the
// engine's own hint and tapped through the engine's touch dispatch.
//
// Stage play, the Mahjong arcade and versus against the lobby's computer opponent (with a
// realtime service) run through the game itself: the launch, the menu's buttons, the play screen
// the loading layer brings, and back to the menu. Versus between two hosts, versus without a
// realtime service and the Shisen-sho arcade run on the host's own stand-in screen: a
// play-scene subclass that carries the board nodes, runs the engine's tick and does the
// screen's few duties in the game flow, over a manager made as the launch makes it.
#pragma once

#include <functional>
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

// The game's own launch and its end, as the program's native entry provides them.
struct GameEntry {
    std::function<bool(std::string& why)> start;  // the launch up to its first frame
    std::function<void()> stop;                    // the application object goes
};

// Plays with the host already set up; prints the board after each move and the result.
// With the game's entry, what the menu starts (playsThroughMenu) goes through the launch, the
// menu and the game's play screens; the rest through the host's own screen. Returns the exit
// code.
int runPlay(Host& host, const PlayOptions& play, const GameEntry* entry = nullptr, PlayResult* result = nullptr);

// The modes the menu starts itself.
bool playsThroughMenu(const PlayOptions& play);
// The launch, the menu, the game's play screen, the result and back to the menu.
int runPlayThrough(Host& host, const PlayOptions& play, const GameEntry& entry, PlayResult& result);

}  // namespace host
