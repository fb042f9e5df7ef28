// The headless `play` command: one game through the game itself, under the host's clock: the
// launch, the menu's own button for the stage, the arcade or the versus lobby, the play screen
// the loading layer brings, every move tapped on the tiles the engine's hint names, every
// overlay answered on its buttons, the result and back to the menu.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "host/Host.h"
#include "host/HostOptions.h"

namespace host {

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

// Plays with the host already set up; prints what the screens show and the result. Returns the
// exit code.
int runPlay(Host& host, const PlayOptions& play, const GameEntry& entry, PlayResult* result = nullptr);

}  // namespace host
